/*
 * Stands in for a virtual explorer tree in the skin tests. TVETColors and TVTHeader are
 * sub-objects that the tree owns, and the registration at the end publishes their colours, the
 * header's options and height, and the tree's two header events by name for form streaming. While
 * hoVisible is set, the tree reserves the header's height at the top of its non-client area,
 * inside the client edge. It paints the header there on WM_NCPAINT, and on WM_PRINT when
 * PRF_NONCLIENT is asked for, as three cells.
 */
#pragma once
// Another maker's virtual tree as a test double: the published names the virtual-tree adapter reads and writes
// (its colours, its header's options and height, and the header events it takes over).
#include <memory>

#include "classlib/runtime/FormResources.h"
#include "classlib/visual/Controls.h"
#include "skin/adapters/acEditWnd.h"

// A virtual tree of another maker: colours, a header with options and height, and the header events.
class TVETColors : public TPersistent {
    CLASS_INFO(TVETColors, TPersistent)
public:
    // These defaults are what a tree reports when no stream has set its colours.
    TColor Compressed = clBlue, File = clBlack, Folder = clNavy;
    TColor CompressedTextColor() const { return Compressed; }
    void SetCompressedTextColor(TColor v) { Compressed = v; }
    TColor FileTextColor() const { return File; }
    void SetFileTextColor(TColor v) { File = v; }
    TColor FolderTextColor() const { return Folder; }
    void SetFolderTextColor(TColor v) { Folder = v; }
};

enum THeaderOption { hoVisible, hoOwnerDraw, hoColumnResize };
using THeaderOptions = Set<THeaderOption>;

class TVTHeader : public TPersistent {
    CLASS_INFO(TVTHeader, TPersistent)
public:
    // A new header starts visible only, so a fresh tree reserves and paints its band without any
    // setup.
    THeaderOptions Opts = {hoVisible};
    THeaderOptions Options() const { return Opts; }
    void SetOptions(THeaderOptions v) { Opts = v; }
    // Height is always 20 and SetHeight drops its value, so a streamed Height changes neither the
    // reserved band nor the painted cells.
    int Height() const { return 20; }
    void SetHeight(int) {}
};

