/*
 * Skins a list view. It gives the list the skin section's colours, subclasses the list's header
 * child to paint columns from the skin's column-header (or button) section with hot, pressed and
 * sort states, and scrolls the list itself while the skinned bar's thumb is dragged. Init hooks a
 * header that exists already. WM_PARENTNOTIFY hooks headers created later and unhooks destroyed
 * ones, and RestoreStdParams and the destructor unhook as well. HotColumn, PressedColumn and the
 * per-bar tracking flags are the state shared between the header's procedure and the list's
 * WndProc.
 */
#include "acListViewWnd.h"

#include <commctrl.h>
#include <shlwapi.h>
#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "acAdapterSupport.h"
#include "classlib/runtime/ExceptionHandler.h"
#include "classlib/runtime/ObjectInstance.h"
#include "skin/engine/acFastPixels.h"
#include "skin/engine/sSkinManager.h"

namespace {

// The ANSI form of the insert-item message, handled next to LVM_INSERTITEMW so that both kinds of
// insert refresh the bars.
constexpr UINT LVM_INSERTITEM_A = 0x1007;

// Pixels per vertical scroll unit. In report view one unit is one row, so the height of item 0's
// bounds is used: rows 17 px high and a thumb move of 3 give an LVM_SCROLL of 51. In other views,
// or when item 0 has no rectangle (an empty list), the step is 1, and a zero height is raised to
// 1.
int StepOf(HWND List, bool Report) {
    if (!Report) return 1;
    RECT r = {LVIR_BOUNDS, 0, 0, 0};
    if (!SendMessageW(List, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r))) return 1;
    return std::max<int>(1, r.bottom - r.top);
}

}  // namespace

// Picks COLHEADER, or BUTTON when the skin lacks it, and leaves the chosen name in SectionName.
// The result is -1 without a manager and can still be negative when neither section exists, which
// callers check.
int HeaderSectionIndex(TsSkinManager* Manager, std::string& SectionName) {
    if (!Manager) return -1;
    SectionName = "COLHEADER";
    int index = Manager->GetSkinIndex(SectionName);
    if (index < 0) {
        SectionName = "BUTTON";
        index = Manager->GetSkinIndex(SectionName);
    }
    return index;
}

// Draws the up or down scroll-button glyph mask right-aligned with a 4 px margin and centred
// vertically. Nothing is drawn when the mask is missing or the cell is narrower than the glyph
// plus 4 or lower than it.
void PaintSortGlyph(HDC DC, const TRect& Cell, bool Up, TsSkinManager* Manager) {
    if (!Manager) return;
    int glyph = Manager->GetMaskIndex(Manager->GetSkinIndex(Up ? "SCROLLBTNTOP" : "SCROLLBTNBOTTOM"),
                                      Up ? "SCROLLBTNTOP" : "SCROLLBTNBOTTOM", "GLYPHMASK");
    if (!Manager->IsValidImgIndex(glyph)) return;
    const TsMaskData& mask = Manager->Masks[static_cast<size_t>(glyph)];
    int w = MaskStateWidth(mask), h = MaskStateHeight(mask);
    if (w <= 0 || h <= 0 || Cell.Width() < w + 4 || Cell.Height() < h) return;
    // The glyph is drawn through its mask over what the cell shows already.
    auto bmp = CreateBmp24(w, h);
    BitBlt(bmp->Canvas()->Handle(), 0, 0, w, h, DC, Cell.right - w - 4, Cell.top + (Cell.Height() - h) / 2, SRCCOPY);
    TCacheInfo none;
    DrawMaskGlyph(bmp.get(), TPoint(0, 0), 0, none, mask, false);
    BitBlt(DC, Cell.right - w - 4, Cell.top + (Cell.Height() - h) / 2, w, h, bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// Unhooking here keeps the header's window procedure from still reaching this object after it is
// gone.
TacListViewWnd::~TacListViewWnd() { UnhookHeader(); }

void TacListViewWnd::Init(HWND AHandle, TsCommonData* ASkinData, TsSkinManager* ASkinManager,
                          const std::string& SkinSection, bool Repaint) {
    // The base runs first so that CtrlHandle and the skin data are in place before the header is
    // hooked. A header that does not exist yet is hooked later from WM_PARENTNOTIFY.
    TacEditWnd::Init(AHandle, ASkinData, ASkinManager, SkinSection, Repaint);
    HotColumn = -1;
    if (HWND header = FindWindowExW(AHandle, nullptr, L"SysHeader32", nullptr)) HookHeader(header);
}

void TacListViewWnd::HookHeader(HWND Header) {
    // Only one header is hooked at a time, so any earlier one is released before the new one.
    UnhookHeader();
    if (!Header) return;
    // Each header gets an instance of its own: one that a later subclass still calls may have been left behind.
    HeaderInstance = MakeObjectInstance(this, &TacListViewWnd::HeaderInstanceProc);
    HeaderHandle = Header;
    // The header stays a Unicode window: its column texts keep every character.
    OldHeaderProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(Header, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HeaderInstance)));
}

