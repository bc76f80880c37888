// Reading a skin: where it is found, the description's vocabulary with its defaults and PARENTCLASS inheritance,
// every image format, the common sections, recolouring, the stored skins and the lookups on what was read.
#include "SkinManagerFixtures.h"

#include "skin/engine/acntUtils.h"
#include "skin/engine/sGraphUtils.h"

#include "classlib/runtime/SysUtils.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

// A folder skin of one description and the given files, under Dir.
void WriteSkin(const std::string& Dir, const std::string& Name, const std::string& Options,
               std::vector<SkinFile> Files = {}) {
    // Options.dat goes in ahead of the caller's files. Files is taken by value, so moving its
    // entries out does not touch the caller's vector.
    SampleSkin skin;
    skin.Name = Name;
    skin.Files.push_back({"Options.dat", Options});
    for (SkinFile& f : Files)
        skin.Files.push_back(std::move(f));
    WriteSkinFolder(Dir, skin);
}

// Identity on a colour. FlatBmp's pixel callback uses it so that each pixel gets the same colour.
SampleColor Flat(SampleColor c) { return c; }

// The callback ignores both coordinates, so the result is a w by h picture in the single colour c.
std::string FlatBmp(int w, int h, SampleColor c) {
    return BmpFile24(w, h, [c](int, int) { return Flat(c); });
}

// A missing section records a failed expectation but does not stop the test. The index falls back
// to 0 so that at() still has a valid position, unless Sections is empty, in which case at()
// throws std::out_of_range.
const TsGeneralData& Section(TsSkinManager& m, const std::string& name) {
    int i = m.GetSkinIndex(name);
    EXPECT_GE(i, 0) << name;
    return m.Sections.at(static_cast<size_t>(i < 0 ? 0 : i));
}

// Same fallback as Section: a missing image fails the expectation and the first mask is returned
// so the test can go on.
const TsMaskData& Mask(TsSkinManager& m, const std::string& section, const std::string& key) {
    int i = m.GetMaskIndexByName(section, key);
    EXPECT_GE(i, 0) << section << "." << key;
    return m.Masks.at(static_cast<size_t>(i < 0 ? 0 : i));
}

// dir is declared before manager, so manager is destroyed first, while the folder it read from
// still exists.
class SkinLoading : public ::testing::Test {
protected:
    // Loads a description (and files) written as the folder skin "T".
    TsSkinManager& Load(const std::string& Options, std::vector<SkinFile> Files = {}) {
        // Each call rewrites the folder skin "T" and builds a new manager on the directory.
        // Assigning to manager destroys any manager from an earlier Load in the same test.
        WriteSkin(dir.Path(), "T", Options, std::move(Files));
        manager = ManagerOn(dir.Path());
        // The skin is read only when its name is set; the returned reference is to the manager
        // just created.
        manager->SetSkinName("T");
        return *manager;
    }
    TempDir dir;
    std::unique_ptr<TsSkinManager> manager;
};

}  // namespace

TEST(SkinSources, TheSampleLoadsAlikeFromItsFolderItsPackedFileAndBothKindsOfStoredSkin) {
    SampleSkinDir samples;
    auto folder = ManagerOn(samples.Path());
    folder->SetSkinName("SAMPLE");
    ASSERT_TRUE(folder->Active());
    EXPECT_FALSE(folder->IsPacked());
    // A folder skin's path is the skin directory plus the skin's folder and a trailing backslash.
    // The packed skin below reports the directory itself.
    EXPECT_EQ(folder->SkinData()->SkinPath, samples.Path() + "SAMPLE\\");
    EXPECT_TRUE(folder->SkinData()->Active);
    // Every section the library names is there.
    for (const char* name :
         {"GLOBALINFO", "EDIT", "COMBOBOX", "COMBOBTN", "BUTTON", "PANEL", "PANEL_LOW", "STATUSBAR", "PAGECONTROL",
          "TABSHEET", "TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT", "TOOLBAR", "TOOLBUTTON", "DRAGBAR", "SPLITTER",
          "GROUPBOX", "GAUGE", "CHECKBOX", "RADIOBUTTON", "TRACKBAR", "BAR", "BARTITLE", "SPEEDBUTTON", "SCROLLBTNTOP",
          "SCROLLBTNBOTTOM", "SCROLLBTNLEFT", "SCROLLBTNRIGHT", "SCROLLSLIDERV", "SCROLLSLIDERH", "SCROLLBAR1H",
          "SCROLLBAR1V", "SCROLLBAR2H", "SCROLLBAR2V", "MENUITEM", "MENULINE", "MAINMENU", "DIVIDERV", "EXTRALINE",
          "ICOLINE", "UNKNOWN", "FORM", "FORMTITLE", "TITLEBAR", "TITLEBUTTON", "MDIAREA", "DIALOG"})
        EXPECT_GE(folder->GetSkinIndex(name), 0) << name;
    // The sample's images are counted loosely here; ExpectSameSkin below compares the masks one by
    // one.
    EXPECT_GT(folder->Masks.size(), 70u);
    EXPECT_EQ(folder->Patterns.size(), 1u);  // BIG.JPG
    // SkinInfo gives GLOBALINFO's version as text, as the 5.5 case further down shows.
    EXPECT_EQ(folder->SkinInfo(), "6");

    auto packed = ManagerOn(samples.Path());
    packed->SetSkinName(samples.PackedName());
    ASSERT_TRUE(packed->Active());
    EXPECT_TRUE(packed->IsPacked());
    EXPECT_EQ(packed->SkinData()->SkinPath, samples.Path());
    ExpectSameSkin(*folder, *packed);

    // Stored in the program: the packed bytes as "Data", and the folder's skin as collections; both travel
    // through a form description, as a program carries them.
    TComponent form(nullptr);
    // The form is passed as the owner, and the manager is not deleted here. The copy is later
    // found by its name among the read form's components.
    auto* author = new TsSkinManager(&form);
    author->SetName("SkinManager1");
    author->SetActive(false);
    StorePacked(author->InternalSkins()->Add(), samples.Skin);
    // StorePacked sets no name that the test relies on, so the first stored skin is named
    // afterwards. StoreCollections receives its name as an argument.
    author->InternalSkins()->Items(0)->SetName("DATA");
    StoreCollections(author->InternalSkins()->Add(), "COLLECTIONS", *folder);
    std::string text = WriteComponentText(&form);
    // The packed bytes come out as a binary "Data" property in the form text.
    EXPECT_NE(text.find("Data = {"), std::string::npos);

    TComponent copy(nullptr);
    ReadComponentText(text, &copy);
    auto* stored = dynamic_cast<TsSkinManager*>(copy.FindComponent("SkinManager1"));
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->InternalSkins()->Count(), 2);
    // A manager read from form text is given its directory and switched on before a skin name is
    // set, and only then is a skin loaded.
    stored->SetSkinDirectory(samples.Path());
    stored->SetActive(true);
    stored->SetSkinName("DATA");
    ASSERT_TRUE(stored->Active());
    EXPECT_TRUE(stored->IsPacked());
    // A skin read from stored packed data has an empty SkinPath, unlike the folder and file cases.
    EXPECT_EQ(stored->SkinData()->SkinPath, "");
    ExpectSameSkin(*folder, *stored);
    stored->SetSkinName("COLLECTIONS");
    ASSERT_TRUE(stored->Active());
    EXPECT_FALSE(stored->IsPacked());
    ExpectSameSkin(*folder, *stored);
    // These two GLOBALINFO values are checked separately because they must survive the route
    // through collections.
    EXPECT_EQ(stored->SkinData()->Shadow1Offset, 2);
    EXPECT_EQ(stored->SkinData()->Version, 6.0);
}

