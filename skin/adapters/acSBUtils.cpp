/*
 * Implements the adapter lifetime rule and the base window adapter, plus helpers for window
 * geometry, text and background painting. TacRunning and TacInCall count running calls so that
 * Dispose either deletes at once or leaves the delete to the outermost TacInCall. TacMainWnd::Init
 * records the skin data, saves the control's parameters and hooks the window. Every hooked message
 * then flows through InstanceProc or HookedWndProc, then Receive, then WndProc, and finally the
 * previous procedure. Release and UninitializeAdapter share the Destroyed flag, so the window is
 * given back only once whichever of them runs first.
 */
#include "acSBUtils.h"

#include "acAdapterSupport.h"

#include "skin/engine/acFastPixels.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

#include "classlib/runtime/ExceptionHandler.h"
#include "classlib/runtime/Finally.h"
#include "classlib/visual/Forms.h"
#include "classlib/runtime/ObjectInstance.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Read only by TacMainWnd::Init, which copies it into each new adapter's DlgMode.
bool acDlgMode = false;
// Consulted by Release: while set, and the skin is not being removed, a released adapter leaves
// the window's visual style and parameters as they are.
bool acAdapterListClearing = false;
// Nil means Subclass never finds a provider form and hooks an owner control or the bare window
// instead.
TacProviderFormFunc acProviderForm = nullptr;

namespace {

// Raised in every TacMainWnd constructor and lowered in its destructor, so adapters whose deletion
// is deferred still count until their last call returns.
int gLiveAdapters = 0;

}  // namespace

// --- TacRunning ---

TacRunning::~TacRunning() {
#ifndef NDEBUG
    // The calls on the stack would return into freed memory: every owner must free through Dispose.
    if (FCalls > 0) {
        // FRunningClass holds the name last given by SetRunningClass, which Init sets to the
        // adapter's own class.
        std::string text = std::string("An object of class ") + FRunningClass + " is freed while " +
                           std::to_string(FCalls) + " call(s) into it are still running.";
        OutputDebugStringA(text.c_str());
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
        std::abort();
    }
#endif
}

void TacRunning::Dispose(TacRunning* Object) {
    if (!Object)
        return;
    // LetGo runs even when deletion is deferred, so the object drops its windows immediately and
    // later messages no longer reach it.
    Object->LetGo();
    // With calls running, only the flag is set; the TacInCall whose destructor brings FCalls to
    // zero performs the delete.
    if (Object->FCalls > 0)
        Object->FFreeOnReturn = true;
    else
        delete Object;
}

TacInCall::~TacInCall() {
    // With two nested calls FCalls is 2: the inner guard leaves 1 and frees nothing, and the outer
    // guard reaches 0 and deletes a disposed object.
    if (FObject && --FObject->FCalls == 0 && FObject->FFreeOnReturn)
        delete FObject;
}

// --- TacMainWnd ---

TacMainWnd::TacMainWnd() : TacRunning("TacMainWnd") { ++gLiveAdapters; }

// After Dispose, FReleased is already true, so this only frees the skin data that Release created
// during a call.
TacMainWnd::~TacMainWnd() {
    // An owner that deletes without the deleter still must not leave the window calling a freed object.
    if (!FReleased)
        Release();
    // The stand-in skin data of an adapter released during a call.
    if (OwnSkinData)
        delete SkinData;
    // Lowered last, so LiveCount drops only once the object is truly going.
    --gLiveAdapters;
}

int TacMainWnd::LiveCount() { return gLiveAdapters; }

