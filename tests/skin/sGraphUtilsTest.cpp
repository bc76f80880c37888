/*
 * Exercises the skin engine's graphics helpers with Google Test: colour arithmetic on packed
 * TColor values, pixel loops that blend, copy, fade and grey bitmaps, device-context fills and
 * clipping, tile and texture painting, glyph layout, background queries and skinned text. Most
 * tests build small bitmaps with MakeBmp, run one helper, call GdiFlush where drawing went through
 * a device context, then check single pixels with Px or totals with CountColor and CountPx.
 * Fixtures that build a TsSkinManager rely on it being DefaultManager, the manager the text
 * writers read section colours from, which the first test of each such fixture asserts. The
 * background and skinned-text fixtures hang an answering parent control on a test form and free
 * the form in TearDown.
 */
#include "skin/engine/sGraphUtils.h"

#include "PixelTestUtils.h"

#include <gtest/gtest.h>


TEST(ColourArithmetic, RoundDivRoundsTiesToEven) {
    EXPECT_EQ(RoundDiv(5, 2), 2);
    EXPECT_EQ(RoundDiv(7, 2), 4);
    EXPECT_EQ(RoundDiv(-5, 2), -2);
    EXPECT_EQ(RoundDiv(-7, 2), -4);
    EXPECT_EQ(RoundDiv(149, 100), 1);
    EXPECT_EQ(RoundDiv(151, 100), 2);
    EXPECT_EQ(RoundDiv(0, 7), 0);
}

TEST(ColourArithmetic, MixColorsWeighsEachByte) {
    // The factor weights the first colour: 255 * 0.4 + 0 * 0.6 = 102 in each byte.
    EXPECT_EQ(MixColors(clWhite, clBlack, 0.4), RGBc(102, 102, 102));
    EXPECT_EQ(MixColors(RGBc(10, 20, 30), RGBc(20, 40, 60), 0.5), RGBc(15, 30, 45));
    // 0.5 between 1 and 2 is 1.5, which rounds to the even 2; between 2 and 3 it is 2.5, which rounds to 2.
    EXPECT_EQ(MixColors(RGBc(1, 2, 0), RGBc(2, 3, 0), 0.5), RGBc(2, 2, 0));
    // Factor 1 returns the first colour unchanged and factor 0 returns the second.
    EXPECT_EQ(MixColors(clRed, clBlue, 1.0), clRed);
    EXPECT_EQ(MixColors(clRed, clBlue, 0.0), clBlue);
    // The high byte is the first colour's.
    EXPECT_EQ(static_cast<uint32_t>(MixColors(static_cast<TColor>(0x12000000), clWhite, 0.0)), 0x12FFFFFFu);
}

TEST(ColourArithmetic, SaturationMovesTowardsTheGrey) {
    // Amount 0 leaves a colour as it was.
    EXPECT_EQ(ChangeSaturation(RGBc(200, 100, 0), 0), RGBc(200, 100, 0));
    // Amount 100 gives the grey of the rounded mean: (10 + 20 + 31) / 3 = 20.33.
    EXPECT_EQ(ChangeSaturation(RGBc(10, 20, 31), 100), RGBc(20, 20, 20));
    // A grey has every byte equal to its mean, so any amount leaves it unchanged.
    EXPECT_EQ(ChangeSaturation(RGBc(90, 90, 90), 70), RGBc(90, 90, 90));
}

TEST(ColourArithmetic, SaturationTiesRoundToEvenAndResultsAreClamped) {
    // Red 255, mean 85: 50 percent moves red to 170 and green and blue to 42.5, a tie that rounds to 42.
    EXPECT_EQ(ChangeSaturation(RGBc(255, 0, 0), 50), RGBc(170, 42, 42));
    // Mean 1: 50 percent moves 0 to 0.5 (rounds to 0) and 3 to 2.
    // Away from grey: 255 + 100 * (255 - 85) / 100 is clamped.
    EXPECT_EQ(ChangeSaturation(RGBc(255, 0, 0), -100), RGBc(255, 0, 0));
    EXPECT_EQ(ChangeSaturation(RGBc(0, 0, 3), 50), RGBc(0, 0, 2));
    // Mean 100, amount -50: red 200 + 0.5 * (200 - 100) = 250, green stays 100, and blue 0 - 50 is
    // clamped to 0.
    EXPECT_EQ(ChangeSaturation(RGBc(200, 100, 0), -50), RGBc(250, 100, 0));
}

TEST(ColourArithmetic, HueTurnsAroundTheCircleInBothDirections) {
    // Offsets are degrees around the hue circle: from red, +120 reaches lime and +240 reaches
    // blue, and negative offsets turn the other way, so -120 also reaches blue.
    EXPECT_EQ(ChangeHue(120, clRed), clLime);
    EXPECT_EQ(ChangeHue(240, clRed), clBlue);
    EXPECT_EQ(ChangeHue(-120, clRed), clBlue);
    EXPECT_EQ(ChangeHue(-240, clRed), clLime);
    // Whole turns, in either direction and in multiples, wrap back, so -840 behaves like -120.
    EXPECT_EQ(ChangeHue(360, clRed), clRed);
    EXPECT_EQ(ChangeHue(-360, clRed), clRed);
    EXPECT_EQ(ChangeHue(-720 - 120, clRed), clBlue);
    EXPECT_EQ(ChangeHue(60, clRed), clYellow);
    EXPECT_EQ(ChangeHue(-60, clRed), clFuchsia);
    EXPECT_EQ(ChangeHue(0, RGBc(200, 100, 50)), RGBc(200, 100, 50));
}

TEST(ColourArithmetic, HueLeavesGreysAndBlackAlone) {
    // Greys, white and black have no hue, so offsets of any size, including several turns, leave
    // them unchanged.
    for (int offset : {-500, -90, 0, 45, 3600})
        for (TColor grey : {clBlack, clWhite, RGBc(128, 128, 128)})
            EXPECT_EQ(ChangeHue(offset, grey), grey) << offset;
}

TEST(ColourArithmetic, HueClearsTheHighByte) {
    // The low byte 0xFF is red with a high byte of 1; the turned colour comes back with the high
    // byte zero, equal to clLime.
    EXPECT_EQ(ChangeHue(120, static_cast<TColor>(0x010000FF)), clLime);
}

