// The menu painter's measures and pictures drawn into bitmaps (no menu window), and the system menu's rules and
// skin submenu.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "classlib/visual/Forms.h"
#include "classlib/visual/Menus.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/forms/sSkinMenus.h"
#include "skin/forms/acDials.h"
#include "skin/forms/sSystemMenu.h"
#include "tests/skin/FlatMenuSkin.h"
#include "tests/skin/PixelTestUtils.h"
#include "tests/support/TempDir.h"

namespace {

// A minimal skin provider whose only real work is to own a TsCommonData tied to the given manager;
// the region and message hooks do nothing, so the system menu can reach a skin manager through
// SkinData() without a skinned form.
class TUnitProvider : public TacSkinProviderBase {
    CLASS_INFO(TUnitProvider, TacSkinProviderBase)
public:
    TUnitProvider(TComponent* AOwner, TsSkinManager* Manager)
        : TacSkinProviderBase(AOwner), FData(std::make_unique<TsCommonData>(this, true)) {
        FData->SetSkinManager(Manager);
    }
    TsCommonData* SkinData() const override { return FData.get(); }
    void HandleSkinMessage(TMessage&) override {}
    void PrepareRegionRects() override {}
    void UpdateFormRegion(bool) override {}
    HRGN CreateSkinRegion(int, int) override { return nullptr; }

private:
    std::unique_ptr<TsCommonData> FData;
};

// Each test gets a fresh manager, painter and empty popup; items are measured and drawn straight
// onto bitmaps, so results can be read pixel by pixel.
class MenuPainter : public ::testing::Test {
protected:
    // Runs once per suite: both skins go into the same folder, FLATMENU with default options and
    // FLATMENUBARE with DividerV turned off, and tests switch between them by calling Load.
    static void SetUpTestSuite() {
        Dir = new TempDir;
        WriteSkinFolder(Dir->Path(), MakeFlatMenuSkin());
        FlatMenuOptions bare;
        bare.DividerV = false;
        WriteSkinFolder(Dir->Path(), MakeFlatMenuSkin("FLATMENUBARE", bare));
    }
    static void TearDownTestSuite() {
        delete Dir;
        Dir = nullptr;
    }
    // Replaces the manager, which releases the previous one, and then starts a new empty popup. A
    // failed ASSERT here leaves Load early but not the calling test.
    void Load(const std::string& Skin) {
        Manager = std::make_unique<TsSkinManager>(nullptr);
        Manager->SetSkinDirectory(Dir->Path());
        Manager->SetSkinName(Skin);
        ASSERT_TRUE(Manager->Active());
        // SkinableMenus() is cast to TsSkinableMenus because the tests call members such as
        // MeasureItem, DrawItem and ClearMenuCache on it.
        Painter = dynamic_cast<TsSkinableMenus*>(Manager->SkinableMenus());
        ASSERT_NE(Painter, nullptr);
        // Clearing the cache keeps sizes or pictures worked out under the previous skin from
        // carrying over to the new one.
        Painter->ClearMenuCache();
        Menu = std::make_unique<TPopupMenu>(nullptr);
    }
    void SetUp() override { Load("FLATMENU"); }
    // The painter pointer came from the manager, so its cache is cleared while the manager still
    // exists; the popup is released before the manager.
    void TearDown() override {
        if (Painter)
            Painter->ClearMenuCache();
        Menu.reset();
        Manager.reset();
    }
    TMenuItem* Add(const std::string& Caption) {
        auto* item = new TMenuItem(Menu.get());
        item->SetCaption(Caption);
        Menu->Items()->Add(item);
        return item;
    }
    // The 4x4 bitmap only supplies a canvas for text metrics; MeasureItem writes the width and
    // height through the two out-parameters.
    TSize Measure(TMenuItem* Item) {
        int w = 0, h = 0;
        Painter->MeasureItem(Item, Canvas->Canvas(), w, h);
        return TSize(w, h);
    }
    // Draws the item alone into a bitmap of its measured size (the popup's picture is composed without a window).
    std::unique_ptr<TBitmap> Draw(TMenuItem* Item, TOwnerDrawState State = {}) {
        // Every sibling is measured first, so the painter has seen the whole popup before the
        // single item is drawn; the background picture read later through PopupBackground depends
        // on that.
        for (int i = 0; i < Item->Parent()->Count(); ++i)
            Measure(Item->Parent()->Items(i));
        TSize size = Measure(Item);
        // The background starts black, so any pixel the painter leaves untouched stays 0x000000.
        auto bmp = MakeBmp(size.cx, size.cy, 0x000000);
        Painter->DrawItem(Item, bmp->Canvas(), TRect(0, 0, size.cx, size.cy), State);
        // GDI may batch drawing calls; GdiFlush makes sure they are finished before the test reads
        // any pixels.
        GdiFlush();
        return bmp;
    }