// Three cases. If the header or its old procedure is gone, the instance is only freed. If our
// procedure is still the top one, the old procedure goes back, the instance is freed and the
// header repaints in its own look. Otherwise the instance is handed to ForwardObjectInstance with
// the header and old procedure instead of being freed.
void TacListViewWnd::UnhookHeader() {
    if (HeaderInstance) {
        if (!HeaderHandle || !OldHeaderProc || !IsWindow(HeaderHandle)) {
            FreeObjectInstance(HeaderInstance);
        } else if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(HeaderHandle, GWLP_WNDPROC)) == HeaderInstance) {
            SetWindowLongPtrW(HeaderHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OldHeaderProc));
            FreeObjectInstance(HeaderInstance);
            InvalidateRect(HeaderHandle, nullptr, TRUE);
        } else {
            // A later subclass keeps our procedure as its previous one: it must go on passing the header's
            // messages down after the adapter is gone.
            ForwardObjectInstance(HeaderInstance, HeaderHandle, OldHeaderProc);
        }
    }
    // The fields are cleared in every case, including when nothing was hooked, so later calls see
    // no header.
    HeaderInstance = nullptr;
    HeaderHandle = nullptr;
    OldHeaderProc = nullptr;
}

// The colours the base stored move to OwnColor and OwnFontColor, and StdColor and StdFontColor
// take the list window's own background and text colours. RestoreStdParams can then give back both
// sets.
void TacListViewWnd::SaveStdParams() {
    TacEditWnd::SaveStdParams();
    OwnColor = StdColor;
    OwnFontColor = StdFontColor;
    StdColor = static_cast<TColor>(SendMessageW(CtrlHandle, LVM_GETBKCOLOR, 0, 0));
    StdFontColor = static_cast<TColor>(SendMessageW(CtrlHandle, LVM_GETTEXTCOLOR, 0, 0));
}

namespace {

struct TListColours {
    TColor Back, Text;
};

// Outside dialog mode and with a section, the colours are the section's background and normal font
// colour. Otherwise they are the system window colours converted to RGB, since the list messages
// take plain colour values.
TListColours ListColoursOf(const TsGeneralData* Section, bool DlgMode) {
    if (!DlgMode && Section)
        return {Section->Color, Section->FontColor[0]};
    return {ColorToRGB(clWindow), ColorToRGB(clWindowText)};
}

// Common controls before version 6 do not know LVM_GETVIEW and answer it with 0, the value of the icon view; a
// program without a manifest asking for version 6 gets such a list on Windows.
bool CommonControlsKnowViews(HWND Wnd) {
    // The module that registered the window class is asked for DllGetVersion. A module without it,
    // a failing call or a major version below 6 all count as not knowing views.
    auto module = reinterpret_cast<HMODULE>(GetClassLongPtrW(Wnd, GCLP_HMODULE));
    using TDllGetVersion = HRESULT(CALLBACK*)(DLLVERSIONINFO*);
    auto getVersion = module ? reinterpret_cast<TDllGetVersion>(GetProcAddress(module, "DllGetVersion")) : nullptr;
    DLLVERSIONINFO info{};
    info.cbSize = sizeof info;
    return getVersion && SUCCEEDED(getVersion(&info)) && info.dwMajorVersion >= 6;
}

}  // namespace

