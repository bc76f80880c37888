// Section painting on a skin made for pixel checks: each kind of background, the texture layouts, gradients and
// their mixing, transparency over a known parent, the frame, the corner images, parts, regions and the disabled
// look.
#include "PaintSkinSamples.h"
#include "PixelLoopLevels.h"
#include "PixelTestUtils.h"
#include "SkinManagerFixtures.h"

#include "skin/engine/acFastPixels.h"
#include "skin/engine/acPaintCache.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sGradient.h"
#include "skin/engine/sGraphUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace PaintSkin;

namespace {

TColor C(SampleColor c) { return static_cast<TColor>(c); }
int Chan(SampleColor c, int shift) { return (c >> shift) & 0xFF; }
// The colour whose every byte is f(byte of a, byte of b).
template <class F>
TColor PerByte(SampleColor a, SampleColor b, F f) {
    return RGBc(f(Chan(a, 0), Chan(b, 0)), f(Chan(a, 8), Chan(b, 8)), f(Chan(a, 16), Chan(b, 16)));
}
// (a * w + b * (255 - w) + 127) shr 8, the blend of rectangles.
TColor Blend(SampleColor a, SampleColor b, int w) {
    return PerByte(a, b, [w](int x, int y) { return (x * w + y * (255 - w) + 127) >> 8; });
}
// Round(a * p / 100 + b * (1 - p / 100)), ties to even.
TColor Percent(SampleColor a, SampleColor b, int p) {
    return PerByte(a, b, [p](int x, int y) { return static_cast<int>(RoundDiv(x * p + y * (100 - p), 100)); });
}

class SectionPaint : public ::testing::Test {
protected:
    void SetUp() override {
        Manager = ManagerOn(Dir.Path());
        Manager->SetSkinName("PAINT");
        ASSERT_TRUE(Manager->SkinData()->Active);
    }
    int Index(const char* Section) const { return Manager->GetSkinIndex(Section); }
    // The section painted into a fresh W x H bitmap (grey 0x404040 before) with no background known.
    std::unique_ptr<TBitmap> Paint(const char* Section, int State = 0, int W = 40, int H = 30,
                                   const TCacheInfo& Ci = TCacheInfo(), TPoint Offset = TPoint(0, 0)) {
        auto bmp = MakeBmp(W, H, RGBc(0x40, 0x40, 0x40));
        PaintSkinItem(Index(Section), Section, Ci, -1, -1, Manager.get(), bmp.get(), Offset, TRect(0, 0, W, H), State);
        return bmp;
    }
    SampleSkinDir Dir{MakePaintSkin()};
    std::unique_ptr<TsSkinManager> Manager;
};

TEST_F(SectionPaint, ASolidSectionTakesItsColourAndItsHotColour) {
    auto normal = Paint("SOLID");
    EXPECT_EQ(CountColor(normal.get(), C(Solid)), 40 * 30);
    auto hot = Paint("SOLID", 1);
    EXPECT_EQ(CountColor(hot.get(), C(SolidHot)), 40 * 30);
    auto pressed = Paint("SOLID", 2);
    EXPECT_EQ(CountColor(pressed.get(), C(SolidHot)), 40 * 30);
    // A colour given to the background painter wins over texture and gradient.
    auto bmp = MakeBmp(10, 10);
    PaintSkinBackground(Index("MIXED"), "MIXED", TCacheInfo(), clRed, -1, -1, Manager.get(), bmp.get(), TPoint(),
                        TRect(0, 0, 10, 10), false);
    EXPECT_EQ(CountColor(bmp.get(), clRed), 100);
}

TEST_F(SectionPaint, TexturesAreTiledOrStretchedByTheirDrawMode) {
    auto flat = Paint("TEXTURE");
    EXPECT_EQ(CountColor(flat.get(), C(Tex)), 40 * 30);
    // Tiles of 8 x 8 from the top-left corner: four columns of A, four of B, and so on; the last tile cut.
    auto tiled = Paint("TILED");
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(Px(tiled.get(), x, 13), C(x % 8 < 4 ? TwoA : TwoB)) << x;
    EXPECT_EQ(CountColor(tiled.get(), C(TwoA)), 20 * 30);
    // Stretched over all of R: the left half A, the right half B (HALFTONE mixes only near the middle).
    auto stretched = Paint("STRETCHED");
    EXPECT_EQ(Px(stretched.get(), 3, 15), C(TwoA));
    EXPECT_EQ(Px(stretched.get(), 36, 15), C(TwoB));
    EXPECT_GT(CountColor(stretched.get(), C(TwoA)), 30 * 10);
    EXPECT_GT(CountColor(stretched.get(), C(TwoB)), 30 * 10);
}

TEST_F(SectionPaint, GradientsRunFromTheirFirstColourToTheirLast) {
    auto bmp = Paint("GRADIENT");
    EXPECT_EQ(CountColor(bmp.get(), C(GradTop)), 40);
    EXPECT_EQ(Px(bmp.get(), 0, 0), C(GradTop));
    EXPECT_EQ(Px(bmp.get(), 39, 29), C(GradBottom));
    // Half-way down the colour lies half-way between.
    TColor middle = Px(bmp.get(), 20, 15);
    EXPECT_NEAR(middle & 0xFF, 127, 10);
    EXPECT_NEAR((middle >> 16) & 0xFF, 127, 10);
}

TEST_F(SectionPaint, ImageAndGradientMixByTheImagesShareAndTheColourTakesTheRest) {
    // 50 percent texture and 50 percent gradient: the gradient blended over the texture with weight 127.
    auto mixed = Paint("MIXED");
    EXPECT_EQ(CountColor(mixed.get(), Blend(Tex, GradFlat, 127)), 40 * 30);
    // A gradient of columns: each column's colour as the gradient painter gives it, over the texture alike.
    auto columns = Paint("MIXEDCOLUMNS");
    auto gradient = MakeBmp(40, 2);
    PaintGradient(gradient.get(), TRect(0, 0, 40, 2), Manager->Sections[Index("MIXEDCOLUMNS")].GradientArray);
    for (int x = 0; x < 40; ++x)
        for (int y : {0, 17, 29})
            EXPECT_EQ(Px(columns.get(), x, y), Blend(Tex, static_cast<SampleColor>(Px(gradient.get(), x, 0)), 127))
                << x << "," << y;
    // 40 percent texture, nothing else: the colour gets the other 60 percent, right and bottom edges included.
    auto partial = Paint("PARTIAL");
    EXPECT_EQ(CountColor(partial.get(), Percent(Tex, MixColour, 40)), 40 * 30);
}

TEST_F(SectionPaint, HalfTransparencyShowsTheParentAtWeight127) {
    // White at 50 percent over a black parent bitmap: (0 * 127 + 255 * 128 + 127) shr 8 = 127.
    auto parent = MakeBmp(100, 100, clBlack);
    auto bmp = Paint("HALF", 0, 40, 30, InitCacheInfo(parent.get(), 10, 20));
    EXPECT_EQ(CountColor(bmp.get(), RGBc(127, 127, 127)), 40 * 30);
    // Over a parent known only by its colour, the same weight.
    TCacheInfo colour;
    colour.FillColor = clBlack;
    auto overColour = Paint("HALF", 0, 40, 30, colour);
    EXPECT_EQ(CountColor(overColour.get(), RGBc(127, 127, 127)), 40 * 30);
    // With nothing known of the background it paints no colour: $FF00FF, which the child painting leaves out.
    auto alone = Paint("HALF");
    EXPECT_EQ(CountColor(alone.get(), clFuchsia), 40 * 30);
    // A coloured parent: each byte blended alike.
    auto blue = MakeBmp(100, 100, C(0x804020));
    auto overBlue = Paint("HALF", 0, 40, 30, InitCacheInfo(blue.get(), 0, 0));
    EXPECT_EQ(Px(overBlue.get(), 7, 7), Blend(0x804020, Half, 127));
}

TEST_F(SectionPaint, FullTransparencyCopiesTheParentAtTheOffset) {
    auto parent = MakeBmp(100, 100, clBlack);
    FillPx(parent.get(), 15, 25, 16, 26, clLime);  // lands at (3, 2): 10 + 2 + 3 = 15, 20 + 3 + 2 = 25
    auto bmp = Paint("CLEAR", 0, 40, 30, InitCacheInfo(parent.get(), 10, 20), TPoint(2, 3));
    EXPECT_EQ(Px(bmp.get(), 3, 2), clLime);
    EXPECT_EQ(CountColor(bmp.get(), clBlack), 40 * 30 - 1);
    // Over a parent without a cache bitmap: its colour.
    TCacheInfo colour;
    colour.FillColor = clYellow;
    auto filled = Paint("CLEAR", 0, 40, 30, colour);
    EXPECT_EQ(CountColor(filled.get(), clYellow), 40 * 30);
}

TEST_F(SectionPaint, OverNothingKnownATransparentSectionShowsOnlyTheTextureItsStateHas) {
    // A plain colour means nothing where the section lets its background through: no colour.
    EXPECT_EQ(CountColor(Paint("CLEAR").get(), clFuchsia), 40 * 30);
    // Its texture shows in the normal state; the hot state of a fully transparent section has none.
    EXPECT_EQ(CountColor(Paint("CLEARTEXTURED").get(), C(Tex)), 40 * 30);
    EXPECT_EQ(CountColor(Paint("CLEARTEXTURED", 1).get(), clFuchsia), 40 * 30);
    // Over a known background it is that background alone, in either state.
    auto parent = MakeBmp(100, 100, clTeal);
    for (int state : {0, 1})
        EXPECT_EQ(CountColor(Paint("CLEARTEXTURED", state, 40, 30, InitCacheInfo(parent.get(), 0, 0)).get(), clTeal),
                  40 * 30)
            << state;
    // A transparent section known to lie over a colour takes that colour.
    TCacheInfo colour;
    colour.FillColor = clYellow;
    EXPECT_EQ(CountColor(Paint("CLEARTEXTURED", 0, 40, 30, colour).get(), clYellow), 40 * 30);
}

TEST_F(SectionPaint, AGradedOverlayIsTheImageAndIsLaidOverTheFinishedBackgroundOnceMore) {
    // The image through its grey mask over the colour, the colour taking the 40 percent the image leaves, and the
    // image through its mask once more.
    auto channel = [](int shift) {
        int solid = Chan(Solid, shift), over = Chan(Over, shift), mask = Chan(GradedMask, shift);
        int image = MaskMix(solid, over, mask);
        int mixed = static_cast<int>(RoundDiv(image * 60 + solid * 40, 100));
        return MaskMix(mixed, over, mask);
    };
    TColor want = RGBc(channel(0), channel(8), channel(16));
    auto bmp = Paint("OVERLAYGRADED");
    EXPECT_EQ(CountColor(bmp.get(), want), 40 * 30);
}

TEST_F(SectionPaint, AMaskedDrawMode10TextureIsLaidOverTheBackgroundInStepWithTheOffset) {
    // The white half of the mask keeps the section's colour (up to the mixing's rounding, twice: the texture is the
    // image and is laid over once more).
    TColor kept = PerByte(Solid, Over, [](int below, int s) { return MaskMix(MaskMix(below, s, 255), s, 255); });
    auto bmp = Paint("OVERLAY");
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(Px(bmp.get(), x, 5), x % 8 < 4 ? C(Over) : kept) << x;
    // Three pixels further right over the parent: the tiles start three pixels earlier.
    auto shifted = Paint("OVERLAY", 0, 40, 30, TCacheInfo(), TPoint(3, 0));
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(Px(shifted.get(), x, 5), (x + 3) % 8 < 4 ? C(Over) : kept) << x;
}

TEST_F(SectionPaint, TheFrameOfEachStateWithMagentaLeftOut) {
    for (int state = 0; state < 3; ++state) {
        auto bmp = Paint("FRAMED", state);
        EXPECT_EQ(Px(bmp.get(), 1, 15), C(FrameEdge[state])) << state;
        EXPECT_EQ(Px(bmp.get(), 38, 15), C(FrameEdge[state])) << state;
        EXPECT_EQ(Px(bmp.get(), 20, 1), C(FrameEdge[state])) << state;
        EXPECT_EQ(Px(bmp.get(), 20, 15), C(FrameCentre[state])) << state;
        // The magenta corner pixels keep the section's background.
        EXPECT_EQ(Px(bmp.get(), 0, 0), C(Framed)) << state;
        EXPECT_EQ(Px(bmp.get(), 39, 29), C(Framed)) << state;
        EXPECT_EQ(Px(bmp.get(), 3, 0), C(FrameEdge[state])) << state;
        EXPECT_EQ(CountColor(bmp.get(), clFuchsia), 0);
    }
    // A state beyond the last paints the last.
    auto beyond = Paint("FRAMED", 7);
    EXPECT_EQ(Px(beyond.get(), 1, 15), C(FrameEdge[2]));
    // Without the frame flag the centre keeps the background.
    auto bmp = MakeBmp(40, 30);
    PaintSkinItem(Index("FRAMED"), "FRAMED", TCacheInfo(), -1, -1, Manager.get(), bmp.get(), TPoint(),
                  TRect(0, 0, 40, 30), 0, false);
    EXPECT_EQ(Px(bmp.get(), 20, 15), C(Framed));
    EXPECT_EQ(Px(bmp.get(), 1, 15), C(FrameEdge[0]));
    // Over a known parent the magenta corners show it.
    auto parent = MakeBmp(100, 100, clAqua);
    auto over = Paint("FRAMED", 0, 40, 30, InitCacheInfo(parent.get(), 5, 5));
    EXPECT_EQ(Px(over.get(), 0, 0), clAqua);
    EXPECT_EQ(Px(over.get(), 39, 0), clAqua);
    // Over a parent whose every pixel differs, each magenta corner pixel shows the parent's pixel under it: the
    // parent's picture from its offset, the item where it lies in it.
    auto varied = MakeBmp(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            SetPx(varied.get(), x, y, RGBc(x * 2, y * 2, 77));
    auto onVaried = Paint("FRAMED", 0, 40, 30, InitCacheInfo(varied.get(), 5, 7), TPoint(11, 13));
    for (TPoint p : {TPoint(0, 0), TPoint(39, 0), TPoint(0, 29), TPoint(39, 29)})
        EXPECT_EQ(Px(onVaried.get(), p.x, p.y), Px(varied.get(), 5 + 11 + p.x, 7 + 13 + p.y)) << p.x << "," << p.y;
}

TEST_F(SectionPaint, AMaskedFrameKeepsWhatLiesBelowWhereItsMaskIsWhite) {
    auto bmp = Paint("MASKED", 1);
    TColor kept = PerByte(Framed, MaskedEdge[1], [](int below, int s) { return MaskMix(below, s, 255); });
    EXPECT_EQ(Px(bmp.get(), 0, 15), kept);
    EXPECT_EQ(Px(bmp.get(), 2, 15), C(MaskedEdge[1]));
    EXPECT_EQ(Px(bmp.get(), 20, 0), kept);
    EXPECT_EQ(Px(bmp.get(), 20, 1), C(MaskedEdge[1]));
}

TEST_F(SectionPaint, TheFourCornerImagesSitInTheCornersWithMagentaLeftOut) {
    auto bmp = Paint("CORNERS");
    const TPoint outer[4] = {{0, 0}, {39, 0}, {0, 29}, {39, 29}};
    const TPoint inner[4] = {{1, 1}, {38, 1}, {1, 28}, {38, 28}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(Px(bmp.get(), outer[k].x, outer[k].y), C(Solid)) << k;
        EXPECT_EQ(Px(bmp.get(), inner[k].x, inner[k].y), C(Corner[k])) << k;
        EXPECT_EQ(CountColor(bmp.get(), C(Corner[k])), CornerSize * CornerSize - 1) << k;
    }
    EXPECT_EQ(Px(bmp.get(), 6, 6), C(Solid));
    EXPECT_EQ(Px(bmp.get(), 5, 5), C(Corner[0]));
}

TEST_F(SectionPaint, AFormLikeSectionHasTextureGradientFrameAndCorners) {
    // The frame comes last: its border covers the corner images, and its centre everything else.
    auto bmp = Paint("FORMLIKE", 0, 200, 100);
    EXPECT_EQ(Px(bmp.get(), 1, 50), C(FrameEdge[0]));
    EXPECT_EQ(Px(bmp.get(), 1, 1), C(FrameEdge[0]));
    EXPECT_EQ(Px(bmp.get(), 5, 5), C(FrameCentre[0]));
    // Without the frame's centre the corner images show inside the border.
    auto open = MakeBmp(200, 100);
    PaintSkinItem(Index("FORMLIKE"), "FORMLIKE", TCacheInfo(), -1, -1, Manager.get(), open.get(), TPoint(),
                  TRect(0, 0, 200, 100), 0, false);
    EXPECT_EQ(Px(open.get(), 5, 5), C(Corner[0]));
    EXPECT_EQ(Px(open.get(), 194, 94), C(Corner[3]));
    EXPECT_EQ(Px(open.get(), 1, 1), C(FrameEdge[0]));
    // The centre: the first row of the gradient over the texture, at the texture's weight 127.
    auto bg = MakeBmp(200, 100);
    PaintSkinBackground(Index("FORMLIKE"), "FORMLIKE", TCacheInfo(), clFuchsia, -1, -1, Manager.get(), bg.get(),
                        TPoint(), TRect(0, 0, 200, 100), false);
    EXPECT_EQ(Px(bg.get(), 50, 0), Blend(Tex, GradTop, 127));
    EXPECT_EQ(Px(bg.get(), 50, 99), Blend(Tex, GradBottom, 127));
}

TEST_F(SectionPaint, SkinDataPaintsItsFrameOnlyWhenTheMaskAllowsIt) {
    TsCommonData data(nullptr, false);
    data.SetSkinManager(Manager.get());
    data.SetSkinSection("FRAMEDONSTATE");
    ASSERT_GE(data.SkinIndex, 0);
    auto bmp = MakeBmp(40, 30);
    PaintSkinCorners(&data, bmp.get(), TRect(0, 0, 40, 30), 0, TCacheInfo(), TPoint());
    EXPECT_EQ(CountColor(bmp.get(), C(Framed)), 40 * 30);
    PaintSkinCorners(&data, bmp.get(), TRect(0, 0, 40, 30), 1, TCacheInfo(), TPoint());
    EXPECT_EQ(Px(bmp.get(), 1, 15), C(FrameEdge[1]));
    data.SetSkinSection("CORNERS");
    PaintSkinCorners(&data, bmp.get(), TRect(0, 0, 40, 30), 0, TCacheInfo(), TPoint());
    EXPECT_EQ(Px(bmp.get(), 1, 1), C(Corner[0]));
    EXPECT_EQ(Px(bmp.get(), 20, 15), C(Solid));
}

TEST_F(SectionPaint, PartsPaintABackgroundAndTheGivenFrameInsideTheBitmapOnly) {
    int frame = Manager->GetMaskIndex(Index("FRAMED"), "FRAMED", "BORDERSMASK");
    ASSERT_GE(frame, 0);
    auto bmp = MakeBmp(40, 30, clBlack);
    PaintSkinPart(Index("SOLID"), "SOLID", TCacheInfo(), Manager.get(), bmp.get(), TPoint(), TRect(10, 5, 30, 25),
                  frame, 2);
    EXPECT_EQ(Px(bmp.get(), 11, 15), C(FrameEdge[2]));
    EXPECT_EQ(Px(bmp.get(), 20, 15), C(FrameCentre[2]));
    EXPECT_EQ(Px(bmp.get(), 10, 5), C(SolidHot));  // a magenta corner pixel over the hot background
    EXPECT_EQ(Px(bmp.get(), 5, 15), clBlack);
    auto untouched = MakeBmp(40, 30, clBlack);
    PaintSkinPart(Index("SOLID"), "SOLID", TCacheInfo(), Manager.get(), untouched.get(), TPoint(),
                  TRect(30, 5, 50, 25), frame, 0);
    PaintSkinPart(Index("SOLID"), "SOLID", TCacheInfo(), Manager.get(), untouched.get(), TPoint(),
                  TRect(-1, 5, 10, 25), frame, 0);
    EXPECT_EQ(CountColor(untouched.get(), clBlack), 40 * 30);
}

TEST_F(SectionPaint, IntoADeviceContextThroughAWorkBitmap) {
    auto target = MakeBmp(60, 50, clBlack);
    PaintSkinItemToDC(target->Canvas()->Handle(), TRect(10, 10, 50, 40), Index("CORNERS"), "CORNERS", TCacheInfo(),
                      -1, -1, Manager.get(), TPoint(), 0);
    EXPECT_EQ(Px(target.get(), 11, 11), C(Corner[0]));
    EXPECT_EQ(Px(target.get(), 30, 25), C(Solid));
    EXPECT_EQ(Px(target.get(), 9, 25), clBlack);
    EXPECT_EQ(Px(target.get(), 50, 25), clBlack);
    PaintSkinItemToDC(target->Canvas()->Handle(), TRect(-5, 0, 10, 10), Index("SOLID"), "SOLID", TCacheInfo(), -1,
                      -1, Manager.get(), TPoint(), 0);
    EXPECT_EQ(Px(target.get(), 2, 2), clBlack);
}

// A stretched texture and a triangle gradient are kept after their first paint, within their bound, and given
// back when the skin goes.
TEST_F(SectionPaint, KeptPicturesStayWithinTheirBoundAndGoWithTheSkin) {
    acReleasePaintCaches();
    ASSERT_EQ(acKeptPaintPixels(), 0);
    auto first = Paint("STRETCHED", 0, 300, 200);
    EXPECT_GE(acKeptPaintPixels(), 300 * 200);
    // Many sizes keep no more than the bound.
    for (int k = 0; k < 12; ++k)
        Paint("STRETCHED", 0, 2000 + k, 1000);
    EXPECT_GT(acKeptPaintPixels(), 0);
    EXPECT_LE(acKeptPaintPixels(), acMaxKeptPicturePixels + acMaxKeptWorkPixels * wsSlotCount);
    auto again = Paint("STRETCHED", 0, 300, 200);
    GdiFlush();
    for (int y = 0; y < 200; ++y)
        ASSERT_EQ(std::memcmp(first->ScanLine(y), again->ScanLine(y), 300 * 3), 0) << y;
    Manager->SetActive(false);
    EXPECT_EQ(acKeptPaintPixels(), 0);
}

TEST_F(SectionPaint, NothingIsPaintedWithoutSectionBitmapOrRoom) {
    auto bmp = MakeBmp(20, 20, clBlack);
    PaintSkinItem(-1, "", TCacheInfo(), -1, -1, Manager.get(), bmp.get(), TPoint(), TRect(0, 0, 20, 20), 0);
    PaintSkinItem(9999, "", TCacheInfo(), -1, -1, Manager.get(), bmp.get(), TPoint(), TRect(0, 0, 20, 20), 0);
    PaintSkinItem(Index("SOLID"), "SOLID", TCacheInfo(), -1, -1, Manager.get(), bmp.get(), TPoint(),
                  TRect(5, 5, 5, 20), 0);
    PaintSkinItem(Index("SOLID"), "SOLID", TCacheInfo(), -1, -1, Manager.get(), nullptr, TPoint(),
                  TRect(0, 0, 20, 20), 0);
    PaintSkinBackground(Index("SOLID"), "SOLID", TCacheInfo(), clFuchsia, -1, -1, Manager.get(), bmp.get(), TPoint(),
                        TRect(30, 30, 40, 40), false);
    EXPECT_EQ(CountColor(bmp.get(), clBlack), 400);
}

TEST_F(SectionPaint, RegionRunsOfTheCornerBlocks) {
    int frame = Manager->GetMaskIndex(Index("FRAMED"), "FRAMED", "BORDERSMASK");
    ASSERT_GE(frame, 0);
    TAOR rects;
    AddMaskRgnRects(rects, 100, Manager->Masks[frame], false, 0);
    // Row 0: three pixels at each side; row 1: one.
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_TRUE(rects[0] == TRect(0, 0, 3, 1));
    EXPECT_TRUE(rects[1] == TRect(97, 0, 100, 1));
    EXPECT_TRUE(rects[2] == TRect(0, 1, 1, 2));
    EXPECT_TRUE(rects[3] == TRect(99, 1, 100, 2));
    // The bottom block (rows 12 to 15 of the state) at Y: its last two rows.
    rects.clear();
    AddMaskRgnRects(rects, 50, Manager->Masks[frame], true, 200);
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_TRUE(rects[0] == TRect(0, 202, 1, 203));
    EXPECT_TRUE(rects[1] == TRect(49, 202, 50, 203));
    EXPECT_TRUE(rects[2] == TRect(0, 203, 3, 204));
    EXPECT_TRUE(rects[3] == TRect(47, 203, 50, 204));
}

TEST_F(SectionPaint, ADisabledControlKeeps40PercentOfItsPictureOver60OfItsParent) {
    auto parent = MakeBmp(100, 100, C(0x204080));
    TCacheInfo ci = InitCacheInfo(parent.get(), 10, 10);
    auto bmp = Paint("SOLID", 0, 40, 30, ci);
    PaintStateEffects(bmp.get(), acEffectDisabled, nullptr, TPoint(0, 0), ci);
    TColor expected = PerByte(Solid, 0x204080, [](int own, int below) {
        return static_cast<int>(RoundDiv(own * 4 + below * 6, 10));
    });
    EXPECT_EQ(CountColor(bmp.get(), expected), 40 * 30);
}


// A texture tiled under a gradient of rows or of columns is mixed in one pass that blends one repetition and
// copies the rest: it must give the bytes of the plain way (texture tiled, gradient painted into a work bitmap,
// the two blended) on awkward sizes, odd positions and rectangles cut by the bitmap's edges, with each level of
// blending loops.
TEST(SectionMix, TextureUnderGradientGivesTheBytesOfTilingPaintingAndBlending) {
    TsSkinManager manager(nullptr);
    // A 5 x 4 texture whose every byte differs, in a master bitmap with other pixels around it.
    manager.MasterBitmap = MakeBmp(16, 8, RGBc(9, 99, 199));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            SetPx(manager.MasterBitmap.get(), 3 + x, 2 + y, RGBc(17 * x + 40 * y, 255 - 23 * x - 31 * y, 50 * x + 13 * y + 7));
    TsMaskData texture;
    texture.R = Rect(3, 2, 8, 6);
    texture.ImageCount = 1;
    texture.ImgType = itisaTexture;
    texture.Manager = &manager;
    texture.ClassName = "MIX";
    texture.PropertyName = "PATTERN";
    manager.Masks.push_back(texture);
    TsGeneralData section;
    section.ClassName = "MIX";
    section.Color = 0x3060C0;
    manager.Sections.push_back(section);

    // What the painted bitmaps hold before: a different colour at every pixel.
    auto before = MakeBmp(25, 13);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 25; ++x)
            SetPx(before.get(), x, y, RGBc(x * 11, y * 19, (x + y) * 5));

    int cases = 0;
    ForEachVectorWidth([&] {
        for (int mode : {0, 1})
            for (int image : {50, 77}) {
                TsGeneralData& data = manager.Sections[0];
                data.ImagePercent = image;
                data.GradientPercent = 100 - image;
                data.GradientArray = {{RGBc(250, 10, 128), RGBc(3, 240, 60), 100, mode, 0}};
                for (int w = 1; w <= 17; ++w)
                    for (int h : {1, 2, 3, 5, 9})
                        for (TPoint at : {TPoint(0, 0), TPoint(3, 1), TPoint(-3, -1), TPoint(25 - w, 13 - h),
                                          TPoint(25 - w + 4, 13 - h + 3)}) {
                            auto painted = MakeBmp(25, 13), expected = MakeBmp(25, 13);
                            BitBlt(painted->Canvas()->Handle(), 0, 0, 25, 13, before->Canvas()->Handle(), 0, 0, SRCCOPY);
                            BitBlt(expected->Canvas()->Handle(), 0, 0, 25, 13, before->Canvas()->Handle(), 0, 0, SRCCOPY);
                            TRect R = Bounds(at.x, at.y, w, h);
                            PaintSkinBackground(0, "MIX", TCacheInfo(), clFuchsia, -1, -1, &manager, painted.get(),
                                                TPoint(0, 0), R, false);
                            // The plain way, over the part of R inside the bitmap as the painter takes it.
                            TRect r(std::max<LONG>(R.left, 0), std::max<LONG>(R.top, 0),
                                    std::min<LONG>(R.right, 25), std::min<LONG>(R.bottom, 13));
                            if (!r.IsEmpty()) {
                                TRect rest = r;
                                PaintTexture(expected->Canvas(), rest, nullptr, 0, manager.Masks[0]);
                                auto gradient = MakeBmp(r.Width(), r.Height());
                                TRect all(0, 0, r.Width(), r.Height());
                                PaintGradient(gradient.get(), all, data.GradientArray);
                                SumBmpRect(expected.get(), gradient.get(), static_cast<uint8_t>(image * 255 / 100),
                                           r.TopLeft(), all);
                            }
                            GdiFlush();
                            int wrong = 0;
                            for (int y = 0; y < 13; ++y)
                                wrong += std::memcmp(painted->ScanLine(y), expected->ScanLine(y), 25 * 3) != 0;
                            ASSERT_EQ(wrong, 0) << "mode " << mode << ", image " << image
                                                << ", " << w << " x " << h << " at " << at.x << "," << at.y;
                            ++cases;
                        }
            }
    });
    EXPECT_GT(cases, 0);
}

// The plain section painter, kept here as the measure of the faster one: every picture made in a work bitmap of
// its own and blended whole, every tile of a masked texture copied through its mask on its own, every row of a
// gradient of columns computed, and the system asked for every stretch and triangle gradient.
namespace Plain {

void Stretch(TBitmap* Bmp, const TRect& To, const TsMaskData& Mask) {
    HDC dc = Bmp->Canvas()->Handle();
    int old = SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, To.left, To.top, To.Width(), To.Height(), MaskSourceBitmap(Mask)->Canvas()->Handle(), Mask.R.left,
               Mask.R.top, MaskStateWidth(Mask), MaskStateHeight(Mask), SRCCOPY);
    SetStretchBltMode(dc, old);
    GdiFlush();
}

void MaskedTexture(TBitmap* Bmp, const TRect& R, const TPoint& Offset, const TsMaskData& Mask) {
    int w = MaskStateWidth(Mask), h = MaskStateHeight(Mask);
    int phaseX = ((Offset.x % w) + w) % w, phaseY = ((Offset.y % h) + h) % h;
    for (int y = R.top - phaseY; y < R.bottom; y += h)
        for (int x = R.left - phaseX; x < R.right; x += w) {
            int l = std::max<int>(x, R.left), t = std::max<int>(y, R.top);
            int r = std::min<int>(x + w, R.right), b = std::min<int>(y + h, R.bottom);
            if (r > l && b > t)
                CopyImageByMask(TRect(l, t, r, b), Bounds(Mask.R.left + (l - x), Mask.R.top + (t - y), r - l, b - t),
                                Bmp, Mask, true, clFuchsia, MaskSourceBitmap(Mask));
        }
}

// Gradients of rows as the painter makes them; columns and triangles the plain way.
void Gradient(TBitmap* Bmp, TRect R, const TsGradArray& Data) {
    if (Data.empty() || Bmp->Width() < 2 || Bmp->Height() < 2)
        return;
    R.right = std::min<LONG>(R.right, Bmp->Width());
    R.bottom = std::min<LONG>(R.bottom, Bmp->Height());
    R.left = std::max<LONG>(R.left, 0);
    R.top = std::max<LONG>(R.top, 0);
    if (R.IsEmpty())
        return;
    if (Data[0].Mode == 0) {
        PaintGradient(Bmp, R, Data);
    } else if (Data[0].Mode == 1) {
        for (int row = R.top; row < R.bottom; ++row) {
            auto* line = static_cast<uint8_t*>(Bmp->ScanLine(row));
            int x = R.left;
            for (size_t i = 0; i < Data.size(); ++i) {
                int prev = x;
                x = static_cast<int>(Round(prev + Data[i].Percent * static_cast<double>(R.right - R.left) / 100));
                x = i == Data.size() - 1 ? R.right - 1 : std::min<int>(x, R.right - 1);
                if (x - prev < 1)
                    continue;
                const TColor a = Data[i].Color1, b = Data[i].Color2;
                const int from[3] = {(a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF};
                const int to[3] = {(b >> 16) & 0xFF, (b >> 8) & 0xFF, b & 0xFF};
                double c[3], inc[3];
                for (int k = 0; k < 3; ++k)
                    c[k] = from[k], inc[k] = (static_cast<double>(to[k]) - from[k]) / (x - prev);
                for (int col = prev; col <= x; ++col) {
                    for (int k = 0; k < 3; ++k) {
                        long long v = Round(c[k]);
                        line[col * 3 + k] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
                        c[k] += inc[k];
                    }
                }
            }
        }
    } else if (Data[0].Mode == 2) {
        const LONG corners[5][2] = {{R.left, R.top},
                                    {R.left + (R.right - R.left) / 2, R.top + (R.bottom - R.top) / 2},
                                    {R.right, R.top},
                                    {R.right, R.bottom},
                                    {R.left, R.bottom}};
        TRIVERTEX v[5];
        TColor colour = Data[0].Color1;
        for (int i = 0; i < 5; ++i) {
            if (i < static_cast<int>(Data.size()))
                colour = Data[i].Color1;
            v[i] = {corners[i][0], corners[i][1], static_cast<COLOR16>((colour & 0xFF) << 8),
                    static_cast<COLOR16>(((colour >> 8) & 0xFF) << 8), static_cast<COLOR16>(((colour >> 16) & 0xFF) << 8),
                    0};
        }
        GRADIENT_TRIANGLE triangles[4] = {{0, 1, 2}, {1, 2, 3}, {0, 1, 4}, {4, 1, 3}};
        GradientFill(Bmp->Canvas()->Handle(), v, 5, triangles, 4, GRADIENT_FILL_TRIANGLE);
        GdiFlush();
    }
}

void Fill(TBitmap* Bmp, const TRect& R, TColor Color) {
    HDC dc = Bmp->Canvas()->Handle();
    int saved = SaveDC(dc);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color)));
    FillRect(dc, &R, brush);
    DeleteObject(brush);
    RestoreDC(dc, saved);
}

