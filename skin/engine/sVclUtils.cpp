/*
 * Helpers for a skinning layer over a visual class library: they send skin commands to controls or
 * raw windows, walk control trees, read colours and geometry, paint a control tree into a bitmap,
 * and fade a control from its old on-screen picture to its new one. Every skin command travels as
 * one message, SM_QUORVEXCMD, with the command packed by MakeSkinCmd. A control without a window
 * gets it through Perform; a windowed one gets it only once it has a handle. The fade shares state
 * across calls: PrepareAnimWindow fills acSnapshot and acOutputWindow, AnimShowControl consumes
 * them and frees both, and acAnimInProgress holds off UnlockChildControls meanwhile. The
 * visual-styles library is loaded during static initialisation and its SetWindowTheme entry is
 * kept in acSetWindowTheme.
 */
#include "sVclUtils.h"

#include "acSkinHooks.h"
#include "sConst.h"
#include "sGraphUtils.h"

#include "classlib/visual/ComCtrls.h"
#include "classlib/runtime/Finally.h"
#include "classlib/visual/Forms.h"

#include <algorithm>

namespace {

// The default show procedure; AnimShowControl's count of frames is dropped.
void FadeInControl(TWinControl* Control, int Time) { AnimShowControl(Control, Time); }

}  // namespace

// True from the start of a fade until its final picture is drawn; UnlockChildControls does nothing
// while it is set.
bool acAnimInProgress = false;
TacAnimShowProc acAnimShowControl = FadeInControl;
TOutputWindow* acOutputWindow = nullptr;
TacFadeStepEvent acOnFadeStep;

LRESULT SendSkinCmdToHandle(HWND Wnd, TacSkinCommand Command, LPARAM LParam) {
    return SendMessageA(Wnd, SM_QUORVEXCMD, MakeSkinCmd(Command), LParam);
}

// A null control gets nothing and the reply is 0. A windowed control that is being destroyed or
// has no handle also gets 0, and no message is sent to it.
LRESULT SendSkinCmdToControl(TControl* Control, TacSkinCommand Command, LPARAM LParam) {
    if (!Control)
        return 0;
    auto* windowed = dynamic_cast<TWinControl*>(Control);
    if (!windowed)
        return Control->Perform(SM_QUORVEXCMD, MakeSkinCmd(Command), LParam);
    if (windowed->Destroying() || !windowed->HandleAllocated())
        return 0;
    return SendSkinCmdToHandle(windowed->Handle(), Command, LParam);
}

// Only a reply of exactly 1 counts as true; every other reply reads as false.
bool GetSkinCmdBool(HWND Wnd, TacSkinCommand Command) { return SendSkinCmdToHandle(Wnd, Command, 0) == 1; }

// The form gets scControlCreated with the control's pointer as LParam. Nothing is sent at design
// time, or when there is no parent form or the form has no handle yet.
void NotifyFormOfControl(TControl* Control) {
    if (!Control || Control->ComponentState().Contains(csDesigning))
        return;
    TCustomForm* form = GetParentFormOf(Control);
    if (form && form->HandleAllocated())
        SendSkinCmdToHandle(form->Handle(), scControlCreated, reinterpret_cast<LPARAM>(Control));
}

// Works depth first. A child without a window or without a handle gets the message through
// Perform. A skinned windowed child gets it at its handle and is not descended into. An unskinned
// windowed child is walked recursively. Message.Result ends as the last child's reply.
void BroadcastSkinMessage(TWinControl* Parent, TMessage& Message) {
    if (!Parent)
        return;
    // A handler may take children away: the count is read again for every child.
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        TControl* child = Parent->Controls(i);
        // A child being destroyed ends the whole broadcast here, not just this child's turn, so
        // later siblings get nothing.
        if (child->Destroying())
            return;
        auto* windowed = dynamic_cast<TWinControl*>(child);
        if (!windowed || !windowed->HandleAllocated())
            Message.Result = child->Perform(Message.Msg, Message.WParam, Message.LParam);
        else if (GetSkinCmdBool(windowed->Handle(), scIsSkinned))
            Message.Result = SendMessageA(windowed->Handle(), Message.Msg, Message.WParam, Message.LParam);
        else
            BroadcastSkinMessage(windowed, Message);
    }
}