// Like the trees of its kind it keeps its header in its own non-client area, below the sunken edge, and paints it
// there itself: plain, or cell by cell through OnAdvancedHeaderDraw when the header is owner-drawn.
class TVirtualExplorerTree : public TCustomControl {
    CLASS_INFO(TVirtualExplorerTree, TCustomControl)
public:
    explicit TVirtualExplorerTree(TComponent* AOwner)
        : TCustomControl(AOwner), Colors(std::make_unique<TVETColors>()), Header(std::make_unique<TVTHeader>()) {}
    TVETColors* VETColors() const { return Colors.get(); }
    TVTHeader* GetHeader() const { return Header.get(); }
    TacAdvancedHeaderDrawEvent OnAdvancedHeaderDraw;
    TacHeaderDrawQueryElementsEvent OnHeaderDrawQueryElements;
    std::unique_ptr<TVETColors> Colors;
    std::unique_ptr<TVTHeader> Header;
    // Each cell is filled with this colour when the header is not owner-drawn or no
    // OnAdvancedHeaderDraw handler is set.
    static constexpr TColor PlainHeaderColor = 0x3C5A78;

protected:
    void CreateParams(TCreateParams& Params) override {
        TCustomControl::CreateParams(Params);
        // The client edge lies outside the client area, so the header band taken from the client's
        // top ends up inside the sunken edge.
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    }
    void Paint() override {
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(ClientRect());
    }
    void WndProc(TMessage& Message) override {
        // WM_PRINTCLIENT paints the client into the given DC and is not passed on to the base
        // procedure.
        if (Message.Msg == WM_PRINTCLIENT) {
            PaintWindow(reinterpret_cast<HDC>(Message.WParam));
            Message.Result = 0;
            return;
        }
        // The base procedure runs first, so the default WM_NCCALCSIZE has already taken off the
        // edge before the header's 20 pixels come off the client's top.
        TCustomControl::WndProc(Message);
        bool shown = Header->Opts.Contains(hoVisible);
        if (Message.Msg == WM_NCCALCSIZE && shown) {
            // The first rectangle of both forms of the message is the client's.
            reinterpret_cast<RECT*>(Message.LParam)->top += Header->Height();
        } else if (Message.Msg == WM_NCPAINT && shown) {
            // A window DC has its origin at the window's top-left, which is the origin PaintHeader
            // measures from. It is released right after painting.
            HDC dc = GetWindowDC(Handle());
            PaintHeader(dc);
            ReleaseDC(Handle(), dc);
        } else if (Message.Msg == WM_PRINT && (Message.LParam & PRF_NONCLIENT) && shown) {
            // The DC of WM_PRINT belongs to the caller, so it is painted into but not released.
            PaintHeader(reinterpret_cast<HDC>(Message.WParam));
        }
    }

private:
    void PaintHeader(HDC DC) {
        RECT wr, cr;
        GetWindowRect(Handle(), &wr);
        GetClientRect(Handle(), &cr);
        POINT origin = {0, 0};
        ::ClientToScreen(Handle(), &origin);
        // The client origin in window coordinates sets the band. For example, a 2-pixel edge gives
        // edge 2 and top 22, so with height 20 the band runs from y 2 to y 22 and spans the
        // client's width.
        int edge = origin.x - wr.left, top = origin.y - wr.top;
        TRect band(edge, top - Header->Height(), edge + cr.right, top);
        const char* texts[] = {"Name", "Size", ""};
        for (int i = 0; i < 3; ++i) {
            TacHeaderPaintInfo info;
            info.DC = DC;
            // The first two cells are 60 pixels wide and the third runs to the band's right end.
            // With band.left at 2, that gives cells 2–62, 62–122 and 122 to the right end.
            info.R = TRect(band.left + 60 * i, band.top, i < 2 ? band.left + 60 * (i + 1) : band.right, band.bottom);
            info.Text = texts[i];
            info.Font = Font();
            // The handler is called once per cell, and only when both hoOwnerDraw is set and a
            // handler is assigned.
            if (Header->Opts.Contains(hoOwnerDraw) && OnAdvancedHeaderDraw) {
                OnAdvancedHeaderDraw(this, info);
            } else {
                // A brush is created and deleted for each cell.
                HBRUSH brush = CreateSolidBrush(PlainHeaderColor);
                ::FillRect(DC, &info.R, brush);
                DeleteObject(brush);
            }
        }
    }
};

// An inline variable is initialized once for the program, so the three classes are registered once
// no matter how many files include this header. Its value only triggers the lambda.
inline const bool VirtualTreeDoublesRegistered = [] {
    RegisterFormClass<TVETColors>([](TFormClass<TVETColors>& c) {
        c.Color("CompressedTextColor", &TVETColors::CompressedTextColor, &TVETColors::SetCompressedTextColor);
        c.Color("FileTextColor", &TVETColors::FileTextColor, &TVETColors::SetFileTextColor);
        c.Color("FolderTextColor", &TVETColors::FolderTextColor, &TVETColors::SetFolderTextColor);
    });
    RegisterFormClass<TVTHeader>([](TFormClass<TVTHeader>& c) {
        // The names follow the enum's order: hoVisible, hoOwnerDraw, hoColumnResize.
        c.SetOf("Options", &TVTHeader::Options, &TVTHeader::SetOptions, {"hoVisible", "hoOwnerDraw", "hoColumnResize"});
        c.Integer("Height", &TVTHeader::Height, &TVTHeader::SetHeight);
    });
    RegisterFormClass<TVirtualExplorerTree>([](TFormClass<TVirtualExplorerTree>& c) {
        // Only getters are given for the two sub-objects, so streaming fills the objects the tree
        // already owns.
        c.Object("VETColors", &TVirtualExplorerTree::VETColors);
        c.Object("Header", &TVirtualExplorerTree::GetHeader);
        c.Event("OnAdvancedHeaderDraw", &TVirtualExplorerTree::OnAdvancedHeaderDraw);
        c.Event("OnHeaderDrawQueryElements", &TVirtualExplorerTree::OnHeaderDrawQueryElements);
    });
    return true;
}();
