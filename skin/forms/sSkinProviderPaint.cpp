// The skin provider's painting: the frame cache (borders, caption, caption buttons, menu line), its copy to the
// window, and the client background.
#include "sSkinProvider.h"
#include "sSkinMenus.h"
#include "sSystemMenu.h"

#include "skin/adapters/acBorderFrame.h"
#include "skin/engine/acFastPixels.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sGraphUtils.h"
#include "skin/engine/sSkinData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

#include "classlib/runtime/Finally.h"
#include "classlib/visual/Forms.h"
#include "classlib/visual/Menus.h"

#include <algorithm>

namespace {

// The size of the caption icon for a caption of that height.
int IconSize(int CaptionHeight) {
    // Steps, not scaling: a caption of 8 pixels or less gets no icon, 9 to 16 gets 8, 17 to 27
    // gets 16 and anything taller 32. For example, a 22-pixel caption gives 16, and a 6-pixel one
    // gives 0, which makes IconRect empty so DrawAppIcon draws nothing.
    if (CaptionHeight < 9)
        return 0;
    if (CaptionHeight <= 16)
        return 8;
    if (CaptionHeight <= 27)
        return 16;
    return 32;
}

// A background that tells nothing: masked images keep what lies in the bitmap already.
TCacheInfo NoBackground() {
    TCacheInfo info;
    info.Ready = false;
    info.FillColor = clFuchsia;
    return info;
}

// Only single and sizeable borders count as a big caption; every other border style and a null
// form give false. The result picks the glyph set, the button spacing and whether the application
// icon shows.
bool BigCaptionStyle(TCustomForm* Form) {
    return Form && (Form->BorderStyle() == bsSingle || Form->BorderStyle() == bsSizeable);
}

}  // namespace

// The frame cache is the skin data's cache bitmap. It can be null until PaintAll has the skin data
// create it, which is why every painter here checks it first.
TBitmap* TsSkinProvider::Cache() const {
    return FSkinData->CacheBmp();
}

int TsSkinProvider::CaptionSection() const {
    TsSkinManager* manager = FSkinData->SkinManager();
    return manager ? manager->GetSkinIndex(CaptionSectionName()) : -1;
}

// An empty FTitleSkin falls back to the FORMTITLE section.
std::string TsSkinProvider::CaptionSectionName() const {
    return FTitleSkin.empty() ? "FORMTITLE" : FTitleSkin;
}

// --- caption buttons ---

void TsSkinProvider::InitTitleButtonGlyphs() {
    TsSkinManager* manager = FSkinData->SkinManager();
    // Without a manager, a valid form section or a form, the buttons keep whatever glyphs they
    // had.
    if (!manager || !manager->IsValidSkinIndex(FSkinData->SkinIndex) || !FForm)
        return;
    // Every lookup goes to the skin's GLOBALINFO section. A missing image comes back negative, as
    // the checks below assume.
    int global = manager->ConstData.IndexGlobalInfo;
    auto glyph = [&](const char* key) { return manager->GetMaskIndex(global, "GLOBALINFO", key); };
    auto bigSet = [&] {
        FButtons[cbMin].ImageIndex = glyph("BICONMIN");
        FButtons[cbMax].ImageIndex = glyph("BICONMAX");
        FButtons[cbClose].ImageIndex = glyph("BICONCLOSE");
        FButtons[cbHelp].ImageIndex = glyph("BICONHELP");
        for (int i = cbMin; i <= cbHelp; ++i)
            FButtons[i].Big = true;
    };
    // Single and sizeable forms take the big set. Other forms take the small set, where only the
    // help glyph falls back to its big one.
    if (BigCaptionStyle(FForm)) {
        bigSet();
    } else {
        FButtons[cbMin].ImageIndex = glyph("SICONMIN");
        FButtons[cbMax].ImageIndex = glyph("SICONMAX");
        FButtons[cbClose].ImageIndex = glyph("SICONCLOSE");
        FButtons[cbHelp].ImageIndex = glyph("SICONHELP");
        if (FButtons[cbHelp].ImageIndex < 0)
            FButtons[cbHelp].ImageIndex = glyph("BICONHELP");
        for (int i = cbMin; i <= cbHelp; ++i)
            FButtons[i].Big = false;
    }
    // A missing close glyph stands for a missing set. The big set then replaces all four buttons,
    // even on a form that asked for the small one. An MDI main form's three buttons for a
    // maximized child take big glyphs too.
    if (FButtons[cbClose].ImageIndex < 0) {
        bigSet();
        if (FForm->FormStyle() == fsMDIForm) {
            FButtons[cbMDIMin].ImageIndex = glyph("BICONMIN");
            FButtons[cbMDIMax].ImageIndex = glyph("BICONMAX");
            FButtons[cbMDIClose].ImageIndex = glyph("BICONCLOSE");
            FButtons[cbMDIMin].Big = FButtons[cbMDIMax].Big = FButtons[cbMDIClose].Big = true;
        }
    } else if (FForm->FormStyle() == fsMDIForm) {
        FButtons[cbMDIMin].ImageIndex = glyph("SICONMIN");
        FButtons[cbMDIMax].ImageIndex = glyph("SICONMAX");
        FButtons[cbMDIClose].ImageIndex = glyph("SICONCLOSE");
        FButtons[cbMDIMin].Big = FButtons[cbMDIMax].Big = FButtons[cbMDIClose].Big = false;
        if (FButtons[cbMDIMin].ImageIndex < 0) {
            FButtons[cbMDIMin].ImageIndex = FButtons[cbMin].ImageIndex;
            FButtons[cbMDIMax].ImageIndex = FButtons[cbMax].ImageIndex;
            FButtons[cbMDIClose].ImageIndex = FButtons[cbClose].ImageIndex;
            FButtons[cbMDIMin].Big = FButtons[cbMDIMax].Big = FButtons[cbMDIClose].Big = true;
        }
    }
    // All user title buttons share this one TITLEBUTTON glyph index.
    FUserButtonImage = glyph("TITLEBUTTON");
}

void TsSkinProvider::DrawTitleButton(TsCaptionButton& Btn, bool Enabled, int Width) {
    // The caller sets Rect.right; the button grows leftwards by Width.
    Btn.Rect.left = Btn.Rect.right - Width;
    int height = ButtonHeight();
    // Centred over the caption plus one border height. For example, caption 22, border 4 and
    // button height 18 give (22 - 18 + 4) / 2 = 4.
    int centred = (SysCaptionHeight() - height + SysBorderHeight()) / 2;
    int top = centred;
    // A short small glyph on a big-caption form drops 2 pixels. A big glyph is pinned under the
    // top border when the skin's BIVAlign is 1, and otherwise drops 2 pixels when shorter than 16.
    if (!Btn.Big) {
        if (BigCaptionStyle(FForm) && height < 16)
            top += 2;
    } else {
        TsSkinManager* manager = FSkinData->SkinManager();
        int align = manager && manager->SkinData() ? manager->SkinData()->BIVAlign : 0;
        if (align == 1)
            // A fixed place under the top border.
            top = SysBorderHeight();
        else if (height < 16)
            top += 2;
    }
    Btn.Rect.top = top;
    Btn.Rect.bottom = top + height;
    TsSkinManager* manager = FSkinData->SkinManager();
    TBitmap* cache = Cache();
    // The rectangle is stored before this return, so a button without a valid glyph still has its
    // place in its record.
    if (!manager || !cache || !manager->IsValidImgIndex(Btn.ImageIndex))
        return;
    // A form that is not active, or a button that is disabled, shows the inactive look.
    DrawMaskedGlyph(manager->Masks[Btn.ImageIndex], TPoint(Btn.Rect.left, Btn.Rect.top), Btn.State,
                    !FFormActive || !Enabled);
}

