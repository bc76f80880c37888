/*
 * Window-procedure adapters that skin edit-like controls. TacBaseWnd handles the skin commands and
 * repaints the skinned scroll bars after scrolling and resizing. TacEditWnd paints the frame from
 * the cache bitmap and puts the skin section's colours on the owner control. The grid, tree-view
 * and virtual-tree adapters extend it with their controls' extra colour properties and header
 * painting. Each WndProc falls back to its base's path when PaintsSkinned is false, and checks
 * again after forwarding, because the forwarded message may destroy the window. SaveStdParams
 * records colours, SetSkinParams replaces them and sets ParamsChanged, and RestoreStdParams writes
 * the records back.
 */
#include "acEditWnd.h"

#include <commctrl.h>

#include <algorithm>

#include "acAdapterSupport.h"
#include "acListViewWnd.h"
#include "acPropAccess.h"
#include "classlib/runtime/ExceptionHandler.h"
#include "classlib/runtime/Finally.h"
#include "classlib/visual/Forms.h"
#include "classlib/visual/Grids.h"
#include "classlib/visual/ListView.h"
#include "classlib/visual/TreeView.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

namespace {

// A message some controls send themselves while they set up their look; it must not reach them twice.
constexpr UINT acSwallowedMessage = 0x2100;

// True only for the library's skin message carrying Command in its wParam.
bool IsSkinCommand(const TMessage& M, TacSkinCommand Command) {
    return M.Msg == SM_QUORVEXCMD && SkinCmdOf(M.WParam) == Command;
}

}  // namespace

// --- TacBaseWnd ---

bool TacBaseWnd::FormsLocked() { return acAnimInProgress; }

// Only the DC held in acPaintingDC counts as a print DC, and a null DC never does.
bool TacBaseWnd::IsPrintDC(HDC DC) { return DC && DC == acPaintingDC; }

// Skinned painting needs a live adapter, skin data, an active skin and a skinned section, all four
// at once.
bool TacBaseWnd::PaintsSkinned() const { return !Destroyed && SkinData && SkinActive() && SkinData->Skinned(); }

void TacBaseWnd::RepaintBars() { UpdateScrolls(this, true); }

// Sends WM_NCPAINT with wParam 0 only to a visible window; a hidden one is left alone.
void TacBaseWnd::RepaintFrame() {
    if (IsWindowVisible(CtrlHandle)) SendMessageW(CtrlHandle, WM_NCPAINT, 0, 0);
}

void TacBaseWnd::WndProc(TMessage& Message) {
    if (!PaintsSkinned()) {
        TacScrollWnd::WndProc(Message);
        return;
    }
    if (Message.Msg == SM_QUORVEXCMD) {
        switch (SkinCmdOf(Message.WParam)) {
            // A refresh from another manager falls through to the generic path below.
            case scRefresh:
                if (reinterpret_cast<TsSkinManager*>(Message.LParam) == SkinManager) {
                    TacScrollWnd::WndProc(Message);
                    RepaintFrame();
                    Message.Result = 0;
                    return;
                }
                break;
            // Rebuilds the cache without a solid background, then still passes the command on to
            // the scroll adapter.
            case scRebuildCache:
                PrepareAdapterCache(SkinData, CtrlHandle, false);
                break;
            default:
                break;
        }
    } else if (Message.Msg == WM_SIZE) {
        // A resize makes the cached picture stale, so the next frame paint rebuilds it.
        SkinData->BGChanged = true;
    } else if (Message.Msg == WM_SETCURSOR) {
        // Only the control's original procedure answers the cursor message.
        CallPrevWndProc(Message);
        return;
    } else if (Message.Msg == acSwallowedMessage) {
        // Dropped here: the control never receives it, and Result is left as it came.
        return;
    }
    TacScrollWnd::WndProc(Message);
    if (Destroyed) return;
    // The system paints its own bar whenever the control sets its scroll position: after each step the
    // skinned bars are painted again.
    if (IsSkinCommand(Message, scScrollStepEnds) && PaintsSkinned()) {
        RepaintBars();
        return;
    }
    switch (Message.Msg) {
        case WM_SIZE:
        case WM_HSCROLL:
        case WM_VSCROLL:
            // Skipped while Scrolling is set; the end of each scroll step repaints the bars
            // instead.
            if (!Scrolling) RepaintBars();
            break;
        case WM_ENABLE:
        case CM_ENABLEDCHANGED:
            // The enabled state changes the frame's look, so the non-client area is painted again.
            RepaintFrame();
            break;
        default:
            break;
    }
}

// --- TacEditWnd ---

void TacEditWnd::Init(HWND AHandle, TsCommonData* ASkinData, TsSkinManager* ASkinManager,
                      const std::string& SkinSection, bool Repaint) {
    // The base Init comes first because it supplies SkinData, which the owner lookup below needs.
    TacBaseWnd::Init(AHandle, ASkinData, ASkinManager, SkinSection, Repaint);
    // A list view paints its items over its own background: the class library must still erase under it.
    if (TControl* owner = SkinData ? SkinData->OwnerControl() : nullptr)
        if (dynamic_cast<TCustomListView*>(owner)) {
            TControlStyle style = owner->ControlStyle();
            style.Exclude(csOpaque);
            owner->SetControlStyle(style);
        }
}