namespace {

struct TChildBroadcast {
    HWND Parent;
    const TMessage* Message;
};

// EnumChildWindows visits all descendants, so the parent check limits the send to direct children;
// returning TRUE keeps the enumeration going.
BOOL CALLBACK SendToDirectChild(HWND Wnd, LPARAM Data) {
    auto* b = reinterpret_cast<TChildBroadcast*>(Data);
    if (GetParent(Wnd) == b->Parent)
        SendMessageA(Wnd, b->Message->Msg, b->Message->WParam, b->Message->LParam);
    return TRUE;
}

}  // namespace

void BroadcastToChildWindows(HWND Wnd, const TMessage& Message) {
    TChildBroadcast b{Wnd, &Message};
    EnumChildWindows(Wnd, SendToDirectChild, reinterpret_cast<LPARAM>(&b));
}

// Only the first live skin provider among the components the form owns gets the message; later
// ones are never asked.
void FindSkinProvider(TComponent* Form, TMessage& Message) {
    if (!Form)
        return;
    for (int i = 0; i < Form->ComponentCount(); ++i) {
        auto* provider = dynamic_cast<TacSkinProviderBase*>(Form->Components(i));
        if (provider && !provider->Destroying()) {
            provider->HandleSkinMessage(Message);
            return;
        }
    }
}

// Null yields clFuchsia. A skinned control answers scGetColor, with clFuchsia passed as its
// default; otherwise the control's own Color is used. ColorToRGB turns system colour values into
// plain RGB.
TColor GetControlColor(TControl* Control) {
    if (!Control)
        return clFuchsia;
    if (SendSkinCmdNoParam(Control, scIsSkinned) == 1)
        return ColorToRGB(static_cast<TColor>(SendSkinCmdToControl(Control, scGetColor, clFuchsia)));
    return ColorToRGB(Control->Color());
}

TColor GetWndColor(HWND Wnd) {
    if (!Wnd)
        return clFuchsia;
    return ColorToRGB(static_cast<TColor>(SendSkinCmdToHandle(Wnd, scGetColor, clFuchsia)));
}

// Only direct windowed children that are showing and have a handle get scRepaintHeld;
// grandchildren are not visited.
void UnlockChildControls(TWinControl* Control) {
    if (!Control || acAnimInProgress)
        return;
    for (int i = 0; i < Control->ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(Control->Controls(i));
        if (child && !child->Destroying() && child->HandleAllocated() && child->Showing())
            SendSkinCmdToHandle(child->Handle(), scRepaintHeld, 0);
    }
}

// Walks Wnd's direct children through the GW_CHILD / GW_HWNDNEXT chain; only windows with the
// WS_CHILD style get scRepaintHeld.
void UnlockChildWindows(HWND Wnd) {
    for (HWND child = GetWindow(Wnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetWindowLongA(child, GWL_STYLE) & WS_CHILD)
            SendSkinCmdToHandle(child, scRepaintHeld, 0);
}

// The search starts with Control itself, so a form returns itself.
TCustomForm* GetParentFormOf(TControl* Control) {
    for (TControl* c = Control; c; c = c->Parent())
        if (auto* form = dynamic_cast<TCustomForm*>(c))
            return form;
    return nullptr;
}

// A windowed control must have a handle; any control must also be past loading and creation, not
// being destroyed, and have a parent.
bool ControlIsReady(TControl* Control) {
    if (!Control)
        return false;
    if (auto* windowed = dynamic_cast<TWinControl*>(Control); windowed && !windowed->HandleAllocated())
        return false;
    return !Control->Loading() && !Control->ControlState().Contains(csCreating) && !Control->Destroying() &&
           Control->Parent();
}

// The table is indexed by TAlignment, so it must keep the order left, right, centre. For example,
// right alignment gives DT_RIGHT | DT_EXPANDTABS | DT_VCENTER, which the control may then mirror
// for right-to-left reading.
UINT GetDrawTextFlags(TControl* Control, TAlignment Alignment) {
    static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    UINT flags = alignments[Alignment] | DT_EXPANDTABS | DT_VCENTER;
    return Control ? Control->DrawTextBiDiModeFlags(flags) : flags;
}

// If the work area cannot be read, the whole primary screen is used.
void GetWorkArea(TRect& R) {
    RECT r;
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0))
        r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    R = TRect(r.left, r.top, r.right, r.bottom);
}

TPoint GetCursorPoint() {
    POINT p = {};
    GetCursorPos(&p);
    return TPoint(p.x, p.y);
}