void TacMainWnd::Init(HWND AHandle, TsCommonData* ASkinData, TsSkinManager* ASkinManager,
                      const std::string& SkinSection, bool Repaint) {
    // Init runs on the finished object, so ClassName() names the adapter's own class; the
    // constructor could only pass "TacMainWnd".
    SetRunningClass(ClassName());
    CtrlHandle = AHandle;
    // Visual styles would paint over the skin; a dialog's frame keeps them.
    if (acSetWindowTheme && SkinSection != "DIALOG")
        acSetWindowTheme(AHandle, L" ", L" ");
    // Cleared before Hook, because Unhook and Hooked read ObjectInstance and OldWndProc to decide
    // what to give back.
    ObjectInstance = nullptr;
    SkinManager = ASkinManager;
    Destroyed = false;
    if (ASkinData) {
        SkinData = ASkinData;
        // Without an explicit manager the adapter follows the one its skin data already uses.
        if (!ASkinManager)
            SkinManager = ASkinData->SkinManager();
    } else {
        OwnSkinData = true;
        // Owned skin data is freed by Release or by the destructor, never by the caller.
        SkinData = new TsCommonData(nullptr, true);
        if (ASkinManager)
            SkinData->SetSkinManager(ASkinManager);
    }
    // A section already set on the skin data wins over the one passed in.
    if (SkinData->SkinSection().empty() && !SkinSection.empty())
        SkinData->SetSkinSection(SkinSection);
    DlgMode = acDlgMode;
    // Runs before Hook, so the colours recorded are the control's own ones, before any skin
    // message can change them.
    SaveStdParams();
    ParamsChanged = false;
    OldWndProc = nullptr;
    // Read before hooking, so WndText is valid for the first paint.
    ReadWndText();
    Hook(AHandle, Repaint);
    // The owner control is marked opaque, since the adapter paints its whole area.
    if (TControl* owner = SkinData->OwnerControl())
        owner->SetControlStyle(owner->ControlStyle() + TControlStyle{csOpaque});
}

void TacMainWnd::Hook(HWND AHandle, bool /*Repaint*/) { Subclass(AHandle); }

void TacMainWnd::ReadWndText() {
    WndWideText = GetWndTextW(CtrlHandle);
    WndText = WideToAnsi(WndWideText);
}

void TacMainWnd::Subclass(HWND AHandle) {
    // Cleared on every subclass, so a scroll step in progress on an earlier window cannot carry
    // over.
    Scrolling = false;
    CtrlHandle = AHandle;
    // The property is set before the procedure changes, so a message arriving during the swap
    // already finds the adapter through GetAdapterOfWnd.
    SetPropA(AHandle, acAdapterProp, this);
    TObject* ownerObject = SkinData ? SkinData->OwnerObject() : nullptr;
    TWinControl* providerForm = (acProviderForm && ownerObject) ? acProviderForm(ownerObject) : nullptr;
    TControl* owner = SkinData ? SkinData->OwnerControl() : nullptr;
    // Precedence is provider form first, then the owner control, and only then the bare window
    // through GWLP_WNDPROC.
    if (providerForm) {
        OldProc.Install(providerForm, TWndMethod(this, &TacMainWnd::HookedWndProc));
    } else if (owner) {
        OldProc.Install(owner, TWndMethod(this, &TacMainWnd::HookedWndProc));
    } else {
        // The wide functions keep the window a Unicode window: text outside the code page passes unharmed.
        ObjectInstance = MakeObjectInstance(this, &TacMainWnd::InstanceProc);
        OldWndProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(AHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ObjectInstance)));
        if (!OldWndProc) {
            // GetLastError is read first, because the clean-up calls below may overwrite it; the
            // window is left without the property or the instance before the error is raised.
            DWORD error = GetLastError();
            FreeObjectInstance(ObjectInstance);
            ObjectInstance = nullptr;
            RemovePropA(AHandle, acAdapterProp);
            RaiseOSError("SetWindowLongPtrW (GWLP_WNDPROC) of an adapted window", error);
        }
    }
}

bool TacMainWnd::Hooked() const { return OldProc.Installed() || OldWndProc != nullptr; }