void OwnBackground(TBitmap* Bmp, const TRect& R, const TPoint& Phase, const TsGeneralData& Data,
                   const TsMaskData* Mask, TColor FillColour) {
    const TColor colour = ColorToRGB(Data.Color);
    const int imagePercent = Mask ? std::clamp(Data.ImagePercent, 0, 100) : 0;
    const int gradientPercent = std::clamp(Data.GradientPercent, 0, 100);
    const uint8_t imageWeight = static_cast<uint8_t>(imagePercent * 255 / 100);
    if (imagePercent > 0) {
        if (Mask->MaskType > 0) {
            Fill(Bmp, R, colour);
            MaskedTexture(Bmp, R, Phase, *Mask);
        } else if (Mask->DrawMode == 1) {
            Stretch(Bmp, R, *Mask);
        } else {
            TRect rest = R;
            PaintTexture(Bmp->Canvas(), rest, nullptr, 0, *Mask);
        }
    }
    if (gradientPercent > 0) {
        const bool stops = !Data.GradientArray.empty();
        if (imagePercent == 0) {
            if (stops)
                Gradient(Bmp, R, Data.GradientArray);
            else
                Fill(Bmp, R, colour);
        } else {
            auto gradient = CreateBmp24(R.Width(), R.Height());
            TRect all(0, 0, R.Width(), R.Height());
            if (stops)
                Gradient(gradient.get(), all, Data.GradientArray);
            else
                Fill(gradient.get(), all, colour);
            SumBmpRect(Bmp, gradient.get(), imageWeight, R.TopLeft(), all);
        }
    }
    const int sum = imagePercent + gradientPercent;
    if (sum == 0)
        Fill(Bmp, R, FillColour);
    else if (sum < 100)
        BlendColorRect(Bmp, TRect(R.left, R.top, R.right - 1, R.bottom - 1), static_cast<uint8_t>(sum), colour);
    if (imagePercent > 0 && Mask->MaskType > 0 && Mask->DrawMode == 10)
        MaskedTexture(Bmp, R, Phase, *Mask);
}