TEST(SkinSources, AFolderIsPreferredToAStoredSkinAndAnUnknownNameTakesTheFirstStoredSkin) {
    SampleSkinDir samples;
    auto manager = ManagerOn(samples.Path());
    StorePacked(manager->InternalSkins()->Add(), MakeSampleSkin("FIRST"));
    StorePacked(manager->InternalSkins()->Add(), MakeSampleSkin("SAMPLE"));
    // SAMPLE exists both as a folder and as a stored skin; the SkinPath shows that the folder is
    // the one read.
    manager->SetSkinName("SAMPLE");
    EXPECT_EQ(manager->SkinData()->SkinPath, samples.Path() + "SAMPLE\\");
    // No folder, packed file or stored skin matches this name, yet the manager stays active on
    // stored skin 0.
    manager->SetSkinName("nothing of that name");
    EXPECT_TRUE(manager->Active());
    EXPECT_EQ(manager->SkinName(), "FIRST");
    EXPECT_TRUE(manager->IsPacked());
    // Names of stored skins are compared with case.
    EXPECT_EQ(manager->InternalSkins()->IndexOf("first"), -1);
    EXPECT_EQ(manager->InternalSkins()->IndexOf("FIRST"), 0);
}

TEST(SkinSources, WhatCannotBeFoundOrReadEndsAsNoSkin) {
    TempDir dir;
    // The temporary directory is empty, so the first name cannot be found anywhere.
    auto manager = ManagerOn(dir.Path());
    manager->SetSkinName("MISSING");
    EXPECT_FALSE(manager->Active());
    EXPECT_TRUE(manager->Sections.empty());
    EXPECT_FALSE(manager->SkinData()->Active);
    // With no skin loaded, SkinInfo reports "N/A" and the loading flag is cleared again.
    EXPECT_EQ(manager->SkinInfo(), "N/A");
    EXPECT_FALSE(acSkinLoading);
    // A packed file without a description, and stored data that is damaged.
    WriteFileBytes(dir.File("NOOPTIONS.vqz"), PackItems({PackedItemOf("MASTER.BMP", FlatBmp(4, 4, 0xFF))}));
    // A failed load leaves the manager inactive, as checked above, so it is switched back on
    // before each further attempt.
    manager->SetActive(true);
    manager->SetSkinName("NOOPTIONS");
    EXPECT_FALSE(manager->Active());
    EXPECT_FALSE(acSkinLoading);
    std::string damaged = PackSkin(MakeSampleSkin());
    // Half of a valid packed skin: the reader runs out of bytes part way through.
    damaged.resize(damaged.size() / 2);
    TsStoredSkin* stored = manager->InternalSkins()->Add();
    stored->SetName("HALF");
    // The truncated bytes go straight into the stored skin's Data stream, bypassing StorePacked.
    stored->Data()->WriteBuffer(damaged.data(), static_cast<long>(damaged.size()));
    manager->SetActive(true);
    manager->SetSkinName("HALF");
    EXPECT_FALSE(manager->Active());
    EXPECT_TRUE(manager->Masks.empty());
    EXPECT_EQ(manager->MasterBitmap, nullptr);
    // After the failure the constant indexes are back at -1, as for a manager with no skin.
    EXPECT_EQ(manager->ConstData.ComboBtn.SkinIndex, -1);
}

TEST_F(SkinLoading, AnEmptySectionTakesEveryDefaultOfTheVocabulary) {
    // The two shadow values are not numbers. EMPTY has no keys at all, so every field of that
    // section comes from the defaults.
    Load("[GLOBALINFO]\r\nVERSION=5.5\r\nSHADOW1OFFSET=abc\r\nSHADOW1BLUR=x\r\n[EMPTY]\r\n");
    EXPECT_EQ(manager->SkinData()->Version, 5.5);
    EXPECT_EQ(manager->SkinInfo(), "5.5");
    // A value that is no number counts as absent.
    EXPECT_EQ(manager->SkinData()->Shadow1Offset, 0);
    // Shadow1Blur's default is -1, unlike Shadow1Offset's 0.
    EXPECT_EQ(manager->SkinData()->Shadow1Blur, -1);
    const TsGeneralData& s = Section(*manager, "EMPTY");
    EXPECT_EQ(s.ParentClass, "");
    EXPECT_EQ(s.Color, 0xFFFFFF);
    EXPECT_EQ(s.FontColor[0], 0);
    for (int c = 1; c < 5; ++c) {
        EXPECT_EQ(s.FontColor[c], -1);
        EXPECT_EQ(s.HotFontColor[c], -1);
    }
    EXPECT_FALSE(s.GiveOwnFont);
    // The default gradient text is a single space, yet it yields no stops.
    EXPECT_EQ(s.GradientData, " ");
    EXPECT_TRUE(s.GradientArray.empty());
    EXPECT_EQ(s.FadingIterations, 5);
    EXPECT_EQ(s.HotColor, 0xFFFFFF);
    EXPECT_EQ(s.HotGradientData, "");
    EXPECT_EQ(s.Transparency, 0);
    // GLOBALINFO is a section too.
    EXPECT_EQ(manager->GetSkinIndex("GLOBALINFO"), 0);
}

TEST_F(SkinLoading, ValuesAreReadAsTheVocabularySays) {
    Load("[A]\r\nCOLOR=$0000FF\r\nGIVEOWNFONT=true\r\nSHOWFOCUS=1\r\nFADINGENABLED=TRUE\r\nTRANSPARENCY=0x20\r\n"
         "GRADIENTDATA=255;65280;50;0;0;65280;16711680;50;0;0\r\nHOTGRADIENTDATA=255;0;100;1;0\r\n"
         "GRADIENTPERCENT=bad\r\n[B]\r\nGRADIENTDATA=255;x;50;0;0\r\nCOLOR=-16777201\r\n");
    const TsGeneralData& a = Section(*manager, "A");
    EXPECT_EQ(a.Color, 0x0000FF);
    EXPECT_TRUE(a.GiveOwnFont);
    EXPECT_FALSE(a.ShowFocus);  // only the text "TRUE" in any case is true
    EXPECT_TRUE(a.FadingEnabled);
    EXPECT_EQ(a.Transparency, 0x20);
    // GRADIENTPERCENT is not a number, so it reads as absent and takes 0.
    EXPECT_EQ(a.GradientPercent, 0);
    ASSERT_EQ(a.GradientArray.size(), 2u);
    // Each stop uses five numbers, so the ten numbers give two stops. The seventh number,
    // 16711680, becomes the second stop's Color2.
    EXPECT_EQ(a.GradientArray[1].Color2, 16711680);
    ASSERT_EQ(a.HotGradientArray.size(), 1u);
    // In "255;0;100;1;0" the fourth number is the stop's mode, here 1.
    EXPECT_EQ(a.HotGradientArray[0].Mode, 1);
    const TsGeneralData& b = Section(*manager, "B");
    // A gradient that does not parse is no gradient; a system colour becomes its RGB value.
    EXPECT_TRUE(b.GradientArray.empty());
    EXPECT_EQ(b.Color, static_cast<TColor>(GetSysColor(COLOR_BTNFACE)));
}

TEST_F(SkinLoading, KeysAreInheritedAlongParentClassAndCyclesEndInTheDefault) {
    Load("[BASE]\r\nCOLOR=255\r\nFONTCOLOR=65280\r\nGRADIENTDATA=1;2;100;0;0\r\n"
         "[MID]\r\nPARENTCLASS=BASE\r\nFONTCOLOR=-1\r\n"
         "[LEAF]\r\nPARENTCLASS=MID\r\nCOLOR=-1\r\n"
         "[SELF]\r\nPARENTCLASS=SELF\r\nTRANSPARENCY=-1\r\n"
         "[PING]\r\nPARENTCLASS=PONG\r\n[PONG]\r\nPARENTCLASS=ping\r\n");
    const TsGeneralData& leaf = Section(*manager, "LEAF");
    EXPECT_EQ(leaf.ParentClass, "MID");
    EXPECT_EQ(leaf.Color, 255);          // -1 counts as absent and is inherited
    EXPECT_EQ(leaf.FontColor[0], 65280);  // through MID, whose -1 is absent too
    EXPECT_EQ(leaf.GradientArray.size(), 1u);
    // SELF names itself as its parent, so its -1 finds nothing to inherit and becomes the default
    // 0.
    EXPECT_EQ(Section(*manager, "SELF").Transparency, 0);
    // Two sections naming each other end in the defaults instead of running for ever.
    EXPECT_EQ(Section(*manager, "PING").Color, 0xFFFFFF);
    EXPECT_EQ(Section(*manager, "PONG").GradientData, " ");
    // Image lookups along the PING/PONG loop also stop and report nothing.
    EXPECT_EQ(manager->GetMaskIndex(manager->GetSkinIndex("PING"), "PING", "BORDERSMASK"), -1);
    EXPECT_EQ(manager->GetPatternIndex(manager->GetSkinIndex("PONG"), "PONG", "PATTERN"), -1);
}

