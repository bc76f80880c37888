/*
 * Paints check boxes and group boxes under the skin by handling their paint messages itself. Each
 * paint first calls GetWndOffsetInParent to refresh WndPos and WndSize, which PrepareCache needs.
 * PrepareCache then builds the whole look in the skin data's cache bitmap: the background from the
 * parent's picture, the caption, the glyph and the disabled fade. Last, the cache is copied to the
 * window's device context. State changes such as mouse enter and leave, focus, check and enable
 * send WM_PAINT straight to the window, so it repaints at once. In dialog mode a group box paints
 * only on WM_NCPAINT, with its inside clipped out.
 */
#include "acCheckBoxWnds.h"

#include "acAdapterSupport.h"
#include "acContainerSupport.h"
#include "acCtrlGeometry.h"

#include "skin/engine/acFastPixels.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

#include "classlib/runtime/Finally.h"
#include "classlib/visual/Controls.h"

#include <algorithm>

namespace {

// The window's font into the canvas: the owner control's, else a copy of the one the window was given.
void SelectWindowFont(TCanvas* Canvas, HWND Wnd, TControl* Owner) {
    if (Owner) {
        Canvas->Font()->Assign(Owner->Font());
        return;
    }
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(Wnd, WM_GETFONT, 0, 0));
    if (!font)
        font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTW lf{};
    // When GetObjectW fails, the canvas keeps whatever font it had before.
    if (GetObjectW(font, sizeof lf, &lf))
        Canvas->Font()->SetHandle(CreateFontIndirectW(&lf));
}

// A disabled control keeps 40 percent of its picture over 60 percent of what lies below it.
void FadeDisabled(TBitmap* Cache, const TCacheInfo& Parent, HWND Wnd, const TPoint& Pos, const TSize& Size) {
    if (Parent.Ready && Parent.Bmp) {
        // Picks the same rectangle out of the parent's bitmap. For example, Pos (10,5) with
        // Parent.X 3 and Parent.Y 2 reads from (13,7).
        int x = Pos.x + Parent.X, y = Pos.y + Parent.Y;
        BlendRectBitmap(Cache, 0, 0, static_cast<TColor>(0xFF000000), 0.4, TRect(x, y, x + Size.cx, y + Size.cy),
                        Parent.Bmp);
    } else {
        BlendColorBmp(Cache, ColorToRGB(ColorBelow(Parent, Wnd)), 0.4);
    }
}

}  // namespace

// --- TacCheckBoxWnd ---

int TacCheckBoxWnd::GlyphIndex() const {
    LRESULT state = SendMessageW(CtrlHandle, BM_GETSTATE, 0, 0);
    // CheckStateOf turns the BM_GETSTATE bits into the state that CheckGlyphIndex chooses an image
    // by.
    return CheckGlyphIndex(SkinData->SkinManager(), GetWindowLongW(CtrlHandle, GWL_STYLE), CheckStateOf(state));
}

TRect TacCheckBoxWnd::GlyphRect() const {
    TsSkinManager* manager = SkinData->SkinManager();
    LONG style = GetWindowLongW(CtrlHandle, GWL_STYLE);
    // The glyph's size comes from the image for state 1, whatever the current check state is.
    int index = CheckGlyphIndex(manager, style, 1);
    // With no manager or a bad index, CheckGlyphRect gets valid false and an empty size.
    bool valid = manager && manager->IsValidImgIndex(index);
    RECT r{};
    GetWindowRect(CtrlHandle, &r);
    return CheckGlyphRect(valid, valid ? CheckGlyphSize(manager, index) : TSize(), r.right - r.left, r.bottom - r.top,
                          style);
}