// Null without skin data, without a manager or with an index outside the sections. Callers check
// it before reading colours.
const TsGeneralData* TacEditWnd::Section() const {
    if (!SkinData || !SkinData->SkinManager() || !SkinData->SkinManager()->IsValidSkinIndex(SkinData->SkinIndex))
        return nullptr;
    return &SkinData->SkinManager()->Sections[static_cast<size_t>(SkinData->SkinIndex)];
}

void TacEditWnd::SaveStdParams() {
    if (TControl* owner = SkinData ? SkinData->OwnerControl() : nullptr) {
        // Taken before SetSkinParams overwrites them. RestoreStdParams treats a StdColor of clNone
        // as "never saved".
        StdColor = owner->Color();
        StdFontColor = owner->Font()->Color();
    }
}

void TacEditWnd::SetSkinParams() {
    // Busy covers the colour changes below, and Finally clears it even when a setter throws.
    Busy = true;
    auto done = Finally([&] { Busy = false; });
    ParamsChanged = true;
    const TsGeneralData* section = Section();
    if (TControl* owner = SkinData->OwnerControl()) {
        if (section && !SkinData->CustomColor()) {
            // The background is the skin's colour for the control's active state, written only
            // when it differs from the current one.
            TColor color = GetBGColor(SkinData, SkinData->ControlIsActive(), CtrlHandle);
            if (color != owner->Color()) owner->SetColor(color);
        }
        // The section's first hot font colour becomes the text colour unless the control uses its
        // own font.
        if (section && !SkinData->CustomFont() && section->HotFontColor[0] != owner->Font()->Color())
            owner->Font()->SetColor(section->HotFontColor[0]);
    } else {
        // Without an owner control the adapter keeps the colour itself; dialog mode uses the
        // system window colour.
        BGColor = section && !DlgMode ? section->Color : ColorToRGB(clWindow);
    }
    FrameColor = 0;
    // Forces the next frame paint to rebuild the cache with the new colours.
    SkinData->BGChanged = true;
}

