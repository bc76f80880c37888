#include "acPaintCache.h"

#include "acFastPixels.h"
#include "sGraphUtils.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

bool TacPictureKey::operator==(const TacPictureKey& o) const {
    return Kind == o.Kind && std::equal(std::begin(Values), std::end(Values), std::begin(o.Values));
}

namespace {

// Raised by every release: a thread that finds its caches older gives them back before it paints.
std::atomic<unsigned> releases{0};

struct TKeptPicture {
    TacPictureKey Key;
    int W = 0, H = 0;
    std::unique_ptr<TBitmap> Bmp;
    unsigned long long LastUse = 0;
};

// One painting thread's kept bitmaps.
struct TThreadCaches {
    unsigned Release = releases.load();
    std::unique_ptr<TBitmap> Work[wsSlotCount];
    bool InUse[wsSlotCount] = {};
    bool DropWhenDone[wsSlotCount] = {};
    std::vector<TKeptPicture> Pictures;
    long long PicturePixels = 0;
    unsigned long long Clock = 0;

    void Drop() {
        for (int k = 0; k < wsSlotCount; ++k) {
            if (InUse[k])
                DropWhenDone[k] = true;  // its paint is still running: freed when the paint ends
            else
                Work[k].reset();
        }
        Pictures.clear();
        PicturePixels = 0;
    }
    void CatchUp() {
        unsigned now = releases.load();
        if (now != Release) {
            Drop();
            Release = now;
        }
    }
};

TThreadCaches& Caches() {
    static thread_local TThreadCaches caches;
    return caches;
}

long long Pixels(TBitmap* Bmp) { return Bmp ? static_cast<long long>(Bmp->Width()) * Bmp->Height() : 0; }

}  // namespace

TacWorkBitmap::TacWorkBitmap(TacWorkSlot Slot, int Width, int Height) : FSlot(Slot) {
    Width = std::max(Width, 0), Height = std::max(Height, 0);
    TThreadCaches& c = Caches();
    c.CatchUp();
    // A bitmap narrower or lower than 2 pixels is too small for the pixel loops, and must stay so: a larger kept
    // one would let them paint what the exact one leaves.
    if (c.InUse[Slot] || Width < 2 || Height < 2 || static_cast<long long>(Width) * Height > acMaxKeptWorkPixels) {
        FOwn = CreateBmp24(Width, Height);
        FBitmap = FOwn.get();
        return;
    }
    std::unique_ptr<TBitmap>& kept = c.Work[Slot];
    if (kept && kept->Width() >= Width && kept->Height() >= Height) {
        // What the last paint left is made white again, as a new bitmap would be.
        TacPixelRows rows;
        if (Width > 0 && Height > 0 && AttachRows(kept.get(), 3, rows))
            for (int y = 0; y < Height; ++y)
                std::memset(rows.At(0, y), 0xFF, static_cast<size_t>(Width) * 3);
    } else {
        // Grown to hold the largest width and height asked so far, within the bound.
        int w = std::max(Width, kept ? kept->Width() : 0), h = std::max(Height, kept ? kept->Height() : 0);
        if (static_cast<long long>(w) * h > acMaxKeptWorkPixels)
            w = Width, h = Height;
        kept.reset();
        kept = CreateBmp24(w, h);
    }
    c.InUse[Slot] = true;
    FBitmap = kept.get();
}

TacWorkBitmap::~TacWorkBitmap() {
    if (FOwn)
        return;
    TThreadCaches& c = Caches();
    c.InUse[FSlot] = false;
    if (c.DropWhenDone[FSlot]) {
        c.DropWhenDone[FSlot] = false;
        c.Work[FSlot].reset();
    }
}

TBitmap* acKeptPicture(const TacPictureKey& Key, int W, int H, const std::function<void(TBitmap*)>& Make) {
    const long long pixels = static_cast<long long>(W) * H;
    if (W < 1 || H < 1 || pixels > acMaxKeptPicturePixels)
        return nullptr;
    TThreadCaches& c = Caches();
    c.CatchUp();
    ++c.Clock;
    for (TKeptPicture& p : c.Pictures)
        if (p.W == W && p.H == H && p.Key == Key) {
            p.LastUse = c.Clock;
            return p.Bmp.get();
        }
    // Room for the new picture: the least recently used go first.
    while (!c.Pictures.empty() &&
           (c.PicturePixels + pixels > acMaxKeptPicturePixels || c.Pictures.size() >= acMaxKeptPictures)) {
        auto oldest =
            std::min_element(c.Pictures.begin(), c.Pictures.end(),
                             [](const TKeptPicture& a, const TKeptPicture& b) { return a.LastUse < b.LastUse; });
        c.PicturePixels -= Pixels(oldest->Bmp.get());
        c.Pictures.erase(oldest);
    }
    TKeptPicture p;
    p.Key = Key;
    p.W = W;
    p.H = H;
    p.Bmp = CreateBmp24(W, H);
    p.LastUse = c.Clock;
    Make(p.Bmp.get());
    GdiFlush();
    c.PicturePixels += pixels;
    c.Pictures.push_back(std::move(p));
    return c.Pictures.back().Bmp.get();
}

namespace {

void StretchHalftone(HDC DC, int DX, int DY, int DW, int DH, TBitmap* Source, int SX, int SY, int SW, int SH) {
    int old = SetStretchBltMode(DC, HALFTONE);
    SetBrushOrgEx(DC, 0, 0, nullptr);
    StretchBlt(DC, DX, DY, DW, DH, Source->Canvas()->Handle(), SX, SY, SW, SH, SRCCOPY);
    SetStretchBltMode(DC, old);
}

}  // namespace

TBitmap* acStretchedPicture(TBitmap* Source, int SX, int SY, int SW, int SH, int DW, int DH) {
    if (!Source || DW <= 0 || DH <= 0)
        return nullptr;
    TacPictureKey key;
    key.Kind = pkStretched;
    const uintptr_t values[5] = {reinterpret_cast<uintptr_t>(Source), static_cast<uintptr_t>(SX),
                                 static_cast<uintptr_t>(SY), static_cast<uintptr_t>(SW), static_cast<uintptr_t>(SH)};
    std::copy(std::begin(values), std::end(values), key.Values);
    return acKeptPicture(key, DW, DH, [&](TBitmap* Bmp) {
        StretchHalftone(Bmp->Canvas()->Handle(), 0, 0, DW, DH, Source, SX, SY, SW, SH);
    });
}

void acStretchHalftone(HDC DC, int DX, int DY, int DW, int DH, TBitmap* Source, int SX, int SY, int SW, int SH) {
    TBitmap* picture = acStretchedPicture(Source, SX, SY, SW, SH, DW, DH);
    if (!picture) {
        StretchHalftone(DC, DX, DY, DW, DH, Source, SX, SY, SW, SH);
        return;
    }
    SetBrushOrgEx(DC, 0, 0, nullptr);  // as the stretch leaves the DC
    BitBlt(DC, DX, DY, DW, DH, picture->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void acReleasePaintCaches() {
    ++releases;
    Caches().CatchUp();
}

long long acKeptPaintPixels() {
    TThreadCaches& c = Caches();
    long long n = c.PicturePixels;
    for (const auto& w : c.Work)
        n += Pixels(w.get());
    return n;
}
