// Skin objects let go of while they run, on provider-skinned forms with the class lists an application fills: the
// skin removed or changed by a control's own click, an adapted control's window rebuilt by its setters, the skin
// removed from inside a skinned standard dialog, and handlers of the removal that ask for the skin again. The debug
// build stops the program when an adapter is freed under a running call, so each case that returns has kept that.
#include "skin/adapters/acSBUtils.h"
#include "skin/engine/sSkinManager.h"
#include "skin/forms/acSkinLibrary.h"
#include "skin/forms/sSkinProvider.h"
#include "tests/showcase/ShowcaseForms.h"
#include "tests/skin/FlatFormSkin.h"
#include "tests/skin/PixelTestUtils.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScreenPictures.h"
#include "tests/support/SyntheticInput.h"
#include "tests/support/TempDir.h"

#include "classlib/visual/Buttons.h"
#include "classlib/visual/ComCtrls.h"
#include "classlib/visual/ExtCtrls.h"
#include "classlib/visual/Forms.h"
#include "classlib/visual/Grids.h"
#include "classlib/visual/ListView.h"
#include "classlib/visual/StdCtrls.h"
#include "classlib/visual/TreeView.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class TfrmLifetime : public TForm {
    CLASS_INFO(TfrmLifetime, TForm)
public:
    using TForm::TForm;
};

// A control of the program that skins itself (it answers skin command 7) and hears the removal of the skin.
class TRemovalListener : public TPanel {
    CLASS_INFO(TRemovalListener, TPanel)
public:
    using TPanel::TPanel;
    std::function<void()> OnRemoval;

protected:
    void WndProc(TMessage& Message) override {
        if (Message.Msg == SM_QUORVEXCMD && SkinCmdOf(Message.WParam) == scIsSkinned) {
            Message.Result = 1;
            return;
        }
        if (Message.Msg == SM_QUORVEXCMD && SkinCmdOf(Message.WParam) == scRemoveSkin && OnRemoval)
            OnRemoval();
        TPanel::WndProc(Message);
    }
};

// What a control is while no skin is there: its WindowProc, and no adapter on its window.
struct ControlState {
    TWndMethod Method;
};

void CollectControls(TWinControl* Parent, std::map<TWinControl*, ControlState>& States) {
    for (int i = 0; i < Parent->ControlCount(); ++i)
        if (auto* c = dynamic_cast<TWinControl*>(Parent->Controls(i))) {
            States[c] = {c->WindowProc()};
            CollectControls(c, States);
        }
}

bool Answers(TWinControl* Control) {
    return Control->HandleAllocated() && GetSkinCmdBool(Control->Handle(), scIsSkinned);
}