// States run 0 normal, 1 hot and 2 pressed, as PaintTitleButtons sets them.
void TsSkinProvider::DrawMaskedGlyph(const TsMaskData& Mask, TPoint At, int State, bool Inactive) {
    TBitmap* cache = Cache();
    if (!cache)
        return;
    // An image with a fourth state has its look for an inactive form or a disabled button there.
    if (Inactive)
        State = Mask.ImageCount > 3 ? 3 : 0;
    DrawMaskGlyph(cache, At, State, NoBackground(), Mask, true);
}

void TsSkinProvider::PaintTitleButtons() {
    if (!HaveBorder())
        return;
    TsSkinManager* manager = FSkinData->SkinManager();
    if (!manager)
        return;
    // Spacing applies only to big-caption forms whose skin has skin data; otherwise buttons sit
    // edge to edge.
    int spacing = BigCaptionStyle(FForm) && manager->SkinData() ? manager->SkinData()->BISpacing : 0;
    // Buttons are laid right to left, and each one's left edge minus the spacing becomes the next
    // one's right edge. For example, width 500, border 4, spacing 2 and a 30-pixel close give
    // close 464 to 494, and the next button ends at 462.
    int x = FormWidth() - SysBorderWidth() - spacing;
    auto restoreGlyph = [&](const TsCaptionButton& Btn) {
        const char* key = Btn.Big ? "BICONNORM" : "SICONNORM";
        // The restore glyph is looked up in GLOBALINFO first, then in the form's own section.
        int index = manager->GetMaskIndex(manager->ConstData.IndexGlobalInfo, "GLOBALINFO", key);
        if (index < 0)
            index = manager->GetMaskIndex(FSkinData->SkinIndex, FSkinData->SkinSection(), key);
        return index;
    };
    // The button drawn with another glyph (restore) keeps its own record's glyph for the next time.
    auto draw = [&](TsCaptionButton& Btn, int Glyph, bool Enabled) {
        int own = Btn.ImageIndex;
        Btn.ImageIndex = Glyph;
        Btn.Rect.right = x;
        DrawTitleButton(Btn, Enabled, ButtonWidth(Btn));
        Btn.ImageIndex = own;
        x = Btn.Rect.left - spacing;
    };
    TsCaptionButton& close = FButtons[cbClose];
    // Close is skipped entirely without a valid glyph. The other buttons are always placed, and
    // DrawTitleButton only leaves out the picture.
    if (CloseVisible() && manager->IsValidImgIndex(close.ImageIndex))
        draw(close, close.ImageIndex, true);
    if (MaxVisible()) {
        TsCaptionButton& max = FButtons[cbMax];
        // A maximized form shows the restore glyph on its maximize button, enabled as restoring
        // is, not as maximizing is.
        if (FForm->WindowState() == wsMaximized)
            draw(max, restoreGlyph(max), RestoreEnabled());
        else
            draw(max, max.ImageIndex, MaxEnabled());
    }
    if (MinVisible()) {
        TsCaptionButton& min = FButtons[cbMin];
        // A minimized form shows the restore glyph on its minimize button in the same way.
        if (FForm->WindowState() == wsMinimized)
            draw(min, restoreGlyph(min), RestoreEnabled());
        else
            draw(min, min.ImageIndex, MinEnabled());
    }
    if (HelpVisible())
        draw(FButtons[cbHelp], FButtons[cbHelp].ImageIndex, true);
    if (FTitleButtons->Count() == 0)
        return;
    // User buttons start 8 pixels left of the last system button's gap.
    x -= 8;
    TBitmap* cache = Cache();
    for (int i = 0; i < FTitleButtons->Count(); ++i) {
        TsTitleButton* button = FTitleButtons->Items(i);
        TsCaptionButton record;
        // The skin glyph is used only when the button asks for skin data and the image is valid.
        // Otherwise -1 lets DrawTitleButton place the button without a frame picture.
        record.ImageIndex = button->UseSkinData() && manager->IsValidImgIndex(FUserButtonImage) ? FUserButtonImage : -1;
        // Pressed wins over hot.
        record.State = button->Pressed ? 2 : button->HotState ? 1 : 0;
        record.Big = true;
        record.Rect.right = x;
        int width = UserButtonWidth(i);
        DrawTitleButton(record, button->Enabled(), width);
        // The button object keeps the place it was drawn at.
        button->BtnRect = record.Rect;
        TBitmap* glyph = button->Glyph();
        if (cache && glyph && !glyph->Empty()) {
            // The user glyph is centred in the button's width and in ButtonHeight, not in the
            // glyph's own rectangle.
            int gx = record.Rect.left + (width - glyph->Width()) / 2;
            int gy = record.Rect.top + (ButtonHeight() - glyph->Height()) / 2;
            // A 32-bit glyph is blended by its alpha; any other format is keyed on
            // sTransparentColor.
            if (glyph->PixelFormat() == pf32bit)
                CopyAlphaRect(cache, Bounds(gx, gy, glyph->Width(), glyph->Height()), glyph, TPoint(0, 0),
                              NoBackground(), false);
            else
                CopyTransBmp(cache, glyph, gx, gy, sTransparentColor);
        }
        x = record.Rect.left - spacing;
    }
}

// --- the caption ---

bool TsSkinProvider::ShowsAppIcon() const {
    // Even with FShowAppIcon set, only single and sizeable forms show the icon.
    return BigCaptionStyle(FForm) && FShowAppIcon;
}

int TsSkinProvider::TitleIconWidth() const {
    // The title icon's own size wins; without one, the size comes from the caption height through
    // IconSize.
    return FTitleIcon->Width() > 0 ? FTitleIcon->Width() : IconSize(SysCaptionHeight());
}

int TsSkinProvider::TitleIconHeight() const {
    return FTitleIcon->Height() > 0 ? FTitleIcon->Height() : IconSize(SysCaptionHeight());
}

TRect TsSkinProvider::IconRect() const {
    int w = TitleIconWidth(), h = TitleIconHeight();
    // The icon sits just inside the left border, centred in the caption below the top border. For
    // example, border 4, caption 22 and icon 16 give a top of 4 + 3 = 7.
    int top = SysBorderHeight() + (SysCaptionHeight() - h) / 2;
    return Bounds(SysBorderWidth(), top, w, h);
}