bool TacMainWnd::Unhook() {
    // Read before anything is removed, so the result says whether this call gave something back.
    bool had = Hooked();
    if (OldProc.Installed())
        OldProc.Remove();
    if (ObjectInstance) {
        // For a window that no longer exists there is no procedure to restore, so only the
        // instance is freed.
        if (!IsWindow(CtrlHandle)) {
            FreeObjectInstance(ObjectInstance);
        } else if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(CtrlHandle, GWLP_WNDPROC)) == ObjectInstance) {
            SetWindowLongPtrW(CtrlHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OldWndProc));
            FreeObjectInstance(ObjectInstance);
        } else {
            // Another subclass came after ours and keeps our procedure as its previous one: ours must go on
            // passing messages down after the adapter is gone.
            LeaveForwarder();
        }
        // Cleared in all three cases, so Hooked turns false and a second Unhook does nothing.
        ObjectInstance = nullptr;
        OldWndProc = nullptr;
    }
    // The property is removed only while it still names this adapter, so a newer adapter on the
    // same window keeps its entry.
    if (CtrlHandle && GetPropA(CtrlHandle, acAdapterProp) == this)
        RemovePropA(CtrlHandle, acAdapterProp);
    return had;
}

void TacMainWnd::LeaveForwarder() { ForwardObjectInstance(ObjectInstance, CtrlHandle, OldWndProc); }

void TacMainWnd::Release() {
    // Guarded by FReleased, so the destructor, Dispose and direct calls can all invoke it and the
    // steps run once.
    if (FReleased)
        return;
    FReleased = true;
    // Skipped when UninitializeAdapter already gave the window back, so parameters are not
    // restored twice.
    if (!Destroyed) {
        // While a provider clears its adapter list without the skin going, the windows keep their look; their
        // procedures are given back all the same, or they would call a freed adapter.
        bool keepLook = acAdapterListClearing && !acSkinRemoving;
        if (!keepLook && acSetWindowTheme && IsWindow(CtrlHandle))
            acSetWindowTheme(CtrlHandle, nullptr, nullptr);
        // The visual style is reset before the procedure is given back and before the parameters
        // are restored.
        Unhook();
        if (!keepLook)
            RestoreStdParams();
        Destroyed = true;
    }
    if (OwnSkinData)
        delete SkinData;
    // Skin data that belongs to someone else is only forgotten, never deleted here.
    SkinData = nullptr;
    OwnSkinData = false;
    SkinManager = nullptr;
    // Released during a call: what runs after that call in the adapter finds an unskinned control of its own rather
    // than no skin data or the owner's freed one.
    if (InCall()) {
        SkinData = new TsCommonData(nullptr, true);
        OwnSkinData = true;
    }
}

// WParam is passed by reference, because the previous WindowProc may change the message's WParam
// and callers read it back. With nothing hooked the result is 0.
LRESULT TacMainWnd::CallPrevWndProc(HWND Handle, UINT Msg, WPARAM& WParam, LPARAM LParam) {
    if (OldProc.Installed()) {
        TMessage m{Msg, WParam, LParam, 0};
        OldProc.CallPrevious(m);
        WParam = m.WParam;
        return m.Result;
    }
    if (OldWndProc)
        return CallWindowProcW(OldWndProc, Handle, Msg, WParam, LParam);
    return 0;
}

void TacMainWnd::CallPrevWndProc(TMessage& Message) {
    Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.WParam, Message.LParam);
}

// The guard is taken before Receive, so an adapter disposed during the message is deleted only
// when this procedure returns. The result comes from the local TMessage, never from the freed
// object.
LRESULT CALLBACK TacMainWnd::InstanceProc(void* Object, UINT Msg, WPARAM WParam, LPARAM LParam) {
    auto* self = static_cast<TacMainWnd*>(Object);
    TMessage m{Msg, WParam, LParam, 0};
    TacInCall call(self);
    RunGuarded([&] { self->Receive(m); });
    return m.Result;
}

// Entry from a hooked class-library WindowProc; it holds the same call guard as InstanceProc.
void TacMainWnd::HookedWndProc(TMessage& Message) {
    TacInCall call(this);
    Receive(Message);
}

void TacMainWnd::Receive(TMessage& Message) {
    // Commands are handled only when their LParam names the adapter's own manager; commands from
    // other managers reach WndProc unchanged.
    if (Message.Msg == SM_QUORVEXCMD && SkinActive() &&
        reinterpret_cast<TsSkinManager*>(Message.LParam) == SkinData->SkinManager()) {
        auto command = SkinCmdOf(Message.WParam);
        // After a skin change the section index still names a section of the skin before, often none of this one;
        // the procedures below would take the control for an unskinned one and pass the new skin by. It is read
        // anew first.
        if (command == scNewSkin || command == scRefresh)
            SkinData->UpdateIndexes();
        // The kept picture is of the skin before: a new skin without the control's section paints nothing over it.
        if (command == scNewSkin)
            if (TBitmap* cache = SkinData->CacheBmp())
                cache->SetSize(0, 0);
    }
    WndProc(Message);
}