class AdapterLifetime : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        StartSkinLibrary();
        Dir = new TempDir;
        WriteShowcaseSkins(Dir->Path());
    }
    static void TearDownTestSuite() {
        delete Dir;
        Dir = nullptr;
    }

    void SetUp() override {
        ParkPointer();
        Manager = std::make_unique<TsSkinManager>(nullptr);
        Manager->SetSkinDirectory(Dir->Path());
        SetShowcaseClassLists(Manager.get());
        Form = new TfrmLifetime(Application.Get());
        Form->SetPosition(poDesigned);
        Form->SetBounds(40, 40, 600, 440);
        Form->SetCaption("Lifetime");
    }
    void TearDown() override {
        if (Form)
            Form->Free();
        Form = nullptr;
        Manager.reset();
        PumpMessagesFor(50);
        EXPECT_EQ(TacMainWnd::LiveCount(), 0) << "adapters left after the form and the manager went";
    }

    template <class C>
    C* Add(TWinControl* Parent, int Left, int Top, int Width, int Height) {
        auto* c = new C(Form);
        c->SetName(std::string("c") + std::to_string(++Counter));
        c->SetParent(Parent);
        c->SetBounds(Left, Top, Width, Height);
        return c;
    }
    // The form shown with its provider, the foreground window; skinned and unskinned once, so that what the
    // provider keeps between skins (the adapters left then) is counted in Unskinned.
    void Show() {
        auto* provider = new TsSkinProvider(Form);
        Provider = provider;
        provider->AfterConstruction();
        Form->AfterConstruction();
        Form->Show();
        SetForegroundWindow(Form->Handle());
        PumpMessagesFor(200);
        Plain.clear();
        CollectControls(Form, Plain);
        Load("SAMPLE");
        Manager->SetActive(false);
        PumpMessagesFor(50);
        Unskinned = TacMainWnd::LiveCount();
    }
    void Load(const std::string& Name) {
        Manager->SetSkinName(Name);
        Manager->SetActive(true);
        ASSERT_TRUE(Manager->Active()) << Name;
        PumpMessagesFor(100);
    }
    // Every control is as it was before the skin came: its WindowProc, no adapter on its window.
    void ExpectAsBefore(const std::string& What) {
        for (auto& [control, state] : Plain) {
            EXPECT_TRUE(control->WindowProc() == state.Method) << What << ": " << control->ClassName();
            if (control->HandleAllocated()) {
                EXPECT_EQ(GetPropA(control->Handle(), acAdapterProp), nullptr) << What << ": " << control->ClassName();
            }
        }
    }
    // A click at the middle, or Aside from it: two clicks at one place would make a double click.
    void Click(TControl* Control, bool Aside = false) {
        int x = Aside ? Control->Width() * 3 / 4 : Control->Width() / 2;
        TPoint p = Control->ClientToScreen(TPoint(x, Control->Height() / 2));
        ClickAt(p.x, p.y);
    }

    static inline TempDir* Dir = nullptr;
    std::unique_ptr<TsSkinManager> Manager;
    TfrmLifetime* Form = nullptr;
    TsSkinProvider* Provider = nullptr;
    std::map<TWinControl*, ControlState> Plain;
    int Unskinned = 0;
    int Counter = 0;
};

