#pragma once
// Skinning of the windows the application did not prepare for it. From the thread CBT hook of the default skin
// manager they get skinned as they are created or activated: standard dialogs ("#32770") and the class library's
// message dialogs get the dialog adapter, which draws their frame from the skin and replaces their system menu by a
// skinned popup, and their child windows the control adapters by window class; forms without a skin provider get
// one, and popup-menu windows get the menu-window adapter.
#include "sSkinProvider.h"
#include "sSystemMenu.h"

#include "skin/adapters/acMnuWnd.h"
#include "skin/adapters/acSBUtils.h"
#include "skin/adapters/acScrollBars.h"
#include "skin/engine/sConst.h"

#include "classlib/runtime/Component.h"
#include "classlib/visual/Graphics.h"
#include "classlib/visual/Menus.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The system menu of a standard dialog skinned by the dialog adapter: the same six commands, sent to the dialog
// window, shown after the window's kind and the style it had before the adapter took WS_SYSMENU out.
class TacSystemMenu : public TPopupMenu {
    CLASS_INFO(TacSystemMenu, TPopupMenu)
public:
    explicit TacSystemMenu(TComponent* AOwner);

    // Set by the dialog adapter: the dialog window, its kind and the style it was created with.
    HWND DlgWnd = nullptr;
    int Kind = 0;
    LONG_PTR StoredStyle = 0;
    TMenuItem* miRestore;
    TMenuItem* miMove;
    TMenuItem* miSize;
    TMenuItem* miMinimize;
    TMenuItem* miMaximize;
    TMenuItem* miClose;

    void UpdateItems();

private:
    TMenuItem* AddItem(const std::string& Caption, const std::string& Name, WPARAM Command);
};

class TacProvider;

// One title button of a skinned dialog: the same record as a skinned form's caption button.
using TacTitleButton = TsCaptionButton;

class TacDialogWnd : public TacScrollWnd {
    CLASS_INFO(TacDialogWnd, TacScrollWnd)
public:
    TacDialogWnd();
    ~TacDialogWnd() override;
    void Init(HWND AHandle, TsCommonData* ASkinData, TsSkinManager* ASkinManager, const std::string& SkinSection,
              bool Repaint) override;
    void WndProc(TMessage& Message) override;
    // Gives back what the adapter changed of the window: its system-menu style and its region.
    void RestoreStdParams() override;

    // Reads the window's style, its frame kind, icon and caption font, and takes WS_SYSMENU out of the style so
    // that the system draws no buttons of its own.
    void InitTitle();
    // The title buttons' glyphs from GLOBALINFO: the big set for the kinds 1 and 3, else the small one.
    void LoadButtonIndexes();
    // Composes the frame into the cache bitmap when the background changed, then copies its strips to DC (the
    // window DC when nil).
    void PaintFrame(HDC DC);

    // --- metrics by the frame kind and style ---
    int CaptionHeight() const;
    int BorderWidth() const;
    int BorderHeight() const;
    // Where the client area lies in the window.
    TPoint ClientOffset() const;

    // --- button rules, from the stored style ---
    bool CloseShown() const { return (Style & WS_SYSMENU) != 0; }
    bool MaxShown() const { return (Style & WS_MAXIMIZEBOX) != 0; }
    bool MinShown() const { return (Style & WS_MINIMIZEBOX) != 0; }
    bool HelpShown() const { return (ExStyle & WS_EX_CONTEXTHELP) != 0; }
    bool CloseEnabled() const;
    bool MaxEnabled() const;
    bool RestoreEnabled() const;
    bool MinEnabled() const;

    // The hit-test code of the hot or pressed title button: 0 none, HTMINBUTTON, HTMAXBUTTON, HTCLOSE or HTHELP.
    int HotButton = 0;
    TacTitleButton BtnMin, BtnMax, BtnClose, BtnHelp;
    HICON Icon = nullptr;
    // The window icon at small-icon size on $FF00FF (transparent), made with the title.
    std::unique_ptr<TBitmap> IconBmp;
    // The caption as wide text, read again at every frame paint: a caption outside the code page keeps its
    // characters.
    std::wstring WndTextW;
    std::unique_ptr<TFont> CaptionFont;
    LONG_PTR Style = 0, ExStyle = 0;
    bool RgnChanged = true;
    int WndWidth = 0, WndHeight = 0;
    // 0 modal frame, 1 not yet known, 2 popup without a caption, 3 sizeable; 4 and 5 are the small-caption kinds.
    uint8_t Kind = 1;
    std::unique_ptr<TBitmap> TitleBG;
    // The title bar behind the title buttons as the last composition of the frame left it: a button that changes
    // its state is drawn again over it, without composing the whole frame.
    std::unique_ptr<TBitmap> ButtonsBG;
    std::unique_ptr<TacSystemMenu> SysMenu;
    TacProvider* Provider = nullptr;
    bool Active = true;
    bool ChildrenAdapted = false;
    bool Painted = false;
    // The transparent rectangles that the region leaves out (window coordinates).
    TAOR RegionRects;
    // A title button is held down.
    bool Pressing = false;

private:
    TacTitleButton* ButtonOfCode(int Code);
    void SetHotButton(int Code, bool Repaint);
    void PressButton(int Code);
    void RepaintFrame();
    // Draws the title buttons again over ButtonsBG and shows them; the whole frame when the cache is not current.
    void RepaintButtons();
    void UpdateRegion();
    void ShowSystemMenu(int X, int Y);
    LRESULT HitTest(TMessage& Message);
    void ButtonDown(TMessage& Message);
    void ButtonUp(TMessage& Message);
    void EraseBackground(TMessage& Message);
    void ComposeFrame();
    // Lays the title buttons out and draws them; FromSaved takes the bar behind them from ButtonsBG instead of
    // painting (and saving) it.
    void PaintTitleButtons(TBitmap* Cache, TsSkinManager* Manager, bool FromSaved);
    void MakeIconBmp();
    void PaintCaptionText(TBitmap* Cache, TsSkinManager* Manager, int TextLeft, int TextRight);

