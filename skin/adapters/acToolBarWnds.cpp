/*
 * Skins toolbars in two ways that share one scheme: a window-sized cache bitmap holds the bar's
 * skin section painted over what lies below it, and each button is painted into its own 24-bit
 * bitmap over a copy of the cache's pixels, then copied to the bar. TacToolBarWnd paints a plain
 * toolbar window itself on WM_PAINT and WM_NCPAINT and keeps its hot button from mouse moves and
 * leaves. TacToolBarVCLWnd works through a TToolBar object: it swaps the toolbar's two advanced
 * custom-draw handlers for lambdas that reach the adapter through a shared link, so that a handler
 * outliving the adapter falls back to default drawing. It tracks the hot and dropped buttons
 * itself and answers its children's background requests with the client area's offset added.
 */
#include "acToolBarWnds.h"

#include "acAdapterSupport.h"
#include "acContainerSupport.h"
#include "acCtrlGeometry.h"

#include "skin/engine/acFastPixels.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

#include "classlib/visual/ImgList.h"
#include "classlib/visual/Menus.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace {

// Returns -1 when there is no manager; otherwise the index the manager gives for the section name.
int SectionIndexOf(TsSkinManager* Manager, const char* Name) { return Manager ? Manager->GetSkinIndex(Name) : -1; }

// Draws the skin's bottom scroll-button glyph as a drop-down arrow. It is centred in a column
// starting at Left that is 3 pixels narrower than Width, starting 2 pixels in, and centred
// vertically in Height; Shift moves it down and right. For Width 15 and a glyph 7 wide, x = Left +
// (15-3-7)/2 + 2 = Left + 4. Nothing is drawn without a manager or a valid glyph index.
void DrawArrow(TsSkinManager* Manager, TBitmap* Bmp, int Left, int Width, int Height, int State, int Shift) {
    if (!Manager)
        return;
    int glyph = Manager->ConstData.ScrollBtnBottom.GlyphIndex;
    if (!Manager->IsValidImgIndex(glyph))
        return;
    const TsMaskData& mask = Manager->Masks[static_cast<size_t>(glyph)];
    int w = MaskStateWidth(mask), h = MaskStateHeight(mask);
    DrawMaskGlyph(Bmp, TPoint(Left + (Width - 3 - w) / 2 + 2 + Shift, (Height - h) / 2 + Shift), State,
                  InitCacheInfo(Bmp, 0, 0), mask, true);
}

// The window's text of a button command, asked for its length first.
std::string ButtonText(HWND Wnd, int Command) {
    // With a zero buffer the message returns the text's length in characters, without the
    // terminator. Zero, or -1 for an unknown command, gives an empty string.
    LRESULT length = SendMessageW(Wnd, TB_GETBUTTONTEXTW, Command, 0);
    if (length <= 0)
        return std::string();
    // One more character than the length, so the text keeps its terminator.
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(Wnd, TB_GETBUTTONTEXTW, Command, reinterpret_cast<LPARAM>(buffer.data()));
    // With a length of -1 the size counts the terminator too, in bytes of the ANSI code page.
    int size = WideCharToMultiByte(CP_ACP, 0, buffer.data(), -1, nullptr, 0, nullptr, nullptr);
    // At least one byte, so data() points to writable memory even when the size query fails and
    // returns 0.
    std::string text(static_cast<size_t>(std::max(size, 1)), '\0');
    WideCharToMultiByte(CP_ACP, 0, buffer.data(), -1, text.data(), size, nullptr, nullptr);
    // Cuts the string at its first zero, dropping the terminator the conversion wrote; a failed
    // conversion leaves it empty.
    text.resize(strlen(text.c_str()));
    return text;
}

}  // namespace

// --- TacToolBarWnd ---

bool TacToolBarWnd::Busy() {
    // The bar counts as busy while its parent reports itself busy or its own skin data waits for a
    // repaint. The paint handlers store this in Updating and draw nothing while it holds.
    if (HWND parent = GetParent(CtrlHandle); parent && GetSkinCmdBool(parent, scIsBusy))
        return true;
    return SkinData->NeedsRepaint();
}

// The window's position in its parent is refreshed on every paint; the cache itself is rebuilt
// only while BGChanged is set.
void TacToolBarWnd::PrepareDlgToolBar() {
    GetWndOffsetInParent(CtrlHandle, ParentWnd, WndRect, WndPos, WndSize, ParentRect);
    if (!SkinData->BGChanged)
        return;
    GetClientRect(CtrlHandle, &ClientR);
    PrepareAdapterCache(SkinData, CtrlHandle, false);
    // The flag is raised again just before the parent's background is painted into the cache, and
    // cleared only after that. PaintParentBG therefore runs with it set, whatever
    // PrepareAdapterCache left in it.
    SkinData->BGChanged = true;
    PaintParentBG(SkinData, 0, this);
    // Half of the height the frame takes, used as the frame width on every side: a window 30 high
    // with a client 26 high gives 2. Item rectangles are in client coordinates and are shifted by
    // this amount into the cache.
    BorderOffset = (WndSize.cy - ClientR.Height()) / 2;
    SkinData->BGChanged = false;
}