TEST(ColourArithmetic, ColorRecordHoldsTheBytesInMemoryOrder) {
    // The lowest byte of the value lands in R, then G, B and A in rising byte order.
    TsColorRec rec = MakeColorRec(static_cast<TColor>(0x44332211));
    EXPECT_EQ(rec.R, 0x11);
    EXPECT_EQ(rec.G, 0x22);
    EXPECT_EQ(rec.B, 0x33);
    EXPECT_EQ(rec.A, 0x44);
}

#include "skin/engine/sSkinManager.h"

namespace {
// (byte * 255 + ...) helpers for readable expectations.
int Mix(int s, int d, int a) { return ((s - d) * a + d * 256) >> 8; }
}  // namespace

// A bitmap created at zero size is empty but keeps its 24-bit format after SetSize and is a DIB.
// CreateBmpLike copies the format and size of the bitmap it is given.
TEST(WorkBitmaps, CreatedEmptyOrSizedWithTheirFormat) {
    auto empty = CreateBmp24(0, 0);
    EXPECT_TRUE(empty->Empty());
    EXPECT_EQ(empty->PixelFormat(), pf24bit);
    empty->SetSize(5, 3);
    EXPECT_EQ(empty->PixelFormat(), pf24bit);
    EXPECT_EQ(empty->HandleType(), bmDIB);
    auto b32 = CreateBmp32(4, 2);
    EXPECT_EQ(b32->PixelFormat(), pf32bit);
    EXPECT_EQ(b32->Width(), 4);
    auto like = CreateBmpLike(b32.get());
    EXPECT_EQ(like->PixelFormat(), pf32bit);
    EXPECT_EQ(like->Height(), 2);
}

TEST(DeviceContexts, FillsAndBorderStrips) {
    auto bmp = MakeBmp(10, 10, clBlack);
    HDC dc = bmp->Canvas()->Handle();
    // Right and bottom edges are exclusive: Rect(1, 1, 3, 4) is 2 wide and 3 tall, so 6 pixels.
    FillDC(dc, Rect(1, 1, 3, 4), clRed);
    EXPECT_EQ(CountColor(bmp.get(), clRed), 6);
    FillDCBorder(dc, Rect(0, 0, 10, 10), 1, 2, 3, 1, clBlue);
    // 10 * 2 (top) + 1 * 8 (left) + 9 * 1 (bottom) + 3 * 7 (right) = 58, less the red pixels covered (1, 1).
    EXPECT_EQ(CountColor(bmp.get(), clBlue), 58);
    EXPECT_EQ(Px(bmp.get(), 5, 5), clBlack);
    auto copy = MakeBmp(10, 10, clWhite);
    // Only a 2-pixel frame of the 10 x 10 area is copied, so the inner 6 x 6 = 36 pixels stay
    // white.
    BitBltBorder(copy->Canvas()->Handle(), 0, 0, 10, 10, 2, dc, 0, 0);
    GdiFlush();
    EXPECT_EQ(CountColor(copy.get(), clWhite), 36);
    EXPECT_EQ(Px(copy.get(), 9, 9), Px(bmp.get(), 9, 9));
}

TEST(DeviceContexts, RectangleFramesAndDotGrips) {
    auto bmp = MakeBmp(10, 8, clBlack);
    // A 1-pixel frame on Rect(1, 1, 9, 7) covers 8 pixels in each of its top and bottom rows and 4
    // more in each side column; its last column and row lie inside the rectangle, at x 8 and y 6.
    DrawRectangleOnDC(bmp->Canvas()->Handle(), Rect(1, 1, 9, 7), clLime, 1);
    GdiFlush();
    EXPECT_EQ(CountColor(bmp.get(), clLime), 2 * 8 + 2 * 4);
    EXPECT_EQ(Px(bmp.get(), 8, 6), clLime);
    EXPECT_EQ(Px(bmp.get(), 2, 2), clBlack);
    auto grip = MakeBmp(12, 12, RGBc(128, 128, 128));
    // The checked pixels show a black dot at (4, 1) with a white pixel one up and one left of it.
    DrawDotGrip(grip->Canvas(), Rect(0, 0, 12, 12));
    GdiFlush();
    EXPECT_EQ(Px(grip.get(), 4, 1), clBlack);
    EXPECT_EQ(Px(grip.get(), 3, 0), clWhite);
    EXPECT_GT(CountColor(grip.get(), clBlack), 10);
}

TEST(Text, CutTextShortensWithAnEllipsis) {
    auto bmp = MakeBmp(10, 10);
    TCanvas* canvas = bmp->Canvas();
    std::string text = "A fairly long caption";
    int full = canvas->TextWidth(text);
    // A limit equal to the full text width leaves the text unchanged.
    CutText(canvas, full, text);
    EXPECT_EQ(text, "A fairly long caption");
    // At half the width the text is shortened to at least one character plus "..." and fits the
    // limit.
    CutText(canvas, full / 2, text);
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(text.size() - 3), "...");
    EXPECT_LE(canvas->TextWidth(text), full / 2);
    std::string tiny = "Caption";
    // A limit narrower than "..." alone empties the string, and a zero limit empties even a single
    // character.
    CutText(canvas, canvas->TextWidth("...") - 1, tiny);
    EXPECT_EQ(tiny, "");
    std::string none = "x";
    CutText(canvas, 0, none);
    EXPECT_EQ(none, "");
}

namespace {

// Section 0 is BUTTON with blue as its colour, red as main font colour and outline colours at
// indexes 1 to 4, where -1 stands for no outline; only the main hot colour is set.
class SkinText : public ::testing::Test {
protected:
    void SetUp() override {
        TsGeneralData section;
        section.ClassName = "BUTTON";
        section.Color = RGBc(0, 0, 255);
        section.FontColor[0] = RGBc(255, 0, 0);
        section.FontColor[1] = RGBc(0, 255, 0);    // left
        section.FontColor[2] = -1;                 // top: none
        section.FontColor[3] = RGBc(0, 255, 255);  // right
        section.FontColor[4] = -1;
        section.HotFontColor[0] = RGBc(255, 255, 0);
        manager.Sections.push_back(section);
        bmp = MakeBmp(200, 60, clWhite);
        // A 32-pixel bold font gives enough pixels per colour for the thresholds below.
        bmp->Canvas()->Font()->SetHeight(-32);
        bmp->Canvas()->Font()->SetStyle({fsBold});
    }
    TsSkinManager manager{nullptr};
    std::unique_ptr<TBitmap> bmp;
};

}  // namespace