TEST_F(AdapterLifetime, AControlsOwnClickRemovesOrChangesTheSkinUnderItsRunningAdapter) {
    auto* button = Add<TButton>(Form, 10, 10, 90, 26);
    auto* bitBtn = Add<TBitBtn>(Form, 110, 10, 90, 26);
    auto* check = Add<TCheckBox>(Form, 210, 10, 90, 22);
    auto* radio = Add<TRadioButton>(Form, 310, 10, 90, 22);
    // A radio button clicks only while it is off: the change is clicked on another.
    auto* radio2 = Add<TRadioButton>(Form, 410, 10, 90, 22);
    auto* panel = Add<TPanel>(Form, 10, 50, 180, 80);
    auto* inPanel = Add<TButton>(panel, 10, 10, 90, 26);
    auto* group = Add<TGroupBox>(Form, 200, 50, 180, 80);
    auto* inGroup = Add<TButton>(group, 10, 25, 90, 26);
    auto* pages = Add<TPageControl>(Form, 10, 140, 300, 140);
    auto* sheet = new TTabSheet(Form);
    sheet->SetPageControl(pages);
    sheet->SetCaption("Sheet");
    auto* onSheet = Add<TButton>(sheet, 10, 10, 90, 26);
    auto* bar = Add<TToolBar>(Form, 0, 0, 100, 26);
    bar->SetAlign(alBottom);
    auto* tool = new TToolButton(Form);
    tool->SetParent(bar);
    tool->SetCaption("Tool");
    for (TControl* c : std::vector<TControl*>{button, bitBtn, check, radio, radio2, inPanel, inGroup, onSheet})
        c->SetCaption("Click");
    // The other adapted classes answer a click too.
    auto* plainPanel = Add<TPanel>(Form, 320, 140, 80, 40);
    auto* plainGroup = Add<TGroupBox>(Form, 410, 140, 80, 40);
    auto* edit = Add<TEdit>(Form, 500, 140, 80, 22);
    auto* memo = Add<TMemo>(Form, 320, 190, 80, 40);
    auto* view = Add<TListView>(Form, 500, 190, 80, 60);
    auto* tree = Add<TTreeView>(Form, 320, 260, 80, 60);
    Show();
    pages->SetActivePage(sheet);
    const std::vector<TControl*> clicked = {button,     bitBtn,     check, radio, inPanel, inGroup, onSheet,
                                            tool,       plainPanel, plainGroup, edit, memo, view, tree};
    for (TControl* control : clicked) {
        TControl* changer = control == radio ? radio2 : control;
        const std::string name = std::string(control->ClassName()) + " on a " + control->Parent()->ClassName();
        // The usual "skin off" button.
        Load("SAMPLE");
        bool ran = false;
        control->OnClick = [&](TObject*) {
            ran = true;
            Manager->SetActive(false);
        };
        Click(control);
        EXPECT_TRUE(PumpMessagesUntil([&] { return ran; })) << name;
        PumpMessagesFor(50);
        EXPECT_FALSE(Manager->Active()) << name;
        ExpectAsBefore(name + " removing the skin");
        EXPECT_EQ(TacMainWnd::LiveCount(), Unskinned) << name;

        // And one that changes it: the control is skinned by the new skin.
        Load("SAMPLE");
        ran = false;
        changer->OnClick = [&](TObject*) {
            ran = true;
            Manager->SetSkinName("FLATFORM");
        };
        Click(changer, true);
        EXPECT_TRUE(PumpMessagesUntil([&] { return ran; })) << name;
        PumpMessagesFor(50);
        EXPECT_EQ(Manager->SkinName(), "FLATFORM") << name;
        if (auto* windowed = dynamic_cast<TWinControl*>(changer)) {
            EXPECT_TRUE(Answers(windowed)) << name << " after the change";
        }
        control->OnClick = nullptr;
        changer->OnClick = nullptr;
        Manager->SetActive(false);
        PumpMessagesFor(50);
        ExpectAsBefore(name + " after the changed skin went");
    }

    // The focus coming to a button whose OnEnter turns the skin off: the adapter notes the focus after the call.
    for (TButton* entered : {button, inPanel}) {
        Load("SAMPLE");
        plainPanel->SetFocus();
        PumpMessagesFor(30);
        bool ran = false;
        entered->OnEnter = [&](TObject*) {
            ran = true;
            Manager->SetActive(false);
        };
        Click(entered);
        EXPECT_TRUE(PumpMessagesUntil([&] { return ran; })) << entered->Parent()->ClassName();
        entered->OnEnter = nullptr;
        PumpMessagesFor(50);
        EXPECT_FALSE(Manager->Active());
        ExpectAsBefore("a button's OnEnter removing the skin");
    }
    ParkPointer();
}