void TacToolBarWnd::PaintDlgToolBar(TMessage& Message) {
    PAINTSTRUCT ps{};
    // BeginPaint and EndPaint run even while busy, so the update region is validated either way.
    BeginPaint(CtrlHandle, &ps);
    SkinData->Updating = Busy();
    if (!SkinData->Updating) {
        // The kept picture of the bar is made again only when something below it changed (a size, a move, a new
        // skin): a button that turns hot or pressed is painted over a copy of it.
        PrepareDlgToolBar();
        TBitmap* cache = SkinData->CacheBmp();
        // 24-bit, as the kept picture is: the section painter lays frame masks over three-byte pixels only.
        auto bmp = CreateBmp24(cache->Width(), cache->Height());
        BitBlt(bmp->Canvas()->Handle(), 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0,
               SRCCOPY);
        // Each button is painted onto the copy, not onto the cache, so the kept background stays
        // free of hot and pressed looks.
        int count = static_cast<int>(SendMessageW(CtrlHandle, TB_BUTTONCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            TRect r;
            if (!SendMessageW(CtrlHandle, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)))
                continue;
            OffsetRect(&r, BorderOffset, BorderOffset);
            PaintDlgButton(i, r, bmp.get());
        }
        // A DC passed in wParam is used as it is; otherwise a client DC is taken and released
        // here.
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        bool own = dc == nullptr;
        if (own)
            dc = GetDC(CtrlHandle);
        // Only the client part of the picture is copied: its source starts BorderOffset in, and
        // its size is the cache's size less both frame widths.
        BitBlt(dc, 0, 0, cache->Width() - 2 * BorderOffset, cache->Height() - 2 * BorderOffset,
               bmp->Canvas()->Handle(), BorderOffset, BorderOffset, SRCCOPY);
        if (own)
            ReleaseDC(CtrlHandle, dc);
    }
    EndPaint(CtrlHandle, &ps);
}

void TacToolBarWnd::PaintDlgToolBarNC() {
    // Only a bar with the client-edge style gets a frame painted. Without it nothing is drawn, and
    // WndProc does not pass WM_NCPAINT on either.
    if (!(GetWindowLongW(CtrlHandle, GWL_EXSTYLE) & WS_EX_CLIENTEDGE))
        return;
    SkinData->Updating = Busy();
    if (SkinData->Updating)
        return;
    PrepareDlgToolBar();
    RECT c{};
    GetClientRect(CtrlHandle, &c);
    // The frame width is taken as half the width difference between window and client.
    // BitBltBorder copies only a band that wide from the cache.
    int b = (WndSize.cx - c.right) / 2;
    HDC dc = GetWindowDC(CtrlHandle);
    BitBltBorder(dc, 0, 0, WndSize.cx, WndSize.cy, b, SkinData->CacheBmp()->Canvas()->Handle(), 0, 0);
    ReleaseDC(CtrlHandle, dc);
}