TEST_F(SkinLoading, EachSectionOfAParentLoopTakesTheFirstValueGoingRoundFromIt) {
    // A -> B -> C -> A, entered from T and from U (through C); lower case and a missing parent on the way.
    Load(
        "[T]\r\nPARENTCLASS=a\r\n[A]\r\nPARENTCLASS=B\r\nTRANSPARENCY=7\r\n"
        "[B]\r\nPARENTCLASS=C\r\nCOLOR=255\r\nFONTCOLOR=x\r\nSHOWFOCUS=?\r\n"
        "[C]\r\nPARENTCLASS=A\r\nFONTCOLOR=65280\r\nGRADIENTDATA=1;2;100;0;0\r\nSHOWFOCUS=TRUE\r\n"
        "[U]\r\nPARENTCLASS=C\r\nCOLOR=-1\r\n[V]\r\nPARENTCLASS=NOWHERE\r\n[W]\r\nPARENTCLASS=V\r\n");
    // The lambdas look the section up again on each call, so every check goes through Section's
    // failure reporting.
    auto color = [&](const char* s) { return Section(*manager, s).Color; };
    auto font = [&](const char* s) { return Section(*manager, s).FontColor[0]; };
    auto transparency = [&](const char* s) { return Section(*manager, s).Transparency; };
    EXPECT_EQ(color("A"), 255);  // A, then B
    EXPECT_EQ(color("B"), 255);
    EXPECT_EQ(color("C"), 255);   // C, A, then B
    EXPECT_EQ(font("A"), 65280);  // A, B (no number), then C
    EXPECT_EQ(font("B"), 65280);
    EXPECT_EQ(transparency("B"), 7);  // B, C, then A
    EXPECT_EQ(transparency("C"), 7);
    EXPECT_EQ(Section(*manager, "A").GradientArray.size(), 1u);
    EXPECT_TRUE(Section(*manager, "A").ShowFocus);  // "?" counts as absent: B's is C's
    EXPECT_TRUE(Section(*manager, "B").ShowFocus);
    // Sections that lead into the loop take what the loop gives from where they enter it.
    EXPECT_EQ(color("T"), 255);
    EXPECT_EQ(transparency("T"), 7);
    EXPECT_EQ(color("U"), 255);
    EXPECT_EQ(transparency("U"), 7);
    EXPECT_EQ(font("U"), 65280);
    // A parent the description does not have ends the chain in the defaults.
    EXPECT_EQ(color("W"), 0xFFFFFF);
    EXPECT_EQ(font("W"), 0);
    // The lookups of images along such a loop end where it closes.
    int a = manager->GetSkinIndex("A");
    EXPECT_EQ(manager->GetMaskIndex(a, "A", "BORDERSMASK"), -1);
    EXPECT_EQ(manager->GetTextureIndex(manager->GetSkinIndex("T"), "T", "PATTERN"), -1);
}

TEST_F(SkinLoading, EveryImageFormatGivesItsFields) {
    std::string options =
        "[GLOBALINFO]\r\nMASTERBITMAP=M.BMP\r\n"
        "[S]\r\n"
        "TEX=~0000,0000,0030,0010,00\r\n"         // 23 characters: no mask type
        "TEXM=~0000,0000,0030,0020,10,1\r\n"      // 25 characters: mask type 1
        "GLYPH=@0000,0000,0030,0020,3,1\r\n"
        "BORDER=^0000,0000,0060,0040,0000,0000,0000,0000,3,1,2,3\r\n"
        "DERIVED=^0000,0000,0060,0040,0000,0000,0000,0000,3,1,0,0\r\n"
        "WIDTHS=^0000,0000,0060,0040,0001,0002,0003,0004,3,1,1,0\r\n"
        "HASH=#(10,20,40,44)(3,0,4)\r\n"
        "HASHZERO=#(0,0,30,30)(0,-2,,)\r\n"
        "FILE=!F.BMP!2!0!1!5!6!7!8\r\n"
        "FILENOW=!F.BMP!3!1!2\r\n"
        "SIXWORDS=!F.BMP!3!1!0!5!6\r\n"
        "PLAIN=p.bmp\r\n"
        "OUTSIDE=^0050,0050,0200,0070,0001,0001,0001,0001,1,0,0,0\r\n"
        "NONUMBER=@00x0,0000,0030,0020,3,1\r\n"
        "SHORT=^0000,0000,0060,0040,0001\r\n"
        "NOFILE=NONE.BMP\r\n"
        "TEXT=just words\r\n";
    // The master bitmap is 100 by 60, F.BMP is 30 by 20 and P.BMP is 60 by 40. PLAIN names p.bmp
    // in lower case and still receives the 60 by 40 picture.
    Load(options, {{"M.BMP", FlatBmp(100, 60, 0x00FF00)}, {"F.BMP", FlatBmp(30, 20, 0x0000FF)},
                   {"P.BMP", FlatBmp(60, 40, 0xFF0000)}});
    TsSkinManager& m = *manager;
    // The master bitmap is held at 24 bits with magenta as its transparent colour.
    EXPECT_EQ(m.MasterBitmap->PixelFormat(), pf24bit);
    EXPECT_TRUE(m.MasterBitmap->Transparent());
    EXPECT_EQ(m.MasterBitmap->TransparentColor(), clFuchsia);

    const TsMaskData& tex = Mask(m, "S", "TEX");
    EXPECT_EQ(tex.ImgType, itisaTexture);
    EXPECT_EQ(tex.MaskType, 0);
    EXPECT_EQ(tex.ImageCount, 1);
    EXPECT_TRUE(tex.R == TRect(0, 0, 30, 10));
    // A "~" texture is cut from the master bitmap and keeps no bitmap of its own, unlike FILE
    // below.
    EXPECT_EQ(tex.Bmp, nullptr);
    const TsMaskData& texm = Mask(m, "S", "TEXM");
    EXPECT_EQ(texm.MaskType, 1);
    EXPECT_EQ(texm.DrawMode, 10);
    const TsMaskData& glyph = Mask(m, "S", "GLYPH");
    EXPECT_EQ(glyph.ImgType, itisaGlyph);
    EXPECT_EQ(glyph.ImageCount, 3);
    EXPECT_EQ(glyph.MaskType, 1);
    // A frame is the width divided by the state count and the height divided by one plus the mask
    // type, and a derived width is a third of that. Here 30/3 = 10 and 10/3 = 3, and 20/2 = 10 and
    // 10/3 = 3, which matches 30/9 and 20/6.
    EXPECT_EQ(glyph.WL, 30 / 9);
    EXPECT_EQ(glyph.WT, 20 / 6);
    const TsMaskData& border = Mask(m, "S", "BORDER");
    EXPECT_EQ(border.ImgType, itisaBorder);
    EXPECT_EQ(border.BorderWidth, 3);
    EXPECT_EQ(border.DrawMode, 2);
    EXPECT_EQ(border.WL, 3);  // all widths 0: the border width
    EXPECT_EQ(border.WB, 3);
    const TsMaskData& derived = Mask(m, "S", "DERIVED");
    // Derived from the frame: 60/3 = 20 and 20/3 = 6, and 40/2 = 20 and 20/3 = 6.
    EXPECT_EQ(derived.WL, 60 / 9);
    EXPECT_EQ(derived.WT, 40 / 6);
    const TsMaskData& widths = Mask(m, "S", "WIDTHS");
    EXPECT_EQ(widths.WL, 1);
    EXPECT_EQ(widths.WT, 2);
    EXPECT_EQ(widths.WR, 3);
    EXPECT_EQ(widths.WB, 4);
    EXPECT_EQ(widths.DrawMode, 1);
    // "#" names are upper-cased; missing parameters take their defaults; counts below 1 and mask types below 0
    // are raised.
    const TsMaskData& hash = Mask(m, "S", "HASH");
    // The rectangle comes straight from the first bracket. The draw mode, absent from the second
    // bracket, takes 1, and the left width follows the border width 4, as BORDER's zero widths
    // followed 3.
    EXPECT_TRUE(hash.R == TRect(10, 20, 40, 44));
    EXPECT_EQ(hash.DrawMode, 1);
    EXPECT_EQ(hash.WL, 4);
    const TsMaskData& zero = Mask(m, "S", "HASHZERO");
    // A count of 0 is raised to 1, a mask type of -2 to 0, and an empty border width reads as 0.
    EXPECT_EQ(zero.ImageCount, 1);
    EXPECT_EQ(zero.MaskType, 0);
    EXPECT_EQ(zero.BorderWidth, 0);
    const TsMaskData& file = Mask(m, "S", "FILE");
    // A "!" entry loads its named file into its own bitmap, and R covers that whole file.
    ASSERT_NE(file.Bmp, nullptr);
    EXPECT_EQ(file.Bmp->PixelFormat(), pf24bit);  // a texture too
    EXPECT_EQ(file.ImgType, itisaTexture);
    EXPECT_EQ(file.DrawMode, 4);
    EXPECT_TRUE(file.R == TRect(0, 0, 30, 20));
    EXPECT_EQ(file.WR, 7);
    const TsMaskData& now = Mask(m, "S", "FILENOW");
    // Only four words follow the name, so the widths are derived: 30/3/3 = 3 and 20/2/3 = 3.
    EXPECT_EQ(now.WL, 30 / 9);
    EXPECT_EQ(now.WT, 20 / 6);
    // Five to seven words: the widths are not all there, so they are derived.
    EXPECT_EQ(Mask(m, "S", "SIXWORDS").WL, 30 / 9);
    // A bare file name takes three states and mask type 1 and spans the whole picture.
    const TsMaskData& plain = Mask(m, "S", "PLAIN");
    EXPECT_EQ(plain.ImageCount, 3);
    EXPECT_EQ(plain.MaskType, 1);
    EXPECT_TRUE(plain.R == TRect(0, 0, 60, 40));
    EXPECT_EQ(plain.WL, 60 / 9);
    // Left out: outside the master bitmap, a field that is no number, a short fixed-width value, a missing file.
    for (const char* key : {"OUTSIDE", "NONUMBER", "SHORT", "NOFILE", "TEXT"})
        EXPECT_EQ(m.GetMaskIndexByName("S", key), -1) << key;
    // TEX, TEXM, GLYPH, BORDER, DERIVED, WIDTHS, HASH, HASHZERO, FILE, FILENOW, SIXWORDS and PLAIN
    // make the twelve masks that are kept.
    EXPECT_EQ(m.Masks.size(), 12u);
}