// Each setter makes the control's window anew while the adapter is inside the call that does it.
TEST_F(AdapterLifetime, SettersThatRebuildAnAdaptedControlsWindowKeepItSkinned) {
    auto* bar = Add<TToolBar>(Form, 0, 0, 100, 26);
    bar->SetAlign(alTop);
    auto* tool = new TToolButton(Form);
    tool->SetParent(bar);
    tool->SetCaption("Tool");
    auto* view = Add<TListView>(Form, 10, 40, 200, 80);
    view->SetViewStyle(vsReport);
    view->Columns()->Add()->SetCaption("Column");
    view->Items()->Add()->SetCaption("Item");
    auto* combo = Add<TComboBox>(Form, 220, 40, 120, 22);
    auto* check = Add<TCheckBox>(Form, 350, 40, 100, 22);
    auto* radio = Add<TRadioButton>(Form, 460, 40, 100, 22);
    auto* panel = Add<TPanel>(Form, 10, 130, 120, 60);
    auto* edit = Add<TEdit>(Form, 140, 130, 120, 22);
    auto* memo = Add<TMemo>(Form, 270, 130, 120, 60);
    auto* list = Add<TListBox>(Form, 400, 130, 120, 60);
    list->Items()->Add("Line");
    auto* grid = Add<TStringGrid>(Form, 10, 200, 200, 80);
    auto* tree = Add<TTreeView>(Form, 220, 200, 150, 80);
    tree->Items()->Add(nullptr, "Node");
    auto* status = Add<TStatusBar>(Form, 0, 0, 100, 20);
    status->SetAlign(alBottom);
    Show();
    Load("SAMPLE");

    const std::vector<std::pair<std::string, std::function<TWinControl*()>>> setters = {
        {"TToolBar::SetFlat", [&] { bar->SetFlat(!bar->Flat()); return bar; }},
        {"TToolBar::SetList", [&] { bar->SetList(!bar->List()); return bar; }},
        {"TListView::SetViewStyle", [&] { view->SetViewStyle(vsList); return view; }},
        {"TListView::SetViewStyle back", [&] { view->SetViewStyle(vsReport); return view; }},
        {"TListView::SetBorderStyle", [&] { view->SetBorderStyle(bsNone); return view; }},
        {"TListView::SetHideSelection", [&] { view->SetHideSelection(false); return view; }},
        {"TComboBox::SetStyle", [&] { combo->SetStyle(csDropDownList); return combo; }},
        {"TCheckBox::SetAlignment", [&] { check->SetAlignment(lrLeft); return check; }},
        {"TRadioButton::SetAlignment", [&] { radio->SetAlignment(lrLeft); return radio; }},
        {"TPanel::SetBorderStyle", [&] { panel->SetBorderStyle(bsSingle); return panel; }},
        {"TEdit::SetBorderStyle", [&] { edit->SetBorderStyle(bsNone); return edit; }},
        {"TEdit::SetPasswordChar", [&] { edit->SetPasswordChar('*'); return edit; }},
        {"TMemo::SetScrollBars", [&] { memo->SetScrollBars(ssBoth); return memo; }},
        {"TMemo::SetWordWrap", [&] { memo->SetWordWrap(false); return memo; }},
        {"TListBox::SetSorted", [&] { list->SetSorted(true); return list; }},
        {"TListBox::SetBorderStyle", [&] { list->SetBorderStyle(bsNone); return list; }},
        {"TStringGrid::SetScrollBars", [&] { grid->SetScrollBars(ssNone); return grid; }},
        {"TStringGrid::SetBorderStyle", [&] { grid->SetBorderStyle(bsNone); return grid; }},
        {"TTreeView::SetBorderStyle", [&] { tree->SetBorderStyle(bsNone); return tree; }},
        {"TStatusBar::SetSizeGrip", [&] { status->SetSizeGrip(!status->SizeGrip()); return status; }},
    };
    for (auto& [name, set] : setters) {
        TWinControl* control = set();
        PumpMessagesFor(30);
        EXPECT_TRUE(Answers(control)) << name << ": the rebuilt window is skinned";
    }
    Manager->SetActive(false);
    PumpMessagesFor(50);
    ExpectAsBefore("the rebuilt controls without the skin");
}