// R is in cache coordinates: the item rectangle shifted by BorderOffset.
void TacToolBarWnd::PaintDlgButton(int Index, const TRect& R, TBitmap* Target) {
    TBBUTTON button{};
    if (!SendMessageW(CtrlHandle, TB_GETBUTTON, Index, reinterpret_cast<LPARAM>(&button)))
        return;
    // Separators are left as the cache already shows them.
    if (button.fsStyle & BTNS_SEP)
        return;
    TsSkinManager* manager = DefaultManager;
    auto bmp = CreateBmp24(R.Width(), R.Height());
    int section = SectionIndexOf(manager, "TOOLBUTTON");
    int state = 0, shift = 0;
    // State 0 is normal, 1 is hot and 2 is pressed; a pressed button also gets its content shifted
    // 1 pixel down and right. Hot comes from the cursor being inside the button at the time of
    // painting. A disabled button stays at state 0.
    if (button.fsState & TBSTATE_ENABLED) {
        if (button.fsState & TBSTATE_PRESSED) {
            state = 2;
            shift = 1;
        } else {
            POINT p{};
            GetCursorPos(&p);
            TRect screen = R;
            // WndRect's top-left turns the button's window position into screen coordinates,
            // matching GetCursorPos.
            OffsetRect(&screen, WndRect.left, WndRect.top);
            state = PtInRect(&screen, p) ? 1 : 0;
        }
    }
    // The TOOLBUTTON section is laid over the cache's pixels at the button's place, so see-through
    // parts of the section show the bar's background.
    PaintSectionOver(section, manager, bmp.get(), TRect(0, 0, R.Width(), R.Height()), state, SkinData->CacheBmp(),
                     R.TopLeft());
    auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(CtrlHandle, TB_GETIMAGELIST, 0, 0));
    int imageW = 0, imageH = 0;
    if (images)
        ImageList_GetIconSize(images, &imageW, &imageH);
    if (button.iBitmap != 0 && images) {
        ImageList_SetBkColor(images, CLR_NONE);
        // The image sits 4 pixels from the top and is centred across the button.
        int y = shift + 4, x = (R.Width() - imageW) / 2 + shift;
        int glyph = manager ? manager->ConstData.ScrollBtnBottom.GlyphIndex : -1;
        if ((button.fsStyle & BTNS_WHOLEDROPDOWN) && manager && manager->IsValidImgIndex(glyph)) {
            const TsMaskData& mask = manager->Masks[static_cast<size_t>(glyph)];
            int aw = MaskStateWidth(mask), ah = MaskStateHeight(mask);
            DrawMaskGlyph(bmp.get(), TPoint(R.Width() - 2 - aw + shift, (R.Height() - ah) / 2 + shift), state,
                          InitCacheInfo(bmp.get(), 0, 0), mask, true);
            // With the whole-drop-down style the arrow is drawn 2 pixels from the right edge, and
            // the image is centred in the width that remains. For a button 40 wide, an image 16
            // wide and an arrow 7 wide, x = (40-16-7)/2 = 8.
            x = (R.Width() - imageW - aw) / 2 + shift;
        }
        ImageList_Draw(images, button.iBitmap, bmp->Canvas()->Handle(), x, y, ILD_NORMAL);
    }
    // A command of -1 has no text to ask for.
    std::string caption = button.idCommand != -1 ? ButtonText(CtrlHandle, button.idCommand) : std::string();
    if (!caption.empty()) {
        TCanvas* canvas = bmp->Canvas();
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(CtrlHandle, WM_GETFONT, 0, 0));
        LOGFONTW lf{};
        // The canvas gets a new font made from the window's font, or from the default GUI font
        // when the window has none.
        if (GetObjectW(font ? font : GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf))
            canvas->Font()->SetHandle(CreateFontIndirectW(&lf));
        // The text box is inset 2 pixels and starts below the image with a gap of 2, moving with
        // the pressed shift.
        TRect t(shift + 2, shift + 2 + (imageH ? imageH + 2 : 0), R.Width() - 2 + shift, R.Height() - 2 + shift);
        // Hot and pressed buttons use the TOOLBUTTON section's font through WriteTextEx unless the
        // bar's own section gives its font. All other text is written with the bar's skin data.
        bool sectionFont = state != 0 && SkinData->Skinned() &&
                           !SkinData->SkinManager()->Sections[static_cast<size_t>(SkinData->SkinIndex)].GiveOwnFont;
        auto write = [&](const std::string& text, TRect r, UINT flags) {
            canvas->Brush()->SetStyle(bsClear);
            if (sectionFont)
                WriteTextEx(canvas, text, true, r, flags, section, state != 0, manager);
            else
                WriteSkinText(canvas, text, true, state != 0, SkinData, flags, r);
        };
        // When SplitButtonCaption gives a second part, the parts are written as two centred lines.
        // The first fills one line height at the top of the box; the second takes the rest and
        // ends in an ellipsis when too long.
        auto lines = SplitButtonCaption(caption);
        if (lines.second.empty()) {
            write(caption, t, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
        } else {
            TEXTMETRICW tm{};
            HDC dc = canvas->Handle();
            // The canvas font is selected only for the time of measuring, so the DC is left as it
            // was.
            HGDIOBJ old = SelectObject(dc, canvas->Font()->Handle());
            GetTextMetricsW(dc, &tm);
            SelectObject(dc, old);
            write(lines.first, TRect(t.left, t.top, t.right, t.top + tm.tmHeight), DT_CENTER);
            write(lines.second, TRect(t.left, t.top + tm.tmHeight, t.right, t.bottom), DT_CENTER | DT_END_ELLIPSIS);
        }
    }
    // Disabled buttons are blended with the cache's pixels under R at a factor of 0.4, which gives
    // them a faded look.
    if (!(button.fsState & TBSTATE_ENABLED))
        BlendRectBitmap(bmp.get(), 0, 0, static_cast<TColor>(0xFF000000), 0.4, R, SkinData->CacheBmp());
    BitBlt(Target->Canvas()->Handle(), R.left, R.top, R.Width(), R.Height(), bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TacToolBarWnd::WndProc(TMessage& Message) {
    // Without an active skin every message goes straight to the base adapter.
    if (!SkinActive()) {
        TacMainWnd::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
        // A size or move marks the background as changed, so the next paint rebuilds the cache.
        // The frame is painted again at once, after the base handling.
        SkinData->BGChanged = true;
        TacMainWnd::WndProc(Message);
        SendMessageW(CtrlHandle, WM_NCPAINT, 0, 0);
        return;
    case WM_ERASEBKGND:
        // The background is not erased, because WM_PAINT covers the client from a bitmap.
        Message.Result = 0;
        return;
    case WM_PAINT:
        PaintDlgToolBar(Message);
        return;
    case WM_NCPAINT:
        PaintDlgToolBarNC();
        return;
    default:
        // A held repaint is released only while the skin data still waits for one. It clears
        // Updating and redraws the bar with its frame and children at once.
        if (Message.Msg == SM_QUORVEXCMD && SkinCmdOf(Message.WParam) == scRepaintHeld && SkinData->NeedsRepaint()) {
            SkinData->Updating = false;
            RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
            return;
        }
        // The mouse left the bar (another window became the hot one, or the bar's own tracking saw it go): the
        // button that was under it is hot no more.
        if ((Message.Msg == SM_QUORVEXCMD && SkinCmdOf(Message.WParam) == scMouseLeave) || Message.Msg == WM_MOUSELEAVE)
            SetHotIndex(-1);
        break;
    }
    TacMainWnd::WndProc(Message);
    // Mouse moves are handled after the base has processed them.
    if (Message.Msg == WM_MOUSEMOVE) {
        TsSkinManager* manager = DefaultManager;
        // An enabled bar becomes the manager's active control on the first move over it.
        if (manager && IsWindowEnabled(CtrlHandle) && manager->ActiveControl() != CtrlHandle)
            manager->SetActiveControl(CtrlHandle);
        // The bar hears when the mouse goes, also where no other skinned window takes it over.
        TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE, CtrlHandle, 0};
        TrackMouseEvent(&leave);
        // The client coordinates in lParam are signed 16-bit values; the short casts keep negative
        // ones negative.
        POINT p{static_cast<short>(LOWORD(Message.LParam)), static_cast<short>(HIWORD(Message.LParam))};
        // TB_HITTEST gives a negative value away from buttons, and SetHotIndex turns any negative
        // value into -1.
        SetHotIndex(static_cast<int>(SendMessageW(CtrlHandle, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&p))));
    }
}