TEST_F(SkinLoading, JpegTexturesBelowNinetyThousandPixelsBecomeImages) {
    auto jpeg = [](int w, int h) { return JpegFile(w, h, [](int x, int) { return static_cast<SampleColor>(x); }); };
    // The sizes fall on both sides of the limit: 16 by 8 is 128 pixels, 299 by 300 is 89700, and
    // 300 by 300 is exactly 90000, which is not below the limit.
    Load("[S]\r\nSMALL=a.jpg\r\nEDGE=B.JPEG\r\nBIG=C.JPG\r\n[GLOBALINFO]\r\nMASTERBITMAP=NONE.BMP\r\n",
         {{"A.JPG", jpeg(16, 8)}, {"B.JPEG", jpeg(299, 300)}, {"C.JPG", jpeg(300, 300)}});
    TsSkinManager& m = *manager;
    // No master bitmap file: an empty 24-bit master bitmap all the same.
    ASSERT_NE(m.MasterBitmap, nullptr);
    EXPECT_TRUE(m.MasterBitmap->Empty());
    // SMALL and EDGE are masks; BIG goes to Patterns instead.
    ASSERT_EQ(m.Masks.size(), 2u);
    const TsMaskData& small = Mask(m, "S", "SMALL");
    ASSERT_NE(small.Bmp, nullptr);
    EXPECT_EQ(small.Bmp->PixelFormat(), pf24bit);
    EXPECT_TRUE(small.R == TRect(0, 0, 16, 8));
    EXPECT_EQ(small.ImgType, itisaTexture);  // found as the section's texture
    // The texture lookup and the plain name lookup agree for a small JPEG.
    EXPECT_EQ(m.GetTextureIndex(m.GetSkinIndex("S"), "S", "SMALL"), m.GetMaskIndexByName("S", "SMALL"));
    EXPECT_EQ(Mask(m, "S", "EDGE").R.Width(), 299);
    ASSERT_EQ(m.Patterns.size(), 1u);
    EXPECT_EQ(m.Patterns[0].ClassName, "S");
    EXPECT_EQ(m.Patterns[0].PropertyName, "BIG");
    EXPECT_EQ(m.GetPatternIndex(m.GetSkinIndex("S"), "S", "BIG"), 0);
}

TEST_F(SkinLoading, ImageNamesAreUpperCasedInTheNewerFormatsOnly) {
    Load("[GLOBALINFO]\r\nMASTERBITMAP=M.BMP\r\n[Low]\r\nhash=#(0,0,9,9)(1,0,0,0)\r\nplain=F.BMP\r\n"
         "tex=~0000,0000,0009,0009,00\r\nglyph=@0000,0000,0009,0009,1,0\r\nfile=!F.BMP!1!0!0\r\n",
         {{"M.BMP", FlatBmp(10, 10, 0xFF)}, {"F.BMP", FlatBmp(9, 9, 0xFF)}});
    TsSkinManager& m = *manager;
    // Both the section and the key are upper-cased for "#" entries and bare file names, so
    // "Low"/"hash" is stored as LOW/HASH.
    EXPECT_GE(m.GetMaskIndexByName("LOW", "HASH"), 0);
    EXPECT_GE(m.GetMaskIndexByName("LOW", "PLAIN"), 0);
    // The "~", "@" and "!" formats keep the names exactly as written.
    EXPECT_GE(m.GetMaskIndexByName("Low", "tex"), 0);
    EXPECT_GE(m.GetMaskIndexByName("Low", "glyph"), 0);
    EXPECT_GE(m.GetMaskIndexByName("Low", "file"), 0);
    // Section lookups are exact.
    EXPECT_EQ(m.GetSkinIndex("LOW"), -1);
    EXPECT_GE(m.GetSkinIndex("Low"), 0);
}

