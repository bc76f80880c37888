#pragma once
// The window adapters' common root: TacMainWnd takes over the window procedure of one existing window (a control
// of the class library through its WindowProc, any other window through GWLP_WNDPROC), paints it with the skin
// and answers the skin commands; and the operations every adapter and the form skinning share.
#include "skin/engine/acManagerRef.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sGraphUtils.h"
#include "skin/engine/sMessages.h"
#include "skin/engine/sVclUtils.h"

#include "classlib/runtime/Component.h"
#include "classlib/visual/Controls.h"
#include "classlib/runtime/Messages.h"

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

class TsSkinManager;
class TacMainWnd;

// The window property in which every adapter keeps itself, so the adapter of a window can always be found.
constexpr const char* acAdapterProp = "ACSBSC";

// Library-wide: the dialog hook is creating the adapters of a standard dialog's children (copied into DlgMode).
extern bool acDlgMode;
// Library-wide: a skin provider is clearing its list of adapters (their windows keep their skinned look then).
extern bool acAdapterListClearing;

// SetWindowTheme of uxtheme.dll (acSetWindowTheme), nil where the system has none; the skin engine loads it when
// the library starts.
using TSetWindowThemeProc = TSetWindowTheme;

// The form of a skin provider when Owner is one, else nil. The form skinning sets this; until it does, no owner is
// a provider and adapters hook owner controls or bare windows only.
using TacProviderFormFunc = TWinControl* (*)(TObject* Owner);
extern TacProviderFormFunc acProviderForm;

// The one rule of the lifetime of every object the skin library frees in answer to a message (the adapters, a
// form's adapter list, a dialog's provider): it is never freed while one of its methods is on the stack. Its owner
// frees it whenever it likes, through Dispose (TacRunningPtr does): the object lets go of its windows at once
// (LetGo) and, when a call into it is still running (a click whose handler removes the skin, a setter that rebuilds
// the window, a dialog's own procedure), it is freed when the outermost of those calls returns. Every way into such
// an object from outside (window procedures, callbacks of helper windows, the list's broadcasts) holds a
// TacInCall. The debug build stops the program, naming the class, when one is freed under a running call.
class TacRunning {
public:
    TacRunning(const TacRunning&) = delete;
    TacRunning& operator=(const TacRunning&) = delete;

    // True while one of the object's methods runs (a TacInCall holds it).
    bool InCall() const { return FCalls > 0; }
    // The one way such an object goes: LetGo now, and the object freed now or, while a call into it runs, when the
    // outermost call returns. Owners never need to know which.
    static void Dispose(TacRunning* Object);

protected:
    explicit TacRunning(const char* ClassName) : FRunningClass(ClassName) {}
    virtual ~TacRunning();
    // Lets go of the windows and whatever else the object holds of the program; runs before the object is freed.
    virtual void LetGo() = 0;
    // The object's class as the debug check names it (the destructor sees only this base).
    void SetRunningClass(const char* ClassName) { FRunningClass = ClassName; }

private:
    friend class TacInCall;
    const char* FRunningClass;
    int FCalls = 0;
    // Disposed while in a call: the outermost call frees the object.
    bool FFreeOnReturn = false;
};

// Marks an object as running for the guard's lifetime: disposed meanwhile, it is freed when the outermost guard
// ends. Nil is allowed and marks nothing.
class TacInCall {
public:
    explicit TacInCall(TacRunning* Object) : FObject(Object) {
        if (FObject)
            ++FObject->FCalls;
    }
    ~TacInCall();
    TacInCall(const TacInCall&) = delete;
    TacInCall& operator=(const TacInCall&) = delete;

private:
    TacRunning* FObject;
};

// Frees through TacRunning::Dispose.
struct TacDispose {
    void operator()(TacRunning* Object) const { TacRunning::Dispose(Object); }
};
template <class T>
using TacRunningPtr = std::unique_ptr<T, TacDispose>;

