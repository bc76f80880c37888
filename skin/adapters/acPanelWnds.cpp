/*
 * Paints several kinds of window under the skin by taking over their window procedures. Each
 * adapter composes its picture in the skin data's cache bitmap, over the parent's cached
 * background, and copies it to the window on erase, paint or non-client paint. BGChanged marks
 * that cache stale, and each PrepareCache clears it. Class-library panels paint the client while
 * the background is erased and the border strips at WM_NCPAINT, all from one cache. Dialog panels
 * draw a frame and let the previous procedure paint their content inside it. Up-down controls work
 * out both halves' states from the cursor before each paint, and the size grip sends sizing on to
 * its root window.
 */
#include "acPanelWnds.h"

#include "acAdapterSupport.h"
#include "acContainerSupport.h"
#include "acCtrlGeometry.h"

#include "skin/engine/acFastPixels.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

#include "classlib/visual/ExtCtrls.h"
#include "classlib/visual/Forms.h"

#include <algorithm>

namespace {

// Half the difference between the window and its client area: the width of a symmetric non-client border.
int BorderWidthOf(HWND Wnd) {
    RECT w{}, c{};
    GetWindowRect(Wnd, &w);
    GetClientRect(Wnd, &c);
    // Integer division: a window 105 wide with a 100-wide client gives 2. Only widths are
    // compared, so a border thicker at top or bottom is not seen.
    return ((w.right - w.left) - (c.right - c.left)) / 2;
}

bool ManagerUsable(TsSkinManager* Manager) {
    // A manager in design state counts as unusable; TacSpinWnd checks this before it changes
    // DefaultManager's active control.
    return Manager && !Manager->ComponentState().Contains(csDesigning);
}

}  // namespace

// --- TacPanelWnd ---

std::string TacPanelWnd::SectionOfBevels(int BevelOuter, int BevelInner, bool HasBorder) {
    // A lowered outer bevel with a raised inner one, or a raised outer with a lowered inner, gives
    // the group-box look; e.g. outer bvLowered with inner bvNone gives PANEL_LOW. With no outer
    // bevel of either kind, only the border decides.
    if (BevelOuter == bvLowered)
        return BevelInner == bvRaised ? "GROUPBOX" : "PANEL_LOW";
    if (BevelOuter == bvRaised)
        return BevelInner == bvLowered ? "GROUPBOX" : "PANEL";
    return HasBorder ? "PANEL_LOW" : "CHECKBOX";
}

// Null when the skin data's owner is not a TWinControl: PrepareCache then uses WndSize, and
// PaintClient draws nothing.
TWinControl* TacPanelWnd::Owner() const { return dynamic_cast<TWinControl*>(SkinData->OwnerControl()); }

void TacPanelWnd::Init(HWND AHandle, TsCommonData* ASkinData, TsSkinManager* ASkinManager,
                       const std::string& SkinSection, bool Repaint) {
    // Paired with RestoreOwnerOpacity, which WndProc calls at WM_DESTROY and on scRemoveSkin.
    KeepOwnerOpacity(ASkinData);
    TacMainWnd::Init(AHandle, ASkinData, ASkinManager, SkinSection, Repaint);
    // For a TCustomPanel owner, the section set by the base Init is replaced; other owners keep
    // it.
    if (auto* panel = dynamic_cast<TCustomPanel*>(SkinData->OwnerControl()))
        SkinData->SetSkinSection(
            SectionOfBevels(panel->BevelOuter(), panel->BevelInner(), panel->BorderStyle() != bsNone));
}

void TacPanelWnd::PrepareCache() {
    TWinControl* owner = Owner();
    SkinData->InitCacheBmp();
    TBitmap* cache = SkinData->CacheBmp();
    // The size comes from the owner control when there is one, else from WndSize.
    int w = owner ? owner->Width() : WndSize.cx, h = owner ? owner->Height() : WndSize.cy;
    cache->SetSize(w, h);
    GetWndOffsetInParent(CtrlHandle, ParentWnd, WndRect, WndPos, WndSize, ParentRect);
    TCacheInfo parent;
    GetParentWndCacheInfo(CtrlHandle, parent);
    // The section is painted over the parent's cached picture at the window's offset in the
    // parent, so any see-through part of the skin shows the parent.
    PaintSkinItem(SkinData->SkinIndex, "", parent, -1, -1, SkinData->SkinManager(), cache, WndPos, TRect(0, 0, w, h), 0,
                  false);
    SkinData->BGChanged = false;
}

