#include "acAdapterSupport.h"

#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

#include "classlib/runtime/SysUtils.h"
#include "classlib/visual/Controls.h"

#include <algorithm>
#include <vector>

TColor acWindowBackground(HWND Wnd) {
    auto brush = static_cast<uintptr_t>(GetClassLongPtrW(Wnd, GCLP_HBRBACKGROUND));
    if (brush > 0 && brush <= COLOR_MENUBAR + 1)
        return GetSysColor(static_cast<int>(brush - 1));
    LOGBRUSH info{};
    if (brush && GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof info, &info) && info.lbStyle == BS_SOLID)
        return info.lbColor;
    return ColorToRGB(clBtnFace);
}

void acGetParentWndCacheInfo(HWND Wnd, TCacheInfo& CacheInfo) {
    CacheInfo.Bmp = nullptr;
    if (GetParentWndCacheInfo(Wnd, CacheInfo))
        return;
    // Outside the skin the parent still erases itself with a colour, and a window without a parent lies on the
    // desktop's face colour.
    HWND parent = Wnd ? GetParent(Wnd) : nullptr;
    CacheInfo.FillColor = parent ? acWindowBackground(parent) : ColorToRGB(clBtnFace);
}

void acPaintSection(int SkinIndex, TsSkinManager* Manager, TBitmap* Bmp, const TRect& R, int State,
                    const TCacheInfo& CacheInfo, const TPoint& Offset, bool FillCentre) {
    PaintSkinItem(SkinIndex, "", CacheInfo, -1, -1, Manager, Bmp, Offset, R, State, FillCentre);
}

namespace {

std::vector<HWND> HeldWindows;
UINT_PTR HeldRepaintTimer = 0;
// Often enough that nothing is seen to wait, rarely enough that a loop running under the lock goes idle between.
constexpr UINT kHeldRepaintInterval = 20;

void CALLBACK RepaintHeldWindows(HWND, UINT, UINT_PTR, DWORD) {
    if (acAnimInProgress)
        return;
    KillTimer(nullptr, HeldRepaintTimer);
    HeldRepaintTimer = 0;
    std::vector<HWND> held;
    held.swap(HeldWindows);
    // A window that went meanwhile has nothing to repaint; a handle used again by now gets one repaint too many.
    for (HWND wnd : held)
        if (IsWindow(wnd))
            RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

}  // namespace

void RepaintWhenUnlocked(HWND Wnd) {
    if (!Wnd)
        return;
    if (std::find(HeldWindows.begin(), HeldWindows.end(), Wnd) == HeldWindows.end())
        HeldWindows.push_back(Wnd);
    if (!HeldRepaintTimer) {
        HeldRepaintTimer = SetTimer(nullptr, 0, kHeldRepaintInterval, &RepaintHeldWindows);
        if (!HeldRepaintTimer)
            RaiseLastOSError("SetTimer (held repaint)");
    }
}