// Base of every control adapter. An adapter is made by CreateAdapter and owned through TacAdapterPtr by whoever
// made it; losing its window only gives the window procedure back. It lives by the rule of TacRunning: freed while
// a call into it runs, it gives its window back at once (Release) and goes when that call returns.
class TacMainWnd : public TObject, public TacRunning {
    CLASS_INFO(TacMainWnd, TObject)
public:
    TacMainWnd();
    // Gives the window procedure back if that has not happened yet (see Release).
    ~TacMainWnd() override;
    TacMainWnd(const TacMainWnd&) = delete;
    TacMainWnd& operator=(const TacMainWnd&) = delete;

    // The creation steps: takes over AHandle. ASkinData nil makes the adapter own a fresh skin data; SkinSection
    // fills an empty section of the skin data. Called once, by CreateAdapter, after the object is complete.
    virtual void Init(HWND AHandle, TsCommonData* ASkinData, TsSkinManager* ASkinManager,
                      const std::string& SkinSection, bool Repaint);
    // The destruction steps: gives the window procedure and the visual style back, restores the control's own
    // colours and frees an own skin data. Runs once; the deleter of TacAdapterPtr calls it before the object goes.
    void Release();

    // Remember and give back the control's own colours (nothing here).
    virtual void SaveStdParams() {}
    virtual void RestoreStdParams() {}
    // Applies the skin's colours; here it only notes that they were applied.
    virtual void SetSkinParams() { ParamsChanged = true; }
    // The adapter's window procedure; what it does not take goes to CallPrevWndProc.
    virtual void WndProc(TMessage& Message);

    // Takes over AHandle's window procedure and stores the adapter in the window's "ACSBSC" property.
    void Subclass(HWND AHandle);
    // Gives the window procedure back where it is still taken over; false when there was nothing to give back.
    bool Unhook();
    // The procedure the adapter took over: the previous WindowProc of the control, or the previous GWLP_WNDPROC.
    LRESULT CallPrevWndProc(HWND Handle, UINT Msg, WPARAM& WParam, LPARAM LParam);
    void CallPrevWndProc(TMessage& Message);
    // True while the adapter has a window procedure it can pass messages to.
    bool Hooked() const;

    // Copied from the library-wide dialog-mode flag at creation.
    bool DlgMode = false;
    // The window's text, read at creation and after every WM_SETTEXT: in the program's code page, and as the
    // window holds it, which is what the adapters paint (characters outside the code page included).
    std::string WndText;
    std::wstring WndWideText;
    // Reads both texts from the window again.
    void ReadWndText();
    // Geometry as GetWndOffsetInParent gives it: screen rectangle, size, offset in the parent, parent's screen
    // rectangle and the parent.
    TRect WndRect;
    TSize WndSize;
    TPoint WndPos;
    TRect ParentRect;
    HWND ParentWnd = nullptr;
    // The previous GWLP_WNDPROC of a bare window, nil when a control's WindowProc was hooked instead.
    WNDPROC OldWndProc = nullptr;
    HWND CtrlHandle = nullptr;
    // Cleared by the manager itself when it goes, even where its removal does not reach the window.
    TacManagerRef SkinManager;
    TsCommonData* SkinData = nullptr;
    // True while a scroll adapter sends a scroll step itself.
    bool Scrolling = false;
    bool ParamsChanged = false;
    TColor StdColor = clNone;
    TColor StdFontColor = clNone;
    // The window procedure has been given back.
    bool Destroyed = false;
    // The adapter made its skin data and frees it.
    bool OwnSkinData = false;
    // The callable procedure that stands in GWLP_WNDPROC of a bare window.
    WNDPROC ObjectInstance = nullptr;