void TsSkinProvider::DrawAppIcon() {
    TBitmap* cache = Cache();
    if (!ShowsAppIcon() || !cache)
        return;
    TRect r = IconRect();
    if (r.IsEmpty())
        return;
    // The sources are tried in order: the title icon's own glyph, then the form's icon, the
    // application's icon, and finally the system's default application icon.
    TBitmap* glyph = FTitleIcon->Glyph();
    if (glyph && !glyph->Empty()) {
        if (glyph->PixelFormat() == pf32bit)
            CopyAlphaRect(cache, r, glyph, TPoint(0, 0), NoBackground(), false);
        else
            CopyTransBmp(cache, glyph, r.left, r.top, sTransparentColor);
        return;
    }
    HICON icon = FForm->Icon() ? FForm->Icon()->Handle() : nullptr;
    if (!icon && Application && Application->Icon())
        icon = Application->Icon()->Handle();
    if (!icon)
        icon = LoadIcon(nullptr, IDI_APPLICATION);
    // DrawIconEx scales the icon to the rectangle, so a 32-pixel icon fills a 16-pixel place.
    DrawIconEx(cache->Canvas()->Handle(), r.left, r.top, icon, r.Width(), r.Height(), 0, nullptr, DI_NORMAL);
}

void TsSkinProvider::SaveButtonsArea() {
    TBitmap* cache = Cache();
    if (!cache || !FButtonsBack)
        return;
    // Only the rows above the menu line: the line is painted after the caption and has items and MDI buttons of
    // its own, which a restore of this block would otherwise put back as they were before.
    int w = ButtonsWidth() + SysBorderWidth();
    int h = std::min(CaptionAreaHeight(), SysBorderHeight() + SysCaptionHeight() + FForm->BorderWidth());
    if (w <= 0 || h <= 0)
        return;
    FButtonsBack->SetSize(w, h);
    // The block ends one pixel short of the right edge. RestoreButtonsArea uses the same -1
    // offset, and the two must stay in step.
    BitBlt(FButtonsBack->Canvas()->Handle(), 0, 0, w, h, cache->Canvas()->Handle(), FormWidth() - w - 1, 0, SRCCOPY);
}