// True when the list's background, text background and text colour equal the wanted ones. When
// there is an owner control and a section, the owner's Color must also equal the skin background
// (unless it has a custom colour), and its font colour must equal the section's hot font colour
// (unless it has a custom font). WndProc uses this on WM_PAINT to notice colours the program
// changed.
bool TacListViewWnd::HasSkinColours() const {
    const TsGeneralData* section = Section();
    TListColours wanted = ListColoursOf(section, DlgMode);
    if (static_cast<TColor>(SendMessageW(CtrlHandle, LVM_GETBKCOLOR, 0, 0)) != wanted.Back ||
        static_cast<TColor>(SendMessageW(CtrlHandle, LVM_GETTEXTBKCOLOR, 0, 0)) != wanted.Back ||
        static_cast<TColor>(SendMessageW(CtrlHandle, LVM_GETTEXTCOLOR, 0, 0)) != wanted.Text)
        return false;
    TControl* owner = SkinData->OwnerControl();
    if (!owner || !section)
        return true;
    if (!SkinData->CustomColor() && GetBGColor(SkinData, SkinData->ControlIsActive(), CtrlHandle) != owner->Color())
        return false;
    return SkinData->CustomFont() || section->HotFontColor[0] == owner->Font()->Color();
}

void TacListViewWnd::SetSkinParams() {
    TacEditWnd::SetSkinParams();
    TListColours colours = ListColoursOf(Section(), DlgMode);
    TColor back = colours.Back, text = colours.Text;
    SendMessageW(CtrlHandle, LVM_SETBKCOLOR, 0, back);
    // The text background is set to the same colour, so item texts are not drawn on boxes of
    // another colour.
    SendMessageW(CtrlHandle, LVM_SETTEXTBKCOLOR, 0, back);
    SendMessageW(CtrlHandle, LVM_SETTEXTCOLOR, 0, text);
}

void TacListViewWnd::RestoreStdParams() {
    if (IsWindow(CtrlHandle)) {
        // The text colour is always given back, with the system text colour when none was saved.
        // The background is given back only when one was saved.
        SendMessageW(CtrlHandle, LVM_SETTEXTCOLOR, 0, StdFontColor == clNone ? ColorToRGB(clWindowText) : StdFontColor);
        if (StdColor != clNone) {
            SendMessageW(CtrlHandle, LVM_SETBKCOLOR, 0, StdColor);
            SendMessageW(CtrlHandle, LVM_SETTEXTBKCOLOR, 0, StdColor);
        }
    }
    UnhookHeader();
    TControl* owner = SkinData ? SkinData->OwnerControl() : nullptr;
    // The control's Color and font colour go back to its own from before the skin (the skin set them to the
    // section's); the window's list colours were restored above.
    if (owner && !owner->Destroying()) {
        // The owner's own colours are swapped in only for the base restore. Afterwards the fields
        // hold the window's list colours again. Without a live owner, the base restore runs with
        // the list colours in the fields.
        TColor keepColor = StdColor, keepFont = StdFontColor;
        StdColor = OwnColor;
        StdFontColor = OwnFontColor;
        TacEditWnd::RestoreStdParams();
        StdColor = keepColor;
        StdFontColor = keepFont;
    } else {
        TacEditWnd::RestoreStdParams();
    }
}

// Returns 0 for icon, 1 for small icon, 2 for list and 3 for report view. Whether the controls
// know views is found out once and cached, with -1 meaning not yet asked.
int TacListViewWnd::ViewStyle() const {
    // With version 6 the view may differ from the style (LVM_SETVIEW); before it the style is all there is.
    if (FKnowsViews < 0)
        FKnowsViews = CommonControlsKnowViews(CtrlHandle) ? 1 : 0;
    // -1 matches no case, so the old controls go straight to the style bits. A view answer outside
    // the four cases, such as the tile view, also falls to the style bits.
    LRESULT view = FKnowsViews ? SendMessageW(CtrlHandle, LVM_GETVIEW, 0, 0) : -1;
    switch (view) {
        case LV_VIEW_ICON:
            return 0;
        case LV_VIEW_SMALLICON:
            return 1;
        case LV_VIEW_LIST:
            return 2;
        case LV_VIEW_DETAILS:
            return 3;
        default:
            break;
    }
    switch (GetWindowLongW(CtrlHandle, GWL_STYLE) & LVS_TYPEMASK) {
        case LVS_SMALLICON:
            return 1;
        case LVS_LIST:
            return 2;
        case LVS_REPORT:
            return 3;
        default:
            return 0;
    }
}

