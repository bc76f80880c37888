/*
 * The frame half of the dialog adapter draws a hooked dialog's caption, border and title buttons
 * from the skin and answers the non-client mouse messages that go with them. InitTitle reads the
 * style and frame kind and takes WS_SYSMENU out of the window. ComposeFrame renders the whole
 * window into the skin data's cache bitmap, but only while BGChanged is set. PaintFrame first
 * rebuilds the region when RgnChanged is set, then copies the cache's non-client strips to the
 * window. Title buttons are drawn over a saved strip (ButtonsBG), so a hover or press repaints
 * just them through RepaintButtons. WndProc raises BGChanged and RgnChanged on size, text,
 * activation and skin changes, and routes hit tests and clicks through HitTest, ButtonDown and
 * ButtonUp, which keep HotButton and Pressing in step.
 */
#include "acDials.h"

#include "sSkinMenus.h"
#include "sSkinProvider.h"
#include "sSystemMenu.h"

#include "skin/adapters/acAdapterSupport.h"
#include "skin/engine/acFastPixels.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sGraphUtils.h"
#include "skin/engine/sSkinData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

#include "classlib/runtime/Finally.h"
#include "classlib/visual/Forms.h"

#include <algorithm>

// Raised only around the SetWindowRgn call in UpdateRegion and lowered by a Finally guard;
// PaintFrame and the WM_WINDOWPOSCHANGED handler read it.
bool acDialogRegionChanging = false;

namespace {

constexpr UINT WM_LAYOUTCHANGED_ = 0x52E;
constexpr WPARAM SC_DRAGMOVE_ = 0xF012;

// A background that tells nothing: masked images keep what lies in the bitmap already.
TCacheInfo NoCacheInfo() {
    TCacheInfo info;
    info.Ready = false;
    info.FillColor = clFuchsia;
    return info;
}

// The casts to short keep the sign of screen coordinates left of or above the primary monitor: a
// low word of 0xFFF6 gives -10, not 65526.
TPoint PointOf(LPARAM LParam) {
    return TPoint(static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam)));
}

}  // namespace

TacDialogWnd::TacDialogWnd() = default;

TacDialogWnd::~TacDialogWnd() {
    if (FBrush)
        DeleteObject(FBrush);
    // release hands the menu out of the unique_ptr before Free, so it is freed once and by the
    // class library's own disposal.
    if (SysMenu)
        SysMenu.release()->Free();
}

void TacDialogWnd::Init(HWND AHandle, TsCommonData* ASkinData, TsSkinManager* ASkinManager,
                        const std::string& SkinSection, bool Repaint) {
    TacScrollWnd::Init(AHandle, ASkinData, ASkinManager, SkinSection, Repaint);
    // The caption is taken before the first paint; WM_NCPAINT compares against it to notice text
    // changed behind the adapter's back.
    WndTextW = GetWndTextW(AHandle);
    ChildrenAdapted = false;
    Painted = false;
    RgnChanged = true;
    Kind = 1;
    Active = true;
    // Each Init makes a fresh system menu aimed at this window; the items are set from its state
    // at once.
    SysMenu.reset(new TacSystemMenu(nullptr));
    SysMenu->DlgWnd = AHandle;
    SysMenu->UpdateItems();
    // Updating stays set until the first WM_ERASEBKGND, where EraseBackground clears it, so
    // scIsBusy reports the dialog busy until its client was first drawn.
    SkinData->Updating = true;
    // Hooking the menu lets the skinned popup-menu code draw the system menu as well; this happens
    // only when the default manager skins popups.
    if (DefaultManager && DefaultManager->SkinnedPopups())
        if (auto* menus = dynamic_cast<TsSkinableMenus*>(DefaultManager->SkinableMenus()))
            menus->HookPopupMenu(SysMenu.get(), true);
}