void TsSkinProvider::RestoreButtonsArea() {
    TBitmap* cache = Cache();
    // Without a saved block, the cache is left as it is.
    if (!cache || !FButtonsBack || FButtonsBack->Empty())
        return;
    int w = FButtonsBack->Width(), h = FButtonsBack->Height();
    // The saved block goes back exactly where it was taken from, giving the buttons their bare
    // background again.
    BitBlt(cache->Canvas()->Handle(), FormWidth() - w - 1, 0, w, h, FButtonsBack->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TsSkinProvider::PaintCaptionText() {
    TBitmap* cache = Cache();
    TsSkinManager* manager = FSkinData->SkinManager();
    if (!cache || !manager)
        return;
    TCanvas* canvas = cache->Canvas();
    NONCLIENTMETRICSA metrics{};
    // The size the system accepts on every version this program runs on.
    metrics.cbSize = 340;
    // If the query fails, the canvas keeps its current face and height, and bold is still added.
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
        canvas->Font()->SetName(metrics.lfCaptionFont.lfFaceName);
        canvas->Font()->SetHeight(metrics.lfCaptionFont.lfHeight);
    }
    canvas->Font()->SetStyle(canvas->Font()->Style() + TFontStyles{fsBold});
    // The text starts 4 pixels past the left border, plus the icon width when the icon shows.
    int left = SysBorderWidth() + 4 + (ShowsAppIcon() ? TitleIconWidth() : 0);
    // The text stops 6 pixels before the buttons. For example, width 500 and buttons 96 wide give
    // a right edge of 398.
    int right = FormWidth() - ButtonsWidth() - 6;
    TRect r(left, SysBorderHeight(), right, SysBorderHeight() + SysCaptionHeight());
    // A form too narrow for any text between the icon and the buttons gets no caption text.
    if (r.IsEmpty())
        return;
    std::string text = FForm->Caption();
    UINT flags =
        GetDrawTextFlags(FForm, FCaptionAlignment) | DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    WriteTextEx(canvas, text, true, r, flags, CaptionSection(), FFormActive, manager);
}

void TsSkinProvider::PaintCaption() {
    TBitmap* cache = Cache();
    TsSkinManager* manager = FSkinData->SkinManager();
    if (!cache || !manager)
        return;
    // The caption band is two border heights plus the caption height.
    int h = 2 * SysBorderHeight() + SysCaptionHeight();
    bool iconic = FForm->HandleAllocated() && IsIconic(FForm->Handle());
    // A minimized form's caption stops one border short, plus one pixel. For example, border 4 and
    // caption 22 give 30 normally and 27 when iconic.
    int captionBottom = iconic ? h + 1 - SysBorderHeight() : h;
    int caption = CaptionSection();
    if (manager->IsValidSkinIndex(caption))
        PaintSkinItem(caption, CaptionSectionName(), NoBackground(), -1, -1, manager, cache, TPoint(0, 0),
                      TRect(0, 0, FormWidth(), captionBottom), FFormActive ? 1 : 0);
    DrawAppIcon();
    bool anyButton = CloseVisible() || MaxVisible() || MinVisible() || HelpVisible();
    // The TITLEBUTTON mask is framed behind the buttons, but only when at least one system button
    // shows.
    int frame = manager->GetMaskIndex(manager->ConstData.IndexGlobalInfo, "GLOBALINFO", "TITLEBUTTON");
    if (anyButton && manager->IsValidImgIndex(frame)) {
        const TsMaskData& mask = manager->Masks[frame];
        // A corner is a ninth of the mask width when the mask has its own bitmap; otherwise it is
        // the width over three times the image count, with at least one image. For example, width
        // 180 and 4 images give 15.
        int corner = mask.Bmp ? mask.R.Width() / 9 : mask.R.Width() / (std::max<int>(1, mask.ImageCount) * 3);
        int right = FormWidth() - SysBorderWidth();
        int width = ButtonsWidth() + 2 * corner;
        // Behind the buttons, over the height of the top border and the caption.
        DrawMaskedFrame(cache, TRect(right - width, 0, right, SysBorderHeight() + SysCaptionHeight()), 0, mask,
                        NoBackground());
    }
    // The block is saved after the caption skin, icon and button frame are down, but before the
    // buttons and text, so it holds a bare background for them.
    SaveButtonsArea();
    PaintTitleButtons();
    PaintCaptionText();
}

// --- the menu line ---

namespace {

// A null menu, or one with no visible top-level item, has nothing to show.
bool HasVisibleItem(const TMenu* Menu) {
    TMenuItem* items = Menu ? Menu->Items() : nullptr;
    for (int i = 0; items && i < items->Count(); ++i)
        if (items->Items(i)->Visible())
            return true;
    return false;
}

// The top-level item of Menu that a bar entry carries (the class library keeps each item's address in its entry's
// data); nil when the entry belongs to no item of that menu.
TMenuItem* TopItemOf(const TMenu* Menu, ULONG_PTR Data) {
    // Zero data matches no item.
    TMenuItem* items = Menu && Data ? Menu->Items() : nullptr;
    for (int i = 0; items && i < items->Count(); ++i)
        if (reinterpret_cast<ULONG_PTR>(items->Items(i)) == Data)
            return items->Items(i);
    return nullptr;
}

}  // namespace

bool TsSkinProvider::MenuLineShown() const {
    // Dialogs, MDI children and forms without a menu never get a menu line.
    if (!FForm || FForm->BorderStyle() == bsDialog || FForm->FormStyle() == fsMDIChild || !FForm->Menu())
        return false;
    if (HasVisibleItem(FForm->Menu()))
        return true;
    // The bar of an MDI main form may also carry the menu of its active child. Only what the bar holds counts: a
    // bar without entries takes no room, and a line painted for it would lie over the client area.
    if (FForm->FormStyle() != fsMDIForm || !FForm->HandleAllocated())
        return false;
    TCustomForm* child = FForm->ActiveMDIChild();
    // The child's menu counts only through the bar: the child must have a visible item, and the
    // bar must hold an entry that resolves to a visible item of either menu.
    if (!child || !HasVisibleItem(child->Menu()))
        return false;
    HMENU bar = GetMenu(FForm->Handle());
    int count = bar ? GetMenuItemCount(bar) : 0;
    for (int position = 0; position < count; ++position)
        if (TMenuItem* item = BarItem(bar, static_cast<UINT>(position)); item && item->Visible())
            return true;
    return false;
}

TMenuItem* TsSkinProvider::BarItem(HMENU Bar, UINT Position) const {
    // The TRUE passed below makes Position a place on the bar, not a command identifier.
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    // The entries the system adds for a maximized child (its system menu, its buttons) carry no data.
    if (!FForm || !Bar || !GetMenuItemInfoW(Bar, Position, TRUE, &info) || !info.dwItemData)
        return nullptr;
    // The form's own items are looked up first. The child's items are tried only on an MDI main
    // form.
    if (TMenuItem* own = TopItemOf(FForm->Menu(), info.dwItemData))
        return own;
    // A bar merged with the active child's menu holds that child's items between the form's own ones.
    if (FForm->FormStyle() != fsMDIForm)
        return nullptr;
    TCustomForm* child = FForm->ActiveMDIChild();
    return child ? TopItemOf(child->Menu(), info.dwItemData) : nullptr;
}

int TsSkinProvider::CountMenuLines() {
    // -1 means the count must be taken again; other paths set it to -1 whenever the bar or size
    // may have changed.
    if (FMenuLineCount != -1)
        return FMenuLineCount;
    int lines = 1;
    if (FForm && FForm->Menu() && FForm->HandleAllocated()) {
        HWND wnd = FForm->Handle();
        HMENU bar = GetMenu(wnd);
        RECT window;
        GetWindowRect(wnd, &window);
        int x = SysBorderWidth();
        // Wrapping is simulated against the form width less both borders and both BorderWidths.
        int limit = FormWidth() - 2 * SysBorderWidth() - 2 * FForm->BorderWidth();
        for (int i = 0; bar && i < GetMenuItemCount(bar); ++i) {
            RECT r;
            // Entries with no rectangle, or with zero width, take no room.
            if (!GetMenuItemRect(wnd, bar, static_cast<UINT>(i), &r) || r.right <= r.left)
                continue;
            int width = r.right - r.left;
            // An entry that would pass the limit starts a new line. For example, with a limit of
            // 300, entries of 120, 120 and 120 reach 124 and 244, the third would end at 364, so
            // the count becomes 2.
            if (x + width > limit) {
                ++lines;
                x = SysBorderWidth();
            }
            x += width;
        }
    }
    // A form with no menu or no window still caches 1.
    FMenuLineCount = lines;
    return lines;
}

void TsSkinProvider::PaintMenuLine(int CaptionBottom) {
    TBitmap* cache = Cache();
    TsSkinManager* manager = FSkinData->SkinManager();
    if (!cache || !manager || !MenuLineShown() || MenuLineHeight() <= 0)
        return;
    // An empty FMenuLineSkin falls back to the MENULINE section.
    std::string name = FMenuLineSkin.empty() ? "MENULINE" : FMenuLineSkin;
    int index = manager->GetSkinIndex(name);
    // The line spans between the side borders, and its height is the number of lines times the
    // height of one line.
    TRect r(SysBorderWidth(), CaptionBottom, FormWidth() - SysBorderWidth(),
            CaptionBottom + CountMenuLines() * MenuLineHeight());
    // Without a valid section, the strip keeps whatever the cache already had there.
    if (manager->IsValidSkinIndex(index))
        PaintSkinItem(index, name, NoBackground(), -1, -1, manager, cache, TPoint(0, 0), r, 0);
    // The strip is kept for the menu painter, which draws the bar's items over it.
    FMenuLineBmp->SetSize(r.Width(), r.Height());
    // PaintMenuLineBackground reads this rectangle to tell whether an item lies inside the clean
    // strip.
    FMenuLineRect = r;
    BitBlt(FMenuLineBmp->Canvas()->Handle(), 0, 0, r.Width(), r.Height(), cache->Canvas()->Handle(), r.left, r.top,
           SRCCOPY);
    // The maximized child's icon and buttons go on first, and the bar items after them.
    // PaintMDIMenuLine does nothing unless an MDI child is maximized.
    PaintMDIMenuLine(r);
    PaintMenuBarItems();
}

// --- the frame cache ---

void TsSkinProvider::MakeFormImage() {
    TBitmap* cache = Cache();
    if (!cache)
        return;
    // Only the top band is kept, capped at the cache height; a negative height is clamped to an
    // empty image.
    int h = std::min(CaptionAreaHeight(), cache->Height());
    FFormImage = CreateBmp32(FormWidth(), std::max(h, 0));
    BitBlt(FFormImage->Canvas()->Handle(), 0, 0, FFormImage->Width(), FFormImage->Height(), cache->Canvas()->Handle(),
           0, 0, SRCCOPY);
}

void TsSkinProvider::PaintAll() {
    // FInPaintAll stops a nested call, for example one made from a paint the OnPaint handler
    // causes, and the Finally clears it on every exit.
    if (!FForm || FForm->FormState().Contains(fsCreating) || FInPaintAll)
        return;
    auto leave = Finally([&] { FInPaintAll = false; });
    FInPaintAll = true;
    TsSkinManager* manager = FSkinData->SkinManager();
    // On the first paint the skin data creates the cache, and each child control is sent
    // scCacheState. This is skipped while the form is loading.
    if (!Cache()) {
        FSkinData->InitCacheBmp();
        FSkinData->UpdateCacheState(false);
        if (!FForm->Loading())
            for (int i = 0; i < FForm->ControlCount(); ++i)
                SendSkinCmdToControl(FForm->Controls(i), scCacheState, 1);
    }
    TBitmap* cache = Cache();
    bool iconic = FForm->HandleAllocated() && IsIconic(FForm->Handle());
    // Two border heights plus the caption height, and one more pixel for a minimized form.
    int h = 2 * SysBorderHeight() + SysCaptionHeight() + (iconic ? 1 : 0);
    bool valid = manager && FSkinData->Skinned();
    // Nothing is repainted unless the background is marked changed; otherwise only Updating is
    // cleared.
    if (FSkinData->BGChanged) {
        // The fast path needs a clean frame, a skinned form, a saved band of the current width, a
        // cache of the form's exact size and a non-zero caption band.
        bool fast = !FFrameDirty && valid && FFormImage && FFormImage->Width() == FormWidth() &&
                    cache->Height() == FormHeight() && cache->Width() == FormWidth() && h != 0;
        if (fast) {
            // The saved band holds the background without the caption, so the caption, buttons and
            // menu line are all drawn again over it. The borders below the band stay as they were.
            BitBlt(cache->Canvas()->Handle(), 0, 0, FFormImage->Width(), FFormImage->Height(),
                   FFormImage->Canvas()->Handle(), 0, 0, SRCCOPY);
            PaintCaption();
            // The caption strip reaches over the top of the menu line, which is laid again over it.
            PaintMenuLine(h - SysBorderHeight() + FForm->BorderWidth());
        } else {
            // The full path marks the region changed, so the next NCPaintHandler rebuilds it.
            FRegionChanged = true;
            int width = FormWidth(), height = FormHeight();
            cache->SetSize(width, height);
            if (valid && width > 0 && height > 0) {
                TRect all(0, 0, width, height);
                // A form without a menu line reserves no height for one.
                int menuLines = MenuLineShown() ? CountMenuLines() * MenuLineHeight() : 0;
                if (FSkinData->CtrlState & 1) {
                    // A uniform background: the caption colour over the caption band, the form colour below, and
                    // the section's border around it all.
                    int caption = CaptionSection();
                    if (SysCaptionHeight() != 0 && manager->IsValidSkinIndex(caption)) {
                        const TsGeneralData& section = manager->Sections[caption];
                        // The caption colour fills down to one pixel below the menu lines, and the
                        // form colour fills the rest. For example, a band of 30 and one 20-pixel
                        // line put the split at 51.
                        FillDC(cache->Canvas()->Handle(), TRect(0, 0, width, h + menuLines + 1),
                               ColorToRGB(FFormActive ? section.HotColor : section.Color));
                        FillDC(cache->Canvas()->Handle(), TRect(0, h + menuLines + 1, width, height), FormColor());
                    } else {
                        FillDC(cache->Canvas()->Handle(), all, FormColor());
                    }
                    TRect client;
                    PaintBorderFrame(cache->Canvas()->Handle(), all, 0, client, 0, FSkinData.get());
                } else if (HaveBorder()) {
                    // A bordered form gets the section's corners; a borderless one gets the whole
                    // section background.
                    PaintSkinCorners(FSkinData.get(), cache, all, 0, NoBackground(), TPoint(0, 0));
                } else {
                    PaintSkinBackground(FSkinData->SkinIndex, FSkinData->SkinSection(), NoBackground(), clFuchsia,
                                        FSkinData->HotTexture, FSkinData->Texture, manager, cache, TPoint(0, 0), all,
                                        false);
                }
                // Only a cached form has its grip drawn into the cache; EraseHandler draws it for
                // the others.
                if (FGripMode == gmRightBottom && FSkinData->IsCached())
                    PaintGrip();
                // The band is saved here, after the background but before the caption, icon and
                // menu line are drawn. This gives the fast path a clean band to draw on.
                if (!FFormImage || FFormImage->Width() != width)
                    MakeFormImage();
                if (SysCaptionHeight() != 0) {
                    int caption = CaptionSection();
                    if (manager->IsValidSkinIndex(caption))
                        PaintSkinItem(caption, CaptionSectionName(), NoBackground(), -1, -1, manager, cache,
                                      TPoint(0, 0), TRect(0, 0, width, iconic ? h - SysBorderHeight() : h),
                                      FFormActive ? 1 : 0);
                    DrawAppIcon();
                }
                // The menu top is one border plus the caption plus the form's BorderWidth. For
                // example, 4 + 22 + 0 gives 26.
                PaintMenuLine(h - SysBorderHeight() + FForm->BorderWidth());
                if (SysCaptionHeight() != 0) {
                    // The caption buttons' frame, the buttons and the text, as a caption-only repaint draws them.
                    bool anyButton = CloseVisible() || MaxVisible() || MinVisible() || HelpVisible();
                    int frame = manager->GetMaskIndex(manager->ConstData.IndexGlobalInfo, "GLOBALINFO", "TITLEBUTTON");
                    if (anyButton && manager->IsValidImgIndex(frame)) {
                        const TsMaskData& mask = manager->Masks[frame];
                        int corner =
                            mask.Bmp ? mask.R.Width() / 9 : mask.R.Width() / (std::max<int>(1, mask.ImageCount) * 3);
                        int right = width - SysBorderWidth();
                        DrawMaskedFrame(cache,
                                        TRect(right - ButtonsWidth() - 2 * corner, 0, right,
                                              SysBorderHeight() + SysCaptionHeight()),
                                        0, mask, NoBackground());
                    }
                    SaveButtonsArea();
                    PaintTitleButtons();
                    PaintCaptionText();
                }
                // PaintMDIArea does nothing unless the form has its MDI support object.
                PaintMDIArea();
            }
        }
        // The frame counts as clean after either path, and even when the form was not skinned.
        FFrameDirty = false;
        if (FForm->OnPaint && FSkinData->IsCached())
            if (auto* canvas = dynamic_cast<TControlCanvas*>(FForm->Canvas())) {
                HDC dc = cache->Canvas()->Handle();
                int saved = SaveDC(dc);
                auto restore = Finally([&] { RestoreDC(dc, saved); });
                OffsetViewportOrgEx(dc, ClientOffsetX(), ClientOffsetY(), nullptr);
                canvas->PaintOn(dc, [&] { FForm->OnPaint(FForm); });
            }
        FFramePainted = true;
        FSkinData->BGChanged = false;
    }
    // Updating is cleared whether or not anything was painted.
    FSkinData->Updating = false;
}

void TsSkinProvider::PaintGrip() {
    TsSkinManager* manager = FSkinData->SkinManager();
    TBitmap* cache = Cache();
    if (!manager || !cache)
        return;
    int grip = manager->GetMaskIndex(manager->ConstData.IndexGlobalInfo, "GLOBALINFO", "GRIPIMAGE");
    if (!manager->IsValidImgIndex(grip))
        return;
    const TsMaskData& mask = manager->Masks[grip];
    // The grip goes in the bottom-right corner, inside both borders, at the mask's single-state
    // size.
    int left = cache->Width() - MaskStateWidth(mask) - SysBorderWidth();
    int top = FormHeight() - MaskStateHeight(mask) - SysBorderHeight();
    DrawMaskGlyph(cache, TPoint(left, top), 0, NoBackground(), mask, true);
}

void TsSkinProvider::DrawFrameFromCache(HDC DC) {
    if (!FForm)
        return;
    bool iconic = FForm->HandleAllocated() && IsIconic(FForm->Handle());
    int h = SysBorderHeight() + SysCaptionHeight() + (iconic ? 1 : 0);
    // Any changed, uncached or missing picture is rebuilt first. FNoFramePaintYet records whether
    // this is the first frame ever painted.
    if (FSkinData->BGChanged || !FSkinData->IsCached() || !Cache()) {
        FNoFramePaintYet = !FFramePainted;
        PaintAll();
        FSkinData->BGChanged = false;
    }
    TBitmap* cache = Cache();
    if (!cache || cache->Empty())
        return;
    HDC src = cache->Canvas()->Handle();
    int bw = FForm->BorderWidth();
    // t is where the side borders start, below the caption band, the BorderWidth and the menu
    // lines. For example, border 4, caption 22, BorderWidth 0 and one 20-pixel line give 46.
    int t = h + bw + (MenuLineShown() ? CountMenuLines() * MenuLineHeight() : 0);
    int side = SysBorderWidth() + bw;
    int cw = cache->Width(), ch = cache->Height();
    // The top band, then the left strip, the bottom strip and the right strip are copied. The
    // client area in the middle is never touched.
    BitBlt(DC, 0, 0, FForm->Width(), CaptionAreaHeight(), src, 0, 0, SRCCOPY);
    BitBlt(DC, 0, t, side, ch - t, src, 0, t, SRCCOPY);
    int bottom = FormHeight() - SysBorderHeight() - bw;
    BitBlt(DC, 0, bottom, cw, SysBorderHeight() + bw, src, 0, bottom, SRCCOPY);
    BitBlt(DC, cw - side, t, side, ch - t, src, cw - side, t, SRCCOPY);
    if (acOutputWindow && acOutputWindow->HandleAllocated())
        SendSkinCmdToHandle(acOutputWindow->Handle(), scRefresh, 0);
}

void TsSkinProvider::RedrawFrame() {
    // Nothing is drawn while painting is held back or the form has no window.
    if (!FForm || !FForm->HandleAllocated() || PaintingHeldBack())
        return;
    // A maximized child's caption is shown by its parent (its buttons and icon on the parent's menu line).
    TsSkinProvider* parent = FForm->FormStyle() == fsMDIChild && IsZoomed(FForm->Handle()) ? ParentProvider() : nullptr;
    if (parent)
        parent->FlagDirty();
    else
        FlagDirty();
    HWND wnd = FForm->Handle();
    HDC dc = GetWindowDC(wnd);
    if (!dc)
        return;
    // SaveDC and RestoreDC keep clipping and origins set by the drawing from leaking into the
    // window DC before it is released.
    int saved = SaveDC(dc);
    auto release = Finally([&] {
        RestoreDC(dc, saved);
        ReleaseDC(wnd, dc);
    });
    DrawFrameFromCache(dc);
}

void TsSkinProvider::CopyCacheRectToWindow(const TRect& R) {
    TBitmap* cache = Cache();
    if (!cache || !FForm || !FForm->HandleAllocated())
        return;
    // A window DC uses the same whole-window coordinates as the cache, so the rectangle needs no
    // offset.
    HWND wnd = FForm->Handle();
    HDC dc = GetWindowDC(wnd);
    if (!dc)
        return;
    auto release = Finally([&] { ReleaseDC(wnd, dc); });
    BitBlt(dc, R.left, R.top, R.Width(), R.Height(), cache->Canvas()->Handle(), R.left, R.top, SRCCOPY);
}

void TsSkinProvider::CopyEdgesFromCache(HDC DC) {
    if (FSkinData->BGChanged)
        PaintAll();
    TBitmap* cache = Cache();
    if (!cache || cache->Empty())
        return;
    // The copy takes a strip BorderWidth + 3 wide; for example, BorderWidth 2 gives 5.
    int w = FForm->BorderWidth() + 3;
    BitBltBorder(DC, 0, 0, cache->Width(), cache->Height(), w, cache->Canvas()->Handle(), 0, 0);
}

// --- client painting ---

void TsSkinProvider::PaintForm(HDC DC, bool Children) {
    // A cached form painting a graphic control hands the paint to PaintGraphControl and draws
    // nothing else.
    if (FSkinData->IsCached() && FSkinData->GraphControl) {
        PaintGraphControl(DC);
        FNoFramePaintYet = false;
        return;
    }
    if (FSkinData->IsCached()) {
        // A locked skin data keeps the cache as it is and only copies it.
        if (!FSkinData->Locked)
            PaintAll();
        TBitmap* cache = Cache();
        // On an MDI main form the client window covers the client area, so nothing is copied
        // there.
        if (cache && FForm->FormStyle() != fsMDIForm) {
            BitBlt(DC, 0, 0, FForm->ClientWidth(), FForm->ClientHeight(), cache->Canvas()->Handle(), ClientOffsetX(),
                   ClientOffsetY(), SRCCOPY);
            PaintChildControls(FForm, DC, TPoint(0, 0));
        }
        // Only PaintHandler passes true, so an erase leaves child controls locked.
        if (Children)
            UnlockChildControls(FForm);
    } else {
        // An uncached form gets a plain fill in the form colour.
        FillDC(DC, TRect(0, 0, FForm->ClientWidth(), FForm->ClientHeight()), FormColor());
    }
    FNoFramePaintYet = false;
}

void TsSkinProvider::NCPaintHandler() {
    HWND wnd = FForm->Handle();
    // The main menu is brought up to date before any region or frame work.
    UpdateMainMenu();
    if (FResizeMode == rmBorder && DwmAvailable())
        FResizeMode = rmStandard;
    bool iconic = IsIconic(wnd) != 0;
    // The region is rebuilt only when it has changed and no rebuild is pending, and only for a
    // bordered, sizeable or minimized window.
    if (!FRegionPending && FRegionChanged &&
        (HaveBorder() || (GetWindowLongA(wnd, GWL_STYLE) & WS_SIZEBOX) || iconic)) {
        TAOR before = FRegionRects;
        PrepareRegionRects();
        FRegionChanged = false;
        RECT box{};
        HRGN current = CreateRectRgn(0, 0, 0, 0);
        // GetWindowRgn returns ERROR for a window without a region, which never counts as the
        // same.
        bool hasRegion = GetWindowRgn(wnd, current) != ERROR;
        if (hasRegion)
            GetRgnBox(current, &box);
        DeleteObject(current);
        // The same cut-outs at the same size are the region the window has already.
        bool same = hasRegion && before == FRegionRects && box.right - box.left == FormWidth() &&
                    box.bottom - box.top == FormHeight();
        // A frame that is not painted now is painted when the new region shows it.
        bool paintLater = !FForm->Showing() || IsZoomed(wnd);
        if (!same) {
            UpdateFormRegion(paintLater);
            // For a hidden or maximized form, the frame is left to the paint the new region
            // brings.
            if (paintLater)
                return;
        }
    }
    FSkinData->Updating = false;
    HDC dc = GetWindowDC(wnd);
    if (!dc)
        return;
    int saved = SaveDC(dc);
    auto release = Finally([&] {
        RestoreDC(dc, saved);
        ReleaseDC(wnd, dc);
    });
    // A borderless but sizeable form that is not minimized gets only its edges from the cache.
    if (!HaveBorder() && (GetWindowLongA(wnd, GWL_STYLE) & WS_SIZEBOX) && !iconic)
        CopyEdgesFromCache(dc);
    else
        DrawFrameFromCache(dc);
}

void TsSkinProvider::PaintMenuBarItems() {
    TBitmap* cache = Cache();
    if (!cache || !MenuLineShown() || !FForm->HandleAllocated())
        return;
    HWND wnd = FForm->Handle();
    HMENU bar = GetMenu(wnd);
    if (!bar)
        return;
    TsSkinManager* manager = FSkinData->SkinManager();
    auto* painter = manager ? dynamic_cast<TsSkinableMenus*>(manager->SkinableMenus()) : nullptr;
    RECT window;
    // Bar rectangles come in screen coordinates and are moved into window coordinates below.
    GetWindowRect(wnd, &window);
    // The state the system gives bar items drawn with the frame: no accelerators, and its reserved bit.
    const TOwnerDrawState state = TOwnerDrawState::FromBits(ODS_NOACCEL | 0x400);
    // Each entry is drawn by the item it belongs to, wherever the bar holds it: hidden items have no entry, the
    // system puts its own entries for a maximized child around the form's, and a merged bar interleaves the active
    // child's items with the form's by their groups.
    int count = GetMenuItemCount(bar);
    for (int position = 0; position < count; ++position) {
        TMenuItem* item = BarItem(bar, static_cast<UINT>(position));
        // Entries of neither menu, and hidden items, are skipped.
        if (!item || !item->Visible())
            continue;
        RECT r;
        if (!GetMenuItemRect(wnd, bar, static_cast<UINT>(position), &r) || r.right <= r.left)
            continue;
        OffsetRect(&r, -window.left, -window.top);
        TRect place(r.left, r.top, r.right, r.bottom);
        // The skin's items are composed into the cache; an item the application draws itself draws there too.
        if (painter && painter->IsHooked(item))
            painter->ComposeLineItem(this, item, cache->Canvas(), place, state);
        else
            item->AdvancedDrawItem(cache->Canvas(), place, state, true);
    }
}

void TsSkinProvider::PaintMenuLineBackground(TBitmap* Bmp, const TRect& R, const TRect& ItemRect) {
    TBitmap* cache = Cache();
    // Without a target or a cache, the base class fills the background.
    if (!Bmp || !cache || cache->Empty()) {
        TacSkinProviderBase::PaintMenuLineBackground(Bmp, R, ItemRect);
        return;
    }
    // Under an item lies the line as it was before any item was drawn on it.
    const TRect& line = FMenuLineRect;
    // Inside the clean strip, the background comes from the strip, offset by the line's corner.
    // For example, a line from (4,30) and an item at (60,32) read the strip at (56,2). Outside the
    // strip, the current cache is copied at the same place.
    if (!FMenuLineBmp->Empty() && ItemRect.left >= line.left && ItemRect.top >= line.top &&
        ItemRect.left + R.Width() <= line.right && ItemRect.top + R.Height() <= line.bottom) {
        BitBlt(Bmp->Canvas()->Handle(), R.left, R.top, R.Width(), R.Height(), FMenuLineBmp->Canvas()->Handle(),
               ItemRect.left - line.left, ItemRect.top - line.top, SRCCOPY);
        return;
    }
    BitBlt(Bmp->Canvas()->Handle(), R.left, R.top, R.Width(), R.Height(), cache->Canvas()->Handle(), ItemRect.left,
           ItemRect.top, SRCCOPY);
}

void TsSkinProvider::EraseHandler(TMessage& Message) {
    HWND wnd = FForm->Handle();
    auto dc = reinterpret_cast<HDC>(Message.WParam);
    // A zero WParam means no DC was given; one is taken and released on exit.
    bool own = !dc;
    if (own)
        dc = GetDC(wnd);
    if (!dc)
        return;
    auto release = Finally([&] {
        if (own)
            ReleaseDC(wnd, dc);
    });
    // Updating is cleared even when the erase is skipped below.
    FSkinData->Updating = false;
    if (FAnimating || FForm->Destroying() || HiddenBehindMaximizedSibling())
        return;
    int saved = SaveDC(dc);
    // Graphic controls are clipped out so the background does not cover them. After RestoreDC, the
    // child controls are painted on the unclipped DC.
    ExcludeGraphicControls(dc, FForm, 0, 0);
    PaintForm(dc, false);
    // A cached frame has its grip in the cache, which the client shows already.
    if (FGripMode == gmRightBottom && !FSkinData->IsCached())
        PaintGripOn(dc);
    RestoreDC(dc, saved);
    PaintChildControls(FForm, dc, TPoint(0, 0));
}

void TsSkinProvider::PaintGripOn(HDC DC) {
    TsSkinManager* manager = FSkinData->SkinManager();
    TRect grip = GripRect();
    if (!manager || grip.IsEmpty())
        return;
    int index = manager->GetMaskIndex(manager->ConstData.IndexGlobalInfo, "GLOBALINFO", "GRIPIMAGE");
    // Over the client colour, which is what lies under the grip of a client painted straight to the screen.
    auto bmp = CreateBmp24(grip.Width(), grip.Height());
    FillDC(bmp->Canvas()->Handle(), TRect(0, 0, grip.Width(), grip.Height()), FormColor());
    DrawMaskGlyph(bmp.get(), TPoint(0, 0), 0, NoBackground(), manager->Masks[index], true);
    // The grip rectangle is in window coordinates, so the client offset is taken off to land on
    // the client DC.
    BitBlt(DC, grip.left - ClientOffsetX(), grip.top - ClientOffsetY(), grip.Width(), grip.Height(),
           bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TsSkinProvider::PaintHandler(TMessage& Message) {
    HWND wnd = FForm->Handle();
    PAINTSTRUCT ps{};
    auto given = reinterpret_cast<HDC>(Message.WParam);
    if (!given && PaintingHeldBack()) {
        // Taken off the queue without a picture (it would come again and again): the form is painted in full
        // once its animation is done.
        BeginPaint(wnd, &ps);
        EndPaint(wnd, &ps);
        return;
    }
    // A DC passed in WParam is used as it is; only a DC taken from BeginPaint gets EndPaint.
    HDC dc = given ? given : BeginPaint(wnd, &ps);
    auto end = Finally([&] {
        if (!given)
            EndPaint(wnd, &ps);
    });
    FSkinData->Updating = false;
    // Updating is cleared before any early return, just as in EraseHandler.
    if (FAnimating || FForm->Destroying() || !dc || HiddenBehindMaximizedSibling())
        return;
    int saved = SaveDC(dc);
    PaintForm(dc, true);
    RestoreDC(dc, saved);
    // PaintFormItself runs after RestoreDC, on the DC's original state.
    PaintFormItself(dc);
}

// --- caption covers ---

TForm* MenuLoopCover = nullptr;
// Only one menu loop cover exists at a time; this global records whose cache it shows.
TsSkinProvider* MenuLoopProvider = nullptr;

namespace {

// A borderless form the skinning leaves alone, owned by the application.
TForm* MakeCoverForm() {
    TApplication* app = Application;
    // The application owns the cover; the tag keeps the skinning away from it.
    auto* cover = new TForm(app);
    cover->SetTag(acNoSkinTag);
    cover->SetBorderStyle(bsNone);
    return cover;
}

}  // namespace

void TsSkinProvider::LockCaption(bool WholeForm) {
    if (!FForm || !FForm->HandleAllocated())
        return;
    // The caption cover is made once and reused on later locks. Its old window procedure is kept
    // so UnlockCaption can put it back.
    if (!FCaptionCover) {
        FCaptionCover = MakeCoverForm();
        FCaptionCover->OnPaint = [this](TObject* Sender) { CoverPaint(Sender); };
        FCoverOldWndProc = FCaptionCover->WindowProc();
        FCaptionCover->SetWindowProc(TWndMethod(this, &TsSkinProvider::CoverWndProc));
    }
    // The cover is hidden first, so SWP_SHOWWINDOW shows it again at its new place and size.
    FCaptionCover->SetVisible(false);
    constexpr UINT flags = SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
    HWND cover = FCaptionCover->Handle();
    int height = CaptionAreaHeight();
    if (FForm->FormStyle() == fsMDIChild) {
        // An MDI child's Left and Top are in the parent's client coordinates and are turned into
        // screen coordinates for the cover.
        POINT origin{FForm->Left() + 2, FForm->Top() + 2};
        ClientToScreen(GetParent(FForm->Handle()), &origin);
        SetWindowPos(cover, nullptr, origin.x, origin.y, FForm->Width(), height, flags);
    } else {
        RECT r;
        GetWindowRect(FForm->Handle(), &r);
        bool onTop = FForm->FormStyle() == fsStayOnTop;
        // WholeForm covers the full window height instead of just the caption area.
        if (WholeForm)
            height = r.bottom - r.top;
        // A stay-on-top form needs a topmost cover to stay above it.
        SetWindowPos(cover, onTop ? HWND_TOPMOST : HWND_TOP, r.left, r.top, r.right - r.left, height, flags);
    }
    // Shown without a redraw the cover would be an empty (black) surface until its first paint: it paints now.
    RedrawWindow(cover, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // A look at the queue hands what was painted to the screen now, not once this message is done.
    MSG pending;
    PeekMessageA(&pending, cover, 0, 0, PM_NOREMOVE);
}

void TsSkinProvider::UnlockCaption() {
    if (!FCaptionCover)
        return;
    TForm* cover = FCaptionCover;
    // The pointer is cleared before Free, so a paint during destruction finds no cover and
    // CoverPaint returns.
    FCaptionCover = nullptr;
    cover->SetWindowProc(FCoverOldWndProc);
    cover->Free();
    // What the system drew under the cover stays on screen once it goes (no frame paint follows): the skinned
    // frame comes back now.
    if (FForm && FForm->HandleAllocated() && !FForm->Destroying() && Skinned())
        RedrawFrame();
}

void TsSkinProvider::CoverWndProc(TMessage& Message) {
    // Exceptions go to the application's handler instead of leaving the window procedure.
    try {
        // Nothing but the frame's picture may show on the cover.
        if (Message.Msg == WM_ERASEBKGND) {
            Message.Result = 1;
            return;
        }
        if (FCoverOldWndProc)
            FCoverOldWndProc(Message);
    } catch (...) {
        if (TApplication* app = Application)
            app->HandleException(this);
    }
}

void TsSkinProvider::CoverPaint(TObject*) {
    if (!FCaptionCover || FCaptionCover->Destroying() || !Cache())
        return;
    // The cache is copied from its origin at the cover's size, so the cover shows the top-left of
    // the frame picture.
    BitBlt(FCaptionCover->Canvas()->Handle(), 0, 0, FCaptionCover->Width(), FCaptionCover->Height(),
           Cache()->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TsSkinProvider::ShowMenuLoopCover() {
    // A second call while a cover exists does nothing.
    if (!FForm || !FForm->HandleAllocated() || MenuLoopCover)
        return;
    MenuLoopCover = MakeCoverForm();
    MenuLoopProvider = this;
    MenuLoopCover->OnPaint = &TsSkinProvider::MenuLoopPaint;
    RECT r;
    GetWindowRect(FForm->Handle(), &r);
    // The cover is a 60-pixel strip at the window's right edge, starting one caption height below
    // the form's top, one menu height plus 3 tall.
    SetWindowPos(MenuLoopCover->Handle(), nullptr, r.right - 60, FForm->Top() + SysCaptionHeight(), 60,
                 GetSystemMetrics(SM_CYMENU) + 3, SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    RedrawWindow(MenuLoopCover->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    MSG pending;
    PeekMessageA(&pending, MenuLoopCover->Handle(), 0, 0, PM_NOREMOVE);
}

void TsSkinProvider::FreeMenuLoopCover() {
    // The globals are cleared before the cover is freed, so MenuLoopPaint finds nothing to paint
    // during destruction.
    TForm* cover = MenuLoopCover;
    MenuLoopCover = nullptr;
    MenuLoopProvider = nullptr;
    if (cover)
        cover->Free();
}

void TsSkinProvider::MenuLoopPaint(TObject*) {
    TsSkinProvider* provider = MenuLoopProvider;
    if (!MenuLoopCover || !provider || !provider->Cache() || !provider->Form())
        return;
    RECT frame, cover;
    GetWindowRect(provider->Form()->Handle(), &frame);
    GetWindowRect(MenuLoopCover->Handle(), &cover);
    // The source is the cover's offset from the window, since the cache uses window coordinates.
    // For example, a window at (100,200) and a cover at (540,222) read the cache from (440,22).
    BitBlt(MenuLoopCover->Canvas()->Handle(), 0, 0, 60, cover.bottom - cover.top,
           provider->Cache()->Canvas()->Handle(), cover.left - frame.left, cover.top - frame.top, SRCCOPY);
}
