/*
 * Helpers shared by the container, bar and frame adapters. They copy a cached skin picture to a
 * window's DC while leaving out its visible child windows, and fill a bitmap rectangle from the
 * parent's cached picture or its colour. They also paint a control's windowless children into a DC
 * and paint a skin section over a picture that lies below it. KeepOwnerOpacity and
 * RestoreOwnerOpacity share the optional OwnerOwnOpacity of the skin data: the first fills it only
 * while it is empty, and the second applies it and empties it, so they pair up around the skin's
 * lifetime.
 */
#include "acContainerSupport.h"

#include "acAdapterSupport.h"

#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"

#include "classlib/visual/Controls.h"

void CopyCacheSkippingChildren(HWND Wnd, HDC DC, TBitmap* Cache, const TRect& R, const TPoint& ClientOffset) {
    if (!Cache || R.IsEmpty())
        return;
    // Each child's rectangle is cut from the clip region, so the clip is saved first and given
    // back to the caller at the end.
    int saved = SaveDC(DC);
    RECT own{};
    GetWindowRect(Wnd, &own);
    for (HWND child = GetWindow(Wnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        RECT c{};
        GetWindowRect(child, &c);
        // Screen rectangles are made relative to Wnd's window rectangle, then moved by the client
        // offset. For example, own (100,50), child (110,70) and offset (2,2) cut from (8,18).
        ExcludeClipRect(DC, c.left - own.left - ClientOffset.x, c.top - own.top - ClientOffset.y,
                        c.right - own.left - ClientOffset.x, c.bottom - own.top - ClientOffset.y);
    }
    BitBlt(DC, R.left - ClientOffset.x, R.top - ClientOffset.y, R.Width(), R.Height(), Cache->Canvas()->Handle(),
           R.left, R.top, SRCCOPY);
    RestoreDC(DC, saved);
}

void FillFromParentInfo(TBitmap* Bmp, const TRect& R, const TCacheInfo& Info, const TPoint& Pos) {
    if (!Bmp || R.IsEmpty())
        return;
    HDC dc = Bmp->Canvas()->Handle();
    // The parent's bitmap is read only when it is ready and is not Bmp itself. Info.X, Pos and
    // R.left add up to the source column: 0 + 10 + 2 reads column 12.
    if (Info.Ready && Info.Bmp && Info.Bmp != Bmp)
        BitBlt(dc, R.left, R.top, R.Width(), R.Height(), Info.Bmp->Canvas()->Handle(), Info.X + Pos.x + R.left,
               Info.Y + Pos.y + R.top, SRCCOPY);
    else
        FillDC(dc, R, Info.FillColor == clFuchsia ? ColorToRGB(clBtnFace) : Info.FillColor);
    // Flushes the batched GDI drawing so the bitmap's bits are complete before anyone reads them.
    GdiFlush();
}

void PaintGraphicChildren(TWinControl* Control, HDC DC, const TPoint& Offset) {
    if (!Control)
        return;
    for (int i = 0; i < Control->ControlCount(); ++i) {
        TControl* child = Control->Controls(i);
        // Windowed children paint themselves, and hidden ones are skipped.
        if (dynamic_cast<TWinControl*>(child) || !child->Visible())
            continue;
        int saved = SaveDC(DC);
        // The negated origin puts the child's (0,0) at Offset plus its position, and the clip
        // keeps it inside its own bounds.
        SetWindowOrgEx(DC, -(Offset.x + child->Left()), -(Offset.y + child->Top()), nullptr);
        IntersectClipRect(DC, 0, 0, child->Width(), child->Height());
        child->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
        RestoreDC(DC, saved);
    }
}

TColor ColorBelow(const TCacheInfo& Info, HWND Wnd) {
    if (Info.FillColor != clFuchsia)
        return Info.FillColor;
    HWND parent = Wnd ? GetParent(Wnd) : nullptr;
    return parent ? acWindowBackground(parent) : ColorToRGB(clBtnFace);
}

void PaintSectionOver(int SkinIndex, TsSkinManager* Manager, TBitmap* Bmp, const TRect& R, int State, TBitmap* Below,
                      const TPoint& BelowPos) {
    if (!Manager)
        Manager = DefaultManager;
    if (!Manager || !Bmp || R.IsEmpty() || !Manager->IsValidSkinIndex(SkinIndex))
        return;
    if (Below && Below != Bmp)
        BitBlt(Bmp->Canvas()->Handle(), R.left, R.top, R.Width(), R.Height(), Below->Canvas()->Handle(), BelowPos.x,
               BelowPos.y, SRCCOPY);
    const TsGeneralData& section = Manager->Sections[static_cast<size_t>(SkinIndex)];
    // Any hot or pressed state (State > 0) uses the section's hot transparency.
    int transparency = State > 0 ? section.HotTransparency : section.Transparency;
    TCacheInfo info;
    // Only a see-through section with a separate picture below gets cache info. Its offsets are
    // taken relative to R's corner.
    if (transparency > 0 && Below && Below != Bmp)
        info = InitCacheInfo(Below, BelowPos.x - R.left, BelowPos.y - R.top);
    PaintSkinItem(SkinIndex, "", info, -1, -1, Manager, Bmp, R.TopLeft(), R, State, true);
}

void KeepOwnerOpacity(TsCommonData* SkinData) {
    TControl* owner = SkinData ? SkinData->OwnerControl() : nullptr;
    // Only the first call records the style. A later call would see the csOpaque that the skin
    // itself set.
    if (owner && !SkinData->OwnerOwnOpacity)
        SkinData->OwnerOwnOpacity = owner->ControlStyle().Contains(csOpaque);
}

void RestoreOwnerOpacity(TsCommonData* SkinData) {
    TControl* owner = SkinData ? SkinData->OwnerControl() : nullptr;
    // Nothing is restored when nothing was noted or when the owner is being destroyed.
    if (!owner || !SkinData->OwnerOwnOpacity || owner->Destroying())
        return;
    TControlStyle style = owner->ControlStyle();
    if (*SkinData->OwnerOwnOpacity)
        style.Include(csOpaque);
    else
        style.Exclude(csOpaque);
    owner->SetControlStyle(style);
    // The next adapter finds the control as it is now.
    SkinData->OwnerOwnOpacity.reset();
}