TEST(SkinLookups, ParentsLendTheirImagesAndTheCacheFollowsTheSkin) {
    SampleSkinDir samples;
    auto manager = ManagerOn(samples.Path());
    manager->SetSkinName("SAMPLE");
    TsSkinManager& m = *manager;
    int tabRight = m.GetSkinIndex("TABRIGHT"), tabSheet = m.GetSkinIndex("TABSHEET");
    int sheetBorder = m.GetMaskIndex(tabSheet, "TABSHEET", "BORDERSMASK");
    ASSERT_GE(sheetBorder, 0);
    // TABRIGHT -> TABTOP -> TABSHEET; a child's own image shadows its parent's.
    EXPECT_EQ(m.GetMaskIndex(tabRight, "TABRIGHT", "BORDERSMASK"), sheetBorder);
    // TABRIGHT has no border image of its own; the one found above comes from TABSHEET by way of
    // TABTOP.
    EXPECT_EQ(m.GetMaskIndexByName("TABRIGHT", "BORDERSMASK"), -1);
    int edgeBorder = m.GetMaskIndexByName("EDIT", "BORDERSMASK");
    EXPECT_EQ(m.GetMaskIndex(m.GetSkinIndex("EDIT"), "EDIT", "BORDERSMASK"), edgeBorder);
    EXPECT_NE(edgeBorder, m.GetMaskIndexByName("PANEL", "BORDERSMASK"));
    // A negative section index, or an empty section name on the next line, finds nothing even when
    // the key exists elsewhere.
    EXPECT_EQ(m.GetMaskIndex(-1, "EDIT", "BORDERSMASK"), -1);
    EXPECT_EQ(m.GetMaskIndex(0, "", "BORDERSMASK"), -1);
    EXPECT_EQ(m.GetSkinIndex("edit"), -1);
    // The dialog finds the form's large JPEG texture; the combo button's textures are textures.
    EXPECT_EQ(m.GetPatternIndex(m.GetSkinIndex("DIALOG"), "DIALOG", "PATTERN"), 0);
    // BUTTON has a border mask, but it is not a texture, so the texture lookup skips it.
    EXPECT_EQ(m.GetTextureIndex(m.GetSkinIndex("BUTTON"), "BUTTON", "BORDERSMASK"), -1);
    EXPECT_EQ(m.GetGlobalColor(), 15790320);

    const TacConstData& c = m.ConstData;
    EXPECT_EQ(c.IndexGlobalInfo, 0);
    // ConstData holds indexes cached at load time. Each entry must equal what the name lookups
    // give for the same section and key.
    EXPECT_EQ(c.CheckBoxChecked, m.GetMaskIndexByName("GLOBALINFO", "BOXCHECKED"));
    EXPECT_EQ(c.SmallCheckBoxGrayed, m.GetMaskIndexByName("GLOBALINFO", "SMALLGRAYED"));
    EXPECT_EQ(c.ComboBtn.MaskIndex, m.GetMaskIndexByName("COMBOBTN", "BORDERSMASK"));
    EXPECT_EQ(c.ComboBtn.Texture, m.GetMaskIndexByName("COMBOBTN", "PATTERN"));
    EXPECT_EQ(c.ComboBtn.HotTexture, m.GetMaskIndexByName("COMBOBTN", "HOTPATTERN"));
    EXPECT_EQ(c.ComboBtn.GlyphIndex, m.GetMaskIndexByName("COMBOBOX", "GLYPHMASK"));
    EXPECT_EQ(c.TabTop.MaskIndex, sheetBorder);
    EXPECT_EQ(c.TabBottom.MaskIndex, m.GetMaskIndexByName("TABBOTTOM", "BORDERSMASK"));
    EXPECT_EQ(c.ScrollSliderV.MaskIndex, m.GetMaskIndexByName("SCROLLSLIDERV", "BORDERSMASK"));
    EXPECT_EQ(c.ScrollBtnLeft.GlyphIndex, m.GetMaskIndexByName("SCROLLBTNLEFT", "GLYPHMASK"));
    EXPECT_EQ(c.ScrollBar2V.MaskIndex, m.GetMaskIndexByName("SCROLLBAR1V", "BORDERSMASK"));  // from its parent
    EXPECT_EQ(c.ScrollBar2V.HotTexture, m.GetMaskIndexByName("SCROLLBAR2V", "HOTPATTERN"));
    for (const TacSectionIndexes* e : {&c.ComboBtn, &c.TabTop, &c.TabBottom, &c.TabLeft, &c.TabRight, &c.ScrollBtnTop,
                                       &c.ScrollBtnBottom, &c.ScrollBtnLeft, &c.ScrollBtnRight, &c.ScrollSliderV,
                                       &c.ScrollSliderH, &c.ScrollBar1H, &c.ScrollBar1V, &c.ScrollBar2H,
                                       &c.ScrollBar2V}) {
        EXPECT_GE(e->SkinIndex, 0);
        EXPECT_GE(e->MaskIndex, 0);
    }
    // Switching off resets ConstData byte for byte to a default-constructed TacConstData, with -1
    // in its index fields.
    m.SetActive(false);
    const TacConstData none;
    EXPECT_EQ(std::memcmp(&m.ConstData, &none, sizeof(TacConstData)), 0);
    EXPECT_EQ(m.ConstData.CheckBoxChecked, -1);
    // With no skin, the font colour falls back to magenta and the global colour to the RGB value
    // of clBtnFace.
    EXPECT_EQ(m.GetGlobalFontColor(), clFuchsia);
    EXPECT_EQ(m.GetGlobalColor(), ColorToRGB(clBtnFace));
}

TEST(SkinLookups, MaskSizesCountStatesAndMaskHalves) {
    TsSkinManager m(nullptr);
    // Masks are filled by hand with no skin loaded. Only R, ImageCount, MaskType, the widths and
    // the names matter to these lookups.
    m.MasterBitmap = std::make_unique<TBitmap>();
    TsMaskData own;
    own.Bmp = std::make_shared<TBitmap>();
    own.R = TRect(0, 0, 60, 40);
    own.ImageCount = 2;
    own.MaskType = 1;
    m.Masks.push_back(own);
    TsMaskData first = own, second = own;
    first.Bmp = nullptr;
    first.R = TRect(0, 0, 90, 30);
    first.ImageCount = 0;
    first.MaskType = -3;
    first.BorderWidth = 4;
    second.Bmp = nullptr;
    second.WL = 7;
    second.WR = 0;
    m.Masks.push_back(first);
    m.Masks.push_back(second);
    m.Masks.push_back(second);
    // The frame is 60/2 = 30 wide and 40/(1+1) = 20 high.
    TSize size = m.GetMaskFrameSize(0);
    EXPECT_EQ(size.cx, 30);
    EXPECT_EQ(size.cy, 20);
    size = m.GetMaskFrameSize(1);  // no states counts as one; a negative mask type as none
    EXPECT_EQ(size.cx, 90);
    EXPECT_EQ(size.cy, 30);
    // An index past the end of Masks gives a zero size.
    EXPECT_EQ(m.GetMaskFrameSize(9).cx, 0);
    // A non-zero BorderWidth is returned as the left width, whatever the frame.
    EXPECT_EQ(m.MaskWidthLeft(1), 4);
    EXPECT_EQ(m.MaskWidthLeft(2), 7);
    // With WR at 0 the right width is derived: the frame is 60/2 = 30 wide and a third of that is
    // 10.
    EXPECT_EQ(m.MaskWidthRight(2), 60 / 6);
    // A third of the frame height: 40/2 = 20 and 20/3 = 6.
    EXPECT_EQ(m.MaskWidthBottom(2), 40 / 6);
    m.Masks[1].BorderWidth = 0;
    // With the border width gone the width is derived: the count 0 counts as one state and the
    // mask type -3 as no mask, so the frame is 90 wide and 90/3 = 30.
    EXPECT_EQ(m.MaskWidthLeft(1), 30);
    EXPECT_EQ(m.Masks[1].ImageCount, 1);  // the left width stores the one state it counted
    // A frame height of 30 and 30/3 = 10.
    EXPECT_EQ(m.MaskWidthBottom(1), 10);
    // Two images of the same names: the first is found.
    EXPECT_EQ(m.GetMaskIndexByName("", ""), -1);
    m.Masks[2].ClassName = m.Masks[3].ClassName = "X";
    m.Masks[2].PropertyName = m.Masks[3].PropertyName = "K";
    EXPECT_EQ(m.GetMaskIndexByName("X", "K"), 2);
}

