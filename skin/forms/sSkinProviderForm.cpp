// The skin provider as a component: hooking its form, the metrics of the form's frame, the window region, the
// desktop composition policy and the form's window procedure.
#include "sSkinProvider.h"
#include "sMDIForm.h"
#include "sSkinMenus.h"
#include "sSystemMenu.h"

#include "skin/adapters/acSBUtils.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sDialogs.h"
#include "skin/engine/sGraphUtils.h"
#include "skin/engine/sSkinData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

#include "classlib/runtime/Finally.h"
#include "classlib/visual/Forms.h"
#include "classlib/visual/Menus.h"

#include <algorithm>

namespace {

// The adapters hook a provider's form rather than the provider, which has no window.
TWinControl* FormOfProvider(TObject* Owner) {
    // The cast gives null for any owner that is not a provider, so such an owner yields no control
    // for the adapters to hook.
    auto* provider = dynamic_cast<TsSkinProvider*>(Owner);
    return provider ? provider->Form() : nullptr;
}

// The constant is never read; its lambda runs once, when this file's globals are initialized, and
// puts FormOfProvider into acProviderForm before any adapter can look for a provider's form.
const bool kProviderFormRegistered = [] {
    acProviderForm = &FormOfProvider;
    return true;
}();

// The values of DWMWA_NCRENDERING_POLICY and DWMWA_ALLOW_NCPAINT in the desktop window manager's
// attribute list.
constexpr DWORD DWMWA_NCRENDERING_POLICY_ = 2, DWMWA_ALLOW_NCPAINT_ = 4;
// The values of DWMNCRP_USEWINDOWSTYLE and DWMNCRP_ENABLED, the two rendering policies the
// provider switches between.
constexpr int DWMNCRP_USEWINDOWSTYLE_ = 0, DWMNCRP_ENABLED_ = 2;

// Messages a skinned form answers 0 itself: the system's and the class library's questions whose default answers
// would show the form's own frame or region through.
constexpr UINT kSwallowed[] = {0x93, WM_ENTERIDLE, WM_PRINTCLIENT, 0xB034, 0xB04C, 0xBC4D};

}  // namespace

// acSetDwmNcPolicy and acDwmAvailable stop at once while this is false; acDwmSetWindowAttribute
// does not look at it.
bool acDwmSwitch = false;

