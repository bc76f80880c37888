/*
 * Tests for the control-adapter list: each test fills the skin manager's class-name lists by kind,
 * builds controls on a shown form, then makes a TacCtrlAdapter over that form and checks which
 * adapter class and skin section each control gets. Window states are snapshotted before the list
 * hooks anything and compared after the skin or the list goes, so every adapter is checked to hand
 * back the window procedure, WindowProc and region it replaced. The fixture swaps the
 * frame-adapter maker for a recorder in SetUp and puts MakeFrameAdapter back in TearDown. Tests
 * also cover the skin-item event, recreated windows, item cleaning and removal order, and how
 * messages are passed on.
 */
#include "skin/forms/sCtrlAdapter.h"
#include "skin/forms/sFrameAdapter.h"
#include "skin/forms/sSkinProvider.h"

#include "skin/adapters/acSBUtils.h"
#include "skin/engine/acThirdParty.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/FlatContentSkin.h"
#include "tests/skin/PixelTestUtils.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScreenPictures.h"
#include "tests/support/TempDir.h"

#include "classlib/runtime/Finally.h"
#include "classlib/visual/Buttons.h"
#include "classlib/visual/ComCtrls.h"
#include "classlib/visual/ExtCtrls.h"
#include "classlib/visual/Forms.h"
#include "classlib/visual/Grids.h"
#include "classlib/visual/ListView.h"
#include "classlib/visual/RichEdit.h"
#include "classlib/visual/StdCtrls.h"
#include "classlib/visual/TreeView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class TfrmListTest : public TForm {
    CLASS_INFO(TfrmListTest, TForm)
public:
    using TForm::TForm;
};

// An edit that skins itself: it answers skin command 7 with 1, as a skin-aware control does.
class TSelfSkinnedEdit : public TEdit {
    CLASS_INFO(TSelfSkinnedEdit, TEdit)
public:
    using TEdit::TEdit;

protected:
    // It answers the skin query and returns before TEdit::WndProc, so the query never reaches the
    // edit's own handling; the first test expects such an edit to get no item and no adapter
    // property.
    void WndProc(TMessage& Message) override {
        if (Message.Msg == SM_QUORVEXCMD && SkinCmdOf(Message.WParam) == scIsSkinned) {
            Message.Result = 1;
            return;
        }
        TEdit::WndProc(Message);
    }
};

// The frames given to the frame-adapter maker, with the section asked for.
std::vector<std::pair<TWinControl*, std::string>>& MadeFrameAdapters() {
    // It is a function-local static, so it outlives each test; SetUp clears it, and the first test
    // expects exactly one entry for its one frame.
    static std::vector<std::pair<TWinControl*, std::string>> made;
    return made;
}
// Stands in for a frame's adapter: like one, it makes the frame answer skin command 7.
struct TFakeFrameAdapter {
    // Installed by RecordFrameAdapter on the frame; every message other than the skin query is
    // passed to the procedure the hook replaced through CallPrevious.
    TWindowProcHook Hook;
    void WndProc(TMessage& Message) {
        if (Message.Msg == SM_QUORVEXCMD && SkinCmdOf(Message.WParam) == scIsSkinned)
            Message.Result = 1;
        else
            Hook.CallPrevious(Message);
    }
};
// Owns the fake adapters. TearDown clears it after the list is reset and before the form is freed,
// so each hook is removed while its frame's window still exists.
std::vector<std::unique_ptr<TFakeFrameAdapter>>& FakeFrameAdapters() {
    static std::vector<std::unique_ptr<TFakeFrameAdapter>> adapters;
    return adapters;
}
// SetUp installs this as acMakeFrameAdapter. It records the frame and the section asked for, then
// hooks the frame so that it reports itself skinned.
void RecordFrameAdapter(TWinControl* Frame, const std::string& Section) {
    MadeFrameAdapters().push_back({Frame, Section});
    auto adapter = std::make_unique<TFakeFrameAdapter>();
    // The method is bound to adapter.get() before the move; moving a unique_ptr leaves the pointee
    // where it is, so the bound pointer stays valid inside the vector.
    adapter->Hook.Install(Frame, TWndMethod(adapter.get(), &TFakeFrameAdapter::WndProc));
    FakeFrameAdapters().push_back(std::move(adapter));
}

