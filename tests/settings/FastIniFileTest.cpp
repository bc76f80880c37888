/*
 * Tests TFastIniFile, an INI reader and writer, against files written to a temporary folder and
 * against golden files kept beside the test program. The fixture gives each test its own folder
 * and a file path in it; Open writes the given bytes there and hands back a new object on them,
 * and Saved reads back what is on disk. The object loads lazily on its first lookup, keeps each
 * line as it was until that line is changed, and writes only when something changed, through
 * UpdateFile or its destructor. The tests cover parsing, comment-preserving rewrites, string
 * lists, the switch to per-section key indexes for large sections, byte order marks, and saves
 * that keep attributes and access lists and leave no temporary files behind.
 */
#include "settings/FastIniFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/ListItems.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using V = std::vector<std::string>;

// Reads a golden file from the folder part of the path ParamStr0 returns, so the golden files must
// sit beside that path.
std::string GoldenFile(const std::string& name) { return ReadFileBytes(ExtractFilePath(ParamStr0()) + name); }

// Raises on failure, so a missing file stops the test instead of comparing an uninitialised time.
FILETIME WriteTime(const std::string& name) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data))
        RaiseLastOSError("GetFileAttributesExA");
    return data.ftLastWriteTime;
}

// Sets the file's time well into the past, so that any rewrite shows.
void Backdate(const std::string& name) {
    // Only FILE_WRITE_ATTRIBUTES is asked for, which is enough for SetFileTime; OPEN_EXISTING
    // keeps a missing file from being created.
    HANDLE h = CreateFileA(name.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SYSTEMTIME st = {2001, 2, 0, 3, 4, 5, 6, 0};
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    // Only the last-write time is set; the null creation and access times stay as they were.
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
}

// Gives "c0", "c1", ...; "c0" already exists in the string-list test's file, so the first write
// replaces a line and the others add lines.
std::string CmdKey(size_t i) { return std::string("c").append(IntToStr(static_cast<long long>(i))); }

// FILETIME has no equality operator, so both 32-bit halves are compared.
bool SameTime(FILETIME a, FILETIME b) { return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime; }

class FastIniFileTest : public ::testing::Test {
protected:
    // Dir is declared before Name, so it is built first; Name's initialiser depends on it.
    TempDir Dir;
    std::string Name = Dir.File("brimlet.ini");
    // Writes Text as the file and returns a fresh object on it.
    std::unique_ptr<TFastIniFile> Open(const std::string& text) {
        // The file is written before the object is built, and the object reads it only on its
        // first lookup.
        WriteFileBytes(Name, text);
        return std::make_unique<TFastIniFile>(Name);
    }
    // Reads the disk, not the object, so a change that has not been saved yet does not show here.
    std::string Saved() { return ReadFileBytes(Name); }
};

// --- golden files ---

TEST_F(FastIniFileTest, ChangingOneValueRewritesThatLineAlone) {
    auto ini = Open(GoldenFile("every-kind.ini"));
    // Lookups parse the lines they pass; parsed lines still come back as they were.
    EXPECT_EQ(ini->ReadString("cfg", "TXDColor", ""), "$00C08000");
    EXPECT_EQ(ini->ReadString("cfg", "Indented", ""), "spaced value");
    EXPECT_EQ(ini->ReadString("cfg", "Quoted", ""), "AT+CMGF=1;+CSCS=\"GSM\"");
    EXPECT_EQ(ini->ReadString("cfg", "missing", "d"), "d");
    EXPECT_EQ(ini->ReadString("cfg", "[indented header]", "d"), "d");
    EXPECT_FALSE(ini->SectionExists("indented header"));  // an indented header is no header
    EXPECT_EQ(ini->ReadInteger("Last", "Left", 0), 10);
    EXPECT_EQ(ini->ReadInteger("Last", "Height", 0), 200);
    // Only the Width line may differ between the input and the saved golden file, byte for byte.
    ini->WriteString("Last", "Width", "640");
    ini->UpdateFile();
    EXPECT_EQ(Saved(), GoldenFile("every-kind.saved.ini"));
}

TEST_F(FastIniFileTest, AnUnchangedObjectLeavesTheFileBytesAndTimeAlone) {
    std::string original = GoldenFile("every-kind.ini");
    WriteFileBytes(Name, original);
    // The old time means that any rewrite, even one with identical bytes, moves the write time to
    // now and fails the time check.
    Backdate(Name);
    FILETIME before = WriteTime(Name);
    {
        TFastIniFile ini(Name);
        TStringList sections, keys;
        ini.ReadSections(&sections);
        EXPECT_EQ(Items(sections), (V{"cfg", "Last"}));
        for (int i = 0; i < sections.Count(); ++i) {
            ini.ReadSectionValues(sections[i], &keys);
            for (int k = 0; k < keys.Count(); ++k)
                if (!keys.Names(k).empty())  // (an empty name with an empty value would erase the section)
                    ini.WriteString(sections[i], keys.Names(k), keys.ValueFromIndex(k));  // the same values again
        }
        // The quoted value written back as plain text must compare equal to the quoted form
        // already in the file.
        ini.WriteString("cfg", "Quoted", "AT+CMGF=1;+CSCS=\"GSM\"");
        ini.WriteBool("cfg", "EchoChar", false);
        // Modified stays false only if each write above compared equal to what its line already
        // held.
        EXPECT_FALSE(ini.Modified());
        ini.UpdateFile();
    }
    EXPECT_EQ(Saved(), original);
    EXPECT_TRUE(SameTime(WriteTime(Name), before));
}

// --- reading ---

TEST_F(FastIniFileTest, ReadsLazilyOnceAndAgainAfterClear) {
    TFastIniFile ini(Name);  // no file yet
    EXPECT_FALSE(ini.Loaded());
    // The file appears only after construction; the first lookup below is what loads it.
    WriteFileBytes(Name, "[s]\r\nk=1\r\n");
    EXPECT_EQ(ini.ReadString("s", "k", ""), "1");
    EXPECT_TRUE(ini.Loaded());
    WriteFileBytes(Name, "[s]\r\nk=2\r\n");
    EXPECT_EQ(ini.ReadString("s", "k", ""), "1");  // read once per loaded state
    // Clear drops the loaded lines, so the next lookup reads the file again and sees the new
    // value.
    ini.Clear();
    EXPECT_EQ(ini.ReadString("s", "k", ""), "2");
    // A file that does not exist reads as empty: every lookup gets its default.
    TFastIniFile none(Dir.File("none.ini"));
    EXPECT_EQ(none.ReadString("s", "k", "d"), "d");
    EXPECT_FALSE(none.SectionExists("s"));
}

TEST_F(FastIniFileTest, InlineCommentsAndQuotes) {
    auto ini = Open(
        "[s]\r\n"
        "plain = value ; comment\r\n"
        "quoted = \"a;b\" ; comment\r\n"
        "apos='x'\r\n"
        "apos2='x;y'\r\n"
        "mixed=\"x'\r\n"
        "empty=\r\n"
        "blanks =    \r\n"
        "onlycomment=;c\r\n"
        "  spaced  key  =  v  \r\n");
    // The inline comment after ";" is cut off, and so are the blanks around the value.
    EXPECT_EQ(ini->ReadString("s", "plain", ""), "value");
    // Double quotes around the whole value protect the ";" inside and are removed.
    EXPECT_EQ(ini->ReadString("s", "quoted", ""), "a;b");
    EXPECT_EQ(ini->ReadString("s", "apos", ""), "x");
    EXPECT_EQ(ini->ReadString("s", "apos2", ""), "'x");  // apostrophes do not protect a ";"
    // Unmatched quotes are not stripped; the value is kept as written.
    EXPECT_EQ(ini->ReadString("s", "mixed", ""), "\"x'");
    EXPECT_EQ(ini->ReadString("s", "empty", "d"), "");  // present and empty is not missing
    EXPECT_EQ(ini->ReadString("s", "blanks", "d"), "");
    EXPECT_EQ(ini->ReadString("s", "onlycomment", "d"), "");
    EXPECT_EQ(ini->ReadString("s", "spaced  key", ""), "v");
    EXPECT_EQ(ini->ReadString("s", " spaced  key ", ""), "v");  // outer blanks of a name never count
    EXPECT_EQ(ini->ReadString("s", "missing", "ATD1; 'x' "), "ATD1; 'x' ");  // the default comes back as given
    // Both the section and the key are matched without regard to case.
    EXPECT_EQ(ini->ReadString("S", "PLAIN", ""), "value");
}

TEST_F(FastIniFileTest, HeadersMatchWithoutRegardToCaseAndTheLaterOfTwoWins) {
    auto ini = Open("[Port]\r\na=1\r\n[other]\r\nb=2\r\n[PORT]\r\na=3\r\n");
    // With two headers of the same name, lookups use the later section and do not merge keys from
    // the earlier one.
    EXPECT_EQ(ini->ReadString("port", "a", ""), "3");
    EXPECT_EQ(ini->ReadString("port", "b", "none"), "none");
    TStringList sections;
    ini->ReadSections(&sections);
    // ReadSections lists every header in file order with its own case, duplicates included.
    EXPECT_EQ(Items(sections), (V{"Port", "other", "PORT"}));
    ini->EraseSection("port");  // the later one goes; the earlier one is found again
    EXPECT_EQ(ini->ReadString("port", "a", ""), "1");
}

TEST_F(FastIniFileTest, AnsiLettersMatchThroughTheSystemUpperCase) {
    EXPECT_TRUE(SameName("\xe9t\xe9", "\xc9T\xc9"));  // cp1252 e acute
    EXPECT_TRUE(SameName("\xff", "\x9f"));            // y diaeresis
    // Two empty names never match.
    EXPECT_FALSE(SameName("", ""));
    EXPECT_EQ(HashName("Port"), HashName("pORT"));
    // The test fixes the hash of a two-byte name as the upper-cased first byte shifted left by
    // two, XORed with the upper-cased second byte.
    EXPECT_EQ(HashName("ab"), static_cast<std::uint32_t>((IniUpperTable()['a'] << 2) ^ 'B'));
    auto ini = Open("[\xc9T\xc9]\r\nCl\xc9=1\r\n");
    EXPECT_EQ(ini->ReadString("\xe9t\xe9", "cl\xe9", ""), "1");
}

TEST_F(FastIniFileTest, ReadingDoesNotStopAtANulByte) {
    // The explicit length of 40 keeps the embedded NULs; 5+5+10+10+5+5 bytes, line by line.
    std::string text = std::string("[a]\r\nx=1\r\n;c\0mment\r\ny=2\0tail\r\n[b]\r\nz=3\r\n", 40);
    auto ini = Open(text);
    EXPECT_EQ(ini->ReadString("b", "z", ""), "3");
    // The value runs up to the line end, so it includes the NUL and the bytes after it.
    EXPECT_EQ(ini->ReadString("a", "y", ""), std::string("2\0tail", 6));
    ini->WriteString("a", "x", "9");
    ini->UpdateFile();
    std::string expected = text;
    // Only the changed line differs; the comment and value that hold NULs are written back
    // unchanged.
    expected.replace(expected.find("x=1"), 3, "x=9");
    EXPECT_EQ(Saved(), expected);
}

TEST_F(FastIniFileTest, CountsLinesByKind) {
    // Counted here: two comments, two empty lines and two headers; "k=1", "text" and the indented
    // "  [x]" all count as keys, giving 3.
    auto ini = Open("; c\r\n\r\n[a]\r\nk=1\r\ntext\r\n  [x]\r\n\r\n[b]\r\n;d\r\n");
    ini->ReadString("a", "k", "");
    const TStatistics& s = ini->Statistics();
    EXPECT_EQ(s.Comments, 2);
    EXPECT_EQ(s.Blanks, 2);
    EXPECT_EQ(s.Keys, 3);
    EXPECT_EQ(s.Sections, 2);
    ini->WriteString("b", "new", "1");
    ini->DeleteKey("a", "k");
    // Adding one key and deleting another leaves the count at 3.
    EXPECT_EQ(s.Keys, 3);
    ini->EraseSection("a");
    // Erasing [a] takes its header off the count, leaving only [b].
    EXPECT_EQ(s.Sections, 1);
}

// --- writing ---

TEST_F(FastIniFileTest, TheCommentKeepsItsColumn) {
    // 402 characters of comment, far longer than any value on these lines.
    std::string longComment = "; " + std::string(400, 'c');
    auto ini = Open("[s]\r\nk = long old value ; note\r\nm = abc ; x\r\nn = v " + longComment + "\r\n");
    // The spaces around "=" are dropped when a line is rewritten, as the expected bytes below
    // show.
    ini->WriteString("s", "k", "new");
    ini->WriteString("s", "m", "abcdef");  // reaches the column: one blank, then the comment
    ini->WriteString("s", "n", "w");       // a comment of any length stays whole
    ini->UpdateFile();
    // The shorter "new" is padded with blanks so its comment keeps the column it had.
    EXPECT_EQ(Saved(), "[s]\r\nk=new            ; note\r\nm=abcdef ; x\r\nn=w " + longComment + "\r\n");
    TFastIniFile again(Name);
    EXPECT_EQ(again.ReadString("s", "k", ""), "new");
    EXPECT_EQ(again.ReadString("s", "n", ""), "w");
}

TEST_F(FastIniFileTest, ValuesWithSemicolonsQuotesAndBlanksReadBackUnchanged) {
    const V values = {"ATD5551234;", "AT+CMGF=1;+CSCS=\"GSM\"", " padded ", "'quoted'", "\"dq\"",
                      "a;b", ";", "\"", "plain", "", "x ; y", "AT+CSCS=\"GSM\""};
    {
        // c0 already has a comment, so its rewrite shows whether a value holding ";" is quoted in
        // front of the kept comment.
        auto ini = Open("[cmd]\r\nc0 = old ; comment kept\r\n");
        for (size_t i = 0; i < values.size(); ++i)
            ini->WriteString("cmd", CmdKey(i), values[i]);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(ini->ReadString("cmd", CmdKey(i), "?"), values[i]);
    }
    std::string saved = Saved();
    EXPECT_NE(saved.find("c0=\"ATD5551234;\" ; comment kept\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("c8=plain\r\n"), std::string::npos) << saved;  // plain values stay plain
    // A new object reads the values from disk, so each must come back unchanged after the round
    // trip.
    TFastIniFile ini(Name);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(ini.ReadString("cmd", CmdKey(i), "?"), values[i]) << i;
    for (size_t i = 0; i < values.size(); ++i)
        ini.WriteString("cmd", CmdKey(i), values[i]);
    EXPECT_FALSE(ini.Modified());  // the same values again change nothing
}

TEST_F(FastIniFileTest, FilesWrittenBeforeStayReadable) {
    auto ini = Open("[cmd]\r\nold=\"ATD1;\"\r\nolder='ATH'\r\n");
    // Values quoted with either double or single quotes come back without the quotes.
    EXPECT_EQ(ini->ReadString("cmd", "old", ""), "ATD1;");
    EXPECT_EQ(ini->ReadString("cmd", "older", ""), "ATH");
    ini->WriteString("cmd", "old", "ATD1;");
    ini->WriteString("cmd", "older", "ATH");
    // Writing the unquoted value over its quoted form counts as no change, so such files are not
    // rewritten.
    EXPECT_FALSE(ini->Modified());
}

TEST_F(FastIniFileTest, NewKeysGoAfterTheLastKeyAndNewSectionsAfterOneBlankLine) {
    auto ini = Open("[a]\r\nx=1\r\n; about b\r\n\r\n[b]\r\n; only a comment\r\n[c]");
    ini->WriteString("a", "y", "2");
    ini->WriteString("b", "z", "3");
    ini->WriteString("c", "w", "4");
    ini->WriteString("new", "k", "5");
    ini->UpdateFile();
    // The new key goes after the last key but before any comment that follows it; [c], which ended
    // without a line break, gets one before its new key; the new section comes after one blank
    // line.
    EXPECT_EQ(Saved(),
              "[a]\r\nx=1\r\ny=2\r\n; about b\r\n\r\n[b]\r\nz=3\r\n; only a comment\r\n[c]\r\nw=4\r\n\r\n[new]\r\n"
              "k=5\r\n");
    // The temporary object is destroyed at the end of this statement, and its destructor saves
    // before Saved reads the file.
    Open("")->WriteString("s", "k", "v");  // an empty file gets no blank line first
    EXPECT_EQ(Saved(), "[s]\r\nk=v\r\n");
}

TEST_F(FastIniFileTest, AnAddedKeyIsAChangeEvenWithAnEmptyValue) {
    {
        auto ini = Open("[s]\r\n");
        ini->WriteString("s", "k", "");
        // Writing to a section that does not exist creates it.
        ini->WriteString("t", "k", "");
        // A key added with an empty value still counts as a change.
        EXPECT_TRUE(ini->Modified());
    }
    TFastIniFile ini(Name);
    EXPECT_EQ(ini.ReadString("s", "k", "d"), "");
    EXPECT_EQ(ini.ReadString("t", "k", "d"), "");
}

TEST_F(FastIniFileTest, NamesAndValuesThatWouldBreakTheFileAreRefused) {
    auto ini = Open("[s]\r\nk=1\r\n");
    // Each refused write would add or break a line: a line break in the value, "=" in the name, a
    // leading ";", a bracketed name, a name that is only blanks, an empty section, or a line break
    // in a section name.
    EXPECT_THROW(ini->WriteString("s", "k", "a\r\nb=c"), EIniFileException);
    EXPECT_THROW(ini->WriteString("s", "a=b", "1"), EIniFileException);
    EXPECT_THROW(ini->WriteString("s", ";k", "1"), EIniFileException);
    EXPECT_THROW(ini->WriteString("s", "[k]", "1"), EIniFileException);
    EXPECT_THROW(ini->WriteString("s", "   ", "1"), EIniFileException);
    EXPECT_THROW(ini->WriteString("", "k", "1"), EIniFileException);
    EXPECT_THROW(ini->WriteString("a\nb", "k", "1"), EIniFileException);
    // The refused writes above left nothing changed.
    EXPECT_FALSE(ini->Modified());
    ini->WriteString(" s", "k", "2");  // not the same section: names of sections are taken as they are
    // The write to " s" went to its own section, so "s" still reads its old value.
    EXPECT_EQ(ini->ReadString("s", "k", ""), "1");
}

TEST_F(FastIniFileTest, EmptyIdentErasesTheSectionOrFlushes) {
    auto ini = Open("[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n");
    ini->WriteString("a", "", "value");  // nothing
    EXPECT_FALSE(ini->Modified());
    // An empty name with an empty value erases the whole section.
    ini->WriteString("a", "", "");
    EXPECT_FALSE(ini->SectionExists("a"));
    // The erase is in memory only; the file still holds [a].
    EXPECT_EQ(Saved(), "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n");
    // An empty section, name and value saves the pending changes to disk.
    ini->WriteString("", "", "");
    EXPECT_EQ(Saved(), "[b]\r\ny=2\r\n");
    // After the save nothing is pending.
    EXPECT_FALSE(ini->Modified());
}

TEST_F(FastIniFileTest, EraseSectionLeavesTheCommentsAfterItsLastKeyToWhatFollows) {
    auto ini = Open(
        "[a]\r\nx=1\r\n; inside a\r\ny=2\r\n\r\n\r\n; about b\r\n\r\n[b]\r\nz=3\r\n[c]\r\n\r\n;c\r\n[d]\r\n");
    ini->EraseSection("a");
    ini->EraseSection("c");
    // Erasing a missing section does nothing and raises nothing.
    ini->EraseSection("nothing");
    EXPECT_TRUE(ini->Modified());
    ini->UpdateFile();
    // Erasing [a] removed its header, its keys, the comment between them and the two empty lines
    // after y=2, and stopped at the comment that comes before [b]. Erasing [c] removed its header
    // and the empty line after it and kept ";c".
    EXPECT_EQ(Saved(), "; about b\r\n\r\n[b]\r\nz=3\r\n;c\r\n[d]\r\n");
    EXPECT_EQ(ini->ReadString("b", "z", ""), "3");  // later sections still find their lines
    ini->WriteString("d", "k", "v");
    // Lines still resolve correctly after the removals, including a key added to [d].
    EXPECT_EQ(ini->ReadString("d", "k", ""), "v");
}

TEST_F(FastIniFileTest, DeleteKeyRemovesTheLine) {
    auto ini = Open("[a]\r\nx=1\r\ny=2\r\n[b]\r\nx=3\r\n");
    // Key names match without regard to case; a missing key or section is ignored.
    ini->DeleteKey("a", "X");
    ini->DeleteKey("a", "missing");
    ini->DeleteKey("missing", "x");
    EXPECT_EQ(ini->ReadString("a", "x", "gone"), "gone");
    // Only section a loses its x.
    EXPECT_EQ(ini->ReadString("b", "x", ""), "3");
    ini->UpdateFile();
    EXPECT_EQ(Saved(), "[a]\r\ny=2\r\n[b]\r\nx=3\r\n");
}

TEST_F(FastIniFileTest, SectionListsAndValues) {
    // "top=0" sits before any header, so it belongs to no section.
    auto ini = Open("top=0\r\n[a]\r\nx = 1 ; c\r\ntext\r\ny=\"q\"\r\n; note\r\n[b]\r\n");
    TStringList list;
    ini->ReadSection("a", &list);
    // Only lines with "=" are keys; "text" and "; note" are left out.
    EXPECT_EQ(Items(list), (V{"x", "y"}));
    ini->ReadSectionValues("a", &list);
    // Values come back without their comments and quotes.
    EXPECT_EQ(Items(list), (V{"x=1", "y=q"}));
    ini->ReadSection("b", &list);
    // The list is cleared before it is filled, so an empty section leaves it empty.
    EXPECT_EQ(list.Count(), 0);
    ini->ReadSections(&list);
    // The keys before the first header do not show up as a section.
    EXPECT_EQ(Items(list), (V{"a", "b"}));
    EXPECT_TRUE(ini->ValueExists("a", "Y"));
    EXPECT_FALSE(ini->ValueExists("a", "text"));
}

TEST_F(FastIniFileTest, IntegersAndBooleansGoThroughTheStrings) {
    auto ini = Open("[s]\r\nhex=0x10\r\nbad=12a\r\nyes=Yes\r\n");
    // "0x10" is read as the hexadecimal number 16.
    EXPECT_EQ(ini->ReadInteger("s", "hex", 0), 16);
    // "12a" is not a whole number, so the default comes back.
    EXPECT_EQ(ini->ReadInteger("s", "bad", 7), 7);
    EXPECT_TRUE(ini->ReadBool("s", "yes", true));
    // "Yes" is not read as a boolean, so whatever default is given wins.
    EXPECT_FALSE(ini->ReadBool("s", "yes", false));
    ini->WriteBool("s", "b", true);
    ini->WriteInteger("s", "i", -3);
    // true is stored as "1".
    EXPECT_EQ(ini->ReadString("s", "b", ""), "1");
    EXPECT_EQ(ini->ReadString("s", "i", ""), "-3");
}

TEST_F(FastIniFileTest, StringListsRoundTripAndAnUnchangedListChangesNothing) {
    {
        auto ini = Open("[CmdHis]\r\nCMDCount=3\r\nCMD0=AT\r\nCMD1=ATI\r\nCMD2=\"ATD1;\"\r\nother=x\r\n");
        TStringList list;
        // The item count comes from CMDCount, then CMD0 to CMD2 are read.
        ini->ReadStringList("CmdHis", "CMD", &list);
        EXPECT_EQ(Items(list), (V{"AT", "ATI", "ATD1;"}));
        ini->WriteStringList("CmdHis", "CMD", &list);
        EXPECT_FALSE(ini->Modified());
        // Dropping the third item makes the list differ from what is stored.
        list.Delete(2);
        ini->WriteStringList("CmdHis", "CMD", &list);
        EXPECT_TRUE(ini->Modified());
    }
    // CMDCount is rewritten in place, while the old CMD lines are removed and the new ones
    // appended after "other".
    EXPECT_EQ(Saved(), "[CmdHis]\r\nCMDCount=2\r\nother=x\r\nCMD0=AT\r\nCMD1=ATI\r\n");
    TFastIniFile ini(Name);
    TStringList list;
    ini.ReadStringList("CmdHis", "CMD", &list);
    EXPECT_EQ(Items(list), (V{"AT", "ATI"}));
    list.Add("AT+X=\"a\r\nb\"");
    // The item with a line break is refused before anything is changed.
    EXPECT_THROW(ini.WriteStringList("CmdHis", "CMD", &list), EIniFileException);
    ini.ReadStringList("CmdHis", "CMD", &list);
    EXPECT_EQ(list.Count(), 2);  // the refused list cost nothing
}

TEST_F(FastIniFileTest, AHugeStoredCountCostsNoMoreThanTheItemsThatAreThere) {
    auto ini = Open("[CmdHis]\r\nCMDCount=2000000000\r\nCMD0=AT\r\ncmd1=ATI\r\nCMD01=keep\r\nCMD1=dup\r\n"
                    "other=x\r\n");
    TStringList list;
    // The last argument caps the list at 18 items, so the huge stored count does not make it any
    // longer; items that are not in the file come back empty.
    ini->ReadStringList("CmdHis", "CMD", &list, 18);
    ASSERT_EQ(list.Count(), 18);
    EXPECT_EQ(list[0], "AT");
    // "cmd1" matches CMD1 without regard to case and, being first, wins over "CMD1=dup"; "CMD01"
    // is a different name.
    EXPECT_EQ(list[1], "ATI");
    EXPECT_EQ(list[17], "");
    // Writing over it deletes the first key of every name the old count covers, and only those, in one pass.
    TStringList two;
    two.SetCommaText("A,B");
    ini->WriteStringList("CmdHis", "CMD", &two);
    EXPECT_TRUE(ini->Modified());
    ini->UpdateFile();
    // CMD0 and cmd1 were deleted; "CMD01" was not; the remaining "CMD1=dup" was then rewritten in
    // place as B, and CMD0 was appended.
    EXPECT_EQ(Saved(), "[CmdHis]\r\nCMDCount=2\r\nCMD01=keep\r\nCMD1=B\r\nother=x\r\nCMD0=A\r\n");
    ini->ReadStringList("CmdHis", "CMD", &list, 1);
    EXPECT_EQ(Items(list), (V{"A"}));
    // A negative count is no list.
    ini = Open("[CmdHis]\r\nCMDCount=-5\r\nCMD0=AT\r\n");
    // A negative count is read as an empty list.
    ini->ReadStringList("CmdHis", "CMD", &list);
    EXPECT_EQ(list.Count(), 0);
    ini->WriteStringList("CmdHis", "CMD", &two);
    ini->UpdateFile();
    // With no old count, nothing was deleted: the existing CMD0 line was rewritten in place and
    // CMD1 was added.
    EXPECT_EQ(Saved(), "[CmdHis]\r\nCMDCount=2\r\nCMD0=A\r\nCMD1=B\r\n");
}

TEST_F(FastIniFileTest, CompareListsOrdersByCountThenBytes) {
    // An empty file name is enough here, since comparing lists needs no file.
    TFastIniFile ini("");
    TStringList a, b;
    a.SetCommaText("x,y");
    b.SetCommaText("x");
    // A longer list ranks higher whatever its contents.
    EXPECT_EQ(ini.CompareLists(&a, &b), 1);
    EXPECT_EQ(ini.CompareLists(&b, &a), -1);
    b.Add("Y");
    EXPECT_EQ(ini.CompareLists(&a, &b), 1);  // exact bytes: "y" > "Y"
    b.SetStrings(1, "y");
    EXPECT_EQ(ini.CompareLists(&a, &b), 0);
}

// --- key-index mode ---

TEST_F(FastIniFileTest, ManyKeysPerSectionSwitchToKeyIndexesWhereTheLastDuplicateWins) {
    std::string text = "[big]\r\n";
    // 600 keys put this section over the size at which key indexes are used.
    for (int i = 0; i < 600; ++i)
        text.append("k").append(IntToStr(i)).append("=").append(IntToStr(i)).append("\r\n");
    // A second k7 at the end, whose value wins once indexes are in use.
    text += "k7=last\r\n[small]\r\na=1\r\n";
    auto ini = Open(text);
    // The lookup loads the file, and loading is where the section gets its index.
    EXPECT_EQ(ini->ReadString("big", "k599", ""), "599");
    EXPECT_TRUE(ini->KeyIndexMode());
    EXPECT_EQ(ini->ReadString("big", "K7", ""), "last");
    ini->DeleteKey("big", "k7");  // the linear search finds the first of the two
    // After the first k7 was deleted, the index still finds the remaining last one.
    EXPECT_EQ(ini->ReadString("big", "k7", ""), "last");
    ini->DeleteKey("big", "k7");
    EXPECT_EQ(ini->ReadString("big", "k7", "gone"), "gone");
    // Lines inserted and removed: the indexes are rebuilt and still right.
    ini->WriteString("big", "new", "n");
    ini->WriteString("small", "b", "2");
    ini->DeleteKey("big", "k0");
    EXPECT_EQ(ini->ReadString("big", "new", ""), "n");
    EXPECT_EQ(ini->ReadString("big", "k150", ""), "150");
    EXPECT_EQ(ini->ReadString("small", "b", ""), "2");
    EXPECT_EQ(ini->ReadString("small", "a", ""), "1");
    ini->Clear();
    EXPECT_EQ(ini->ReadString("big", "k1", ""), "1");
    EXPECT_TRUE(ini->KeyIndexMode());  // for the life of the object

    auto few = Open("[s]\r\nk=1\r\nk=2\r\n");
    // Below the size limit, lookup is linear and finds the first duplicate.
    EXPECT_EQ(few->ReadString("s", "k", ""), "1");  // linear mode: the first wins
    EXPECT_FALSE(few->KeyIndexMode());
}

TEST_F(FastIniFileTest, AByteOrderMarkHidesNoHeaderAndIsWrittenBack) {
    const std::string mark = "\xEF\xBB\xBF";
    auto ini = Open(mark + "[Last]\r\nLeft=5\r\n\r\n[cfg]\r\nEchoChar=1\r\n");
    // The header right after the byte order mark is still found.
    EXPECT_TRUE(ini->SectionExists("Last"));
    EXPECT_EQ(ini->ReadInteger("Last", "Left", 0), 5);
    TStringList sections;
    ini->ReadSections(&sections);
    EXPECT_EQ(Items(sections), (V{"Last", "cfg"}));
    // Into the section that is there, not into a second one of the same name.
    ini->WriteInteger("Last", "Left", 7);
    ini->WriteInteger("Last", "Top", 3);
    ini->UpdateFile();
    // The mark stays in front, and the new key follows Left in the existing section.
    EXPECT_EQ(Saved(), mark + "[Last]\r\nLeft=7\r\nTop=3\r\n\r\n[cfg]\r\nEchoChar=1\r\n");

    // The mark before a comment: the line comes back as it was, behind the mark.
    ini = Open(mark + "; made by hand\r\n[s]\r\nk=1\r\n");
    ini->WriteString("s", "k", "2");
    ini->UpdateFile();
    EXPECT_EQ(Saved(), mark + "; made by hand\r\n[s]\r\nk=2\r\n");
    // Read again after Clear, the mark is found again; a file without one does not get one.
    ini->Clear();
    EXPECT_EQ(ini->ReadString("s", "k", ""), "2");
    ini->WriteString("s", "k", "3");
    ini->UpdateFile();
    EXPECT_EQ(Saved(), mark + "; made by hand\r\n[s]\r\nk=3\r\n");
    ini = Open("[s]\r\nk=1\r\n");
    ini->WriteString("s", "k", "2");
    ini->UpdateFile();
    EXPECT_EQ(Saved(), "[s]\r\nk=2\r\n");
    // A mark alone is an empty file that keeps its mark.
    ini = Open(mark);
    // A file that holds only the mark has no empty lines and no keys.
    EXPECT_EQ(ini->Statistics().Blanks + ini->Statistics().Keys, 0);
    ini->WriteString("s", "k", "v");
    ini->UpdateFile();
    EXPECT_EQ(Saved(), mark + "[s]\r\nk=v\r\n");
}

// --- saving ---

TEST_F(FastIniFileTest, AFailedSaveRaisesAndLeavesTheOldFile) {
    auto ini = Open("[s]\r\nk=old\r\n");
    ini->WriteString("s", "k", "new");
    {
        // Someone holds the file without sharing: it cannot be replaced.
        HANDLE h = CreateFileA(Name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_THROW(ini->UpdateFile(), EStreamError);
        CloseHandle(h);
    }
    // The failed save left the old bytes on disk and the change still pending.
    EXPECT_EQ(Saved(), "[s]\r\nk=old\r\n");
    EXPECT_TRUE(ini->Modified());
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA(Dir.File("*.tmp").c_str(), &fd);
    // No temporary file from the failed save is left in the folder.
    EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "left behind: " << fd.cFileName;
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
    // With the handle closed, the same pending change saves.
    ini->UpdateFile();  // and it is all still there for the next try
    EXPECT_EQ(Saved(), "[s]\r\nk=new\r\n");
}

TEST_F(FastIniFileTest, AReadOnlyFileIsNotReplaced) {
    auto ini = Open("[s]\r\nk=old\r\n");
    ini->WriteString("s", "k", "new");
    // A read-only file must make the save fail rather than be replaced.
    ASSERT_TRUE(SetFileAttributesA(Name.c_str(), FILE_ATTRIBUTE_READONLY));
    try {
        ini->UpdateFile();
        ADD_FAILURE() << "a read-only file was written";
    } catch (const EFCreateError& e) {
        // The error message names the file.
        EXPECT_NE(std::string(e.what()).find(Name), std::string::npos) << e.what();
    }
    // Clearing the read-only mark lets the pending change save.
    SetFileAttributesA(Name.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Saved(), "[s]\r\nk=old\r\n");
    ini->UpdateFile();
    EXPECT_EQ(Saved(), "[s]\r\nk=new\r\n");
}

TEST_F(FastIniFileTest, TheSavedFileKeepsTheMarksItsOwnerGaveIt) {
    const DWORD marks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                        FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    // Runs once with all four marks, once with only hidden, and once with none.
    for (DWORD given : {marks, DWORD(FILE_ATTRIBUTE_HIDDEN), DWORD(FILE_ATTRIBUTE_NORMAL)}) {
        auto ini = Open("[s]\r\nk=old\r\n");
        ASSERT_TRUE(SetFileAttributesA(Name.c_str(), given));
        const DWORD before = GetFileAttributesA(Name.c_str());
        ini->WriteString("s", "k", "new");
        ini->UpdateFile();
        EXPECT_EQ(Saved(), "[s]\r\nk=new\r\n");
        // Only the bits in marks are compared, so bits the system sets or clears on its own do not
        // count.
        EXPECT_EQ(GetFileAttributesA(Name.c_str()) & marks, before & marks) << std::hex << given;
    }
}

// The file's access list in the system's text form (owner and group left out: the save does not change them).
std::string AccessListText(const std::string& File) {
    DWORD needed = 0;
    // The first call, with no buffer, only reports the size needed.
    GetFileSecurityA(File.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    // At least one byte, so data() points to real storage even if the size came back 0.
    std::vector<uint8_t> sd(needed ? needed : 1);
    if (!GetFileSecurityA(File.c_str(), DACL_SECURITY_INFORMATION, sd.data(), needed, &needed))
        RaiseLastOSError("GetFileSecurityA");
    char* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(sd.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &text, nullptr))
        RaiseLastOSError("ConvertSecurityDescriptorToStringSecurityDescriptorA");
    // The text was allocated by the system and must be freed with LocalFree.
    std::string result = text;
    LocalFree(text);
    return result;
}

// The user this test runs as, in the system's text form.
std::string UserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        RaiseLastOSError("OpenProcessToken");
    // 256 bytes are assumed to hold the token's user record; if they do not, the call fails and
    // raises.
    std::vector<uint8_t> info(256);
    DWORD size = 0;
    BOOL ok = GetTokenInformation(token, TokenUser, info.data(), static_cast<DWORD>(info.size()), &size);
    // The token is closed before the result is checked, so a failure does not leak the handle.
    CloseHandle(token);
    if (!ok)
        RaiseLastOSError("GetTokenInformation");
    char* text = nullptr;
    if (!ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid, &text))
        RaiseLastOSError("ConvertSidToStringSidA");
    std::string sid = text;
    LocalFree(text);
    return sid;
}

TEST_F(FastIniFileTest, TheSavedFileKeepsWhoMayReadAndWriteIt) {
    auto ini = Open("[s]\r\nk=old\r\n");
    // Only the owner and the system may read and change it; nothing is inherited. (Wine keeps an access list as
    // the file's Unix permissions, so the list is one that they can say.)
    PSECURITY_DESCRIPTOR sd = nullptr;
    // "P" blocks inheritance; full access for the system (SY) and the current user.
    const std::string list = "D:P(A;;FA;;;SY)(A;;FA;;;" + UserSid() + ")";
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(list.c_str(), SDDL_REVISION_1, &sd, nullptr));
    ASSERT_TRUE(SetFileSecurityA(Name.c_str(), DACL_SECURITY_INFORMATION, sd));
    // The system call copied the descriptor into the file's security, so the buffer can be freed
    // now.
    LocalFree(sd);
    const std::string before = AccessListText(Name);
    ini->WriteString("s", "k", "new");
    ini->UpdateFile();
    EXPECT_EQ(Saved(), "[s]\r\nk=new\r\n");
    // Saving must not reset the list to what the folder would give.
    EXPECT_EQ(AccessListText(Name), before);
    // A new file gets what its folder gives.
    const std::string fresh = Dir.File("fresh.ini");
    {
        TFastIniFile other(fresh);
        // The file is created by the destructor at the end of this block.
        other.WriteString("s", "k", "v");
    }
    // A new file gets the folder's inherited list, which differs from the protected one set above.
    EXPECT_NE(AccessListText(fresh), before);
}

// The names of the files in the test's folder that end in .tmp.
std::vector<std::string> TemporaryFiles(const TempDir& Dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA(Dir.File("*.tmp").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(fd.cFileName);
    while (FindNextFileA(find, &fd));
    FindClose(find);
    return names;
}

TEST_F(FastIniFileTest, SavesMeetNeitherEachOtherNorTheUsersOwnFilesBesideTheFile) {
    auto ini = Open("[s]\r\nk=old\r\n");
    // A file of the user's that carries the name a save might choose, even marked read-only.
    const std::string mine = Name + ".tmp";
    WriteFileBytes(mine, "mine");
    ASSERT_TRUE(SetFileAttributesA(mine.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ini->WriteString("s", "k", "new");
    ini->UpdateFile();
    EXPECT_EQ(Saved(), "[s]\r\nk=new\r\n");
    SetFileAttributesA(mine.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The save neither overwrote nor removed the user's file.
    EXPECT_EQ(ReadFileBytes(mine), "mine");
    DeleteFileA(mine.c_str());
    // Two programs saving the same file at the same moment: every save succeeds, the file is always one of them
    // whole, and nothing is left beside it.
    TFastIniFile one(Name), two(Name);
    // Both objects load before the threads start, so each saves from its own copy.
    one.ReadString("s", "k", "");
    two.ReadString("s", "k", "");
    std::atomic<int> failures{0};
    std::string firstFailure;
    // Each thread writes and saves 150 times; a failure is counted instead of ending the thread.
    auto saver = [&](TFastIniFile* ini, const std::string& value) {
        for (int i = 0; i < 150; ++i) {
            ini->WriteString("s", "k", value + std::to_string(i));
            try {
                ini->UpdateFile();
            } catch (const std::exception& e) {
                // The post-increment returns 0 only once, so only one thread stores the message.
                if (failures++ == 0)
                    firstFailure = e.what();
            }
        }
    };
    std::thread first(saver, &one, "a"), second(saver, &two, "b");
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0) << firstFailure;
    const std::string last = Saved();
    // Each thread's last value has 149; the file must end as exactly one of them.
    EXPECT_TRUE(last == "[s]\r\nk=a149\r\n" || last == "[s]\r\nk=b149\r\n") << last;
    // Google Test builds the message only when the check fails, so front() is reached only when
    // the list has an entry.
    EXPECT_TRUE(TemporaryFiles(Dir).empty()) << TemporaryFiles(Dir).front();
}

TEST_F(FastIniFileTest, SavingIntoAMissingFolderRaisesButTheDestructorDoesNot) {
    // Three folders below the test folder that were never created.
    std::string nowhere = Dir.File("no\\such\\folder\\x.ini");
    auto ini = std::make_unique<TFastIniFile>(nowhere);
    ini->WriteString("s", "k", "v");
    try {
        ini->UpdateFile();
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_NE(std::string(e.what()).find(nowhere), std::string::npos) << e.what();
    }
    // The change is still pending, yet destroying the object raises nothing.
    EXPECT_NO_THROW(ini.reset());
    EXPECT_FALSE(FileExists(nowhere));
}

TEST_F(FastIniFileTest, TheDestructorSavesWhatChanged) {
    { Open("[s]\r\nk=1\r\n")->WriteString("s", "k", "2"); }
    EXPECT_EQ(Saved(), "[s]\r\nk=2\r\n");
    {
        TFastIniFile fresh(Dir.File("created.ini"));
        fresh.WriteString("s", "k", "v");
    }
    // A file that did not exist is created holding only what was written.
    EXPECT_EQ(ReadFileBytes(Dir.File("created.ini")), "[s]\r\nk=v\r\n");
}

}  // namespace
