// The skin library on a form that holds one control of every class of the class library.
#include "skin/adapters/acSBUtils.h"
#include "skin/engine/sSkinManager.h"
#include "skin/forms/acSkinLibrary.h"
#include "skin/forms/sFrameAdapter.h"
#include "skin/forms/sSkinProvider.h"
#include "tests/support/SyntheticInput.h"
#include "tests/showcase/ShowcaseFixture.h"
#include "tests/skin/FlatFormSkin.h"
#include "tests/skin/PixelTestUtils.h"
#include "tests/skin/SkinSamples.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScreenPictures.h"
#include "tests/support/TempDir.h"

#include "classlib/visual/Buttons.h"
#include "classlib/visual/ComCtrls.h"
#include "classlib/visual/ExtCtrls.h"
#include "classlib/visual/Forms.h"
#include "classlib/visual/Grids.h"
#include "classlib/visual/ListView.h"
#include "classlib/visual/Menus.h"
#include "classlib/visual/RichEdit.h"
#include "classlib/visual/StdCtrls.h"
#include "classlib/visual/TreeView.h"

#include <gtest/gtest.h>
#include <commdlg.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// What a window is while no skin is there: its procedure, the control's WindowProc and its region.
struct WindowState {
    LONG_PTR Proc = 0;
    TWndMethod Method;
    int RegionType = ERROR;
    LONG Style = 0, ExStyle = 0;
    bool operator==(const WindowState& o) const {
        return Proc == o.Proc && Method == o.Method && RegionType == o.RegionType;
    }
};

WindowState StateOf(HWND Wnd) {
    WindowState s;
    s.Proc = GetWindowLongPtrW(Wnd, GWLP_WNDPROC);
    s.Style = GetWindowLongW(Wnd, GWL_STYLE);
    s.ExStyle = GetWindowLongW(Wnd, GWL_EXSTYLE);
    if (TWinControl* c = FindControl(Wnd))
        s.Method = c->WindowProc();
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    s.RegionType = GetWindowRgn(Wnd, rgn);
    DeleteObject(rgn);
    return s;
}

BOOL CALLBACK CollectChild(HWND Wnd, LPARAM Param) {
    (*reinterpret_cast<std::map<HWND, WindowState>*>(Param))[Wnd] = StateOf(Wnd);
    return TRUE;
}

std::map<HWND, WindowState> StatesOf(const std::vector<HWND>& Tops) {
    std::map<HWND, WindowState> states;
    for (HWND top : Tops) {
        states[top] = StateOf(top);
        EnumChildWindows(top, CollectChild, reinterpret_cast<LPARAM>(&states));
    }
    return states;
}

std::string NameOf(HWND Wnd) {
    if (TWinControl* c = FindControl(Wnd))
        return std::string(c->ClassName()) + " " + c->Name();
    char cls[64] = {};
    GetClassNameA(Wnd, cls, sizeof cls);
    return std::string("window of class ") + cls;
}

// Pixels that differ between two pictures of the same size (all of them when the sizes differ).
int DifferentPixels(TBitmap* A, TBitmap* B) {
    if (A->Width() != B->Width() || A->Height() != B->Height())
        return A->Width() * A->Height();
    int n = 0;
    for (int y = 0; y < A->Height(); ++y)
        for (int x = 0; x < A->Width(); ++x)
            n += Px(A, x, y) != Px(B, x, y) ? 1 : 0;
    return n;
}

// The controls under Parent that answer skin command 7 and those that do not, by class.
void SkinnedControls(TWinControl* Parent, std::set<std::string>& Skinned, std::set<std::string>& Unskinned) {
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        auto* c = dynamic_cast<TWinControl*>(Parent->Controls(i));
        if (!c || !c->HandleAllocated())
            continue;
        bool answers = SendMessageA(c->Handle(), SM_QUORVEXCMD, MakeSkinCmd(scIsSkinned), 0) != 0;
        (answers ? Skinned : Unskinned).insert(c->ClassName());
        SkinnedControls(c, Skinned, Unskinned);
    }
}

// Classes that no adapter kind of the skin library covers: their windows stay as the class library makes them.
const std::set<std::string> kNotSkinnable = {"TScrollBar", "TUpDown", "TScrollBox"};