// What a window is before the skin comes: its procedure, the control's WindowProc and its region.
struct WindowState {
    LONG_PTR Proc = 0;
    TWndMethod Method;
    // GetWindowRgn's result: NULLREGION, SIMPLEREGION or COMPLEXREGION when the window has a
    // region, ERROR when it has none; in the ERROR case RegionBox stays all zero.
    int RegionType = NULLREGION;
    RECT RegionBox{};
    bool operator==(const WindowState& o) const {
        return Proc == o.Proc && Method == o.Method && RegionType == o.RegionType &&
               EqualRect(&RegionBox, &o.RegionBox);
    }
};

// EnumChildWindows calls this for every descendant, not only for direct children, so windows
// inside panels, sheets and frames are snapshotted too; returning TRUE keeps the enumeration
// going.
BOOL CALLBACK CollectChild(HWND Wnd, LPARAM Param) {
    auto* out = reinterpret_cast<std::map<HWND, WindowState>*>(Param);
    WindowState s;
    s.Proc = GetWindowLongPtrW(Wnd, GWLP_WNDPROC);
    // Windows with no class-library control behind them keep an empty Method, and that empty value
    // is what gets compared later.
    if (TWinControl* c = FindControl(Wnd))
        s.Method = c->WindowProc();
    // GetWindowRgn copies the window's region into this scratch region, which is deleted once its
    // bounding box has been read.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    s.RegionType = GetWindowRgn(Wnd, rgn);
    if (s.RegionType != ERROR)
        GetRgnBox(rgn, &s.RegionBox);
    DeleteObject(rgn);
    (*out)[Wnd] = s;
    return TRUE;
}

std::map<HWND, WindowState> StatesOf(HWND Form) {
    std::map<HWND, WindowState> states;
    EnumChildWindows(Form, CollectChild, reinterpret_cast<LPARAM>(&states));
    return states;
}

// Counts the windows that carry the adapter property; an adapter that has unhooked is expected to
// have removed it, which is why the tests expect zero after removal.
BOOL CALLBACK CountAdapted(HWND Wnd, LPARAM Param) {
    if (GetPropA(Wnd, acAdapterProp))
        ++*reinterpret_cast<int*>(Param);
    return TRUE;
}

int AdaptedWindows(HWND Form) {
    int n = 0;
    EnumChildWindows(Form, CountAdapted, reinterpret_cast<LPARAM>(&n));
    return n;
}

std::string AdapterClassOf(TWinControl* Ctrl) {
    // Gives an empty string when there is no window or the window has no adapter, so tests can
    // expect "" for a control that was not adapted.
    TacMainWnd* a = Ctrl->HandleAllocated() ? GetAdapterOfWnd(Ctrl->Handle()) : nullptr;
    return a ? a->ClassName() : "";
}