// Shifts the client rectangle by the client origin's distance from the window's corner. For a
// window at (100,100) whose client origin is at (108,131), dx=8 and dy=31, so a client of
// 0,0,200,150 becomes 8,31,208,181.
void GetClientRectInWindow(HWND Wnd, TRect& R) {
    RECT client = {}, window = {};
    POINT origin = {0, 0};
    GetClientRect(Wnd, &client);
    ClientToScreen(Wnd, &origin);
    GetWindowRect(Wnd, &window);
    int dx = origin.x - window.left, dy = origin.y - window.top;
    R = TRect(client.left + dx, client.top + dy, client.right + dx, client.bottom + dy);
}

// Top and bottom alignment sum heights; any other Align sums widths. Hidden controls are skipped,
// and so are graphic ones unless CountGraphic is set.
int SumAlignedSizes(TWinControl* Parent, TAlign Align, bool CountGraphic) {
    if (!Parent)
        return 0;
    int sum = 0;
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        TControl* c = Parent->Controls(i);
        if (!c->Visible() || c->Align() != Align || (!CountGraphic && !dynamic_cast<TWinControl*>(c)))
            continue;
        sum += Align == alTop || Align == alBottom ? c->Height() : c->Width();
    }
    return sum;
}

// --- child painting ---

HDC acPaintingDC = nullptr;