TacDwmEntryPoints& acDwm() {
    static TacDwmEntryPoints entries;
    if (!entries.Loaded) {
        // Loaded is set before the library is tried, so a failed load is not tried again: later
        // calls get the same null entry points. A test that sets Loaded and the pointers itself
        // keeps its own entries.
        entries.Loaded = true;
        // Kept loaded for the life of the program, as the entry points are.
        if (HMODULE dwm = LoadLibraryA("DWMAPI.DLL")) {
            // GetProcAddress gives null for a missing export, so each entry point is checked on
            // its own by its caller.
            entries.SetWindowAttribute = reinterpret_cast<decltype(entries.SetWindowAttribute)>(
                reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute")));
            entries.IsCompositionEnabled = reinterpret_cast<decltype(entries.IsCompositionEnabled)>(
                reinterpret_cast<void*>(GetProcAddress(dwm, "DwmIsCompositionEnabled")));
        }
    }
    // A reference to the function's static, so the entries found on the first call serve every
    // later call and can be replaced in place.
    return entries;
}

HRESULT acDwmSetWindowAttribute(HWND Wnd, DWORD Attribute, LPCVOID Value, DWORD Size) {
    TacDwmEntryPoints& dwm = acDwm();
    if (!dwm.SetWindowAttribute)
        return E_NOTIMPL;
    // Only reached with a loaded entry point; its HRESULT is passed back unchanged.
    return dwm.SetWindowAttribute(Wnd, Attribute, Value, Size);
}

// --- construction and destruction ---

TsSkinProvider::TsSkinProvider(TComponent* AOwner) : TacSkinProviderBase(AOwner) {
    // Walks up the ownership chain and stops at the first form, so a provider owned by a component
    // of the form still finds it; with no form anywhere FForm stays null.
    for (TComponent* owner = AOwner; owner; owner = owner->Owner())
        if (auto* form = dynamic_cast<TCustomForm*>(owner)) {
            FForm = form;
            break;
        }
    // The warning does not stop construction: the data objects below are still made.
    if (AOwner && AOwner->InheritsFrom("TCustomFrame"))
        ShowWarning(
            "TsSkinProvider component must be used with forms only!\r\nFor frames skinning may be used "
            "TsFrameAdapter component.");
    // The common data, icon and button collection are made even without a form, so SkinData,
    // TitleIcon and TitleButtons never return null.
    FSkinData = std::make_unique<TsCommonData>(this, false);
    FSkinData->COC = 224;
    // The form's frame and client background are read from the skin's "FORM" section.
    FSkinData->SetSkinSection("FORM");
    // A form that has any control state flag set marks its data as updating; the scRefresh command
    // clears the flag.
    if (FForm && !FForm->ControlState().Empty())
        FSkinData->Updating = true;
    FTitleIcon = std::make_unique<TsTitleIcon>();
    FTitleButtons = std::make_unique<TsTitleButtons>(this);
    // Scans the form's components in their order: meeting another provider first makes this one
    // give up its form, meeting itself first ends the scan. With components [Button, ProviderA,
    // ProviderB], A reaches itself and keeps the form, while B meets A first and is left without
    // one.
    if (FForm)
        for (int i = 0; i < FForm->ComponentCount(); ++i) {
            TComponent* other = FForm->Components(i);
            if (other != this && dynamic_cast<TsSkinProvider*>(other)) {
                // One provider a form: a second one stays without its form and never hooks it.
                FForm = nullptr;
                break;
            }
            if (other == this)
                break;
        }
    // Everything below works on the form, so a provider without one gets no buffers, no hook and
    // no registration.
    if (!FForm)
        return;
    FButtonsBack = std::make_unique<TBitmap>();
    FMenuLineBmp = CreateBmp24(0, 0);
    // The MDI support is made on the first InitFormSkin, which reads the form's style then.
    FMDIPending = true;
    FRegionRects.clear();
    FMenuLineCount = -1;
    // From here NewWndProc receives every message of the form first; CallOld hands one on to the
    // procedure it replaced.
    FHook.Install(FForm, TWndMethod(this, &TsSkinProvider::NewWndProc));
    AddSupportedForm(FForm);
    // Recorded so that BeforeDestruction removes the registration once.
    FRegistered = true;
    FFormActive = true;
}

// Without an active manager nothing happens here; the form is skinned later from Loaded or from
// WM_CREATE. InitFormSkin itself also returns while the form has no window.
void TsSkinProvider::AfterConstruction() {
    TsSkinManager* manager = FSkinData->SkinManager();
    if (manager && manager->Active())
        InitFormSkin();
}

// The base class's teardown runs first; a provider without a form installed nothing that needs
// undoing.
void TsSkinProvider::BeforeDestruction() {
    TacSkinProviderBase::BeforeDestruction();
    if (!FForm)
        return;
    // No cover may outlive the provider whose procedure and picture it uses.
    if (MenuLoopProvider == this)
        FreeMenuLoopCover();
    MDIBeforeDestruction();
    // The cover's own procedure is restored before it is freed, so the messages of its destruction
    // no longer reach this provider; FCaptionCover is cleared first so nothing reads the cover
    // while it goes.
    if (TForm* cover = FCaptionCover) {
        FCaptionCover = nullptr;
        cover->SetWindowProc(FCoverOldWndProc);
        cover->Free();
    }
    AbandonXorFrame();
    // The adapters hooked on the form go first, so that nothing restores a procedure of ours afterwards.
    FScrollWnd.reset();
    FAdapter.reset();
    // After FHook.Remove, NewWndProc no longer sees the form's messages, so the restore below goes
    // to the form's own handling.
    if (FRegistered)
        RemoveSupportedForm(FForm);
    FRegistered = false;
    FHook.Remove();
    // A form that is being destroyed, or has no window, needs nothing restored.
    bool formLives = !FForm->Destroying() && FForm->HandleAllocated();
    if (formLives && FSkinData->Skinned()) {
        // The form goes on without a skin: its own frame, region and system buttons come back.
        HideSystemButtons(false);
        // Only forms with a border get a skin region from UpdateFormRegion; a null region gives
        // such a window back its full rectangle.
        if (HaveBorder())
            SetWindowRgn(FForm->Handle(), nullptr, TRUE);
        RedrawWindow(FForm->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    }
}

TsSkinProvider::~TsSkinProvider() {
    // When the component framework did not run BeforeDestruction (csDestroying not set), the
    // destructor runs it itself; FAdapter.reset and FHook.Remove follow in either case.
    if (!ComponentState().Contains(csDestroying))
        BeforeDestruction();
    FAdapter.reset();
    FHook.Remove();
}

// Runs once the form's stored description has been read.
void TsSkinProvider::Loaded() {
    TacSkinProviderBase::Loaded();
    if (!FForm)
        return;
    // The section was named before the description's manager had read its skin: its indexes are read now.
    FSkinData->Loaded();
    TsSkinManager* manager = FSkinData->SkinManager();
    // Stops when there is no manager or the data reports the skin as not in force.
    if (!manager || !FSkinData->Skinned(true))
        return;
    // The control adapters are made only once; a later Loaded keeps the list it finds.
    if (!FAdapter)
        PrepareForm();
    InitFormSkin();
    if (FSystemMenu)
        FSystemMenu->UpdateItems();
    // The frame behind user title buttons: the skin's common one, else the form section's own.
    FUserButtonImage = manager->GetMaskIndex(manager->ConstData.IndexGlobalInfo, "GLOBALINFO", "TITLEBUTTON");
    if (!manager->IsValidImgIndex(FUserButtonImage))
        FUserButtonImage = manager->GetMaskIndex(FSkinData->SkinIndex, FSkinData->SkinSection(), "TITLEBUTTON");
    // After InitFormSkin, which may just have made the MDI support through MakeMDIForm.
    if (FMDIForm)
        FMDIForm->Connect();
}

void TsSkinProvider::Notification(TComponent* AComponent, TOperation Operation) {
    TacSkinProviderBase::Notification(AComponent, Operation);
    // The hot menu item is dropped when that component goes, so the pointer never outlives its
    // item.
    if (Operation == opRemove && AComponent && AComponent == FHotMenuItem)
        FHotMenuItem = nullptr;
    // A manager that is inserted is taken only when the data has none yet; a removed one is let go
    // only when it is the one in use. In both cases the checks for windowed controls below are
    // skipped.
    if (auto* manager = dynamic_cast<TsSkinManager*>(AComponent)) {
        if (Operation == opInsert && !FSkinData->SkinManager())
            FSkinData->SetSkinManager(manager);
        else if (Operation == opRemove && FSkinData->SkinManager() == manager)
            FSkinData->SetSkinManager(nullptr);
        return;
    }
    // A windowed control added to a form that already has its adapters gets one of its own when
    // the list supports it.
    if (Operation == opInsert && FAdapter)
        if (auto* control = dynamic_cast<TWinControl*>(AComponent); control && FAdapter->IsControlSupported(control))
            FAdapter->AddControl(control);
}

void TsSkinProvider::PrepareForm() {
    if (!FForm || !FSkinData->Skinned())
        return;
    // Replaces any earlier adapter list; the list receives the form, the provider's skin data and
    // the address of OnSkinItem.
    FAdapter.reset(new TacCtrlAdapter(FForm, FSkinData.get(), &OnSkinItem));
    // Gives an adapter to each supported control the form holds now.
    FAdapter->AddAllItems(nullptr);
}

void TsSkinProvider::InitFormSkin() {
    TsSkinManager* manager = FSkinData->SkinManager();
    // Without a window handle this returns; WM_CREATE calls it again for every form except MDI
    // children.
    if (!manager || !FForm || !FForm->HandleAllocated())
        return;
    FSkinData->Loaded();
    // The provider draws the caption buttons itself: the system's would be painted over the skinned caption. A form
    // whose manager has no skin in force keeps its own buttons and system menu.
    if (FSkinData->Skinned())
        HideSystemButtons(true);
    // Made only once and never remade; the caption buttons take their visibility from it, so until
    // it exists no caption button shows.
    if (!FSystemMenu) {
        FSystemMenu = new TsSystemMenu(this);
        FSystemMenu->Form = FForm;
        FSystemMenu->MakeSkinItems();
    }
    // FMDIPending is cleared either way, so MakeMDIForm(true) runs from here at most once; a later
    // new skin calls it from the scNewSkin command.
    if (FMDIPending && FForm->FormStyle() == fsMDIForm)
        MakeMDIForm(true);
    FMDIPending = false;
    FSkinData->UpdateIndexes();
    InitTitleButtonGlyphs();
    FGlyphFlags[0] = FGlyphFlags[1] = FGlyphFlags[2] = true;
    // A child's skin changes what its parent's menu line shows (the maximized child's icon and buttons).
    if (FForm->FormStyle() == fsMDIChild && FSkinData->Skinned())
        if (TsSkinProvider* parent = ParentProvider()) {
            parent->FSkinData->BGChanged = true;
            parent->FMenuLineCount = -1;
        }
    // The colour is set only outside creation, reading and loading, while UseGlobalColor holds,
    // the data has no custom colour and a skin is in force; a form being read keeps the colour its
    // description stores.
    if (!FForm->ControlState().Contains(csCreating) && !FForm->ControlState().Contains(csReadingState) && !Loading() &&
        FUseGlobalColor && !FSkinData->CustomColor() && FSkinData->Skinned())
        FForm->SetColor(manager->GetGlobalColor());
    UpdateMenus(FSkinData->Skinned());
    if (FSystemMenu)
        FSystemMenu->UpdateItems();
    // The frame, the region and the background are all marked for composing again at the next
    // frame paint.
    FFrameDirty = true;
    FRegionChanged = true;
    FSkinData->BGChanged = true;
}

// FSysMenuHidden records that the provider took WS_SYSMENU away, so that showing the buttons again
// puts it back only on a form that had it.
void TsSkinProvider::HideSystemButtons(bool Value) {
    if (!FForm || !FForm->HandleAllocated())
        return;
    HWND wnd = FForm->Handle();
    LONG style = GetWindowLongA(wnd, GWL_STYLE);
    if (Value) {
        // With the flag already set the style is written again, taking away a WS_SYSMENU that came
        // back since, and the flag stays.
        if ((style & WS_SYSMENU) || FSysMenuHidden) {
            SetWindowLongA(wnd, GWL_STYLE, style & ~WS_SYSMENU);
            FSysMenuHidden = true;
        } else {
            // A form that never had a system menu is not marked, so a later
            // HideSystemButtons(false) does not give it one.
            FSysMenuHidden = false;
        }
    } else {
        if (FSysMenuHidden)
            SetWindowLongA(wnd, GWL_STYLE, style | WS_SYSMENU);
        FSysMenuHidden = false;
    }
}

namespace {

// Hands the menus among Owner's components (and theirs) to the painter.
void HookMenusOf(TComponent* Owner, TsSkinableMenus* Painter, bool Skinned, bool Popups) {
    // Depth-first over the components and their own components: main menus get Skinned, popups
    // other than a TsSystemMenu get Skinned && Popups, and menu items not owned by a main menu are
    // set up with Skinned && Popups.
    for (int i = 0; i < Owner->ComponentCount(); ++i) {
        TComponent* c = Owner->Components(i);
        if (auto* main = dynamic_cast<TMainMenu*>(c))
            Painter->HookMainMenu(main, Skinned);
        else if (auto* popup = dynamic_cast<TPopupMenu*>(c); popup && !dynamic_cast<TsSystemMenu*>(c))
            Painter->HookPopupMenu(popup, Skinned && Popups);
        else if (auto* item = dynamic_cast<TMenuItem*>(c); item && !dynamic_cast<TMainMenu*>(item->Owner()))
            Painter->InitItem(Skinned && Popups, item);
        HookMenusOf(c, Painter, Skinned, Popups);
    }
}

}  // namespace

void TsSkinProvider::UpdateMenus(bool Skinned) {
    TsSkinManager* manager = FSkinData->SkinManager();
    // Only the default manager's menu painter hooks menus; a form under another manager keeps its
    // menus as they are.
    if (!FForm || FForm->Destroying() || !manager || !manager->IsDefault())
        return;
    auto* painter = dynamic_cast<TsSkinableMenus*>(manager->SkinableMenus());
    if (!painter)
        return;
    // The painter's state follows the argument on each call, before any menu is handed to it.
    painter->SetActive(Skinned);
    HookMenusOf(FForm, painter, Skinned, manager->SkinnedPopups());
    // Set once the form had a main menu while skinned; nothing here clears it.
    if (Skinned && !FMenuSkinned && FForm->Menu())
        FMenuSkinned = true;
}

// --- properties ---

void TsSkinProvider::SetCaptionAlignment(TAlignment Value) {
    if (Value == FCaptionAlignment)
        return;
    FCaptionAlignment = Value;
    // Marks the frame for composing again; only a visible form with a window repaints its frame
    // now, a hidden one at its next frame paint.
    FFrameDirty = true;
    FSkinData->BGChanged = true;
    if (FForm && FForm->HandleAllocated() && FForm->Visible())
        SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
}

void TsSkinProvider::SetShowAppIcon(bool Value) {
    if (Value == FShowAppIcon)
        return;
    FShowAppIcon = Value;
    FFrameDirty = true;
    FSkinData->BGChanged = true;
    if (FForm && FForm->HandleAllocated() && FForm->Visible())
        SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
}

void TsSkinProvider::SetTitleSkin(const std::string& Value) {
    if (Value == FTitleSkin)
        return;
    FTitleSkin = Value;
    FFrameDirty = true;
    FSkinData->BGChanged = true;
    if (FForm && FForm->HandleAllocated() && FForm->Visible())
        SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
}

void TsSkinProvider::SetTitleButtons(TsTitleButtons* Value) {
    // Assign copies the items of Value into the provider's own collection; the provider keeps its
    // collection and the caller keeps Value.
    FTitleButtons->Assign(Value);
}

void TsSkinProvider::SetUseGlobalColor(bool Value) {
    if (Value == FUseGlobalColor)
        return;
    FUseGlobalColor = Value;
    // While a description is read the form's own stored colour stands: the skin's colour comes when it is applied.
    if (!FForm || Loading())
        return;
    // The skin's global colour only when skinned, UseGlobalColor on and no custom colour; in every
    // other case (skin off, the property turned off, a custom colour) the form gets clBtnFace.
    if (FSkinData->Skinned() && Value && !FSkinData->CustomColor())
        FForm->SetColor(FSkinData->SkinManager()->GetGlobalColor());
    else
        FForm->SetColor(clBtnFace);
}

TColor TsSkinProvider::FormColor() const {
    if (FSkinData->Skinned() && !FSkinData->CustomColor()) {
        const TsGeneralData& section = FSkinData->SkinManager()->Sections[FSkinData->SkinIndex];
        // An active form takes its section's HotColor, an inactive one its Color; ColorToRGB turns
        // system colour constants into a plain RGB value.
        return ColorToRGB(FFormActive ? section.HotColor : section.Color);
    }
    // Without a form the answer is clBtnFace as an RGB value.
    return FForm ? ColorToRGB(FForm->Color()) : ColorToRGB(clBtnFace);
}

void TsSkinProvider::RepaintFrame() {
    FSkinData->BGChanged = true;
    FFrameDirty = true;
    // The number of menu lines is counted again at the next paint.
    FMenuLineCount = -1;
    // Unlike the property setters, this repaints hidden forms too when they have a window.
    if (FForm && FForm->HandleAllocated())
        SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
}

void TsSkinProvider::HandleSkinMessage(TMessage& Message) {
    (void)Message;
}

// --- metrics ---

bool TsSkinProvider::HaveBorder() const {
    // An MDI child counts as bordered even with bsNone.
    return FForm && (FForm->BorderStyle() != bsNone || FForm->FormStyle() == fsMDIChild);
}

int TsSkinProvider::SysCaptionHeight() const {
    if (!FForm || !FForm->HandleAllocated())
        return 0;
    HWND wnd = const_cast<TCustomForm*>(FForm)->Handle();
    LONG style = GetWindowLongA(wnd, GWL_STYLE);
    // Zero unless the window has both bits of WS_CAPTION on a bordered form, or is iconic; an
    // iconic window gets a caption height even without a border.
    if (!((HaveBorder() && (style & WS_CAPTION) == WS_CAPTION) || IsIconic(wnd)))
        return 0;
    TFormBorderStyle border = FForm->BorderStyle();
    // Tool windows measure with the small caption.
    return GetSystemMetrics(border == bsToolWindow || border == bsSizeToolWin ? SM_CYSMCAPTION : SM_CYCAPTION);
}

int TsSkinProvider::SysBorderWidth() const {
    if (!HaveBorder())
        return 0;
    TFormBorderStyle border = FForm->BorderStyle();
    // Single, tool-window and dialog forms have the fixed frame, except that an MDI child dialog,
    // like sizeable forms and bsNone MDI children, gets the sizing frame.
    if (border == bsSingle || border == bsToolWindow || (border == bsDialog && FForm->FormStyle() != fsMDIChild))
        return GetSystemMetrics(SM_CXFIXEDFRAME);
    return GetSystemMetrics(SM_CXFRAME);
}

int TsSkinProvider::SysBorderHeight() const {
    if (!HaveBorder())
        return 0;
    TFormBorderStyle border = FForm->BorderStyle();
    if (border == bsSingle || border == bsToolWindow || (border == bsDialog && FForm->FormStyle() != fsMDIChild))
        return GetSystemMetrics(SM_CYFIXEDFRAME);
    return GetSystemMetrics(SM_CYFRAME);
}

namespace {
// An iconic form's window is the small one the system shows, not the size the form keeps for its restoring.
bool IconicWindowRect(const TCustomForm* Form, RECT& R) {
    if (!Form->HandleAllocated())
        return false;
    HWND wnd = const_cast<TCustomForm*>(Form)->Handle();
    // R is filled only when the window is iconic and GetWindowRect succeeds; otherwise the callers
    // use the form's own Width and Height.
    return IsIconic(wnd) && GetWindowRect(wnd, &R);
}
}  // namespace

int TsSkinProvider::FormWidth() const {
    if (!FForm)
        return 0;
    RECT r;
    return IconicWindowRect(FForm, r) ? r.right - r.left : FForm->Width();
}

int TsSkinProvider::FormHeight() const {
    if (!FForm)
        return 0;
    RECT r;
    return IconicWindowRect(FForm, r) ? r.bottom - r.top : FForm->Height();
}

int TsSkinProvider::ButtonWidth(const TsCaptionButton& Btn) const {
    TsSkinManager* manager = FSkinData->SkinManager();
    if (!manager || !manager->IsValidImgIndex(Btn.ImageIndex))
        return 21;
    return MaskStateWidth(manager->Masks[Btn.ImageIndex]);
}

int TsSkinProvider::ButtonHeight() const {
    TsSkinManager* manager = FSkinData->SkinManager();
    if (!manager || !manager->IsValidImgIndex(FButtons[cbClose].ImageIndex))
        return 21;
    return MaskStateHeight(manager->Masks[FButtons[cbClose].ImageIndex]);
}

int TsSkinProvider::UserButtonWidth(int Index) const {
    TsTitleButton* button = FTitleButtons->Items(Index);
    // The glyph's width plus 2, or 0 without a glyph, against the frame image's state width (21
    // without one); the larger wins. A 16-pixel glyph with a 21-pixel frame gives 21, a 30-pixel
    // glyph gives 32.
    int glyph = button->Glyph() && !button->Glyph()->Empty() ? button->Glyph()->Width() + 2 : 0;
    TsSkinManager* manager = FSkinData->SkinManager();
    int frame =
        manager && manager->IsValidImgIndex(FUserButtonImage) ? MaskStateWidth(manager->Masks[FUserButtonImage]) : 21;
    return std::max(glyph, frame);
}

int TsSkinProvider::ButtonsWidth() const {
    int spacing = 0;
    // Spacing applies only to bsSingle and bsSizeable forms and comes from the skin's BISpacing.
    if (FForm && (FForm->BorderStyle() == bsSingle || FForm->BorderStyle() == bsSizeable))
        if (TsSkinManager* manager = FSkinData->SkinManager(); manager && manager->SkinData())
            spacing = manager->SkinData()->BISpacing;
    int width = 0;
    if (CloseVisible())
        width += ButtonWidth(FButtons[cbClose]) + spacing;
    if (MaxVisible())
        width += ButtonWidth(FButtons[cbMax]) + spacing;
    if (MinVisible())
        width += ButtonWidth(FButtons[cbMin]) + spacing;
    if (HelpVisible())
        width += ButtonWidth(FButtons[cbHelp]) + spacing;
    // User buttons add 8 pixels once, then each one's width and spacing. Close and minimize at 21
    // with spacing 2 and one user button of 18 give 23 + 23 + 8 + 20 = 74.
    if (FTitleButtons->Count() > 0) {
        width += 8;
        for (int i = 0; i < FTitleButtons->Count(); ++i)
            width += UserButtonWidth(i) + spacing;
    }
    return width;
}

int TsSkinProvider::BorderTop() const {
    return SysBorderHeight() + (FForm ? FForm->BorderWidth() : 0);
}

int TsSkinProvider::MenuLineHeight() const {
    // One pixel less than the system's menu height, and 0 when the form has no menu.
    return FForm && FForm->Menu() ? GetSystemMetrics(SM_CYMENU) - 1 : 0;
}

int TsSkinProvider::ClientOffsetX() const {
    if (!FForm || !FForm->HandleAllocated())
        return 0;
    // Measured from where the system placed the client area, so a frame without caption is right too.
    TRect r;
    GetClientRectInWindow(const_cast<TCustomForm*>(FForm)->Handle(), r);
    return r.left;
}

int TsSkinProvider::ClientOffsetY() const {
    if (!FForm || !FForm->HandleAllocated())
        return 0;
    TRect r;
    GetClientRectInWindow(const_cast<TCustomForm*>(FForm)->Handle(), r);
    return r.top;
}

int TsSkinProvider::CaptionAreaHeight() const {
    if (!FForm || !FForm->HandleAllocated())
        return 0;
    HWND wnd = const_cast<TCustomForm*>(FForm)->Handle();
    RECT window, client;
    GetWindowRect(wnd, &window);
    GetClientRect(wnd, &client);
    // The window's height less the client height holds both borders, the caption, the menu lines
    // and a horizontal scroll bar; when a caption shows, one border (the system's plus
    // BorderWidth) is taken away. A 300-pixel window with a 250-pixel client and 4-pixel borders
    // gives 46.
    int result = (window.bottom - window.top) - client.bottom;
    if (SysCaptionHeight() != 0)
        result -= SysBorderHeight() + FForm->BorderWidth();
    // Never below zero; an iconic window then gets its border height back.
    result = std::max(result, 0);
    if (IsIconic(wnd))
        result += SysBorderHeight();
    // A visible skinned horizontal scroll bar lies in the non-client area too, so its height is
    // taken out.
    if (FScrollWnd && !FScrollWnd->Destroyed && FScrollWnd->HScrollBar && FScrollWnd->HScrollBar->Visible &&
        FSkinData->Skinned())
        result -= GetScrollMetric(FScrollWnd->HScrollBar.get(), true);
    return result;
}

// The caption buttons follow the system menu's rules; before the form is first skinned there is no button.
bool TsSkinProvider::CloseVisible() const {
    // Close, maximize and minimize follow the system menu object; help follows BorderIcons alone.
    return FSystemMenu && FSystemMenu->VisibleClose();
}
bool TsSkinProvider::MaxVisible() const {
    return FSystemMenu && FSystemMenu->VisibleMax();
}
bool TsSkinProvider::MinVisible() const {
    return FSystemMenu && FSystemMenu->VisibleMin();
}
bool TsSkinProvider::HelpVisible() const {
    return FForm && FForm->BorderIcons().Contains(biHelp);
}
bool TsSkinProvider::MaxEnabled() const {
    return FSystemMenu && FSystemMenu->EnabledMax();
}
bool TsSkinProvider::MinEnabled() const {
    return FSystemMenu && FSystemMenu->EnabledMin();
}
bool TsSkinProvider::RestoreEnabled() const {
    return FSystemMenu && FSystemMenu->EnabledRestore();
}

// --- desktop composition ---

void TsSkinProvider::SetDwmNcPolicy(HWND Handle, bool Skinned) { acSetDwmNcPolicy(Handle, Skinned); }

bool TsSkinProvider::DwmAvailable() const { return acDwmAvailable(); }

void acSetDwmNcPolicy(HWND Handle, bool Skinned) {
    // Does nothing while the switch is off, without a handle, or for a maximized window.
    if (!acDwmSwitch || !Handle || IsZoomed(Handle))
        return;
    if (Skinned) {
        // Skinned: the system renders the non-client area and the window may paint over it; -1 is
        // a nonzero value and counts as TRUE.
        int policy = DWMNCRP_ENABLED_, allow = -1;
        acDwmSetWindowAttribute(Handle, DWMWA_NCRENDERING_POLICY_, &policy, sizeof policy);
        acDwmSetWindowAttribute(Handle, DWMWA_ALLOW_NCPAINT_, &allow, sizeof allow);
    } else {
        // The reverse order of the skinned case: painting is forbidden first, then the policy goes
        // back to the window style, and SWP_FRAMECHANGED makes the system lay out and draw the
        // frame again.
        int allow = 0, policy = DWMNCRP_USEWINDOWSTYLE_;
        acDwmSetWindowAttribute(Handle, DWMWA_ALLOW_NCPAINT_, &allow, sizeof allow);
        acDwmSetWindowAttribute(Handle, DWMWA_NCRENDERING_POLICY_, &policy, sizeof policy);
        // The flags as named (0x27): the window keeps its place in the Z order.
        SetWindowPos(Handle, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
}

bool acDwmAvailable() {
    // False with the switch off or a Windows major version below 6, before the library is touched.
    if (!acDwmSwitch || acWinMajorVersion < 6)
        return false;
    TacDwmEntryPoints& dwm = acDwm();
    if (!dwm.IsCompositionEnabled)
        return false;
    BOOL enabled = FALSE;
    // True only when the call succeeds and reports composition enabled.
    return SUCCEEDED(dwm.IsCompositionEnabled(&enabled)) && enabled;
}

// --- window region ---

void TsSkinProvider::PrepareRegionRects() {
    // Cleared first, so without a skin or a manager there are no cut-outs and CreateSkinRegion
    // gives the plain rectangle.
    FRegionRects.clear();
    TsSkinManager* manager = FSkinData->SkinManager();
    if (!manager || !FSkinData->Skinned() || !FForm)
        return;
    int width = FormWidth();
    if (manager->IsValidImgIndex(FSkinData->BorderIndex)) {
        const TsMaskData& mask = manager->Masks[FSkinData->BorderIndex];
        // The border mask adds cut-outs twice: at offset 0 and at FormHeight less the mask's WB,
        // e.g. 394 on a 400-pixel form with WB 6.
        AddMaskRgnRects(FRegionRects, width, mask, false, 0);
        AddMaskRgnRects(FRegionRects, width, mask, true, FormHeight() - mask.WB);
    }
    // The caption section's "BORDERSMASK", when the skin has one, adds further cut-outs at offset
    // 0.
    int caption = CaptionSection();
    if (manager->IsValidSkinIndex(caption)) {
        int mask = manager->GetMaskIndex(caption, CaptionSectionName(), "BORDERSMASK");
        if (manager->IsValidImgIndex(mask))
            AddMaskRgnRects(FRegionRects, width, manager->Masks[mask], false, 0);
    }
}

HRGN TsSkinProvider::CreateSkinRegion(int X, int Y) {
    // Starts from the whole window at (X, Y) and subtracts each cut-out moved by the same origin:
    // at (0, 0) a cut-out (0, 0, 3, 3) takes the top-left 3×3 corner off.
    HRGN region = CreateRectRgn(X, Y, X + FormWidth(), Y + FormHeight());
    for (const TRect& r : FRegionRects) {
        HRGN cut = CreateRectRgn(X + r.left, Y + r.top, X + r.right, Y + r.bottom);
        CombineRgn(region, region, cut, RGN_DIFF);
        // Each temporary region is deleted at once; the combined one goes to the caller.
        DeleteObject(cut);
    }
    return region;
}

void TsSkinProvider::UpdateFormRegion(bool Redraw) {
    // FRegionLocked holds every region change back.
    if (FRegionLocked || !FForm || !FForm->HandleAllocated())
        return;
    HWND wnd = FForm->Handle();
    // A borderless form keeps no region unless it is iconic.
    if (!HaveBorder() && !IsIconic(wnd))
        return;
    // A form placed inside a parent loses any region instead of getting the skin's.
    if (FForm->Parent()) {
        SetWindowRgn(wnd, nullptr, FALSE);
        return;
    }
    // Asked every time, not only before the first frame: a window that keeps its own region never gets ours.
    if (SendMessageA(wnd, 0xBC4D, 16802, 0) == 16802)
        return;
    // The flag covers only the change itself: the system's notifications that SetWindowRgn sends are the region's,
    // not a move or a new size of the form.
    FRegionPending = true;
    // The flag is cleared on every way out of this scope.
    auto done = Finally([&] { FRegionPending = false; });
    // With Redraw false the window is not repainted here; the caller paints it.
    SetWindowRgn(wnd, CreateSkinRegion(0, 0), Redraw ? TRUE : FALSE);
}

// --- the window procedure ---

void TsSkinProvider::CallOld(TMessage& Message) {
    FHook.CallPrevious(Message);
}

bool TsSkinProvider::Skinned() const {
    // A form being destroyed counts as unskinned, so its last messages take the unskinned path.
    return FForm && !FForm->Destroying() && FSkinData->Skinned(false);
}

void TsSkinProvider::FlagDirty() {
    // Marks only the background; callers set FFrameDirty themselves where the frame must be
    // composed again.
    FSkinData->BGChanged = true;
}

// Runs for every skin command before the skinned check; true means the command is fully answered.
bool TsSkinProvider::UnskinnedCommand(TMessage& Message) {
    TsSkinManager* manager = FSkinData->SkinManager();
    // A command comes from the form's own manager when LParam carries that manager's address.
    bool fromManager = Message.LParam == reinterpret_cast<LPARAM>(manager);
    switch (SkinCmdOf(Message.WParam)) {
        case scNewSkin:
            // A form that lost its skin takes the new one; a skinned form re-reads it on the skinned path below.
            if (FForm && !FForm->Destroying() && fromManager && (!FSystemMenu || !Skinned()))
                InitFormSkin();
            // False even after InitFormSkin, so a skinned form goes on to SkinnedCommand with the
            // same command.
            return false;
        case scRemoveSkin:
            // A removal from any other sender is only passed to the form's controls; the form
            // keeps its skin.
            if (!fromManager) {
                if (FForm)
                    BroadcastSkinMessage(FForm, Message);
                return true;
            }
            RemoveSkin(Message);
            return true;
        case scIsSkinned:
            // Answered 1 whether or not a skin is in force.
            Message.Result = 1;
            return true;
        case scGetBgInfo:
            BackgroundQuery(Message);
            return true;
        case scCacheState:
            Message.Result = FSkinData->CtrlState;
            return true;
        case scGetApplication:
            Message.Result = reinterpret_cast<LRESULT>(Application.Get());
            return true;
        case scGetClientOffset:
            // MAKELONG puts X in the low word and Y in the high one: (4, 30) becomes 0x001E0004.
            Message.Result = MAKELONG(ClientOffsetX(), ClientOffsetY());
            return true;
        default:
            return false;
    }
}

void TsSkinProvider::RemoveSkin(TMessage& Message) {
    // Without the skin no message of the form reaches the frame's handlers: a frame that follows the mouse goes now.
    AbandonXorFrame();
    // Read once; without a window it is null and the window calls below are skipped.
    HWND wnd = FForm && FForm->HandleAllocated() ? FForm->Handle() : nullptr;
    SetDwmNcPolicy(wnd, false);
    // Cleared so that the first WM_PAINT under a new skin sets the composition policy again.
    FDwmDone = false;
    // The adapters learn of the removal first, then the scroll adapter goes, then the common data
    // handles the message.
    RemoveAdapter(Message);
    RetireScrollWnd();
    CommonWndProc(Message, FSkinData.get());
    FMenuLineCount = -1;
    if (FForm)
        BroadcastSkinMessage(FForm, Message);
    TsSkinManager* manager = FSkinData->SkinManager();
    // The form's own look comes back only for a living form with a manager and a window.
    if (FForm && !FForm->Destroying() && manager && wnd) {
        UpdateMenus(false);
        HideSystemButtons(false);
        MakeMDIForm(false);
        if (HaveBorder() && !FRegionLocked)
            SetWindowRgn(wnd, nullptr, TRUE);
        UpdateMainMenu();
        RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
        if (FUseGlobalColor && !FSkinData->CustomColor())
            FForm->SetColor(clBtnFace);
    }
    // The saved image, the frame and the region are all reset, so a later skin composes everything
    // anew.
    FFormImage.reset();
    FFramePainted = false;
    FFrameDirty = true;
    FRegionChanged = true;
    FRegionRects.clear();
}

void TsSkinProvider::RemoveAdapter(const TMessage& Removal) {
    if (!FAdapter)
        return;
    // The adapted controls hear of the removal from the list before it goes.
    TMessage message = Removal;
    FAdapter->WndProc(message);
    FAdapter.reset();
}

bool TsSkinProvider::SkinnedCommand(TMessage& Message) {
    TsSkinManager* manager = FSkinData->SkinManager();
    bool fromManager = Message.LParam == reinterpret_cast<LPARAM>(manager);
    switch (SkinCmdOf(Message.WParam)) {
        case scNewSkin:
            // A new skin from another sender is swallowed: true is returned without any work.
            if (fromManager) {
                FSkinData->UpdateIndexes();
                InitTitleButtonGlyphs();
                HideSystemButtons(true);
                UpdateMenus(true);
                FFrameDirty = true;
                FlagDirty();
                FMenuLineCount = -1;
                FRegionChanged = true;
                // The frame is composed again at once with the new skin's images.
                if (FForm->HandleAllocated())
                    SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
                // An MDI main form makes sure of its MDI support and connects it to the new skin.
                if (FForm->FormStyle() == fsMDIForm) {
                    MakeMDIForm(true);
                    FMDIForm->Connect();
                }
            }
            return true;
        case scRefresh:
            if (fromManager) {
                // The first refresh builds the adapter list, later ones look for new controls.
                if (!FAdapter)
                    PrepareForm();
                else
                    FAdapter->AddAllItems();
                InitFormScrollBars();
                FMenuLineCount = -1;
                FFormImage.reset();
                // While the manager is loading, menus are left as they are.
                if (!manager->Loading()) {
                    UpdateMainMenu();
                    UpdateMenus(FSkinData->Skinned());
                }
                if (HaveBorder())
                    FRegionChanged = true;
                if (FForm->Visible() && FForm->HandleAllocated()) {
                    FlagDirty();
                    FFrameDirty = true;
                    // A form held back for its show animation skips this repaint; it paints itself
                    // when the animation ends.
                    if (!PaintingHeldBack()) {
                        TCustomForm* maximized = MaximizedMDIChild();
                        if (maximized && maximized->HandleAllocated()) {
                            // The maximized child covers the client window: the frame and the child repaint.
                            SendMessageA(FForm->Handle(), WM_NCPAINT, 0, 0);
                            InvalidateRect(maximized->Handle(), nullptr, TRUE);
                        } else {
                            // Only the form and its frame are repainted, erased and at once; its
                            // child windows are left alone.
                            constexpr UINT redraw =
                                RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_UPDATENOW | RDW_FRAME;
                            RedrawWindow(FForm->Handle(), nullptr, nullptr, redraw);
                            if (HWND client = FForm->FormStyle() == fsMDIForm ? FForm->ClientHandle() : nullptr)
                                RedrawWindow(client, nullptr, nullptr, redraw);
                        }
                    }
                }
                if (FUseGlobalColor && !FSkinData->CustomColor())
                    FForm->SetColor(manager->GetGlobalColor());
                if (FMDIForm)
                    FMDIForm->Connect();
                // The updating mark set in the constructor ends here.
                FSkinData->Updating = false;
                if (FSystemMenu)
                    FSystemMenu->UpdateSkinItems();
                // The adapters receive the refresh last, after the form itself is brought up to
                // date.
                if (FAdapter)
                    FAdapter->WndProc(Message);
            }
            return true;
        case scGetProvider:
            Message.Result = ProviderAnswer(this);
            return true;
        default:
            // Any other command goes to StateCommand, which tells whether it was taken.
            return StateCommand(Message);
    }
}

void TsSkinProvider::BackgroundQuery(TMessage& Message) {
    auto* info = reinterpret_cast<TacBGInfo*>(Message.LParam);
    // Without an info block nothing is answered.
    if (!info)
        return;
    int ox = ClientOffsetX(), oy = ClientOffsetY();
    // An asker that wants pixels painted names a place in the client area: the cache has the frame around it.
    if (info->PleaseDraw) {
        info->Offset.x += ox;
        info->Offset.y += oy;
    }
    // GetBGInfo fills the block from the form's data, active state and window.
    GetBGInfo(FSkinData.get(), *info, FFormActive, FForm && FForm->HandleAllocated() ? FForm->Handle() : nullptr);
    // For type 2 without PleaseDraw, a missing bitmap is supplied by composing the frame cache and
    // handing it over, and the offset becomes the client area's place in the cache, e.g. (4, 30)
    // under a 4-pixel border and a 30-pixel caption area.
    if (info->BgType == 2 && !info->PleaseDraw) {
        if (!info->Bmp) {
            PaintAll();
            info->Bmp = Cache();
        }
        info->Offset = TPoint(ox, oy);
    }
}

void TsSkinProvider::NewWndProc(TMessage& Message) {
    try {
        // Skin commands are tried before the skinned check, so an unskinned form still answers the
        // questions it can.
        if (Message.Msg == SM_QUORVEXCMD && UnskinnedCommand(Message))
            return;
        // Unskinned, the provider answers only scGetProvider; every other message goes to the old
        // procedure, then MDI parents hear of a child that went.
        if (!Skinned()) {
            if (Message.Msg == SM_QUORVEXCMD && SkinCmdOf(Message.WParam) == scGetProvider) {
                Message.Result = ProviderAnswer(this);
                return;
            }
            CallOld(Message);
            MDIAfterUnskinned(Message);
            return;
        }
        if (Message.Msg == SM_QUORVEXCMD) {
            // A skinned command the provider did not take goes to the old procedure.
            if (!SkinnedCommand(Message))
                CallOld(Message);
            return;
        }
        // Each of these is answered 0 here and never reaches the form.
        for (UINT swallowed : kSwallowed)
            if (Message.Msg == swallowed) {
                Message.Result = 0;
                return;
            }
        // The handlers are asked in this order; the first that takes the message ends the
        // dispatch.
        if (XorFrameMessage(Message))
            return;
        if (MDIWndProc(Message))
            return;
        if (StateWndProc(Message))
            return;
        if (InputMessage(Message))
            return;
        HWND wnd = FForm->Handle();
        switch (Message.Msg) {
            case WM_CREATE:
                FFormImage.reset();
                // The old procedure makes the window first; MDI children are not skinned from
                // here.
                CallOld(Message);
                if (FForm->FormStyle() != fsMDIChild)
                    InitFormSkin();
                return;
            case WM_SIZE:
                SizeHandler(Message);
                return;
            case WM_PAINT:
                // The composition policy is set once, at the first paint under a skin.
                if (!FDwmDone) {
                    FDwmDone = true;
                    SetDwmNcPolicy(wnd, true);
                }
                if (FForm->Showing()) {
                    // Cached data: PaintHandler paints the client, and an MDI main form adds its
                    // graphic children into the DC in WParam.
                    if (FSkinData->IsCached()) {
                        PaintHandler(Message);
                        if (FForm->FormStyle() == fsMDIForm)
                            PaintMDIChildren(reinterpret_cast<HDC>(Message.WParam));
                    } else {
                        // The whole client is marked for erasing before BeginPaint, so the
                        // WM_ERASEBKGND that BeginPaint sends reaches EraseHandler and paints the
                        // skin background.
                        if (!FForm->Destroying())
                            InvalidateRect(wnd, nullptr, TRUE);
                        PAINTSTRUCT ps;
                        HDC dc = BeginPaint(wnd, &ps);
                        auto end = Finally([&] { EndPaint(wnd, &ps); });
                        // The background is the erase's; what the form draws itself comes over it, as in its
                        // printed picture.
                        if (dc && !PaintingHeldBack())
                            PaintFormItself(dc);
                    }
                    Message.Result = 0;
                    return;
                }
                CallOld(Message);
                return;
            case WM_ERASEBKGND:
                if (!FForm->Showing()) {
                    CallOld(Message);
                    return;
                }
                // A cached form paints its background during WM_PAINT; the erase only reports 1 so
                // the system fills nothing.
                if (!FSkinData->IsCached())
                    EraseHandler(Message);
                Message.Result = 1;
                return;
            case WM_NCPAINT:
                // While painting is held back the frame is left for the animation to paint.
                if (PaintingHeldBack()) {
                    Message.Result = 0;
                    return;
                }
                // An iconic form's background is always composed again.
                if (IsIconic(wnd))
                    FlagDirty();
                // The frame is painted only when not animating, showing, not loading and once the
                // system menu exists; Result is 0 in every case, so the system never draws its own
                // frame.
                if (!FAnimating && FForm->Showing() && !Loading() && FSystemMenu)
                    NCPaintHandler();
                Message.Result = 0;
                return;
            case WM_PRINT:
                PrintHandler(Message);
                return;
            default:
                CallOld(Message);
                return;
        }
    } catch (...) {
        // An exception from any handler goes to the application's handler and leaves the window
        // procedure no further.
        if (TApplication* app = Application)
            app->HandleException(this);
    }
}

void TsSkinProvider::SizeHandler(TMessage& Message) {
    HWND wnd = FForm->Handle();
    RECT client;
    GetClientRect(wnd, &client);
    // Grew means neither dimension shrank.
    bool grew = client.right >= FLastClientRect.right && client.bottom >= FLastClientRect.bottom;
    TsSkinManager* manager = FSkinData->SkinManager();
    // A grip drawn straight on the client is invalidated at both places: a client going from
    // 300×200 to 320×200 with a 16×16 grip repaints (284, 184, 300, 200) and (304, 184, 320, 200).
    if (FGripMode == gmRightBottom && manager && !FSkinData->IsCached() && !FLastClientRect.IsEmpty() &&
        (client.right != FLastClientRect.right || client.bottom != FLastClientRect.bottom)) {
        // The grip drawn straight onto the client stays where it was unless its old place is painted again; its
        // new place may lie in what the client showed already.
        int grip = manager->GetMaskIndex(manager->ConstData.IndexGlobalInfo, "GLOBALINFO", "GRIPIMAGE");
        if (manager->IsValidImgIndex(grip)) {
            const TsMaskData& mask = manager->Masks[grip];
            const int w = MaskStateWidth(mask), h = MaskStateHeight(mask);
            RECT old = {FLastClientRect.right - w, FLastClientRect.bottom - h, FLastClientRect.right,
                        FLastClientRect.bottom};
            RECT now = {client.right - w, client.bottom - h, client.right, client.bottom};
            InvalidateRect(wnd, &old, TRUE);
            InvalidateRect(wnd, &now, TRUE);
        }
    }
    // When the client shrank either way, or on the first size, the corner images at the old right
    // and bottom edges are invalidated, erasing only without the cache; a section with
    // transparency repaints the whole client.
    if (!(grew && !FLastClientRect.IsEmpty()) && manager) {
        bool cached = FSkinData->IsCached();
        for (const char* key : {"IMGTOPRIGHT", "IMGBTMRIGHT"}) {
            int image = manager->GetMaskIndex(FSkinData->SkinIndex, FSkinData->SkinSection(), key);
            if (!manager->IsValidImgIndex(image))
                continue;
            const TsMaskData& mask = manager->Masks[image];
            RECT r = {FLastClientRect.right - MaskStateWidth(mask), FLastClientRect.bottom - MaskStateHeight(mask),
                      FLastClientRect.right, FLastClientRect.bottom};
            InvalidateRect(wnd, &r, !cached);
        }
        if (manager->Sections[FSkinData->SkinIndex].Transparency > 0)
            InvalidateRect(wnd, nullptr, TRUE);
    }
    // Kept for the next WM_SIZE to compare against.
    FLastClientRect = TRect(0, 0, client.right, client.bottom);
    // The form's own handling runs after the invalidations.
    CallOld(Message);
    // Nothing more while hidden or held back.
    if (!FForm->Showing() || PaintingHeldBack())
        return;
    // The frame is composed again only when the cache size differs from the window; an iconic
    // window under composition is skipped.
    if ((!IsIconic(wnd) || !DwmAvailable()) && FrameNeedsUpdate()) {
        FRegionChanged = true;
        FlagDirty();
        FMenuLineCount = -1;
        SendMessageA(wnd, WM_NCPAINT, 0, 0);
    }
}

bool TsSkinProvider::FrameNeedsUpdate() const {
    TBitmap* cache = Cache();
    if (!cache)
        return true;
    // A cache of 800×600 against a form resized to 820×600 gives true.
    return cache->Width() != FormWidth() || cache->Height() != FormHeight();
}

bool TsSkinProvider::IsSizeBox() const {
    // A borderless form whose style still has WS_SIZEBOX.
    return FForm && !HaveBorder() && FForm->HandleAllocated() &&
           (GetWindowLongA(const_cast<TCustomForm*>(FForm)->Handle(), GWL_STYLE) & WS_SIZEBOX) != 0;
}

void TsSkinProvider::PrintHandler(TMessage& Message) {
    Message.Result = 0;
    // Hidden, loading, creating and destroying forms print nothing; Result stays 0.
    if (!FForm->Visible() || Loading() || FForm->FormState().Contains(fsCreating) || FForm->Destroying())
        return;
    // Behind a maximized sibling a child shows nothing of itself.
    if (HiddenBehindMaximizedSibling())
        return;
    auto DC = reinterpret_cast<HDC>(Message.WParam);
    if (!DC)
        return;
    // The menu is brought up to date first, so the printed menu line is current.
    UpdateMainMenu();
    FSkinData->Updating = false;
    int saved = SaveDC(DC);
    // The DC's state is given back to the caller on every exit.
    auto restore = Finally([&] { RestoreDC(DC, saved); });
    // A size box copies only the frame's edges; other forms get the whole composed frame.
    if (IsSizeBox())
        CopyEdgesFromCache(DC);
    else
        DrawFrameFromCache(DC);
    // The origin moves to the client's top-left and painting is clipped to the client size.
    OffsetViewportOrgEx(DC, ClientOffsetX(), ClientOffsetY(), nullptr);
    IntersectClipRect(DC, 0, 0, FForm->ClientWidth(), FForm->ClientHeight());
    // Cached: graphic controls are excluded while the form paints, then child controls are
    // painted, except on an MDI main form, whose client window prints below.
    if (FSkinData->IsCached()) {
        int inner = SaveDC(DC);
        ExcludeGraphicControls(DC, FForm, 0, 0);
        PaintForm(DC, false);
        RestoreDC(DC, inner);
        if (FForm->FormStyle() != fsMDIForm)
            PaintChildControls(FForm, DC, TPoint(0, 0));
    } else {
        PaintForm(DC, false);
    }
    // The client window of an MDI frame prints itself and its children where it lies in the client area.
    HWND client = FForm->FormStyle() == fsMDIForm ? FForm->ClientHandle() : nullptr;
    if (client && IsWindowVisible(client)) {
        RECT r;
        GetWindowRect(client, &r);
        // The client window's screen rectangle is mapped into the form's client coordinates, where
        // the moved origin already stands.
        MapWindowPoints(nullptr, FForm->Handle(), reinterpret_cast<POINT*>(&r), 2);
        int inner = SaveDC(DC);
        OffsetViewportOrgEx(DC, r.left, r.top, nullptr);
        SendMessageA(client, WM_PRINT, reinterpret_cast<WPARAM>(DC), Message.LParam);
        RestoreDC(DC, inner);
    }
    // The form's OnPaint comes last, over the background and the controls.
    PaintFormItself(DC);
}

bool TsSkinProvider::HiddenBehindMaximizedSibling() const {
    if (!FForm || FForm->FormStyle() != fsMDIChild)
        return false;
    TsSkinProvider* parent = ParentProvider();
    TCustomForm* maximized = parent ? parent->MaximizedMDIChild() : nullptr;
    // True only when some other child of the same parent is maximized.
    return maximized && maximized != FForm;
}

void TsSkinProvider::PaintFormItself(HDC DC) {
    // Only an assigned OnPaint on a TControlCanvas is drawn; PaintOn runs the handler with the
    // canvas on DC.
    if (FForm->OnPaint)
        if (auto* canvas = dynamic_cast<TControlCanvas*>(FForm->Canvas()))
            canvas->PaintOn(DC, [&] { FForm->OnPaint(FForm); });
}
