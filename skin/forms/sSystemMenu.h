#pragma once
// The system menu of a skinned form: a popup menu of the class library with the six standard commands, painted by
// the skinned menus, shown and hidden after the form's state, with an optional submenu that chooses the skin.
#include "classlib/visual/Menus.h"

#include <string>

class TCustomForm;
class TacSkinProviderBase;

// The captions of the system menu.
extern const char* const acsRestore;
extern const char* const acsMove;
extern const char* const acsSize;
extern const char* const acsMinimize;
extern const char* const acsMaximize;
extern const char* const acsClose;
extern const char* const acsAvailSkins;

class TsSystemMenu : public TPopupMenu {
    CLASS_INFO(TsSystemMenu, TPopupMenu)
public:
    // The menu is owned by the provider of the form whose system menu it is.
    explicit TsSystemMenu(TacSkinProviderBase* AOwner);

    // The provider that owns the menu, and its form (set by the provider).
    TacSkinProviderBase* FOwner;
    TCustomForm* Form = nullptr;
    TMenuItem* ItemRestore;
    TMenuItem* ItemMove;
    TMenuItem* ItemSize;
    TMenuItem* ItemMinimize;
    TMenuItem* ItemMaximize;
    TMenuItem* ItemClose;

    // Shows, hides, enables and disables the items after the form's state.
    void UpdateItems();
    // Builds the skin submenu from the skins the form's manager finds (nothing without a manager or skins).
    void MakeSkinItems();
    // Checks the skin submenu's item of the skin in force now (the submenu itself stays: one of its items may be
    // the one whose click changed the skin).
    void UpdateSkinItems();

    // The rules, also read by the provider for its title buttons.
    bool EnabledMax() const;
    bool EnabledMin() const;
    bool EnabledMove() const;
    bool EnabledRestore() const;
    bool EnabledSize() const;
    bool VisibleClose() const;
    bool VisibleMax() const;
    bool VisibleMin() const;
    bool VisibleRestore() const;
    bool VisibleSize() const;

private:
    TMenuItem* AddItem(const std::string& Caption, const std::string& Name, int Tag);
    void SendCommand(WPARAM Command);
    void RestoreClick(TObject* Sender);
    void MinimizeClick(TObject* Sender);
    void MaximizeClick(TObject* Sender);
    void SkinClick(TObject* Sender);
    bool IsMDIChild() const;
    bool CloseFlag() const;
};