void TacToolBarWnd::SetHotIndex(int Index) {
    // Only the buttons whose look changes are painted again: a move within one button costs nothing.
    if (Index < 0)
        Index = -1;
    if (Index == FHotIndex)
        return;
    // Both the old and the new hot button are invalidated, without erasing, and -1 is skipped. A
    // move from button 2 to button 3 repaints just those two.
    for (int i : {FHotIndex, Index}) {
        RECT r{};
        if (i >= 0 && SendMessageW(CtrlHandle, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)))
            InvalidateRect(CtrlHandle, &r, FALSE);
    }
    FHotIndex = Index;
}

// --- TacToolBarVCLWnd ---

bool TacToolBarVCLWnd::HoldsButton(const TToolButton* Button) const {
    // Compares addresses only: Button may point to a freed object.
    if (!ToolBar)
        return false;
    // Looks the pointer up among the toolbar's current buttons without dereferencing it.
    for (int i = 0; i < ToolBar->ButtonCount(); ++i)
        if (ToolBar->Buttons(i) == Button)
            return true;
    return false;
}

TacToolBarVCLWnd::~TacToolBarVCLWnd() {
    // With its window alive the toolbar is too; without it, the toolbar may be gone, and what it still holds of the
    // adapter reaches nothing once the link is cleared.
    if (FHandlersInstalled && IsWindow(CtrlHandle))
        GiveHandlersBack();
    // Clearing the link makes the lambdas still held by the toolbar draw by default instead of
    // reaching this object.
    if (FLink)
        FLink->Adapter = nullptr;
}

// Restores the toolbar's earlier handlers once; a second call finds the flag cleared and does
// nothing.
void TacToolBarVCLWnd::GiveHandlersBack() {
    if (!FHandlersInstalled)
        return;
    FHandlersInstalled = false;
    FLink->Adapter = nullptr;
    // A toolbar being destroyed is not touched; its lambdas stay but see no adapter through the
    // link.
    if (!ToolBar || ToolBar->Destroying())
        return;
    ToolBar->OnAdvancedCustomDraw = FOldDraw;
    ToolBar->OnAdvancedCustomDrawButton = FOldDrawButton;
}

void TacToolBarVCLWnd::Init(HWND AHandle, TsCommonData* ASkinData, TsSkinManager* ASkinManager,
                            const std::string& SkinSection, bool Repaint) {
    TacMainWnd::Init(AHandle, ASkinData, ASkinManager, SkinSection, Repaint);
    HotButton = -1;
    // When the owner is not a TToolBar, no handlers are installed and ToolBar stays null, which
    // the other methods check.
    ToolBar = dynamic_cast<TToolBar*>(SkinData->OwnerControl());
    if (!ToolBar)
        return;
    // The earlier handlers are kept so GiveHandlersBack can put them back.
    FOldDraw = ToolBar->OnAdvancedCustomDraw;
    FOldDrawButton = ToolBar->OnAdvancedCustomDrawButton;
    // The link is shared by the adapter and both lambdas, which capture it by value. It lives as
    // long as any of them, so a lambda can always read whether the adapter is still there.
    FLink = std::make_shared<TLink>();
    FLink->Adapter = this;
    FHandlersInstalled = true;
    ToolBar->OnAdvancedCustomDraw = [link = FLink](TToolBar* Sender, const TRect& ARect, TCustomDrawStage Stage,
                                                   bool& DefaultDraw) {
        if (link->Adapter)
            link->Adapter->CustomDrawToolBar(Sender, ARect, Stage, DefaultDraw);
        else
            DefaultDraw = true;
    };
    ToolBar->OnAdvancedCustomDrawButton = [link = FLink](TToolBar* Sender, TToolButton* Button, TCustomDrawState State,
                                                         TCustomDrawStage Stage, TTBCustomDrawFlags& Flags,
                                                         bool& DefaultDraw) {
        if (link->Adapter)
            link->Adapter->CustomDrawButton(Sender, Button, State, Stage, Flags, DefaultDraw);
        else
            DefaultDraw = true;
    };
}

// The client area's offset inside the window. The cache covers the whole window, so a client point
// plus this offset indexes the cache.
TPoint TacToolBarVCLWnd::ClientOrigin() const {
    return ClientOffsetInWindow(CtrlHandle);
}