void TacPanelWnd::PaintClient(HDC DC, bool WindowCoords) {
    TWinControl* owner = Owner();
    // Nothing is painted while the owner or its parent is being destroyed, since the owner's sizes
    // and children are read below.
    if (!owner || owner->Destroying() || (owner->Parent() && owner->Parent()->Destroying()))
        return;
    bool own = DC == nullptr;
    // Without a DC the whole window's DC is used, whose origin is the window corner, so
    // WindowCoords is forced on.
    if (own) {
        DC = GetWindowDC(CtrlHandle);
        WindowCoords = true;
    }
    int saved = SaveDC(DC);
    // Updating takes NeedsRepaint's answer; while it is true nothing is drawn, and the
    // scRepaintHeld command clears it and invalidates the window.
    SkinData->Updating = SkinData->NeedsRepaint();
    if (!SkinData->Updating) {
        // The cache is rebuilt when stale, when the last paint was clipped, when missing, or when
        // its size no longer matches the owner.
        if (SkinData->BGChanged || SkinData->HalfVisible || !SkinData->CacheBmp() ||
            SkinData->CacheBmp()->Width() != owner->Width() || SkinData->CacheBmp()->Height() != owner->Height())
            PrepareCache();
        RECT clip{};
        GetClipBox(DC, &clip);
        // Remembers that this paint was clipped smaller than the client area, so the next paint
        // rebuilds the cache in full.
        SkinData->HalfVisible = clip.right - clip.left < owner->ClientWidth() || clip.bottom - clip.top < owner->ClientHeight();
        int b = BorderWidthOf(CtrlHandle);
        // The client part of the cache, to a DC of the window or of the client area.
        int at = WindowCoords ? b : 0;
        // E.g. owner 100x50 with a 2-pixel border: window coordinates give (2,2)-(98,48), client
        // coordinates (0,0)-(96,46).
        TRect client(at, at, at + owner->Width() - 2 * b, at + owner->Height() - 2 * b);
        CopyWinControlCache(owner, SkinData, TPoint(b, b), at, at, false, DC, client);
        // Child graphic controls are drawn at the same offset as the client picture, then
        // unlocked.
        PaintChildControls(owner, DC, TPoint(at, at));
        UnlockChildControls(owner);
    }
    // Undoes any clipping made while copying the cache and children.
    RestoreDC(DC, saved);
    if (own)
        ReleaseDC(CtrlHandle, DC);
}

void TacPanelWnd::PaintBorder(HDC DC) {
    GetWndOffsetInParent(CtrlHandle, ParentWnd, WndRect, WndPos, WndSize, ParentRect);
    int b = BorderWidthOf(CtrlHandle);
    // No border strips are drawn when window and client widths match.
    if (b <= 0)
        return;
    bool own = DC == nullptr;
    if (own)
        DC = GetWindowDC(CtrlHandle);
    // Only the width is compared here, unlike PaintClient, which also checks the height.
    if (SkinData->BGChanged || !SkinData->CacheBmp() || SkinData->CacheBmp()->Width() != WndSize.cx)
        PrepareCache();
    // Only a b-pixel strip along each edge is copied, so the client area stays as PaintClient left
    // it.
    BitBltBorder(DC, 0, 0, WndSize.cx, WndSize.cy, b, SkinData->CacheBmp()->Canvas()->Handle(), 0, 0);
    if (own)
        ReleaseDC(CtrlHandle, DC);
}