TEST_F(SkinText, OutlinesAreDrawnOnlyInTheirOwnColours) {
    ASSERT_EQ(DefaultManager, &manager);
    // Arguments after the flags are the section index 0 and hot false.
    WriteTextEx(bmp->Canvas(), "Wxyz", true, Rect(10, 10, 190, 55), DT_LEFT | DT_TOP | DT_SINGLELINE, 0, false);
    GdiFlush();
    EXPECT_GT(CountColor(bmp.get(), RGBc(255, 0, 0)), 50);
    EXPECT_GT(CountColor(bmp.get(), RGBc(0, 255, 0)), 0);
    EXPECT_GT(CountColor(bmp.get(), RGBc(0, 255, 255)), 0);
    // Not hot, so the hot colour never appears.
    EXPECT_EQ(CountColor(bmp.get(), RGBc(255, 255, 0)), 0);
}

TEST_F(SkinText, HotAndDisabledTextTakeTheirColours) {
    // Hot uses HotFontColor[0], yellow, in place of the main red.
    WriteTextEx(bmp->Canvas(), "Wxyz", true, Rect(10, 10, 190, 55), DT_SINGLELINE, 0, true);
    GdiFlush();
    EXPECT_GT(CountColor(bmp.get(), RGBc(255, 255, 0)), 50);
    EXPECT_EQ(CountColor(bmp.get(), RGBc(0, 255, 0)), 0);  // the hot outlines are all -1
    auto disabled = MakeBmp(200, 60, clWhite);
    disabled->Canvas()->Font()->SetHeight(-32);
    // Disabled text is the main colour mixed with the section colour at 0.4: MixColors(red, blue,
    // 0.4) = (102, 0, 153), and pure red is absent.
    WriteTextEx(disabled->Canvas(), "Wxyz", false, Rect(10, 10, 190, 55), DT_SINGLELINE, 0, false);
    GdiFlush();
    EXPECT_GT(CountColor(disabled.get(), MixColors(RGBc(255, 0, 0), RGBc(0, 0, 255), 0.4)), 20);
    EXPECT_EQ(CountColor(disabled.get(), RGBc(255, 0, 0)), 0);
}

TEST_F(SkinText, NothingForAnInvalidSection) {
    // Index 1 is past the single section and -1 is below it; neither writes anything, so all 200 *
    // 60 pixels stay white.
    WriteTextEx(bmp->Canvas(), "Wxyz", true, Rect(10, 10, 190, 55), DT_SINGLELINE, 1, false);
    WriteTextEx(bmp->Canvas(), "Wxyz", true, Rect(10, 10, 190, 55), DT_SINGLELINE, -1, false);
    GdiFlush();
    EXPECT_EQ(CountColor(bmp.get(), clWhite), 200 * 60);
}

TEST(PixelLoops, BlendColorBmpSkipsMagenta) {
    // The magenta pixel is skipped; every other pixel moves halfway towards the blend colour.
    auto bmp = MakeBmp(3, 3, RGBc(100, 0, 255));
    SetPx(bmp.get(), 0, 0, clFuchsia);
    BlendColorBmp(bmp.get(), RGBc(0, 100, 55), 0.5);
    EXPECT_EQ(Px(bmp.get(), 0, 0), clFuchsia);
    // (100 - 0) * 0.5 + 0 = 50; (0 - 100) * 0.5 + 100 = 50; (255 - 55) * 0.5 + 55 = 155.
    EXPECT_EQ(Px(bmp.get(), 2, 2), RGBc(50, 50, 155));
    BlendColorBmp(bmp.get(), RGBc(1, 0, 0), 0.5);
    EXPECT_EQ(Px(bmp.get(), 1, 1), RGBc(26, 25, 78));  // 25.5 -> 26 (even), 25, 77.5 -> 78
}

TEST(PixelLoops, BlendRectBitmapWeighsTheDestinationByK) {
    auto dst = MakeBmp(4, 4, RGBc(100, 3, 0));
    auto src = MakeBmp(4, 4, RGBc(0, 0, 255));
    SetPx(src.get(), 1, 1, clFuchsia);
    // The destination is weighted by k and the source by 1 - k: (100, 3, 0) with (0, 0, 255) at
    // 0.5 gives 50, 1.5 and 127.5, rounded to even. The magenta source pixel at (1, 1) leaves the
    // destination as it was.
    BlendRectBitmap(dst.get(), 0, 0, clFuchsia, 0.5, Rect(0, 0, 4, 4), src.get());
    EXPECT_EQ(Px(dst.get(), 0, 0), RGBc(50, 2, 128));  // 1.5 -> 2, 127.5 -> 128
    EXPECT_EQ(Px(dst.get(), 1, 1), RGBc(100, 3, 0));   // transparent source pixel
    auto all = MakeBmp(4, 4, RGBc(100, 3, 0));
    // With this key the magenta source pixel is not skipped and is blended like the others.
    BlendRectBitmap(all.get(), 0, 0, static_cast<TColor>(0xFF00FF00u | 0xFF), 0.5, Rect(0, 0, 4, 4), src.get());
    EXPECT_EQ(Px(all.get(), 1, 1), RGBc(178, 2, 128));  // (255 + 100) / 2 = 177.5 -> 178
    auto clipped = MakeBmp(4, 4, clBlack);
    // Offset (-2, 3) puts source columns 2 and 3 of row 0 at destination (0, 3) and (1, 3); k = 0
    // copies the source as it is, and rows above 3 are untouched.
    BlendRectBitmap(clipped.get(), -2, 3, clFuchsia, 0.0, Rect(0, 0, 4, 4), src.get());
    EXPECT_EQ(Px(clipped.get(), 0, 3), RGBc(0, 0, 255));
    EXPECT_EQ(Px(clipped.get(), 2, 3), clBlack);
    EXPECT_EQ(Px(clipped.get(), 0, 2), clBlack);
}

