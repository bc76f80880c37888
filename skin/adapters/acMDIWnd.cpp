/*
 * Paints an MDI form's client window from the form's skinned picture rather than letting the
 * system draw it. The client area is copied out of the form's cache bitmap at the client's offset
 * in the form window, and the 2-pixel edge from the same picture; the form's colour or a flat
 * system edge stands in when there is no picture. WndProc takes over erasing, non-client painting
 * and WM_PRINT only while PaintsMDI holds, and defers painting while an animation lock is on.
 * Tiling, cascading and moves mark the form's background as changed so the picture is composed
 * again. After the base procedure, scroll steps switch the client's redraw off and on, and child
 * notices keep the skinned bars' visibility in step with the window's scroll styles.
 */
#include "acMDIWnd.h"

#include "acAdapterSupport.h"
#include "classlib/runtime/Finally.h"
#include "classlib/visual/Forms.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

// Both switches must stay on for PaintsMDI to hold; clearing either hands the area, edge and bars
// back to the system.
bool acMDIPaintClient = true;
bool acMDIPaintEdge = true;

namespace {

// The MDI client's notice that its children moved and its scroll range must be measured again.
constexpr UINT WM_MDICALCCHILDSCROLL = 0x3F;

}  // namespace

TacMDIWnd::~TacMDIWnd() {
    // Neither is owned: the provider keeps its skin data.
    FormSkinData = nullptr;
    Provider = nullptr;
}

// Provider, Form and FormSkinData are set before Init runs. Init gets no skin data of its own,
// only the form's manager.
TacAdapterPtr<TacMDIWnd> TacMDIWnd::CreateForForm(TacMDIFormSkinning* Provider, HWND ClientHandle, bool Repaint) {
    if (!Provider || !ClientHandle)
        throw EInvalidOperation("The MDI client adapter needs the form's skinning and its client window");
    TacAdapterPtr<TacMDIWnd> adapter(new TacMDIWnd());
    adapter->Provider = Provider;
    adapter->Form = Provider->Form();
    adapter->FormSkinData = Provider->FormSkinData();
    TsCommonData* data = adapter->FormSkinData;
    TsSkinManager* manager = data ? data->SkinManager() : nullptr;
    // The client area itself is painted from the form's cache, where the form composed its "MDIAREA"; the
    // adapter's own section stands for what shows through to the form. A skin without the first choice gives the
    // client the section of its area, or the form's own, so that its bars are skinned with the rest.
    std::string section = "CHECKBOX";
    // The fallbacks run only when a manager exists and lacks the first section. A skin with
    // neither "MDIAREA" nor a known form section keeps "CHECKBOX" unchanged.
    if (manager && manager->GetSkinIndex(section) < 0) {
        if (manager->GetSkinIndex("MDIAREA") >= 0)
            section = "MDIAREA";
        else if (data && !data->SkinSection().empty() && manager->GetSkinIndex(data->SkinSection()) >= 0)
            section = data->SkinSection();
    }
    adapter->Init(ClientHandle, nullptr, manager, section, Repaint);
    return adapter;
}

// All six conditions must hold, so a destroyed adapter, or an unskinned form or client, leaves
// painting to the system.
bool TacMDIWnd::PaintsMDI() const {
    // The client's frame is taken over only where its own bars are skinned too: else the system paints both.
    return FormSkinData && FormSkinData->Skinned() && SkinData && SkinData->Skinned() && acMDIPaintClient &&
           acMDIPaintEdge && !Destroyed;
}

