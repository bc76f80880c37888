/*
 * A popup menu that stands in for a form's system menu. The constructor builds Restore, Move,
 * Size, Minimize, Maximize, a separator and Close. Each item's Tag holds its SC_ code, and each
 * click sends the matching WM_SYSCOMMAND to Form. UpdateItems shows and enables the items from
 * Form's border style, border icons and window state and from the owner's close-button flag, so it
 * has to run again whenever that state changes; the restore, maximize and application-minimize
 * clicks run it themselves. MakeSkinItems puts a submenu of skin names at the top, UpdateSkinItems
 * moves its check mark, and SkinClick applies the chosen skin, each using the owner's skin manager
 * or else DefaultManager.
 */
#include "sSystemMenu.h"

#include "classlib/visual/Forms.h"
#include "classlib/runtime/Lists.h"
#include "skin/engine/acSkinHooks.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"

#include <algorithm>

const char* const acsRestore = "Restore";
const char* const acsMove = "Move";
const char* const acsSize = "Size";
const char* const acsMinimize = "Minimize";
const char* const acsMaximize = "Maximize";
const char* const acsClose = "Close";
const char* const acsAvailSkins = "Available skins";

namespace {

// MakeSkinItems gives this exact name to the skins submenu, and UpdateSkinItems finds the submenu
// by it; the submenu's own items get an index appended, as in SkinSelectName0 and SkinSelectName1.
constexpr const char* SkinSelectName = "SkinSelectItem";

}  // namespace

// The item order is fixed: Restore is at index 0 and Close comes last, after the separator.
TsSystemMenu::TsSystemMenu(TacSkinProviderBase* AOwner) : TPopupMenu(AOwner), FOwner(AOwner) {
    SetName("SysMenu");
    ItemRestore = AddItem(acsRestore, "ItemRestore", SC_RESTORE);
    ItemRestore->OnClick = [this](TObject* Sender) { RestoreClick(Sender); };
    ItemMove = AddItem(acsMove, "ItemMove", SC_MOVE);
    ItemMove->OnClick = [this](TObject*) { SendCommand(SC_MOVE); };
    ItemSize = AddItem(acsSize, "ItemSize", SC_SIZE);
    ItemSize->OnClick = [this](TObject*) { SendCommand(SC_SIZE); };
    ItemMinimize = AddItem(acsMinimize, "ItemMinimize", SC_MINIMIZE);
    ItemMinimize->OnClick = [this](TObject* Sender) { MinimizeClick(Sender); };
    ItemMaximize = AddItem(acsMaximize, "ItemMaximize", SC_MAXIMIZE);
    ItemMaximize->OnClick = [this](TObject* Sender) { MaximizeClick(Sender); };
    auto* line = new TMenuItem(this);
    line->SetCaption("-");
    Items()->Add(line);
    ItemClose = AddItem(acsClose, "ItemClose", SC_CLOSE);
    ItemClose->SetShortCut(ShortCut(VK_F4, TShiftState{ssAlt}));
    ItemClose->OnClick = [this](TObject*) { SendCommand(SC_CLOSE); };
}

TMenuItem* TsSystemMenu::AddItem(const std::string& Caption, const std::string& Name, int Tag) {
    auto* item = new TMenuItem(this);
    item->SetCaption(Caption);
    item->SetName(Name);
    item->SetTag(Tag);
    Items()->Add(item);
    return item;
}

// Does nothing while Form is null or has no window handle, so clicks on a menu not yet tied to a
// form are dropped.
void TsSystemMenu::SendCommand(WPARAM Command) {
    if (Form && Form->HandleAllocated())
        SendMessageA(Form->Handle(), WM_SYSCOMMAND, Command, 0);
}

void TsSystemMenu::RestoreClick(TObject*) {
    SendCommand(SC_RESTORE);
    UpdateItems();
}

void TsSystemMenu::MaximizeClick(TObject*) {
    SendCommand(SC_MAXIMIZE);
    UpdateItems();
}

