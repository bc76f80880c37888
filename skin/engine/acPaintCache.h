#pragma once
// What the section painter keeps between paints on the thread that paints: work bitmaps grown to the largest area
// asked, and the pictures only the system makes (a HALFTONE stretch, a triangle gradient) kept by what they show
// and their size, so that a repaint of the same size is a copy. Both have a bound and are given back when a skin
// changes or goes.
#include "classlib/visual/Graphics.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// The largest work bitmap kept between paints: a 4K screen. A larger one is made for the paint and freed after it.
constexpr long long acMaxKeptWorkPixels = 3840LL * 2160;
// The pixels of kept system pictures a thread holds at most (24-bit, about 48 MB); the least recently used go
// first, and a picture larger than this is not kept.
constexpr long long acMaxKeptPicturePixels = 16LL * 1024 * 1024;
// And at most this many of them, so that finding one stays cheap for the many small controls.
constexpr size_t acMaxKeptPictures = 64;

// The work bitmaps of a paint: slot 0 holds a section's own picture before it is blended over its parent's.
enum TacWorkSlot { wsOwnPicture, wsSlotCount };

// A 24-bit work bitmap of at least Width x Height pixels whose area from (0, 0) is white, held for one paint:
// the thread's kept one when it fits the bound and is not in use already, otherwise one of its own (always for
// less than 2 x 2 pixels, which the pixel loops leave alone).
class TacWorkBitmap {
public:
    TacWorkBitmap(TacWorkSlot Slot, int Width, int Height);
    ~TacWorkBitmap();
    TacWorkBitmap(const TacWorkBitmap&) = delete;
    TacWorkBitmap& operator=(const TacWorkBitmap&) = delete;
    TBitmap* Bitmap() const { return FBitmap; }

private:
    TacWorkSlot FSlot;
    TBitmap* FBitmap = nullptr;
    std::unique_ptr<TBitmap> FOwn;  // when the kept one cannot serve
};

// What a kept picture shows: its kind and the numbers that decide its pixels (source bitmap and area, colours).
struct TacPictureKey {
    int Kind = 0;
    uintptr_t Values[7] = {};
    bool operator==(const TacPictureKey& o) const;
};
constexpr int pkStretched = 1, pkTriangles = 2;

// The kept W x H picture Key names, made by Make into a new white 24-bit bitmap of that size the first time;
// nil when a picture of that size cannot be kept (then the caller paints without it).
TBitmap* acKeptPicture(const TacPictureKey& Key, int W, int H, const std::function<void(TBitmap*)>& Make);

// The kept picture of SW x SH pixels from (SX, SY) of Source stretched in HALFTONE mode to DW x DH pixels, made
// the first time; nil when a picture of that size is not kept.
TBitmap* acStretchedPicture(TBitmap* Source, int SX, int SY, int SW, int SH, int DW, int DH);

// StretchBlt in HALFTONE mode of SW x SH pixels from (SX, SY) of Source to DW x DH pixels at (DX, DY) of DC:
// the stretched picture is made once per source area and size and copied afterwards.
void acStretchHalftone(HDC DC, int DX, int DY, int DW, int DH, TBitmap* Source, int SX, int SY, int SW, int SH);

// Gives back every kept work bitmap and picture of this thread; the other threads give theirs back before their
// next paint. A bitmap in use is freed when its paint ends.
void acReleasePaintCaches();

// The pixels this thread keeps now (work bitmaps and pictures), for the benchmarks and tests.
long long acKeptPaintPixels();