void TacPanelWnd::WndProc(TMessage& Message) {
    // Done before any other check, for every panel, skinned or not.
    if (Message.Msg == WM_DESTROY)
        RestoreOwnerOpacity(SkinData);
    TWinControl* owner = Owner();
    // Only panels that accept child controls are painted by this adapter; the rest go straight to
    // TacMainWnd.
    bool container = owner && owner->ControlStyle().Contains(csAcceptsControls);
    if (container && SkinActive()) {
        if (Message.Msg == SM_QUORVEXCMD) {
            switch (SkinCmdOf(Message.WParam)) {
            case scIsSkinned:
                Message.Result = 1;
                return;
            case scNewSkin:
                // The new-skin command also goes to the children, then falls through to the base
                // handling below.
                BroadcastSkinMessage(owner, Message);
                break;
            case scRemoveSkin:
                // Index -1 detaches the skin before the base procedure handles the removal.
                SkinData->SkinIndex = -1;
                RestoreOwnerOpacity(SkinData);
                TacMainWnd::WndProc(Message);
                return;
            case scRepaintHeld:
                SkinData->Updating = false;
                RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
                return;
            // Swallowed: PaintClient and PaintBorder rebuild the cache themselves from BGChanged
            // and size checks.
            case scRebuildCache:
                return;
            case scGetApplication:
                Message.Result = reinterpret_cast<LRESULT>(Application.Get());
                return;
            default:
                break;
            }
        } else if (SkinData->Skinned()) {
            switch (Message.Msg) {
            case WM_NCPAINT:
                PaintBorder(nullptr);
                Message.Result = 0;
                return;
            case WM_SETTEXT:
                if (IsWindowVisible(CtrlHandle)) {
                    // Redrawing is off while the base procedure sets the text; then the cache is
                    // marked stale and a paint is forced, which erases and so runs PaintClient.
                    SendMessageW(CtrlHandle, WM_SETREDRAW, 0, 0);
                    TacMainWnd::WndProc(Message);
                    SendMessageW(CtrlHandle, WM_SETREDRAW, 1, 0);
                    SkinData->BGChanged = true;
                    SendMessageW(CtrlHandle, WM_PAINT, 0, 0);
                    return;
                }
                break;
            case WM_PAINT: {
                // The client is painted while the background is erased.
                InvalidateRect(CtrlHandle, nullptr, TRUE);
                // BeginPaint sends WM_ERASEBKGND for the region just invalidated with erase, where
                // PaintClient runs; the empty pair then validates the window.
                PAINTSTRUCT ps{};
                BeginPaint(CtrlHandle, &ps);
                EndPaint(CtrlHandle, &ps);
                return;
            }
            case WM_ERASEBKGND:
                // The DC given with WM_ERASEBKGND is taken in client coordinates.
                PaintClient(reinterpret_cast<HDC>(Message.WParam), false);
                Message.Result = 1;
                return;
            case WM_UPDATEUISTATE:
                Message.Result = 1;
                return;
            case WM_PARENTNOTIFY:
                TacMainWnd::WndProc(Message);
                // After the base handling, a child's creation is passed to NotifyFormOfControl
                // with the owner.
                if (LOWORD(Message.WParam) == WM_CREATE)
                    NotifyFormOfControl(owner);
                return;
            case WM_PRINT:
                // A print always gets a freshly composed cache; client and border go to the same
                // DC, in window coordinates.
                SkinData->BGChanged = true;
                PaintClient(reinterpret_cast<HDC>(Message.WParam), true);
                PaintBorder(reinterpret_cast<HDC>(Message.WParam));
                return;
            default:
                break;
            }
        }
    }
    TacMainWnd::WndProc(Message);
    // IsWindow guards against the handle having gone while the base procedure handled the message.
    if (Message.Msg == WM_WINDOWPOSCHANGING && IsWindow(CtrlHandle))
        SendMessageW(CtrlHandle, WM_NCPAINT, 0, 0);
}

// --- TacDlgPanelWnd ---

void TacDlgPanelWnd::Init(HWND AHandle, TsCommonData* ASkinData, TsSkinManager* ASkinManager,
                          const std::string& SkinSection, bool Repaint) {
    TacMainWnd::Init(AHandle, ASkinData, ASkinManager, SkinSection, Repaint);
    // Stays null for a window the class library did not make; every use of Panel below checks for
    // that.
    Panel = FindControlByHandle(AHandle, Application.Get());
    if (Panel)
        StdColor = Panel->Color();
    // Only an exact TPanel, not a subclass, takes the global colour and the CHECKBOX section;
    // everything else gets GROUPBOX.
    if (Panel && std::string(Panel->ClassName()) == "TPanel") {
        TakeGlobalColor();
        SkinData->SetSkinSection("CHECKBOX");
    } else {
        SkinData->SetSkinSection("GROUPBOX");
    }
}