// A skin changed while it is on leaves every adapted control as loading that skin afresh does: the edits, memos,
// list and tree views show the new skin's "EDIT" colour as much as after a fresh load, and the button, whose section
// the new skin lacks, keeps nothing of the old skin's button; whether the change comes from the program's code or
// from a button's own click.
TEST_F(AdapterLifetime, AChangedSkinLooksAsTheSameSkinLoadedFresh) {
    auto* button = Add<TButton>(Form, 10, 10, 90, 26);
    button->SetCaption("Change");
    auto* edit = Add<TEdit>(Form, 10, 50, 120, 22);
    auto* memo = Add<TMemo>(Form, 140, 50, 120, 60);
    auto* list = Add<TListBox>(Form, 270, 50, 120, 60);
    auto* view = Add<TListView>(Form, 10, 130, 180, 80);
    auto* tree = Add<TTreeView>(Form, 200, 130, 180, 80);
    auto* combo = Add<TComboBox>(Form, 400, 50, 120, 22);
    auto* grid = Add<TStringGrid>(Form, 10, 220, 200, 100);
    const std::vector<TWinControl*> looked = {edit, memo, list, view, tree, combo, grid};
    Show();
    // The "EDIT" pixels of each control as the screen shows it, and the old button's pixels of the button, with the
    // focus on the button and the pointer away from them all.
    auto pictures = [&] {
        button->SetFocus();
        ParkPointer();
        PumpMessagesFor(150);
        std::map<TWinControl*, int> counts;
        for (TWinControl* control : looked) {
            auto shot = ScreenCopyOf(control->Handle());
            counts[control] = CountOf(shot.get(), FormSkin::Edit);
        }
        auto shot = ScreenCopyOf(button->Handle());
        for (SampleColor state : SampleButtonStates)
            counts[button] += CountOf(shot.get(), state);
        return counts;
    };

    Load("FLATFORM");
    const std::map<TWinControl*, int> fresh = pictures();
    KeepShot(ScreenCopyOf(Form->Handle()).get(), "skin-loaded-fresh");
    Manager->SetActive(false);
    PumpMessagesFor(50);
    for (TWinControl* control : looked)
        EXPECT_GT(fresh.at(control), 0) << control->ClassName() << " skinned by a fresh load";

    auto expectAsFresh = [&](const std::string& How) {
        EXPECT_EQ(Manager->SkinName(), "FLATFORM") << How;
        const std::map<TWinControl*, int> changed = pictures();
        KeepShot(ScreenCopyOf(Form->Handle()).get(), "skin-changed " + How);
        for (TWinControl* control : looked) {
            EXPECT_TRUE(Answers(control)) << control->ClassName() << " " << How;
            EXPECT_EQ(changed.at(control), fresh.at(control)) << control->ClassName() << " " << How;
        }
        EXPECT_EQ(changed.at(button), fresh.at(button)) << "the old skin's button " << How;
        Manager->SetActive(false);
        PumpMessagesFor(50);
        ExpectAsBefore("the changed skin removed after a change " + How);
    };

    Load("SAMPLE");
    Manager->SetSkinName("FLATFORM");
    expectAsFresh("from the program's code");

    Load("SAMPLE");
    bool ran = false;
    button->OnClick = [&](TObject*) {
        ran = true;
        Manager->SetSkinName("FLATFORM");
    };
    Click(button);
    EXPECT_TRUE(PumpMessagesUntil([&] { return ran; }));
    button->OnClick = nullptr;
    expectAsFresh("from a button's click");
}

// --- the skin removed from inside a skinned standard dialog ---

// A thread timer that runs Step with the tick's number inside whatever modal loop the test opens, until it answers
// false.
struct TickSteps {
    std::function<bool(int)> Step;
    int Tick = 0;
    bool Done = false;
};
TickSteps* CurrentSteps = nullptr;

void CALLBACK StepTick(HWND, UINT, UINT_PTR, DWORD) {
    try {
        if (CurrentSteps && !CurrentSteps->Done && !CurrentSteps->Step(++CurrentSteps->Tick))
            CurrentSteps->Done = true;
    } catch (...) {
        ADD_FAILURE() << "a step inside the modal loop failed";
    }
}

void RunWithSteps(const std::function<void()>& Open, const std::function<bool(int)>& Step) {
    TickSteps steps{Step};
    CurrentSteps = &steps;
    UINT_PTR id = SetTimer(nullptr, 0, 30, StepTick);
    Open();
    KillTimer(nullptr, id);
    CurrentSteps = nullptr;
}

struct FindWindowOfClass {
    const char* Class;
    HWND Found = nullptr;
};

BOOL CALLBACK FindVisibleOfClass(HWND Wnd, LPARAM Param) {
    auto* f = reinterpret_cast<FindWindowOfClass*>(Param);
    char name[64] = {};
    GetClassNameA(Wnd, name, sizeof name);
    if (IsWindowVisible(Wnd) && lstrcmpA(name, f->Class) == 0) {
        f->Found = Wnd;
        return FALSE;
    }
    return TRUE;
}

HWND FindVisible(const char* Class) {
    FindWindowOfClass find{Class};
    EnumThreadWindows(GetCurrentThreadId(), FindVisibleOfClass, reinterpret_cast<LPARAM>(&find));
    return find.Found;
}

// A dialog of the program's own, made from a template in memory: one button (id 100) whose click the procedure
// answers with Removal, then ends the dialog.
std::function<void()> DialogRemoval;