    bool FSysMenuRemoved = false;
    bool FDying = false;
    bool FRegionSet = false;
    int FButtonsLeft = 0;
    // Where ButtonsBG lies in the window.
    TRect FButtonsRect;
    // The window's size when the region was last built.
    TSize FRegionSize;
    HBRUSH FBrush = nullptr;
    TColor FBrushColor = clNone;
};

// Set while the dialog adapter gives its window a region, so that the non-client painting the change causes does
// not build the region again.
extern bool acDialogRegionChanging;

class TCustomForm;

// One hooked window: a form given a skin provider, or a dialog with its dialog adapter and child adapters. It lives
// by the rule of TacRunning: disposed while it adapts the dialog's children, it frees its adapters at once and goes
// when that call returns.
class TacProvider : public TComponent, public TacRunning {
    CLASS_INFO(TacProvider, TComponent)
public:
    explicit TacProvider(TComponent* AOwner);
    ~TacProvider() override;
    // Leaves its slot and frees the adapters of the dialog.
    void LetGo() override;

    // Gives Form a skin provider of its own (owned by the form).
    void InitForm(TCustomForm* Form);
    // Skins the dialog Wnd and its children; false when a child could not be adapted (the dialog stays unskinned).
    bool InitDialogWindow(HWND Wnd);
    // Gives one child window of the dialog its adapter by window class; false ends the skinning of the dialog.
    bool AdaptChildWindow(HWND Wnd);
    // Adapts every descendant of the dialog that has no adapter yet (children before their parent); false when one
    // could not be.
    bool AdaptChildren();

    // The dialog with WS_EX_LEFTSCROLLBAR.
    bool LeftScroll = false;
    HWND DlgWnd = nullptr;
    TsSkinProvider* SkinProvider = nullptr;
    TacAdapterPtr<TacDialogWnd> DialogWnd;
    std::vector<TacAdapterPtr<TacMainWnd>> ChildAdapters;

private:
    void AttachDialogWnd(HWND Wnd);
    bool FLetGo = false;
};

// The hooked windows, in the order they were hooked; released ones leave a nil slot.
std::vector<TacProvider*>& acProviders();
// The menu-window adapters made for popup menus, in the order they were made.
using TacMnuArray = std::vector<TacAdapterPtr<TacMnuWnd>>;
TacMnuArray& acMenuWnds();
// Frees the menu-window adapters.
void ClearMenuWnds();
// Skins Wnd when it qualifies; true when a provider was made.
bool HookActivateWindow(HWND Wnd);
// Frees the providers whose dialog window is gone and the adapters of dialog children and popup menus that went.
void ReleaseClosedProviders();
// Runs ReleaseClosedProviders from the thread's message loop, once the window being destroyed now is gone.
void ScheduleRelease();
// The first provider whose dialog is Wnd, nil for none.
TacProvider* FindProviderByHandle(HWND Wnd);
// The form of the class library whose window is Wnd (MDI children included), nil for none.
TCustomForm* FindFormByHandle(HWND Wnd);
// Providers whose dialog adapter exists and whose window is visible.
int VisibleProviderCount();
// Whether a descendant of Wnd has the class name Name (lower case).
bool HasChildOfClass(HWND Wnd, const std::string& Name);
// The window class name of Wnd.
std::string GetWndClassName(HWND Wnd);
// The screen position that skinned dialogs are moved to; -1 leaves them where the system puts them.
extern int acDialogPosX, acDialogPosY;
// The style of the last dialog prepared.
extern LONG_PTR acLastDialogStyle;

// Referenced by units that need the dialog hook registered with the skin engine, so that a static link keeps it.
void acUseDialogHook();