// WM_MDIGETACTIVE writes the maximized flag through lParam; with no active child the result is
// false whatever the flag says.
bool TacMDIWnd::ActiveChildMaximized() const {
    BOOL maximized = FALSE;
    HWND active =
        reinterpret_cast<HWND>(SendMessageW(CtrlHandle, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
    return active && maximized;
}

// Both rectangles are window rectangles in screen coordinates, so the offset includes the form's
// frame and title. It therefore matches the cache, which holds the whole form window.
TPoint TacMDIWnd::ClientOffsetInForm() const {
    RECT cr, fr;
    GetWindowRect(CtrlHandle, &cr);
    HWND form = GetParent(CtrlHandle);
    GetWindowRect(form, &fr);
    return TPoint(cr.left - fr.left, cr.top - fr.top);
}

// Skipped while the provider paints the form itself. The cache is composed again when it is
// missing, empty or marked BGChanged. The source is shifted by the edge, since client coordinates
// start inside it: a client window at (8, 50) in the form with a client edge copies from (10, 52).
void TacMDIWnd::PaintClientArea(HDC DC) {
    if (!Provider || Provider->InOwnPaint()) return;
    RECT cr;
    GetClientRect(CtrlHandle, &cr);
    int edge = (GetWindowLongW(CtrlHandle, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? 2 : 0;
    TBitmap* cache = FormSkinData ? FormSkinData->CacheBmp() : nullptr;
    if (FormSkinData && (!cache || FormSkinData->BGChanged || cache->Width() < 1)) {
        Provider->PrepareFormCache();
        cache = FormSkinData->CacheBmp();
    }
    if (cache && cache->Width() > 0) {
        TPoint p = ClientOffsetInForm();
        BitBlt(DC, 0, 0, cr.right, cr.bottom, cache->Canvas()->Handle(), p.x + edge, p.y + edge, SRCCOPY);
    } else {
        FillDC(DC, TRect(0, 0, cr.right, cr.bottom), Provider->FormColor());
    }
}

// Does nothing without WS_EX_CLIENTEDGE. The 2-pixel border is copied from the cache at the
// window's own offset, with no edge shift; without a cache a flat sunken edge is drawn.
void TacMDIWnd::PaintClientEdge(HDC DC) {
    if (!(GetWindowLongW(CtrlHandle, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) return;
    RECT wr;
    GetWindowRect(CtrlHandle, &wr);
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    TBitmap* cache = FormSkinData ? FormSkinData->CacheBmp() : nullptr;
    if (cache && cache->Width() > 0) {
        TPoint p = ClientOffsetInForm();
        BitBltBorder(DC, 0, 0, w, h, 2, cache->Canvas()->Handle(), p.x, p.y);
    } else {
        RECT r = {0, 0, w, h};
        DrawEdge(DC, &r, BDR_SUNKENOUTER | BDR_SUNKENINNER, BF_RECT | BF_FLAT);
    }
}

// The DC's state is restored on every exit by the Finally guard. The edge and bars are drawn at
// the window origin first. The viewport is then moved to the client origin and clipped to the
// client rectangle. A maximized active child hides the area, so it is not painted then.
void TacMDIWnd::PrintClient(HDC DC, LPARAM Flags) {
    int saved = SaveDC(DC);
    auto restore = Finally([&] { RestoreDC(DC, saved); });
    if (Flags & PRF_NONCLIENT) {
        PaintClientEdge(DC);
        PaintScrollBars(this, CtrlHandle, DC);
    }
    RECT window, client;
    GetWindowRect(CtrlHandle, &window);
    GetClientRect(CtrlHandle, &client);
    POINT origin{0, 0};
    ClientToScreen(CtrlHandle, &origin);
    OffsetViewportOrgEx(DC, origin.x - window.left, origin.y - window.top, nullptr);
    IntersectClipRect(DC, 0, 0, client.right, client.bottom);
    if ((Flags & (PRF_CLIENT | PRF_ERASEBKGND)) && !ActiveChildMaximized())
        PaintClientArea(DC);
    if (!(Flags & PRF_CHILDREN))
        return;
    HWND top = GetWindow(CtrlHandle, GW_CHILD);
    // GW_CHILD returns the topmost child. Starting from its last sibling and walking GW_HWNDPREV
    // paints from the bottom up, so higher windows cover lower ones.
    for (HWND child = top ? GetWindow(top, GW_HWNDLAST) : nullptr; child; child = GetWindow(child, GW_HWNDPREV)) {
        if (!IsWindowVisible(child))
            continue;
        RECT r;
        GetWindowRect(child, &r);
        // The child's screen rectangle becomes client coordinates, and the viewport moves there,
        // so each child prints at its own origin.
        MapWindowPoints(nullptr, CtrlHandle, reinterpret_cast<POINT*>(&r), 2);
        int inner = SaveDC(DC);
        OffsetViewportOrgEx(DC, r.left, r.top, nullptr);
        // A child shaped by a region shows what lies below outside it, as on the screen.
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        // The window region is in the child's coordinates, but ExtSelectClipRgn expects device
        // units; LPtoDP of the child's origin gives the shift. The region can be deleted after
        // selection because the DC keeps its own copy.
        if (GetWindowRgn(child, region) != ERROR) {
            POINT at{0, 0};
            LPtoDP(DC, &at, 1);
            OffsetRgn(region, at.x, at.y);
            ExtSelectClipRgn(DC, region, RGN_AND);
        }
        DeleteObject(region);
        SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(DC), Flags);
        RestoreDC(DC, inner);
    }
}

// Each visible covering control has the form draw its background at the control's bounds straight
// into the form's window DC. The control is then invalidated so it paints on top.
void TacMDIWnd::RepaintCoveringControls() {
    if (!Form || !Form->HandleAllocated()) return;
    std::vector<TControl*> controls = Provider->CoveringControls();
    if (controls.empty()) return;
    // The child covers the client: what is left to paint is the form's background under its own controls over
    // the client, which then paint themselves on it.
    HDC dc = GetDC(Form->Handle());
    auto release = Finally([&] { ReleaseDC(Form->Handle(), dc); });
    for (TControl* control : controls) {
        if (!control || !control->Visible()) continue;
        TacBGInfo info;
        info.PleaseDraw = true;
        info.DrawDC = dc;
        info.R = control->BoundsRect();
        info.Offset = TPoint(control->Left(), control->Top());
        SendMessageW(Form->Handle(), SM_QUORVEXCMD, MakeSkinCmd(scGetBgInfo), reinterpret_cast<LPARAM>(&info));
        control->Invalidate();
    }
}

void TacMDIWnd::WndProc(TMessage& Message) {
    // A child's paint notice goes to the form and skips the base procedure entirely.
    if (Message.Msg == SM_QUORVEXCMD && SkinCmdOf(Message.WParam) == scChildPaints) {
        if (Form) SendSkinCmdToControl(Form, scChildPaints, Message.LParam);
        return;
    }
    if (!Destroyed && Provider) {
        switch (Message.Msg) {
            case WM_WINDOWPOSCHANGING:
            case WM_WINDOWPOSCHANGED:
                // Only a skin with "MDIAREA" draws the client's area into the form picture, so
                // only then does a move or resize force the frame to be composed again.
                if (FormSkinData && FormSkinData->SkinManager() &&
                    FormSkinData->SkinManager()->GetSkinIndex("MDIAREA") >= 0) {
                    FormSkinData->BGChanged = true;
                    Provider->SetFrameChanged();
                }
                break;
            case WM_NCPAINT:
                if (PaintsMDI()) {
                    if (!ActiveChildMaximized() && !acAnimInProgress) {
                        HDC dc = GetWindowDC(CtrlHandle);
                        auto release = Finally([&] { ReleaseDC(CtrlHandle, dc); });
                        PaintClientEdge(dc);
                        PaintScrollBars(this, CtrlHandle, dc);
                    }
                    // Result 1 is returned even when nothing was drawn (maximized child or
                    // animation), so the system never paints this frame while PaintsMDI holds.
                    Message.Result = 1;
                    return;
                }
                break;
            case WM_PAINT:
                if (acAnimInProgress && PaintsMDI()) {
                    // Validated now and painted once the lock ends: an invalid window would have every message
                    // loop that runs under the lock take its WM_PAINT again and again.
                    ValidateRect(CtrlHandle, nullptr);
                    RepaintWhenUnlocked(CtrlHandle);
                    return;
                }
                break;
            case WM_PRINT:
                if (Message.WParam && PaintsMDI()) {
                    PrintClient(reinterpret_cast<HDC>(Message.WParam), Message.LParam);
                    Message.Result = 0;
                    return;
                }
                break;
            case WM_ERASEBKGND:
                // A maximized child covers the whole client, so only the form's controls lying
                // over it need their background repainted.
                if (Message.WParam && PaintsMDI()) {
                    if (acAnimInProgress) return;
                    HDC dc = reinterpret_cast<HDC>(Message.WParam);
                    if (ActiveChildMaximized()) {
                        RepaintCoveringControls();
                    } else {
                        int saved = SaveDC(dc);
                        PaintClientArea(dc);
                        RestoreDC(dc, saved);
                    }
                    Message.Result = 1;
                    return;
                }
                break;
            case WM_MDITILE:
            case WM_MDICASCADE: {
                // The previous procedure runs first so the children are already placed. The active
                // child then loses WS_SYSMENU, and the frame, client and title buttons are
                // repainted.
                CallPrevWndProc(Message);
                if (FormSkinData) FormSkinData->BGChanged = true;
                Provider->ResetHotTitleElement();
                HWND active = reinterpret_cast<HWND>(SendMessageW(CtrlHandle, WM_MDIGETACTIVE, 0, 0));
                if (active) SetWindowLongW(active, GWL_STYLE, GetWindowLongW(active, GWL_STYLE) & ~WS_SYSMENU);
                Provider->RepaintMDIFrame();
                InvalidateRect(CtrlHandle, nullptr, TRUE);
                RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
                Provider->RefreshMDITitleButtons();
                return;
            }
            default:
                break;
        }
    }
    TacBaseWnd::WndProc(Message);
    // The base procedure may destroy the adapter, so nothing below runs once it has.
    if (Destroyed) return;
    if (Message.Msg == SM_QUORVEXCMD) {
        switch (SkinCmdOf(Message.WParam)) {
            case scScrollStepBegins:
                SendMessageW(CtrlHandle, WM_SETREDRAW, 0, 0);
                break;
            case scScrollStepEnds:
                SendMessageW(CtrlHandle, WM_SETREDRAW, 1, 0);
                // LParam's low word carries the scroll code. Each step of a thumb drag only turns
                // redraw back on. Any other step also redraws the client with its children and
                // frame and updates the bars.
                if (LOWORD(Message.LParam) != SB_THUMBTRACK) {
                    RedrawWindow(CtrlHandle, nullptr, nullptr,
                                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
                    UpdateScrolls(this, false);
                    UpdateWindow(CtrlHandle);
                }
                break;
            default:
                break;
        }
        return;
    }
    switch (Message.Msg) {
        case WM_PARENTNOTIFY:
        // Adding or removing a child can show or hide the system bars, so the skinned bars follow
        // the WS_HSCROLL and WS_VSCROLL bits before being repainted.
        case WM_MDICALCCHILDSCROLL: {
            LONG style = GetWindowLongW(CtrlHandle, GWL_STYLE);
            if (HScrollBar) HScrollBar->Visible = (style & WS_HSCROLL) ? 1 : 0;
            if (VScrollBar) VScrollBar->Visible = (style & WS_VSCROLL) ? 1 : 0;
            RepaintBars();
            break;
        }
        case WM_MDIREFRESHMENU:
            if (Provider) Provider->RefreshMenuLine();
            break;
        default:
            break;
    }
}