INT_PTR CALLBACK OwnDialogProc(HWND Dlg, UINT Msg, WPARAM WParam, LPARAM) {
    if (Msg == WM_INITDIALOG)
        return TRUE;
    if (Msg == WM_COMMAND && (LOWORD(WParam) == 100 || LOWORD(WParam) == IDCANCEL)) {
        if (LOWORD(WParam) == 100 && DialogRemoval)
            DialogRemoval();
        EndDialog(Dlg, LOWORD(WParam));
        return TRUE;
    }
    return FALSE;
}

INT_PTR OpenOwnDialog(HWND Owner) {
    // DLGTEMPLATE, no menu, the standard class, a title; then one item.
    alignas(4) WORD buffer[128] = {};
    auto* dlg = reinterpret_cast<DLGTEMPLATE*>(buffer);
    dlg->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    dlg->cdit = 1;
    dlg->x = 20;
    dlg->y = 20;
    dlg->cx = 160;
    dlg->cy = 80;
    WORD* p = reinterpret_cast<WORD*>(dlg + 1);
    *p++ = 0;  // menu
    *p++ = 0;  // class
    for (const wchar_t* t = L"Own dialog"; (*p++ = *t) != 0; ++t) {
    }
    *p++ = 8;
    for (const wchar_t* t = L"MS Shell Dlg"; (*p++ = *t) != 0; ++t) {
    }
    p = reinterpret_cast<WORD*>((reinterpret_cast<ULONG_PTR>(p) + 3) & ~ULONG_PTR(3));
    auto* item = reinterpret_cast<DLGITEMTEMPLATE*>(p);
    item->style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    item->x = 40;
    item->y = 30;
    item->cx = 80;
    item->cy = 20;
    item->id = 100;
    p = reinterpret_cast<WORD*>(item + 1);
    *p++ = 0xFFFF;
    *p++ = 0x0080;  // button
    for (const wchar_t* t = L"Remove"; (*p++ = *t) != 0; ++t) {
    }
    *p++ = 0;
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dlg, Owner, OwnDialogProc, 0);
}

TEST_F(AdapterLifetime, TheSkinRemovedFromInsideASkinnedStandardDialog) {
    Show();

    // From the dialog's own procedure, answering a real click on its button.
    Load("SAMPLE");
    bool skinned = false;
    DialogRemoval = [&] { Manager->SetActive(false); };
    INT_PTR result = 0;
    RunWithSteps([&] { result = OpenOwnDialog(Form->Handle()); },
                 [&](int) {
                     HWND dlg = FindVisible("#32770");
                     if (!dlg)
                         return true;
                     skinned = skinned || GetSkinCmdBool(dlg, scIsSkinned);
                     HWND button = GetDlgItem(dlg, 100);
                     RECT r{};
                     GetWindowRect(button, &r);
                     ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                     return false;
                 });
    DialogRemoval = nullptr;
    EXPECT_TRUE(skinned) << "the dialog was skinned";
    EXPECT_EQ(result, 100);
    EXPECT_FALSE(Manager->Active());
    PumpMessagesFor(50);
    EXPECT_EQ(TacMainWnd::LiveCount(), Unskinned) << "the dialog's adapters went once their calls returned";
    ExpectAsBefore("the form after the dialog's own removal");

    // With the message box's system menu open (real keys): removed from a timer of the menu's loop.
    Load("SAMPLE");
    bool sawMenu = false;
    RunWithSteps([&] { MessageBoxA(Form->Handle(), "System menu", "Lifetime", MB_OKCANCEL); },
                 [&](int Tick) {
                     HWND box = FindVisible("#32770");
                     if (!box)
                         return Tick < 200;
                     if (!sawMenu) {
                         if (HWND menu = FindVisible("#32768")) {
                             (void)menu;
                             sawMenu = true;
                             Manager->SetActive(false);
                             EndMenu();
                         } else if (Tick % 10 == 1) {
                             SetForegroundWindow(box);
                             PressChord({VK_MENU}, VK_SPACE);
                         }
                         return Tick < 200;
                     }
                     PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
                     return false;
                 });
    EXPECT_TRUE(sawMenu) << "the system menu opened";
    EXPECT_FALSE(Manager->Active());
    PumpMessagesFor(50);
    EXPECT_EQ(TacMainWnd::LiveCount(), Unskinned);

    // During a drag of the message box by its caption.
    Load("SAMPLE");
    bool dragged = false;
    int pressedAt = 0;
    RunWithSteps([&] { MessageBoxA(Form->Handle(), "Drag", "Lifetime", MB_OKCANCEL); },
                 [&](int Tick) {
                     HWND box = FindVisible("#32770");
                     if (!box)
                         return Tick < 200;
                     RECT r{};
                     GetWindowRect(box, &r);
                     if (!pressedAt) {
                         SetForegroundWindow(box);
                         MoveMouseTo((r.left + r.right) / 2, r.top + 10);
                         MouseButton(true);
                         pressedAt = Tick;
                         return true;
                     }
                     if (Tick < pressedAt + 3) {
                         MoveMouseTo((r.left + r.right) / 2 + 10 * (Tick - pressedAt), r.top + 10);
                         return true;
                     }
                     if (!dragged) {
                         dragged = true;
                         Manager->SetActive(false);
                         MouseButton(false);
                         return true;
                     }
                     PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
                     return false;
                 });
    EXPECT_TRUE(dragged);
    EXPECT_FALSE(Manager->Active());
    PumpMessagesFor(50);
    EXPECT_EQ(TacMainWnd::LiveCount(), Unskinned);
    ParkPointer();
}