    static inline TempDir* Dir = nullptr;
    std::unique_ptr<TsSkinManager> Manager;
    TsSkinableMenus* Painter = nullptr;
    std::unique_ptr<TPopupMenu> Menu;
    std::unique_ptr<TBitmap> Canvas = MakeBmp(4, 4);
};

TEST_F(MenuPainter, ItemKindsMeasureAsTheirCaptionsSay) {
    TMenuItem* open = Add("Open");
    TMenuItem* line = Add("-");
    TMenuItem* divider = Add("-Tools-");
    EXPECT_EQ(MenuItemKind(open), mkNormal);
    EXPECT_EQ(MenuItemKind(line), mkSeparator);
    EXPECT_EQ(MenuItemKind(divider), mkDivText);
    EXPECT_TRUE(TsSkinableMenus::IsDivText(divider));
    EXPECT_FALSE(TsSkinableMenus::IsDivText(line));
    // A plain "-" separator is a fixed 2 pixels high, whatever the font.
    EXPECT_EQ(Measure(line).cy, 2);
    TSize normal = Measure(open);
    // Text height x 1.25 (or the 16-pixel glyph) plus twice the margin; two glyph widths, three margins and the
    // spacing around the text.
    int text = static_cast<int>(std::nearbyint(Canvas->Canvas()->TextHeight("W") * 1.25));
    // For example, a TextHeight of 13 gives 16.25, which rounds to 16; max(16, 16) + 4 = 20.
    EXPECT_EQ(normal.cy, std::max(text, 16) + 4);
    // The lower bound is 2 * 16 + 3 * 2 + 6 = 44 pixels, before the caption's own width is added.
    EXPECT_GT(normal.cx, 2 * 16 + 3 * 2 + 6);
    open->SetShortCut(ShortCut('O', TShiftState{ssCtrl}));
    // A shortcut such as Ctrl+O adds its text to the row, so the measured width has to grow.
    EXPECT_GT(Measure(open).cx, normal.cx);
}

TEST_F(MenuPainter, TheExtraLineShowsTheDefaultCaptionUnlessTheMenuHasColumnsOrChoosesSkins) {
    Manager->MenuSupport()->SetUseExtraLine(true);
    const TColor fontColour = 0x00246813;
    Manager->MenuSupport()->ExtraLineFont()->SetColor(fontColour);
    TMenuItem* first = Add("First");
    Add("Second");
    TSize with = Measure(first);
    // With the extra line switched on and no handler, measuring the popup sets the strip to 32
    // pixels.
    EXPECT_EQ(Painter->ExtraLineWidth(), 32);
    // Without a handler the strip carries the default caption in the colour of the extra line's font, not in the
    // section's.
    auto bmp = Draw(first);
    TBitmap* popup = Painter->PopupBackground();
    ASSERT_NE(popup, nullptr);
    int border = Painter->SkinBorderWidth();
    EXPECT_EQ(border, MenuFrameWidth);
    // A point just inside the frame, at (border + 2, border + 1), lies in the strip and takes the
    // EXTRALINE section colour.
    EXPECT_EQ(Px(popup, border + 2, border + 1), Opaque(MenuSkinColor("EXTRALINE")));
    // The caption pixels are counted only in the strip's columns, from border to border + 32,
    // across the full inner height.
    int caption = CountPx(
        popup, [&](TColor p) { return p == Opaque(fontColour); }, border, border, border + 32,
        popup->Height() - border);
    EXPECT_GT(caption, 20);
    EXPECT_EQ(CountPx(popup, [](TColor p) { return p == Opaque(MenuFontColor("EXTRALINE")); }), 0);
    // A second column: no extra width.
    Painter->ClearMenuCache();
    Add("Third")->SetBreak(mbBreak);
    // Once a break starts a second column, the popup no longer adds the strip, so the width is 32
    // pixels smaller.
    EXPECT_EQ(Measure(first).cx, with.cx - 32);
    // A handler may hide the line.
    Menu = std::make_unique<TPopupMenu>(nullptr);
    Painter->ClearMenuCache();
    int asked = 0;
    Manager->OnGetMenuExtraLineData = [&](TMenuItem*, std::string&, std::string& Caption, std::unique_ptr<TBitmap>&,
                                          bool& Visible) {
        ++asked;
        Caption = "Br&imlet";
        Visible = false;
    };
    TMenuItem* hidden = Add("Hidden");
    Measure(hidden);
    Measure(hidden);
    EXPECT_EQ(asked, 1);  // once per popup
    EXPECT_EQ(Painter->ExtraLineWidth(), 0);
    // The skin-selection menu is never asked.
    Menu = std::make_unique<TPopupMenu>(nullptr);
    Painter->ClearMenuCache();
    TMenuItem* skins = Add("Available skins");
    // The name SkinSelectItem marks the skin-selection menu, which the test shows is never offered
    // to the handler.
    skins->SetName("SkinSelectItem");
    Measure(skins);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Painter->ExtraLineWidth(), 0);
}