class AdapterList : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Dir = new TempDir;
        WriteSkinFolder(Dir->Path(), MakeFlatContentSkin());
    }
    static void TearDownTestSuite() {
        delete Dir;
        Dir = nullptr;
    }
    // The maker is replaced before any list exists, so every frame met by a walk goes through
    // RecordFrameAdapter. The test expects the manager to be active as soon as the skin is named.
    void SetUp() override {
        MadeFrameAdapters().clear();
        acMakeFrameAdapter = RecordFrameAdapter;
        Manager = std::make_unique<TsSkinManager>(nullptr);
        Manager->SetSkinDirectory(Dir->Path());
        Manager->SetSkinName("FLATCONTENT");
        ASSERT_TRUE(Manager->Active());
        Form = new TfrmListTest(nullptr);
        Form->SetBounds(10, 10, 780, 580);
        Form->Show();
        Settle();
    }
    // The list goes first, so its adapters unhook while the windows still exist; then the fake
    // frame hooks, the form and the manager; last the real frame maker is put back for other
    // suites.
    void TearDown() override {
        List.reset();
        FakeFrameAdapters().clear();
        if (Form)
            Form->Free();
        Form = nullptr;
        Manager.reset();
        acMakeFrameAdapter = MakeFrameAdapter;
        PumpMessagesFor(20);
    }
    static void Settle(DWORD ms = 100) { PumpMessagesFor(ms); }

    // The class-name lists as an application fills them: one line per class, by kind.
    void SetLists(const std::map<int, std::string>& Lists) {
        // Every kind from 0 to acThirdPartyKindCount - 1 is overwritten; a kind not given gets a
        // single space, so no list keeps text from the manager or from an earlier call.
        for (int i = 0; i < acThirdPartyKindCount; ++i) {
            auto it = Lists.find(i);
            Manager->ThirdLists(i)->SetText(it == Lists.end() ? " " : it->second);
        }
    }
    void SetStandardLists() {
        // The kind numbers follow the adapters the first test expects: for example TCheckBox in
        // kind 3 gets TacCheckBoxWnd, and TPageControl in kind 13 gets TacPageControlWnd. Kinds 10
        // to 12 are left as a space here.
        SetLists({{0, "TEdit\r\nTMemo\r\nTListBox\r\nTRichEdit\r\nTSelfSkinnedEdit"},
                  {1, "TButton"},
                  {2, "TBitBtn"},
                  {3, "TCheckBox\r\nTRadioButton"},
                  {4, "TComboBox"},
                  {5, "TStringGrid\r\nTDrawGrid"},
                  {6, "TGroupBox"},
                  {7, "TListView"},
                  {8, "TPanel"},
                  {9, "TTreeView"},
                  {13, "TPageControl"},
                  {14, "TTabControl"},
                  {15, "TToolBar"},
                  {16, "TStatusBar"}});
    }

    template <class C>
    C* Add(int Left, int Top, int Width = 90, int Height = 24, TWinControl* Parent = nullptr,
           TComponent* Owner = nullptr) {
        // With an explicit Owner a control can belong to another component, as the frame's edit
        // does, while still being parented where Parent says.
        auto* c = new C(Owner ? Owner : Form);
        c->SetParent(Parent ? Parent : Form);
        c->SetBounds(Left, Top, Width, Height);
        return c;
    }

    // A linear search over the list's items; it returns null when the control has no item.
    TacAdapterItem* ItemOf(TControl* Ctrl) const {
        for (int i = 0; i < List->Count(); ++i)
            if (List->GetItem(i)->Ctrl == Ctrl)
                return List->GetItem(i);
        return nullptr;
    }
    std::string SectionOf(TControl* Ctrl) const {
        TacAdapterItem* item = ItemOf(Ctrl);
        // "(no item)" cannot equal any section name, so a missing item shows up in the failure
        // message instead of crashing.
        return item ? item->SkinData()->SkinSection() : "(no item)";
    }

    // Fresh provider data is made for each list and passed to it, along with the optional
    // skin-item event.
    void NewList(const TAddItemEvent* OnSkinItem = nullptr) {
        ProviderData = std::make_unique<TsCommonData>(nullptr, false);
        List = std::make_unique<TacCtrlAdapter>(Form, ProviderData.get(), OnSkinItem);
    }

    static inline TempDir* Dir = nullptr;
    std::unique_ptr<TsSkinManager> Manager;
    TfrmListTest* Form = nullptr;
    std::unique_ptr<TsCommonData> ProviderData;
    std::unique_ptr<TacCtrlAdapter> List;
};