// The header scrolls with the list, so the pixel offset is read from where the header's first item
// stands in the list's client area. For example, a header window at x = -120 with item 0 at 0
// gives an offset of 120. Without a header, or when item 0 has no rectangle, the horizontal bar's
// position is used.
int TacListViewWnd::ScrollOffsetX() const {
    SCROLLINFO si = {sizeof si, SIF_POS};
    // The bar's position may already have been moved by the drag; the header shows where the list stands.
    if (HeaderHandle) {
        RECT hr;
        if (SendMessageW(HeaderHandle, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&hr))) {
            RECT wr;
            GetWindowRect(HeaderHandle, &wr);
            POINT p = {wr.left, wr.top};
            ScreenToClient(CtrlHandle, &p);
            return -(p.x + hr.left);
        }
    }
    GetScrollInfo(CtrlHandle, SB_HORZ, &si);
    return si.nPos;
}

// Takes a point in header client coordinates and returns the column under it, or -1 when there is
// no header or the point is not on an item.
int TacListViewWnd::ColumnAt(int X, int Y) const {
    if (!HeaderHandle) return -1;
    HDHITTESTINFO hit = {};
    hit.pt = {X, Y};
    int item = static_cast<int>(SendMessageW(HeaderHandle, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    return (hit.flags & HHT_ONHEADER) ? item : -1;
}

// The header is invalidated only on a real change and without erasing, since PaintHeader covers
// its whole client.
void TacListViewWnd::SetHotColumn(int Column) {
    if (Column == HotColumn) return;
    HotColumn = Column;
    InvalidateRect(HeaderHandle, nullptr, FALSE);
}

// Paints only in report view with a visible header. Each cell is painted with the skin section
// into a 24-bit bitmap in state 2 when pressed, 1 when hot and 0 otherwise, then its text and sort
// glyph are added, and the whole bitmap is copied to DC in one step. Texts are inset 6 px on each
// side, keep the header's font and alignment, and are cut at 260 characters.
void TacListViewWnd::PaintHeader(HDC DC) {
    if (!HeaderHandle || !IsWindowVisible(HeaderHandle) || ViewStyle() != 3) return;
    TsSkinManager* manager = SkinData ? SkinData->SkinManager() : nullptr;
    std::string sectionName;
    int section = HeaderSectionIndex(manager, sectionName);
    RECT cr;
    GetClientRect(HeaderHandle, &cr);
    if (!manager || section < 0 || cr.right <= 0 || cr.bottom <= 0) return;
    auto bmp = CreateBmp24(cr.right, cr.bottom);
    HDC mdc = bmp->Canvas()->Handle();
    TCacheInfo none;
    int count = static_cast<int>(SendMessageW(HeaderHandle, HDM_GETITEMCOUNT, 0, 0));
    // A failing item count comes back as -1, which gives an empty order and no cells. With
    // HDS_FULLDRAG the display order replaces index order, which changes only the sequence of
    // painting, since each cell is drawn at its own rectangle.
    std::vector<int> order(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
    if (count > 0 && (GetWindowLongW(HeaderHandle, GWL_STYLE) & HDS_FULLDRAG))
        SendMessageW(HeaderHandle, HDM_GETORDERARRAY, count, reinterpret_cast<LPARAM>(order.data()));
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(HeaderHandle, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(mdc, font) : nullptr;
    SetBkMode(mdc, TRANSPARENT);
    int right = 0;
    for (int index : order) {
        RECT r;
        if (!SendMessageW(HeaderHandle, HDM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r))) continue;
        TRect cell(r.left, r.top, r.right, r.bottom);
        right = std::max<int>(right, r.right);
        int state = index == PressedColumn ? 2 : index == HotColumn ? 1 : 0;
        PaintSkinItem(section, "", none, -1, -1, manager, bmp.get(), TPoint(0, 0), cell, state, true);
        wchar_t text[260] = {};
        HDITEMW item = {};
        item.mask = HDI_FORMAT | HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = static_cast<int>(std::size(text));
        SendMessageW(HeaderHandle, HDM_GETITEMW, index, reinterpret_cast<LPARAM>(&item));
        const TsGeneralData& s = manager->Sections[static_cast<size_t>(section)];
        SetTextColor(mdc, state ? s.HotFontColor[0] : s.FontColor[0]);
        RECT tr = {cell.left + 6, cell.top, cell.right - 6, cell.bottom};
        UINT align = (item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                     : (item.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                                  : DT_LEFT;
        // 14 px are kept free for the sort glyph, so the ellipsis stops before it.
        if (item.fmt & (HDF_SORTUP | HDF_SORTDOWN)) tr.right -= 14;
        DrawTextW(mdc, text, -1, &tr, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        if (item.fmt & HDF_SORTUP)
            PaintSortGlyph(mdc, cell, true, manager);
        else if (item.fmt & HDF_SORTDOWN)
            PaintSortGlyph(mdc, cell, false, manager);
    }
    // The area right of the last column is painted as an empty normal cell. For example, columns
    // ending at 300 in a 450 px header give a strip from 300 to 450.
    if (right < cr.right)
        PaintSkinItem(section, "", none, -1, -1, manager, bmp.get(), TPoint(0, 0), TRect(right, 0, cr.right, cr.bottom),
                      0, true);
    if (oldFont) SelectObject(mdc, oldFont);
    BitBlt(DC, 0, 0, cr.right, cr.bottom, mdc, 0, 0, SRCCOPY);
}

// WM_MOUSELEAVE is asked for once per stay on the header. The flag is reset on that message, so
// the next move asks again.
void TacListViewWnd::TrackHotColumn(int X, int Y) {
    SetHotColumn(ColumnAt(X, Y));
    if (!FHeaderLeaveTracked && HeaderHandle) {
        TRACKMOUSEEVENT t = {sizeof t, TME_LEAVE, HeaderHandle, 0};
        FHeaderLeaveTracked = TrackMouseEvent(&t) != 0;
    }
}

LRESULT CALLBACK TacListViewWnd::HeaderInstanceProc(void* Object, UINT Msg, WPARAM WParam, LPARAM LParam) {
    auto* self = static_cast<TacListViewWnd*>(Object);
    // The header's messages are calls into the adapter as much as the list's own.
    TacInCall call(self);
    // An exception goes to the application's handler, and the message still reaches the header's
    // old procedure so the header gets an answer. The answer is 0 once the old procedure has been
    // dropped.
    try {
        return self->HeaderWndProc(Msg, WParam, LParam);
    } catch (const std::exception& e) {
        HandleApplicationException(e);
        return self->OldHeaderProc ? CallWindowProcW(self->OldHeaderProc, self->HeaderHandle, Msg, WParam, LParam) : 0;
    }
}

LRESULT TacListViewWnd::HeaderWndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    // Local copies are taken because WM_NCDESTROY clears the fields before the message is passed
    // on. The instance itself is left for UnhookHeader, which frees it when it finds no header
    // handle.
    HWND header = HeaderHandle;
    WNDPROC old = OldHeaderProc;
    if (Msg == WM_NCDESTROY) {
        SetWindowLongPtrW(header, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        HeaderHandle = nullptr;
        OldHeaderProc = nullptr;
        return CallWindowProcW(old, header, Msg, WParam, LParam);
    }
    // Outside report view, or when the adapter does not paint, the header runs entirely on its own
    // procedure.
    bool skinned = PaintsSkinned() && ViewStyle() == 3;
    if (!skinned) return CallWindowProcW(old, header, Msg, WParam, LParam);
    bool buttons = (GetWindowLongW(header, GWL_STYLE) & HDS_BUTTONS) != 0;
    switch (Msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // A DC passed in WParam is painted into directly, without BeginPaint.
            HDC dc = WParam ? reinterpret_cast<HDC>(WParam) : BeginPaint(header, &ps);
            PaintHeader(dc);
            if (!WParam) EndPaint(header, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            PaintHeader(reinterpret_cast<HDC>(WParam));
            return 0;
        // Erasing is skipped because PaintHeader fills every pixel, including the strip after the
        // last column.
        case WM_ERASEBKGND:
            return 0;
        case WM_WINDOWPOSCHANGED: {
            LRESULT r = CallWindowProcW(old, header, Msg, WParam, LParam);
            // The list's frame is repainted after the header moves or changes size.
            RepaintFrame();
            return r;
        }
        case WM_NCHITTEST:
            // Hot and pressed states are kept only for a header with HDS_BUTTONS. Hit tests come
            // in screen coordinates and are converted before the column is looked up.
            if (buttons) {
                POINT p = {GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
                ScreenToClient(header, &p);
                TrackHotColumn(p.x, p.y);
            }
            break;
        case WM_MOUSEMOVE:
            if (buttons) TrackHotColumn(GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam));
            break;
        case WM_MOUSELEAVE:
            FHeaderLeaveTracked = false;
            SetHotColumn(-1);
            break;
        case WM_LBUTTONDOWN:
            if (buttons) {
                PressedColumn = ColumnAt(GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam));
                InvalidateRect(header, nullptr, FALSE);
            }
            break;
        // A release or a lost capture clears the pressed column, and the header is repainted only
        // if one was pressed. These messages still go on to the header's own procedure.
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            if (PressedColumn >= 0) {
                PressedColumn = -1;
                InvalidateRect(header, nullptr, FALSE);
            }
            break;
        default:
            break;
    }
    return CallWindowProcW(old, header, Msg, WParam, LParam);
}

// Positions are in the units the bars use. In report view, vertical is the top row index and
// horizontal is the pixel offset read from the header. Otherwise the position comes from the
// skinned bar's copy, or from the system bar when there is no skinned bar.
int TacListViewWnd::ListPosition(bool Vertical, bool Report) const {
    if (Report && Vertical) return static_cast<int>(SendMessageW(CtrlHandle, LVM_GETTOPINDEX, 0, 0));
    if (Report && HeaderHandle) return ScrollOffsetX();
    // The window's own position may already be the one the drag asks for: the skinned bar's copy is from before.
    if (TacScrollBar* bar = Bar(Vertical ? SB_VERT : SB_HORZ)) return bar->ScrollInfo.nPos;
    SCROLLINFO si = {sizeof si, SIF_POS};
    GetScrollInfo(CtrlHandle, Vertical ? SB_VERT : SB_HORZ, &si);
    return si.nPos;
}

// Returns true when the message is fully handled. SB_THUMBPOSITION after a drag is swallowed, and
// SB_THUMBTRACK and the SB_ENDSCROLL that closes a drag are turned into LVM_SCROLL calls by the
// difference between the last and the new position.
bool TacListViewWnd::TrackThumb(TMessage& Message, bool Report) {
    bool vertical = Message.Msg == WM_VSCROLL;
    int code = LOWORD(Message.WParam);
    bool& tracking = vertical ? FTrackingV : FTrackingH;
    int& last = vertical ? FLastTrackV : FLastTrackH;
    if (code == SB_THUMBPOSITION && tracking) {
        // The drag has scrolled there already.
        Message.Result = 0;
        return true;
    }
    if (code != SB_THUMBTRACK && !(code == SB_ENDSCROLL && tracking)) return false;
    // The list scrolls itself by the thumb's moves: a list view reads the track position only from the system's
    // own bar, which the skinned one replaces.
    int barIndex = vertical ? SB_VERT : SB_HORZ;
    SCROLLINFO si = {sizeof si, SIF_ALL};
    GetScrollInfo(CtrlHandle, barIndex, &si);
    // The last position whose page still fits. For example, nMin 0, nMax 99 and nPage 10 give 90.
    int lastPage = std::max(si.nMin, si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0));
    int from = tracking ? last : ListPosition(vertical, Report);
    int to;
    if (code == SB_THUMBTRACK)
        to = std::clamp(si.nMax > 0xFFFF ? si.nPos : static_cast<int>(HIWORD(Message.WParam)), si.nMin, lastPage);
    else
        to = si.nPos + static_cast<int>(si.nPage) > si.nMax ? lastPage : si.nPos;
    if (to != from) {
        if (vertical)
            SendMessageW(CtrlHandle, LVM_SCROLL, 0, (to - from) * StepOf(CtrlHandle, Report));
        else
            SendMessageW(CtrlHandle, LVM_SCROLL, to - from, 0);
    }
    // The position is read back after scrolling, so the next step starts from where the list
    // really is.
    if (Report) {
        last = ListPosition(vertical, true);
    } else {
        GetScrollInfo(CtrlHandle, barIndex, &si);
        last = si.nPos;
    }
    // Tracking lasts until a message other than SB_THUMBTRACK arrives. The bars are repainted only
    // once the drag ends.
    tracking = code == SB_THUMBTRACK;
    if (!tracking) RepaintBars();
    Message.Result = 0;
    return true;
}

void TacListViewWnd::WndProc(TMessage& Message) {
    if (!PaintsSkinned()) {
        TacEditWnd::WndProc(Message);
        return;
    }
    bool report = ViewStyle() == 3;
    switch (Message.Msg) {
        case WM_HSCROLL:
        case WM_VSCROLL:
            if (TrackThumb(Message, report)) return;
            break;
        case WM_PAINT:
            // The skin's colours are put back where the program changed them; otherwise the kept picture stays.
            if (!ParamsChanged || !HasSkinColours()) SetSkinParams();
            break;
        default:
            if (Message.Msg == SM_QUORVEXCMD) {
                switch (SkinCmdOf(Message.WParam)) {
                    case scRefresh:
                        // A refresh for this adapter's manager also redraws the header at once, so
                        // it takes the new skin together with the list.
                        if (reinterpret_cast<TsSkinManager*>(Message.LParam) == SkinManager) {
                            TacEditWnd::WndProc(Message);
                            if (HeaderHandle)
                                RedrawWindow(HeaderHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
                            return;
                        }
                        break;
                    case scGetSkinIndex:
                        Message.Result = SkinData->SkinIndex + 1;
                        return;
                    default:
                        break;
                }
            }
            break;
    }
    TacEditWnd::WndProc(Message);
    // The adapter may have been destroyed or given back while the base handled the message, so the
    // work after it stops.
    if (Destroyed || !PaintsSkinned()) return;
    switch (Message.Msg) {
        case WM_PRINT:
            // The header is a child window and is not part of the printed picture. It is painted
            // at its offset from the list window's top-left corner, clipped to its size, and the
            // DC's origin and clip are put back afterwards.
            if (report && HeaderHandle && IsWindowVisible(HeaderHandle)) {
                HDC dc = reinterpret_cast<HDC>(Message.WParam);
                RECT wr, hr;
                GetWindowRect(CtrlHandle, &wr);
                GetWindowRect(HeaderHandle, &hr);
                int saved = SaveDC(dc);
                POINT org;
                GetViewportOrgEx(dc, &org);
                SetViewportOrgEx(dc, org.x + hr.left - wr.left, org.y + hr.top - wr.top, nullptr);
                IntersectClipRect(dc, 0, 0, hr.right - hr.left, hr.bottom - hr.top);
                PaintHeader(dc);
                RestoreDC(dc, saved);
            }
            break;
        case LVM_INSERTITEM_A:
        case LVM_INSERTITEMW:
            // Inserted items change the bars' range. The bars are repainted unless a full repaint
            // is already pending.
            if (!SkinData->NeedsRepaint()) RepaintBars();
            break;
        case WM_LBUTTONUP:
            if (GetCapture() == CtrlHandle) ReleaseCapture();
            break;
        case WM_PARENTNOTIFY:
            // A header created later, for example on a switch to report view, is hooked. The
            // hooked header is unhooked when it is destroyed. The child is recognised by its class
            // name, compared without regard to case.
            if (LOWORD(Message.WParam) == WM_CREATE || LOWORD(Message.WParam) == WM_DESTROY) {
                wchar_t cls[32] = {};
                HWND child = reinterpret_cast<HWND>(Message.LParam);
                GetClassNameW(child, cls, 32);
                if (lstrcmpiW(cls, L"SysHeader32") == 0) {
                    if (LOWORD(Message.WParam) == WM_CREATE)
                        HookHeader(child);
                    else if (child == HeaderHandle)
                        UnhookHeader();
                }
            }
            break;
        default:
            break;
    }
}