void TacDlgPanelWnd::TakeGlobalColor() {
    TsSkinManager* manager = SkinData->SkinManager();
    // The colour is set only when it differs, since WM_PAINT and WM_PARENTNOTIFY call this again
    // and again.
    if (Panel && manager && Panel->Color() != manager->GetGlobalColor())
        Panel->SetColor(manager->GetGlobalColor());
}

void TacDlgPanelWnd::SetSkinParams() {
    TacMainWnd::SetSkinParams();
    TakeGlobalColor();
}

void TacDlgPanelWnd::RestoreStdParams() {
    // The colour is left alone while the panel is being destroyed or when the stored colour is
    // clNone.
    if (Panel && !Panel->Destroying() && StdColor != clNone && Panel->Color() != StdColor)
        Panel->SetColor(StdColor);
}

void TacDlgPanelWnd::PrepareCache() {
    GetWndOffsetInParent(CtrlHandle, ParentWnd, WndRect, WndPos, WndSize, ParentRect);
    SkinData->InitCacheBmp();
    TBitmap* cache = SkinData->CacheBmp();
    // Resized only when the size changed; the section is painted again on every call, whatever
    // BGChanged says.
    if (cache->Width() != WndSize.cx || cache->Height() != WndSize.cy)
        cache->SetSize(WndSize.cx, WndSize.cy);
    TCacheInfo parent;
    GetParentWndCacheInfo(CtrlHandle, parent);
    PaintSkinItem(SkinData->SkinIndex, "", parent, -1, -1, SkinData->SkinManager(), cache, WndPos,
                  TRect(0, 0, WndSize.cx, WndSize.cy), 0, false);
    SkinData->BGChanged = false;
}

void TacDlgPanelWnd::PaintDlgClient(HDC DC) {
    if (!SkinData->Skinned())
        return;
    bool own = DC == nullptr;
    if (own)
        DC = GetWindowDC(CtrlHandle);
    int saved = SaveDC(DC);
    SkinData->Updating = SkinData->NeedsRepaint();
    if (!SkinData->Updating) {
        // Rebuilt on every client paint, so the picture always follows the parent's current
        // background.
        PrepareCache();
        int b = BorderWidthOf(CtrlHandle);
        // Copies the cache's inner part, inset by the border width on each side, to the same place
        // in the DC.
        BitBlt(DC, b, b, WndSize.cx - 2 * b, WndSize.cy - 2 * b, SkinData->CacheBmp()->Canvas()->Handle(), b, b,
               SRCCOPY);
    }
    RestoreDC(DC, saved);
    if (own)
        ReleaseDC(CtrlHandle, DC);
}

void TacDlgPanelWnd::PaintDlgBorder(HDC DC) {
    // The frame is six pixels wider than the system border; e.g. a 2-pixel border gives 8-pixel
    // strips.
    int b = BorderWidthOf(CtrlHandle) + 6;
    if (b <= 0)
        return;
    // Forces PrepareCache to treat the background as changed before the strips are copied.
    SkinData->BGChanged = true;
    PrepareCache();
    bool own = DC == nullptr;
    if (own)
        DC = GetWindowDC(CtrlHandle);
    BitBltBorder(DC, 0, 0, WndSize.cx, WndSize.cy, b, SkinData->CacheBmp()->Canvas()->Handle(), 0, 0);
    if (own)
        ReleaseDC(CtrlHandle, DC);
}