TEST_F(Showcase, EveryWindowIsSkinnedAndAfterTheSkinGoesEverythingIsAsBefore) {
    Repaint();
    const std::map<HWND, WindowState> before = StatesOf(Tops);
    auto plain = Shot(Form->Handle(), "showcase-unskinned");
    auto plainMdi = Shot(MdiParent->Handle(), "showcase-mdi-unskinned");

    Load("SAMPLE");
    Repaint();
    auto skinned = Shot(Form->Handle(), "showcase-sample");
    Shot(MdiParent->Handle(), "showcase-mdi-sample");
    // The forms, the MDI child and every control of a class the lists name answer as skinned.
    EXPECT_EQ(SendMessageA(Form->Handle(), SM_QUORVEXCMD, MakeSkinCmd(scIsSkinned), 0), 1);
    EXPECT_EQ(SendMessageA(MdiParent->Handle(), SM_QUORVEXCMD, MakeSkinCmd(scIsSkinned), 0), 1);
    EXPECT_EQ(SendMessageA(MdiChild->Handle(), SM_QUORVEXCMD, MakeSkinCmd(scIsSkinned), 0), 1);
    std::set<std::string> skinnedClasses, unskinnedClasses;
    SkinnedControls(Form, skinnedClasses, unskinnedClasses);
    for (const std::string& cls : unskinnedClasses)
        EXPECT_TRUE(kNotSkinnable.count(cls)) << cls << " is not skinned";
    for (const char* cls : {"TEdit", "TMemo", "TComboBox", "TListBox", "TButton", "TCheckBox", "TRadioButton",
                            "TGroupBox", "TBitBtn", "TPanel", "TTabControl", "TPageControl", "TStringGrid",
                            "TDrawGrid", "TListView", "TTreeView", "TRichEdit", "TFrame", "TToolBar", "TStatusBar"})
        EXPECT_TRUE(skinnedClasses.count(cls)) << cls;
    // The form's frame has the skin's region; its picture is not the unskinned one.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(Form->Handle(), rgn), ERROR);
    DeleteObject(rgn);
    EXPECT_GT(DifferentPixels(plain.get(), skinned.get()), plain->Width() * plain->Height() / 2);
    // The menus are drawn by the skin.
    EXPECT_TRUE(Form->Menu()->OwnerDraw());
    EXPECT_TRUE(Popup->OwnerDraw());

    // Changed at run time: the hue, another skin, the packed form of the sample skin.
    Manager->SetHueOffset(120);
    PumpMessagesFor(100);
    Repaint();
    auto hued = Shot(Form->Handle(), "showcase-sample-hue120");
    EXPECT_GT(DifferentPixels(skinned.get(), hued.get()), 1000);
    Manager->SetHueOffset(0);
    Load("FLATFORM");
    Repaint();
    Shot(Form->Handle(), "showcase-flatform");
    EXPECT_EQ(SendMessageA(Form->Handle(), SM_QUORVEXCMD, MakeSkinCmd(scIsSkinned), 0), 1);
    Load("SAMPLEPACKED");
    EXPECT_TRUE(Manager->IsPacked());
    Repaint();
    auto packed = Shot(Form->Handle(), "showcase-sample-packed");
    // The packed skin holds the same pictures as the folder.
    EXPECT_LT(DifferentPixels(skinned.get(), packed.get()), skinned->Width() * skinned->Height() / 100);

    Remove();
    Repaint();
    auto after = Shot(Form->Handle(), "showcase-removed");
    auto afterMdi = Shot(MdiParent->Handle(), "showcase-mdi-removed");
    const std::map<HWND, WindowState> now = StatesOf(Tops);
    for (auto& [wnd, state] : before) {
        ASSERT_TRUE(now.count(wnd)) << NameOf(wnd) << " is gone";
        const WindowState& s = now.at(wnd);
        EXPECT_EQ(s.Proc, state.Proc) << NameOf(wnd);
        EXPECT_TRUE(s.Method == state.Method) << NameOf(wnd);
        EXPECT_EQ(s.RegionType, state.RegionType) << NameOf(wnd);
        EXPECT_EQ(s.Style, state.Style) << NameOf(wnd);
        EXPECT_EQ(s.ExStyle, state.ExStyle) << NameOf(wnd);
        EXPECT_EQ(GetPropA(wnd, acAdapterProp), nullptr) << NameOf(wnd);
    }
    EXPECT_EQ(now.size(), before.size());
    EXPECT_EQ(DifferentPixels(plain.get(), after.get()), 0);
    EXPECT_EQ(ListView->Color(), clWindow);
    EXPECT_EQ(DifferentPixels(plainMdi.get(), afterMdi.get()), 0);
}