void TsSystemMenu::MinimizeClick(TObject*) {
    TApplication* app = Application;
    // Only the application's main form minimizes the whole application; any other form gets a
    // plain SC_MINIMIZE.
    if (Form && app && Form == app->MainForm()) {
        // The main form stands for the application: the application goes to the task bar as a whole.
        app->Minimize();
        UpdateItems();
    } else {
        SendCommand(SC_MINIMIZE);
    }
}

bool TsSystemMenu::IsMDIChild() const { return Form && Form->FormStyle() == fsMDIChild; }

bool TsSystemMenu::CloseFlag() const { return FOwner && FOwner->ShowCloseButton(); }

namespace {

bool Iconic(TCustomForm* Form) {
    return Form->WindowState() == wsMinimized || (Form->HandleAllocated() && IsIconic(Form->Handle()));
}

}  // namespace

// An MDI child skips the window-state and border checks and depends only on biMaximize. For
// example, a bsSizeable form with biMaximize gives true at wsNormal and false at wsMaximized.
bool TsSystemMenu::EnabledMax() const {
    if (!Form)
        return false;
    if (!IsMDIChild()) {
        if (Form->WindowState() == wsMaximized)
            return false;
        if (Form->BorderStyle() != bsSingle && Form->BorderStyle() != bsSizeable)
            return false;
    }
    return Form->BorderIcons().Contains(biMaximize);
}

bool TsSystemMenu::EnabledMin() const {
    return Form && Form->BorderIcons().Contains(biMinimize) && Form->WindowState() != wsMinimized;
}

bool TsSystemMenu::EnabledMove() const { return Form && Form->WindowState() != wsMaximized; }

// Example: a minimized form without biMaximize gives true, while a maximized form without
// biMaximize gives false.
bool TsSystemMenu::EnabledRestore() const {
    if (!Form)
        return false;
    return (Form->BorderIcons().Contains(biMaximize) && Form->WindowState() != wsNormal) ||
           Form->WindowState() == wsMinimized;
}

// Iconic counts the form as minimized if either WindowState says so or the window itself is
// iconic.
bool TsSystemMenu::EnabledSize() const { return Form && Form->BorderStyle() != bsSingle && !Iconic(Form); }

bool TsSystemMenu::VisibleClose() const { return CloseFlag(); }

namespace {
// Minimize and maximize show on a sizeable or single-bordered form that has the icon, on an iconic form and an MDI
// child always, and never on dialogs, tool windows or borderless forms.
bool SizeButtonVisible(const TCustomForm* Form, bool Iconic, bool MDIChild, TBorderIcon Icon) {
    // An iconic form or an MDI child shows the button whatever its border style or icons.
    if (Iconic || MDIChild)
        return true;
    switch (Form->BorderStyle()) {
    case bsDialog:
    case bsNone:
    case bsToolWindow:
    case bsSizeToolWin:
        return false;
    default:
        return Form->BorderIcons().Contains(Icon);
    }
}
}  // namespace

bool TsSystemMenu::VisibleMax() const {
    return Form && CloseFlag() && SizeButtonVisible(Form, Iconic(Form), IsMDIChild(), biMaximize);
}

bool TsSystemMenu::VisibleMin() const {
    return Form && CloseFlag() && SizeButtonVisible(Form, Iconic(Form), IsMDIChild(), biMinimize);
}

// Unlike SizeButtonVisible, this ignores the border icons, so Restore stays visible on a sizeable
// form that has neither minimize nor maximize.
bool TsSystemMenu::VisibleRestore() const {
    if (!Form || !CloseFlag())
        return false;
    if (IsMDIChild())
        return true;
    switch (Form->BorderStyle()) {
    case bsDialog:
    case bsNone:
    case bsSizeToolWin:
    case bsToolWindow:
        return false;
    default:
        return true;
    }
}

// This is the only visibility test that ignores CloseFlag, and bsSizeToolWin keeps Size visible.
bool TsSystemMenu::VisibleSize() const {
    if (!Form)
        return false;
    if (IsMDIChild())
        return true;
    switch (Form->BorderStyle()) {
    case bsDialog:
    case bsNone:
    case bsToolWindow:
        return false;
    default:
        return true;
    }
}