    // Adapter objects alive in the process (for leak checks), those waiting for their last call included.
    static int LiveCount();

protected:
    // The hook that Init installs: scroll adapters set up their bars first and subclass themselves.
    virtual void Hook(HWND AHandle, bool Repaint);
    // What an adapter lets go of when it is disposed: its window (Release).
    void LetGo() override { Release(); }
    // True when the skin data's manager is there and active, or is telling its windows that the skin goes: only
    // then does the adapter take part.
    bool SkinActive() const;

private:
    static LRESULT CALLBACK InstanceProc(void* Object, UINT Msg, WPARAM WParam, LPARAM LParam);
    void HookedWndProc(TMessage& Message);
    // The whole way in for a message: a new skin of the adapter's manager is read before WndProc looks at it.
    void Receive(TMessage& Message);
    // Hands the bare window's procedure on to a pass-through that outlives the adapter.
    void LeaveForwarder();

    // The previous WindowProc of the class-library control or form whose procedure the adapter hooked.
    TWindowProcHook OldProc;
    bool FReleased = false;
};

// An adapter owned: freed through TacRunning::Dispose, so its destruction steps run first (overridden
// RestoreStdParams included) and the object goes no earlier than its last call returns.
template <class T>
using TacAdapterPtr = TacRunningPtr<T>;

// Makes an adapter of class T on AHandle (see TacMainWnd::Init).
template <class T>
TacAdapterPtr<T> CreateAdapter(HWND AHandle, TsCommonData* ASkinData, TsSkinManager* ASkinManager,
                               const std::string& SkinSection, bool Repaint) {
    static_assert(std::is_base_of_v<TacMainWnd, T>, "adapters derive from TacMainWnd");
    TacAdapterPtr<T> adapter(new T());
    adapter->Init(AHandle, ASkinData, ASkinManager, SkinSection, Repaint);
    return adapter;
}

// --- shared operations ---

// The first windowed control among Owner's components (depth first: each component's own before the next) whose
// window is Handle; nil when none.
TWinControl* FindControlByHandle(HWND Handle, TComponent* Owner);
// The adapter kept in the window's "ACSBSC" property, nil when none.
TacMainWnd* GetAdapterOfWnd(HWND Wnd);
// Screen rectangle, parent, parent's screen rectangle, size and the offset in the parent, less the client offset
// that the parent gives through skin command 61.
void GetWndOffsetInParent(HWND Wnd, HWND& ParentWnd, TRect& WndRect, TPoint& WndPos, TSize& WndSize,
                          TRect& ParentRect);
// Where the client area of Wnd lies inside its window rectangle.
TPoint ClientOffsetInWindow(HWND Wnd);
// The window's text as wide text, whatever the code page holds of it.
std::wstring GetWndTextW(HWND Wnd);
// The top-level window's answer to skin command 25.
LRESULT SendToTopParent(HWND Wnd);
// Full: the frame is recalculated (SWP_FRAMECHANGED); else only repainted (WM_NCPAINT).
void RefreshFrame(HWND Wnd, bool Full);
// Paints the section over the parent's background into the skin data's cache bitmap, when its background changed.
// SolidBG leaves the centre of the border mask unfilled, or paints the window colour when the skin has one global
// colour.
void PrepareAdapterCache(TsCommonData* SkinData, HWND Wnd, bool SolidBG);
// Draws the border mask in State into the cache and lets the parent's background show through its transparent
// ($FF00FF) pixels.
void PaintParentBG(TsCommonData* SkinData, int State, TacMainWnd* Adapter);
// Gives Wnd's procedure back (once) and, with FreeIt, frees the adapter and clears Adapter.
void UninitializeAdapter(HWND Wnd, bool FreeIt, bool Repaint, TacMainWnd*& Adapter);
template <class T>
void UninitializeAdapter(HWND Wnd, bool FreeIt, bool Repaint, TacAdapterPtr<T>& Adapter) {
    TacMainWnd* raw = Adapter.get();
    UninitializeAdapter(Wnd, false, Repaint, raw);
    if (FreeIt)
        Adapter.reset();
}