// A skin whose sections have text colours of their own colours the labels too; once it goes, every control has its
// own colours and fonts again and the form looks exactly as before.
TEST_F(Showcase, AfterASkinWithTextColoursOfItsOwnGoesEveryControlHasItsOwnColoursAgain) {
    Repaint();
    const TColor labelColour = GroupLabel->Font()->Color();
    const bool labelParentFont = GroupLabel->ParentFont();
    auto plain = Shot(Form->Handle(), "showcase-fonts-unskinned");
    Load("SAMPLEFONTS");
    Repaint();
    auto skinned = Shot(Form->Handle(), "showcase-fonts-sample");
    EXPECT_EQ(ColorToRGB(GroupLabel->Font()->Color()), static_cast<TColor>(SampleGlobalFontColor));
    EXPECT_GT(DifferentPixels(plain.get(), skinned.get()), plain->Width() * plain->Height() / 2);
    Remove();
    Repaint();
    auto after = Shot(Form->Handle(), "showcase-fonts-removed");
    EXPECT_EQ(GroupLabel->Font()->Color(), labelColour);
    EXPECT_EQ(GroupLabel->ParentFont(), labelParentFont);
    EXPECT_EQ(DifferentPixels(plain.get(), after.get()), 0);
}

// --- the dialogs and popup menus of the skinned program, skinned by the default manager's hook ---

TEST_F(Showcase, MessageBoxesStandardDialogsAndPopupMenusAreSkinnedThroughTheHookAndPlainWithoutTheSkin) {
    Load("SAMPLE");
    Repaint();
    HWND owner = Form->Handle();
    auto skinnedShot = [](const std::string& Name) {
        return [Name](HWND Wnd) {
            EXPECT_TRUE(GetSkinCmdBool(Wnd, scIsSkinned)) << Name;
            HRGN rgn = CreateRectRgn(0, 0, 0, 0);
            if (Name != "popup-menu") {
                EXPECT_NE(GetWindowRgn(Wnd, rgn), ERROR) << Name << " has no region of the skin";
            }
            DeleteObject(rgn);
            KeepShot(ScreenCopyOf(Wnd, clFuchsia).get(), "showcase-" + Name);
        };
    };
    EXPECT_TRUE(Probe("#32770", [&] { MessageBoxA(owner, "A skinned message box.", "Showcase", MB_OKCANCEL); },
                      skinnedShot("message-box")));
    char file[MAX_PATH] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrFilter = "Logs\0*.log\0";
    ofn.Flags = OFN_EXPLORER;
    EXPECT_TRUE(Probe("#32770", [&] { GetOpenFileNameA(&ofn); }, skinnedShot("open-dialog")));
    EXPECT_TRUE(Probe("#32770", [&] { GetSaveFileNameA(&ofn); }, skinnedShot("save-dialog")));
    COLORREF custom[16] = {};
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = owner;
    cc.lpCustColors = custom;
    EXPECT_TRUE(Probe("#32770", [&] { ChooseColorA(&cc); }, skinnedShot("colour-dialog")));
    EXPECT_TRUE(Probe("#32768", [&] { Popup->Popup(200, 200); }, skinnedShot("popup-menu")));

    // Without the skin the same box is the system's own.
    Remove();
    EXPECT_TRUE(Probe("#32770", [&] { MessageBoxA(owner, "A plain message box.", "Showcase", MB_OKCANCEL); },
                      [](HWND Wnd) {
                          EXPECT_FALSE(GetSkinCmdBool(Wnd, scIsSkinned));
                          HRGN rgn = CreateRectRgn(0, 0, 0, 0);
                          EXPECT_EQ(GetWindowRgn(Wnd, rgn), ERROR);
                          DeleteObject(rgn);
                          KeepShot(ScreenCopyOf(Wnd, clFuchsia).get(), "showcase-message-box-unskinned");
                      }));
}

}  // namespace