TEST(PixelLoops, SumBmpRectUsesTheIntegerBlend) {
    auto dst = MakeBmp(5, 5, RGBc(200, 200, 200));
    auto src = MakeBmp(5, 5, RGBc(0, 100, 255));
    // Source Rect(2, 2, 4, 4) is 2 x 2 and lands at Point(1, 1), covering (1, 1) to (2, 2); (3, 3)
    // lies outside it.
    SumBmpRect(dst.get(), src.get(), 127, Point(1, 1), Rect(2, 2, 4, 4));
    // (200 * 127 + 0 * 128 + 127) shr 8 = 99, (200 * 127 + 100 * 128 + 127) shr 8 = 149, ... 227.
    EXPECT_EQ(Px(dst.get(), 1, 1), RGBc(99, 149, 227));
    EXPECT_EQ(Px(dst.get(), 2, 2), RGBc(99, 149, 227));
    EXPECT_EQ(Px(dst.get(), 3, 3), RGBc(200, 200, 200));
}

TEST(PixelLoops, MaskBlendAndFade) {
    auto dst = MakeBmp(3, 3, RGBc(200, 100, 0));
    auto mask = MakeBmp(3, 3, RGBc(0, 128, 255));
    // Each mask byte weighs its own channel: mask byte 0 gives the colour's 50 outright, the other
    // bytes go through MaskMix.
    MaskBlendBmp(dst.get(), mask.get(), RGBc(50, 50, 50));
    EXPECT_EQ(Px(dst.get(), 1, 1), RGBc(50, MaskMix(100, 50, 128), MaskMix(0, 50, 255)));
    auto a = MakeBmp(3, 3, RGBc(255, 0, 100));
    auto b = MakeBmp(3, 3, RGBc(0, 255, 100));
    auto out = MakeBmp(3, 3);
    // Weight 64 of 256 for the first bitmap: Mix(255, 0, 64) = 16320 >> 8 = 63 and Mix(0, 255, 64)
    // = 48960 >> 8 = 191; blue is 100 in both and stays 100.
    FadeBmp(out.get(), a.get(), b.get(), 64);
    EXPECT_EQ(Px(out.get(), 2, 2), RGBc(Mix(255, 0, 64), Mix(0, 255, 64), 100));
    auto weights = MakeBmp(3, 3, RGBc(255, 0, 128));
    // The weights bitmap gives each channel its own weight in place of 64: red weight 255 gives
    // Mix(255, 0, 255) = 254, green weight 0 keeps the second bitmap's 255.
    FadeBmp(out.get(), a.get(), b.get(), 64, weights.get());
    EXPECT_EQ(Px(out.get(), 0, 0), RGBc(Mix(255, 0, 255), 255, 100));
}

TEST(PixelLoops, GreyIsTheTruncatedMean) {
    auto bmp = MakeBmp(2, 2, RGBc(1, 1, 2));
    // (1 + 1 + 2) / 3 = 1.33, truncated to 1.
    GrayBmp(bmp.get());
    EXPECT_EQ(Px(bmp.get(), 0, 0), RGBc(1, 1, 1));
}

TEST(PixelLoops, TransparentCopiesLeaveOutTheirColourAndClip) {
    auto src = MakeBmp(4, 4, RGBc(10, 20, 30));
    SetPx(src.get(), 3, 3, clFuchsia);
    auto dst = MakeBmp(4, 4, clWhite);
    // Offset (-2, -1) maps source (x, y) to destination (x - 2, y - 1), so source columns 2 to 3
    // and rows 1 to 3 land at columns 0 to 1 and rows 0 to 2.
    CopyTransRect(dst.get(), src.get(), -2, -1, Rect(0, 0, 4, 4), clFuchsia, TCacheInfo(), false);
    EXPECT_EQ(Px(dst.get(), 0, 0), RGBc(10, 20, 30));
    EXPECT_EQ(Px(dst.get(), 1, 1), RGBc(10, 20, 30));
    EXPECT_EQ(Px(dst.get(), 1, 2), clWhite);  // source (3, 3) is magenta
    EXPECT_EQ(Px(dst.get(), 2, 0), clWhite);
    EXPECT_EQ(Px(dst.get(), 0, 3), clWhite);
    EXPECT_EQ(CountColor(dst.get(), RGBc(10, 20, 30)), 5);  // 2 x 3 copied, less the magenta one at (1, 2)
    auto background = MakeBmp(8, 8, RGBc(7, 7, 7));
    // Given cache info and true as the last argument, the skipped magenta pixel takes the
    // background's colour in place of keeping white.
    CopyTransRect(dst.get(), src.get(), -2, -1, Rect(0, 0, 4, 4), clFuchsia, InitCacheInfo(background.get(), 1, 1),
                  true);
    EXPECT_EQ(Px(dst.get(), 1, 2), RGBc(7, 7, 7));
    auto whole = MakeBmp(6, 6, clWhite);
    // Placed at (3, 3) on a 6 x 6 bitmap only a 3 x 3 block fits, and the magenta source pixel at
    // (3, 3) falls outside it, so 9 pixels are copied.
    CopyTransBmp(whole.get(), src.get(), 3, 3, clFuchsia);
    EXPECT_EQ(CountColor(whole.get(), RGBc(10, 20, 30)), 9);
}

TEST(PixelLoops, AlphaCopiesWeighByTheSourceAlpha) {
    auto src = MakeBmp(3, 3, static_cast<TColor>(0x80FF00C8u), pf32bit);  // blue 255, red 200, alpha 128
    // A magenta pixel with alpha 0 leaves the destination at (0, 0) as it was.
    SetPx(src.get(), 0, 0, static_cast<TColor>(0x00000000u | clFuchsia));
    auto dst = MakeBmp(3, 3, RGBc(0, 100, 0));
    CopyAlphaRect(dst.get(), Rect(0, 0, 3, 3), src.get(), Point(0, 0), TCacheInfo(), false);
    EXPECT_EQ(Px(dst.get(), 1, 1), RGBc(Mix(200, 0, 128), Mix(0, 100, 128), Mix(255, 0, 128)));
    EXPECT_EQ(Px(dst.get(), 0, 0), RGBc(0, 100, 0));
    auto over = MakeBmp(3, 3, static_cast<TColor>(0x40000000u), pf32bit);
    // The colour is weighted by the source alpha over the destination's black, and the destination
    // alpha of 64 is raised towards 255 by the source alpha.
    DrawAlphaBmp32(over.get(), 0, 0, src.get(), Rect(0, 0, 3, 3));
    TColor p = Px(over.get(), 2, 2);
    EXPECT_EQ(p & 0xFFFFFF, RGBc(Mix(200, 0, 128), 0, Mix(255, 0, 128)));
    EXPECT_EQ((static_cast<uint32_t>(p) >> 24), 128u + 32u);  // 128 + 64 * 127 / 255 = 159.9
}