TEST_F(SkinLoading, CommonSectionsAreMergedOverEverySkin) {
    WriteSkin(dir.Path(), "T",
              "[GLOBALINFO]\r\nMASTERBITMAP=M.BMP\r\n[EDIT]\r\nCOLOR=255\r\nFONTCOLOR=128\r\nTRANSPARENCY=30\r\n"
              "GRADIENTDATA=1;2;100;0;0\r\n[PANEL]\r\nCOLOR=16711680\r\nTRANSPARENCY=40\r\n",
              {{"M.BMP", FlatBmp(40, 40, 0xFF)}, {"C.BMP", FlatBmp(12, 8, 0xFF00)},
               {"C.JPG", JpegFile(8, 8, [](int, int) { return 0x808080u; })}});
    manager = ManagerOn(dir.Path());
    manager->SetSkinName("T");
    TStringList common;
    // The first line is a comment, and keys and the section name carry spaces. The section "NEW
    // ONE" is later looked up as NEWONE, and its parent "panel" as PANEL.
    common.SetText("; a comment keeps its blanks\r\n[EDIT]\r\nCOLOR = 0x00FF00\r\nTRANSPARENCY=-1\r\n"
                   "[NEW ONE]\r\nPARENTCLASS = panel\r\nFONTCOLOR=?\r\nHOTFONTCOLOR=7\r\n"
                   "BORDERSMASK=#(0,0,20,20)(1,0,2,0)\r\nGLYPH=" + dir.Path() + "T\\C.BMP\r\nTEX=" + dir.Path() +
                   "T\\C.JPG\r\n");
    manager->SetCommonSections(&common);
    TsSkinManager& m = *manager;
    EXPECT_EQ(m.CommonSections()->Strings(0), "; a comment keeps its blanks");
    // Spaces around "=" are dropped when the lines are stored, while the comment line keeps its
    // inner blanks.
    EXPECT_EQ(m.CommonSections()->Strings(2), "COLOR=0x00FF00");
    ASSERT_TRUE(m.Active());
    // Only the colour of the existing section changes.
    const TsGeneralData& edit = Section(m, "EDIT");
    EXPECT_EQ(edit.Color, 0x00FF00);
    EXPECT_EQ(edit.FontColor[0], 128);
    // TRANSPARENCY=-1 in the common text leaves EDIT's 30 in place, as do its font colour and
    // gradient.
    EXPECT_EQ(edit.Transparency, 30);
    EXPECT_EQ(edit.GradientArray.size(), 1u);
    // A new section falls back on the section its PARENTCLASS names (compared upper-cased).
    const TsGeneralData& added = Section(m, "NEWONE");
    EXPECT_EQ(added.ParentClass, "PANEL");
    EXPECT_EQ(added.Color, 16711680);
    EXPECT_EQ(added.Transparency, 40);
    EXPECT_EQ(added.HotFontColor[0], 7);
    // "?" is not a number, and PANEL has no font colour to lend, so the default 0 applies.
    EXPECT_EQ(added.FontColor[0], 0);
    EXPECT_GE(m.GetMaskIndexByName("NEWONE", "BORDERSMASK"), 0);
    const TsMaskData& glyph = Mask(m, "NEWONE", "GLYPH");
    EXPECT_EQ(glyph.ImageCount, 3);
    // The GLYPH file is named by a full path into the skin folder and loads into its own 24-bit
    // bitmap with three states.
    EXPECT_EQ(glyph.Bmp->PixelFormat(), pf24bit);
    ASSERT_EQ(m.Patterns.size(), 1u);  // small or not, a common texture stays a texture
    EXPECT_EQ(m.Patterns[0].PropertyName, "TEX");
    // The common sections stay for the next skin.
    m.SetSkinName("T");
    EXPECT_EQ(Section(m, "EDIT").Color, 0x00FF00);
}

TEST(SkinRecolouring, HueAndSaturationApplyToAFreshLoadEveryTime) {
    SampleSkinDir samples;
    auto plain = ManagerOn(samples.Path());
    plain->SetSkinName("SAMPLE");
    auto tinted = ManagerOn(samples.Path());
    tinted->SetSkinName("SAMPLE");
    // A hue offset of 0 must leave each picture and colour as read.
    tinted->SetHueOffset(0);
    ExpectSameSkin(*plain, *tinted);  // 0 changes nothing at all

    tinted->SetHueOffset(60);
    tinted->SetHueOffset(90);
    tinted->SetHueOffset(60);  // not 60 + 90 + 60: every change starts from the skin as read
    TsSkinManager& t = *tinted;
    TsSkinManager& p = *plain;
    TBitmap* before = p.MasterBitmap.get();
    TBitmap* after = t.MasterBitmap.get();
    // Magenta, grey and every other pixel.
    EXPECT_EQ(after->PixelColor(200, 100), clFuchsia);
    EXPECT_EQ(after->PixelColor(10, 100), 0x808080);
    EXPECT_EQ(after->PixelColor(70, 100), ChangeHue(60, before->PixelColor(70, 100)));
    const TsGeneralData& button = Section(t, "BUTTON");
    EXPECT_EQ(button.Color, ChangeHue(60, Section(p, "BUTTON").Color));
    EXPECT_EQ(button.FontColor[3], -1);  // no outline stays no outline
    EXPECT_EQ(button.GradientArray[0].Color1, ChangeHue(60, 255));
    EXPECT_EQ(button.HotGradientArray[0].Color2, ChangeHue(60, 12632256));
    // The GLOBALINFO border colour is recoloured along with the sections.
    EXPECT_EQ(t.SkinData()->BorderColor, ChangeHue(60, 8421504));
    const TsMaskData& edge = Mask(t, "EDIT", "BORDERSMASK");
    EXPECT_EQ(edge.Bmp->PixelColor(20, 5), ChangeHue(60, Mask(p, "EDIT", "BORDERSMASK").Bmp->PixelColor(20, 5)));

    tinted->SetHueOffset(0);
    tinted->SetSaturation(30);
    // The setting is applied with its sign flipped: 30 becomes -30. Below, 150 and -150 come out
    // as -49 and 49, and -100 gives 100.
    EXPECT_EQ(Section(t, "BUTTON").Color, ChangeSaturation(Section(p, "BUTTON").Color, -30));
    tinted->SetSaturation(150);
    EXPECT_EQ(Section(t, "BUTTON").Color, ChangeSaturation(Section(p, "BUTTON").Color, -49));
    tinted->SetSaturation(-150);
    EXPECT_EQ(Section(t, "BUTTON").Color, ChangeSaturation(Section(p, "BUTTON").Color, 49));
    tinted->SetSaturation(-100);
    EXPECT_EQ(Section(t, "COMBOBTN").Color, ChangeSaturation(Section(p, "COMBOBTN").Color, 100));
    // Magenta survives the saturation change as well.
    EXPECT_EQ(t.MasterBitmap->PixelColor(200, 100), clFuchsia);
}

namespace {

// The plain turn a recoloured skin must match: one pixel at a time, a pass of the hue and then a pass of the
// saturation, where magenta and grey pixels stay in each pass; colours of sections turn whatever they are.
bool StaysPlain(const uint8_t* p) {
    // Pixels are in blue, green, red order. Magenta is red and blue at 0xFF with green at 0; grey
    // is any pixel whose three bytes are equal.
    return (p[2] == 0xFF && p[1] == 0 && p[0] == 0xFF) || (p[0] == p[1] && p[1] == p[2]);
}

void PlainTurn(uint8_t* Pixels, size_t Count, int Hue, int Amount) {
    auto pass = [&](auto&& change) {
        for (size_t i = 0; i < Count; ++i) {
            uint8_t* p = Pixels + 3 * i;
            if (StaysPlain(p))
                continue;
            // The red byte goes into the low byte of the TColor and blue into the third byte, and
            // the result is written back in the same order.
            auto c = static_cast<uint32_t>(change(static_cast<TColor>(p[2] | (p[1] << 8) | (p[0] << 16))));
            p[0] = static_cast<uint8_t>(c >> 16);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c);
        }
    };
    // The saturation pass checks each pixel again after the hue pass, so a colour the hue turns
    // into magenta or grey is skipped by the saturation.
    if (Hue != 0)
        pass([&](TColor c) { return ChangeHue(Hue, c); });
    if (Amount != 0)
        pass([&](TColor c) { return ChangeSaturation(c, Amount); });
}

// Section colours are turned with no magenta or grey exception.
TColor PlainColour(TColor c, int Hue, int Amount) {
    if (Hue != 0)
        c = ChangeHue(Hue, c);
    return Amount != 0 ? ChangeSaturation(c, Amount) : c;
}

std::string PlainPicture(TBitmap* Bmp, int Hue, int Amount) {
    // PixelsOf gives three bytes per pixel, so the count of pixels is the byte count divided by 3.
    std::string bytes = PixelsOf(Bmp, TRect(0, 0, Bmp->Width(), Bmp->Height()));
    PlainTurn(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size() / 3, Hue, Amount);
    return bytes;
}