void TacCheckBoxWnd::WndProc(TMessage& Message) {
    if (!SkinActive()) {
        TacMainWnd::WndProc(Message);
        return;
    }
    // Mouse enter and leave are recorded before the synchronous repaint. The command still goes on
    // to the base handler.
    if (Message.Msg == SM_QUORVEXCMD) {
        switch (SkinCmdOf(Message.WParam)) {
        case scMouseEnter:
        case scMouseLeave:
            SkinData->MouseAbove = SkinCmdOf(Message.WParam) == scMouseEnter;
            SkinData->Updating = false;
            SendMessageW(CtrlHandle, WM_PAINT, 0, 0);
            break;
        default:
            break;
        }
        TacMainWnd::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    // The cache bitmap covers the whole window, so the button's own frame painting and erasing are
    // dropped.
    case WM_NCPAINT:
    case WM_ERASEBKGND:
        return;
    case WM_PAINT:
        PaintCheckBox(Message);
        return;
    case WM_ENABLE:
    case BM_SETCHECK:
    case BM_SETSTATE:
        // A hidden button takes these messages through the base handler with no extra repaint.
        if (IsWindowVisible(CtrlHandle)) {
            // The button would draw its own look at once: its redraw is held while it changes.
            SendMessageW(CtrlHandle, WM_SETREDRAW, 0, 0);
            {
                // Finally turns redraw back on even if the base handler raises.
                auto redraw = Finally([&] { SendMessageW(CtrlHandle, WM_SETREDRAW, 1, 0); });
                TacMainWnd::WndProc(Message);
            }
            SendMessageW(CtrlHandle, WM_PAINT, 0, 0);
            return;
        }
        break;
    default:
        break;
    }
    // The base handler runs first, so the focus and button state are current before the repaint
    // below.
    TacMainWnd::WndProc(Message);
    switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        SkinData->Focused = Message.Msg == WM_SETFOCUS;
        SendMessageW(CtrlHandle, WM_PAINT, 0, 0);
        break;
    case WM_KEYDOWN:
        // Space presses the button, and the repaint shows the pushed glyph.
        if (Message.WParam == VK_SPACE)
            SendMessageW(CtrlHandle, WM_PAINT, 0, 0);
        break;
    case WM_NCHITTEST:
        // Under the mouse, an enabled control becomes the manager's active control. PrepareCache
        // reads that to draw the glyph hot.
        if (IsWindowEnabled(CtrlHandle) && SkinData->SkinManager() && SkinData->SkinManager()->ActiveControl() != CtrlHandle)
            SkinData->SkinManager()->SetActiveControl(CtrlHandle);
        break;
    default:
        break;
    }
}