TEST(PixelLoops, ChannelsGoIntoOneBytePixelsAndBack) {
    auto wide = MakeBmp(3, 3, static_cast<TColor>(0x44332211u), pf32bit);
    auto narrow = MakeBmp(3, 3, 0, pf8bit);
    // Channel 3 is the high byte, 0x44, copied into the one-byte pixels.
    CopyChannel(wide.get(), narrow.get(), 3, true);
    EXPECT_EQ(Px(narrow.get(), 1, 1), 0x44);
    SetPx(narrow.get(), 2, 2, 0x99);
    // Writing back into channel 0 replaces the third byte of each pixel with the narrow pixel:
    // 0x44 from the first copy, or 0x99 at (2, 2).
    CopyChannel(wide.get(), narrow.get(), 0, false);
    EXPECT_EQ(static_cast<uint32_t>(Px(wide.get(), 2, 2)), 0x44992211u);  // blue became 0x99
    EXPECT_EQ(static_cast<uint32_t>(Px(wide.get(), 0, 0)), 0x44442211u);
}

TEST(PixelLoops, RoundRectsFadeAtTheirEdges) {
    auto bmp = MakeBmp(40, 40, clWhite);
    // The centre is fully black, the corner at (0, 0) lies outside the rounding and stays white,
    // and (20, 1) near the top edge is only partly blended.
    BlendRoundRect(bmp.get(), Rect(0, 0, 40, 40), 10, 100, clBlack, 4);
    EXPECT_EQ(Px(bmp.get(), 20, 20), clBlack);
    EXPECT_EQ(Px(bmp.get(), 0, 0), clWhite);  // outside the rounded corner
    TColor edge = Px(bmp.get(), 20, 1);
    EXPECT_GT(edge & 0xFF, 0);
    EXPECT_LT(edge & 0xFF, 255);
}

TEST(Graphics, TilesRepeatABitmapAndCutTheLastOnes) {
    auto tile = MakeBmp(3, 2, clRed);
    SetPx(tile.get(), 0, 0, clBlue);
    auto bmp = MakeBmp(10, 10, clWhite);
    // The area is 8 x 5 from (1, 1); 3 x 2 tiles start at x 1, 4, 7 and y 1, 3, 5, so the last
    // column of tiles is cut to 2 wide and the last row to 1 tall. Blue marks each tile origin,
    // and the 60 pixels outside the area stay white.
    TileGraphic(bmp->Canvas(), Rect(1, 1, 9, 6), tile.get());
    EXPECT_EQ(Px(bmp.get(), 1, 1), clBlue);
    EXPECT_EQ(Px(bmp.get(), 4, 3), clBlue);
    EXPECT_EQ(Px(bmp.get(), 7, 5), clBlue);
    EXPECT_EQ(Px(bmp.get(), 8, 5), clRed);
    EXPECT_EQ(Px(bmp.get(), 9, 5), clWhite);
    EXPECT_EQ(Px(bmp.get(), 1, 6), clWhite);
    EXPECT_EQ(CountColor(bmp.get(), clWhite), 100 - 8 * 5);
}

namespace {

// A 4 x 3 texture image at (2, 1) of a master bitmap: blue top-left pixel, red elsewhere.
struct TextureFixture {
    TsSkinManager manager{nullptr};
    TsMaskData mask;
    TextureFixture() {
        // Master bitmap: black with the 4 x 3 red image at (2, 1) to (5, 3).
        manager.MasterBitmap = MakeBmp(10, 10, clBlack);
        FillPx(manager.MasterBitmap.get(), 2, 1, 6, 4, clRed);
        SetPx(manager.MasterBitmap.get(), 2, 1, clBlue);
        mask.R = Rect(2, 1, 6, 4);
        mask.ImageCount = 1;
        mask.ImgType = itisaTexture;
        mask.Manager = &manager;
    }
};

}  // namespace

TEST(Graphics, TextureModesPaintTheirPartAndLeaveTheRest) {
    // Each case gives a mode, the rectangle r must become, and how many pixels get painted. Modes
    // 0 and 10 fill all 100 pixels and set r to (-1, -1, -1, -1); modes 2 and 4 paint a top strip
    // the image's 3 rows high and leave r below it; 3 and 5 paint a 4-column left strip; 6 paints
    // the bottom 3 rows and 7 the right 4 columns; 8 fills everything but leaves r as it was.
    struct Case {
        int mode;
        TRect rest;
        int painted;
    } cases[] = {
        {0, TRect(-1, -1, -1, -1), 100}, {2, TRect(0, 3, 10, 10), 30}, {3, TRect(4, 0, 10, 10), 40},
        {4, TRect(0, 3, 10, 10), 30},    {5, TRect(4, 0, 10, 10), 40}, {6, TRect(0, 0, 10, 7), 30},
        {7, TRect(0, 0, 6, 10), 40},     {10, TRect(-1, -1, -1, -1), 100}, {8, TRect(0, 0, 10, 10), 100},
    };
    for (const Case& c : cases) {
        TextureFixture t;
        auto bmp = MakeBmp(10, 10, clWhite);
        TRect r(0, 0, 10, 10);
        // No graphic is passed, so the image comes from the mask's place on the master bitmap.
        PaintTexture(bmp->Canvas(), r, nullptr, c.mode, t.mask);
        EXPECT_EQ(r, c.rest) << c.mode;
        EXPECT_EQ(100 - CountColor(bmp.get(), clWhite), c.painted) << c.mode;
    }
}