bool TacMainWnd::SkinActive() const {
    // A released adapter only passes messages on.
    if (FReleased || !SkinData)
        return false;
    TsSkinManager* manager = SkinData->SkinManager();
    // The removal of the skin comes after the manager has let go of Active; the adapter must still hear it, or
    // its control keeps what the skin gave it.
    return manager && (manager->Active() || manager->RemovingSkin());
}

void TacMainWnd::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_DESTROY:
    case WM_NCDESTROY: {
        // The previous procedure sees the message first: it still needs the window as it was.
        bool hooked = Hooked();
        CallPrevWndProc(Message);
        if (hooked) {
            // UninitializeAdapter takes a reference to a pointer, and this cannot bind to it, so a
            // local copy is passed.
            TacMainWnd* self = this;
            UninitializeAdapter(CtrlHandle, false, false, self);
        }
        return;
    }
    case WM_UPDATEUISTATE:
        // Never passed on: Result keeps the 0 set when the TMessage was built.
        return;
    case WM_PRINT:
        // Printing is routed through the adapter's own WM_PAINT handling with the same WParam and
        // LParam.
        Message.Result = SendMessageW(CtrlHandle, WM_PAINT, Message.WParam, Message.LParam);
        return;
    case WM_SETTEXT:
        // The previous procedure stores the text first, so ReadWndText sees the new text.
        CallPrevWndProc(Message);
        ReadWndText();
        return;
    case WM_SIZE:
        if (SkinData)
            SkinData->BGChanged = true;
        break;
    case WM_MOUSEMOVE:
        // Outside design time, an enabled window under the mouse becomes the manager's active
        // control, and only when it is not already.
        if (DefaultManager && !DefaultManager->ComponentState().Contains(csDesigning) && IsWindowEnabled(CtrlHandle) &&
            DefaultManager->ActiveControl() != CtrlHandle)
            DefaultManager->SetActiveControl(CtrlHandle);
        break;
    default:
        break;
    }
    // Without an active skin, every message goes straight to the previous procedure; with one, all
    // messages except skin commands do.
    if (!SkinActive() || Message.Msg != SM_QUORVEXCMD) {
        CallPrevWndProc(Message);
        return;
    }
    TsSkinManager* manager = SkinData->SkinManager();
    bool fromOurManager = reinterpret_cast<TsSkinManager*>(Message.LParam) == manager;
    switch (SkinCmdOf(Message.WParam)) {
    case scNewSkin:
        if (fromOurManager) {
            SkinData->UpdateIndexes();
            SkinData->BGChanged = true;
        }
        break;
    case scRemoveSkin:
        if (fromOurManager)
            RestoreStdParams();
        break;
    case scRefresh:
        // A refresh from another manager is passed on; from ours it repaints at once and is not
        // passed on.
        if (!fromOurManager)
            break;
        SkinData->UpdateIndexes();
        SkinData->BGChanged = true;
        SkinData->Updating = false;
        SendMessageW(CtrlHandle, WM_PAINT, 0, 0);
        return;
    case scRepaintHeld:
        // Only skin data that reports a pending repaint is redrawn here, including its child
        // windows and frame.
        if (SkinData->NeedsRepaint()) {
            SkinData->Updating = false;
            RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
            return;
        }
        break;
    case scIsSkinned:
        Message.Result = 1;
        return;
    case scIsBusy:
        Message.Result = SkinData->Updating ? 1 : 0;
        return;
    case scBgDependsOnPos:
        if (SkinData->OwnerControl()) {
            CommonWndProc(Message, SkinData);
            return;
        }
        break;
    case scGetColor:
        // The previous procedure answers first; a result of 0 counts as no answer, and the skin's
        // background colour is used instead.
        CallPrevWndProc(Message);
        if (Message.Result == 0)
            Message.Result = static_cast<LRESULT>(GetBGColor(SkinData, false, CtrlHandle));
        return;
    case scRebuildCache:
        // The cache is rebuilt only if BGChanged is set, and the command still continues to the
        // previous procedure.
        PrepareAdapterCache(SkinData, CtrlHandle, false);
        break;
    case scGetBgInfo:
        // A zero LParam gets no info filled and is not passed on.
        if (Message.LParam) {
            auto& info = *reinterpret_cast<TacBGInfo*>(Message.LParam);
            GetBGInfo(SkinData, info, false, CtrlHandle);
            // A window without a section and without a control of the class library still has a colour under
            // its children: its own background.
            if (info.BgType == 1 && !SkinData->Skinned() && !SkinData->OwnerControl()) {
                info.Color = acWindowBackground(CtrlHandle);
                if (info.PleaseDraw && info.DrawDC)
                    FillDC(info.DrawDC, info.R, info.Color);
            }
        }
        return;
    case scGetApplication:
        // Lets a window from another module find this module's Application object.
        Message.Result = reinterpret_cast<LRESULT>(Application.Get());
        return;
    default:
        break;
    }
    CallPrevWndProc(Message);
}

