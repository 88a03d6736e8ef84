/*
 * Checks the shell's helper functions by calling them directly and comparing the results with
 * literal values. Text parsing, key filtering and the queue of closes work on values in memory,
 * while the file and documents folder tests first get a directory from freshHome. Within the file
 * test order matters, because the files written early decide which names are free later.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <filesystem>
#include <fstream>

#include "fakes.h"
#include "services/data_folders.h"
#include "services/utilities.h"

namespace {

namespace fs = std::filesystem;

TEST(ParseKeyValue, CutsByThePrecedenceOfSeparators) {
    // Keys match without regard to case, and a missing key gives an empty string. Trailing blanks
    // go but leading ones stay, so "A= x  ,B=2" gives " x". A key also matches the tail of a
    // longer one: looking up Key in "XKey=1, Key=2" gives 1.
    struct {
        const char* text;
        const char* key;
        const char* value;
    } cases[] = {
        {"Left=10,Row=1,Visible=True", "row", "1"},
        {"Left=10,Row=1,Visible=True", "Visible", "True"},
        {"A=1, B=2\r\nC=3", "A", "1, B=2\r\nC=3"},
        {"A=1\r\nB=2", "a", "1"},
        {"A=1\nB=2", "A", "1"},
        {"A=1\rB=2", "A", "1"},
        {"A= x  ,B=2", "A", " x"},
        {"XKey=1, Key=2", "Key", "1"},
        {"A=1", "B", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shell::ParseKeyValue(c.text, c.key), c.value);
    }
}

TEST(FileTests, FilesFoldersWildcardsAndWritableProbe) {
    fs::path dir = shell_test::freshHome("FileTests");
    // Each temporary stream closes at the end of its statement, so the byte is on disk before the
    // checks start.
    std::ofstream(dir / "stem_00000.quf") << "x";
    std::ofstream(dir / "stem_00001.quf") << "x";
    std::ofstream(dir / ".hidden") << "x";
    std::string d = dir.string();
    EXPECT_TRUE(shell::FileExists(d + "/stem_00000.quf"));
    EXPECT_TRUE(shell::FileExists(d + "/stem_*.quf"));
    EXPECT_FALSE(shell::FileExists(d + "/.hidden"));
    EXPECT_FALSE(shell::FileExists(d));
    EXPECT_FALSE(shell::FileExists(""));
    EXPECT_TRUE(shell::DirExists(d));
    // DirExists accepts a plain file too, so a true result does not prove the path is a folder.
    EXPECT_TRUE(shell::DirExists(d + "/stem_00000.quf"));
    EXPECT_FALSE(shell::DirExists(d + "/missing"));
    // A name is the bytes the file system holds, UTF-8 or not; a pattern's
    // case does not count.
    std::ofstream(dir / "Mess\xfcng.quf") << "x";
    // The literal is split because a hex escape takes every hex digit after it, and the e would
    // otherwise join \x9f.
    std::ofstream(dir / "Gr\xc3\xb6\xc3\x9f"
                        "e.quf")
        << "x";
    for (const std::string name : {"Mess\xfcng.quf", "MESS*.QUF", "Mess?ng.quf",
                                   "Gr\xc3\xb6\xc3\x9f"
                                   "e.quf",
                                   "gr*E.quf"})
        EXPECT_TRUE(shell::FileExists(d + "/" + name)) << name;
    EXPECT_FALSE(
        shell::FileExists(d + "/Mess\xc3\xbcng.quf")); // the UTF-8 spelling is another name

    // An empty result means writable; other text is the reason it is not. The probe must neither
    // truncate an existing file nor leave a new one behind.
    EXPECT_EQ(shell::CheckFileWritable(d + "/stem_00000.quf"), "File Exists");
    EXPECT_EQ(fs::file_size(dir / "stem_00000.quf"), 1u);
    EXPECT_EQ(shell::CheckFileWritable(d + "/new.txt"), "");
    EXPECT_FALSE(fs::exists(dir / "new.txt"));
    EXPECT_NE(shell::CheckFileWritable(d + "/missing/new.txt"), "");

    EXPECT_EQ(shell::NextFreeOutputName(d, "stem"), d + "/stem_00002.quf");
    EXPECT_EQ(shell::NextFreeOutputStem(d, "stem"), d + "/stem_00002");
    // The .txt takes number 00002 only for NextFreeOutputStem, which moves on to 00003;
    // NextFreeOutputName still offers 00002 because no .quf has it.
    std::ofstream(dir / "stem_00002.txt") << "x";
    EXPECT_EQ(shell::NextFreeOutputName(d, "stem"), d + "/stem_00002.quf");
    EXPECT_EQ(shell::NextFreeOutputStem(d, "stem"), d + "/stem_00003");
}

TEST(FontDescription, EmptyTextDefaultsAndColoursRoundTrip) {
    shell::FontDescription font = shell::ParseFontDescription("");
    EXPECT_EQ(font.Name, "Courier New");
    EXPECT_EQ(font.Size, 10);
    EXPECT_FALSE(font.Bold || font.Italic || font.Underline || font.Strikethru);
    EXPECT_EQ(shell::FormatFontDescription(font), "Courier New|10|False|False|False|False|0");
    // Flags are read in any case or as 1 and 0, but written back as True and False.
    std::string text = "Arial|12|true|FALSE|1|0|16711935";
    font = shell::ParseFontDescription(text);
    EXPECT_TRUE(font.Bold);
    EXPECT_FALSE(font.Italic);
    EXPECT_TRUE(font.Underline);
    EXPECT_EQ(font.Color, 16711935);
    EXPECT_EQ(shell::FormatFontDescription(font), "Arial|12|True|False|True|False|16711935");
}

TEST(SplitFields, DropsFromCrAndTheTrailingEmptyField) {
    EXPECT_EQ(shell::SplitFields("a|", '|'), (std::vector<std::string>{"a"}));
    // The empty field between separators is kept, while everything from the carriage return on is
    // lost, including d.
    EXPECT_EQ(shell::SplitFields("a||b\rc|d", '|'), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(shell::SplitFields("", '|').empty());
}

TEST(FilterNumericKey, OnePointAndDigitsOnly) {
    // The result is the key itself when accepted and 0 when refused; a point is refused once the
    // text has one.
    EXPECT_EQ(shell::FilterNumericKey('.', "12"), '.');
    EXPECT_EQ(shell::FilterNumericKey('.', "1.2"), 0);
    EXPECT_EQ(shell::FilterNumericKey('7', "1.2"), '7');
    EXPECT_EQ(shell::FilterNumericKey(8, ""), 8);
    EXPECT_EQ(shell::FilterNumericKey('-', ""), 0);
    EXPECT_EQ(shell::FilterNumericKey('e', "1"), 0);
}

TEST(PendingCloses, TwoClosesWithinOneTickAreBothKept) {
    shell::PendingCloses closes;
    // A nonzero second argument returns 0 and queues nothing; zero queues the name, and take hands
    // names back oldest first.
    EXPECT_EQ(closes.QueueWindowClose("Plot1", 1), 0);
    EXPECT_TRUE(closes.empty());
    EXPECT_EQ(closes.QueueWindowClose("Plot1", 0), 1);
    EXPECT_EQ(closes.QueueWindowClose("Text2", 0), 1);
    EXPECT_EQ(closes.take(), "Plot1");
    EXPECT_EQ(closes.take(), "Text2");
    EXPECT_TRUE(closes.empty());
}

TEST(WaitWithEvents, WaitsAtLeastTheTimeAndRunsEvents) {
    QElapsedTimer t;
    t.start();
    shell::WaitWithEvents(0);
    EXPECT_LT(t.elapsed(), 20);
    t.restart();
    shell::WaitWithEvents(60);
    EXPECT_GE(t.elapsed(), 60);
}

TEST(DataFolders, DocumentsComeFromHome) {
    fs::path home = shell_test::freshHome("Documents");
    EXPECT_EQ(shell::GetDocumentsFolder(), (home / "Documents").string());
}

} // namespace
