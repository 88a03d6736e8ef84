// Probing and opening over a table of sample texts: each header style, files
// without a header, and near misses that must be refused. The probe and the
// open agree on every one.
#include "test_support.h"

using asciitest::File;
using asciitest::TempDir;

namespace {

// One row of the table below. A positive style is the number headerStyle must answer: 1 keyword
// header, 2 no header, 3 Ovix, 4 DADiSP. A negative style marks a text that the probe accepts and
// the open refuses.
struct Sample {
    const char* name;
    std::string text;
    int32_t style;    // 0: refused
    int32_t channels; // when accepted
    // The values of the first point, channel by channel (none: not checked).
    std::vector<double> first = {};
};

std::vector<Sample> samples() {
    // The byte-order marks are literals of their own because a hex escape takes in every hex digit
    // after it, and the "1" or "D" that follows would be swallowed. The binary sample passes its
    // length, 7, since a plain literal would end at the zero byte inside it.
    return {
        {"title and two columns, CR LF", "Time Value\r\n1 2\r\n3 4\r\n5 6\r\n", 2, 2},
        {"title and two columns, LF", "Time Value\n1 2\n3 4\n", 2, 2},
        {"one number per line", "1\n2\n3\n", 2, 1},
        {"3 then 4 fields needs a third line", "1 2 3\n1 2 3 4\n1 2 3 4\n", 2, 4},
        {"unterminated last line completes the pair", "x\n1 2\n3 4", 2, 2},
        // A comma between digits is the decimal mark of a file whose fields
        // are split by tabs or blanks; elsewhere commas split the fields.
        {"decimal commas between tabs",
         "t\ta\n0,01\t-80,1931\n0,02\t-80,1\n",
         2,
         2,
         {0.01, -80.1931}},
        {"decimal commas between blanks",
         "0,01 -80,1931 7\n0,02 -80,1 8\n",
         2,
         3,
         {0.01, -80.1931, 7}},
        {"one comma a line", "x\n1,2\n3,4", 2, 2, {1, 2}},
        {"whole numbers by commas under a title", "sample,adc\n0,3323\n1,350\n", 2, 2, {0, 3323}},
        {"whole numbers by commas", "0,0\n1,7\n", 2, 2, {0, 0}},
        {"the series pandas writes", ",0\n0,3323\n1,350\n", 2, 2, {0, 3323}},
        {"a tab line then a decimal comma line", "1\t2\n0,5\t1\n", 2, 2, {1, 2}},
        {"a tab title over comma lines", "a b\tc\n1,5\n2,5\n", 2, 2, {1, 5}},
        // Semicolons separate nothing.
        {"semicolons", "t;a\n0;1\n1;2\n", 0, 0},
        {"semicolons and decimal commas", "0,5;1,5\n1,5;2,5\n", 0, 0},
        // Commas beside points, beside blanks or twice in a number split fields.
        {"comma-separated with points", "0.5,2\n1,4\n", 2, 2, {0.5, 2}},
        {"comma and blank between fields", "1, 2\n3, 4\n", 2, 2, {1, 2}},
        {"three whole numbers by commas", "1,2,3\n4,5,6\n", 2, 3, {1, 2, 3}},
        {"byte-order mark before the data",
         "\xEF\xBB\xBF"
         "1,2\n3.5,4\n",
         2,
         2,
         {1, 2}},
        {"byte-order mark before a keyword header",
         "\xEF\xBB\xBF"
         "DM_NumLogChans=1\nDM_LogicalChan=1\nDM_Start=\n1\n",
         1, 1},
        {"first value .5", ".5 1\n1.5 2\n", 2, 2, {0.5, 1}},
        {"keyword header",
         "DM_TestTitle=t\r\nDM_NumLogChans=1\r\n\r\nDM_LogicalChan=1\r\n"
         "DM_NumPoints=2\r\n\r\nDM_Start=\r\n1\r\n2\r\n",
         1, 1},
        {"Ovix header",
         "DMODE    =2\r\nNCHAN    =2\r\n\r\nCHNUM    =1\r\nCHNUM    =2\r\n"
         "START=\r\n1 2\r\n3 4\r\nFINISH=\r\n",
         3, 2},
        {"Ovix key without blanks", "DMODE=2\nNCHAN=1\nCHNUM=1\nSTART=\n5\nFINISH=\n", 3, 1},
        {"DADiSP header", "DATASET x\nNUM_SERIES 2\nFILE_TYPE ASCII\nDATA\n1,2\n3,4\n", 4, 2},
        {"DADiSP, type in lower case", "NUM_SERIES 1\nFILE_TYPE ascii\nDATA\n1\n", 4, 1},
        {"DADiSP, binary type", "DATASET x\nFILE_TYPE FLOAT\nDATA\n", 0, 0},
        {"DADiSP, another type", "DATASET x\nFILE_TYPE INTEGER\nDATA\n", 0, 0},
        {"plain text", "plain text, not a data file\n", 0, 0},
        {"empty file", "", 0, 0},
        {"no two equal numeric lines", "1\n1 2\n1 2 3\n1 2 3 4\n", 0, 0},
        {"other translator's file", "KavroComponentDataFile v1\n1 2\n3 4\n", 0, 0},
        {"other translator's filter file", "VoldFilterDataFile\n1\n2\n", 0, 0},
        {"binary junk", std::string("\x01\x02\xff\xfe\0\x10\x7f", 7) + "\x80\x81", 0, 0},
        {"keyword header without DM_Start", "DM_NumLogChans=1\nDM_LogicalChan=1\n", -1, 0},
        {"keyword header, channel out of range", "DM_NumLogChans=1\nDM_LogicalChan=2\nDM_Start=\n",
         -1, 0},
        {"keyword header, too many channels", "DM_NumLogChans=9000\nDM_Start=\n", -1, 0},
        {"keyword header, data modes out of order",
         "DM_NumLogChans=2\nDM_LogicalChan=1\nDM_DataMode=2\nDM_LogicalChan=2\nDM_DataMode=1\n"
         "DM_Start=\n",
         -1, 0},
        {"numbers begin after LinesToCheck", std::string(10, '\n') + "1 2\n3 4\n", 0, 0},
    };
}

TEST(ProbeAndOpen, TableOfSampleTexts) {
    TempDir dir;
    for (const Sample& s : samples()) {
        // Every sample uses the same path, so the messages carry the sample's name to show which
        // one failed.
        std::string path = dir / "sample.txt";
        asciitest::writeBytes(path, s.text);
        // This File is never opened; only its store goes to the probe. The probe and the open thus
        // work from separate objects that were set up alike.
        File probeOptions;
        int32_t probe = ascii::iflist_type::IsThisFileThisType(0, path, probeOptions.store);
        File file;
        int32_t opened = file->openFile(path);
        if (s.style == 0) {
            EXPECT_EQ(probe, 0) << s.name;
            EXPECT_EQ(opened, -1) << s.name;
        } else if (s.style < 0) {
            // Claims to be ours and is broken: the probe says yes, the open says why not.
            EXPECT_EQ(probe, 1) << s.name;
            EXPECT_EQ(opened, -1) << s.name;
            EXPECT_FALSE(ascii::AsciiTestAccess::failure(*file).empty()) << s.name;
        } else {
            EXPECT_EQ(probe, 1) << s.name;
            // An ASSERT, since the checks after it make sense only on an open file. It ends the
            // whole table at the first sample that fails to open.
            ASSERT_EQ(opened, 1) << s.name << ": " << ascii::AsciiTestAccess::failure(*file);
            EXPECT_EQ(file->headerStyle(), s.style) << s.name;
            EXPECT_EQ(file->GetNumberOfChannels(), s.channels) << s.name;
            // An empty list makes no rounds, so samples without expected values skip this part.
            // Those that have them hold two data lines each, hence the two points expected below.
            for (size_t c = 0; c < s.first.size(); ++c) {
                // Channels count from 1, the list from 0.
                ASSERT_EQ(file->SetCurrentLogicalChannel(int32_t(c + 1)), 1);
                EXPECT_EQ(file->GetNumberOfPoints(), 2) << s.name;
                double value = 0;
                ASSERT_EQ(file->PositionPointInChannel(0, 0), 1);
                ASSERT_EQ(file->GetScaledValue(&value), 1) << s.name << " " << c + 1;
                // Compared exactly: "-80,1931" has to give the same double as -80.1931 written in
                // the source, not merely one close to it.
                EXPECT_EQ(value, s.first[c]) << s.name << " " << c + 1;
            }
        }
        // The next round writes to the same path, so the file is closed before that, after a
        // refused open as well.
        file->CloseDataFile(0);
    }
}

TEST(ProbeAndOpen, HeaderlessDataStartAtTheFirstNumericLine) {
    TempDir dir;
    for (const char* end : {"\r\n", "\n"}) {
        std::string path = dir / "f.txt";
        // The title has two words, as many as there are columns, but they are not numbers, so the
        // line must count as header.
        std::string title = std::string("Time Force") + end;
        asciitest::writeBytes(path, title + "0 1.5" + end + "1 2.5" + end + "2 3.5" + end);
        File file;
        ASSERT_EQ(file->openFile(path), 1);
        // The header is the title with its line end: 10 + 2 = 12 bytes with CR LF, 11 with LF
        // alone. An offset that assumed one kind of line end would fail in the other round.
        EXPECT_EQ(file->headerBytes(), int64_t(title.size()));
        ASSERT_EQ(file->SetCurrentLogicalChannel(2), 1);
        EXPECT_EQ(file->GetNumberOfPoints(), 3);
        // Channel 2 is the second field of each line; the title contributes no value.
        EXPECT_EQ(asciitest::readAll(*file), (std::vector<double>{1.5, 2.5, 3.5}));
        float max = 0, min = 0;
        // There is no header to give a range, so the extremes come from the values 1.5, 2.5 and
        // 3.5.
        ASSERT_EQ(file->GetAbsoluteMaxMin(&max, &min), 1);
        EXPECT_EQ(max, 3.5f);
        EXPECT_EQ(min, 1.5f);
        file->CloseDataFile(0);
    }
}

TEST(ProbeAndOpen, LinesToCheckIsTheSameLimitForBoth) {
    TempDir dir;
    std::string path = dir / "f.txt";
    ascii::Options two = asciitest::defaultOptions();
    two.LinesToCheck = 2;
    // The pair is lines 2 and 3: beyond two lines, for the probe and the open alike.
    asciitest::writeBytes(path, "title\n1 2\n3 4\n");
    // Each has the limit of 2 from the start; the later limit of 3 is tried with two new Files.
    File probe(two), file(two);
    EXPECT_EQ(ascii::iflist_type::IsThisFileThisType(0, path, probe.store), 0);
    EXPECT_EQ(file->openFile(path), -1);
    two.LinesToCheck = 3;
    File probe3(two), file3(two);
    EXPECT_EQ(ascii::iflist_type::IsThisFileThisType(0, path, probe3.store), 1);
    EXPECT_EQ(file3->openFile(path), 1);
}

TEST(ProbeAndOpen, AHeaderPromisingMoreColumnsThanThereAreReadsNoValues) {
    TempDir dir;
    std::string path = dir / "f.txt";
    // The header declares three channels of two points, but the rows hold two fields, so channel 3
    // has no column to read from.
    asciitest::writeBytes(path, "DM_NumLogChans=3\nDM_LogicalChan=1\nDM_NumPoints=2\n"
                                "DM_LogicalChan=2\nDM_NumPoints=2\nDM_LogicalChan=3\n"
                                "DM_NumPoints=2\nDM_Start=\n1 2\n3 4\n");
    File file;
    // The mismatch does not refuse the file: it opens, and channel 3 can be selected.
    ASSERT_EQ(file->openFile(path), 1);
    ASSERT_EQ(file->SetCurrentLogicalChannel(3), 1);
    EXPECT_TRUE(asciitest::readAll(*file).empty());
    double value = 0;
    // Positioning still succeeds; it is the read after it that answers 0 and gives no value.
    ASSERT_EQ(file->PositionPointInChannel(0, 0), 1);
    EXPECT_EQ(file->GetScaledValue(&value), 0);
}

TEST(ProbeAndOpen, AHugeHeaderLineIsRefusedWithAReason) {
    TempDir dir;
    std::string path = dir / "f.txt";
    // The run of x alone is 5 bytes over the limit, before the key in front of it is counted. The
    // lines around it are an ordinary keyword header, so the length is what the refusal has to
    // name.
    asciitest::writeBytes(path, "DM_NumLogChans=1\nDM_TestTitle=" +
                                    std::string(ascii::kMaxLineBytes + 5, 'x') + "\nDM_Start=\n");
    File file;
    EXPECT_EQ(file->openFile(path), -1);
    EXPECT_NE(ascii::AsciiTestAccess::failure(*file).find("too long"), std::string::npos);
}

} // namespace