// --- shared operations ---

TWinControl* FindControlByHandle(HWND Handle, TComponent* Owner) {
    // The search recurses into each component's own components, so Owner can be any level of the
    // ownership tree.
    if (!Owner || !Handle)
        return nullptr;
    for (int i = 0; i < Owner->ComponentCount(); ++i) {
        TComponent* component = Owner->Components(i);
        // HandleAllocated is checked first, so a control without a window is skipped without one
        // being created for it.
        if (auto* control = dynamic_cast<TWinControl*>(component);
            control && control->HandleAllocated() && control->Handle() == Handle)
            return control;
        if (TWinControl* found = FindControlByHandle(Handle, component))
            return found;
    }
    return nullptr;
}

std::wstring GetWndTextW(HWND Wnd) {
    int length = GetWindowTextLengthW(Wnd);
    // Zero or less, whether an empty text or a failed call, gives an empty string.
    if (length <= 0)
        return std::wstring();
    // One extra character holds the terminator that GetWindowTextW writes.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int got = GetWindowTextW(Wnd, text.data(), length + 1);
    // The length can be larger than the text actually copied, so the string is cut to the count
    // copied; a negative count gives an empty string.
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

TPoint ClientOffsetInWindow(HWND Wnd) {
    RECT w{};
    GetWindowRect(Wnd, &w);
    POINT origin{0, 0};
    ClientToScreen(Wnd, &origin);
    // For example, a window at (100,50) whose client origin is at screen (108,81) gives (8,31).
    return TPoint(origin.x - w.left, origin.y - w.top);
}

TacMainWnd* GetAdapterOfWnd(HWND Wnd) {
    return Wnd ? static_cast<TacMainWnd*>(GetPropA(Wnd, acAdapterProp)) : nullptr;
}

void GetWndOffsetInParent(HWND Wnd, HWND& ParentWnd, TRect& WndRect, TPoint& WndPos, TSize& WndSize,
                          TRect& ParentRect) {
    RECT r{};
    GetWindowRect(Wnd, &r);
    WndRect = TRect(r.left, r.top, r.right, r.bottom);
    ParentWnd = GetParent(Wnd);
    RECT p{};
    if (ParentWnd)
        GetWindowRect(ParentWnd, &p);
    ParentRect = TRect(p.left, p.top, p.right, p.bottom);
    WndSize = TSize(WndRect.Width(), WndRect.Height());
    WndPos = TPoint(WndRect.left - ParentRect.left, WndRect.top - ParentRect.top);
    if (ParentWnd) {
        LRESULT offset = SendSkinCmdToHandle(ParentWnd, scGetClientOffset, 0);
        if (offset != 0) {
            // The answer packs x in the low word and y in the high word, cast to short so negative
            // offsets survive: parent left 100, window left 120 and low word 4 give WndPos.x 16.
            WndPos.x -= static_cast<short>(LOWORD(offset));
            WndPos.y -= static_cast<short>(HIWORD(offset));
        }
    }
}

LRESULT SendToTopParent(HWND Wnd) {
    HWND top = Wnd;
    // GetParent also returns the owner of an owned top-level window, so the walk can continue from
    // a popup to its owner.
    while (top) {
        HWND parent = GetParent(top);
        if (!parent)
            break;
        top = parent;
    }
    return top ? SendSkinCmdToHandle(top, scControlCreated, 0) : 0;
}

void RefreshFrame(HWND Wnd, bool Full) {
    if (Full)
        SetWindowPos(Wnd, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    else
        SendMessageW(Wnd, WM_NCPAINT, 1, 0);
}

void PrepareAdapterCache(TsCommonData* SkinData, HWND Wnd, bool SolidBG) {
    // Nothing is painted unless the background is marked changed; BGChanged is cleared at the end
    // even when no skin section was painted.
    if (!SkinData || !SkinData->BGChanged || !Wnd)
        return;
    RECT r{};
    GetWindowRect(Wnd, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    TCacheInfo parentInfo;
    acGetParentWndCacheInfo(Wnd, parentInfo);
    SkinData->InitCacheBmp();
    TBitmap* cache = SkinData->CacheBmp();
    // The bitmap is resized only when its size differs.
    if (cache->Width() != width)
        cache->SetWidth(width);
    if (cache->Height() != height)
        cache->SetHeight(height);
    TsSkinManager* manager = SkinData->SkinManager();
    // A missing default manager counts as a transparent global colour, so the else branch below
    // always has a DefaultManager.
    bool globalIsTransparent = !DefaultManager || DefaultManager->GetGlobalColor() == clFuchsia;
    if (!SolidBG || globalIsTransparent) {
        HWND parent = GetParent(Wnd);
        // With no parent, no manager or an invalid section index, the cache keeps its previous
        // pixels.
        if (parent && manager && manager->IsValidSkinIndex(SkinData->SkinIndex)) {
            // The window's screen corner is turned into parent-client coordinates, the position at
            // which the parent's cached background is sampled.
            POINT origin{r.left, r.top};
            ScreenToClient(parent, &origin);
            TRect all(0, 0, width, height);
            TPoint at(origin.x, origin.y);
            // A solid control paints its own centre afterwards, so the frame's centre piece is left out then.
            if (!SolidBG)
                PaintSkinCorners(SkinData, cache, all, 0, parentInfo, at);
            else
                PaintSkinItem(SkinData->SkinIndex, "", parentInfo, SkinData->HotTexture, SkinData->Texture, manager,
                              cache, at, all, 0, false);
        }
    } else {
        FillDC(cache->Canvas()->Handle(), TRect(0, 0, width, height), ColorToRGB(clWindow));
        FillDC(cache->Canvas()->Handle(), TRect(0, 0, width, height), DefaultManager->GetGlobalColor());
    }
    TControl* owner = SkinData->OwnerControl();
    if (owner && !owner->Enabled()) {
        // The control may choose how far it fades while it answers command 35; no other painter sees its choice.
        acDisabledBlend = 0;
        auto standard = Finally([] { acDisabledBlend = 0; });
        SendSkinCmdToHandle(Wnd, scPrepareDisabled, 0);
        TCacheInfo info;
        acGetParentWndCacheInfo(Wnd, info);
        POINT origin{r.left, r.top};
        if (HWND parent = GetParent(Wnd))
            ScreenToClient(parent, &origin);
        PaintStateEffects(cache, acEffectDisabled, owner, TPoint(origin.x, origin.y), info);
    }
    SkinData->BGChanged = false;
}

void PaintParentBG(TsCommonData* SkinData, int State, TacMainWnd* Adapter) {
    if (!SkinData)
        return;
    TsSkinManager* manager = SkinData->SkinManager();
    TBitmap* cache = SkinData->CacheBmp();
    // The cache must be at least 2×2 and both the section and border image indexes must be valid;
    // otherwise nothing changes.
    if (!manager || !manager->IsValidSkinIndex(SkinData->SkinIndex) || !manager->IsValidImgIndex(SkinData->BorderIndex) ||
        !cache || cache->Width() < 2 || cache->Height() < 2)
        return;
    const TsMaskData& mask = manager->Masks[static_cast<size_t>(SkinData->BorderIndex)];
    TCacheInfo none;
    // Frame drawing gets no parent bitmap, only the fuchsia fill, so the parent is applied by the
    // loop below instead.
    none.Ready = false;
    none.FillColor = clFuchsia;
    DrawMaskedFrame(cache, TRect(0, 0, cache->Width(), cache->Height()), State, mask, none);

    HWND wnd = Adapter ? Adapter->CtrlHandle : nullptr;
    TCacheInfo parentInfo;
    acGetParentWndCacheInfo(wnd, parentInfo);
    TacPixelRows dst, src;
    // Rows of three-byte pixels in blue, green, red order, as the fill bytes below show.
    if (!AttachRows(cache, 3, dst))
        return;
    bool haveParentBmp = parentInfo.Ready && parentInfo.Bmp && AttachRows(parentInfo.Bmp, 3, src);
    // With neither a parent bitmap nor a fill colour other than fuchsia, the fuchsia pixels are
    // left as they are.
    if (!haveParentBmp && parentInfo.FillColor == clFuchsia)
        return;
    TPoint pos = Adapter ? Adapter->WndPos : TPoint(0, 0);
    // Pixel (x,y) of the cache maps to parent pixel (x+offX, y+offY); WndPos (10,20) and parent X
    // 5 send (0,0) to x 15.
    int offX = pos.x + parentInfo.X, offY = pos.y + parentInfo.Y;
    TColor fill = ColorToRGB(parentInfo.FillColor);
    const uint8_t fb = static_cast<uint8_t>(fill >> 16), fg = static_cast<uint8_t>(fill >> 8),
                  fr = static_cast<uint8_t>(fill);
    int w = dst.Width, h = dst.Height;
    // Border widths are clamped to the bitmap, so a mask wider than a small control cannot index
    // past it.
    int wl = std::min<int>(mask.WL, w), wr = std::min<int>(mask.WR, w), wt = std::min<int>(mask.WT, h),
        wb = std::min<int>(mask.WB, h);
    // The top and bottom strips span the full width; the side strips run only between them, so no
    // corner pixel is visited twice.
    const TRect strips[4] = {TRect(0, 0, w, wt), TRect(0, h - wb, w, h), TRect(0, wt, wl, h - wb),
                             TRect(w - wr, wt, w, h - wb)};
    for (const TRect& s : strips)
        for (int y = std::max<int>(0, s.top); y < std::min<int>(h, s.bottom); ++y)
            for (int x = std::max<int>(0, s.left); x < std::min<int>(w, s.right); ++x) {
                uint8_t* d = dst.At(x, y);
                if (!(d[0] == 0xFF && d[1] == 0x00 && d[2] == 0xFF))
                    continue;
                if (haveParentBmp) {
                    // Parent pixels outside the parent bitmap leave the cache pixel unchanged.
                    if (!src.Inside(x + offX, y + offY))
                        continue;
                    const uint8_t* p = src.At(x + offX, y + offY);
                    d[0] = p[0], d[1] = p[1], d[2] = p[2];
                } else {
                    d[0] = fb, d[1] = fg, d[2] = fr;
                }
            }
}

void UninitializeAdapter(HWND Wnd, bool FreeIt, bool Repaint, TacMainWnd*& Adapter) {
    if (!Adapter)
        return;
    // Shares Destroyed with Release: whichever runs first unhooks and restores, and the other
    // skips that work.
    if (!Adapter->Destroyed) {
        Adapter->Unhook();
        Adapter->RestoreStdParams();
        if (IsWindowVisible(Wnd))
            RefreshFrame(Wnd, Repaint);
        Adapter->Destroyed = true;
    }
    if (FreeIt) {
        // Dispose runs LetGo, so Release still frees owned skin data even when the window was
        // already given back here.
        TacRunning::Dispose(Adapter);
        Adapter = nullptr;
    }
}