// Every picture and colour of Tinted is Plain's turned by Hue and then by the saturation Amount.
void ExpectPlainTurn(TsSkinManager& Plain, TsSkinManager& Tinted, int Hue, int Amount) {
    SCOPED_TRACE("hue " + std::to_string(Hue) + ", saturation " + std::to_string(Amount));
    auto whole = [](TBitmap* b) { return PixelsOf(b, TRect(0, 0, b->Width(), b->Height())); };
    // The master bitmap is compared as a whole byte string against the plain turn of the untinted
    // one.
    EXPECT_TRUE(whole(Tinted.MasterBitmap.get()) == PlainPicture(Plain.MasterBitmap.get(), Hue, Amount));
    ASSERT_EQ(Plain.Masks.size(), Tinted.Masks.size());
    for (size_t i = 0; i < Plain.Masks.size(); ++i) {
        // Masks cut from the master bitmap have no bitmap of their own and are covered by the
        // master comparison above.
        if (Plain.Masks[i].Bmp) {
            EXPECT_TRUE(whole(Tinted.Masks[i].Bmp.get()) == PlainPicture(Plain.Masks[i].Bmp.get(), Hue, Amount))
                << Plain.Masks[i].ClassName << "." << Plain.Masks[i].PropertyName;
        }
    }
    ASSERT_EQ(Plain.Sections.size(), Tinted.Sections.size());
    for (size_t i = 0; i < Plain.Sections.size(); ++i) {
        const TsGeneralData &p = Plain.Sections[i], &t = Tinted.Sections[i];
        SCOPED_TRACE(p.ClassName);
        EXPECT_EQ(t.Color, PlainColour(p.Color, Hue, Amount));
        EXPECT_EQ(t.HotColor, PlainColour(p.HotColor, Hue, Amount));
        for (int c = 0; c < 5; ++c) {
            // -1 marks an unset font colour and must stay -1 rather than be turned.
            EXPECT_EQ(t.FontColor[c], p.FontColor[c] == -1 ? -1 : PlainColour(p.FontColor[c], Hue, Amount));
            EXPECT_EQ(t.HotFontColor[c], p.HotFontColor[c] == -1 ? -1 : PlainColour(p.HotFontColor[c], Hue, Amount));
        }
        // Only the stops the gradient's text names are colours; the rest stay as read.
        size_t stops = static_cast<size_t>(WordCount(p.GradientData, ";") / 5);
        ASSERT_EQ(t.GradientArray.size(), p.GradientArray.size());
        for (size_t k = 0; k < p.GradientArray.size(); ++k) {
            EXPECT_EQ(t.GradientArray[k].Color1, k < stops ? PlainColour(p.GradientArray[k].Color1, Hue, Amount)
                                                           : p.GradientArray[k].Color1);
            EXPECT_EQ(t.GradientArray[k].Color2, k < stops ? PlainColour(p.GradientArray[k].Color2, Hue, Amount)
                                                           : p.GradientArray[k].Color2);
        }
        ASSERT_EQ(t.HotGradientArray.size(), p.HotGradientArray.size());
        for (size_t k = 0; k < p.HotGradientArray.size(); ++k) {
            EXPECT_EQ(t.HotGradientArray[k].Color1, PlainColour(p.HotGradientArray[k].Color1, Hue, Amount));
            EXPECT_EQ(t.HotGradientArray[k].Color2, PlainColour(p.HotGradientArray[k].Color2, Hue, Amount));
        }
    }
    EXPECT_EQ(Tinted.SkinData()->Shadow1Color, PlainColour(Plain.SkinData()->Shadow1Color, Hue, Amount));
    EXPECT_EQ(Tinted.SkinData()->BorderColor, PlainColour(Plain.SkinData()->BorderColor, Hue, Amount));
}

}  // namespace