// The adapter tracks the hot button itself only for bars that are not flat and only outside design
// time.
bool TacToolBarVCLWnd::Tracking() const {
    return ToolBar && !ToolBar->Flat() && !ToolBar->ComponentState().Contains(csDesigning);
}

// P is in client coordinates. The first item rectangle holding P decides: a separator, a divider
// or a missing button object there gives -1 and the search stops.
int TacToolBarVCLWnd::ButtonAt(const TPoint& P) const {
    if (!ToolBar)
        return -1;
    for (int i = 0; i < ToolBar->ButtonCount(); ++i) {
        TRect r;
        if (!SendMessageW(CtrlHandle, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)) || !r.Contains(P))
            continue;
        TToolButton* button = ToolBar->Buttons(i);
        if (!button || button->Style() == tbsSeparator || button->Style() == tbsDivider)
            return -1;
        return i;
    }
    return -1;
}

// Makes the window-sized cache: the bar's skin section painted over the parent's background at the
// bar's place in it. It then clears BGChanged.
void TacToolBarVCLWnd::PrepareCache() {
    GetWndOffsetInParent(CtrlHandle, ParentWnd, WndRect, WndPos, WndSize, ParentRect);
    SkinData->InitCacheBmp();
    TBitmap* cache = SkinData->CacheBmp();
    cache->SetSize(WndSize.cx, WndSize.cy);
    TCacheInfo parent;
    GetParentWndCacheInfo(CtrlHandle, parent);
    PaintSkinItem(SkinData->SkinIndex, "", parent, -1, -1, SkinData->SkinManager(), cache, WndPos,
                  TRect(0, 0, cache->Width(), cache->Height()), 0, false);
    SkinData->BGChanged = false;
}