namespace {

// A window's position inside the window of the control it is painted with.
TPoint WindowOffset(HWND Wnd, HWND Outer) {
    RECT inner{}, outer{};
    GetWindowRect(Wnd, &inner);
    GetWindowRect(Outer, &outer);
    return TPoint(inner.left - outer.left, inner.top - outer.top);
}

// Where the client area of a window lies inside the window (below its caption, inside its frame).
TPoint ClientOrigin(HWND Wnd) {
    TRect client;
    GetClientRectInWindow(Wnd, client);
    return client.TopLeft();
}

// Where a windowed child's picture starts in the picture of its parent, which is drawn in window coordinates.
TPoint ChildOrigin(TWinControl* Child, HWND Parent) {
    // With a handle, the real window position is used. Without one, the position is built from the
    // parent's client origin plus Left and Top.
    if (Child->HandleAllocated())
        return WindowOffset(Child->Handle(), Parent);
    TPoint client = ClientOrigin(Parent);
    return TPoint(client.x + Child->Left(), client.y + Child->Top());
}

// A window with a caption or a sizing frame, more than the thin edge PaintTo draws around a child's client area.
bool HasSystemFrame(HWND Wnd) {
    LONG style = GetWindowLongW(Wnd, GWL_STYLE);
    // WS_CAPTION is two style bits, so both must be set to count; WS_THICKFRAME alone also counts.
    return (style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME);
}

// Paints Control into DC, with the DC's origin at Control's window corner, then recurses into its
// MDI children and its visible windowed children. Each level saves the DC and clips it to the
// control's size.
void PaintTree(HDC DC, TControl* Control) {
    if (!Control || !Control->Visible())
        return;
    int saved = SaveDC(DC);
    // The DC state comes back on every exit, the early return for graphic controls included.
    auto restore = Finally([&] { RestoreDC(DC, saved); });
    IntersectClipRect(DC, 0, 0, Control->Width(), Control->Height());
    auto* windowed = dynamic_cast<TWinControl*>(Control);
    if (!windowed) {
        Control->Perform(WM_PRINT, reinterpret_cast<WPARAM>(DC), PRF_CLIENT | PRF_ERASEBKGND);
        return;
    }
    HWND wnd = windowed->Handle();
    // The picture is the whole window's: a skinned window prints its frame too, and PaintTo, which paints a
    // top-level window's client area alone, paints it where the client lies. Every child then goes where its window
    // lies in this one, so the frame and caption of a form (or a tab sheet's border, which the class library keeps
    // inside the client area) move nothing out of place.
    if (GetSkinCmdBool(wnd, scIsSkinned)) {
        SendMessageA(wnd, WM_PRINT, reinterpret_cast<WPARAM>(DC), PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
    } else if (!(GetWindowLongW(wnd, GWL_STYLE) & WS_CHILD)) {
        TPoint client = ClientOrigin(wnd);
        // An unskinned top-level window: PaintTo draws only the client area, so that area is
        // placed at the client's offset within the window.
        windowed->PaintTo(DC, client.x, client.y);
    } else if (!HasSystemFrame(wnd)) {
        // A plain child window: its picture starts at the window corner.
        windowed->PaintTo(DC, 0, 0);
    } else {
        // A child window with a caption or a sizing frame of the system's (an MDI child without a skin): PaintTo
        // would put its client area just inside a thin edge, a caption too high. The system prints the frame and
        // caption, and the client area is painted where it lies; the children follow, each where its window is.
        SendMessageA(wnd, WM_PRINT, reinterpret_cast<WPARAM>(DC), PRF_NONCLIENT);
        TPoint client = ClientOrigin(wnd);
        int inner = SaveDC(DC);
        auto restoreInner = Finally([&] { RestoreDC(DC, inner); });
        // The viewport moves to the client origin, so the erase and paint that follow draw at
        // their client coordinates inside the printed frame.
        OffsetViewportOrgEx(DC, client.x, client.y, nullptr);
        IntersectClipRect(DC, 0, 0, windowed->ClientWidth(), windowed->ClientHeight());
        windowed->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
        windowed->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    }
    // An MDI main form's children lie over its client area: they come after the form's own picture, which would
    // cover every child it does not print itself.
    if (auto* form = dynamic_cast<TCustomForm*>(windowed); form && form->FormStyle() == fsMDIForm) {
        for (int i = 0; i < form->MDIChildCount(); ++i) {
            TCustomForm* child = form->MDIChildren(i);
            if (!child || !child->HandleAllocated())
                continue;
            int inner = SaveDC(DC);
            // Each MDI child goes where its window lies relative to the main form's window, so the
            // form's caption and frame are accounted for.
            TPoint at = WindowOffset(child->Handle(), wnd);
            OffsetViewportOrgEx(DC, at.x, at.y, nullptr);
            PaintTree(DC, child);
            RestoreDC(DC, inner);
        }
    }
    for (int i = 0; i < windowed->ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(windowed->Controls(i));
        if (!child || !child->Visible())
            continue;
        int inner = SaveDC(DC);
        // A form shown inside another window without being its child keeps the origin.
        if (!(dynamic_cast<TCustomForm*>(child) && !child->Parent())) {
            // Recursion resets nothing: each child's offset is added to the parent's, and
            // RestoreDC undoes it before the next sibling.
            TPoint at = ChildOrigin(child, wnd);
            OffsetViewportOrgEx(DC, at.x, at.y, nullptr);
        }
        PaintTree(DC, child);
        RestoreDC(DC, inner);
    }
}

// Accepts only visible, non-empty graphic controls that overlap Clip; tool buttons whose Style
// comes before tbsSeparator are refused. The overlap test is strict: a child whose right edge
// equals Clip.left is out.
bool IsPaintableGraphic(TControl* Child, const RECT& Clip) {
    if (!Child || dynamic_cast<TWinControl*>(Child) || !Child->Visible() || Child->Destroying())
        return false;
    if (Child->Width() <= 0 || Child->Height() <= 0)
        return false;
    if (auto* button = dynamic_cast<TToolButton*>(Child); button && button->Style() < tbsSeparator)
        return false;
    TRect r = Child->BoundsRect();
    return r.left < Clip.right && r.right > Clip.left && r.top < Clip.bottom && r.bottom > Clip.top;
}

}  // namespace

// acPaintingDC names the bitmap's DC during the paint and is put back afterwards, so nested calls
// see the innermost DC. GdiFlush finishes pending drawing before the bitmap is read.
void PaintControlTree(TBitmap* Bmp, TControl* Control) {
    if (!Bmp || !Control || !Control->Visible())
        return;
    HDC dc = Bmp->Canvas()->Handle();
    HDC previous = acPaintingDC;
    acPaintingDC = dc;
    auto restore = Finally([&] { acPaintingDC = previous; });
    PaintTree(dc, Control);
    GdiFlush();
}

// Composes the parent's graphic children off-screen in three passes: backgrounds, then each
// child's WM_PAINT, then a copy of every finished child onto DC at Offset.
void PaintChildControls(TWinControl* Parent, HDC DC, const TPoint& Offset) {
    if (!Parent || !DC || (!Parent->Visible() && !Parent->ComponentState().Contains(csDesigning)))
        return;
    if (Parent->ControlCount() == 0)
        return;
    RECT clip{};
    // With nothing visible through the clip, the parent is told scSetHalfVisible and nothing is
    // painted.
    if (GetClipBox(DC, &clip) == NULLREGION || clip.right <= clip.left || clip.bottom <= clip.top) {
        if (Parent->HandleAllocated())
            SendSkinCmdToHandle(Parent->Handle(), scSetHalfVisible, 0);
        return;
    }
    // The clip box in the parent's client coordinates.
    RECT local{clip.left - Offset.x, clip.top - Offset.y, clip.right - Offset.x, clip.bottom - Offset.y};
    // Example for the conversion above: a clip of (50,40,150,90) with an Offset of (10,20) gives a
    // local clip of (40,20,140,70).
    TacBGInfo info;
    QueryControlBGInfo(info, Parent, false);
    auto* form = dynamic_cast<TCustomForm*>(Parent);
    bool mdiForm = form && form->FormStyle() == fsMDIForm;
    std::vector<TControl*> children;
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        TControl* child = Parent->Controls(i);
        if (!IsPaintableGraphic(child, local))
            continue;
        // In an MDI main form, an aligned graphic child is repainted between two scGraphControl
        // commands: the first carries the child, the second carries 0.
        if (mdiForm && child->Align() != alNone && Parent->HandleAllocated()) {
            SendSkinCmdToHandle(Parent->Handle(), scGraphControl, reinterpret_cast<LPARAM>(child));
            child->Repaint();
            SendSkinCmdToHandle(Parent->Handle(), scGraphControl, 0);
        }
        children.push_back(child);
    }
    if (children.empty())
        return;
    TRect client = Parent->ClientRect();
    // The bitmap is at least 1x1 even for an empty client area.
    auto work = CreateBmp24(std::max<int>(client.Width(), 1), std::max<int>(client.Height(), 1));
    HDC mem = work->Canvas()->Handle();
    for (TControl* child : children) {
        TRect r = child->BoundsRect();
        // Opaque children get their own colour. When the background kind is 2 and there is a
        // bitmap, the area is copied from it, shifted by info.Offset. All others get info.Color.
        if (child->ControlStyle().Contains(csOpaque)) {
            FillDC(mem, r, GetControlColor(child));
        } else if (info.BgType == 2 && info.Bmp) {
            BitBlt(mem, r.left, r.top, r.Width(), r.Height(), info.Bmp->Canvas()->Handle(), r.left + info.Offset.x,
                   r.top + info.Offset.y, SRCCOPY);
        } else {
            FillDC(mem, r, info.Color);
        }
    }
    bool paintCopy = Parent->ControlState().Contains(csPaintCopy);
    for (TControl* child : children) {
        TRect r = child->BoundsRect();
        RECT onDC{r.left + Offset.x, r.top + Offset.y, r.right + Offset.x, r.bottom + Offset.y};
        // A child wholly outside the DC's clip is told scSetHalfVisible, but it is still painted.
        if (!RectVisible(DC, &onDC))
            SendSkinCmdToControl(child, scSetHalfVisible, 0);
        int saved = SaveDC(mem);
        // The rectangle is clipped first, then the origin moves to the child's corner and the clip
        // is applied again in the child's own coordinates, so the child paints from 0,0 and cannot
        // spill out.
        IntersectClipRect(mem, r.left, r.top, r.right, r.bottom);
        OffsetViewportOrgEx(mem, r.left, r.top, nullptr);
        IntersectClipRect(mem, 0, 0, r.Width(), r.Height());
        // The child carries csPaintCopy exactly when the parent does. Its original state and the
        // DC come back even if painting throws.
        TControlState state = child->ControlState();
        TControlState during = state;
        if (paintCopy)
            during.Include(csPaintCopy);
        else
            during.Exclude(csPaintCopy);
        child->SetControlState(during);
        auto restore = Finally([&] {
            child->SetControlState(state);
            RestoreDC(mem, saved);
        });
        child->Perform(WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
    }
    GdiFlush();
    for (TControl* child : children) {
        TRect r = child->BoundsRect();
        // A child whose painted top-left pixel is exactly RGB(255,0,255) is not copied, so the DC
        // keeps what it shows there.
        if (GetPixel(mem, r.left, r.top) == RGB(255, 0, 255))
            continue;
        BitBlt(DC, r.left + Offset.x, r.top + Offset.y, r.Width(), r.Height(), mem, r.left, r.top, SRCCOPY);
    }
}

// --- the fade ---

TOutputWindow::TOutputWindow(TComponent* AOwner) : TCustomControl(AOwner) {
    // The window starts hidden, with a fixed colour.
    SetText("acOutputWindow");
    SetVisible(false);
    SetColor(static_cast<TColor>(0x800080));
}

// With a parent or parent window, the default parameters stand. Otherwise it becomes a popup owned
// by the application window, and it is topmost only when its owner's window is topmost.
void TOutputWindow::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    if (Parent() || ParentWindow())
        return;
    Params.Style = WS_POPUP;
    Params.ExStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    if (auto* owner = dynamic_cast<TWinControl*>(Owner());
        owner && owner->HandleAllocated() && (GetWindowLongA(owner->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST))
        Params.ExStyle |= WS_EX_TOPMOST;
    Params.WndParent = Application ? Application->Handle() : nullptr;
}

// Background erase reports success without drawing, the frame is not painted, and WM_PAINT only
// validates the window.
void TOutputWindow::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_ERASEBKGND:
        Message.Result = 1;
        return;
    case WM_NCPAINT:
        Message.Result = 0;
        return;
    case WM_PAINT: {
        // The fade draws into the window itself; a repaint in between has nothing to add.
        PAINTSTRUCT ps;
        BeginPaint(Handle(), &ps);
        EndPaint(Handle(), &ps);
        Message.Result = 0;
        return;
    }
    default:
        TCustomControl::Dispatch(Message);
    }
}