void TacDlgPanelWnd::WndProc(TMessage& Message) {
    if (!SkinActive()) {
        TacMainWnd::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_SETTEXT:
        if (IsWindowVisible(CtrlHandle))
            SkinData->BGChanged = true;
        break;
    case WM_PAINT: {
        // The colour goes back to the global one on each paint; the drawing itself is done at
        // WM_ERASEBKGND.
        TakeGlobalColor();
        PAINTSTRUCT ps{};
        BeginPaint(CtrlHandle, &ps);
        EndPaint(CtrlHandle, &ps);
        return;
    }
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        int saved = SaveDC(dc);
        PaintDlgClient(dc);
        // Limits the previous procedure's painting to inside the 6-pixel frame; RestoreDC removes
        // this clip afterwards.
        IntersectClipRect(dc, 6, 6, WndSize.cx - 6, WndSize.cy - 6);
        // The window paints its own content inside the skinned frame.
        TMessage paint{};
        paint.Msg = WM_PAINT;
        paint.WParam = Message.WParam;
        // Sent straight to the previous procedure, with the erase DC as the paint DC, bypassing
        // this adapter's WM_PAINT case.
        CallPrevWndProc(paint);
        RestoreDC(dc, saved);
        Message.Result = 1;
        return;
    }
    case WM_NCPAINT:
        PaintDlgBorder(nullptr);
        Message.Result = 1;
        return;
    case WM_UPDATEUISTATE:
        Message.Result = 1;
        return;
    case WM_PARENTNOTIFY:
        TacMainWnd::WndProc(Message);
        TakeGlobalColor();
        if (LOWORD(Message.WParam) == WM_CREATE && SkinData->OwnerControl())
            NotifyFormOfControl(SkinData->OwnerControl());
        return;
    case WM_PRINT:
        PaintDlgClient(reinterpret_cast<HDC>(Message.WParam));
        PaintDlgBorder(reinterpret_cast<HDC>(Message.WParam));
        return;
    case WM_THEMECHANGED:
        // On a theme change the panel goes back to clBtnFace; TakeGlobalColor at the next paint
        // sets the skin colour again.
        if (Panel && Panel->Color() != clBtnFace)
            Panel->SetColor(clBtnFace);
        break;
    default:
        // The new-skin command reaches the children too, only when the window has a class-library
        // control.
        if (Message.Msg == SM_QUORVEXCMD && SkinCmdOf(Message.WParam) == scNewSkin && Panel)
            BroadcastSkinMessage(Panel, Message);
        break;
    }
    TacMainWnd::WndProc(Message);
}

// --- TacTransPanelWnd ---

void TacTransPanelWnd::WndProc(TMessage& Message) {
    if (SkinActive()) {
        if (Message.Msg == WM_ERASEBKGND) {
            // The erase becomes a copy of the window's cache, and WM_NCPAINT is swallowed so no
            // system frame is drawn.
            PaintPanel(Message);
            Message.Result = 1;
            return;
        }
        if (Message.Msg == WM_NCPAINT) {
            Message.Result = 0;
            return;
        }
    }
    TacMainWnd::WndProc(Message);
}

void TacTransPanelWnd::PaintPanel(TMessage&) {
    GetWndOffsetInParent(CtrlHandle, ParentWnd, WndRect, WndPos, WndSize, ParentRect);
    // The cache is rebuilt on every erase, since the parent's picture under the panel may have
    // changed.
    SkinData->BGChanged = true;
    PrepareAdapterCache(SkinData, CtrlHandle, false);
    HDC dc = GetWindowDC(CtrlHandle);
    // Child group boxes are left out by their frames only: what lies inside them is this panel's picture.
    TRect all(0, 0, WndSize.cx, WndSize.cy);
    CopyHwndCache(CtrlHandle, SkinData, all, 0, 0, false, dc, all);
    ReleaseDC(CtrlHandle, dc);
}

// --- TacSpinWnd ---

void TacSpinWnd::WndProc(TMessage& Message) {
    if (!SkinActive()) {
        TacMainWnd::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_PAINT:
        PaintSpin(Message);
        return;
    case WM_ERASEBKGND:
    // Both swallowed: PaintSpin fills the whole window from the cache.
    case WM_NCPAINT:
        Message.Result = 0;
        return;
    case WM_LBUTTONDOWN:
        // Pressed is set before the base procedure and the repaint is sent after it, so the paint
        // sees the new button state.
        Pressed = true;
        break;
    case WM_LBUTTONUP:
        Pressed = false;
        break;
    case WM_NCMOUSELEAVE:
        // Repaints without erasing when the mouse leaves the non-client area.
        InvalidateRect(CtrlHandle, nullptr, FALSE);
        break;
    default:
        break;
    }
    TacMainWnd::WndProc(Message);
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        SendMessageW(CtrlHandle, WM_PAINT, 0, 0);
        break;
    case WM_MOUSEMOVE:
        if (ManagerUsable(DefaultManager) && IsWindowEnabled(CtrlHandle)) {
            POINT p{};
            GetCursorPos(&p);
            RECT r{};
            GetWindowRect(CtrlHandle, &r);
            // Entering makes this the manager's active control; further moves inside only repaint,
            // so the half under the cursor is worked out again; leaving clears the active control.
            if (PtInRect(&r, p)) {
                if (DefaultManager->ActiveControl() != CtrlHandle)
                    DefaultManager->SetActiveControl(CtrlHandle);
                else
                    SendMessageW(CtrlHandle, WM_PAINT, 0, 0);
            } else if (DefaultManager->ActiveControl() == CtrlHandle) {
                DefaultManager->SetActiveControl(nullptr);
            }
        }
        break;
    default:
        break;
    }
}