TEST_F(AdapterList, EveryControlClassGetsTheAdapterItsListNamesAndRemovalRestoresEveryWindow) {
    SetStandardLists();
    // One of every control class of the class library.
    auto* edit = Add<TEdit>(8, 8);
    auto* memo = Add<TMemo>(8, 40, 90, 50);
    auto* listBox = Add<TListBox>(8, 96, 90, 50);
    auto* rich = Add<TRichEdit>(8, 152, 90, 50);
    auto* button = Add<TButton>(110, 8);
    auto* bitBtn = Add<TBitBtn>(110, 40);
    auto* check = Add<TCheckBox>(110, 72);
    auto* radio = Add<TRadioButton>(110, 104);
    auto* combo = Add<TComboBox>(110, 136);
    auto* stringGrid = Add<TStringGrid>(210, 8, 120, 80);
    auto* drawGrid = Add<TDrawGrid>(210, 96, 120, 80);
    auto* groupBox = Add<TGroupBox>(340, 8, 120, 80);
    auto* listView = Add<TListView>(340, 96, 120, 80);
    auto* panel = Add<TPanel>(470, 8, 140, 90);
    auto* treeView = Add<TTreeView>(470, 104, 140, 80);
    auto* pageControl = Add<TPageControl>(8, 300, 200, 120);
    auto* sheet = new TTabSheet(Form);
    sheet->SetPageControl(pageControl);
    auto* tabControl = Add<TTabControl>(220, 300, 200, 100);
    auto* toolBar = Add<TToolBar>(0, 0, 300, 26);
    toolBar->SetAlign(alTop);
    auto* toolButton = new TToolButton(Form);
    toolButton->SetParent(toolBar);
    auto* statusBar = Add<TStatusBar>(0, 0, 300, 20);
    statusBar->SetAlign(alBottom);
    auto* scrollBar = Add<TScrollBar>(620, 8, 120, 18);
    auto* upDown = Add<TUpDown>(620, 40, 18, 24);
    auto* scrollBox = Add<TScrollBox>(620, 70, 120, 80);
    auto* label = Add<TLabel>(620, 160);
    auto* bevel = Add<TBevel>(620, 190, 40, 20);
    auto* shape = Add<TShape>(670, 190, 40, 20);
    auto* image = Add<TImage>(620, 220, 40, 20);
    auto* paintBox = Add<TPaintBox>(670, 220, 40, 20);
    auto* speedButton = Add<TSpeedButton>(620, 250, 40, 20);
    // Inside containers: an edit on the panel and a button on the tab sheet, and one that only its parent knows.
    auto* panelEdit = Add<TEdit>(8, 8, 80, 22, panel);
    auto* sheetButton = Add<TButton>(8, 8, 80, 24, sheet);
    // Neither the form nor any component owns this button; only its parent, the scroll box, holds
    // it. The expected table still gives it TacBtnWnd.
    auto* orphanButton = new TButton(nullptr);
    orphanButton->SetParent(scrollBox);
    orphanButton->SetBounds(4, 4, 60, 24);
    // Never skinned: Tag -98, and a control that skins itself.
    auto* tagged = Add<TEdit>(430, 300);
    // Tag -98 marks a control the walk must leave alone; it appears in the list of controls
    // expected to get no item.
    tagged->SetTag(-98);
    auto* selfSkinned = Add<TSelfSkinnedEdit>(430, 330);
    // A frame with an edit of its own.
    auto* frame = Add<TFrame>(430, 360, 150, 80);
    // Both owned and parented by the frame: the frame gets no item, yet its edit still gets an
    // edit adapter.
    auto* frameEdit = Add<TEdit>(8, 8, 80, 22, frame, frame);
    Form->HandleNeeded();
    Settle();
    label->Font()->SetColor(clLime);

    // Taken before the list exists, so it holds each window's own procedure and region; more than
    // 30 windows shows that the nested ones were counted too.
    const std::map<HWND, WindowState> before = StatesOf(Form->Handle());
    ASSERT_GT(before.size(), 30u);

    NewList();
    List->AddAllItems();
    Settle();

    struct Expect {
        TWinControl* Ctrl;
        const char* Adapter;
        const char* Section;
    };
    // Each adapted control with the adapter class and section it must get. Combo boxes, grids,
    // list views and tree views take the EDIT section, and the tab control shares PAGECONTROL.
    const Expect expected[] = {
        {edit, "TacEditWnd", "EDIT"},
        {memo, "TacEditWnd", "EDIT"},
        {listBox, "TacEditWnd", "EDIT"},
        {rich, "TacEditWnd", "EDIT"},
        {button, "TacBtnWnd", "BUTTON"},
        {bitBtn, "TacBitBtnWnd", "BUTTON"},
        {check, "TacCheckBoxWnd", "CHECKBOX"},
        {radio, "TacCheckBoxWnd", "CHECKBOX"},
        {combo, "TacComboBoxWnd", "EDIT"},
        {stringGrid, "TacGridWnd", "EDIT"},
        {drawGrid, "TacGridWnd", "EDIT"},
        {groupBox, "TacGroupBoxWnd", "GROUPBOX"},
        {listView, "TacListViewWnd", "EDIT"},
        {panel, "TacPanelWnd", "PANEL"},
        {treeView, "TacTreeViewWnd", "EDIT"},
        {pageControl, "TacPageControlWnd", "PAGECONTROL"},
        {tabControl, "TacTabControlWnd", "PAGECONTROL"},
        {toolBar, "TacToolBarVCLWnd", "TOOLBAR"},
        {statusBar, "TacStatusBarWnd", "STATUSBAR"},
        {panelEdit, "TacEditWnd", "EDIT"},
        {sheetButton, "TacBtnWnd", "BUTTON"},
        {orphanButton, "TacBtnWnd", "BUTTON"},
        {frameEdit, "TacEditWnd", "EDIT"},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.Ctrl->ClassName());
        EXPECT_EQ(AdapterClassOf(e.Ctrl), e.Adapter);
        ASSERT_NE(ItemOf(e.Ctrl), nullptr);
        EXPECT_EQ(ItemOf(e.Ctrl)->WndAdapter(), GetAdapterOfWnd(e.Ctrl->Handle()));
        EXPECT_EQ(SectionOf(e.Ctrl), e.Section);
        EXPECT_EQ(ItemOf(e.Ctrl)->SkinData()->COC, 227);
        EXPECT_EQ(ItemOf(e.Ctrl)->SkinData()->OwnerControl(), e.Ctrl);
    }
    // One item per adapted control, though the walk meets most of them twice (as component and as child).
    EXPECT_EQ(List->Count(), static_cast<int>(std::size(expected)));
    // Counting the property on the windows themselves checks that no window was hooked without a
    // matching item.
    EXPECT_EQ(AdaptedWindows(Form->Handle()), static_cast<int>(std::size(expected)));
    for (TWinControl* none : std::initializer_list<TWinControl*>{sheet, scrollBar, upDown, scrollBox, tagged,
                                                                 selfSkinned, frame}) {
        SCOPED_TRACE(none->ClassName());
        EXPECT_EQ(ItemOf(none), nullptr);
        EXPECT_EQ(GetPropA(none->Handle(), acAdapterProp), nullptr);
    }
    // These controls have no window of their own, so none of them gets an item, even those whose
    // class is the parent of an adapted one.
    for (TControl* graphic : std::initializer_list<TControl*>{bevel, shape, image, paintBox, speedButton, toolButton})
        EXPECT_EQ(ItemOf(graphic), nullptr) << graphic->ClassName();
    // The label shows the skin's text colour over whatever lies behind it.
    EXPECT_TRUE(label->Transparent());
    EXPECT_EQ(label->Font()->Color(), Manager->GetGlobalFontColor());
    EXPECT_EQ(label->Font()->Color(), static_cast<TColor>(Opaque(FlatContentGlobalFontColor)));
    // The frame got its own adapter through the maker, once, with the group-box section.
    ASSERT_EQ(MadeFrameAdapters().size(), 1u);
    EXPECT_EQ(MadeFrameAdapters()[0].first, frame);
    EXPECT_EQ(MadeFrameAdapters()[0].second, "GROUPBOX");

    // The edit is painted with the skin: its frame ring has the EDIT section's colour.
    auto shot = PrintOf(edit->Handle());
    // Pixel (0,0) lies on the edit's frame ring, so it must carry the EDIT section's first frame
    // colour.
    EXPECT_EQ(Px(shot.get(), 0, 0), Opaque(FlatFrameColor("EDIT", 0)));

    // A second walk adds nothing.
    List->AddAllItems();
    // A second walk meets the same controls again; the count must stay the same.
    EXPECT_EQ(List->Count(), static_cast<int>(std::size(expected)));

    // The skin goes, then the list: every window has its procedure and region back.
    Manager->SetActive(false);
    Settle();
    List.reset();
    // The frame's adapter belongs to the frame, not to the list; it goes on its own.
    FakeFrameAdapters().clear();
    Settle();
    EXPECT_EQ(AdaptedWindows(Form->Handle()), 0);
    const std::map<HWND, WindowState> after = StatesOf(Form->Handle());
    // An equal count of windows and a match for every old handle show that no window was recreated
    // during the removal.
    ASSERT_EQ(after.size(), before.size());
    for (auto& [wnd, state] : before) {
        ASSERT_TRUE(after.count(wnd));
        TWinControl* c = FindControl(wnd);
        EXPECT_TRUE(after.at(wnd) == state) << (c ? c->ClassName() : "window");
    }
    // Once the adapters have gone, the edit's corner no longer shows the skin's frame colour.
    EXPECT_NE(Px(PrintOf(edit->Handle()).get(), 0, 0), Opaque(FlatFrameColor("EDIT", 0)));
}