namespace {

// The control's picture as it was before its new look, taken from the screen.
std::unique_ptr<TBitmap> acSnapshot;

// A handle gives the window's screen rectangle. Otherwise Left and Top are mapped through the
// parent's client area; without a parent they are taken as screen coordinates.
TRect ScreenRectOf(TControl* Control) {
    if (auto* windowed = dynamic_cast<TWinControl*>(Control); windowed && windowed->HandleAllocated()) {
        RECT r{};
        GetWindowRect(windowed->Handle(), &r);
        return TRect(r.left, r.top, r.right, r.bottom);
    }
    TPoint origin = Control->Parent() ? Control->Parent()->ClientToScreen(TPoint(Control->Left(), Control->Top()))
                                      : TPoint(Control->Left(), Control->Top());
    return TRect(origin.x, origin.y, origin.x + Control->Width(), origin.y + Control->Height());
}

// The global is cleared before Free, so code that runs during the free already sees no output
// window.
void FreeOutput() {
    TOutputWindow* out = acOutputWindow;
    acOutputWindow = nullptr;
    if (out)
        out->Free();
    acSnapshot.reset();
}

}  // namespace

void PrepareAnimWindow(TControl* Control) {
    if (!Control)
        return;
    TRect r = ScreenRectOf(Control);
    if (r.IsEmpty())
        return;
    // Only the first call takes a snapshot; later calls keep the first picture until FreeOutput
    // drops it.
    if (!acSnapshot) {
        acSnapshot = CreateBmp24(r.Width(), r.Height());
        HDC screen = GetDC(nullptr);
        // Copied straight from the screen, so the snapshot holds whatever is visible over the
        // control's rectangle now.
        BitBlt(acSnapshot->Canvas()->Handle(), 0, 0, r.Width(), r.Height(), screen, r.left, r.top, SRCCOPY);
        ReleaseDC(nullptr, screen);
        GdiFlush();
    }
    if (!acOutputWindow)
        acOutputWindow = new TOutputWindow(Control);
    TOutputWindow* out = acOutputWindow;
    auto* windowed = dynamic_cast<TWinControl*>(Control);
    if (Control->Parent()) {
        out->SetParent(Control->Parent());
        out->SetBoundsRect(Control->BoundsRect());
        // Inserting after the window just above the control places the output window directly over
        // the control; with no such window it goes to the top.
        HWND below = windowed && windowed->HandleAllocated() ? GetWindow(windowed->Handle(), GW_HWNDPREV) : nullptr;
        SetWindowPos(out->Handle(), below ? below : HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
        ShowWindow(out->Handle(), SW_SHOWNA);
        return;
    }
    // Without a parent, the popup covers the control's screen rectangle and is shown without
    // taking activation.
    out->SetBoundsRect(r);
    HWND popup = out->Handle();
    MoveWindow(popup, r.left, r.top, r.Width(), r.Height(), FALSE);
    SetWindowPos(popup, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Returns the number of frames drawn after the first: 0 when there were none, or when preparation
// failed.
int AnimShowControl(TWinControl* Control, int Time) {
    if (!Control)
        return 0;
    acAnimInProgress = true;
    // The output window and the pictures go whatever happens; the flag is cleared as the control redraws.
    auto cleanup = Finally([] {
        acAnimInProgress = false;
        FreeOutput();
    });
    if (!acOutputWindow)
        PrepareAnimWindow(Control);
    if (!acOutputWindow || !acSnapshot)
        return 0;
    TOutputWindow* out = acOutputWindow;
    int w = acSnapshot->Width(), h = acSnapshot->Height();
    auto fresh = CreateBmp24(w, h);
    PaintControlTree(fresh.get(), Control);
    // Uses the low 16 bits of Time divided by 8, capped at acMaxFadeSteps. Time 200 gives 25 steps
    // if the cap allows; Time 7 gives 0, and only the final picture is drawn.
    int steps = std::min((Time & 0xFFFF) >> 3, acMaxFadeSteps);
    if (dynamic_cast<TCustomForm*>(Control) && Control->HandleAllocated()) {
        if (TacSkinProviderBase* provider = GetWndProvider(Control->Handle())) {
            provider->PrepareRegionRects();
            if (HRGN region = provider->CreateSkinRegion(0, 0))
                SetWindowRgn(out->Handle(), region, FALSE);  // the window owns the region from here on
        }
    }
    HDC dc = GetDC(out->Handle());
    auto release = Finally([&] { ReleaseDC(out->Handle(), dc); });
    int shown = 0;
    if (steps > 0) {
        auto work = CreateBmp24(w, h);
        // Integer division: 25 steps give a delta of 10, so alpha runs 255, 245, …, 5 over 26
        // frames.
        int delta = 255 / steps, alpha = 255;
        for (int i = 0; i <= steps; ++i) {
            FadeBmp(work.get(), acSnapshot.get(), fresh.get(), static_cast<uint8_t>(std::max(0, alpha)));
            BitBlt(dc, 0, 0, w, h, work->Canvas()->Handle(), 0, 0, SRCCOPY);
            GdiFlush();
            ++shown;
            if (acOnFadeStep)
                acOnFadeStep(out->Handle(), i);
            alpha -= delta;
            // There is no pause after the last frame.
            if (i < steps)
                Sleep(8);
        }
    }
    // The final frame is always the new picture, even when the loop ran.
    BitBlt(dc, 0, 0, w, h, fresh->Canvas()->Handle(), 0, 0, SRCCOPY);
    GdiFlush();
    // Cleared before the redraw, so UnlockChildControls works during it.
    acAnimInProgress = false;
    HWND wnd = Control->Handle();
    SendMessageA(wnd, WM_SETREDRAW, 1, 0);
    if (acWinMajorVersion >= 6)
        RedrawWindow(wnd, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    bool layered = dynamic_cast<TCustomForm*>(Control) && (GetWindowLongA(wnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    // A layered form's output window is not hidden here; the cleanup still frees it.
    if (!layered)
        SetWindowPos(out->Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE |
                         SWP_NOCOPYBITS);
    return shown - (shown > 0 ? 1 : 0);
}

// --- the visual-styles library ---

namespace {

// Loads the visual-styles library at construction and binds SetWindowTheme. The destructor clears
// the pointer before unloading, so no call can reach a freed module.
struct TThemeLibrary {
    TThemeLibrary() {
        Module = LoadLibraryA("UXTHEME");
        if (Module)
            acSetWindowTheme = reinterpret_cast<TSetWindowTheme>(
                reinterpret_cast<void (*)()>(GetProcAddress(Module, "SetWindowTheme")));
    }
    ~TThemeLibrary() {
        acSetWindowTheme = nullptr;
        if (Module)
            FreeLibrary(Module);
    }
    HMODULE Module = nullptr;
};

}  // namespace

// Null whenever the library or its entry could not be loaded.
TSetWindowTheme acSetWindowTheme = nullptr;

namespace {

// After acSetWindowTheme's definition, so that its initial nil does not come after the load.
TThemeLibrary acThemeLibrary;

}  // namespace