void TacSpinWnd::PaintSpin(TMessage& Message) {
    GetWndOffsetInParent(CtrlHandle, ParentWnd, WndRect, WndPos, WndSize, ParentRect);
    // Without UDS_HORZ the halves are upper and lower.
    bool vertical = !(GetWindowLongW(CtrlHandle, GWL_STYLE) & UDS_HORZ);
    POINT p{};
    GetCursorPos(&p);
    bool inside = PtInRect(&WndRect, p) != 0;
    // The first half is the upper or left one; e.g. WndRect top 100 and height 20: a cursor at y
    // 105 is in the first half, at y 110 in the second.
    bool first = vertical ? p.y < WndRect.top + WndRect.Height() / 2 : p.x < WndRect.left + WndRect.Width() / 2;
    std::tie(State1, State2) = SpinStates(inside, first, Pressed);
    PAINTSTRUCT ps{};
    // BeginPaint validates the window even while Updating holds the drawing back.
    BeginPaint(CtrlHandle, &ps);
    SkinData->Updating = SkinData->NeedsRepaint();
    if (!SkinData->Updating) {
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        bool own = dc == nullptr;
        // A DC passed in WParam is used as given; otherwise a client DC is taken, not the one from
        // BeginPaint.
        if (own)
            dc = GetDC(CtrlHandle);
        // The cache is rebuilt on every paint because the half states may have changed.
        SkinData->BGChanged = true;
        PrepareCache();
        TBitmap* cache = SkinData->CacheBmp();
        BitBlt(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
        if (own)
            ReleaseDC(CtrlHandle, dc);
    }
    EndPaint(CtrlHandle, &ps);
}

void TacSpinWnd::PrepareCache() {
    bool vertical = !(GetWindowLongW(CtrlHandle, GWL_STYLE) & UDS_HORZ);
    auto halves = SpinHalves(WndSize.cx, WndSize.cy, vertical);
    TCacheInfo parent;
    GetParentWndCacheInfo(CtrlHandle, parent);
    SkinData->InitCacheBmp();
    TBitmap* cache = SkinData->CacheBmp();
    cache->SetSize(WndSize.cx, WndSize.cy);
    TsSkinManager* manager = SkinData->SkinManager();
    const TRect parts[2] = {halves.first, halves.second};
    const int states[2] = {State1, State2};
    // -1 means no glyph; without a manager only the button backgrounds are painted.
    int glyphs[2] = {-1, -1};
    if (manager) {
        glyphs[0] = vertical ? manager->ConstData.ScrollBtnTop.GlyphIndex : manager->ConstData.ScrollBtnLeft.GlyphIndex;
        glyphs[1] = vertical ? manager->ConstData.ScrollBtnBottom.GlyphIndex
                             : manager->ConstData.ScrollBtnRight.GlyphIndex;
    }
    TCacheInfo self = InitCacheInfo(cache, 0, 0);
    for (int k = 0; k < 2; ++k) {
        const TRect& r = parts[k];
        // Each half is painted as its own item at its offset in the parent, so the parent's
        // background lines up under both.
        PaintSkinItem(SkinData->SkinIndex, "", parent, -1, -1, manager, cache,
                      TPoint(WndPos.x + r.left, WndPos.y + r.top), r, states[k], true);
        if (manager && manager->IsValidImgIndex(glyphs[k])) {
            const TsMaskData& mask = manager->Masks[static_cast<size_t>(glyphs[k])];
            int w = MaskStateWidth(mask), h = MaskStateHeight(mask);
            // Centred in the half; e.g. a 9x5 glyph in a 17x10 half at (0,0) goes at (4,2).
            DrawMaskGlyph(cache, TPoint(r.left + (r.Width() - w) / 2, r.top + (r.Height() - h) / 2), states[k], self,
                          mask, true);
        }
    }
    SkinData->BGChanged = false;
}

// --- TacSizerWnd ---

void TacSizerWnd::WndProc(TMessage& Message) {
    if (!SkinActive()) {
        TacMainWnd::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_PAINT:
        PaintSizer();
        return;
    case WM_ERASEBKGND:
    case WM_NCPAINT:
        // Swallowed without a result; PaintSizer draws the whole window.
        return;
    case WM_NCLBUTTONDOWN:
        if (Message.WParam == HTBOTTOMRIGHT) {
            // The system would size the grip's own window: the window sized is the one the grip sits in.
            HWND sized = GetAncestor(CtrlHandle, GA_ROOT);
            // Only a grip inside another window redirects sizing; otherwise the base procedure
            // handles the click.
            if (sized && sized != CtrlHandle) {
                // SC_SIZE with WMSZ_BOTTOMRIGHT starts sizing from that corner, with the click
                // position passed on.
                SendMessageW(sized, WM_SYSCOMMAND, SC_SIZE | WMSZ_BOTTOMRIGHT, Message.LParam);
                Message.Result = 0;
                return;
            }
        }
        break;
    default:
        break;
    }
    TacMainWnd::WndProc(Message);
    if (Message.Msg == WM_NCHITTEST) {
        // The whole grip sizes the dialog.
        Message.Result = HTBOTTOMRIGHT;
        // Hovering the grip takes the active-control highlight away from any other control.
        if (IsWindowEnabled(CtrlHandle) && SkinData->SkinManager() && SkinData->SkinManager()->ActiveControl())
            SkinData->SkinManager()->SetActiveControl(nullptr);
    }
}

void TacSizerWnd::PaintSizer() {
    GetWndOffsetInParent(CtrlHandle, ParentWnd, WndRect, WndPos, WndSize, ParentRect);
    PAINTSTRUCT ps{};
    BeginPaint(CtrlHandle, &ps);
    // Drawing goes through GetDC rather than the BeginPaint DC; BeginPaint and EndPaint still
    // validate the window.
    HDC dc = GetDC(CtrlHandle);
    auto bmp = CreateBmp24(WndSize.cx, WndSize.cy);
    TacBGInfo info;
    info.R = TRect(0, 0, WndSize.cx, WndSize.cy);
    info.Offset = WndPos;
    info.DrawDC = bmp->Canvas()->Handle();
    info.PleaseDraw = true;
    // The picture is built off-screen: the parent is asked to draw its background for this
    // window's offset into the bitmap.
    if (!QueryWndBGInfo(info, ParentWnd, true)) {
        // A parent outside the skin shows its own colour.
        FillDC(bmp->Canvas()->Handle(), info.R, acWindowBackground(ParentWnd));
    }
    // Completes pending GDI drawing on the bitmap before the mask is drawn into it.
    GdiFlush();
    TsSkinManager* manager = SkinData->SkinManager();
    // The grip image is looked up in the GLOBALINFO section; -1 without a manager.
    int grip = manager ? manager->GetMaskIndex(manager->ConstData.IndexGlobalInfo, "GLOBALINFO", "GRIPIMAGE") : -1;
    if (manager && manager->IsValidImgIndex(grip)) {
        const TsMaskData& mask = manager->Masks[static_cast<size_t>(grip)];
        int w = MaskStateWidth(mask), h = MaskStateHeight(mask);
        // Placed in the bottom-right corner, clamped at 0 when the image is larger than the
        // window; e.g. a 12-wide window with a 16-wide image gives x 0.
        DrawMaskGlyph(bmp.get(), TPoint(std::max<int>(WndSize.cx - w, 0), std::max<int>(WndSize.cy - h, 0)), 0,
                      InitCacheInfo(bmp.get(), 0, 0), mask, true);
    }
    // Without a grip image the parent's background still replaces what the window showed before.
    BitBlt(dc, 0, 0, WndSize.cx, WndSize.cy, bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
    ReleaseDC(CtrlHandle, dc);
    EndPaint(CtrlHandle, &ps);
}