// The labels that the skin recoloured on a skinned form get their own look back when the skin goes: only those
// still on the form, each as it was before the skin came.
TEST_F(AdapterList, TheSkinsRemovalGivesTheLabelsTheirOwnLookBack) {
    SetStandardLists();
    auto* form = new TfrmListTest(nullptr);
    // Finally frees the extra form however the test leaves, including on a failed ASSERT.
    auto freeForm = Finally([&] { form->Free(); });
    form->SetBounds(500, 40, 240, 160);
    auto label = [&](int Top) {
        auto* l = new TLabel(form);
        l->SetParent(form);
        l->SetBounds(8, Top, 90, 24);
        l->SetCaption("Label");
        return l;
    };
    auto* own = label(8);
    own->Font()->SetColor(clLime);
    auto* inherited = label(40);
    auto* gone = label(72);
    ASSERT_TRUE(inherited->ParentFont());
    ASSERT_FALSE(own->Transparent());
    // The form gets a real provider, so the skinning and its removal run through the provider
    // rather than through a hand-made list.
    auto* provider = new TsSkinProvider(form);
    provider->AfterConstruction();
    form->AfterConstruction();
    form->Show();
    Settle();
    EXPECT_EQ(own->Font()->Color(), Manager->GetGlobalFontColor());
    EXPECT_TRUE(own->Transparent());
    EXPECT_FALSE(inherited->ParentFont());
    // Freed while the skin is on, so the restore must skip a label that no longer exists and only
    // touch the two still on the form.
    gone->Free();
    Manager->SetActive(false);
    Settle();
    EXPECT_EQ(own->Font()->Color(), clLime);
    EXPECT_FALSE(own->Transparent());
    // A label that took the parent's font goes back to ParentFont rather than keeping a copied
    // colour.
    EXPECT_TRUE(inherited->ParentFont());
    EXPECT_EQ(inherited->Font()->Color(), form->Font()->Color());
}