void ParentBackground(TBitmap* Bmp, const TRect& R, const TPoint& Offset, const TCacheInfo& CacheInfo) {
    if (!CacheInfo.Ready) {
        Fill(Bmp, R, CacheInfo.FillColor);
        return;
    }
    if (!CacheInfo.Bmp || CacheInfo.Bmp == Bmp)
        return;
    BitBlt(Bmp->Canvas()->Handle(), R.left, R.top, R.Width(), R.Height(), CacheInfo.Bmp->Canvas()->Handle(),
           CacheInfo.X + Offset.x, CacheInfo.Y + Offset.y, SRCCOPY);
    GdiFlush();
}

// The normal state's background of a section whose texture (if any) is Mask.
void SkinBackground(TBitmap* Bmp, const TRect& R, const TPoint& Offset, const TsGeneralData& Data,
                    const TsMaskData* Mask, const TCacheInfo& CacheInfo) {
    TRect r(std::max<LONG>(R.left, 0), std::max<LONG>(R.top, 0), std::min<LONG>(R.right, Bmp->Width()),
            std::min<LONG>(R.bottom, Bmp->Height()));
    if (r.IsEmpty())
        return;
    TPoint offset(Offset.x + (r.left - R.left), Offset.y + (r.top - R.top));
    const bool nothingKnown = !CacheInfo.Ready && CacheInfo.FillColor == clFuchsia;
    const int transparency = std::clamp(Data.Transparency, 0, 100);
    if (transparency == 0 || nothingKnown) {
        OwnBackground(Bmp, r, offset, Data, Mask, transparency == 0 ? ColorToRGB(Data.Color) : CacheInfo.FillColor);
        return;
    }
    if (transparency == 100) {
        ParentBackground(Bmp, r, offset, CacheInfo);
        return;
    }
    auto own = CreateBmp24(r.Width(), r.Height());
    TRect all(0, 0, r.Width(), r.Height());
    OwnBackground(own.get(), all, offset, Data, Mask, ColorToRGB(Data.Color));
    ParentBackground(Bmp, r, offset, CacheInfo);
    SumBmpRect(Bmp, own.get(), static_cast<uint8_t>(std::clamp(transparency * 255 / 100, 0, 255)), r.TopLeft(), all);
}

}  // namespace Plain