void TacEditWnd::RestoreStdParams() {
    // SWP_FRAMECHANGED makes the system recompute and repaint the non-client area, so its own
    // frame returns.
    if (IsWindow(CtrlHandle))
        SetWindowPos(CtrlHandle, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    TControl* owner = SkinData ? SkinData->OwnerControl() : nullptr;
    // Writes nothing back when nothing was saved or when the owner is being destroyed.
    if (owner && !owner->Destroying() && StdColor != clNone) {
        owner->SetColor(StdColor);
        owner->Font()->SetColor(StdFontColor);
    }
}

// The border is the distance from the window's corner to the client origin. For window (100,100)
// and client origin (102,102) the result is 2.
int TacEditWnd::BorderWidth() const {
    RECT wr, cr;
    if (!GetWindowRect(CtrlHandle, &wr) || !GetClientRect(CtrlHandle, &cr)) return 0;
    POINT origin = {0, 0};
    ClientToScreen(CtrlHandle, &origin);
    int top = origin.y - wr.top;
    // With the scroll bar on the left, the left distance includes the bar. The top distance then
    // stands for both sides: 2 instead of 2 + 17.
    int left = (GetWindowLongW(CtrlHandle, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) ? top : origin.x - wr.left;
    // The smaller side is used, never below 0.
    return std::max(0, std::min(left, top));
}

void TacEditWnd::PrepareCache(bool SolidBG, bool WithParentBG) {
    PrepareAdapterCache(SkinData, CtrlHandle, SolidBG);
    // The parent's background goes into the cache only after the cache itself is built.
    if (WithParentBG) PaintParentBG(SkinData, 0, this);
}

void TacEditWnd::PaintFrameTo(HDC DC) {
    TBitmap* cache = SkinData->CacheBmp();
    int border = BorderWidth();
    // Only a strip of border width is copied from the cache, and the skinned bars are painted over
    // it afterwards.
    if (cache && border > 0)
        BitBltBorder(DC, 0, 0, cache->Width(), cache->Height(), border, cache->Canvas()->Handle(), 0, 0);
    PaintScrollBars(this, CtrlHandle, DC);
}

void TacEditWnd::PrintWindow(HDC DC) {
    // A print ignores the held state and always rebuilds the picture.
    SkinData->Updating = false;
    SkinData->BGChanged = true;
    if (!ParamsChanged) SetSkinParams();
    // Dialog mode builds a solid cache; otherwise the parent's background is painted in.
    PrepareCache(DlgMode, !DlgMode);
    PaintFrameTo(DC);
    TBitmap* cache = SkinData->CacheBmp();
    if (!cache) return;
    int border = BorderWidth();
    RECT cr;
    GetClientRect(CtrlHandle, &cr);
    int saved = SaveDC(DC);
    auto restore = Finally([&] { RestoreDC(DC, saved); });
    POINT org;
    GetViewportOrgEx(DC, &org);
    RECT wr;
    GetWindowRect(CtrlHandle, &wr);
    POINT origin = {0, 0};
    ClientToScreen(CtrlHandle, &origin);
    // dx and dy are the client area's offset in the window. Moving the viewport by them makes
    // client painting land inside the frame.
    int dx = origin.x - wr.left, dy = origin.y - wr.top;
    (void)border;
    SetViewportOrgEx(DC, org.x + dx, org.y + dy, nullptr);
    // Clipping to the client size keeps client painting off the frame just drawn.
    IntersectClipRect(DC, 0, 0, cr.right, cr.bottom);
    // The background is erased first so that the paint and the client print that follow draw over
    // it in the same DC.
    SendMessageW(CtrlHandle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
    SendMessageW(CtrlHandle, WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    SendMessageW(CtrlHandle, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(DC), PRF_CLIENT | PRF_ERASEBKGND);
}

void TacEditWnd::WndProc(TMessage& Message) {
    if (!PaintsSkinned()) {
        TacBaseWnd::WndProc(Message);
        return;
    }
    // Read once; a hidden window takes the base path for the paint messages below.
    bool visible = IsWindowVisible(CtrlHandle) != 0;
    switch (Message.Msg) {
        case WM_PRINT:
            // Fully handled here and not forwarded.
            PrintWindow(reinterpret_cast<HDC>(Message.WParam));
            Message.Result = 0;
            return;
        case CM_FONTCHANGED:
            TacBaseWnd::WndProc(Message);
            // After the base handles the font change, the whole window, frame included, is
            // invalidated and erased.
            RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
            return;
        case WM_NCPAINT:
            if (!visible) break;
            // While the forms are held for a skin change, the frame of the old skin or the new would only flash.
            if (FormsLocked()) {
                RepaintWhenUnlocked(CtrlHandle);
                Message.Result = 0;
                return;
            }
            // Refreshes WndRect, WndPos, WndSize and ParentRect before the cache may be rebuilt.
            GetWndOffsetInParent(CtrlHandle, ParentWnd, WndRect, WndPos, WndSize, ParentRect);
            // While the skin data is held the frame is not painted. Result 0 still tells the
            // system the message was handled.
            SkinData->Updating = SkinData->NeedsRepaint();
            if (SkinData->Updating) {
                Message.Result = 0;
                return;
            }
            if (SkinData->BGChanged) {
                if (!ParamsChanged) SetSkinParams();
                PrepareCache(DlgMode, !DlgMode);
            }
            {
                // A window DC covers the non-client area, and Finally releases it on every exit.
                HDC dc = GetWindowDC(CtrlHandle);
                auto release = Finally([&] { ReleaseDC(CtrlHandle, dc); });
                PaintFrameTo(dc);
            }
            Message.Result = 0;
            return;
        case WM_ERASEBKGND:
            if (!visible) break;
            SkinData->Updating = SkinData->NeedsRepaint();
            // A held window skips the erase and leaves Result unset.
            if (SkinData->Updating) return;
            if (!ParamsChanged) SetSkinParams();
            // A system that composes windows keeps what a held window erases: only the fade's picture is erased.
            if (acWinMajorVersion >= 6 && FormsLocked() && !IsPrintDC(reinterpret_cast<HDC>(Message.WParam))) {
                RepaintWhenUnlocked(CtrlHandle);
                // Result 1 reports the background as erased.
                Message.Result = 1;
                return;
            }
            break;
        case WM_PAINT:
            if (!visible) break;
            // An empty BeginPaint/EndPaint validates the update region so the paint does not come
            // back. Only a locked form asks for a later repaint; a held window waits for
            // scRepaintHeld.
            if (SkinData->NeedsRepaint() || (FormsLocked() && !acPaintingDC)) {
                if (!SkinData->NeedsRepaint()) RepaintWhenUnlocked(CtrlHandle);
                PAINTSTRUCT ps;
                BeginPaint(CtrlHandle, &ps);
                EndPaint(CtrlHandle, &ps);
                return;
            }
            if (!ParamsChanged) SetSkinParams();
            TacBaseWnd::WndProc(Message);
            // Painting may set the scroll position, which has the system paint its own bars: ours come after.
            if (!Message.WParam && !Destroyed && PaintsSkinned()) {
                HDC dc = GetWindowDC(CtrlHandle);
                auto release = Finally([&] { ReleaseDC(CtrlHandle, dc); });
                PaintScrollBars(this, CtrlHandle, dc);
            }
            return;
        case WM_UPDATEUISTATE:
            break;
        default:
            if (Message.Msg == SM_QUORVEXCMD) {
                switch (SkinCmdOf(Message.WParam)) {
                    case scGetSkinIndex:
                        // The index is answered plus one, so index -1 (no section) answers 0 and
                        // index 0 answers 1.
                        Message.Result = SkinData->SkinIndex + 1;
                        return;
                    case scGetApplication:
                        Message.Result = reinterpret_cast<LRESULT>(Application.Get());
                        return;
                    case scRebuildCache:
                        // Rebuilds the cache with the parent's background, whatever the dialog
                        // mode.
                        PrepareCache(DlgMode, true);
                        return;
                    case scRefresh:
                        if (reinterpret_cast<TsSkinManager*>(Message.LParam) == SkinManager) {
                            TacBaseWnd::WndProc(Message);
                            // The colours are put on again after the base refresh, unless the
                            // window went during it.
                            if (!Destroyed) SetSkinParams();
                            return;
                        }
                        break;
                    case scRepaintHeld:
                        // Only a held window is released here, and redrawn at once with its
                        // children and frame. Any other window goes on to the base.
                        if (SkinData->NeedsRepaint()) {
                            SkinData->Updating = false;
                            RedrawWindow(CtrlHandle, nullptr, nullptr,
                                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
                            return;
                        }
                        break;
                    case scIsSkinned:
                        // Answers 1 for any window this adapter skins.
                        Message.Result = 1;
                        return;
                    default:
                        break;
                }
            }
            break;
    }
    TacBaseWnd::WndProc(Message);
    if (Destroyed || !PaintsSkinned()) return;
    switch (Message.Msg) {
        case WM_MOUSEMOVE:
            // The control under the mouse is the manager's hot control, as for every other skinned window.
            if (DefaultManager && !DefaultManager->ComponentState().Contains(csDesigning) &&
                IsWindowEnabled(CtrlHandle) && DefaultManager->ActiveControl() != CtrlHandle)
                DefaultManager->SetActiveControl(CtrlHandle);
            break;
        case WM_SIZE:
            // The frame is drawn again at the new size after the base handled the resize.
            RepaintFrame();
            break;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_LBUTTONDOWN:
        case CN_KEYDOWN:
        case CN_KEYUP:
            // Keys and clicks may scroll the control, so its bars are repainted unless Scrolling
            // is set.
            if (!Scrolling) RepaintBars();
            break;
        case EM_REPLACESEL:
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
        case LB_SETCURSEL:
        case LB_SETTOPINDEX:
            // These change the content or the position in the list, and they repaint the bars even
            // while Scrolling is set.
            RepaintBars();
            break;
        default:
            break;
    }
}

// --- TacGridWnd ---

TPersistent* TacGridWnd::Grid() const { return SkinData ? SkinData->OwnerControl() : nullptr; }

// Each Has flag records whether the grid exposed the property. RestoreStdParams writes back only
// those that were read.
void TacGridWnd::SaveStdParams() {
    TacEditWnd::SaveStdParams();
    TPersistent* grid = Grid();
    if (!grid) return;
    FixedColor.Has = GetColorProp(grid, "FixedColor", FixedColor.Value);
    TitleFont.Has = GetFontColorProp(grid, "TitleFont", TitleFont.Value);
    // FixedFont is read only on a grid whose class is named TDBAdvGrid.
    if (grid->ClassNameIs("TDBAdvGrid")) FixedFont.Has = GetFontColorProp(grid, "FixedFont", FixedFont.Value);
    FooterColor.Has = GetColorProp(grid, "FooterColor", FooterColor.Value);
    FooterCellColor.Has = GetColorProp(grid, "FooterCellColor", FooterCellColor.Value);
    TitleColor.Has = GetColorProp(grid, "TitleColor", TitleColor.Value);
    IndicatorIconColor.Has = GetColorProp(grid, "IndicatorIconColor", IndicatorIconColor.Value);
}

void TacGridWnd::SetSkinParams() {
    TacEditWnd::SetSkinParams();
    TPersistent* grid = Grid();
    const TsGeneralData* section = Section();
    TsSkinManager* manager = SkinData->SkinManager();
    if (!grid || !section || !manager) return;
    // The fixed cells and the title font take the manager's global colours.
    TColor global = manager->GetGlobalColor(), globalFont = manager->GetGlobalFontColor();
    SetColorProp(grid, "FixedColor", global);
    SetFontColorProp(grid, "TitleFont", globalFont);
    if (grid->ClassNameIs("TDBAdvGrid")) {
        SetFontColorProp(grid, "FixedFont", globalFont);
        // Each column of that grid class gets the global header font colour and the section's text
        // and background colours.
        for (TPersistent* column : GetCollectionItems(grid, "Columns")) {
            SetFontColorProp(column, "HeaderFont", globalFont);
            SetFontColorProp(column, "Font", section->HotFontColor[0]);
            SetColorProp(column, "Color", section->Color);
        }
    }
    int info = manager->ConstData.IndexGlobalInfo;
    // The global info section colours the footer and title. Without a valid info section the
    // global colour is used.
    TColor infoColor = manager->IsValidSkinIndex(info) ? manager->Sections[static_cast<size_t>(info)].Color : global;
    SetColorProp(grid, "FooterColor", infoColor);
    SetColorProp(grid, "FooterCellColor", infoColor);
    SetColorProp(grid, "TitleColor", infoColor);
    // The indicator icon takes the section's normal (not hot) font colour.
    SetColorProp(grid, "IndicatorIconColor", section->FontColor[0]);
}

void TacGridWnd::RestoreStdParams() {
    TacEditWnd::RestoreStdParams();
    TPersistent* grid = Grid();
    // Nothing is written back to a grid that is being destroyed.
    if (!grid || (SkinData->OwnerControl() && SkinData->OwnerControl()->Destroying())) return;
    if (FixedColor.Has) SetColorProp(grid, "FixedColor", FixedColor.Value);
    if (TitleFont.Has) SetFontColorProp(grid, "TitleFont", TitleFont.Value);
    if (FixedFont.Has) SetFontColorProp(grid, "FixedFont", FixedFont.Value);
    if (FooterColor.Has) SetColorProp(grid, "FooterColor", FooterColor.Value);
    if (FooterCellColor.Has) SetColorProp(grid, "FooterCellColor", FooterCellColor.Value);
    if (TitleColor.Has) SetColorProp(grid, "TitleColor", TitleColor.Value);
    if (IndicatorIconColor.Has) SetColorProp(grid, "IndicatorIconColor", IndicatorIconColor.Value);
}

void TacGridWnd::WndProc(TMessage& Message) {
    if (!PaintsSkinned()) {
        TacEditWnd::WndProc(Message);
        return;
    }
    // A data-aware grid finds where its thumb is by the system's track position, which is only the bar's position
    // while the system itself does not track: during our own drag the skinned thumb's position is put there. The
    // step's own position would be cut to 16 bits; the drag keeps it whole (for the thumb's end, in the tracking).
    const UINT code = LOWORD(Message.WParam);
    // Applies only while Dragging and only to a grid with a published DataSource property.
    if (Message.Msg == WM_VSCROLL && (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) && Dragging &&
        HasPublishedProp(Grid(), "DataSource")) {
        SCROLLINFO si = {sizeof si, SIF_POS};
        // The thumb-track step takes the skinned bar's track position. The final position step
        // takes the last position the tracking recorded.
        si.nPos = code == SB_THUMBTRACK ? VScrollBar->ScrollInfo.nTrackPos : acScrollTracking.LastTrackPos;
        // FALSE keeps the system from redrawing its own bar for this change.
        SetScrollInfo(CtrlHandle, SB_VERT, &si, FALSE);
    }
    TacEditWnd::WndProc(Message);
    if (Destroyed || !PaintsSkinned()) return;
    switch (Message.Msg) {
        case WM_PRINT: {
            // The grid paints itself on its canvas: its client is printed a second time into the shifted DC.
            HDC dc = reinterpret_cast<HDC>(Message.WParam);
            RECT wr, cr;
            GetWindowRect(CtrlHandle, &wr);
            GetClientRect(CtrlHandle, &cr);
            POINT origin = {0, 0};
            ClientToScreen(CtrlHandle, &origin);
            int saved = SaveDC(dc);
            POINT org;
            GetViewportOrgEx(dc, &org);
            // Moves the viewport by the client area's offset in the window, as PrintWindow does.
            SetViewportOrgEx(dc, org.x + origin.x - wr.left, org.y + origin.y - wr.top, nullptr);
            IntersectClipRect(dc, 0, 0, cr.right, cr.bottom);
            SendMessageW(CtrlHandle, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
            RestoreDC(dc, saved);
            break;
        }
        case WM_PAINT:
            // The grid's own painting may change the scroll state, so the skinned bars are
            // repainted afterwards.
            RepaintBars();
            break;
        case WM_WINDOWPOSCHANGED:
            // A change of position or size gets the frame repainted.
            RepaintFrame();
            break;
        default:
            break;
    }
}

// --- TacTreeViewWnd ---

void TacTreeViewWnd::SetSkinParams() {
    // Set first, so that dialog mode also counts as done.
    ParamsChanged = true;
    const TsGeneralData* section = Section();
    if (DlgMode) {
        // In dialog mode the tree only gets the system window colour, and the font is left as it
        // is.
        SendMessageW(CtrlHandle, TVM_SETBKCOLOR, 0, ColorToRGB(clWindow));
        return;
    }
    if (!section) return;
    if (TControl* owner = SkinData->OwnerControl()) {
        if (!SkinData->CustomFont() && owner->Font()->Color() != section->HotFontColor[0])
            owner->Font()->SetColor(section->HotFontColor[0]);
        // The tree's background is set by message, not on the owner, whenever the section's hot
        // colour differs from the owner's colour.
        if (!SkinData->CustomColor() && section->HotColor != owner->Color())
            SendMessageW(CtrlHandle, TVM_SETBKCOLOR, 0, section->HotColor);
    } else {
        SendMessageW(CtrlHandle, TVM_SETBKCOLOR, 0, section->HotColor);
    }
}

void TacTreeViewWnd::RestoreStdParams() {
    TacEditWnd::RestoreStdParams();
    // The value -1 makes the tree view use the system's default background colour again.
    if (IsWindow(CtrlHandle)) SendMessageW(CtrlHandle, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(-1));
}

void TacTreeViewWnd::WndProc(TMessage& Message) {
    if (!PaintsSkinned()) {
        TacEditWnd::WndProc(Message);
        return;
    }
    if (Message.Msg == WM_ERASEBKGND) {
        auto* tree = dynamic_cast<TCustomTreeView*>(SkinData->OwnerControl());
        // A tree with a custom-draw handler gets its own erase from the original procedure.
        if (tree && tree->OnCustomDraw) {
            CallPrevWndProc(Message);
            return;
        }
        // A held window is not filled, but Result is 0 in both cases.
        if (!SkinData->NeedsRepaint()) {
            if (SkinData->BGChanged) PrepareAdapterCache(SkinData, CtrlHandle, DlgMode);
            const TsGeneralData* section = Section();
            TColor color = DlgMode || !section ? ColorToRGB(clWindow) : section->HotColor;
            // Without a DC in wParam the client DC is fetched and released after the fill.
            HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : GetDC(CtrlHandle);
            RECT cr;
            GetClientRect(CtrlHandle, &cr);
            FillDC(dc, TRect(0, 0, cr.right, cr.bottom), color);
            if (!Message.WParam) ReleaseDC(CtrlHandle, dc);
        }
        Message.Result = 0;
        return;
    }
    TacEditWnd::WndProc(Message);
    // If the window still holds the mouse capture after the left button goes up, the capture is
    // released.
    if (Message.Msg == WM_LBUTTONUP && GetCapture() == CtrlHandle) ReleaseCapture();
}

// --- TacVirtualTreeViewWnd ---

TPersistent* TacVirtualTreeViewWnd::Tree() const { return SkinData ? SkinData->OwnerControl() : nullptr; }

namespace {

// Membership ignores letter case.
bool HasMember(const std::vector<std::string>& Members, const std::string& Name) {
    return std::any_of(Members.begin(), Members.end(), [&](const std::string& m) { return SameText(m, Name); });
}

}  // namespace

void TacVirtualTreeViewWnd::SaveStdParams() {
    TacEditWnd::SaveStdParams();
    TPersistent* tree = Tree();
    if (!tree) return;
    if (TPersistent* colors = GetObjectProp(tree, "VETColors")) {
        // Only the first colour decides HasVETColors; the other two are read without a check.
        HasVETColors = GetColorProp(colors, "CompressedTextColor", CompressedTextColor);
        GetColorProp(colors, "FileTextColor", FileTextColor);
        GetColorProp(colors, "FolderTextColor", FolderTextColor);
    }
    std::vector<std::string> options;
    if (TPersistent* header = GetObjectProp(tree, "Header"); header && GetSetProp(header, "Options", options))
        HeaderOwnerDraw = HasMember(options, "hoOwnerDraw");
}

void TacVirtualTreeViewWnd::SetSkinParams() {
    TacEditWnd::SetSkinParams();
    TPersistent* tree = Tree();
    const TsGeneralData* section = Section();
    if (!tree || !section) return;
    if (TPersistent* colors = GetObjectProp(tree, "VETColors")) {
        SetColorProp(colors, "CompressedTextColor", section->HotFontColor[0]);
        SetColorProp(colors, "FileTextColor", section->HotFontColor[0]);
        SetColorProp(colors, "FolderTextColor", section->HotFontColor[0]);
    }
    // Starts true, so a failed query counts as "assigned" and installs nothing.
    bool assigned = true;
    // The painter asks the adapter through a pointer that the adapter clears when it goes: a tree that still holds
    // the painter then gets nothing painted instead of a call into a freed adapter.
    if (!HeaderDrawInstalled && GetEventAssigned(tree, "OnAdvancedHeaderDraw", assigned) && !assigned)
        HeaderDrawInstalled =
            SetEventHandler(tree, "OnAdvancedHeaderDraw",
                            TacAdvancedHeaderDrawEvent([self = FSelf](TObject* Sender, TacHeaderPaintInfo& Info) {
                                // After the adapter's destructor nulls the shared pointer, the
                                // call is skipped.
                                if (*self) (*self)->PaintHeaderCell(Sender, Info);
                            }));
    assigned = true;
    if (!QueryInstalled && GetEventAssigned(tree, "OnHeaderDrawQueryElements", assigned) && !assigned)
        QueryInstalled = SetEventHandler(tree, "OnHeaderDrawQueryElements",
                                         TacHeaderDrawQueryElementsEvent([](TObject*, TacHeaderPaintInfo& Info) {
                                             // The query handler tells the tree to use the
                                             // elements in acHeaderElements.
                                             Info.Elements = acHeaderElements;
                                         }));
    // The tree is remembered so that the destructor can give the events back.
    if (HeaderDrawInstalled || QueryInstalled) FEventTree = tree;
    // Owner drawing is switched on only when both handlers went in.
    if (HeaderDrawInstalled && QueryInstalled) {
        std::vector<std::string> options;
        TPersistent* header = GetObjectProp(tree, "Header");
        if (header && GetSetProp(header, "Options", options) && !HasMember(options, "hoOwnerDraw")) {
            options.push_back("hoOwnerDraw");
            SetSetProp(header, "Options", options);
        }
    }
}

// FSelf is the shared slot that the header painter copies. The destructor nulls it before anything
// else.
TacVirtualTreeViewWnd::TacVirtualTreeViewWnd() : FSelf(std::make_shared<TacVirtualTreeViewWnd*>(this)) {}

TacVirtualTreeViewWnd::~TacVirtualTreeViewWnd() {
    *FSelf = nullptr;
    // Freed without its colours given back (a provider let its adapters go and the look stays): the tree is alive,
    // or its window's destruction would have given the events back, and it must not keep a painter of ours.
    RunGuarded([&] { GiveBackHeaderEvents(FEventTree); });
}

void TacVirtualTreeViewWnd::GiveBackHeaderEvents(TPersistent* Tree) {
    // Returns at once when nothing was installed, so a second call after RestoreStdParams does
    // nothing.
    if (!Tree || !(HeaderDrawInstalled || QueryInstalled)) return;
    if (HeaderDrawInstalled) SetEventHandler(Tree, "OnAdvancedHeaderDraw", std::any());
    if (QueryInstalled) SetEventHandler(Tree, "OnHeaderDrawQueryElements", std::any());
    std::vector<std::string> options;
    TPersistent* header = GetObjectProp(Tree, "Header");
    if (header && GetSetProp(header, "Options", options)) {
        // Every hoOwnerDraw entry is removed, and it is added back only if the tree had it before
        // the skin.
        options.erase(std::remove_if(options.begin(), options.end(),
                                     [](const std::string& m) { return SameText(m, "hoOwnerDraw"); }),
                      options.end());
        if (HeaderOwnerDraw) options.push_back("hoOwnerDraw");
        SetSetProp(header, "Options", options);
    }
    // Clearing the flags and the remembered tree makes later calls, such as the one in the
    // destructor, return at once.
    HeaderDrawInstalled = QueryInstalled = false;
    FEventTree = nullptr;
}

void TacVirtualTreeViewWnd::RestoreStdParams() {
    TacEditWnd::RestoreStdParams();
    TPersistent* tree = Tree();
    if (!tree) return;
    // A tree that is being destroyed still drops the painter: nothing may call the adapter after it went.
    bool destroying = SkinData->OwnerControl() && SkinData->OwnerControl()->Destroying();
    if (destroying) {
        if (HeaderDrawInstalled) SetEventHandler(tree, "OnAdvancedHeaderDraw", std::any());
        if (QueryInstalled) SetEventHandler(tree, "OnHeaderDrawQueryElements", std::any());
        HeaderDrawInstalled = QueryInstalled = false;
        FEventTree = nullptr;
        return;
    }
    // The colours are written back only when the first of them could be read.
    if (HasVETColors)
        if (TPersistent* colors = GetObjectProp(tree, "VETColors")) {
            SetColorProp(colors, "CompressedTextColor", CompressedTextColor);
            SetColorProp(colors, "FileTextColor", FileTextColor);
            SetColorProp(colors, "FolderTextColor", FolderTextColor);
        }
    GiveBackHeaderEvents(tree);
}

void TacVirtualTreeViewWnd::PaintHeaderCell(TObject*, TacHeaderPaintInfo& Info) {
    TsSkinManager* manager = SkinData ? SkinData->SkinManager() : nullptr;
    if (!manager || !Info.DC || Info.R.IsEmpty()) return;
    // Uses the COLHEADER section, falling back to BUTTON when the skin has none.
    int index = manager->GetSkinIndex("COLHEADER");
    std::string section = "COLHEADER";
    if (index < 0) {
        index = manager->GetSkinIndex("BUTTON");
        section = "BUTTON";
    }
    // Pressed maps to state 2, hot to 1 and anything else to 0.
    int state = Info.Pressed ? 2 : Info.Hot ? 1 : 0;
    // The cell is painted at the origin of its own 24-bit bitmap and then copied to the header's
    // DC.
    auto cell = CreateBmp24(Info.R.Width(), Info.R.Height());
    PaintSkinItem(index, "", TCacheInfo(), -1, -1, manager, cell.get(), TPoint(0, 0),
                  TRect(0, 0, Info.R.Width(), Info.R.Height()), state, true);
    BitBlt(Info.DC, Info.R.left, Info.R.top, Info.R.Width(), Info.R.Height(), cell->Canvas()->Handle(), 0, 0, SRCCOPY);
    TRect text = Info.R;
    // The text keeps 4 pixels from each side and is cut with an ellipsis.
    text.left += 4;
    text.right -= 4;
    if (!Info.Text.empty()) {
        // The given font is selected only when there is one, and the previous font is put back
        // afterwards.
        HGDIOBJ old = Info.Font ? SelectObject(Info.DC, Info.Font->Handle()) : nullptr;
        SetBkMode(Info.DC, TRANSPARENT);
        if (manager->IsValidSkinIndex(index))
            SetTextColor(Info.DC, manager->Sections[static_cast<size_t>(index)].FontColor[0]);
        DrawTextStr(Info.DC, Info.Text, text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        if (old) SelectObject(Info.DC, old);
    }
    // Any non-zero direction draws a sort glyph; direction 1 passes true.
    if (Info.SortDirection) PaintSortGlyph(Info.DC, Info.R, Info.SortDirection == 1, manager);
}

void TacVirtualTreeViewWnd::WndProc(TMessage& Message) {
    if (!PaintsSkinned()) {
        TacEditWnd::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
        case WM_HSCROLL:
        case WM_VSCROLL:
            // For the thumb-track step the track position is written as the bar's position without
            // a redraw, before the tree handles the message.
            if (LOWORD(Message.WParam) == SB_THUMBTRACK) {
                int bar = Message.Msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
                SCROLLINFO si = {sizeof si, SIF_ALL};
                if (GetScrollInfo(CtrlHandle, bar, &si)) {
                    si.fMask = SIF_POS;
                    si.nPos = si.nTrackPos;
                    SetScrollInfo(CtrlHandle, bar, &si, FALSE);
                }
            }
            break;
        case WM_ERASEBKGND:
            // The erase is reported as done without painting anything.
            Message.Result = 1;
            return;
        case WM_NCPAINT: {
            if (!IsWindowVisible(CtrlHandle)) break;
            GetWndOffsetInParent(CtrlHandle, ParentWnd, WndRect, WndPos, WndSize, ParentRect);
            SkinData->Updating = SkinData->NeedsRepaint();
            if (SkinData->Updating) {
                Message.Result = 0;
                return;
            }
            if (SkinData->BGChanged) {
                if (!ParamsChanged) SetSkinParams();
                PrepareAdapterCache(SkinData, CtrlHandle, DlgMode);
            }
            // The parent's background is painted before the border is copied from the cache.
            PaintParentBG(SkinData, 0, this);
            HDC dc = GetWindowDC(CtrlHandle);
            auto release = Finally([&] { ReleaseDC(CtrlHandle, dc); });
            TBitmap* cache = SkinData->CacheBmp();
            int border = BorderWidth();
            if (cache && border > 0)
                BitBltBorder(dc, 0, 0, cache->Width(), cache->Height(), border, cache->Canvas()->Handle(), 0, 0);
            WPARAM w = reinterpret_cast<WPARAM>(dc);
            // The control's original procedure prints its non-client part into the window DC. The
            // skinned bars then cover the system ones.
            CallPrevWndProc(CtrlHandle, WM_PRINT, w, PRF_NONCLIENT);
            PaintScrollBars(this, CtrlHandle, dc);
            Message.Result = 0;
            return;
        }
        case WM_PRINT: {
            HDC dc = reinterpret_cast<HDC>(Message.WParam);
            SkinData->Updating = false;
            if (SkinData->BGChanged) {
                if (!ParamsChanged) SetSkinParams();
                PrepareAdapterCache(SkinData, CtrlHandle, false);
            }
            int border = BorderWidth();
            // Stays 0 unless the header's options include hoVisible; then the header's Height is
            // added to the viewport shift.
            int headerHeight = 0;
            if (TPersistent* header = GetObjectProp(Tree(), "Header")) {
                std::vector<std::string> options;
                if (GetSetProp(header, "Options", options) && HasMember(options, "hoVisible"))
                    GetIntProp(header, "Height", headerHeight);
            }
            {
                int saved = SaveDC(dc);
                POINT org;
                GetViewportOrgEx(dc, &org);
                // Shifts the viewport by the border and the header height, so the client print
                // lands inside the border and below the header.
                SetViewportOrgEx(dc, org.x + border, org.y + border + headerHeight, nullptr);
                WPARAM w = Message.WParam;
                CallPrevWndProc(CtrlHandle, WM_PRINTCLIENT, w, PRF_CLIENT);
                RestoreDC(dc, saved);
            }
            // The original WM_PRINT runs next; the border and the bars are painted over what it
            // drew.
            CallPrevWndProc(Message);
            PaintParentBG(SkinData, 0, this);
            TBitmap* cache = SkinData->CacheBmp();
            if (cache && border > 0)
                BitBltBorder(dc, 0, 0, cache->Width(), cache->Height(), border, cache->Canvas()->Handle(), 0, 0);
            PaintScrollBars(this, CtrlHandle, dc);
            return;
        }
        default:
            break;
    }
    TacEditWnd::WndProc(Message);
}