// Move is always visible and Close always enabled; every other item follows its Visible and
// Enabled test.
void TsSystemMenu::UpdateItems() {
    if (!Form)
        return;
    ItemRestore->SetVisible(VisibleRestore());
    ItemSize->SetVisible(VisibleSize());
    ItemMinimize->SetVisible(VisibleMin());
    ItemMaximize->SetVisible(VisibleMax());
    ItemClose->SetVisible(VisibleClose());
    ItemMove->SetVisible(true);
    ItemRestore->SetEnabled(EnabledRestore());
    ItemMove->SetEnabled(EnabledMove());
    ItemSize->SetEnabled(EnabledSize());
    ItemMinimize->SetEnabled(EnabledMin());
    ItemMaximize->SetEnabled(EnabledMax());
    ItemClose->SetEnabled(true);
}

void TsSystemMenu::MakeSkinItems() {
    TsSkinManager* manager = nullptr;
    if (FOwner && FOwner->SkinData())
        manager = FOwner->SkinData()->SkinManager();
    if (!manager)
        manager = DefaultManager;
    if (!manager)
        return;
    TStringList names;
    std::string first;
    // Only the name list is used; with no names the menu is left unchanged.
    manager->GetSkinNames(&names, skAll, first);
    if (names.Count() == 0)
        return;
    // Built again (the skins on disk may have changed): the old submenu and its line go first, so that no two
    // items share a name.
    for (int i = 0; i < Items()->Count(); ++i)
        if (TMenuItem* old = Items()->Items(i); old->Name() == SkinSelectName) {
            // The separator that follows the old submenu is freed first, so index i still points
            // at the old submenu when it is freed.
            if (i + 1 < Items()->Count() && Items()->Items(i + 1)->IsLine())
                Items()->Items(i + 1)->Free();
            old->Free();
            break;
        }
    auto* root = new TMenuItem(this);
    root->SetName(SkinSelectName);
    root->SetCaption(acsAvailSkins);
    Items()->Insert(0, root);
    auto* line = new TMenuItem(this);
    line->SetCaption("-");
    Items()->Insert(1, line);
    for (int i = 0; i < names.Count(); ++i) {
        auto* item = new TMenuItem(this);
        item->SetName(SkinSelectName + std::to_string(i));
        item->SetCaption(names.Strings(i));
        item->SetRadioItem(true);
        item->SetChecked(names.Strings(i) == manager->SkinName());
        // From index 20 on, every twentieth name starts a new column: names 0–19 fill the first
        // column and 20–39 the second.
        if (i > 0 && i % 20 == 0)
            item->SetBreak(mbBreak);
        item->OnClick = [this](TObject* Sender) { SkinClick(Sender); };
        root->Add(item);
    }
}

void TsSystemMenu::UpdateSkinItems() {
    TsSkinManager* manager = FOwner && FOwner->SkinData() ? FOwner->SkinData()->SkinManager() : nullptr;
    if (!manager)
        manager = DefaultManager;
    if (!manager)
        return;
    for (int i = 0; i < Items()->Count(); ++i)
        if (TMenuItem* root = Items()->Items(i); root->Name() == SkinSelectName) {
            // The caption is compared as it stands, while SkinClick strips '&' from it before
            // setting the skin.
            for (int k = 0; k < root->Count(); ++k)
                root->Items(k)->SetChecked(root->Items(k)->Caption() == manager->SkinName());
            return;
        }
}

void TsSystemMenu::SkinClick(TObject* Sender) {
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (!item)
        return;
    TsSkinManager* manager = nullptr;
    if (FOwner && FOwner->SkinData())
        manager = FOwner->SkinData()->SkinManager();
    if (!manager)
        manager = DefaultManager;
    if (!manager)
        return;
    std::string name = item->Caption();
    // Accelerator ampersands are removed from the caption, so the manager receives the bare skin
    // name.
    name.erase(std::remove(name.begin(), name.end(), '&'), name.end());
    manager->SetSkinName(name);
}