TEST_F(MenuPainter, AnExtraLineWiderThanThePopupWritesNothingOutsideIt) {
    Manager->MenuSupport()->SetUseExtraLine(true);
    // Columns: the popup does not grow by the strip, which is far wider than the popup.
    Manager->MenuSupport()->SetExtraLineWidth(2000);
    const TColor fontColour = 0x00246813;
    Manager->MenuSupport()->ExtraLineFont()->SetColor(fontColour);
    TMenuItem* first = Add("First");
    Add("Second")->SetBreak(mbBreak);
    Draw(first);
    TBitmap* popup = Painter->PopupBackground();
    ASSERT_NE(popup, nullptr);
    // The popup stays far narrower than the 2000-pixel strip.
    ASSERT_LT(popup->Width(), 1000);
    // The caption would start beyond the popup's right edge: none of it lands in the picture.
    EXPECT_EQ(CountPx(popup, [&](TColor p) { return p == Opaque(fontColour); }), 0);
    // The middle of the popup is still painted in the strip colour; only the caption is left out.
    EXPECT_EQ(Px(popup, popup->Width() / 2, popup->Height() / 2), Opaque(MenuSkinColor("EXTRALINE")));
}

TEST_F(MenuPainter, SeparatorsAndDividersTakeTheirSectionsAndWhiteOverGreyWithoutDividerV) {
    Add("Open");
    TMenuItem* line = Add("-");
    TMenuItem* divider = Add("-Tools-");
    auto sep = Draw(line);
    // A separator line is drawn from the DIVIDERV section, and a "-Tools-" divider uses the
    // TOOLBAR section and its font colour.
    EXPECT_GT(CountColor(sep.get(), Opaque(MenuSkinColor("DIVIDERV"))), 20);
    auto div = Draw(divider);
    EXPECT_GT(CountColor(div.get(), Opaque(MenuSkinColor("TOOLBAR"))), 100);
    EXPECT_GT(CountColor(div.get(), Opaque(MenuFontColor("TOOLBAR"))), 5);

    // The old popup goes first, so its items are released before Load replaces the manager.
    Menu.reset();
    Load("FLATMENUBARE");
    Add("Open");
    line = Add("-");
    sep = Draw(line);
    EXPECT_EQ(CountColor(sep.get(), Opaque(MenuSkinColor("DIVIDERV"))), 0);
    // Six pixels in from the right edge, the bare skin's separator shows white on row 0 and grey
    // on row 1.
    int x = sep->Width() - 6;
    EXPECT_EQ(Px(sep.get(), x, 0), static_cast<TColor>(0xFFFFFF));
    EXPECT_EQ(Px(sep.get(), x, 1), static_cast<TColor>(0x808080));
}

TEST_F(MenuPainter, ADisabledItemIsFadedAndTheDrawEventFollows) {
    Add("Open");
    TMenuItem* off = Add("Off");
    off->SetEnabled(false);
    int drawn = 0;
    // Draw measures the siblings as well, but the counter counts only calls for the disabled item.
    Painter->OnDrawItem = [&](TMenuItem* Item, TCanvas*, TRect, TOwnerDrawState) { drawn += Item == off; };
    auto bmp = Draw(off);
    // No pixel keeps the normal MENUITEM font colour, which shows the caption was drawn in a faded
    // colour instead.
    EXPECT_EQ(CountColor(bmp.get(), Opaque(MenuFontColor("MENUITEM"))), 0);
    EXPECT_EQ(drawn, 1);
    Painter->OnDrawItem = nullptr;
}