TEST_F(AdapterList, TheListOwnerLeavingGivesEveryProcedureBackWhileTheSkinStays) {
    SetStandardLists();
    auto* edit = Add<TEdit>(8, 8);
    auto* button = Add<TButton>(8, 40);
    auto* panel = Add<TPanel>(8, 80, 200, 100);
    Add<TCheckBox>(8, 8, 90, 24, panel);
    Form->HandleNeeded();
    const std::map<HWND, WindowState> before = StatesOf(Form->Handle());
    NewList();
    List->AddAllItems();
    Settle();
    // Four items: the edit, the button, the panel and the check box on the panel.
    ASSERT_EQ(List->Count(), 4);
    EXPECT_EQ(AdaptedWindows(Form->Handle()), 4);
    // The list is destroyed while the skin stays active; every procedure must still come back.
    List.reset();
    Settle();
    EXPECT_EQ(AdaptedWindows(Form->Handle()), 0);
    const std::map<HWND, WindowState> after = StatesOf(Form->Handle());
    for (auto& [wnd, state] : before)
        EXPECT_TRUE(after.at(wnd) == state);
    // The controls still work as themselves.
    edit->SetText("still an edit");
    EXPECT_EQ(edit->Text(), "still an edit");
    // Without its adapter the button no longer reports itself skinned and answers the query with
    // 0.
    EXPECT_EQ(SendMessageW(button->Handle(), SM_QUORVEXCMD, MakeSkinCmd(scIsSkinned), 0), 0);
}

TEST_F(AdapterList, ClassNamesAreMatchedExactlyAndTheLowerListWins) {
    auto* edit = Add<TEdit>(8, 8);
    auto* memo = Add<TMemo>(8, 40, 90, 50);
    Form->HandleNeeded();
    // "TEdit" in the edits and the panels: the edits come first. "tmemo" is not "TMemo".
    SetLists({{0, "TEdit"}, {8, "TEdit\r\ntmemo"}});
    NewList();
    EXPECT_TRUE(List->IsControlSupported(edit));
    EXPECT_FALSE(List->IsControlSupported(memo));
    List->AddAllItems();
    EXPECT_EQ(AdapterClassOf(edit), "TacEditWnd");
    // "tmemo" differs from "TMemo" in case only, and that is enough for the memo to be refused.
    EXPECT_EQ(AdapterClassOf(memo), "");
    EXPECT_EQ(List->Count(), 1);

    // The lists as the manager publishes them (its ThirdParty texts), taken over when the manager reads them.
    List.reset();
    // Every kind is blanked, so after InitThirdPartyLists only the text given through ThirdParty
    // names classes: kind 0 now holds TComboBox and TMemo, and no longer TEdit.
    SetLists({});
    Manager->ThirdParty()->SetString(0, "TComboBox\r\nTMemo");
    Manager->InitThirdPartyLists(false);
    NewList();
    List->AddAllItems();
    EXPECT_EQ(AdapterClassOf(memo), "TacEditWnd");
    EXPECT_EQ(AdapterClassOf(edit), "");

    // The other makers' kinds: a combo box named in the "ww" edits gets the combo adapter that looks at the
    // control itself.
    List.reset();
    auto* combo = Add<TComboBox>(8, 100);
    Form->HandleNeeded();
    // Kind 4 is blanked, so the combo box can only be matched through kind 10.
    SetLists({{10, "TComboBox"}, {4, " "}});
    NewList();
    List->AddAllItems();
    EXPECT_EQ(AdapterClassOf(combo), "TacWWComboBoxWnd");
    EXPECT_EQ(SectionOf(combo), "EDIT");
}