// Random sections (texture of every kind, gradient stops of every mode, percents, transparency, the parent a
// picture, the same bitmap, a colour or unknown) at random sizes and places, cut by the bitmap's edges, with
// every level of blending loops, painted twice (what is kept from the first paint serves the second): each must
// give every byte the plain painter gives.
TEST(SectionMix, RandomSectionsGiveTheBytesOfThePlainPainter) {
    std::mt19937 random(46);
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    auto colour = [&] { return RGBc(between(0, 255), between(0, 255), between(0, 255)); };
    TsSkinManager manager(nullptr);
    // A 7 x 5 texture, and a 6 x 4 one with magenta pixels and its mask of any bytes below it.
    manager.MasterBitmap = MakeBmp(32, 16, RGBc(9, 99, 199));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            SetPx(manager.MasterBitmap.get(), 1 + x, 1 + y, colour());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            SetPx(manager.MasterBitmap.get(), 10 + x, 2 + y, (x + 2 * y) % 5 == 0 ? RGBc(255, 0, 255) : colour());
            SetPx(manager.MasterBitmap.get(), 10 + x, 6 + y, y == 0 ? RGBc(0, 0, 0) : y == 1 ? RGBc(255, 255, 255) : colour());
        }
    // One section for each kind of texture: none, tiled, stretched, masked, masked laid over.
    const char* names[5] = {"PLAIN", "TILED", "STRETCHED", "MASKED", "OVERLAY"};
    for (int k = 0; k < 5; ++k) {
        TsGeneralData section;
        section.ClassName = names[k];
        manager.Sections.push_back(section);
        if (k == 0)
            continue;
        TsMaskData texture;
        texture.R = k < 3 ? Rect(1, 1, 8, 6) : Rect(10, 2, 16, 10);
        texture.ImageCount = 1;
        texture.ImgType = itisaTexture;
        texture.MaskType = k < 3 ? 0 : 1;
        texture.DrawMode = k == 2 ? 1 : k == 4 ? 10 : 0;
        texture.Manager = &manager;
        texture.ClassName = names[k];
        texture.PropertyName = "PATTERN";
        manager.Masks.push_back(texture);
    }
    constexpr int W = 61, H = 47;
    auto before = MakeBmp(W, H), parent = MakeBmp(W + 10, H + 10);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            SetPx(before.get(), x, y, colour());
    for (int y = 0; y < H + 10; ++y)
        for (int x = 0; x < W + 10; ++x)
            SetPx(parent.get(), x, y, colour());

    int cases = 0;
    ForEachVectorWidth([&] {
        for (int round = 0; round < 400; ++round) {
            const int kind = between(0, 4);
            TsGeneralData& data = manager.Sections[kind];
            data.Color = colour();
            data.ImagePercent = between(0, 2) == 0 ? 0 : between(1, 100);
            data.GradientPercent = between(0, 2) == 0 ? 0 : between(1, 100 - std::min(data.ImagePercent, 99));
            const int transparencies[6] = {0, 0, 1, between(2, 98), 99, 100};
            data.Transparency = transparencies[between(0, 5)];
            data.GradientArray.clear();
            const int modes[4] = {0, 1, 2, 5};
            const int mode = modes[between(0, 3)];
            for (int n = between(0, 3), i = 0; i < n; ++i)
                data.GradientArray.push_back({colour(), colour(), static_cast<uint8_t>(between(0, 100)), mode, 0});
            const TsMaskData* mask = kind == 0 ? nullptr : &manager.Masks[kind - 1];
            TCacheInfo ci;
            switch (between(0, 3)) {
            case 0: break;  // nothing known
            case 1: ci.Ready = false, ci.FillColor = colour(); break;
            case 2: ci = InitCacheInfo(parent.get(), between(-3, 12), between(-3, 12)); break;
            case 3: ci.Ready = true, ci.Bmp = nullptr; break;  // stands for the painted bitmap itself
            }
            const int w = between(1, W + 4), h = between(1, H + 4);
            const TRect R = Bounds(between(-4, W - 1), between(-4, H - 1), w, h);
            const TPoint offset(between(-20, 20), between(-20, 20));
            for (int again = 0; again < 2; ++again) {
                auto painted = MakeBmp(W, H), expected = MakeBmp(W, H);
                BitBlt(painted->Canvas()->Handle(), 0, 0, W, H, before->Canvas()->Handle(), 0, 0, SRCCOPY);
                BitBlt(expected->Canvas()->Handle(), 0, 0, W, H, before->Canvas()->Handle(), 0, 0, SRCCOPY);
                TCacheInfo here = ci, plain = ci;
                if (ci.Ready && !ci.Bmp) {  // the parent's picture is the painted bitmap itself
                    here = InitCacheInfo(painted.get(), 0, 0);
                    plain = InitCacheInfo(expected.get(), 0, 0);
                }
                PaintSkinBackground(kind, names[kind], here, clFuchsia, -1, -1, &manager, painted.get(), offset, R, false);
                Plain::SkinBackground(expected.get(), R, offset, data, mask, plain);
                GdiFlush();
                int wrong = 0;
                for (int y = 0; y < H; ++y)
                    wrong += std::memcmp(painted->ScanLine(y), expected->ScanLine(y), W * 3) != 0;
                ASSERT_EQ(wrong, 0) << "round " << round << ", paint " << again << ", "
                                    << names[kind] << " image " << data.ImagePercent << " gradient "
                                    << data.GradientPercent << " mode " << mode << " stops "
                                    << data.GradientArray.size() << " transparency " << data.Transparency << ", "
                                    << w << " x " << h << " at " << R.left << "," << R.top;
                ++cases;
            }
        }
    });
    EXPECT_GT(cases, 0);
}

}  // namespace