TEST(Graphics, TiledTextureModesStartEachTileAtTheImageCorner) {
    TextureFixture t;
    auto bmp = MakeBmp(10, 10, clWhite);
    TRect r(0, 0, 10, 10);
    // Mode 0 tiles the 4 x 3 image from (0, 0): blue corners at x 0, 4, 8 and y 0, 3, 6, 9, so 3 *
    // 4 = 12.
    PaintTexture(bmp->Canvas(), r, nullptr, 0, t.mask);
    EXPECT_EQ(Px(bmp.get(), 0, 0), clBlue);
    EXPECT_EQ(Px(bmp.get(), 4, 3), clBlue);
    EXPECT_EQ(Px(bmp.get(), 8, 9), clBlue);
    EXPECT_EQ(CountColor(bmp.get(), clBlue), 3 * 4);
    auto stretched = MakeBmp(10, 10, clWhite);
    r = TRect(0, 0, 10, 10);
    // Mode 1 stretches the image over all of r, so nothing stays white and only the enlarged blue
    // corner has a blue byte (bits 16 to 23) above 128.
    PaintTexture(stretched->Canvas(), r, nullptr, 1, t.mask);
    EXPECT_EQ(CountColor(stretched.get(), clWhite), 0);
    EXPECT_LT(CountPx(stretched.get(), [](TColor c) { return ((c >> 16) & 0xFF) > 128; }), 20);
}

TEST(Graphics, AGraphicIsTiledOverAllOfR) {
    TextureFixture t;
    auto tile = MakeBmp(3, 3, clLime);
    auto bmp = MakeBmp(10, 10, clWhite);
    TRect r(2, 2, 8, 8);
    // Given a graphic, mode 2 tiles it over all 6 x 6 = 36 pixels of r and marks r as fully used.
    PaintTexture(bmp->Canvas(), r, tile.get(), 2, t.mask);
    EXPECT_EQ(r, TRect(-1, -1, -1, -1));
    EXPECT_EQ(CountColor(bmp.get(), clLime), 36);
}

TEST(Graphics, MaskedTexturesAreTiledThroughTheirMask) {
    TsSkinManager manager(nullptr);
    // The 4 x 4 image fills the top half of the master bitmap in red; the bottom half holds the
    // mask.
    manager.MasterBitmap = MakeBmp(4, 8, clRed);
    FillPx(manager.MasterBitmap.get(), 0, 4, 2, 8, clBlack);  // left half shows the image
    FillPx(manager.MasterBitmap.get(), 2, 4, 4, 8, clWhite);  // right half keeps the background
    TsMaskData mask;
    mask.R = Rect(0, 0, 4, 8);
    mask.ImageCount = 1;
    mask.MaskType = 1;
    mask.Manager = &manager;
    auto bmp = MakeBmp(10, 6, clBlack);
    PaintMaskedTexture(bmp.get(), Rect(0, 0, 10, 6), Point(1, 0), 10, mask);
    // Shifted by one: columns 0, 3, 4, 7, 8 show red (tile columns 1, 0, 1, 0, 1).
    EXPECT_EQ(Px(bmp.get(), 0, 0), clRed);
    EXPECT_EQ(Px(bmp.get(), 1, 0), clBlack);
    EXPECT_EQ(Px(bmp.get(), 3, 5), clRed);
    EXPECT_EQ(Px(bmp.get(), 5, 5), clBlack);
    EXPECT_EQ(CountColor(bmp.get(), clRed), 5 * 6);
}

TEST(Layout, GlyphAndCaptionPlacements) {
    TPoint glyph;
    TRect text;
    const TRect client(10, 20, 110, 50);  // 100 x 30
    // Automatic margin and spacing: a third of the free space each.
    CalcGlyphLayout(client, Point(16, 16), Point(40, 10), glGlyphLeft, 2, -1, -1, false, glyph, text);
    EXPECT_EQ(glyph, Point(10 + 14, 20 + 7));
    EXPECT_EQ(text, TRect(10 + 14 + 16 + 14, 20 + 10, 10 + 14 + 16 + 14 + 40, 20 + 10 + 10));
    // Given spacing, centred.
    CalcGlyphLayout(client, Point(16, 16), Point(40, 10), glGlyphLeft, 2, -1, 4, false, glyph, text);
    EXPECT_EQ(glyph.x, 10 + 20);
    EXPECT_EQ(text.left, 10 + 20 + 16 + 4);
    // Given spacing, not centred: 2 pixels from the edge.
    CalcGlyphLayout(client, Point(16, 16), Point(40, 10), glGlyphLeft, 0, -1, 4, false, glyph, text);
    EXPECT_EQ(glyph.x, 12);
    EXPECT_EQ(text.left, 12 + 16 + 4);
    // Given margin, automatic spacing: half of what is left.
    CalcGlyphLayout(client, Point(16, 16), Point(40, 10), glGlyphLeft, 0, 5, -1, false, glyph, text);
    EXPECT_EQ(glyph.x, 15);
    EXPECT_EQ(text.left, 15 + 16 + (100 - 21 - 40) / 2);
    // Right to left turns a left glyph into a right one.
    CalcGlyphLayout(client, Point(16, 16), Point(40, 10), glGlyphLeft, 0, 5, 3, true, glyph, text);
    EXPECT_EQ(glyph.x, 10 + 100 - 5 - 16);
    EXPECT_EQ(text.right, glyph.x - 3);
    // A glyph on top: centred across, placed along the height.
    CalcGlyphLayout(client, Point(16, 8), Point(40, 10), glGlyphTop, 2, -1, 2, false, glyph, text);
    EXPECT_EQ(glyph, Point(10 + 42, 20 + 5));
    EXPECT_EQ(text.top, 20 + 5 + 8 + 2);
    EXPECT_EQ(text.left, 10 + 30);
}

#include "classlib/visual/Controls.h"