TEST_F(AdapterList, WithoutThirdPartyRulesNothingIsAdapted) {
    SetStandardLists();
    auto* edit = Add<TEdit>(8, 8);
    Form->HandleNeeded();
    // The rules leave out third-party controls, so the walk adapts nothing although the lists name
    // the edit.
    Manager->SetSkinningRules({srStdForms, srStdDialogs});
    NewList();
    List->AddAllItems();
    EXPECT_EQ(List->Count(), 0);
    EXPECT_EQ(AdapterClassOf(edit), "");
    // Controls added one by one are not subject to the rule; without a default section an edit takes "EDIT".
    List->AddControl(edit);
    EXPECT_EQ(AdapterClassOf(edit), "TacEditWnd");
    EXPECT_EQ(SectionOf(edit), "EDIT");
    auto* memo = Add<TMemo>(8, 40, 90, 50);
    // With a default section set, a control added by hand takes that section instead of EDIT.
    List->DefaultSection = "COMBOBOX";
    List->AddControl(memo);
    EXPECT_EQ(SectionOf(memo), "COMBOBOX");
}

TEST_F(AdapterList, TheSkinItemEventVetoesOrChoosesTheSection) {
    SetStandardLists();
    auto* edit = Add<TEdit>(8, 8);
    auto* memo = Add<TMemo>(8, 40, 90, 50);
    auto* button = Add<TButton>(110, 8);
    auto* label = Add<TLabel>(110, 50);
    label->Font()->SetColor(clLime);
    Form->HandleNeeded();
    std::vector<std::string> asked;
    // Every component the walk offers is recorded; the memo and the label are refused, and the
    // edit and the button are offered the COMBOBOX section.
    TAddItemEvent onSkinItem = [&](TComponent* Item, bool& CanBeAdded, std::string& Section) {
        asked.push_back(Item->ClassName());
        if (Item == memo || Item == label)
            CanBeAdded = false;
        if (Item == edit || Item == button)
            Section = "COMBOBOX";
    };
    NewList(&onSkinItem);
    List->AddAllItems();
    EXPECT_EQ(AdapterClassOf(memo), "");
    EXPECT_EQ(SectionOf(edit), "COMBOBOX");   // edit-like adapters keep the chosen section
    // Button adapters ignore a section chosen by the event and keep their own.
    EXPECT_EQ(SectionOf(button), "BUTTON");   // buttons have their own
    EXPECT_FALSE(label->Transparent());
    EXPECT_EQ(label->Font()->Color(), clLime);
    // Only the edit and the button are left: the memo was refused, and the label never gets an
    // item.
    EXPECT_EQ(List->Count(), 2);
    // Labels are offered to the event too, and refusing one leaves its colour and transparency
    // untouched.
    EXPECT_NE(std::find(asked.begin(), asked.end(), "TLabel"), asked.end());
}