// A control of the program that asks for the skin again while it hears of its removal: the removal still reaches
// every window and ends as one, and what was asked for comes after it.
TEST_F(AdapterLifetime, ARemovalThatAHandlerAsksForAgainEndsAsOne) {
    auto* listener = Add<TRemovalListener>(Form, 10, 10, 80, 40);
    Add<TButton>(Form, 100, 10, 90, 26);
    Add<TEdit>(Form, 200, 10, 90, 22);
    auto* panel = Add<TPanel>(Form, 10, 60, 200, 80);
    Add<TCheckBox>(panel, 10, 10, 90, 22);
    Show();

    // Another skin named from the removal: kept for the next activation, not loaded into the removal.
    Load("SAMPLE");
    listener->OnRemoval = [&] { Manager->SetSkinName("FLATFORM"); };
    Manager->SetActive(false);
    listener->OnRemoval = nullptr;
    PumpMessagesFor(50);
    EXPECT_FALSE(Manager->Active());
    EXPECT_EQ(Manager->SkinName(), "FLATFORM");
    ExpectAsBefore("a skin named during the removal");
    EXPECT_EQ(TacMainWnd::LiveCount(), Unskinned);
    Load("FLATFORM");
    EXPECT_TRUE(Answers(panel));

    // The skin turned off again from the removal: one removal.
    listener->OnRemoval = [&] { Manager->SetActive(false); };
    Manager->SetActive(false);
    listener->OnRemoval = nullptr;
    PumpMessagesFor(50);
    EXPECT_FALSE(Manager->Active());
    ExpectAsBefore("the skin turned off during its removal");
    EXPECT_EQ(TacMainWnd::LiveCount(), Unskinned);

    // Turned on from the removal: it comes back once the removal is over.
    Load("SAMPLE");
    listener->OnRemoval = [&] { Manager->SetActive(true); };
    Manager->SetActive(false);
    listener->OnRemoval = nullptr;
    PumpMessagesFor(50);
    EXPECT_TRUE(Manager->Active());
    EXPECT_TRUE(Answers(panel));
    Manager->SetActive(false);
    PumpMessagesFor(50);
    ExpectAsBefore("the skin turned on during its removal, then off");

    // Turned off by the program's own answer to the list, while the list adapts the form's controls.
    bool asked = false;
    Provider->OnSkinItem = [&](TComponent*, bool&, std::string&) {
        if (!asked) {
            asked = true;
            Manager->SetActive(false);
        }
    };
    Manager->SetSkinName("SAMPLE");
    Manager->SetActive(true);
    Provider->OnSkinItem = nullptr;
    PumpMessagesFor(50);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(Manager->Active());
    ExpectAsBefore("the skin turned off while the list adapted the controls");
    EXPECT_EQ(TacMainWnd::LiveCount(), Unskinned);
}

}  // namespace