TEST(DeviceContexts, VisibleGraphicChildrenAreLeftOutOfTheClipping) {
    // The shown child at (2, 2) of size 3 x 3 is left out of the clipping while the hidden one is
    // painted over; with the arguments 1 and 0 the kept area is 9 pixels with (3, 2) black and (2,
    // 2) white, so it lies one column right of the child's bounds.
    TWinControl parent(nullptr);
    auto* shown = new TGraphicControl(&parent);
    shown->SetParent(&parent);
    shown->SetBounds(2, 2, 3, 3);
    auto* hidden = new TGraphicControl(&parent);
    hidden->SetParent(&parent);
    hidden->SetBounds(6, 6, 2, 2);
    hidden->Hide();
    auto bmp = MakeBmp(12, 12, clBlack);
    HDC dc = bmp->Canvas()->Handle();
    // SaveDC and RestoreDC put back the canvas's clipping after the exclusion.
    int saved = SaveDC(dc);
    ExcludeGraphicControls(dc, &parent, 1, 0);
    FillDC(dc, Rect(0, 0, 12, 12), clWhite);
    RestoreDC(dc, saved);
    GdiFlush();
    EXPECT_EQ(CountColor(bmp.get(), clBlack), 9);
    EXPECT_EQ(Px(bmp.get(), 3, 2), clBlack);
    EXPECT_EQ(Px(bmp.get(), 2, 2), clWhite);
    EXPECT_EQ(Px(bmp.get(), 6, 6), clWhite);
}

// --- background queries ---

#include "SkinTestControls.h"
#include "skin/engine/sCommonData.h"

namespace {

// A test form owns an answering parent whose colour (1, 2, 3) is what a non-answering query
// reports.
class BackgroundQueries : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TfrmSkinTest(nullptr);
        parent = new TAnsweringParent(form);
        parent->SetParent(form);
        parent->SetColor(RGBc(1, 2, 3));
    }
    void TearDown() override { form->Free(); }
    TfrmSkinTest* form = nullptr;
    TAnsweringParent* parent = nullptr;
};

}  // namespace

TEST_F(BackgroundQueries, AnAnsweredBitmapBecomesReadyCacheInfo) {
    auto background = MakeBmp(20, 20);
    parent->Background = background.get();
    parent->BackgroundOffset = Point(4, 6);
    TacBGInfo info;
    // BgType starts at 9 and is overwritten with 2 when the control answers with a bitmap.
    info.BgType = 9;
    EXPECT_TRUE(QueryControlBGInfo(info, parent, false));
    EXPECT_EQ(info.BgType, 2);
    TCacheInfo ci;
    // The answer becomes ready cache info: the bitmap, its offset (4, 6) and magenta as fill
    // colour.
    FillBGInfo(info, ci);
    EXPECT_TRUE(ci.Ready);
    EXPECT_EQ(ci.Bmp, background.get());
    EXPECT_EQ(ci.X, 4);
    EXPECT_EQ(ci.Y, 6);
    EXPECT_EQ(ci.FillColor, clFuchsia);
    // The same through the window, once it has one.
    parent->HandleNeeded();
    TacBGInfo again;
    EXPECT_TRUE(QueryWndBGInfo(again, parent->Handle(), true));
    EXPECT_TRUE(again.PleaseDraw);
    EXPECT_EQ(again.Bmp, background.get());
}

TEST_F(BackgroundQueries, ControlsThatDoNotAnswerAreDescribedByTheirColour) {
    TacBGInfo info;
    // Without a bitmap the query returns false with BgType 1 and the control's colour, or
    // ColorAnswer once that is set.
    EXPECT_FALSE(QueryControlBGInfo(info, parent, false));
    EXPECT_EQ(info.BgType, 1);
    EXPECT_EQ(info.Color, RGBc(1, 2, 3));
    parent->ColorAnswer = RGBc(9, 8, 7);
    EXPECT_FALSE(QueryControlBGInfo(info, parent, false));
    EXPECT_EQ(info.Color, RGBc(9, 8, 7));
    // Asked to paint, the colour fills R of the DC.
    auto bmp = MakeBmp(10, 10, clWhite);
    info.DrawDC = bmp->Canvas()->Handle();
    info.R = Rect(2, 2, 5, 4);
    // With the paint flag true, the colour fills R = Rect(2, 2, 5, 4), 3 x 2 = 6 pixels of DrawDC.
    EXPECT_FALSE(QueryControlBGInfo(info, parent, true));
    GdiFlush();
    EXPECT_EQ(CountColor(bmp.get(), RGBc(9, 8, 7)), 6);
    EXPECT_EQ(Px(bmp.get(), 2, 2), RGBc(9, 8, 7));
    // A colour answer is not a bitmap: the painters get the colour as RGB.
    info.BgType = 1;
    info.Color = clBtnFace;
    TCacheInfo ci = InitCacheInfo(bmp.get(), 1, 1);
    FillBGInfo(info, ci);
    EXPECT_FALSE(ci.Ready);
    EXPECT_EQ(ci.Bmp, nullptr);
    EXPECT_EQ(ci.FillColor, static_cast<TColor>(GetSysColor(COLOR_BTNFACE)));
}

TEST_F(BackgroundQueries, AWindowThatDoesNotAnswerLeavesTheQueryUnanswered) {
    // A plain STATIC window does not answer: false and BgType 0. A null control also returns
    // false.
    HWND plain = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    TacBGInfo info;
    EXPECT_FALSE(QueryWndBGInfo(info, plain, false));
    EXPECT_EQ(info.BgType, 0);
    DestroyWindow(plain);
    EXPECT_FALSE(QueryControlBGInfo(info, nullptr, false));
}

// --- skinned text of a control ---

namespace {

// Sections: 0 is GLOBALINFO with blue as its colour, 1 is LABEL with red main and green and cyan
// outlines, 2 is PANEL, which gives its own green font. The owner's own font is navy (0, 0, 128),
// distinct from every section colour.
class SkinnedText : public BackgroundQueries {
protected:
    void SetUp() override {
        BackgroundQueries::SetUp();
        TsGeneralData global;
        global.ClassName = "GLOBALINFO";
        global.Color = RGBc(0, 0, 255);
        manager.Sections.push_back(global);
        TsGeneralData own;
        own.ClassName = "LABEL";
        own.FontColor[0] = RGBc(255, 0, 0);
        own.FontColor[1] = RGBc(0, 255, 0);  // left
        own.FontColor[3] = RGBc(0, 255, 255);  // right
        own.HotFontColor[0] = RGBc(255, 0, 0);
        manager.Sections.push_back(own);
        TsGeneralData giving;
        giving.ClassName = "PANEL";
        giving.GiveOwnFont = true;
        giving.FontColor[0] = giving.HotFontColor[0] = RGBc(0, 128, 0);
        manager.Sections.push_back(giving);
        parent->HandleNeeded();
        owner = new TRecordingControl(form);
        owner->SetParent(parent);
        owner->Font()->SetHeight(-32);
        owner->Font()->SetStyle({fsBold});
        owner->Font()->SetColor(RGBc(0, 0, 128));
        data = std::make_unique<TsCommonData>(owner, false);
        data->SetSkinSection("LABEL");
        bmp = MakeBmp(200, 60, clWhite);
    }
    int Count(TColor c) {
        GdiFlush();
        return CountColor(bmp.get(), c);
    }
    void Write(bool enabled, bool hot, const TRect& r = Rect(10, 10, 190, 55)) {
        WriteSkinText(bmp->Canvas(), "Wxyz", enabled, hot, data.get(), DT_SINGLELINE, r);
    }
    TsSkinManager manager{nullptr};
    TRecordingControl* owner = nullptr;
    std::unique_ptr<TsCommonData> data;
    std::unique_ptr<TBitmap> bmp;
};

}  // namespace

