/*
 * Draws skinned scroll bars in a window's non-client frame and drives them with the mouse in place
 * of the system's bars. InitScrollBars (through Hook) subclasses the window and caches each bar's
 * SCROLLINFO. WndProc then uses WM_NCCALCSIZE to measure borders and reserve room for the bars,
 * WM_NCPAINT and WM_PRINT to compose them through PaintScrollBars and DrawBar, and non-client hit
 * tests and clicks to start a press. A press, thumb drag or hover lives in the one global
 * acScrollTracking record, keyed by window handle and bar index, with timers driving auto-repeat
 * and hover. Each scroll step the adapter makes goes through OwnStep and DoScroll, and
 * ForgetTracking clears the shared record when a window goes away.
 */
#include "acScrollBars.h"

#include "skin/engine/acFastPixels.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

#include "classlib/runtime/Finally.h"
#include "classlib/visual/Forms.h"

#include <algorithm>

// One record shared by every adapter, so only one window can hold a press and one a hovered bar at
// a time. PressedWnd/PressedBar name the press and HotWnd/HotBar the hover, and each handler
// compares them with its own CtrlHandle before acting.
TacScrollTracking acScrollTracking;
// Filled by LoadFlatSBProcs from comctl32's exports. Each stays null when the library or export is
// missing, and callers test for null before calling.
TFlatSBProc acInitializeFlatSB = nullptr;
TFlatSBProc acUninitializeFlatSB = nullptr;

namespace {

// Compared with the low word of WM_SYSCOMMAND's WParam in WndProc, which drops both commands so
// the system never runs its own bar tracking.
constexpr UINT SC_VSCROLL_BAR = SC_VSCROLL | HTVSCROLL;  // $F077
constexpr UINT SC_HSCROLL_BAR = SC_HSCROLL | HTHSCROLL;  // $F086

// The adapter's own SkinManager wins, then the one behind SkinData. The result is null when
// neither exists, and DrawBar then paints nothing.
TsSkinManager* ManagerOf(TacScrollWnd* Adapter) {
    if (Adapter->SkinManager)
        return Adapter->SkinManager.Get();
    return Adapter->SkinData ? Adapter->SkinData->SkinManager() : nullptr;
}

// Mouse coordinates come packed as two 16-bit words. The short casts keep negative screen
// positions negative: a low word of 0xFFFF gives x = -1, not 65535.
TPoint PointOf(LPARAM LParam) {
    return TPoint(static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam)));
}

// Converts a client-relative WM_MOUSEMOVE or WM_LBUTTONUP point to screen coordinates, the space
// that bar rectangles and layouts are computed in.
TPoint ClientToScreenPoint(HWND Wnd, LPARAM LParam) {
    POINT p = PointOf(LParam);
    ClientToScreen(Wnd, &p);
    return TPoint(p.x, p.y);
}

TRect WindowRectOf(HWND Wnd) {
    TRect R;
    GetWindowRect(Wnd, &R);
    return R;
}

// R is taken by value, so the caller's rectangle is left unchanged.
TRect Shifted(TRect R, int DX, int DY) {
    OffsetRect(&R, DX, DY);
    return R;
}

// Every hit code other than HTVSCROLL maps to the horizontal bar. Callers pass only HTHSCROLL or
// HTVSCROLL.
int BarIndexOfHit(WPARAM Hit) { return Hit == HTVSCROLL ? SB_VERT : SB_HORZ; }

// The bar's layout in screen coordinates.
TacBarLayout LayoutOf(TacScrollWnd* Adapter, HWND Wnd, TacScrollBar* Bar, TRect& Screen) {
    // Hands back both the bar rectangle and its layout from one GetScrollRect call, since
    // PartAtPoint needs both.
    Screen = GetScrollRect(Adapter, Wnd, Bar->BarType);
    return CalcBarLayout(Screen, Bar->Vertical(), GetScrollMetric(Bar, false), Bar->ScrollInfo, Bar->MinThumbSize);
}

// The corner between both bars is a size grip: the window's parent is a top-level window and the window's
// bottom and right edges (left with the vertical bar at the left) reach the parent's client edges.
bool GripCorner(TacScrollWnd* Adapter, HWND Wnd) {
    // No parent, or a parent that is itself a child window, means no grip.
    HWND Parent = GetParent(Wnd);
    if (!Parent || (GetWindowLongW(Parent, GWL_STYLE) & WS_CHILD))
        return false;
    TRect WR = WindowRectOf(Wnd), PC;
    GetClientRect(Parent, &PC);
    // The parent's client rectangle is mapped to the screen so both rectangles are compared in the
    // same space.
    MapWindowPoints(Parent, nullptr, reinterpret_cast<POINT*>(&PC), 2);
    if (WR.bottom < PC.bottom)
        return false;
    // With LeftScroll the vertical bar sits at the left, so the corner lies at the bottom-left and
    // the left edges are compared.
    return Adapter->LeftScroll ? WR.left <= PC.left : WR.right >= PC.right;
}

// The corner rectangle between the bars, in screen coordinates.
TRect CornerRect(TacScrollWnd* Adapter, HWND Wnd) {
    TRect WR = WindowRectOf(Wnd);
    // The corner's height is the horizontal bar's width and its width is the vertical bar's width,
    // inset by the borders that CalcNonClient measured. For example, window right 500, BorderRight
    // 2 and V 17 give a corner spanning 481 to 498.
    int H = GetScrollMetric(Adapter->HScrollBar.get(), true), V = GetScrollMetric(Adapter->VScrollBar.get(), true);
    TRect R;
    R.bottom = WR.bottom - Adapter->BorderBottom;
    R.top = R.bottom - H;
    if (Adapter->LeftScroll) {
        R.left = WR.left + Adapter->BorderLeft;
        R.right = R.left + V;
    } else {
        R.right = WR.right - Adapter->BorderRight;
        R.left = R.right - V;
    }
    return R;
}

// Paints a section of the bar (its background, then its frame image for State) over R of Bmp.
void PaintScrollPart(TsSkinManager* Manager, const TacSectionIndexes& Section, const TCacheInfo& CI, TBitmap* Bmp,
                     const TRect& R, int State) {
    // Invalid skin indexes and empty rectangles are skipped. An empty rectangle arises, for
    // example, for the second track half when no thumb is shown.
    if (!Manager->IsValidSkinIndex(Section.SkinIndex) || R.Width() <= 0 || R.Height() <= 0)
        return;
    PaintSkinPart(Section.SkinIndex, Manager->Sections[static_cast<size_t>(Section.SkinIndex)].ClassName, CI, Manager,
                  Bmp, TPoint(R.left, R.top), R, Section.MaskIndex, State);
}