void TacCheckBoxWnd::PaintCheckBox(TMessage& Message) {
    // Fills WndPos, WndSize and the other fields that PrepareCache uses.
    GetWndOffsetInParent(CtrlHandle, ParentWnd, WndRect, WndPos, WndSize, ParentRect);
    PAINTSTRUCT ps{};
    BeginPaint(CtrlHandle, &ps);
    auto endPaint = Finally([&] { EndPaint(CtrlHandle, &ps); });
    // When NeedsRepaint says true, this paint draws nothing; BeginPaint and EndPaint still run.
    SkinData->Updating = SkinData->NeedsRepaint();
    if (!SkinData->Updating) {
        SendMessageW(ParentWnd, SM_QUORVEXCMD, MakeSkinCmd(scChildPaints), 0);
        // A WM_PAINT that carries a DC in WParam is drawn there even when the window is hidden.
        // Otherwise the window's own DC is used, and only while it is visible.
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        if (dc || IsWindowVisible(CtrlHandle)) {
            bool own = dc == nullptr;
            if (own)
                dc = GetDC(CtrlHandle);
            auto release = Finally([&] {
                if (own)
                    ReleaseDC(CtrlHandle, dc);
            });
            // The cache is rebuilt on every paint that gets this far.
            PrepareCache();
            TBitmap* cache = SkinData->CacheBmp();
            BitBlt(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
        }
    }
}

void TacCheckBoxWnd::PrepareCache() {
    SkinData->InitCacheBmp();
    TBitmap* cache = SkinData->CacheBmp();
    cache->SetSize(WndSize.cx, WndSize.cy);
    SelectWindowFont(cache->Canvas(), CtrlHandle, SkinData->OwnerControl());
    TCacheInfo parent;
    GetParentWndCacheInfo(CtrlHandle, parent);
    // The background is hot exactly when the caption is: a window without a control of the class library, or a
    // control whose section has no hot look, stays in its normal state under the mouse and with the focus.
    PaintSkinItem(SkinData->SkinIndex, "", parent, -1, -1, SkinData->SkinManager(), cache, WndPos,
                  TRect(0, 0, WndSize.cx, WndSize.cy), SkinData->ControlIsActive() ? 1 : 0, true);
    // The glyph rectangle is taken before the caption, because DrawCaption lays the text out
    // beside it.
    TRect glyph = GlyphRect();
    if (!WndText.empty())
        DrawCaption(glyph);
    TsSkinManager* manager = SkinData->SkinManager();
    int index = GlyphIndex();
    // A window with zero width gets no glyph.
    if (cache->Width() >= 1 && manager && manager->IsValidImgIndex(index)) {
        LRESULT state = SendMessageW(CtrlHandle, BM_GETSTATE, 0, 0);
        bool hot = manager->ActiveControl() == CtrlHandle;
        TCacheInfo self = InitCacheInfo(cache, 0, 0);
        DrawMaskGlyph(cache, glyph.TopLeft(), CheckGlyphState(state, hot), self,
                      manager->Masks[static_cast<size_t>(index)], true);
    }
    // The fade comes last, so it covers the glyph and the caption as well.
    if (!IsWindowEnabled(CtrlHandle))
        FadeDisabled(cache, parent, CtrlHandle, WndPos, WndSize);
    SkinData->BGChanged = false;
}

void TacCheckBoxWnd::DrawCaption(const TRect& Glyph) {
    TCanvas* canvas = SkinData->CacheBmp()->Canvas();
    LONG style = GetWindowLongW(CtrlHandle, GWL_STYLE);
    // The text gets the width left after the glyph and a 2-pixel gap. For example, 100 wide with a
    // 13-pixel glyph leaves 85.
    int avail = WndSize.cx - (Glyph.Width() + 2);
    bool multiline = (style & BS_MULTILINE) != 0;
    bool focused = (SendMessageW(CtrlHandle, BM_GETSTATE, 0, 0) & BST_FOCUS) != 0;
    // A negative width is clamped to 0. DT_CALCRECT fills in the height that the text needs.
    TRect measure(0, 0, std::max(avail, 0), 0);
    HDC dc = canvas->Handle();
    // DrawTextStr measures with the font selected in the DC, so the canvas font is put in for the
    // call and the old one restored.
    HGDIOBJ old = SelectObject(dc, canvas->Font()->Handle());
    DrawTextStr(dc, WndText, measure, multiline ? (DT_CALCRECT | DT_WORDBREAK) : (DT_CALCRECT | DT_SINGLELINE));
    SelectObject(dc, old);
    TRect r = CheckCaptionRect(WndSize.cx, WndSize.cy, avail, TSize(measure.Width(), measure.Height()), multiline,
                               (style & BS_LEFTTEXT) != 0);
    canvas->Brush()->SetStyle(bsClear);
    WriteSkinText(canvas, WndText, true, SkinData->ControlIsActive(), SkinData,
                  multiline ? (DT_WORDBREAK | DT_CENTER) : DT_SINGLELINE, r);
    canvas->Pen()->SetStyle(psClear);
    canvas->Brush()->SetStyle(bsSolid);
    if (focused) {
        // The focus mark reaches 1 pixel past the text on each side.
        InflateRect(&r, 1, 0);
        DrawDotGrip(canvas, r);
    }
}

// --- TacGroupBoxWnd ---

void TacGroupBoxWnd::Init(HWND AHandle, TsCommonData* ASkinData, TsSkinManager* ASkinManager,
                          const std::string& SkinSection, bool Repaint) {
    // The owner's opacity setting is changed before the base Init sets up skinning.
    KeepOwnerOpacity(ASkinData);
    TacMainWnd::Init(AHandle, ASkinData, ASkinManager, SkinSection, Repaint);
}

void TacGroupBoxWnd::SelectFont() {
    TCanvas* canvas = SkinData->CacheBmp()->Canvas();
    if (TControl* owner = SkinData->OwnerControl()) {
        canvas->Font()->Assign(owner->Font());
        return;
    }
    // With no font set on the window, the canvas keeps its current font.
    if (SendMessageW(CtrlHandle, WM_GETFONT, 0, 0))
        SelectWindowFont(canvas, CtrlHandle, nullptr);
}

TRect TacGroupBoxWnd::CaptionRect() {
    // CaptionRect can be called for a skin command before any paint, so the cache must exist for
    // measuring.
    SkinData->InitCacheBmp();
    TCanvas* canvas = SkinData->CacheBmp()->Canvas();
    SelectFont();
    TRect r(0, 0, 0, 0);
    HDC dc = canvas->Handle();
    HGDIOBJ old = SelectObject(dc, canvas->Font()->Handle());
    // From an empty rectangle, DT_CALCRECT gives the single-line size of the caption.
    DrawTextStr(dc, WndText, r, DT_CALCRECT | DT_CENTER);
    SelectObject(dc, old);
    RECT own{};
    GetWindowRect(CtrlHandle, &own);
    return GroupCaptionBand(r.Width(), r.Height(), own.right - own.left);
}

void TacGroupBoxWnd::FillFromParent(const TRect& R) {
    TCacheInfo parent;
    GetParentWndCacheInfo(CtrlHandle, parent);
    FillFromParentInfo(SkinData->CacheBmp(), R, parent, WndPos);
}

void TacGroupBoxWnd::PrepareCache() {
    SkinData->InitCacheBmp();
    TBitmap* cache = SkinData->CacheBmp();
    cache->SetSize(WndSize.cx, WndSize.cy);
    SelectFont();
    TRect band = CaptionRect();
    // Above the band's bottom, the parent shows through; the frame is painted lower.
    FillFromParent(TRect(0, 0, WndSize.cx, band.bottom));
    TCacheInfo parent;
    GetParentWndCacheInfo(CtrlHandle, parent);
    // For example, a 16-pixel band puts the frame's top at y 8.
    int half = band.Height() / 2;
    // The frame starts half a caption band down, and so does the background under it.
    PaintSkinItem(SkinData->SkinIndex, "", parent, -1, -1, SkinData->SkinManager(), cache,
                  TPoint(WndPos.x, WndPos.y + half), TRect(0, half, WndSize.cx, WndSize.cy), 0, false);
    if (!WndText.empty()) {
        // The band is filled from the parent again, so the frame's top edge does not run through
        // the text.
        FillFromParent(band);
        TCanvas* canvas = cache->Canvas();
        canvas->Brush()->SetStyle(bsClear);
        WriteSkinText(canvas, WndText, true, false, SkinData, DT_SINGLELINE | DT_VCENTER | DT_CENTER, band);
    }
    SkinData->BGChanged = false;
}

void TacGroupBoxWnd::PaintGroupBox(TMessage& Message) {
    GetWndOffsetInParent(CtrlHandle, ParentWnd, WndRect, WndPos, WndSize, ParentRect);
    PAINTSTRUCT ps{};
    // Only WM_PAINT takes BeginPaint and EndPaint; WM_PRINT and WM_NCPAINT reach here without
    // them.
    bool painting = Message.Msg == WM_PAINT;
    if (painting)
        BeginPaint(CtrlHandle, &ps);
    SkinData->Updating = SkinData->NeedsRepaint();
    if (!SkinData->Updating) {
        PrepareCache();
        // A DC is taken from WParam only when LParam is 1, as WndProc sets it for WM_PRINT. A
        // WM_PAINT with a DC in WParam still draws on the window DC.
        bool given = Message.WParam != 0 && Message.LParam == 1;
        HDC dc = given ? reinterpret_cast<HDC>(Message.WParam) : GetWindowDC(CtrlHandle);
        // SaveDC and RestoreDC undo the clip exclusion made in dialog mode.
        int saved = SaveDC(dc);
        TsSkinManager* manager = SkinData->SkinManager();
        if (DlgMode && manager) {
            // Only the frame and the caption: the dialog's button paints what lies inside.
            int border = SkinData->BorderIndex;
            // Leaves out the area inside the border, below the caption band.
            if (manager->IsValidImgIndex(border))
                ExcludeClipRect(dc, manager->MaskWidthLeft(border), CaptionRect().bottom,
                                WndSize.cx - manager->MaskWidthRight(border),
                                WndSize.cy - manager->MaskWidthBottom(border));
        }
        TRect all(0, 0, WndSize.cx, WndSize.cy);
        CopyHwndCache(CtrlHandle, SkinData, all, 0, 0, false, dc, all);
        // Class-library child controls are drawn onto the same DC after the cache.
        if (auto* owner = dynamic_cast<TWinControl*>(SkinData->OwnerControl()))
            PaintChildControls(owner, dc, TPoint(0, 0));
        RestoreDC(dc, saved);
        if (!given)
            ReleaseDC(CtrlHandle, dc);
        UnlockChildWindows(CtrlHandle);
    }
    if (painting)
        EndPaint(CtrlHandle, &ps);
}

void TacGroupBoxWnd::WndProc(TMessage& Message) {
    // On destroy the owner's opacity is restored whether or not the skin is active.
    if (Message.Msg == WM_DESTROY)
        RestoreOwnerOpacity(SkinData);
    if (!SkinActive()) {
        TacMainWnd::WndProc(Message);
        return;
    }
    if (Message.Msg == SM_QUORVEXCMD) {
        switch (SkinCmdOf(Message.WParam)) {
        case scRemoveSkin:
            // Without the skin a class-library group box is erased under its children again.
            RestoreOwnerOpacity(SkinData);
            break;
        case scGetCaptionOrManager:
            // Answers with the caption band's height, without calling the base handler.
            Message.Result = CaptionRect().Height();
            return;
        default:
            break;
        }
        TacMainWnd::WndProc(Message);
        return;
    }
    if (!DlgMode) {
        switch (Message.Msg) {
        case WM_PAINT:
            PaintGroupBox(Message);
            Message.Result = 0;
            return;
        case WM_PRINT:
            // WM_PRINT forces a new background, and LParam 1 makes PaintGroupBox draw on the DC it
            // was given.
            SkinData->BGChanged = true;
            Message.LParam = 1;
            PaintGroupBox(Message);
            return;
        case WM_ERASEBKGND:
            // Erasing is reported as done, because the paint covers the whole window.
            Message.Result = 1;
            return;
        default:
            break;
        }
    } else if (Message.Msg == WM_NCPAINT) {
        // A fresh message with WParam 0 makes PaintGroupBox draw through the window DC.
        TMessage nc{};
        nc.Msg = WM_NCPAINT;
        PaintGroupBox(nc);
        Message.Result = 1;
        return;
    }
    TacMainWnd::WndProc(Message);
    // After the base handler has run, the creation of a child window is reported to the owner's
    // form.
    if (Message.Msg == WM_PARENTNOTIFY && LOWORD(Message.WParam) == WM_CREATE)
        if (TControl* owner = SkinData->OwnerControl())
            NotifyFormOfControl(owner);
}