void TacToolBarVCLWnd::PaintToolBarNC(HDC DC) {
    RECT c{};
    GetClientRect(CtrlHandle, &c);
    TPoint origin = ClientOrigin();
    RECT w{};
    GetWindowRect(CtrlHandle, &w);
    // A bar whose client area fills the whole window has no frame to paint.
    if (origin.x == 0 && origin.y == 0 && c.right == w.right - w.left && c.bottom == w.bottom - w.top)
        return;
    // The cache is rebuilt when the background changed, when it does not exist yet, or when its
    // width no longer matches the window.
    if (SkinData->BGChanged || !SkinData->CacheBmp() || SkinData->CacheBmp()->Width() != w.right - w.left)
        PrepareCache();
    bool own = DC == nullptr;
    if (own)
        DC = GetWindowDC(CtrlHandle);
    int saved = SaveDC(DC);
    // The client rectangle is clipped out, so only the frame is copied from the cache.
    ExcludeClipRect(DC, origin.x, origin.y, origin.x + c.right, origin.y + c.bottom);
    TBitmap* cache = SkinData->CacheBmp();
    BitBlt(DC, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
    RestoreDC(DC, saved);
    if (own)
        ReleaseDC(CtrlHandle, DC);
}

// Paints one button at once, outside the toolbar's own paint cycle. CustomDrawButton writes to the
// toolbar's canvas in client coordinates, so the canvas is given a window DC whose origin is moved
// to the client area.
void TacToolBarVCLWnd::RepaintButton(int Index) {
    if (!ToolBar || Index < 0 || Index >= ToolBar->ButtonCount())
        return;
    TToolButton* button = ToolBar->Buttons(Index);
    if (!button || !button->Visible())
        return;
    HDC dc = GetWindowDC(CtrlHandle);
    int saved = SaveDC(dc);
    TPoint origin = ClientOrigin();
    SetWindowOrgEx(dc, -origin.x, -origin.y, nullptr);
    ToolBar->Canvas()->SetHandle(dc);
    TTBCustomDrawFlags flags;
    bool defaultDraw = true;
    try {
        // An empty state is passed; for a tracked bar CustomDrawButton takes the hot look from
        // HotButton.
        CustomDrawButton(ToolBar, button, {}, cdPrePaint, flags, defaultDraw);
    } catch (...) {
        // On an exception the canvas lets go of the DC and the DC is restored and released before
        // the exception goes on, so the canvas never keeps a released DC.
        ToolBar->Canvas()->SetHandle(nullptr);
        RestoreDC(dc, saved);
        ReleaseDC(CtrlHandle, dc);
        throw;
    }
    ToolBar->Canvas()->SetHandle(nullptr);
    RestoreDC(dc, saved);
    ReleaseDC(CtrlHandle, dc);
}

void TacToolBarVCLWnd::CustomDrawToolBar(TToolBar* Sender, const TRect& ARect, TCustomDrawStage Stage,
                                         bool& DefaultDraw) {
    // Without skinning the toolbar draws itself.
    if (!SkinData || !SkinData->Skinned()) {
        DefaultDraw = true;
        return;
    }
    SkinData->Updating = SkinData->NeedsRepaint();
    // The pre-paint stage does all the painting; every later stage only turns the default drawing
    // off.
    if (Stage != cdPrePaint) {
        DefaultDraw = false;
        return;
    }
    // While painting is held back nothing is drawn, and DefaultDraw stays as the caller passed it.
    if (SkinData->Updating)
        return;
    TCanvas* canvas = Sender->Canvas();
    canvas->Font()->Assign(Sender->Font());
    if (SkinData->BGChanged || !SkinData->CacheBmp() || SkinData->CacheBmp()->Width() != WndSize.cx)
        PrepareCache();
    // The see-through pixels of the frame show what lies below the bar now.
    UpdateCacheBorders(SkinData);
    TPoint origin = ClientOrigin();
    HDC dc = canvas->Handle();
    int saved = SaveDC(dc);
    // Children that paint themselves, and those painted below, are left out of the bar's picture.
    bool designing = Sender->ComponentState().Contains(csDesigning);
    // Only visible children overlapping ARect are considered. At design time every such child
    // except tool buttons is clipped out; otherwise only graphic controls and opaque ones are.
    for (int i = 0; i < Sender->ControlCount(); ++i) {
        TControl* child = Sender->Controls(i);
        if (!child->Visible() || (designing && dynamic_cast<TToolButton*>(child)))
            continue;
        TRect b = child->BoundsRect();
        RECT overlap{};
        if (!IntersectRect(&overlap, &b, &ARect))
            continue;
        if (designing || dynamic_cast<TGraphicControl*>(child) || child->ControlStyle().Contains(csOpaque))
            ExcludeClipRect(dc, b.left, b.top, b.right, b.bottom);
    }
    // ARect is in client coordinates, so the cache is read at ARect moved by the client origin.
    // With an origin of (2, 2), ARect.left 0 reads from cache x 2.
    BitBlt(dc, ARect.left, ARect.top, ARect.Width(), ARect.Height(), SkinData->CacheBmp()->Canvas()->Handle(),
           ARect.left + origin.x, ARect.top + origin.y, SRCCOPY);
    RestoreDC(dc, saved);
    // The children are painted after the clip is restored, onto the new background.
    PaintChildControls(Sender, dc, TPoint(0, 0));
    UnlockChildControls(Sender);
    RECT c{};
    GetClientRect(CtrlHandle, &c);
    // A bar with a frame gets it repainted from the same cache.
    if (origin.x != 0 || origin.y != 0 || c.right != WndSize.cx || c.bottom != WndSize.cy)
        SendMessageW(CtrlHandle, WM_NCPAINT, 0, 0);
}

void TacToolBarVCLWnd::CustomDrawButton(TToolBar* Sender, TToolButton* Button, TCustomDrawState State,
                                        TCustomDrawStage Stage, TTBCustomDrawFlags& Flags, bool& DefaultDraw) {
    if (!SkinData || !SkinData->Skinned()) {
        DefaultDraw = true;
        return;
    }
    // For a skinned bar the default drawing is turned off at every stage; painting happens only at
    // pre-paint.
    DefaultDraw = false;
    if (Stage != cdPrePaint || !Button)
        return;
    TsSkinManager* manager = SkinData->SkinManager();
    int index = Button->Index();
    // A bar that is not flat is tracked by the adapter alone: the toolbar window of such a bar has no hot button
    // of its own on the system, and where it marks one anyway (Wine does) the mark outlives a drop-down menu that
    // took the mouse away, leaving the button hot after the menu closed.
    if (Tracking()) {
        if (index == HotButton)
            State.Include(cdsHot);
        else
            State.Exclude(cdsHot);
    }
    // The toolbar is told to draw no edges and no etched effect of its own.
    Flags.Include(tbNoEdges);
    Flags.Include(tbNoEtchedEffect);
    TRect r;
    // With no item rectangle, or an empty one, nothing is painted, and default drawing stays off.
    if (!SendMessageW(CtrlHandle, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) || r.IsEmpty())
        return;
    if (SkinData->BGChanged || !SkinData->CacheBmp() || SkinData->CacheBmp()->Width() != WndSize.cx)
        PrepareCache();
    int w = r.Width(), h = r.Height();
    auto bmp = CreateBmp24(w, h);
    TCanvas* canvas = bmp->Canvas();
    canvas->Font()->Assign(Sender->Font());
    int state = ToolButtonStateOf(State, Button->Marked(), Button->Indeterminate());
    int section = SectionIndexOf(manager, "TOOLBUTTON");
    TPoint origin = ClientOrigin();
    TPoint at(r.left + origin.x, r.top + origin.y);
    bool dropDown = Button->Style() == tbsDropDown;
    // A drop-down button gives a column two pixels narrower than a system vertical scroll bar to
    // its arrow. With SM_CXVSCROLL at 17 and a button 38 wide, dropWidth is 15 and content is 23.
    int dropWidth = dropDown ? GetSystemMetrics(SM_CXVSCROLL) - 2 : 0;
    int content = w - dropWidth;
    // The section is painted over the cache's pixels at the button's window position, so it blends
    // with the bar's background.
    PaintSectionOver(section, manager, bmp.get(), TRect(0, 0, content, h), state, SkinData->CacheBmp(), at);
    int shift = state == 2 ? 1 : 0;
    // The height of "A" in the toolbar's font serves as the line height in the layout below.
    int textHeight = 0;
    {
        HDC dc = canvas->Handle();
        HGDIOBJ old = SelectObject(dc, canvas->Font()->Handle());
        SIZE a{};
        GetTextExtentPoint32W(dc, L"A", 1, &a);
        textHeight = a.cy;
        SelectObject(dc, old);
    }
    // Hot images replace the normal ones for any non-normal state, when the index exists in them.
    // The layout still uses the normal list's size.
    TCustomImageList* images = Sender->Images();
    if (state != 0 && Sender->HotImages() && Button->ImageIndex() >= 0 &&
        Button->ImageIndex() < Sender->HotImages()->Count())
        images = Sender->HotImages();
    bool hasImage = images && Button->ImageIndex() >= 0 && Button->ImageIndex() < images->Count();
    int imagesW = Sender->Images() ? Sender->Images()->Width() : 0;
    int imagesH = Sender->Images() ? Sender->Images()->Height() : 0;
    if (Sender->ShowCaptions()) {
        std::string caption = Button->Caption();
        TRect t;
        // In list style the text stands to the right of the images, or from x 1 without them.
        if (Sender->List()) {
            t = TRect(Sender->Images() ? imagesW + 6 : 1, 2, content - 2, h - 2);
        } else {
            int x = (content - TextWidthOf(canvas, caption)) / 2;
            // Otherwise the image and the text below it are centred as one block. With h 40,
            // imagesH 16 and textHeight 13: half = (40-16-13-3)/2 = 4, and the text starts at y =
            // 16+4+3 = 23, right below an image drawn at y 4.
            int half = Sender->Images() ? (h - imagesH - textHeight - 3) / 2 : (h - textHeight) / 2;
            int y = Sender->Images() ? imagesH + half + 3 : half;
            t = TRect(x - 1, y, content - x + 2, h - half);
        }
        OffsetRect(&t, shift, shift);
        canvas->Brush()->SetStyle(bsClear);
        WriteTextEx(canvas, caption, true, t, DT_SINGLELINE | DT_VCENTER | DT_CENTER,
                    GetFontIndex(Button, section, manager), state != 0, manager);
    }
    if (hasImage) {
        int x = 0, y = 0;
        if (Sender->List()) {
            x = 5;
            y = (h - images->Height()) / 2;
        } else {
            // The image is centred in the content width, and drop-down buttons move it 8 pixels
            // further left.
            x = (content - images->Width()) / 2 + 1 - (dropDown ? 8 : 0);
            y = (h - images->Height() - (Sender->ShowCaptions() ? textHeight + 3 : 0)) / 2;
        }
        images->Draw(canvas, x + shift, y + shift, Button->ImageIndex(), true);
        // Pending GDI calls of the thread are flushed so the image is in the bitmap before it is
        // copied.
        GdiFlush();
    }
    if (dropDown) {
        // The arrow looks pressed while this button's menu is dropped or the button is down, and
        // hot while the button is hot.
        int arrowState = 0;
        if ((Button == DroppedButton && Button->DropdownMenu()) || Button->Down())
            arrowState = 2;
        else if (State.Contains(cdsHot))
            arrowState = 1;
        PaintSectionOver(section, manager, bmp.get(), TRect(content, 0, w, h), arrowState, SkinData->CacheBmp(),
                         TPoint(at.x + content, at.y));
        DrawArrow(manager, bmp.get(), content, dropWidth, h, arrowState, 0);
    }
    // Disabled buttons, buttons of a disabled bar and indeterminate ones are blended with the
    // cache at the button's window position.
    if (!Button->Enabled() || !Sender->Enabled() || Button->Indeterminate()) {
        TRect source = r;
        OffsetRect(&source, origin.x, origin.y);
        BlendRectBitmap(bmp.get(), 0, 0, static_cast<TColor>(0xFF000000), 0.4, source, SkinData->CacheBmp());
    }
    // Button->Left() and Top() place the button in the client coordinates of the toolbar's canvas.
    BitBlt(Sender->Canvas()->Handle(), Button->Left(), Button->Top(), w, h, canvas->Handle(), 0, 0, SRCCOPY);
}

void TacToolBarVCLWnd::WndProc(TMessage& Message) {
    // The window goes (the toolbar may be making a new one): its handlers are the toolbar's own again.
    if (Message.Msg == WM_DESTROY)
        GiveHandlersBack();
    if (!SkinActive() || !SkinData) {
        TacMainWnd::WndProc(Message);
        return;
    }
    if (Message.Msg == SM_QUORVEXCMD) {
        switch (SkinCmdOf(Message.WParam)) {
        case scRemoveSkin:
        case scRefresh:
            // Only a removal or refresh by the bar's own manager forgets the dropped button.
            if (reinterpret_cast<TsSkinManager*>(Message.LParam) == SkinData->SkinManager())
                DroppedButton = nullptr;
            break;
        case scGetBgInfo: {
            auto* info = reinterpret_cast<TacBGInfo*>(Message.LParam);
            // A request without a structure is answered without work.
            if (!info)
                return;
            GetWndOffsetInParent(CtrlHandle, ParentWnd, WndRect, WndPos, WndSize, ParentRect);
            if (SkinData->BGChanged || !SkinData->CacheBmp() || SkinData->CacheBmp()->Width() != WndSize.cx)
                PrepareCache();
            // The children stand in the client area; the cache covers the whole window.
            TPoint origin = ClientOrigin();
            // With PleaseDraw the client origin is added before GetBGInfo draws, so it draws from
            // the right spot of the cache. Otherwise it is added to the offset GetBGInfo returns.
            if (info->PleaseDraw) {
                info->Offset.x += origin.x;
                info->Offset.y += origin.y;
                GetBGInfo(SkinData, *info, false, CtrlHandle);
            } else {
                GetBGInfo(SkinData, *info, false, CtrlHandle);
                info->Offset.x += origin.x;
                info->Offset.y += origin.y;
            }
            return;
        }
        default:
            break;
        }
    } else if (SkinData->Skinned()) {
        switch (Message.Msg) {
        case WM_ERASEBKGND:
            // Erasing is skipped: the custom-draw handler covers the client from the cache.
            return;
        case WM_NCPAINT:
            // While the forms are locked for a skin change the screen keeps the old picture.
            if (!acAnimInProgress)
                PaintToolBarNC(nullptr);
            return;
        // WM_PRINT paints the frame from the cache into the given DC. It then sends WM_PAINT with
        // that DC, its origin moved to the client area and its clip limited to it.
        case WM_PRINT: {
            HDC dc = reinterpret_cast<HDC>(Message.WParam);
            if (SkinData->BGChanged || !SkinData->CacheBmp())
                PrepareCache();
            PaintToolBarNC(dc);
            RECT c{};
            GetClientRect(CtrlHandle, &c);
            TPoint origin = ClientOrigin();
            int saved = SaveDC(dc);
            SetWindowOrgEx(dc, -origin.x, -origin.y, nullptr);
            IntersectClipRect(dc, 0, 0, c.right, c.bottom);
            SendMessageW(CtrlHandle, WM_PAINT, Message.WParam, 0);
            RestoreDC(dc, saved);
            return;
        }
        case CN_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(Message.LParam);
            if (header && ToolBar) {
                if (header->code == TBN_DELETINGBUTTON) {
                    // A hot index beyond the button count is dropped.
                    if (HotButton >= ToolBar->ButtonCount())
                        HotButton = -1;
                    // A handler of the open menu may free its own button: nothing may reach it afterwards.
                    if (DroppedButton && !HoldsButton(DroppedButton))
                        DroppedButton = nullptr;
                }
                // The dropped button is read from the button's data as a TToolButton pointer; when
                // that is zero, it is found by its index. It is repainted at once so its arrow
                // shows pressed.
                if (header->code == TBN_DROPDOWN) {
                    int item = reinterpret_cast<NMTOOLBARW*>(header)->iItem;
                    TBBUTTON button{};
                    if (SendMessageW(CtrlHandle, TB_GETBUTTON, item, reinterpret_cast<LPARAM>(&button))) {
                        DroppedButton = reinterpret_cast<TToolButton*>(button.dwData);
                        if (!DroppedButton && item >= 0 && item < ToolBar->ButtonCount())
                            DroppedButton = ToolBar->Buttons(item);
                        if (DroppedButton)
                            RepaintButton(DroppedButton->Index());
                    }
                }
            }
            break;
        }
        default:
            break;
        }
    }
    // When CommonMessage handles a message, the base adapter never sees it.
    if (CommonMessage(Message, SkinData))
        return;
    TacMainWnd::WndProc(Message);
    if (!SkinData || !SkinData->Skinned())
        return;
    switch (Message.Msg) {
    case WM_SIZE:
        // A resize invalidates the whole client, because the layout from the cache moves with the
        // size.
        RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE);
        break;
    case WM_MOUSEMOVE: {
        if (!Tracking())
            break;
        int at = ButtonAt(TPoint(static_cast<short>(LOWORD(Message.LParam)), static_cast<short>(HIWORD(Message.LParam))));
        if (at == HotButton)
            break;
        // A move onto a disabled button is ignored.
        if (at >= 0 && ToolBar->Buttons(at) && !ToolBar->Buttons(at)->Enabled())
            break;
        int old = HotButton;
        HotButton = at;
        // Buttons that are down are not repainted when they gain or lose the hot look.
        if (old >= 0 && old < ToolBar->ButtonCount() && ToolBar->Buttons(old) && !ToolBar->Buttons(old)->Down())
            RepaintButton(old);
        if (at >= 0 && !ToolBar->Buttons(at)->Down())
            RepaintButton(at);
        break;
    }
    case CM_MOUSELEAVE: {
        // The bar hears of its tool buttons' leaves too, and when the mouse leaves the bar over a button that
        // leave is the only one it gets: every leave ends the hot button. A move onto the next button makes that
        // one hot again at once (the mouse move that caused the leave comes here next).
        if (!Tracking())
            break;
        int old = HotButton;
        HotButton = -1;
        if (old >= 0 && old < ToolBar->ButtonCount() && ToolBar->Buttons(old) && !ToolBar->Buttons(old)->Down())
            RepaintButton(old);
        break;
    }
    // When the menu closes, the hot and dropped buttons are cleared first, and the button is
    // repainted only if the bar still holds it.
    case CN_DROPDOWNCLOSED:
        if (DroppedButton) {
            TToolButton* button = DroppedButton;
            HotButton = -1;
            DroppedButton = nullptr;
            // The button may have gone with a handler of its menu, before the bar rebuilt its buttons.
            if (HoldsButton(button))
                RepaintButton(button->Index());
        }
        break;
    default:
        break;
    }
}