// --- the system menu ---

class SystemMenu : public ::testing::Test {
protected:
    // The form owns the provider, so TearDown only frees the form. The provider starts with no
    // skin manager, and the menu is told which form it serves.
    void SetUp() override {
        Form = new TForm(nullptr);
        Provider = new TUnitProvider(Form, nullptr);
        Menu = new TsSystemMenu(Provider);
        Menu->Form = Form;
    }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
    TUnitProvider* Provider = nullptr;
    TsSystemMenu* Menu = nullptr;
};

TEST_F(SystemMenu, TheItemsFollowTheFormsBorderAndState) {
    // The built menu has seven items, and the sixth one, at index 5, is a separator line.
    EXPECT_EQ(Menu->Name(), "SysMenu");
    ASSERT_EQ(Menu->Items()->Count(), 7);
    EXPECT_EQ(Menu->ItemClose->ShortCut(), 32883);
    EXPECT_EQ(Menu->ItemRestore->Tag(), SC_RESTORE);
    EXPECT_TRUE(Menu->Items()->Items(5)->IsLine());
    // A dialog border keeps only the move and close items visible.
    Form->SetBorderStyle(bsDialog);
    Menu->UpdateItems();
    EXPECT_FALSE(Menu->ItemRestore->Visible());
    EXPECT_FALSE(Menu->ItemMinimize->Visible());
    EXPECT_FALSE(Menu->ItemMaximize->Visible());
    EXPECT_FALSE(Menu->ItemSize->Visible());
    EXPECT_TRUE(Menu->ItemMove->Visible());
    EXPECT_TRUE(Menu->ItemClose->Visible());

    Form->SetBorderStyle(bsSizeable);
    // When the form is maximized, maximize and move are disabled, while restore and size stay
    // enabled.
    Form->SetWindowState(wsMaximized);
    Menu->UpdateItems();
    EXPECT_FALSE(Menu->ItemMaximize->Enabled());
    EXPECT_TRUE(Menu->ItemRestore->Enabled());
    EXPECT_FALSE(Menu->ItemMove->Enabled());
    EXPECT_TRUE(Menu->ItemSize->Enabled());
    // Without a close button the menu has neither close, restore, minimize nor maximize.
    Form->SetBorderIcons(TBorderIcons{});
    Menu->UpdateItems();
    EXPECT_FALSE(Menu->ItemClose->Visible());
    EXPECT_FALSE(Menu->ItemRestore->Visible());
    EXPECT_FALSE(Menu->ItemMaximize->Visible());
}

// 44 numbered skins and one whose name holds an ampersand give 45 entries; each folder holds only
// an Options.dat with its version header.
TEST_F(SystemMenu, TheSkinSubmenuListsEverySkinInColumnsOfTwentyAndChoosesWithoutAmpersands) {
    TempDir dir;
    for (int i = 0; i < 44; ++i) {
        char name[16];
        snprintf(name, sizeof name, "Skin%02d", i);
        WriteSkinFolder(dir.Path(), SampleSkin{name, {{"Options.dat", "[GLOBALINFO]\r\nVERSION=6.0\r\n"}}});
    }
    WriteSkinFolder(dir.Path(), SampleSkin{"Dark&Blue", {{"Options.dat", "[GLOBALINFO]\r\nVERSION=6.0\r\n"}}});
    auto manager = std::make_unique<TsSkinManager>(nullptr);
    manager->SetSkinDirectory(dir.Path());
    manager->SetSkinName("Skin03");
    Provider->SkinData()->SetSkinManager(manager.get());
    // The submenu is put at the front of the menu, followed by a separator line.
    Menu->MakeSkinItems();
    TMenuItem* skins = Menu->Items()->Items(0);
    EXPECT_EQ(skins->Name(), "SkinSelectItem");
    EXPECT_EQ(skins->Caption(), "Available skins");
    EXPECT_TRUE(Menu->Items()->Items(1)->IsLine());
    ASSERT_EQ(skins->Count(), 45);
    for (int i = 0; i < 45; ++i) {
        TMenuItem* item = skins->Items(i);
        EXPECT_EQ(item->Name(), "SkinSelectItem" + std::to_string(i));
        EXPECT_TRUE(item->RadioItem());
        // A column break falls at items 20 and 40, which gives columns of 20, 20 and 5.
        EXPECT_EQ(item->Break() == mbBreak, i == 20 || i == 40) << i;
        // Only the skin the manager currently has loaded is checked.
        EXPECT_EQ(item->Checked(), item->Caption() == "Skin03") << i;
    }
    // Built again, it replaces itself.
    Menu->MakeSkinItems();
    // Nine items means the original 7 plus one submenu and one line, so the second build replaced
    // the first instead of adding to it.
    EXPECT_EQ(Menu->Items()->Count(), 9);
    skins = Menu->Items()->Items(0);
    ASSERT_EQ(skins->Count(), 45);
    // The item is found by the name without its ampersand, while its caption keeps the ampersand.
    TMenuItem* dark = skins->Find("DarkBlue");
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(dark->Caption(), "Dark&Blue");
    dark->Click();
    // Clicking the item chooses the skin by the name without the ampersand.
    EXPECT_EQ(manager->SkinName(), "DarkBlue");
    // The local manager is destroyed when the test body ends, but the provider lives on until
    // TearDown, so it is unhooked here.
    Provider->SkinData()->SetSkinManager(nullptr);
}