// The drawing state of Part on bar BarIndex of Wnd: pressed while it is pressed with the cursor on it, hot while
// the cursor is over it, else normal.
int PartState(HWND Wnd, int BarIndex, int Part) {
    // The pressed look needs PartUnderCursor to equal Part, and TrackPress sets it to sbpNone when
    // the cursor slides off. The pressed part therefore pops back to normal until the cursor
    // returns. The hot look is suppressed while any window holds a press.
    const TacScrollTracking& T = acScrollTracking;
    if (Part == sbpNone)
        return 0;
    // States are 2 pressed, 1 hot and 0 normal; DrawCorner and PaintScrollPart pass them on as the
    // frame index.
    if (T.PressedWnd == Wnd && T.PressedBar == BarIndex && T.PartUnderCursor == Part)
        return 2;
    if (T.HotWnd == Wnd && T.HotBar == BarIndex && T.LastHotPart == Part && T.PressedWnd == nullptr)
        return 1;
    return 0;
}

// Composes one bar (window-relative rectangle WinR) into DC; ThumbAt >= 0 puts the thumb there (a drag).
void DrawBar(TacScrollWnd* Adapter, HWND Wnd, TacScrollBar* Bar, HDC DC, const TRect& WinR, int ThumbAt = -1) {
    // Without a manager, or for an empty rectangle, nothing is drawn and the DC is left untouched.
    TsSkinManager* Manager = ManagerOf(Adapter);
    if (!Manager || WinR.Width() <= 0 || WinR.Height() <= 0)
        return;
    const TacConstData& C = Manager->ConstData;
    bool V = Bar->Vertical();
    int Index = Bar->BarType;
    // R is the bar in its own bitmap, with its origin at 0,0. The whole bar is composed off screen
    // and lands in DC with a single BitBlt at the end.
    TRect R(0, 0, WinR.Width(), WinR.Height());
    auto Bmp = CreateBmp24(R.Width(), R.Height());
    TacBGInfo Info;
    GetBGInfo(Adapter->SkinData, Info, false, Wnd);
    TCacheInfo CI;
    FillBGInfo(Info, CI);
    if (CI.Ready) {
        // The window's background answers from the window's origin; the bar lies at WinR in it, and every section
        // painted below (see-through ones too) takes what lies at its own place.
        CI.X += WinR.left;
        CI.Y += WinR.top;
        BitBlt(Bmp->Canvas()->Handle(), 0, 0, R.Width(), R.Height(), CI.Bmp->Canvas()->Handle(), CI.X, CI.Y, SRCCOPY);
    } else {
        // Without a cached background picture, the bar is first filled with the plain background
        // color.
        FillDC(Bmp->Canvas()->Handle(), R, CI.FillColor);
    }
    // The layout is recomputed in bitmap coordinates rather than screen coordinates, so the
    // rectangles built by Along fit Bmp.
    TacBarLayout L = CalcBarLayout(R, V, GetScrollMetric(Bar, false), Bar->ScrollInfo, Bar->MinThumbSize);
    // During a drag the thumb follows the mouse instead of nPos. ThumbAt is the bar-relative
    // offset kept in acScrollTracking.ThumbRect.left.
    if (ThumbAt >= 0)
        L.ThumbStart = ThumbAt;
    // Along spans From to To along the bar's length and covers its whole breadth.
    auto Along = [&](int From, int To) { return V ? TRect(0, From, R.right, To) : TRect(From, 0, To, R.bottom); };
    const TacSectionIndexes& First = V ? C.ScrollBtnTop : C.ScrollBtnLeft;
    const TacSectionIndexes& Last = V ? C.ScrollBtnBottom : C.ScrollBtnRight;
    int End = L.Start + L.Extent;
    // When the layout reports ArrowsOnly, only the two arrow buttons are painted.
    if (!L.ArrowsOnly) {
        bool Thumb = L.ThumbFits() && ScrollBarUsable(Bar, Wnd);
        // The two track halves meet at the thumb's middle, so the thumb hides the seam. For
        // example, ThumbStart 40 and length 20 give Split 50. Without a thumb, Split is End, the
        // first half covers the whole track and the second is empty.
        int Split = Thumb ? L.ThumbStart + L.ThumbLength / 2 : End;
        // Order matters: the track halves go first, then the arrows over the track's ends, and the
        // thumb last so it lies on top of everything.
        PaintScrollPart(Manager, V ? C.ScrollBar1V : C.ScrollBar1H, CI, Bmp.get(), Along(L.Start, Split),
                        PartState(Wnd, Index, sbpPageUp));
        PaintScrollPart(Manager, V ? C.ScrollBar2V : C.ScrollBar2H, CI, Bmp.get(), Along(Split, End),
                        PartState(Wnd, Index, sbpPageDown));
        PaintScrollPart(Manager, First, CI, Bmp.get(), Along(L.Start, L.Start + L.Arrow),
                        PartState(Wnd, Index, sbpLineUp));
        PaintScrollPart(Manager, Last, CI, Bmp.get(), Along(End - L.Arrow, End), PartState(Wnd, Index, sbpLineDown));
        // A dragged thumb is always drawn pressed, even when the cursor leaves it.
        if (Thumb)
            PaintScrollPart(Manager, V ? C.ScrollSliderV : C.ScrollSliderH, CI, Bmp.get(),
                            Along(L.ThumbStart, L.ThumbStart + L.ThumbLength),
                            ThumbAt >= 0 ? 2 : PartState(Wnd, Index, sbpThumb));
    } else {
        PaintScrollPart(Manager, First, CI, Bmp.get(), Along(L.Start, L.Start + L.Arrow),
                        PartState(Wnd, Index, sbpLineUp));
        PaintScrollPart(Manager, Last, CI, Bmp.get(), Along(End - L.Arrow, End), PartState(Wnd, Index, sbpLineDown));
    }
    // The finished bar is copied once into the window DC at its window-relative place.
    BitBlt(DC, WinR.left, WinR.top, R.Width(), R.Height(), Bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// Fills the corner between both bars with the window's background, with the size grip where it is one.
void DrawCorner(TacScrollWnd* Adapter, HWND Wnd, HDC DC) {
    TsSkinManager* Manager = ManagerOf(Adapter);
    TRect WR = WindowRectOf(Wnd);
    TRect Screen = CornerRect(Adapter, Wnd);
    // Shifts the corner from screen coordinates to window coordinates, the space of the DC from
    // GetWindowDC or WM_PRINT.
    TRect WinR = Shifted(Screen, -WR.left, -WR.top);
    if (WinR.Width() <= 0 || WinR.Height() <= 0)
        return;
    auto Bmp = CreateBmp24(WinR.Width(), WinR.Height());
    TRect R(0, 0, WinR.Width(), WinR.Height());
    TacBGInfo Info;
    GetBGInfo(Adapter->SkinData, Info, false, Wnd);
    TCacheInfo CI;
    FillBGInfo(Info, CI);
    if (CI.Ready) {
        // The corner's place in the window's background picture, which starts at the window's origin.
        BitBlt(Bmp->Canvas()->Handle(), 0, 0, R.Width(), R.Height(), CI.Bmp->Canvas()->Handle(), CI.X + WinR.left,
               CI.Y + WinR.top, SRCCOPY);
    } else {
        FillDC(Bmp->Canvas()->Handle(), R, CI.FillColor);
    }
    if (Manager && GripCorner(Adapter, Wnd)) {
        // The grip image is looked up in the skin's global info and aligned to the corner's
        // bottom-right, one state's width and height in from that edge.
        int Grip = Manager->GetMaskIndex(Manager->ConstData.IndexGlobalInfo, "GLOBALINFO", "GRIPIMAGE");
        if (Manager->IsValidImgIndex(Grip)) {
            const TsMaskData& Mask = Manager->Masks[static_cast<size_t>(Grip)];
            DrawMaskGlyph(Bmp.get(), TPoint(R.right - MaskStateWidth(Mask), R.bottom - MaskStateHeight(Mask)), 0, CI,
                          Mask, true);
        }
    }
    BitBlt(DC, WinR.left, WinR.top, R.Width(), R.Height(), Bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// Repaints bar BarIndex of the adapter's window (with the thumb at ThumbAt when given).
void RedrawBar(TacScrollWnd* Adapter, HWND Wnd, int BarIndex, int ThumbAt = -1) {
    // Missing or hidden bars are skipped. The window DC is used because the bars lie in the
    // non-client frame, and it is released after drawing.
    TacScrollBar* Bar = Adapter->Bar(BarIndex);
    if (!Bar || !Bar->Visible)
        return;
    HDC DC = GetWindowDC(Wnd);
    if (!DC)
        return;
    TRect WR = WindowRectOf(Wnd);
    DrawBar(Adapter, Wnd, Bar, DC, Shifted(GetScrollRect(Adapter, Wnd, BarIndex), -WR.left, -WR.top), ThumbAt);
    ReleaseDC(Wnd, DC);
}

// One scroll step that the adapter sends itself: Scrolling holds while it runs, whatever the window does.
void OwnStep(TacScrollWnd* Adapter, UINT Msg, int Code, int Pos) {
    // While Scrolling is set, Repaint, WM_NCPAINT and the wheel handler skip their own repaint as
    // the window reacts. Finally clears the flag even if DoScroll throws.
    Adapter->Scrolling = true;
    auto done = Finally([Adapter] { Adapter->Scrolling = false; });
    DoScroll(Adapter->CtrlHandle, Msg, Code, Pos);
}

// Returns null when the window has no adapter or its adapter is not a scroll adapter.
TacScrollWnd* ScrollAdapterOf(HWND Wnd) {
    TacMainWnd* Adapter = GetAdapterOfWnd(Wnd);
    return Adapter ? dynamic_cast<TacScrollWnd*>(Adapter) : nullptr;
}

// Clears the press and hover only where they belong to Wnd, leaving other windows' tracking alone.
// It runs from the destructor, from WM_DESTROY/WM_NCDESTROY and from UninitializeScrollAdapter.
void ForgetTracking(HWND Wnd) {
    TacScrollTracking& T = acScrollTracking;
    if (T.PressedWnd == Wnd) {
        if (T.TimerId)
            KillTimer(Wnd, T.TimerId);
        // Read before the reset below, which sets ReleaseCapture back to true.
        bool release = T.ReleaseCapture && T.PressedPart != sbpNone;
        T.PressedWnd = nullptr, T.PressedBar = -1, T.ScrollMsg = 0, T.TimerId = 0;
        T.PressedPart = T.PartUnderCursor = sbpNone;
        T.ReleaseCapture = true;
        // A press whose bars go before the button is up must not leave the mouse bound to the window. The state
        // is clear first, so the capture's loss ends no press.
        if (release && Wnd && GetCapture() == Wnd)
            ReleaseCapture();
    }
    // The hover timer was set on Wnd, so it is killed there before the record forgets it.
    if (T.HotWnd == Wnd) {
        if (T.HotTimerId)
            KillTimer(Wnd, T.HotTimerId);
        T.HotWnd = nullptr, T.HotBar = -1, T.HotTimerId = 0;
        T.LastHotPart = T.NewHotPart = sbpNone;
    }
}

}  // namespace

// --- set-up and queries ---

void InitScrollBars(TacScrollWnd* Adapter, HWND Handle, bool Repaint) {
    // Replaces both bar objects, so any earlier bar state is discarded.
    Adapter->Scrolling = false;
    Adapter->CtrlHandle = Handle;
    Adapter->HScrollBar = std::make_unique<TacScrollBar>();
    Adapter->VScrollBar = std::make_unique<TacScrollBar>();
    LONG Style = GetWindowLongW(Handle, GWL_STYLE);
    for (int i = SB_HORZ; i <= SB_VERT; ++i) {
        TacScrollBar* Bar = Adapter->Bar(i);
        Bar->Owner = Adapter;
        Bar->BarType = static_cast<uint16_t>(i);
        GetScrollInfo(Handle, i, &Bar->ScrollInfo);
        // sbfStyle records whether the window style asks for the bar. Whether the bar is actually
        // shown (Visible) is decided later in CalcNonClient.
        Bar->Flags = (Style & (i == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) ? sbfStyle : 0;
        Bar->TrackState = 0;
        // Negative metrics mean computed sizes: -1 asks GetScrollMetric for one times the system
        // or skin size.
        Bar->ArrowLength = -1;
        Bar->BarWidth = -1;
    }
    Adapter->LeftScroll = (GetWindowLongW(Handle, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0;
    Adapter->Busy = false;
    // SetMinThumbSize and GetScrollBarOfWnd below find the adapter through the window handle, via
    // GetAdapterOfWnd.
    Adapter->Subclass(Handle);
    // Index 3 sets the minimum thumb size on both bars.
    SetMinThumbSize(Handle, 3, acMinThumbSize);
    for (int i = SB_HORZ; i <= SB_VERT; ++i)
        if (TacScrollBar* Bar = GetScrollBarOfWnd(Handle, i))
            Bar->TrackState = 0;
    if (Repaint)
        RefreshFrame(Handle, true);
}

// A stored value of 0 or more is returned as is, and a negative one is a multiplier. Width comes
// from the system metric. Arrow length comes from the skin's first-arrow image when valid, but
// never less than acScrollArrowWidth. For example, a 20-pixel image larger than acScrollArrowWidth
// gives 20 for -1 and 40 for -2. A null bar gives 0.
int GetScrollMetric(TacScrollBar* Bar, bool Width, bool Skinned) {
    if (!Bar)
        return 0;
    int Value = Width ? Bar->BarWidth : Bar->ArrowLength;
    if (Value >= 0)
        return Value;
    int Times = -Value;
    if (Width)
        return GetSystemMetrics(Bar->Vertical() ? SM_CXVSCROLL : SM_CYHSCROLL) * Times;
    // A bar with no Owner, or an owner without a manager, falls back to acScrollArrowWidth.
    TsSkinManager* Manager = Bar->Owner ? ManagerOf(Bar->Owner) : nullptr;
    if (Skinned && Manager) {
        int Mask = Bar->Vertical() ? Manager->ConstData.ScrollBtnTop.MaskIndex : Manager->ConstData.ScrollBtnLeft.MaskIndex;
        if (Manager->IsValidImgIndex(Mask)) {
            const TsMaskData& M = Manager->Masks[static_cast<size_t>(Mask)];
            int Image = Bar->Vertical() ? MaskStateHeight(M) : MaskStateWidth(M);
            return std::max(acScrollArrowWidth, Image) * Times;
        }
    }
    return acScrollArrowWidth * Times;
}

// The result is in screen coordinates, inside the measured borders. With borders of 2, bar widths
// of 17 and a window from (0,0) to (300,200) with right-side scrolling, the horizontal bar is
// (2,181,281,198) and the vertical bar (281,2,298,181). Each bar leaves the corner free only while
// the other bar is visible.
TRect GetScrollRect(TacScrollWnd* Adapter, HWND Wnd, int BarIndex) {
    TacScrollBar* H = Adapter->HScrollBar.get();
    TacScrollBar* V = Adapter->VScrollBar.get();
    // Before InitScrollBars has created the bars, and after UninitializeScrollAdapter has released
    // them, an empty rectangle is returned.
    if (!H || !V)
        return TRect();
    TRect WR = WindowRectOf(Wnd);
    TRect R(WR.left + Adapter->BorderLeft, WR.top + Adapter->BorderTop, WR.right - Adapter->BorderRight,
            WR.bottom - Adapter->BorderBottom);
    int HWidth = GetScrollMetric(H, true), VWidth = GetScrollMetric(V, true);
    TacScrollBar* Bar;
    if (BarIndex == SB_HORZ) {
        Bar = H;
        R.top = R.bottom - HWidth;
        if (V->Visible) {
            if (Adapter->LeftScroll)
                R.left += VWidth;
            else
                R.right -= VWidth;
        }
    } else {
        Bar = V;
        if (Adapter->LeftScroll)
            R.right = R.left + VWidth;
        else
            R.left = R.right - VWidth;
        if (H->Visible)
            R.bottom -= HWidth;
    }
    // ShortenStart/ShortenEnd trim the bar by StartShift/EndShift along its length.
    if (Bar->ShortenStart)
        (Bar->Vertical() ? R.top : R.left) += Bar->StartShift;
    if (Bar->ShortenEnd)
        (Bar->Vertical() ? R.bottom : R.right) -= Bar->EndShift;
    return R;
}

TRect GetHScrollRect(TacScrollWnd* Adapter, HWND Wnd) { return GetScrollRect(Adapter, Wnd, SB_HORZ); }
TRect GetVScrollRect(TacScrollWnd* Adapter, HWND Wnd) { return GetScrollRect(Adapter, Wnd, SB_VERT); }

// A bar is unusable when it is null or GetScrollBarInfo fails. It is also unusable when both
// arrows are disabled or the system reports the bar unavailable.
bool ScrollBarUsable(TacScrollBar* Bar, HWND Wnd) {
    if (!Bar)
        return false;
    SCROLLBARINFO Info = {};
    Info.cbSize = sizeof Info;
    if (!GetScrollBarInfo(Wnd, Bar->Vertical() ? OBJID_VSCROLL : OBJID_HSCROLL, &Info))
        return false;
    if ((Bar->Flags & (sbfFirstArrowDisabled | sbfLastArrowDisabled)) ==
        (sbfFirstArrowDisabled | sbfLastArrowDisabled))
        return false;
    const SCROLLINFO& SI = Bar->ScrollInfo;
    // With sbfNeedsRange the range must exceed the page and be non-empty. For example, nMin 0,
    // nMax 10 and nPage 20 make the bar unusable.
    if ((Bar->Flags & sbfNeedsRange) &&
        !(SI.nMax >= static_cast<int>(SI.nPage) && SI.nMax > SI.nMin && SI.nMax != 0))
        return false;
    return (Info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) == 0;
}

// Refreshes the cached SCROLLINFO of both bars from the window. Painting is skipped while SkinData
// holds updates.
void UpdateScrolls(TacScrollWnd* Adapter, bool Repaint) {
    if (!Adapter || !Adapter->HScrollBar || !Adapter->VScrollBar)
        return;
    for (int i = SB_HORZ; i <= SB_VERT; ++i) {
        TacScrollBar* Bar = Adapter->Bar(i);
        Bar->ScrollInfo.cbSize = sizeof(SCROLLINFO);
        Bar->ScrollInfo.fMask = SIF_ALL;
        GetScrollInfo(Adapter->CtrlHandle, i, &Bar->ScrollInfo);
    }
    if (Repaint && !(Adapter->SkinData && Adapter->SkinData->Updating))
        PaintScrollBars(Adapter, Adapter->CtrlHandle, nullptr);
}

// Returns false only when Wnd has no scroll adapter or bars. Index 3 sets both bars, and any other
// index sets neither but still returns true.
bool SetMinThumbSize(HWND Wnd, int BarIndex, int Size) {
    TacScrollWnd* Adapter = ScrollAdapterOf(Wnd);
    if (!Adapter || !Adapter->HScrollBar || !Adapter->VScrollBar)
        return false;
    if (BarIndex == SB_HORZ || BarIndex == 3)
        Adapter->HScrollBar->MinThumbSize = static_cast<uint16_t>(Size);
    if (BarIndex == SB_VERT || BarIndex == 3)
        Adapter->VScrollBar->MinThumbSize = static_cast<uint16_t>(Size);
    return true;
}

// SB_CTL, SB_BOTH and any other index give null.
TacScrollBar* GetScrollBarOfWnd(HWND Wnd, int BarIndex) {
    if (BarIndex != SB_HORZ && BarIndex != SB_VERT)
        return nullptr;
    TacScrollWnd* Adapter = ScrollAdapterOf(Wnd);
    return Adapter ? Adapter->Bar(BarIndex) : nullptr;
}

LRESULT DoScroll(HWND Wnd, UINT Msg, int Code, int Pos) {
    // Packs Code in the low word and Msg in the high word, and is sent with both the begin and end
    // notices.
    LPARAM Step = MAKELONG(Code, Msg);
    // When no handler answers scScrollStepBegins, a thumb track writes the position into the
    // window's scroll info itself, without redraw, before the message is sent.
    if (SendSkinCmdToHandle(Wnd, scScrollStepBegins, Step) == 0) {
        int BarIndex = Msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
        SCROLLINFO SI = {sizeof SI, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
        GetScrollInfo(Wnd, BarIndex, &SI);
        if (Code == SB_THUMBTRACK) {
            SI.fMask = SIF_POS;
            SI.nPos = Pos;
            SetScrollInfo(Wnd, BarIndex, &SI, FALSE);
        }
    }
    // MAKEWPARAM keeps only the low 16 bits of Pos.
    SendMessageW(Wnd, Msg, MAKEWPARAM(Code, Pos), 0);
    return SendSkinCmdToHandle(Wnd, scScrollStepEnds, Step);
}

// Paints into DC when one is given (WM_PRINT). Otherwise it takes the window DC itself and
// releases only the DC it took.
void PaintScrollBars(TacScrollWnd* Adapter, HWND Wnd, HDC DC) {
    if (!Adapter || !Adapter->HScrollBar || !Adapter->VScrollBar)
        return;
    if (TsCommonData* SD = Adapter->SkinData) {
        // While a repaint is pending, SkinData holds updates and nothing is painted now. Owner
        // controls that are being destroyed or are not showing are skipped too.
        SD->SetUpdating(SD->NeedsRepaint());
        if (SD->Updating)
            return;
        if (TControl* Owner = SD->OwnerControl())
            if (Owner->Destroying() || !Owner->Showing())
                return;
        // A changed background rebuilds the cache first, so DrawBar copies the new picture.
        if (SD->BGChanged)
            SendSkinCmdToHandle(Wnd, scRebuildCache, 0);
    }
    HDC Own = DC ? nullptr : GetWindowDC(Wnd);
    HDC Target = DC ? DC : Own;
    if (!Target)
        return;
    TRect WR = WindowRectOf(Wnd);
    for (int i = SB_HORZ; i <= SB_VERT; ++i) {
        TacScrollBar* Bar = Adapter->Bar(i);
        // During this window's thumb drag on this bar, the thumb is drawn at the tracked offset,
        // so a repaint does not snap it back to nPos.
        if (Bar->Visible)
            DrawBar(Adapter, Wnd, Bar, Target, Shifted(GetScrollRect(Adapter, Wnd, i), -WR.left, -WR.top),
                    Adapter->Dragging && acScrollTracking.PressedWnd == Wnd && acScrollTracking.PressedBar == i
                        ? acScrollTracking.ThumbRect.left
                        : -1);
    }
    // The corner is painted only when both bars are shown.
    if (Adapter->HScrollBar->Visible && Adapter->VScrollBar->Visible)
        DrawCorner(Adapter, Wnd, Target);
    if (Own)
        ReleaseDC(Wnd, Own);
}

// --- the adapter ---

TacScrollWnd::~TacScrollWnd() { ForgetTracking(CtrlHandle); }

// Hooks the window by running InitScrollBars on it.
void TacScrollWnd::Hook(HWND AHandle, bool Repaint) { InitScrollBars(this, AHandle, Repaint); }

// Runs after every WM_TIMER. It skips during an own step or a drag, so the cache and picture are
// not refreshed mid-scroll.
void TacScrollWnd::Repaint() {
    if (!Scrolling && !Dragging)
        UpdateScrolls(this, true);
}

void TacScrollWnd::CalcNonClient(TMessage& Message) {
    // A non-zero WParam means NCCALCSIZE_PARAMS, whose rgrc[0] is the proposed rectangle;
    // otherwise LParam is the RECT itself.
    RECT* Proposed = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                    : reinterpret_cast<RECT*>(Message.LParam);
    // Copied before the call, because the previous procedure overwrites the rectangle with the
    // client area.
    RECT Window = *Proposed;
    LONG Style = GetWindowLongW(CtrlHandle, GWL_STYLE);
    if (Style & (WS_HSCROLL | WS_VSCROLL)) {
        // The previous procedure must not take room for the standard bars: ours take their own.
        Busy = true;
        SetWindowLongW(CtrlHandle, GWL_STYLE, Style & ~(WS_HSCROLL | WS_VSCROLL));
        auto restore = Finally([&] {
            SetWindowLongW(CtrlHandle, GWL_STYLE, Style);
            Busy = false;
        });
        CallPrevWndProc(Message);
    } else {
        CallPrevWndProc(Message);
    }
    RECT& Client = *Proposed;
    // Each border is the gap between the window rectangle and the client rectangle the previous
    // procedure left. For example, a window spanning 0 to 300 with client 2 to 298 gives left and
    // right borders of 2.
    BorderLeft = Client.left - Window.left;
    BorderTop = Client.top - Window.top;
    BorderRight = Window.right - Client.right;
    BorderBottom = Window.bottom - Client.bottom;
    if (!HScrollBar || !VScrollBar)
        return;
    // Only the style bit follows the style: the disabled-arrow bits stay as they were set.
    HScrollBar->Flags = static_cast<uint16_t>((HScrollBar->Flags & ~sbfStyle) | ((Style & WS_HSCROLL) ? sbfStyle : 0));
    HScrollBar->Visible = 0;
    int HWidth = GetScrollMetric(HScrollBar.get(), true);
    // A bar is shown only when its style asks for it and it fits. With client height 10 and bar
    // width 17, the horizontal bar stays hidden and takes no room.
    if ((HScrollBar->Flags & sbfStyle) && HWidth <= Client.bottom - Client.top) {
        Client.bottom -= HWidth;
        HScrollBar->Visible = 1;
    }
    VScrollBar->Flags = static_cast<uint16_t>((VScrollBar->Flags & ~sbfStyle) | ((Style & WS_VSCROLL) ? sbfStyle : 0));
    VScrollBar->Visible = 0;
    int VWidth = GetScrollMetric(VScrollBar.get(), true);
    if ((VScrollBar->Flags & sbfStyle) && VWidth <= Client.right - Client.left) {
        if (LeftScroll)
            Client.left += VWidth;
        else
            Client.right -= VWidth;
        VScrollBar->Visible = 1;
    }
}

// Takes a point in screen coordinates. An unusable bar answers HTNOWHERE, so clicks on it do
// nothing. The grip corner answers HTBOTTOMRIGHT, so it acts as a sizing corner. -1 means the
// point lies on none of these, and WndProc passes the hit test on.
LRESULT TacScrollWnd::HitTest(const TPoint& Screen) {
    if (HScrollBar && HScrollBar->Visible && GetHScrollRect(this, CtrlHandle).Contains(Screen))
        return ScrollBarUsable(HScrollBar.get(), CtrlHandle) ? HTHSCROLL : HTNOWHERE;
    if (VScrollBar && VScrollBar->Visible && GetVScrollRect(this, CtrlHandle).Contains(Screen))
        return ScrollBarUsable(VScrollBar.get(), CtrlHandle) ? HTVSCROLL : HTNOWHERE;
    if (HScrollBar && VScrollBar && HScrollBar->Visible && VScrollBar->Visible &&
        CornerRect(this, CtrlHandle).Contains(Screen) && GripCorner(this, CtrlHandle))
        return HTBOTTOMRIGHT;
    return -1;
}

void TacScrollWnd::Press(TMessage& Message) {
    TacScrollTracking& T = acScrollTracking;
    int Index = BarIndexOfHit(Message.WParam);
    TacScrollBar* Bar = this->Bar(Index);
    // WM_NCLBUTTONDOWN carries the cursor in screen coordinates, matching LayoutOf's rectangle.
    TPoint Screen = PointOf(Message.LParam);
    TRect BarR;
    TacBarLayout L = LayoutOf(this, CtrlHandle, Bar, BarR);
    int Part = PartAtPoint(L, BarR, Bar->Vertical(), Screen);
    // A click outside every part goes to the previous procedure.
    if (Part == sbpNone) {
        CallPrevWndProc(Message);
        return;
    }
    // Clicks on a disabled arrow or an unusable bar are swallowed and start no press.
    if ((Part == sbpLineUp && (Bar->Flags & sbfFirstArrowDisabled)) ||
        (Part == sbpLineDown && (Bar->Flags & sbfLastArrowDisabled)) || !ScrollBarUsable(Bar, CtrlHandle))
        return;
    // A hot bar stops being hot while it is pressed.
    if (T.HotWnd && T.HotTimerId)
        KillTimer(T.HotWnd, T.HotTimerId);
    T.HotWnd = nullptr, T.HotBar = -1, T.HotTimerId = 0, T.LastHotPart = T.NewHotPart = sbpNone;
    T.PressedWnd = CtrlHandle;
    T.ScrollMsg = Index == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    T.PressedBar = Index;
    T.PressedPart = Part;
    T.PartUnderCursor = Part;
    // Capture lets WM_MOUSEMOVE and WM_LBUTTONUP reach this window even off the bar. They arrive
    // in client coordinates and are converted back to screen coordinates.
    T.ReleaseCapture = ReleasesCaptureAfterPress();
    SetCapture(CtrlHandle);
    if (Part == sbpThumb) {
        // In both orientations, left holds the thumb's start along the bar and right its end,
        // while top and bottom hold the breadth.
        T.ThumbRect = Bar->Vertical() ? TRect(L.ThumbStart, BarR.left, L.ThumbStart + L.ThumbLength, BarR.right)
                                      : TRect(L.ThumbStart, BarR.top, L.ThumbStart + L.ThumbLength, BarR.bottom);
        T.ThumbLength = L.ThumbLength;
        Dragging = true;
        Bar->ScrollInfo.nTrackPos = Bar->ScrollInfo.nPos;
        // The grab offset keeps the thumb under the cursor at the point where it was caught. For
        // example, a cursor at 130 and a thumb at 120 give 10, so a later cursor at 150 puts the
        // thumb at 140.
        T.DragOffset = (Bar->Vertical() ? Screen.y : Screen.x) - L.ThumbStart;
        T.LastTrackPos = Bar->ScrollInfo.nPos;
        T.ThumbRect.left -= Bar->Vertical() ? BarR.top : BarR.left;  // kept relative to the bar for painting
        RedrawBar(this, CtrlHandle, Index, T.ThumbRect.left);
        return;
    }
    // The part number itself is sent as the scroll request code. Then a delay timer starts, and
    // the repeats begin from Timer.
    OwnStep(this, T.ScrollMsg, Part, 0);
    UpdateScrolls(this, true);
    T.TimerId = SetTimer(CtrlHandle, acScrollDelayTimer, acScrollDelay, nullptr) ? acScrollDelayTimer : 0;
}

void TacScrollWnd::TrackPress(const TPoint& Screen) {
    TacScrollTracking& T = acScrollTracking;
    TacScrollBar* Bar = this->Bar(T.PressedBar);
    if (!Bar)
        return;
    TRect BarR;
    TacBarLayout L = LayoutOf(this, CtrlHandle, Bar, BarR);
    int Part = PartAtPoint(L, BarR, Bar->Vertical(), Screen);
    // Only the pressed part counts: sliding onto another part reads as none.
    int Under = Part == T.PressedPart ? Part : sbpNone;
    // The bar is redrawn only when the cursor crosses onto or off the pressed part.
    if (Under != T.PartUnderCursor) {
        T.PartUnderCursor = Under;
        RedrawBar(this, CtrlHandle, T.PressedBar);
    }
}

void TacScrollWnd::DragThumb(const TPoint& Screen) {
    TacScrollTracking& T = acScrollTracking;
    TacScrollBar* Bar = this->Bar(T.PressedBar);
    if (!Bar)
        return;
    // Fresh screen rectangle, so a moved window still maps the cursor correctly.
    TRect BarR = GetScrollRect(this, CtrlHandle, T.PressedBar);
    bool V = Bar->Vertical();
    int Arrow = CalcBarLayout(BarR, V, GetScrollMetric(Bar, false), Bar->ScrollInfo, Bar->MinThumbSize).Arrow;
    // The thumb travels between the two arrows.
    int TrackStart = (V ? BarR.top : BarR.left) + Arrow;
    int TrackEnd = (V ? BarR.bottom : BarR.right) - Arrow;
    // Keeps the thumb inside the track, and std::max guards a track shorter than the thumb. For
    // example, TrackStart 117, TrackEnd 283, ThumbLength 30, offset 10 and cursor 400 give 390,
    // clamped to 253.
    int Start = std::clamp(static_cast<int>(V ? Screen.y : Screen.x) - T.DragOffset, TrackStart,
                           std::max(TrackStart, TrackEnd - T.ThumbLength));
    int Pos = ThumbDragPosition(Start, TrackStart, TrackEnd - TrackStart, T.ThumbLength, Bar->ScrollInfo);
    T.ThumbRect.left = Start - (V ? BarR.top : BarR.left);
    // SB_THUMBTRACK is sent only when the scroll position actually changes, not on every pixel of
    // movement.
    if (Pos != T.LastTrackPos) {
        Bar->ScrollInfo.nTrackPos = Pos;
        OwnStep(this, T.ScrollMsg, SB_THUMBTRACK, Pos);
        T.LastTrackPos = Pos;
    }
    // After the step: the window may have moved its standard thumb into the frame meanwhile.
    RedrawBar(this, CtrlHandle, T.PressedBar, T.ThumbRect.left);
}

void TacScrollWnd::EndPress(const TPoint&) {
    TacScrollTracking& T = acScrollTracking;
    // Only a press on this window ends here; a second call finds the record cleared and returns.
    if (T.PressedWnd != CtrlHandle || T.PressedPart == sbpNone)
        return;
    int Part = T.PressedPart;
    UINT Msg = T.ScrollMsg;
    if (T.TimerId)
        KillTimer(CtrlHandle, T.TimerId);
    T.TimerId = 0;
    T.PressedPart = T.PartUnderCursor = sbpNone;
    T.PressedWnd = nullptr;
    T.PressedBar = -1;
    T.ScrollMsg = 0;
    // The record is cleared before capture is released, so the WM_CAPTURECHANGED that release
    // causes finds no press to end again.
    bool release = T.ReleaseCapture;
    T.ReleaseCapture = true;
    if (release && GetCapture() == CtrlHandle)
        ReleaseCapture();
    // A drag ends with SB_THUMBPOSITION at the last tracked position. Finally clears Dragging even
    // if the step throws.
    if (Dragging) {
        auto dropped = Finally([this] { Dragging = false; });
        OwnStep(this, Msg, SB_THUMBPOSITION, T.LastTrackPos);
    }
    // Every press ends with SB_ENDSCROLL, which carries the position only for the thumb.
    OwnStep(this, Msg, SB_ENDSCROLL, Part == sbpThumb ? T.LastTrackPos : 0);
    UpdateScrolls(this, true);
}

// Returns true when the timer belongs to this adapter's press or hover. WndProc passes any other
// timer to the previous procedure.
bool TacScrollWnd::Timer(UINT_PTR Id) {
    TacScrollTracking& T = acScrollTracking;
    if ((Id == acScrollDelayTimer || Id == acScrollRepeatTimer) && T.PressedWnd == CtrlHandle && T.TimerId == Id) {
        // The one-shot delay timer gives way to the repeat timer.
        if (Id == acScrollDelayTimer) {
            KillTimer(CtrlHandle, acScrollDelayTimer);
            T.TimerId = SetTimer(CtrlHandle, acScrollRepeatTimer, acScrollRepeat, nullptr) ? acScrollRepeatTimer : 0;
            return true;
        }
        // The cursor is tracked in screen coordinates, like the bars' rectangles, so a bar at the left edge
        // (outside the client area) repeats too.
        TPoint Cursor = GetCursorPoint();
        TrackPress(Cursor);
        // Steps repeat only while the cursor is over the pressed part.
        if (T.PartUnderCursor != sbpNone) {
            OwnStep(this, T.ScrollMsg, T.PartUnderCursor, 0);
            UpdateScrolls(this, true);
        }
        return true;
    }
    if (Id == acScrollHotTimer && T.HotWnd == CtrlHandle && T.HotTimerId == Id) {
        // Hover is left unchanged during a drag.
        if (Dragging)
            return true;
        TPoint Cursor = GetCursorPoint();
        // HotRect was taken when hover started. When the cursor leaves it, hover stops and the
        // bars are repainted without the hot look.
        if (T.HotRect.Contains(Cursor) && Bar(T.HotBar)) {
            TRect BarR;
            TacBarLayout L = LayoutOf(this, CtrlHandle, Bar(T.HotBar), BarR);
            T.NewHotPart = PartAtPoint(L, BarR, Bar(T.HotBar)->Vertical(), Cursor);
            if (T.NewHotPart != T.LastHotPart) {
                T.LastHotPart = T.NewHotPart;
                RedrawBar(this, CtrlHandle, T.HotBar);
            }
        } else {
            KillTimer(CtrlHandle, acScrollHotTimer);
            T.HotTimerId = 0;
            T.HotWnd = nullptr;
            T.HotBar = -1;
            T.LastHotPart = T.NewHotPart = sbpNone;
            PaintScrollBars(this, CtrlHandle, nullptr);
        }
        return true;
    }
    return false;
}

// Hover is tracked by a polling timer that rereads the cursor, through Timer.
void TacScrollWnd::StartHotTracking(int BarIndex) {
    TacScrollTracking& T = acScrollTracking;
    // The same bar already hot, or any press in progress, starts nothing.
    if (T.HotWnd == CtrlHandle && T.HotBar == BarIndex)
        return;
    if (T.PressedWnd)
        return;
    HWND Previous = T.HotWnd;
    if (Previous && T.HotTimerId)
        KillTimer(Previous, T.HotTimerId);
    T.HotWnd = CtrlHandle;
    T.LastHotPart = T.NewHotPart = sbpNone;
    T.HotRect = GetScrollRect(this, CtrlHandle, BarIndex);
    T.HotBar = BarIndex;
    T.HotTimerId = SetTimer(CtrlHandle, acScrollHotTimer, acScrollHotPeriod, nullptr) ? acScrollHotTimer : 0;
    // The bar that was hot before shows its normal look again.
    if (Previous && Previous != CtrlHandle)
        if (TacScrollWnd* Other = ScrollAdapterOf(Previous))
            PaintScrollBars(Other, Previous, nullptr);
    PaintScrollBars(this, CtrlHandle, nullptr);
}

void TacScrollWnd::ScrollCommand(TMessage& Message) {
    TsSkinManager* Manager = ManagerOf(this);
    LPARAM Sender = Message.LParam;
    // Skin changes count only when they come from this adapter's own manager; others are passed on
    // without action.
    bool Ours = Manager && Sender == reinterpret_cast<LPARAM>(Manager);
    switch (SkinCmdOf(Message.WParam)) {
    case scNewSkin:
        if (Ours)
            SkinData->UpdateIndexes();
        break;
    case scRemoveSkin:
        if (Ours)
            RestoreStdParams();
        break;
    case scRefresh:
        if (Ours) {
            SkinData->UpdateIndexes();
            SkinData->BGChanged = true;
        }
        break;
    case scRepaintHeld:
        // Releases held updates and repaints the whole window, frame and children included.
        if (SkinData->NeedsRepaint()) {
            SkinData->SetUpdating(false);
            RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
        }
        break;
    case scIsSkinned:
        // scIsSkinned and scGetApplication are answered here and never reach the previous
        // procedure.
        Message.Result = 1;
        return;
    case scSetUpdating:
        SkinData->SetUpdating(SkinCmdArgOf(Message.WParam) == 1);
        break;
    case scGetColor:
        // The previous procedure answers first; the adapter fills in only when it gave nothing
        // (Result 0 or BgType 0).
        CallPrevWndProc(Message);
        if (Message.Result == 0)
            Message.Result = static_cast<LRESULT>(GetBGColor(SkinData, false, CtrlHandle));
        return;
    case scGetBgInfo: {
        CallPrevWndProc(Message);
        auto* Info = reinterpret_cast<TacBGInfo*>(Message.LParam);
        if (Info && Info->BgType == 0)
            GetBGInfo(SkinData, *Info, false, CtrlHandle);
        return;
    }
    case scGetApplication:
        Message.Result = reinterpret_cast<LRESULT>(static_cast<TApplication*>(Application));
        return;
    default:
        break;
    }
    CallPrevWndProc(Message);
}

void TacScrollWnd::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_DESTROY:
    case WM_NCDESTROY: {
        // Destroy messages are handled even for destroyed or unskinned adapters. Tracking timers
        // and capture for the dying window are dropped first.
        ForgetTracking(CtrlHandle);
        // Read before the previous procedure runs. The adapter is unhooked afterwards without
        // being freed.
        bool WasHooked = Hooked() && !Destroyed;
        CallPrevWndProc(Message);
        if (WasHooked) {
            TacMainWnd* Self = this;
            UninitializeScrollAdapter(CtrlHandle, false, false, Self);
        }
        return;
    }
    // Swallowed completely; it never reaches the previous procedure.
    case WM_UPDATEUISTATE:
        return;
    default:
        break;
    }
    if (Destroyed)
        return;
    // Unskinned windows pass every message straight through.
    if (!SkinData || !SkinData->Skinned()) {
        CallPrevWndProc(Message);
        return;
    }
    if (Message.Msg == SM_QUORVEXCMD) {
        ScrollCommand(Message);
        return;
    }
    TacScrollTracking& T = acScrollTracking;
    switch (Message.Msg) {
    case WM_NCCALCSIZE:
        CalcNonClient(Message);
        return;
    case WM_STYLECHANGED:
        // Swallows the style changes that CalcNonClient makes itself.
        if (Busy) {
            Message.Result = 0;
            return;
        }
        if (Message.WParam == static_cast<WPARAM>(GWL_EXSTYLE))
            LeftScroll = (reinterpret_cast<STYLESTRUCT*>(Message.LParam)->styleNew & WS_EX_LEFTSCROLLBAR) != 0;
        CallPrevWndProc(Message);
        return;
    case WM_NCPAINT:
        // The previous procedure first: where it paints the standard bars, ours come over them.
        CallPrevWndProc(Message);
        if (IsWindowVisible(CtrlHandle)) {
            SkinData->SetUpdating(SkinData->NeedsRepaint());
            if (!SkinData->Updating && !Scrolling)
                PaintScrollBars(this, CtrlHandle, nullptr);
        }
        return;
    case WM_PRINT:
        CallPrevWndProc(Message);
        if (Message.LParam & PRF_NONCLIENT)
            PaintScrollBars(this, CtrlHandle, reinterpret_cast<HDC>(Message.WParam));
        return;
    case WM_NCHITTEST: {
        // -1 from HitTest means not on a bar or the grip, so the system's answer stands.
        LRESULT Hit = HitTest(PointOf(Message.LParam));
        if (Hit >= 0)
            Message.Result = Hit;
        else
            CallPrevWndProc(Message);
        return;
    }
    case WM_NCMOUSEMOVE:
        if (Message.WParam == HTHSCROLL || Message.WParam == HTVSCROLL)
            StartHotTracking(BarIndexOfHit(Message.WParam));
        CallPrevWndProc(Message);
        return;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        if (Message.WParam == HTHSCROLL || Message.WParam == HTVSCROLL)
            Press(Message);
        else
            CallPrevWndProc(Message);  // a double-click on the caption or a border stays a double-click
        return;
    case WM_MOUSEMOVE:
        // During a press, mouse messages come through capture in client coordinates.
        if (T.PressedWnd == CtrlHandle && T.PressedPart != sbpNone) {
            TPoint Screen = ClientToScreenPoint(CtrlHandle, Message.LParam);
            if (Dragging)
                DragThumb(Screen);
            else
                TrackPress(Screen);
            return;
        }
        CallPrevWndProc(Message);
        return;
    case WM_LBUTTONUP:
        if (T.PressedWnd == CtrlHandle && T.PressedPart != sbpNone) {
            EndPress(ClientToScreenPoint(CtrlHandle, Message.LParam));
            // PassesButtonUpAfterPress decides whether the previous procedure also sees the
            // button-up.
            if (!PassesButtonUpAfterPress())
                return;
        }
        CallPrevWndProc(Message);
        return;
    case WM_CAPTURECHANGED:
        // The LParam check ignores capture changes in favour of this same window.
        CallPrevWndProc(Message);
        // Capture taken away mid-press (another window took it): the press ends as if the button went up.
        if (T.PressedWnd == CtrlHandle && T.PressedPart != sbpNone && reinterpret_cast<HWND>(Message.LParam) != CtrlHandle)
            EndPress(GetCursorPoint());
        return;
    case WM_TIMER:
        if (!Timer(Message.WParam))
            CallPrevWndProc(Message);
        Repaint();
        return;
    case WM_SYSCOMMAND:
        // The system's own bar tracking would paint the standard bars.
        if ((Message.WParam & 0xFFFF) == SC_VSCROLL_BAR || (Message.WParam & 0xFFFF) == SC_HSCROLL_BAR)
            return;
        CallPrevWndProc(Message);
        return;
    case WM_MOUSEWHEEL:
    case CM_MOUSEWHEEL:
        CallPrevWndProc(Message);
        if (!Scrolling)
            UpdateScrolls(this, true);
        return;
    case CM_FOCUSCHANGED:
        CallPrevWndProc(Message);
        UpdateScrolls(this, true);
        return;
    case CM_UIACTIVATE:
        CallPrevWndProc(Message);
        // When WndSize holds a size, the window is resized to it after activation.
        if (WndSize.cx != 0)
            SetWindowPos(CtrlHandle, nullptr, 0, 0, WndSize.cx, WndSize.cy, 0x726);
        return;
    default:
        CallPrevWndProc(Message);
        return;
    }
}

// --- giving back, flat scroll bars ---

void UninitializeScrollAdapter(HWND Wnd, bool FreeIt, bool Repaint, TacMainWnd*& Adapter) {
    // Calls with a null adapter do nothing.
    if (!Adapter)
        return;
    // Tracking is cleared before the window procedure is given back.
    ForgetTracking(Wnd);
    // Every window gets its procedure back, whether or not a class-library control owns it.
    UninitializeAdapter(Wnd, false, Repaint, Adapter);
    // Both bars are released after their Owner link is cleared. Dragging is reset so a later
    // Repaint is not blocked.
    if (auto* Scroll = dynamic_cast<TacScrollWnd*>(Adapter)) {
        Scroll->Dragging = false;
        for (int i = SB_HORZ; i <= SB_VERT; ++i)
            if (TacScrollBar* Bar = Scroll->Bar(i))
                Bar->Owner = nullptr;
        Scroll->HScrollBar.reset();
        Scroll->VScrollBar.reset();
    }
    // With FreeIt the adapter is disposed and the caller's pointer, taken by reference, is nulled.
    if (FreeIt) {
        Adapter->OldWndProc = nullptr;
        TacRunning::Dispose(Adapter);
        Adapter = nullptr;
    }
}

void LoadFlatSBProcs() {
    // Loaded is set before the lookup, so a failed load is not retried.
    static bool Loaded = false;
    if (Loaded)
        return;
    Loaded = true;
    // Uses comctl32 if it is already loaded, otherwise loads it.
    if (HMODULE Lib = GetModuleHandleW(L"comctl32.dll") ? GetModuleHandleW(L"comctl32.dll") : LoadLibraryW(L"comctl32.dll")) {
        acInitializeFlatSB = reinterpret_cast<TFlatSBProc>(reinterpret_cast<void*>(GetProcAddress(Lib, "InitializeFlatSB")));
        acUninitializeFlatSB =
            reinterpret_cast<TFlatSBProc>(reinterpret_cast<void*>(GetProcAddress(Lib, "UninitializeFlatSB")));
    }
}

// Switches between the skin adapter and comctl32's flat scroll bars, depending on whether SkinData
// is skinned.
void InitFlatScrollBars(TsCommonData* SkinData, TacAdapterPtr<TacScrollWnd>& Adapter) {
    if (!SkinData)
        return;
    // Acts only for a windowed owner that is not loading, being destroyed or in design mode.
    auto* Owner = dynamic_cast<TWinControl*>(SkinData->OwnerControl());
    if (!Owner || Owner->Loading() || Owner->Destroying() || Owner->ComponentState().Contains(csDesigning))
        return;
    LoadFlatSBProcs();
    // When skinned, the flat bars are turned off and an adapter is created if there is none or the
    // old one is destroyed.
    if (SkinData->Skinned()) {
        if (acUninitializeFlatSB)
            acUninitializeFlatSB(Owner->Handle());
        if (Adapter && Adapter->Destroyed)
            Adapter.reset();
        if (!Adapter)
            Adapter = CreateAdapter<TacScrollWnd>(Owner->Handle(), SkinData, SkinData->SkinManager(), "", true);
    } else {
        // When unskinned, the adapter is released and the flat bars are turned back on.
        Adapter.reset();
        if (acInitializeFlatSB)
            acInitializeFlatSB(Owner->Handle());
    }
}