TEST_F(SkinnedText, TheOwnersFontIsWrittenInTheSectionsColoursInsideR) {
    ASSERT_EQ(DefaultManager, &manager);
    // The canvas takes the owner's 32-pixel font, but the owner's navy is replaced by the LABEL
    // colours.
    Write(true, false, Rect(10, 12, 190, 55));
    EXPECT_EQ(bmp->Canvas()->Font()->Height(), -32);
    EXPECT_GT(Count(RGBc(255, 0, 0)), 50);
    EXPECT_GT(Count(RGBc(0, 255, 0)), 0);
    EXPECT_GT(Count(RGBc(0, 255, 255)), 0);
    EXPECT_EQ(Count(RGBc(0, 0, 128)), 0);
    // Nothing outside R, though the outlines reach one pixel beyond it.
    auto notWhite = [](TColor c) { return c != clWhite; };
    // Rows above 12 and columns left of 10 stay white.
    EXPECT_EQ(CountPx(bmp.get(), notWhite, 0, 0, 200, 12), 0);
    EXPECT_EQ(CountPx(bmp.get(), notWhite, 0, 0, 10, 60), 0);
}

TEST_F(SkinnedText, ACustomFontKeepsItsColourAndHasNoOutlines) {
    // A custom font keeps the owner's navy, and neither the section's main nor its outline colours
    // appear.
    data->SetCustomFont(true);
    Write(true, false);
    EXPECT_GT(Count(RGBc(0, 0, 128)), 50);
    EXPECT_EQ(Count(RGBc(255, 0, 0)), 0);
    EXPECT_EQ(Count(RGBc(0, 255, 0)), 0);
}

TEST_F(SkinnedText, DisabledTextIsMixedWithTheGlobalColour) {
    Write(false, false);
    // Disabled text mixes LABEL's red with the GLOBALINFO colour at 0.4, giving (102, 0, 153);
    // neither red nor the outlines appear.
    EXPECT_GT(Count(MixColors(RGBc(255, 0, 0), RGBc(0, 0, 255), 0.4)), 20);
    EXPECT_EQ(Count(RGBc(255, 0, 0)), 0);
    EXPECT_EQ(Count(RGBc(0, 255, 0)), 0);
}

TEST_F(SkinnedText, WithoutASectionTheFontKeepsItsColour) {
    // An unknown section leaves the owner's navy, whether enabled or disabled.
    data->SetSkinSection("NOSUCH");
    Write(true, false);
    EXPECT_GT(Count(RGBc(0, 0, 128)), 50);
    bmp = MakeBmp(200, 60, clWhite);
    Write(false, false);
    EXPECT_GT(Count(RGBc(0, 0, 128)), 50);
}

TEST_F(SkinnedText, CheckBoxesAndSeeThroughGraphicControlsWriteInTheirParentsColours) {
    // With this COC value the text takes the parent's PANEL green in place of LABEL red.
    parent->SectionAnswer = 2 + 1;  // PANEL, which gives its font
    data->COC = 32;
    Write(true, false);
    EXPECT_GT(Count(RGBc(0, 128, 0)), 50);
    EXPECT_EQ(Count(RGBc(255, 0, 0)), 0);

    auto* graphic = new TRecordingGraphic(form);
    graphic->SetParent(parent);
    TsCommonData graphicData(graphic, false);
    graphicData.SetSkinSection("LABEL");
    // Each call redraws on a fresh bitmap and reports whether LABEL red appears.
    auto own = [&](bool hot) {
        bmp = MakeBmp(200, 60, clWhite);
        WriteSkinText(bmp->Canvas(), "Wxyz", true, hot, &graphicData, DT_SINGLELINE, Rect(10, 10, 190, 55));
        return Count(RGBc(255, 0, 0)) > 0;
    };
    EXPECT_TRUE(own(false));  // an opaque section keeps its colours
    // A hot transparency on LABEL still keeps its own colours when not hot, but when hot the
    // parent's green is used.
    manager.Sections[1].HotTransparency = 20;
    EXPECT_TRUE(own(false));
    EXPECT_FALSE(own(true));  // transparent when hot: the parent's colours
    EXPECT_GT(Count(RGBc(0, 128, 0)), 50);
}

TEST_F(SkinnedText, HotWebButtonsAreUnderlined) {
    // The hot LABEL text gives the baseline count of red pixels.
    Write(true, true);
    int plain = Count(RGBc(255, 0, 0));
    data->SetSkinSection("WEBBUTTON");
    TsGeneralData web = manager.Sections[1];
    web.ClassName = "WEBBUTTON";
    manager.Sections.push_back(web);
    // UpdateIndexes lets the data find the WEBBUTTON section pushed after SetSkinSection.
    data->UpdateIndexes();
    bmp = MakeBmp(200, 60, clWhite);
    Write(true, false);
    EXPECT_LT(Count(RGBc(255, 0, 0)), plain + 5);
    bmp = MakeBmp(200, 60, clWhite);
    Write(true, true);
    // Hot, the WEBBUTTON text gains more than 30 red pixels over the baseline; not hot it stays
    // within 5 of it.
    EXPECT_GT(Count(RGBc(255, 0, 0)), plain + 30);
}