// Notes the system commands that reach a window.
struct Spy {
    // Records the wParam of each WM_SYSCOMMAND and stops it there, and hands every other message
    // to the window's original procedure. The state is static because a window procedure has no
    // object to hold it.
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_SYSCOMMAND) {
            Last = w;
            return 0;
        }
        return CallWindowProcA(Old, h, m, w, l);
    }
    static inline WNDPROC Old = nullptr;
    static inline WPARAM Last = 0;
};

TEST(DialogSystemMenu, TheItemsFollowTheDialogsKindAndStoredStyle) {
    TacSystemMenu menu(nullptr);
    ASSERT_EQ(menu.Items()->Count(), 7);
    // A hidden popup STATIC window stands in for the dialog that receives the menu's commands.
    HWND wnd = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    menu.DlgWnd = wnd;
    // A plain dialog with a system menu only: move and close.
    menu.Kind = 0;
    menu.StoredStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    menu.UpdateItems();
    EXPECT_FALSE(menu.miRestore->Visible());
    EXPECT_FALSE(menu.miSize->Visible());
    EXPECT_FALSE(menu.miMinimize->Visible());
    EXPECT_FALSE(menu.miMaximize->Visible());
    EXPECT_TRUE(menu.miMove->Visible());
    EXPECT_TRUE(menu.miClose->Visible());
    // A sizeable window of kind 1 with both boxes, not zoomed: restore shown but disabled, size disabled by kind.
    menu.Kind = 1;
    // WS_OVERLAPPEDWINDOW includes the sizing frame and both the minimize and maximize boxes.
    menu.StoredStyle = WS_OVERLAPPEDWINDOW;
    menu.UpdateItems();
    EXPECT_TRUE(menu.miRestore->Visible());
    EXPECT_FALSE(menu.miRestore->Enabled());
    EXPECT_FALSE(menu.miSize->Enabled());
    EXPECT_TRUE(menu.miMaximize->Enabled());
    EXPECT_TRUE(menu.miMinimize->Enabled());
    // The commands go to the dialog window.
    Spy::Old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Spy::Proc)));
    menu.miClose->Click();
    EXPECT_EQ(Spy::Last, static_cast<WPARAM>(SC_CLOSE));
    SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Spy::Old));
    DestroyWindow(wnd);
}

TEST(DialogSystemMenu, MaximizeAndRestoreLeaveTheItemsFollowingTheNewState) {
    TacSystemMenu menu(nullptr);
    HWND wnd = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 200, 150, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    menu.DlgWnd = wnd;
    // A visible window is used here because maximizing and restoring actually change it, and
    // IsZoomed checks that.
    menu.Kind = 3;
    menu.StoredStyle = WS_OVERLAPPEDWINDOW;
    menu.UpdateItems();
    ASSERT_TRUE(menu.miMaximize->Enabled());
    // The click maximizes the real window, and the items update to match without another call to
    // UpdateItems.
    menu.miMaximize->Click();
    EXPECT_TRUE(IsZoomed(wnd));
    EXPECT_FALSE(menu.miMaximize->Enabled());
    EXPECT_TRUE(menu.miRestore->Enabled());
    EXPECT_FALSE(menu.miMove->Enabled());
    menu.miRestore->Click();
    EXPECT_FALSE(IsZoomed(wnd));
    EXPECT_TRUE(menu.miMaximize->Enabled());
    EXPECT_FALSE(menu.miRestore->Enabled());
    DestroyWindow(wnd);
}

}  // namespace