void TacDialogWnd::RestoreStdParams() {
    // A window on its way out keeps what it has.
    if (FDying || !IsWindow(CtrlHandle))
        return;
    if (FSysMenuRemoved) {
        FSysMenuRemoved = false;
        SetWindowLongPtrA(CtrlHandle, GWL_STYLE, GetWindowLongPtrA(CtrlHandle, GWL_STYLE) | WS_SYSMENU);
    }
    // FRegionSet is lowered first; SetWindowRgn with no region gives the window back its plain
    // rectangular shape.
    bool hadRegion = FRegionSet;
    FRegionSet = false;
    if (hadRegion)
        SetWindowRgn(CtrlHandle, nullptr, FALSE);
    // The system draws its own frame and client again.
    RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// --- title ---

void TacDialogWnd::InitTitle() {
    // Example: WS_POPUP | WS_CAPTION | DS_MODALFRAME without WS_THICKFRAME gives kind 0, and with
    // WS_EX_TOOLWINDOW kind 4. WS_POPUP with only one of the two WS_CAPTION bits gives kind 2
    // whatever the extended style.
    Style = GetWindowLongPtrA(CtrlHandle, GWL_STYLE);
    ExStyle = GetWindowLongPtrA(CtrlHandle, GWL_EXSTYLE);
    if ((Style & WS_POPUP) && (Style & WS_CAPTION) != WS_CAPTION)
        Kind = 2;
    else if (!(Style & WS_THICKFRAME) && (Style & DS_MODALFRAME))
        Kind = 0;
    else
        Kind = 3;
    // A tool window has the small caption: its fixed and sizeable frames are the small-caption kinds.
    if (Kind != 2 && (ExStyle & WS_EX_TOOLWINDOW))
        Kind = Kind == 0 ? 4 : 5;
    // The small icon is asked for first, then the big one; MakeIconBmp scales either to small-icon
    // size.
    Icon = reinterpret_cast<HICON>(SendMessageA(CtrlHandle, WM_GETICON, ICON_SMALL, 0));
    if (!Icon)
        Icon = reinterpret_cast<HICON>(SendMessageA(CtrlHandle, WM_GETICON, ICON_BIG, 0));
    MakeIconBmp();
    CaptionFont = std::make_unique<TFont>();
    NONCLIENTMETRICSA metrics{};
    // The size the system accepts on every version this program runs on.
    metrics.cbSize = 340;
    // When the call fails, CaptionFont stays a default font and the caption is written in it.
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
        CaptionFont->SetHandle(CreateFontIndirectA(&metrics.lfCaptionFont));
    // The menu gets the style from before WS_SYSMENU is removed, so its items follow what the
    // dialog was created with.
    SysMenu->Kind = Kind;
    SysMenu->StoredStyle = Style;
    SysMenu->UpdateItems();
    // Style keeps WS_SYSMENU even after the window loses it, so CloseShown and ComposeFrame still
    // see a close button.
    if (Style & WS_SYSMENU) {
        SetWindowLongPtrA(CtrlHandle, GWL_STYLE, Style & ~static_cast<LONG_PTR>(WS_SYSMENU));
        FSysMenuRemoved = true;
    }
    // The next PaintFrame or EraseBackground composes the frame again with the new kind and icon.
    if (SkinData)
        SkinData->BGChanged = true;
}

void TacDialogWnd::MakeIconBmp() {
    int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
    IconBmp = CreateBmp24(cx, cy);
    // Fuchsia is the transparent key: CopyTransBmp in ComposeFrame leaves those pixels out when it
    // lays the icon on the title.
    FillDC(IconBmp->Canvas()->Handle(), TRect(0, 0, cx, cy), clFuchsia);
    // The copy at small-icon size is destroyed after drawing; the window's own icon and the shared
    // stock icon are left alone.
    HICON copy = Icon ? static_cast<HICON>(CopyImage(Icon, IMAGE_ICON, cx, cy, LR_COPYFROMRESOURCE)) : nullptr;
    HICON icon = copy ? copy : LoadIcon(nullptr, IDI_APPLICATION);
    DrawIconEx(IconBmp->Canvas()->Handle(), 0, 0, icon, cx, cy, 0, nullptr, DI_NORMAL);
    if (copy)
        DestroyIcon(copy);
    // Pending GDI drawing is flushed before the bitmap's pixels are read elsewhere.
    GdiFlush();
}

void TacDialogWnd::LoadButtonIndexes() {
    TsSkinManager* manager = SkinData ? SkinData->SkinManager() : nullptr;
    if (!manager)
        return;
    int global = manager->ConstData.IndexGlobalInfo;
    auto glyph = [&](const char* Key) { return manager->GetMaskIndex(global, "GLOBALINFO", Key); };
    auto set = [&](const char* Min, const char* Max, const char* Close, const char* Help, bool Big) {
        BtnMin.ImageIndex = glyph(Min);
        BtnMax.ImageIndex = glyph(Max);
        BtnClose.ImageIndex = glyph(Close);
        BtnHelp.ImageIndex = glyph(Help);
        BtnMin.Big = BtnMax.Big = BtnClose.Big = BtnHelp.Big = Big;
    };
    // Kinds 1 and 3 take the big glyph set. The fixed, popup and tool kinds try the small set
    // first.
    if (Kind == 1 || Kind == 3) {
        set("BICONMIN", "BICONMAX", "BICONCLOSE", "BICONHELP", true);
        return;
    }
    set("SICONMIN", "SICONMAX", "SICONCLOSE", "SICONHELP", false);
    // A skin lacking only the small help glyph gets the big help glyph alone, while its Big flag
    // stays false. A skin without a small close glyph switches all four to the big set.
    if (BtnHelp.ImageIndex < 0)
        BtnHelp.ImageIndex = glyph("BICONHELP");
    if (BtnClose.ImageIndex < 0)
        set("BICONMIN", "BICONMAX", "BICONCLOSE", "BICONHELP", true);
}

// --- metrics and rules ---

int TacDialogWnd::CaptionHeight() const {
    // Both WS_CAPTION bits are required: WS_BORDER alone or WS_DLGFRAME alone gives no caption.
    // The tool kinds use the small caption height.
    if (Kind == 2 || (Style & WS_CAPTION) != WS_CAPTION)
        return 0;
    return GetSystemMetrics(Kind == 4 || Kind == 5 ? SM_CYSMCAPTION : SM_CYCAPTION);
}

int TacDialogWnd::BorderWidth() const {
    if (Kind == 2)
        return 0;
    // Kinds 3 and 5 have a sizing frame; kinds 0, 1 and 4 use the fixed dialog frame; kind 2 has
    // none.
    return GetSystemMetrics(Kind == 3 || Kind == 5 ? SM_CXSIZEFRAME : SM_CXFIXEDFRAME);
}

int TacDialogWnd::BorderHeight() const {
    if (Kind == 2)
        return 0;
    return GetSystemMetrics(Kind == 3 || Kind == 5 ? SM_CYSIZEFRAME : SM_CYFIXEDFRAME);
}

TPoint TacDialogWnd::ClientOffset() const {
    return ClientOffsetInWindow(CtrlHandle);
}

bool TacDialogWnd::CloseEnabled() const {
    // CS_NOCLOSE is a class style, so this follows the window class, not this window alone.
    return !(GetClassLongPtrA(CtrlHandle, GCL_STYLE) & CS_NOCLOSE);
}

bool TacDialogWnd::MaxEnabled() const {
    // Maximizing is offered only for the sizeable or unknown kinds (1, 3 and 5), and only while
    // the window is not already zoomed.
    return MaxShown() && !IsZoomed(CtrlHandle) && (Kind == 1 || Kind == 3 || Kind == 5);
}

bool TacDialogWnd::RestoreEnabled() const {
    return MaxShown() && (IsIconic(CtrlHandle) || IsZoomed(CtrlHandle));
}

bool TacDialogWnd::MinEnabled() const {
    return MinShown() && !IsIconic(CtrlHandle);
}

// --- painting ---

void TacDialogWnd::PaintTitleButtons(TBitmap* Cache, TsSkinManager* Manager, bool FromSaved) {
    // strip is the height from the window top to the bottom of the caption; x starts at the inner
    // edge of the right border, and buttons are laid right to left.
    int strip = BorderHeight() + CaptionHeight();
    int x = WndWidth - BorderWidth();
    // The title bar behind the buttons, as wide as the buttons that will be drawn.
    struct Item {
        TacTitleButton* Btn;
        bool Shown;
        int Glyph;
        bool Enabled;
    };
    bool zoomed = IsZoomed(CtrlHandle), iconic = IsIconic(CtrlHandle);
    int normal = Manager->GetMaskIndex(Manager->ConstData.IndexGlobalInfo, "GLOBALINFO", "BICONNORM");
    // The order Close, Max, Min, Help makes Close the rightmost button. While zoomed, Max shows
    // the restore glyph and restore's enablement; while iconic, Min does the same, and is shown
    // even without WS_MINIMIZEBOX.
    Item items[] = {
        {&BtnClose, CloseShown(), BtnClose.ImageIndex, CloseEnabled()},
        {&BtnMax, MaxShown(), zoomed ? normal : BtnMax.ImageIndex, zoomed ? RestoreEnabled() : MaxEnabled()},
        {&BtnMin, MinShown() || iconic, iconic ? normal : BtnMin.ImageIndex, iconic ? RestoreEnabled() : MinEnabled()},
        {&BtnHelp, HelpShown(), BtnHelp.ImageIndex, true},
    };
    auto width = [&](int Glyph) { return Manager->IsValidImgIndex(Glyph) ? MaskStateWidth(Manager->Masks[Glyph]) : 21; };
    auto height = [&](int Glyph) {
        return Manager->IsValidImgIndex(Glyph) ? MaskStateHeight(Manager->Masks[Glyph]) : 21;
    };
    // Small buttons add a 2-pixel gap each. Example: three small glyphs 16 wide give a total of
    // 54, so the saved strip spans x-54 to x.
    int total = 0;
    for (const Item& item : items)
        if (item.Shown && Manager->IsValidImgIndex(item.Glyph))
            total += width(item.Glyph) + (item.Btn->Big ? 0 : 2);
    TRect saved(x - total, 0, x, strip);
    // Restoring the clean bar first wipes the previous state's glyphs. FButtonsRect is still right
    // here because RepaintButtons takes this path only when the window size is unchanged.
    if (FromSaved) {
        BitBlt(Cache->Canvas()->Handle(), FButtonsRect.left, FButtonsRect.top, FButtonsRect.Width(),
               FButtonsRect.Height(), ButtonsBG->Canvas()->Handle(), 0, 0, SRCCOPY);
    } else {
        int bar = Manager->GetSkinIndex("TITLEBAR");
        if (Manager->IsValidSkinIndex(bar) && total > 0)
            PaintSkinItem(bar, "TITLEBAR", NoCacheInfo(), -1, -1, Manager, Cache, TPoint(0, 0),
                          TRect(x - total, BorderHeight(), x, strip), Active ? 1 : 0);
        // The bar is saved after the title bar is painted and before any glyph is drawn, so
        // ButtonsBG holds the background without buttons.
        ButtonsBG.reset();
        FButtonsRect = TRect();
        if (total > 0 && strip > 0) {
            ButtonsBG = CreateBmp24(saved.Width(), saved.Height());
            BitBlt(ButtonsBG->Canvas()->Handle(), 0, 0, saved.Width(), saved.Height(), Cache->Canvas()->Handle(),
                   saved.left, saved.top, SRCCOPY);
            FButtonsRect = saved;
        }
    }
    // With BIVAlign 1, big buttons sit at the top of the strip (4 pixels down when zoomed).
    // Otherwise glyphs are centred, and big glyphs under 16 pixels high move 2 down.
    int align = Manager->SkinData() ? Manager->SkinData()->BIVAlign : 0;
    for (Item& item : items) {
        TacTitleButton& btn = *item.Btn;
        btn.Rect = TRect();
        if (!item.Shown || !Manager->IsValidImgIndex(item.Glyph))
            continue;
        int w = width(item.Glyph), h = height(item.Glyph);
        int right = btn.Big ? x : x - 2;
        // Example: border 3 plus caption 23 gives a strip of 26; a 21-pixel glyph gets top
        // (26-21)/2 = 2.
        int top = (strip - h) / 2;
        if (btn.Big) {
            if (align == 1)
                top = zoomed ? 4 : 0;
            else if (h < 16)
                top += 2;
        }
        btn.Rect = TRect(right - w, top, right, top + h);
        // Each next button ends where this one begins, with small buttons leaving 2 pixels between
        // them.
        x = btn.Rect.left;
        // A dialog's buttons keep their state's look; an inactive caption or a disabled button lets the strip show
        // through the glyph (the painter's faint mode) instead of taking a state of its own.
        const bool faint = !Active || !item.Enabled;
        DrawMaskGlyph(Cache, TPoint(btn.Rect.left, btn.Rect.top), btn.State, NoCacheInfo(), Manager->Masks[item.Glyph],
                      !faint);
    }
    // ComposeFrame ends the caption text 6 pixels before this leftmost button edge.
    FButtonsLeft = x;
}

void TacDialogWnd::PaintCaptionText(TBitmap* Cache, TsSkinManager* Manager, int TextLeft, int TextRight) {
    // The text lies between the icon and the title buttons, within the caption's height only; a
    // zero-height caption gives an empty rectangle.
    TRect r(TextLeft, BorderHeight(), TextRight, BorderHeight() + CaptionHeight());
    if (r.IsEmpty())
        return;
    TCanvas* canvas = Cache->Canvas();
    if (CaptionFont)
        canvas->Font()->Assign(CaptionFont.get());
    int title = Manager->GetSkinIndex("FORMTITLE");
    // The FORMTITLE section supplies the text colours, chosen by Active.
    WriteTextEx(canvas, WndTextW, true, r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX, title, Active,
                 Manager);
}

void TacDialogWnd::ComposeFrame() {
    TsSkinManager* manager = SkinData ? SkinData->SkinManager() : nullptr;
    // Without BGChanged the cache from the last composition is reused unchanged.
    if (!manager || !SkinData->BGChanged)
        return;
    RECT w{};
    GetWindowRect(CtrlHandle, &w);
    WndWidth = w.right - w.left;
    WndHeight = w.bottom - w.top;
    SkinData->InitCacheBmp();
    TBitmap* cache = SkinData->CacheBmp();
    // These early returns leave BGChanged set, so the next paint tries the composition again.
    if (!cache || WndWidth <= 0 || WndHeight <= 0)
        return;
    cache->SetSize(WndWidth, WndHeight);
    if (!manager->IsValidSkinIndex(SkinData->SkinIndex))
        return;
    // The window's own section fills the whole cache, state 1 when active and 0 when not; the
    // title and buttons are painted over it.
    PaintSkinItem(SkinData->SkinIndex, SkinData->SkinSection(), NoCacheInfo(), -1, -1, manager, cache, TPoint(0, 0),
                  TRect(0, 0, WndWidth, WndHeight), Active ? 1 : 0);
    int caption = CaptionHeight();
    int strip = BorderHeight() + caption;
    int iconSize = GetSystemMetrics(SM_CXSMICON);
    if (caption > 0) {
        int title = manager->GetSkinIndex("FORMTITLE");
        // A minimized dialog is all caption, so its title fills the whole window height.
        if (manager->IsValidSkinIndex(title))
            PaintSkinItem(title, "FORMTITLE", NoCacheInfo(), -1, -1, manager, cache, TPoint(0, 0),
                          TRect(0, 0, WndWidth, IsIconic(CtrlHandle) ? WndHeight : strip), Active ? 1 : 0);
        if (!IconBmp)
            MakeIconBmp();
        // The icon sits at the left border, centred vertically in the caption.
        CopyTransBmp(cache, IconBmp.get(), BorderWidth(), BorderHeight() + (caption - IconBmp->Height()) / 2,
                     clFuchsia);
    }
    // With no buttons drawn, the caption text may run to the right border, less 6 pixels.
    FButtonsLeft = WndWidth - BorderWidth();
    ButtonsBG.reset();
    // This reads the stored Style, which still holds WS_SYSMENU after the window's style lost it.
    if (Style & WS_SYSMENU)
        PaintTitleButtons(cache, manager, false);
    if (caption > 0)
        PaintCaptionText(cache, manager, BorderWidth() + iconSize + 4, FButtonsLeft - 6);
    // TitleBG copies the top strip only when the border mask is missing or has at most one image;
    // otherwise it keeps its last contents.
    bool singleBorder = !manager->IsValidImgIndex(SkinData->BorderIndex) ||
                        manager->Masks[SkinData->BorderIndex].ImageCount <= 1;
    if (singleBorder && strip > 0) {
        if (!TitleBG || TitleBG->Width() != WndWidth)
            TitleBG = CreateBmp24(WndWidth, strip);
        TitleBG->SetSize(WndWidth, strip);
        BitBlt(TitleBG->Canvas()->Handle(), 0, 0, WndWidth, strip, cache->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
    // BGChanged is cleared only after a full composition.
    SkinData->BGChanged = false;
}

void TacDialogWnd::UpdateRegion() {
    // FRegionSize is recorded before any early return, so PaintFrame does not ask for a region
    // again at the same size.
    RgnChanged = false;
    RECT bounds{};
    GetWindowRect(CtrlHandle, &bounds);
    FRegionSize = TSize(bounds.right - bounds.left, bounds.bottom - bounds.top);
    if (Kind == 2 && !(Style & WS_THICKFRAME))
        return;
    TsSkinManager* manager = SkinData ? SkinData->SkinManager() : nullptr;
    if (!manager)
        return;
    RECT w{};
    GetWindowRect(CtrlHandle, &w);
    int width = w.right - w.left, height = w.bottom - w.top;
    RegionRects.clear();
    // The border mask's transparent pixels are collected twice: along the top edge, and along the
    // bottom edge offset by height - WB.
    if (manager->IsValidImgIndex(SkinData->BorderIndex)) {
        const TsMaskData& mask = manager->Masks[SkinData->BorderIndex];
        AddMaskRgnRects(RegionRects, width, mask, false, 0);
        AddMaskRgnRects(RegionRects, width, mask, true, height - mask.WB);
    }
    int title = manager->GetSkinIndex("FORMTITLE");
    int titleMask = manager->GetMaskIndex(title, "FORMTITLE", "BORDERSMASK");
    if (manager->IsValidImgIndex(titleMask))
        AddMaskRgnRects(RegionRects, width, manager->Masks[titleMask], false, 0);
    // For kind 2, or when the window returns the sent wParam for this message, the rectangles are
    // gathered but no region is set.
    if (Kind == 2 || SendMessageA(CtrlHandle, 0xBC4D, 16802, 0) == 16802)
        return;
    // The region is the whole window rectangle minus each transparent rectangle.
    HRGN region = CreateRectRgn(0, 0, width, height);
    for (const TRect& r : RegionRects) {
        HRGN cut = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        CombineRgn(region, region, cut, RGN_DIFF);
        DeleteObject(cut);
    }
    // SetWindowRgn with redraw sends WM_WINDOWPOSCHANGED and WM_NCPAINT; while the flag is up,
    // neither marks the region for rebuilding again.
    acDialogRegionChanging = true;
    auto done = Finally([] { acDialogRegionChanging = false; });
    // The window owns the region from here on.
    if (SetWindowRgn(CtrlHandle, region, TRUE))
        FRegionSet = true;
    else
        DeleteObject(region);
}

void TacDialogWnd::PaintFrame(HDC DC) {
    if (!SkinData || !SkinActive())
        return;
    // The system may paint a new size's frame before it reports the change: the size itself tells.
    RECT bounds{};
    GetWindowRect(CtrlHandle, &bounds);
    TSize size(bounds.right - bounds.left, bounds.bottom - bounds.top);
    // A size other than the one the region was built for means both the region and the cache are
    // stale.
    if (size.cx != FRegionSize.cx || size.cy != FRegionSize.cy)
        RgnChanged = true;
    if (TBitmap* cache = SkinData->CacheBmp(); !cache || cache->Width() != size.cx || cache->Height() != size.cy)
        SkinData->BGChanged = true;
    // A nested paint caused by setting the region does not build the region again.
    if (RgnChanged && !acDialogRegionChanging)
        UpdateRegion();
    ComposeFrame();
    TBitmap* cache = SkinData->CacheBmp();
    if (!cache || cache->Width() == 0 || cache->Height() == 0)
        return;
    HDC dc = DC ? DC : GetWindowDC(CtrlHandle);
    auto release = Finally([&] {
        if (!DC)
            ReleaseDC(CtrlHandle, dc);
    });
    HDC src = cache->Canvas()->Handle();
    int w = cache->Width(), h = cache->Height();
    // A popup without a caption draws only its border, and only when it has a sizing frame.
    if (Kind == 2) {
        if (Style & WS_THICKFRAME)
            BitBltBorder(dc, 0, 0, w, h, 3, src, 0, 0);
    } else {
        // Only the four strips around the client area are copied; EraseBackground fills the
        // client. Example: a 300x200 window with offset (3,26) and a 294x171 client gets a 300x26
        // top, a 3x171 left, a 300x3 bottom and a 3x171 right strip.
        TPoint off = ClientOffset();
        RECT client{};
        GetClientRect(CtrlHandle, &client);
        int cw = client.right, ch = client.bottom;
        BitBlt(dc, 0, 0, w, off.y, src, 0, 0, SRCCOPY);
        BitBlt(dc, 0, off.y, off.x, ch, src, 0, off.y, SRCCOPY);
        BitBlt(dc, 0, off.y + ch, w, h - off.y - ch, src, 0, off.y + ch, SRCCOPY);
        BitBlt(dc, off.x + cw, off.y, w - off.x - cw, ch, src, off.x + cw, off.y, SRCCOPY);
    }
    // The scroll bars are drawn after the frame so that they stay on top of it.
    PaintScrollBars(this, CtrlHandle, dc);
}

void TacDialogWnd::RepaintFrame() {
    if (SkinData)
        SkinData->BGChanged = true;
    // wParam 1 asks WM_NCPAINT for the whole frame, which is composed again because BGChanged is
    // now set.
    if (IsWindowVisible(CtrlHandle))
        SendMessageA(CtrlHandle, WM_NCPAINT, 1, 0);
}

void TacDialogWnd::RepaintButtons() {
    TsSkinManager* manager = SkinData ? SkinData->SkinManager() : nullptr;
    TBitmap* cache = SkinData ? SkinData->CacheBmp() : nullptr;
    RECT w{};
    GetWindowRect(CtrlHandle, &w);
    // Anything else that changed since the last composition needs the whole frame.
    if (!manager || !SkinActive() || SkinData->BGChanged || !ButtonsBG || !cache || cache->Width() != WndWidth ||
        w.right - w.left != WndWidth || w.bottom - w.top != WndHeight) {
        RepaintFrame();
        return;
    }
    // Fast path: only the buttons are redrawn into the cache, and only their rectangle is copied
    // to the window.
    PaintTitleButtons(cache, manager, true);
    if (!IsWindowVisible(CtrlHandle))
        return;
    HDC dc = GetWindowDC(CtrlHandle);
    BitBlt(dc, FButtonsRect.left, FButtonsRect.top, FButtonsRect.Width(), FButtonsRect.Height(),
           cache->Canvas()->Handle(), FButtonsRect.left, FButtonsRect.top, SRCCOPY);
    ReleaseDC(CtrlHandle, dc);
}

void TacDialogWnd::EraseBackground(TMessage& Message) {
    GetWndOffsetInParent(CtrlHandle, ParentWnd, WndRect, WndPos, WndSize, ParentRect);
    // The dialog's children are adapted once, at the first erase, when they all exist.
    if (!ChildrenAdapted) {
        ChildrenAdapted = true;
        if (Provider)
            Provider->AdaptChildren();
    }
    // The DC comes with WM_ERASEBKGND; a window DC is taken and released only when none was given.
    HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : GetDC(CtrlHandle);
    auto release = Finally([&] {
        if (!Message.WParam)
            ReleaseDC(CtrlHandle, dc);
    });
    SkinData->Updating = false;
    ComposeFrame();
    TBitmap* cache = SkinData->CacheBmp();
    if (cache && cache->Width() > 0) {
        TPoint off = ClientOffset();
        RECT client{};
        GetClientRect(CtrlHandle, &client);
        // The client area is the part of the cache at ClientOffset, copied to client coordinates.
        BitBlt(dc, 0, 0, client.right, client.bottom, cache->Canvas()->Handle(), off.x, off.y, SRCCOPY);
    }
    // Each direct child gets scRepaintHeld once the background under it is drawn.
    for (HWND child = GetTopWindow(CtrlHandle); child; child = GetWindow(child, GW_HWNDNEXT))
        SendSkinCmdToHandle(child, scRepaintHeld, 0);
    // A result of 1 tells the system the background is erased.
    Message.Result = 1;
}

// --- title buttons ---

TacTitleButton* TacDialogWnd::ButtonOfCode(int Code) {
    switch (Code) {
    case HTMINBUTTON:
        return &BtnMin;
    case HTMAXBUTTON:
        return &BtnMax;
    case HTCLOSE:
        return &BtnClose;
    case HTHELP:
        return &BtnHelp;
    default:
        return nullptr;
    }
}

void TacDialogWnd::SetHotButton(int Code, bool Repaint) {
    // The same code while nothing is held changes nothing. While a button is held the call goes
    // through, so the press can be cleared.
    if (Code == HotButton && !Pressing)
        return;
    // State 0 is normal and 1 is hot; PressButton sets 2 for pressed.
    if (TacTitleButton* old = ButtonOfCode(HotButton))
        old->State = 0;
    HotButton = Code;
    if (TacTitleButton* now = ButtonOfCode(Code))
        now->State = 1;
    // Clearing the hot button also ends any press; mouse-leave tracking is asked for only when a
    // new button lights up without a press.
    if (Code == 0)
        Pressing = false;
    else if (Code && !Pressing) {
        // The caption has no mouse-leave of its own unless it is asked for.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE | TME_NONCLIENT, CtrlHandle, 0};
        TrackMouseEvent(&track);
    }
    // PressButton passes false, because it sets the pressed state first and repaints afterwards.
    if (Repaint)
        RepaintButtons();
}

void TacDialogWnd::PressButton(int Code) {
    TacTitleButton* btn = ButtonOfCode(Code);
    // The max button cannot be pressed while neither maximizing nor restoring is allowed.
    if (!btn || (Code == HTMAXBUTTON && !MaxEnabled() && !RestoreEnabled()))
        return;
    SetHotButton(Code, false);
    btn->State = 2;
    Pressing = true;
    RepaintButtons();
}

void TacDialogWnd::ShowSystemMenu(int X, int Y) {
    // The items are refreshed first so they match the current zoomed or minimized state.
    SysMenu->DlgWnd = CtrlHandle;
    SysMenu->UpdateItems();
    SysMenu->Popup(X, Y);
}

LRESULT TacDialogWnd::HitTest(TMessage& Message) {
    RECT w{};
    GetWindowRect(CtrlHandle, &w);
    // Screen coordinates are turned into window coordinates, the space that the button rectangles
    // use.
    TPoint p = PointOf(Message.LParam);
    p.x -= w.left;
    p.y -= w.top;
    int strip = BorderHeight() + CaptionHeight();
    LRESULT result = 0;
    if (CaptionHeight() > 0 && p.y >= BorderHeight() && p.y < strip && p.x >= 0 && p.x < w.right - w.left) {
        int icon = BorderWidth();
        // The icon area answers HTSYSMENU, so a click there opens the skinned menu in ButtonDown.
        if (p.x >= icon && p.x < icon + GetSystemMetrics(SM_CXSMICON)) {
            SetHotButton(0, true);
            return HTSYSMENU;
        }
        bool iconic = IsIconic(CtrlHandle);
        // A disabled max or min button answers HTCAPTION, so a click there drags the window
        // instead of pressing it.
        if (CloseShown() && BtnClose.Rect.Contains(p))
            result = HTCLOSE;
        else if (BtnMax.Rect.Contains(p) && MaxShown())
            result = MaxEnabled() || RestoreEnabled() ? HTMAXBUTTON : HTCAPTION;
        else if (BtnMin.Rect.Contains(p) && (MinShown() || iconic))
            result = iconic || MinEnabled() ? HTMINBUTTON : HTCAPTION;
        else if (BtnHelp.Rect.Contains(p) && HelpShown())
            result = HTHELP;
        else
            result = HTCAPTION;
        if (result != HTCAPTION) {
            // While a button is held, the others do not light up: the release acts only on the held one.
            if (result != HotButton && !Pressing)
                SetHotButton(static_cast<int>(result), true);
            return result;
        }
    } else if (IsZoomed(CtrlHandle) &&
               (p.x < 2 || p.y < 2 || p.x >= w.right - w.left - 2 || p.y >= w.bottom - w.top - 2)) {
        // The rim of a zoomed dialog takes no click, as a skinned form's does not.
        SetHotButton(0, true);
        return HTTRANSPARENT;
    }
    // Outside the title buttons the previous window procedure decides, for borders and client; a
    // hot button that is not held goes out.
    CallPrevWndProc(Message);
    result = Message.Result;
    if (HotButton && !Pressing)
        SetHotButton(0, true);
    return result;
}

void TacDialogWnd::ButtonDown(TMessage& Message) {
    int code = static_cast<int>(Message.WParam);
    // A click on the icon opens the menu below it, as Alt+Space does.
    if (code == HTSYSMENU) {
        SetHotButton(0, true);
        RECT w{};
        GetWindowRect(CtrlHandle, &w);
        ShowSystemMenu(w.left + BorderWidth(), w.top + BorderHeight() + CaptionHeight());
        return;
    }
    // Title-button codes are kept from the previous procedure, so the system never tracks a button
    // of its own.
    if (ButtonOfCode(code) || (code >= 101 && code <= 103)) {
        PressButton(code);
        return;
    }
    // A minimized dialog is dragged by its whole caption through SC_DRAGMOVE_.
    if (IsIconic(CtrlHandle)) {
        SendMessageA(CtrlHandle, WM_SYSCOMMAND, SC_DRAGMOVE_, Message.LParam);
        return;
    }
    SetHotButton(0, true);
    if (code == HTHSCROLL || code == HTVSCROLL) {
        // The dialog's own bars are skinned: pressing, dragging and releasing them is the scroll bars' business.
        TacScrollWnd::WndProc(Message);
        return;
    }
    // A zoomed dialog's caption does not start a move; a click there only focuses it if inactive.
    if (IsZoomed(CtrlHandle)) {
        RECT w{};
        GetWindowRect(CtrlHandle, &w);
        if (PointOf(Message.LParam).y - w.top < BorderHeight() + CaptionHeight()) {
            if (!Active)
                SetFocus(CtrlHandle);
            return;
        }
    }
    CallPrevWndProc(Message);
}

void TacDialogWnd::ButtonUp(TMessage& Message) {
    // WM_LBUTTONUP carries key flags, not a hit code: it ends a press without acting on it.
    int code = Message.Msg == WM_NCLBUTTONUP ? static_cast<int>(Message.WParam) : 0;
    // A release away from a title button clears any hot or held state and goes on to the scroll
    // bars.
    if (!ButtonOfCode(code)) {
        if (Pressing || HotButton)
            SetHotButton(0, true);
        TacScrollWnd::WndProc(Message);
        return;
    }
    // A button acts only when it is released where it was pressed.
    bool act = Pressing && code == HotButton;
    Message.WParam = 0;
    if (!act) {
        SetHotButton(0, true);
        return;
    }
    Pressing = false;
    bool iconic = IsIconic(CtrlHandle), zoomed = IsZoomed(CtrlHandle);
    switch (code) {
    case HTMINBUTTON:
        SetHotButton(0, true);
        // On a minimized dialog, the min button restores instead of minimizing.
        SendMessageA(CtrlHandle, WM_SYSCOMMAND, iconic ? SC_RESTORE : SC_MINIMIZE, 0);
        break;
    case HTMAXBUTTON:
        SetHotButton(0, true);
        SendMessageA(CtrlHandle, WM_SYSCOMMAND, zoomed ? SC_RESTORE : SC_MAXIMIZE, 0);
        // Pending messages are handled before UpdateItems reads the new zoomed state.
        if (Application)
            Application->ProcessMessages();
        SysMenu->UpdateItems();
        break;
    case HTCLOSE:
        // The state is reset without a repaint: the window may be gone once SC_CLOSE returns.
        BtnClose.State = 0;
        HotButton = 0;
        SendMessageA(CtrlHandle, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case HTHELP:
        SendMessageA(CtrlHandle, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
        SetHotButton(0, false);
        SysMenu->UpdateItems();
        // The help mode may change the caption, so the whole frame is composed again.
        RepaintFrame();
        break;
    default:
        break;
    }
}

// --- the window procedure ---

void TacDialogWnd::WndProc(TMessage& Message) {
    // A destroyed adapter or one without skin data only passes messages on.
    if (Destroyed || !SkinData) {
        TacScrollWnd::WndProc(Message);
        return;
    }
    if (Message.Msg == SM_QUORVEXCMD) {
        TsSkinManager* manager = SkinData->SkinManager();
        switch (SkinCmdOf(Message.WParam)) {
        case scNewSkin:
            // Only a new skin from this dialog's own manager reloads the indexes and glyphs.
            if (reinterpret_cast<TsSkinManager*>(Message.LParam) == manager) {
                SkinData->UpdateIndexes();
                LoadButtonIndexes();
                SkinData->BGChanged = true;
                RgnChanged = true;
            }
            return;
        case scRefresh:
            SkinData->UpdateIndexes();
            SkinData->BGChanged = true;
            RgnChanged = true;
            RedrawWindow(CtrlHandle, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
            return;
        case scSetUpdating:
            // The low word 1 means updating. Clearing it marks the cache stale when the skin data
            // needs a repaint.
            SkinData->Updating = LOWORD(Message.WParam) == 1;
            if (SkinData->NeedsRepaint())
                SkinData->BGChanged = true;
            return;
        case scIsBusy:
            Message.Result = SkinData->Updating ? 1 : 0;
            return;
        case scBgDependsOnPos: {
            Message.Result = 0;
            if (manager && manager->IsValidSkinIndex(SkinData->SkinIndex)) {
                const TsGeneralData& section = manager->Sections[SkinData->SkinIndex];
                // A gradient or image in the section makes the background depend on position; a
                // plain colour does not.
                Message.Result = section.GradientPercent + section.ImagePercent > 0 ? 1 : 0;
            }
            return;
        }
        case scGetColor:
            Message.Result = static_cast<LRESULT>(GetBGColor(SkinData, false, CtrlHandle));
            return;
        case scReadaptDialog:
            if (Provider)
                Provider->AdaptChildren();
            // After re-adapting, the command still goes on to the scroll-bar adapter.
            break;
        case scGetBgInfo:
            if (Message.LParam) {
                auto& info = *reinterpret_cast<TacBGInfo*>(Message.LParam);
                // The frame is composed first, so the cache asked about is current.
                ComposeFrame();
                // The children's offsets count from the client area; the cache holds the whole window.
                TPoint off = ClientOffset();
                // With PleaseDraw the offset is moved into window space before drawing from the
                // cache. Otherwise it is moved after the query, and only for background type 2.
                if (info.PleaseDraw) {
                    info.Offset.x += off.x;
                    info.Offset.y += off.y;
                    GetBGInfo(SkinData, info, false, CtrlHandle);
                } else {
                    GetBGInfo(SkinData, info, false, CtrlHandle);
                    if (info.BgType == 2) {
                        info.Offset.x += off.x;
                        info.Offset.y += off.y;
                    }
                }
            }
            return;
        case scGetClientOffset: {
            TPoint off = ClientOffset();
            // MAKELONG puts x in the low word and y in the high word.
            Message.Result = MAKELONG(off.x, off.y);
            return;
        }
        default:
            break;
        }
        TacScrollWnd::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_DESTROY:
    case WM_NCDESTROY:
        // FDying keeps RestoreStdParams from touching the style or region of a window being
        // destroyed.
        FDying = true;
        break;
    case WM_GETDLGCODE:
        return;
    case WM_WINDOWPOSCHANGED: {
        // The frame and the region follow the window's size and frame. The region's own change, which the system
        // reports as a frame change, must not build the region again at the next paint (each paint would then set
        // a region and compose the frame twice); a move or a change of order leaves both as they are.
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
        if (!acDialogRegionChanging && (!pos || !(pos->flags & SWP_NOSIZE) || (pos->flags & SWP_FRAMECHANGED))) {
            SkinData->BGChanged = true;
            RgnChanged = true;
        }
        CallPrevWndProc(Message);
        return;
    }
    case WM_SIZE:
        // Both caches go stale, and the window is erased and painted at once at its new size.
        SkinData->BGChanged = true;
        RgnChanged = true;
        CallPrevWndProc(Message);
        RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return;
    case WM_ENABLE:
    case WM_SETTEXT:
        // An invisible window takes the ordinary path, as the system draws nothing then.
        if (!IsWindowVisible(CtrlHandle))
            break;
        {
            // The system paints its own caption while it sets the text of a visible window.
            SetWindowLongPtrA(CtrlHandle, GWL_STYLE, GetWindowLongPtrA(CtrlHandle, GWL_STYLE) & ~WS_VISIBLE);
            auto shown = Finally([&] {
                SetWindowLongPtrA(CtrlHandle, GWL_STYLE, GetWindowLongPtrA(CtrlHandle, GWL_STYLE) | WS_VISIBLE);
            });
            CallPrevWndProc(Message);
        }
        // Both the ANSI and the wide caption are read back after the system stored the new text.
        if (Message.Msg == WM_SETTEXT) {
            std::string text(static_cast<size_t>(GetWindowTextLengthA(CtrlHandle)) + 1, '\0');
            text.resize(static_cast<size_t>(std::max(GetWindowTextA(CtrlHandle, text.data(), static_cast<int>(text.size())), 0)));
            WndText = text;
            WndTextW = GetWndTextW(CtrlHandle);
        }
        RepaintFrame();
        return;
    case WM_PAINT:
        // On the first paint only, the DWM non-client policy is set from whether the skin applies.
        if (!Painted) {
            Painted = true;
            acSetDwmNcPolicy(CtrlHandle, SkinData->Skinned());
        }
        CallPrevWndProc(Message);
        return;
    case WM_ERASEBKGND:
        if (!SkinActive())
            break;
        EraseBackground(Message);
        return;
    case WM_DRAWITEM:
        // Owner-drawn statics get a transparent text background, so their text lies on the skinned
        // client.
        if (reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam)->CtlType == ODT_STATIC)
            SetBkMode(reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam)->hDC, TRANSPARENT);
        break;
    case WM_CTLCOLORDLG: {
        if (!SkinActive())
            break;
        TColor colour = SkinData->SkinManager()->GetGlobalColor();
        // One brush per colour, kept while the colour stays.
        if (!FBrush || colour != FBrushColor) {
            if (FBrush)
                DeleteObject(FBrush);
            // The brush is owned here and deleted when the colour changes or in the destructor.
            FBrush = CreateSolidBrush(ColorToRGB(colour));
            FBrushColor = colour;
        }
        Message.Result = reinterpret_cast<LRESULT>(FBrush);
        return;
    }
    case WM_NCPAINT:
        // An invisible window or an inactive skin lets the system paint its own frame.
        if (!IsWindowVisible(CtrlHandle) || !SkinActive())
            break;
        GetWndOffsetInParent(CtrlHandle, ParentWnd, WndRect, WndPos, WndSize, ParentRect);
        // A caption changed without WM_SETTEXT still gets noticed here and composed into the
        // frame.
        if (std::wstring text = GetWndTextW(CtrlHandle); text != WndTextW) {
            WndTextW = std::move(text);
            SkinData->BGChanged = true;
        }
        PaintFrame(nullptr);
        Message.Result = 1;
        return;
    case WM_NCACTIVATE:
        if (!IsWindowVisible(CtrlHandle))
            break;
        acSetDwmNcPolicy(CtrlHandle, SkinData->Skinned());
        {
            // The system paints its own caption on activation; a visible window that is not drawn hides it.
            SendMessageA(CtrlHandle, WM_SETREDRAW, FALSE, 0);
            auto redraw = Finally([&] { SendMessageA(CtrlHandle, WM_SETREDRAW, TRUE, 0); });
            CallPrevWndProc(Message);
        }
        // The frame is composed again in the active or inactive state given by wParam.
        Active = Message.WParam != 0;
        SkinData->BGChanged = true;
        RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
        return;
    case WM_NCHITTEST:
        if (!SkinActive())
            break;
        Message.Result = HitTest(Message);
        return;
    case WM_NCLBUTTONDOWN:
        if (!SkinActive())
            break;
        ButtonDown(Message);
        return;
    case WM_NCLBUTTONUP:
    case WM_LBUTTONUP:
        if (!SkinActive())
            break;
        ButtonUp(Message);
        return;
    case WM_NCLBUTTONDBLCLK:
        if (!SkinActive())
            break;
        // A double click on the caption toggles zoom when allowed; on the icon it closes the
        // dialog.
        if (Message.WParam == HTCAPTION) {
            if (!MaxEnabled() && !RestoreEnabled())
                return;
            bool restore = IsZoomed(CtrlHandle) || IsIconic(CtrlHandle);
            SendMessageA(CtrlHandle, WM_SYSCOMMAND, restore ? SC_RESTORE : SC_MAXIMIZE, 0);
            SysMenu->UpdateItems();
        } else if (Message.WParam == HTSYSMENU) {
            SendMessageA(CtrlHandle, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else {
            break;
        }
        return;
    case WM_NCRBUTTONDOWN:
        // The right-button press on the caption or icon is swallowed; the skinned menu opens at
        // the release instead.
        if (Message.WParam == HTCAPTION || Message.WParam == HTSYSMENU)
            return;
        break;
    case WM_NCRBUTTONUP:
        if (Message.WParam == HTCAPTION || Message.WParam == HTSYSMENU) {
            // The menu opens at the cursor's screen position.
            SetHotButton(0, true);
            TPoint p = PointOf(Message.LParam);
            ShowSystemMenu(p.x, p.y);
        }
        return;
    case WM_MOUSEMOVE:
        if (IsWindowEnabled(CtrlHandle) && DefaultManager)
            DefaultManager->SetActiveControl(nullptr);
        // On to the scroll bars' own handling: a thumb of the dialog's own bar is dragged by these moves.
        break;
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
        // A button released outside the window never hears of it: leaving ends the press too.
        if (HotButton || Pressing)
            SetHotButton(0, true);
        break;
    case WM_LAYOUTCHANGED_:
        // The default handling runs first, then any new children get adapters, and the window is
        // repainted.
        CallPrevWndProc(Message);
        if (Provider)
            Provider->AdaptChildren();
        RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
        return;
    case WM_SYSCOMMAND:
        if ((Message.WParam & 0xFFF0) == SC_KEYMENU && Message.LParam == VK_SPACE && FSysMenuRemoved && SkinActive()) {
            // WS_SYSMENU left the style so that the system draws no buttons of its own, and Alt+Space went with it:
            // the skinned system menu opens from the keyboard instead, below the icon.
            SetHotButton(0, true);
            RECT w{};
            GetWindowRect(CtrlHandle, &w);
            ShowSystemMenu(w.left + BorderWidth(), w.top + BorderHeight() + CaptionHeight());
            Message.Result = 0;
            return;
        }
        // After the command, HotButton is set to HTMAXBUTTON so that SetHotButton(0) resets
        // BtnMax's state and repaints the buttons with the new glyph. With maximizing not offered,
        // the reset happens only if a button was already hot or held.
        if (Message.WParam == SC_MAXIMIZE || Message.WParam == SC_RESTORE) {
            TacScrollWnd::WndProc(Message);
            if (MaxEnabled())
                HotButton = HTMAXBUTTON;
            SetHotButton(0, true);
            return;
        }
        break;
    default:
        break;
    }
    // Anything not answered above goes to the scroll-bar adapter, which hands the rest to the
    // window's previous procedure.
    TacScrollWnd::WndProc(Message);
}