TEST(SkinRecolouring, EveryPixelAndColourIsThePlainTurnHoweverTheChangesCome) {
    // Random colours in runs of random length, with greys, magenta and its neighbours among them, and a colour a
    // hue of 37 turns into magenta.
    std::mt19937 random(46);
    std::vector<uint8_t> source = {0xFF, 0x00, 0x62};
    while (source.size() < 3 * 60000) {
        uint32_t c = random();
        switch (random() % 4) {
        // The low byte repeated three times gives a grey.
        case 0: c = (c & 0xFF) * 0x010101u; break;
        // Half the time exact magenta, otherwise magenta with one of its 24 bits flipped, so that
        // near neighbours are tested.
        case 1: c = 0xFF00FF ^ (random() % 2 ? 0 : 1u << (random() % 24)); break;
        default: break;
        }
        // The product binds before the addition, so runs are 1 to 79 pixels long, and a third of
        // the draws give a run of one.
        for (uint32_t n = 1 + random() % 3 * (random() % 40); n > 0; --n)
            source.insert(source.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
    size_t count = source.size() / 3;
    // Offsets below -180, at 359 and at 720 test hues outside one turn, alongside saturations of
    // both signs and zero.
    for (auto [hue, amount] : {std::pair{37, 0}, {37, 49}, {0, -49}, {-250, 100}, {359, -100}, {181, 17}, {720, 0}}) {
        std::vector<uint8_t> expected = source, turned(source.size());
        PlainTurn(expected.data(), count, hue, amount);
        // The library's pixel routine must match the plain two-pass turn byte for byte.
        RecolourPixels(source.data(), turned.data(), count, hue, amount);
        EXPECT_TRUE(turned == expected) << "hue " << hue << ", saturation " << amount;
    }

    // The largest sample skin, its pictures kept as runs and as pixels, turned as it loads and on every change.
    SampleSkinDir samples(MakeSampleSkin("LARGE", 400));
    auto plain = ManagerOn(samples.Path());
    plain->SetSkinName("LARGE");
    ASSERT_TRUE(plain->Active());
    auto tinted = ManagerOn(samples.Path());
    tinted->SetSkinName("LARGE");
    tinted->SetHueOffset(37);
    ExpectPlainTurn(*plain, *tinted, 37, 0);
    tinted->SetSaturation(150);
    // A saturation setting of 150 reaches the pixels as -49, as in the test above.
    ExpectPlainTurn(*plain, *tinted, 37, -49);
    tinted->SetHueOffset(-250);
    ExpectPlainTurn(*plain, *tinted, -250, -49);
    tinted->SetSaturation(0);
    tinted->SetHueOffset(0);
    // Setting both back to zero must restore the skin exactly as read, not an approximation of it.
    ExpectSameSkin(*plain, *tinted);
    auto loaded = ManagerOn(samples.Path());
    // Settings made before any skin is loaded are applied to the load itself; -40 comes out as 40.
    loaded->SetHueOffset(200);
    loaded->SetSaturation(-40);
    loaded->SetSkinName("LARGE");
    ExpectPlainTurn(*plain, *loaded, 200, 40);
    loaded->SetHueOffset(10);
    ExpectPlainTurn(*plain, *loaded, 10, 40);
}

TEST(StoredSkins, FontColoursOfStoredSectionsNeedExactlyFiveNumbers) {
    TsSkinManager m(nullptr);
    m.SetActive(false);
    TsStoredSkin* stored = m.InternalSkins()->Add();
    stored->SetName("S");
    // A new stored skin starts with a shadow blur of -1 and a magenta border colour.
    EXPECT_EQ(stored->Shadow1Blur, -1);
    EXPECT_EQ(stored->BorderColor, clFuchsia);
    auto add = [&](const char* name, const char* fonts) {
        TsSkinGeneral* g = stored->GeneralData()->Add();
        g->SectionName = name;
        g->FontColor = fonts;
        g->HotFontColor = "1 2 3 4 5";
        g->GradientData = "1;2;100;0;0";
    };
    add("FOUR", "1 2 3 4");
    add("FIVE", "10 -1 12 13 14");
    add("WORD", "1 2 x 4 5");
    m.SetActive(true);
    m.SetSkinName("S");
    ASSERT_TRUE(m.Active());
    for (int c = 0; c < 5; ++c) {
        // Four numbers, or five with a word among them, leave every font colour at 0. The hot
        // colours, with five numbers, are read in order.
        EXPECT_EQ(Section(m, "FOUR").FontColor[c], 0);
        EXPECT_EQ(Section(m, "WORD").FontColor[c], 0);
        EXPECT_EQ(Section(m, "FOUR").HotFontColor[c], c + 1);
    }
    // With exactly five numbers, a -1 is kept as given.
    EXPECT_EQ(Section(m, "FIVE").FontColor[1], -1);
    EXPECT_EQ(Section(m, "FIVE").FontColor[4], 14);
    EXPECT_EQ(Section(m, "FIVE").GradientArray.size(), 1u);
    // Assigning collections copies their items; assigning stored skins changes nothing.
    TsSkinGenerals copy(nullptr);
    // Assign copies the three items, font colour text included.
    copy.Assign(stored->GeneralData());
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Items(1)->FontColor, "10 -1 12 13 14");
    TsStoredSkins other(nullptr);
    other.Add()->SetName("OTHER");
    // SetInternalSkins leaves the manager's own list as it was: still one skin, named S.
    m.SetInternalSkins(&other);
    EXPECT_EQ(m.InternalSkins()->Count(), 1);
    EXPECT_EQ(m.InternalSkins()->Items(0)->Name(), "S");
}

namespace {

// The walk up the chain of parents as a lookup makes it, plainly: every step scans the arrays.
int WalkedImage(const TsSkinManager& m, int Kind, int SkinIndex, const std::string& SectionName,
                const std::string& Key) {
    // With no patterns at all the answer is -1 before any name is checked.
    if (Kind == 2 && m.Patterns.empty())
        return -1;
    // Kind 0 takes any mask, kind 1 only masks whose ImgType is a texture, and kind 2 scans
    // Patterns instead. In each case the first match in array order wins.
    auto own = [&](const std::string& section) {
        if (Kind == 2) {
            for (size_t i = 0; i < m.Patterns.size(); ++i)
                if (m.Patterns[i].ClassName == section && m.Patterns[i].PropertyName == Key)
                    return static_cast<int>(i);
            return -1;
        }
        for (size_t i = 0; i < m.Masks.size(); ++i)
            if (m.Masks[i].ClassName == section && m.Masks[i].PropertyName == Key &&
                (Kind == 0 || m.Masks[i].ImgType == itisaTexture))
                return static_cast<int>(i);
        return -1;
    };
    // The parent's name is resolved to the first section of that name, whatever index the walk
    // came from.
    auto first = [&](const std::string& name) {
        for (size_t i = 0; i < m.Sections.size(); ++i)
            if (m.Sections[i].ClassName == name)
                return static_cast<int>(i);
        return -1;
    };
    // Indexes whose section already had its own images searched; landing on one again ends the
    // walk.
    std::set<int> searched;
    std::string section = SectionName;
    for (;;) {
        // A missing parent gives -1 before the parent's name is searched for images.
        if (SkinIndex < 0 || section.empty())
            return -1;
        if (int found = own(section); found >= 0)
            return found;
        // A section's own images are searched even when the index is past the end of Sections;
        // only the step to the parent needs the index to be in range.
        if (SkinIndex >= static_cast<int>(m.Sections.size()))
            return -1;
        // An index is marked only when its section's name matches the name being searched, so a
        // section reached under another name can still be entered later.
        if (m.Sections[SkinIndex].ClassName == section)
            searched.insert(SkinIndex);
        std::string parent = m.Sections[SkinIndex].ParentClass;
        // An empty parent or a parent naming the section itself ends the walk.
        if (parent.empty() || parent == section)
            return -1;
        SkinIndex = first(parent);
        if (SkinIndex >= 0 && searched.count(SkinIndex))
            return -1;
        section = parent;
    }
}

}  // namespace

TEST(SkinLookups, ImagesAreFoundAlongAnyChainOfParentsAsTheWalkUpTheChainFindsThem) {
    std::mt19937 random(46);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Class names are picked from the first eight entries, so they include lower-case "a" and the
    // empty name. Parents can also be NOWHERE, which no section has.
    const std::vector<std::string> names = {"A", "B", "C", "D", "E", "F", "a", "", "NOWHERE"};
    const std::vector<std::string> keys = {"BORDERSMASK", "PATTERN", "HOTPATTERN", "IMGTOPLEFT", "GLYPHMASK", "OTHER"};
    for (int round = 0; round < 300; ++round) {
        TsSkinManager m(nullptr);
        m.SetActive(false);
        // Short graphs of repeated names, loops, self-parents, missing and empty parents; now and then a chain a
        // thousand deep with its only images at the far end.
        bool deep = round < 2;
        int count = deep ? 1000 : 1 + pick(12);
        for (int i = 0; i < count; ++i) {
            TsGeneralData g;
            g.ClassName = deep ? "S" + std::to_string(i) : names[static_cast<size_t>(pick(8))];
            g.ParentClass = deep ? (i + 1 < count ? "S" + std::to_string(i + 1) : (round == 1 ? "S0" : ""))
                                 : names[static_cast<size_t>(pick(9))];
            m.Sections.push_back(g);
        }
        std::vector<std::string> owners = names;
        if (deep)
            owners = {"S" + std::to_string(count - 1), "S" + std::to_string(count / 2)};
        for (int i = pick(16); i > 0; --i) {
            TsMaskData mask;
            mask.ClassName = owners[static_cast<size_t>(pick(static_cast<int>(owners.size())))];
            mask.PropertyName = keys[static_cast<size_t>(pick(6))];
            // ImgType is drawn from the first three enum values, so some masks are textures and
            // some are not.
            mask.ImgType = static_cast<TacImgType>(pick(3));
            m.Masks.push_back(mask);
        }
        for (int i = pick(3) * pick(4); i > 0; --i)
            m.Patterns.push_back({nullptr, owners[static_cast<size_t>(pick(static_cast<int>(owners.size())))],
                                  keys[static_cast<size_t>(pick(6))]});
        // What every load and every change of the skin in force does.
        m.InitConstantIndexes();
        // Deep chains are sampled every 97th section to keep the round short.
        for (int i = 0; i < count; i += deep ? 97 : 1) {
            const std::string& own = m.Sections[static_cast<size_t>(i)].ClassName;
            const std::string& other = names[static_cast<size_t>(pick(8))];
            for (const std::string& key : keys)
                for (const std::string& section : {own, other}) {
                    SCOPED_TRACE("round " + std::to_string(round) + ", section " + std::to_string(i) + " as \"" +
                                 section + "\", " + key);
                    // Each section is asked both under its own name and under a random one, for
                    // all six keys and all three kinds of lookup.
                    ASSERT_EQ(m.GetMaskIndex(i, section, key), WalkedImage(m, 0, i, section, key));
                    ASSERT_EQ(m.GetTextureIndex(i, section, key), WalkedImage(m, 1, i, section, key));
                    ASSERT_EQ(m.GetPatternIndex(i, section, key), WalkedImage(m, 2, i, section, key));
                }
        }
        EXPECT_EQ(m.GetMaskIndex(-1, "A", "BORDERSMASK"), -1);
        // An index one past the end must give what the plain walk gives, which can still be an
        // image of the named section itself.
        EXPECT_EQ(m.GetMaskIndex(count, "A", "BORDERSMASK"), WalkedImage(m, 0, count, "A", "BORDERSMASK"));
    }
}

TEST(StoredSkins, ASkinThatTakesThePlaceOfAnotherIsLookedUpInItsOwnOrder) {
    // Two stored skins of as many sections: the second names C twice, so C is its first section.
    TsSkinManager m(nullptr);
    m.SetActive(false);
    auto store = [&](const char* name, std::vector<const char*> sections) {
        TsStoredSkin* stored = m.InternalSkins()->Add();
        stored->SetName(name);
        for (const char* s : sections)
            stored->GeneralData()->Add()->SectionName = s;
        TsSkinImage* image = stored->Images()->Add();
        // Each stored skin has one border image, attached to its first section.
        image->SectionName = sections[0];
        image->PropertyName = "BORDERSMASK";
        image->Image()->SetSize(6, 4);
    };
    store("ONE", {"A", "B", "C"});
    store("TWO", {"C", "B", "C"});
    m.SetActive(true);
    m.SetSkinName("ONE");
    ASSERT_EQ(m.GetSkinIndex("C"), 2);
    // In ONE, A's border image is the first and only mask.
    EXPECT_EQ(m.GetMaskIndex(0, "A", "BORDERSMASK"), 0);
    m.SetSkinName("TWO");
    ASSERT_EQ(m.Sections.size(), 3u);
    // In TWO there are two sections named C, and the name resolves to the first one, at index 0; A
    // no longer exists.
    EXPECT_EQ(m.GetSkinIndex("C"), 0);
    EXPECT_EQ(m.GetSkinIndex("A"), -1);
    // The sections, masks and cached indexes are rebuilt for TWO. Its image, owned by C, is mask 0
    // and is found from C's second entry at index 2.
    EXPECT_EQ(m.GetMaskIndex(2, "C", "BORDERSMASK"), 0);
    // ONE's A is gone along with its sections, so nothing is found for it.
    EXPECT_EQ(m.GetMaskIndex(0, "A", "BORDERSMASK"), -1);
}