TEST_F(AdapterList, ARecreatedWindowGetsAFreshAdapterAndDeadItemsAreCleaned) {
    SetStandardLists();
    auto* a = Add<TEdit>(8, 8);
    auto* b = Add<TEdit>(8, 40);
    auto* c = Add<TButton>(8, 72);
    auto* d = Add<TEdit>(8, 104);
    Form->HandleNeeded();
    NewList();
    List->AddAllItems();
    ASSERT_EQ(List->Count(), 4);
    TacMainWnd* old = ItemOf(a)->WndAdapter();

    // After the window is rebuilt the old adapter is marked Destroyed and the new window has no
    // adapter until the control is added again.
    a->RecreateWnd();
    a->HandleNeeded();
    Settle();
    EXPECT_TRUE(old->Destroyed);
    EXPECT_EQ(GetAdapterOfWnd(a->Handle()), nullptr);
    List->AddControl(a);
    // The count stays at 4: adding a control that already has an item reuses that item and hooks
    // the new window.
    EXPECT_EQ(List->Count(), 4);
    ASSERT_NE(ItemOf(a)->WndAdapter(), nullptr);
    EXPECT_FALSE(ItemOf(a)->WndAdapter()->Destroyed);
    EXPECT_EQ(GetAdapterOfWnd(a->Handle()), ItemOf(a)->WndAdapter());

    // Two neighbours lose their windows: one cleaning removes both and keeps the order of the rest.
    b->RecreateWnd();
    c->RecreateWnd();
    b->HandleNeeded();
    c->HandleNeeded();
    Settle();
    // Both recreated windows have lost their adapters, so one cleaning drops both items; of the
    // four, a and d remain in their first order.
    List->CleanItems();
    ASSERT_EQ(List->Count(), 2);
    EXPECT_EQ(List->GetItem(0)->Ctrl, a);
    EXPECT_EQ(List->GetItem(1)->Ctrl, d);
}

TEST_F(AdapterList, ItemsOutsideTheListAreNoneAndRemovingTakesTheLastIntoThePlace) {
    SetStandardLists();
    std::vector<TEdit*> edits;
    for (int i = 0; i < 4; ++i)
        edits.push_back(Add<TEdit>(8, 8 + 30 * i));
    Form->HandleNeeded();
    NewList();
    List->AddAllItems();
    ASSERT_EQ(List->Count(), 4);
    // Out-of-range indexes give null, and removing at them changes nothing.
    EXPECT_EQ(List->GetItem(-1), nullptr);
    EXPECT_EQ(List->GetItem(4), nullptr);
    List->RemoveItem(-1);
    List->RemoveItem(4);
    EXPECT_EQ(List->Count(), 4);
    // Removing index 1 of [e0, e1, e2, e3] moves the last item into the gap, leaving [e0, e3, e2].
    List->RemoveItem(1);
    ASSERT_EQ(List->Count(), 3);
    EXPECT_EQ(List->GetItem(0)->Ctrl, edits[0]);
    EXPECT_EQ(List->GetItem(1)->Ctrl, edits[3]);
    EXPECT_EQ(List->GetItem(2)->Ctrl, edits[2]);
    // The removed item's adapter has unhooked its window.
    EXPECT_EQ(GetAdapterOfWnd(edits[1]->Handle()), nullptr);
}

TEST_F(AdapterList, AControlWithoutAWindowIsNeitherSupportedNorHooked) {
    SetStandardLists();
    auto* hidden = new TEdit(Form);  // no parent: no window
    NewList();
    EXPECT_FALSE(hidden->HandleAllocated());
    EXPECT_FALSE(List->IsControlSupported(hidden));
    List->AddControl(hidden);
    EXPECT_EQ(List->Count(), 0);
    // Adding a control without a window neither creates one nor adds an item.
    EXPECT_FALSE(hidden->HandleAllocated());
    // An item built by hand and hooked onto the windowless edit gets no adapter.
    TacAdapterItem item(List.get(), hidden);
    item.DoHook(hidden);
    EXPECT_EQ(item.WndAdapter(), nullptr);
}

TEST_F(AdapterList, MessagesReachEveryLiveAdaptedControl) {
    SetStandardLists();
    auto* a = Add<TEdit>(8, 8);
    auto* b = Add<TEdit>(8, 40);
    Form->HandleNeeded();
    NewList();
    List->AddAllItems();
    // The list's WndProc passes the message to every live adapted control: both edits take the
    // text, and the message's Result stays 0.
    TMessage m{WM_SETTEXT, 0, reinterpret_cast<LPARAM>("told"), 0};
    List->WndProc(m);
    EXPECT_EQ(a->Text(), "told");
    EXPECT_EQ(b->Text(), "told");
    EXPECT_EQ(m.Result, 0);
}

}  // namespace