namespace {

LRESULT CALLBACK PlainWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

// A popup menu that the skinned form opens itself gets the skin's menu frame from the adapter of its window, though
// its items are the system's own; the same menu opened by a window that nothing skins keeps the system's frame.
TEST_F(Showcase, APopupMenuOfTheSkinnedFormWearsTheSkinsMenuFrame) {
    Load("FLATFORMPOPUP");
    Repaint();
    HMENU menu = CreatePopupMenu();
    for (const wchar_t* caption : {L"One", L"Two", L"Three"})
        AppendMenuW(menu, MF_STRING, 100, caption);
    // The frame's colour halfway down the left edge of the menu that Owner opens.
    auto frameOf = [&](HWND Owner) {
        TColor seen = clNone;
        SetForegroundWindow(Owner);
        EXPECT_TRUE(Probe("#32768", [&] { TrackPopupMenu(menu, TPM_LEFTALIGN, 300, 300, 0, Owner, nullptr); },
                          [&](HWND Wnd) {
                              RECT r;
                              GetWindowRect(Wnd, &r);
                              seen = static_cast<TColor>(ScreenPixel(r.left + 1, (r.top + r.bottom) / 2));
                              KeepShot(ScreenCopyOf(Wnd, clFuchsia).get(), "showcase-own-popup-menu");
                          }));
        return seen;
    };
    EXPECT_EQ(frameOf(Form->Handle()), static_cast<TColor>(FormSkin::PopupRing));
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"ShowcasePlainWindow";
    RegisterClassW(&wc);
    HWND plain = CreateWindowExW(0, wc.lpszClassName, L"Plain", WS_POPUP | WS_VISIBLE | WS_CAPTION, 200, 200, 300, 200,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(plain);
    PumpMessagesFor(100);
    ASSERT_FALSE(GetSkinCmdBool(plain, scIsSkinned));
    EXPECT_NE(frameOf(plain), static_cast<TColor>(FormSkin::PopupRing));
    DestroyWindow(plain);
    DestroyMenu(menu);
}

// Runs a menu loop's steps from a thread timer, one a tick; before each step and after the last it notes, for every
// menu window on the screen, the colour halfway down its left edge.
struct TMenuWalk {
    std::vector<std::function<void()>> Steps;
    size_t Next = 0;
    std::vector<std::pair<size_t, TColor>> Edges;  // the step before which it was seen, the colour
    bool Done = false;
};
TMenuWalk* CurrentWalk = nullptr;

void CALLBACK MenuWalkTick(HWND, UINT, UINT_PTR, DWORD) {
    TMenuWalk* walk = CurrentWalk;
    if (!walk || walk->Done)
        return;
    try {
        for (HWND m = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); m;
             m = FindWindowExW(nullptr, m, L"#32768", nullptr))
            if (IsWindowVisible(m)) {
                RECT r;
                GetWindowRect(m, &r);
                auto colour = static_cast<TColor>(ScreenPixel(r.left + 1, (r.top + r.bottom) / 2));
                walk->Edges.push_back({walk->Next, colour});
            }
        if (walk->Next < walk->Steps.size()) {
            walk->Steps[walk->Next++]();
        } else {
            walk->Done = true;
            EndMenu();
        }
    } catch (...) {
        walk->Done = true;
        EndMenu();
        ADD_FAILURE() << "a step of the menu walk failed";
    }
}

// Opens a menu loop by Open and walks it; the edges seen on the way.
std::vector<std::pair<size_t, TColor>> WalkMenus(const std::function<void()>& Open,
                                                 std::vector<std::function<void()>> Steps) {
    TMenuWalk walk;
    walk.Steps = std::move(Steps);
    CurrentWalk = &walk;
    UINT_PTR id = SetTimer(nullptr, 0, 300, MenuWalkTick);
    Open();
    PumpMessagesUntil([&] { return walk.Done; }, 15000);
    KillTimer(nullptr, id);
    CurrentWalk = nullptr;
    PumpMessagesFor(200);
    EXPECT_TRUE(walk.Done);
    return walk.Edges;
}

// The skinned menus draw the items of the application's own menus. A menu they do not draw (one the program makes
// by hand, an edit's own context menu) still wears the skin's frame from the adapter of its window, in every window
// of its loop: a submenu closed and opened again, too.
TEST_F(Showcase, AMenuTheSkinDoesNotDrawWearsTheSkinsFrameInEveryWindowOfItsLoop) {
    Load("FLATFORMPOPUP");
    Repaint();
    const auto ring = static_cast<TColor>(FormSkin::PopupRing);
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 101, L"Deeper");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"More");
    AppendMenuW(menu, MF_STRING, 102, L"Other");
    SetForegroundWindow(Form->Handle());
    PumpMessagesFor(200);
    auto key = [](WORD Key) { return [Key] { PressKey(Key); }; };
    // Down selects "More", right opens its submenu, left closes it, right opens it again.
    auto edges = WalkMenus([&] { TrackPopupMenu(menu, TPM_LEFTALIGN, 300, 300, 0, Form->Handle(), nullptr); },
                           {key(VK_DOWN), key(VK_RIGHT), key(VK_LEFT), key(VK_RIGHT)});
    int reopened = 0;
    for (auto [step, colour] : edges) {
        EXPECT_EQ(colour, ring) << "a menu window before step " << step;
        reopened += step == 4 ? 1 : 0;
    }
    EXPECT_EQ(edges.size(), 7u);
    EXPECT_EQ(reopened, 2);
    DestroyMenu(menu);

    // A memo's own context menu, opened by a right click.
    TMemo* memo = nullptr;
    for (int i = 0; i < Form->ControlCount() && !memo; ++i)
        memo = dynamic_cast<TMemo*>(Form->Controls(i));
    ASSERT_TRUE(memo);
    RECT r;
    GetWindowRect(memo->Handle(), &r);
    edges = WalkMenus([&] { ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2, true); }, {});
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0].second, ring);
}

}  // namespace
