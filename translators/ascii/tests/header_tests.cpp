// The three header styles: the keyword header's golden bytes, and every style
// read back as it was written; the Ovix and DADiSP readers on their own texts.
#include "test_support.h"

#include "text/numbers.h"

using asciitest::File;
using asciitest::TempDir;

namespace {

// Only the number format differs from the defaults. The golden test needs values with short, fixed
// text: with F3 its 1.0 and 2.0 are written as just that, while the default format gives
// 1.00000000000E+00, as the Ovix test shows.
ascii::Options fixed3() {
    ascii::Options o = asciitest::defaultOptions();
    o.Format = ascii::NumberFormat::fromOption("F3");
    return o;
}

// Ends each line with CR LF, the last one too, so a header closing with "DM_Start=" or "FINISH="
// has that line terminated.
std::string text(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* line : lines)
        out += std::string(line) + "\r\n";
    return out;
}

// Leaves the new channel selected, so the puts a test makes next describe this channel until
// another is added or selected. It returns void because ASSERT_GE needs that; a failed add ends
// this helper, not the calling test.
void addSequential(ascii::iflist_type& f, int32_t points) {
    ASSERT_GE(f.AddLogicalChannel(), 1);
    f.PutChannelType(1);
    f.PutNoOfDimensions(2);
    f.PutNumberOfPoints(points);
}

TEST(KeywordHeader, TwoChannelGoldenBytes) {
    TempDir dir;
    std::string path = dir / "golden.txt";
    File file(fixed3());
    ASSERT_EQ(file->createFile(path), 1);
    addSequential(*file, 2);
    addSequential(*file, 2);
    for (double v : {1.0, 2.0, 3.0, 4.0}) {
        // Odd values go to channel 1 and even ones to channel 2, point by point, so the rows on
        // disk must be 1.0 2.0 and 3.0 4.0.
        file->SetCurrentLogicalChannel(v == 1.0 || v == 3.0 ? 1 : 2);
        ASSERT_EQ(file->PutScaledValue(v), 1);
    }
    file->CloseDataFile(0);
    // The test puts no label, unit, rate or run number, so all of these are what the writer fills
    // in by itself. Both channels were added alike and share one expected block.
    std::string channel = "DM_ChanType=SEQUENTIAL\r\nDM_NumberType=FLOAT_32BIT\r\n"
                          "DM_NumPoints=2\r\nDM_NumDims=2\r\nDM_DataMode=1\r\n"
                          "DM_DataModeType=TIMHIS\r\nDM_AxisLabel.Dim1=time\r\n"
                          "DM_AxisLabel.Dim2=value\r\nDM_AxisUnits.Dim1=secs\r\n"
                          "DM_AxisUnits.Dim2=bits\r\nDM_SampleRate=1.0\r\nDM_TimeBase=0.0\r\n"
                          "DM_RunNum=1.0\r\n";
    // Title and operator lines are written even when nothing was put. A blank line stands before
    // each channel block and before DM_Start=. The whole file is compared, so an added key, a
    // changed order or another line end fails here.
    std::string expected = "DM_TestTitle=\r\nDM_Operator=\r\nDM_NumLogChans=2\r\n"
                           "DM_NumDataModes=1\r\n\r\nDM_LogicalChan=1\r\n" +
                           channel + "\r\nDM_LogicalChan=2\r\n" + channel +
                           "\r\nDM_Start=\r\n1.0\t2.0\r\n3.0\t4.0\r\n";
    EXPECT_EQ(asciitest::readBytes(path), expected);
}

TEST(KeywordHeader, ReadsBackWhatWasWritten) {
    TempDir dir;
    std::string path = dir / "round.txt";
    {
        // The writer lives in its own block and is gone before the reader opens the path, so what
        // is checked below can come only from the file.
        File file;
        ASSERT_EQ(file->createFile(path), 1);
        file->PutTestTitle("Road run 5");
        file->PutOperator("Jo");
        file->PutKeyWordGeneral("Site", "North loop");
        file->PutKeyWordGeneral("DM_FileName", "a.quf");
        // The puts from here to the next addSequential belong to channel 1; those after it belong
        // to channel 2.
        addSequential(*file, 3);
        file->PutChannelName("Strain 1");
        file->PutUnits(2, "ue");
        file->PutLabels(2, "Strain");
        file->PutSampleRate(250.0f);
        file->PutBaseTime(0.5f);
        file->PutAbsoluteMaxMin(9.0f, -2.0f);
        file->PutUserDefinedMaxMin(10.0f, -10.0f);
        file->PutCurrentRunAndPhysicalChannel(7, 1);
        file->PutKeyWord("Gain.Ch1", "5");
        addSequential(*file, 3);
        // Channel 2 gets a data mode of its own, so the two channels need not share rows: channel
        // 1 holds three values and channel 2 holds six.
        file->PutCurrentDataMode(2);
        file->PutCurrentDataModeType("PEKVAL");
        // Replaces the 2 set by addSequential. With three dimensions a point is two values, so
        // three points take the six values of the second array.
        file->PutNoOfDimensions(3);
        const double one[3] = {1, 2, 3}, two[6] = {1, -1, 2, -2, 3, -3};
        file->SetCurrentLogicalChannel(1);
        // The count passed and the answer are in values, not points: 3 for channel 1, but 6 for
        // the three points of channel 2.
        ASSERT_EQ(file->Put8ByteScaledBuffer(one, 3), 3);
        file->SetCurrentLogicalChannel(2);
        ASSERT_EQ(file->Put8ByteScaledBuffer(two, 6), 6);
        file->CloseDataFile(0);
    }
    File file;
    ASSERT_EQ(file->openFile(path), 1) << ascii::AsciiTestAccess::failure(*file);
    char buffer[300];
    file->GetTestTitle(buffer, 300);
    EXPECT_STREQ(buffer, "Road run 5");
    file->GetOperator(buffer, 300);
    EXPECT_STREQ(buffer, "Jo");
    // Put as "Site" and asked for as "site": the lookup of general keys ignores case.
    ASSERT_EQ(file->GetKeyWordGeneral("site", buffer, 300), 1);
    EXPECT_STREQ(buffer, "North loop");
    // A DM_ key can also be stored as a general keyword and must come back under its full name.
    ASSERT_EQ(file->GetKeyWordGeneral("DM_FileName", buffer, 300), 1);
    EXPECT_STREQ(buffer, "a.quf");
    ASSERT_EQ(file->GetNumberOfChannels(), 2);
    // The gets below answer for the selected channel, so the selection has to come first.
    ASSERT_EQ(file->SetCurrentLogicalChannel(1), 1);
    ASSERT_EQ(file->GetChannelName(buffer, 300), 1);
    EXPECT_STREQ(buffer, "Strain 1");
    file->GetUnits(2, buffer, 300);
    EXPECT_STREQ(buffer, "ue");
    file->GetLabels(2, buffer, 300);
    EXPECT_STREQ(buffer, "Strain");
    float a = 0, b = 0;
    file->GetSampleRate(&a);
    // Exact comparison is right here: 250, 0.5 and the extremes below are all exact in a float,
    // and their text must bring back the same value.
    EXPECT_EQ(a, 250.0f);
    file->GetBaseTime(&a);
    EXPECT_EQ(a, 0.5f);
    ASSERT_EQ(file->GetAbsoluteMaxMin(&a, &b), 1);
    EXPECT_EQ(a, 9.0f);
    EXPECT_EQ(b, -2.0f);
    ASSERT_EQ(file->GetUserDefinedMaxMin(&a, &b), 1);
    EXPECT_EQ(a, 10.0f);
    int32_t run = 0, physical = 0;
    file->GetCurrentRunAndPhysicalChannel(&run, &physical);
    EXPECT_EQ(run, 7);
    // Put as "Gain.Ch1", found as "Gain": the channel suffix is not part of the key once the file
    // is read.
    ASSERT_EQ(file->GetKeyWord("Gain", buffer, 300), 1);
    EXPECT_STREQ(buffer, "5");
    EXPECT_EQ(asciitest::readAll(*file), (std::vector<double>{1, 2, 3}));

    ASSERT_EQ(file->SetCurrentLogicalChannel(2), 1);
    EXPECT_EQ(file->GetCurrentDataMode(), 2);
    EXPECT_EQ(file->GetNoOfDimensions(), 3);
    file->GetCurrentDataModeType(buffer, 300);
    EXPECT_STREQ(buffer, "PEKVAL");
    EXPECT_EQ(file->GetNumberOfPoints(), 3);
    // Both values of each point come back side by side in the order they were put: 1 -1, then 2
    // -2, then 3 -3.
    EXPECT_EQ(asciitest::readAll(*file, 4), (std::vector<double>{1, -1, 2, -2, 3, -3}));
}

TEST(KeywordHeader, KeysAndTheirSuffixes) {
    TempDir dir;
    std::string path = dir / "keys.txt";
    // The text stops at DM_Start= with no data after it, so the answers below rest on the header
    // lines alone.
    asciitest::writeBytes(
        path,
        text({"DM_NumLogChans=1", "DM_FileName=test.txt", "DM_LogicalChan=1",
              "DM_AxisLabel.Dim3=Force", "DM_AxisLabel=Load", "DM_NumBins=20", "DM_MaxValue.Peak=3",
              "DM_DataMode=1", "DM_DataMode=2", "Gain.Ch1=5", "DM_Start="}));
    File file;
    ASSERT_EQ(file->openFile(path), 1) << ascii::AsciiTestAccess::failure(*file);
    char buffer[64];
    ASSERT_EQ(file->GetKeyWordGeneral("DM_FileName", buffer, 64), 1);
    EXPECT_STREQ(buffer, "test.txt");
    ASSERT_EQ(file->SetCurrentLogicalChannel(1), 1);
    file->GetLabels(3, buffer, 64);
    EXPECT_STREQ(buffer, "Force");
    // Without a suffix DM_AxisLabel names dimension 2, the value axis, and leaves the label that
    // .Dim3 gave to dimension 3 alone.
    file->GetLabels(2, buffer, 64);
    EXPECT_STREQ(buffer, "Load");
    // A bare DM_NumBins counts the bins of dimension 1, unlike the bare label, which goes to
    // dimension 2.
    EXPECT_EQ(file->GetBinsInDimension(1), 20);
    // The channel block holds DM_DataMode twice, 1 and then 2; the first one stands.
    EXPECT_EQ(file->GetCurrentDataMode(), 1);
    ASSERT_EQ(file->GetKeyWord("Gain", buffer, 64), 1);
    EXPECT_STREQ(buffer, "5");
    // DM_MaxValue with a suffix is no range: with no data the range stays unknown.
    float max = 0, min = 0;
    EXPECT_EQ(file->GetAbsoluteMaxMin(&max, &min), 0);
}

TEST(OvixHeader, WrittenAndReadBack) {
    TempDir dir;
    std::string path = dir / "ovix.txt";
    {
        File file;
        ASSERT_EQ(file->createFile(path), 1);
        file->PutTestTitle("Bench");
        addSequential(*file, 2);
        file->PutUnits(2, "kN");
        file->PutLabels(2, "Load");
        file->PutUserDefinedMaxMin(100, -100);
        file->PutSampleRate(50);
        addSequential(*file, 2);
        // This keyword sets the number written as CHNUM for the second channel. The first channel
        // has no such keyword and is written with its own number, 1.
        file->PutKeyWord("Ovix_Chan.Dim2", "7");
        // The style is switched once the channels are described but before the first value is put,
        // because the header stands ahead of the data in the file.
        ascii::AsciiTestAccess::setHeaderStyle(*file, ascii::kOvixStyle);
        for (double v : {1.0, 2.0, 3.0, 4.0}) {
            file->SetCurrentLogicalChannel(v == 1.0 || v == 3.0 ? 1 : 2);
            ASSERT_EQ(file->PutScaledValue(v), 1);
        }
        file->CloseDataFile(0);
    }
    std::string bytes = asciitest::readBytes(path);
    // Fifteen bytes are the padded key (9), "=2" (2), CR LF (2) and the first two letters of the
    // next key. This pins both the padding and DMODE as the very first line.
    EXPECT_EQ(bytes.substr(0, 15), "DMODE    =2\r\nST");
    EXPECT_NE(bytes.find("NCHAN    =2\r\n"), std::string::npos);
    // One search across four lines checks their order as well as their text; the leading CR LF
    // ties CHNUM to the start of a line.
    EXPECT_NE(bytes.find("\r\nCHNUM    =1\r\nCTYPE    =0\r\nUNITS    =kN\r\nCDESC    =Load\r\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("CHNUM    =7\r\n"), std::string::npos);
    // Bin counts belong to histograms, so a sequential channel must not write any.
    EXPECT_EQ(bytes.find("NBINS"), std::string::npos);
    EXPECT_NE(bytes.find("\r\n\r\nSTART=\r\n1.00000000000E+00 2.00000000000E+00\r\n"),
              std::string::npos);
    // The last nine bytes are "FINISH=" and CR LF: nothing may follow the closing line.
    EXPECT_EQ(bytes.substr(bytes.size() - 9), "FINISH=\r\n");

    File file;
    ASSERT_EQ(file->openFile(path), 1) << ascii::AsciiTestAccess::failure(*file);
    EXPECT_EQ(file->headerStyle(), ascii::kOvixStyle);
    ASSERT_EQ(file->SetCurrentLogicalChannel(1), 1);
    char buffer[64];
    file->GetLabels(2, buffer, 64);
    EXPECT_STREQ(buffer, "Load");
    file->GetCurrentDataModeType(buffer, 64);
    // The test puts no mode type; the reader answers TIMHIS for this sequential file.
    EXPECT_STREQ(buffer, "TIMHIS");
    float rate = 0;
    file->GetSampleRate(&rate);
    EXPECT_EQ(rate, 50.0f);
    EXPECT_EQ(file->GetNumberOfPoints(), 2);
    EXPECT_EQ(asciitest::readAll(*file), (std::vector<double>{1, 3}));
    // Channels are selected by their place in the file, so this is channel 2 although its CHNUM is
    // 7.
    ASSERT_EQ(file->SetCurrentLogicalChannel(2), 1);
    EXPECT_EQ(asciitest::readAll(*file), (std::vector<double>{2, 4}));
}

TEST(OvixHeader, HistogramModesAndUnknownKeys) {
    TempDir dir;
    std::string path = dir / "ovix.txt";
    // One channel block with two NBINS lines gives a matrix of two axes, 4 and then 8 bins. GAIN
    // stands before the first CHNUM and OFFS after it, which decides whether the key belongs to
    // the file or to the channel.
    asciitest::writeBytes(
        path, text({"DMODE    =4", "NCHAN    =1", "MTYPE    =RM", "GAIN=5", "CHNUM    =1",
                    "UNITS    =MPa", "CDESC    =Stress", "FSMAX    =100", "FSMIN    =-100",
                    "NBINS    =4", "NBINS    =8", "OFFS =2", "START=", "1 2 3", "FINISH="}));
    File file;
    ASSERT_EQ(file->openFile(path), 1) << ascii::AsciiTestAccess::failure(*file);
    ASSERT_EQ(file->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(file->GetChannelType(), 2);
    // Two bin axes and one dimension for the counts.
    EXPECT_EQ(file->GetNoOfDimensions(), 3);
    char buffer[64];
    file->GetLabels(1, buffer, 64);
    // The axis labels are built from CDESC, with the axis name in front; the Mean label below has
    // two blanks after its dash and is compared exactly.
    EXPECT_STREQ(buffer, "Range - Stress");
    file->GetLabels(2, buffer, 64);
    EXPECT_STREQ(buffer, "Mean -  Stress");
    file->GetLabels(3, buffer, 64);
    EXPECT_STREQ(buffer, "Counts");
    ASSERT_EQ(file->GetKeyWord("DM_HistType", buffer, 64), 1);
    EXPECT_STREQ(buffer, "RF_RangeMean");
    // Unknown keys keep their odd spelling: this one is looked up with its equals sign, and the
    // one below with the blank that stood before the sign.
    ASSERT_EQ(file->GetKeyWordGeneral("GAIN=", buffer, 64), 1);
    EXPECT_STREQ(buffer, "5");
    ASSERT_EQ(file->GetKeyWord("OFFS ", buffer, 64), 1);
    float edge = 0;
    ASSERT_EQ(file->GetBinPosition(1, 1, DM_BIN_LOWER, &edge), 1);
    // The range axis starts at 0 and spans FSMAX - FSMIN = 100 - (-100) = 200. In 4 bins each is
    // 50 wide, so bin 4 ends at 200. The mean axis keeps the scale's own ends and starts at -100.
    EXPECT_EQ(edge, 0.0f);
    ASSERT_EQ(file->GetBinPosition(4, 1, DM_BIN_UPPER, &edge), 1);
    EXPECT_EQ(edge, 200.0f);
    ASSERT_EQ(file->GetBinPosition(1, 2, DM_BIN_LOWER, &edge), 1);
    EXPECT_EQ(edge, -100.0f);
    float count = 0;
    int32_t cell[2] = {};
    // The data line "1 2 3" is a sparse cell: bin 1 of axis 1, bin 2 of axis 2, count 3. The next
    // call answers 0, because FINISH= ends the cells.
    ASSERT_EQ(file->GetNextBinValue(&count, cell, 2), 1);
    EXPECT_EQ(cell[0], 1);
    EXPECT_EQ(cell[1], 2);
    EXPECT_EQ(count, 3.0f);
    EXPECT_EQ(file->GetNextBinValue(&count, cell, 2), 0);
}

TEST(OvixHeader, TimeAtLevelTakesItsAxesFromTheBlocks) {
    TempDir dir;
    std::string path = dir / "tal.txt";
    // Each CHNUM block describes one axis here, not one channel, so both blocks are folded into
    // channel 1. No cell stands between START= and FINISH=, and the file must still open.
    asciitest::writeBytes(path, text({"DMODE    =6", "NCHAN    =2", "CHNUM    =1", "FSMAX    =10",
                                      "FSMIN    =0", "NBINS    =5", "CHNUM    =2", "FSMAX    =4",
                                      "FSMIN    =-4", "NBINS    =2", "START=", "FINISH="}));
    File file;
    ASSERT_EQ(file->openFile(path), 1) << ascii::AsciiTestAccess::failure(*file);
    ASSERT_EQ(file->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(file->GetNoOfDimensions(), 3);
    EXPECT_EQ(file->GetBinsInDimension(1), 5);
    EXPECT_EQ(file->GetBinsInDimension(2), 2);
    float edge = 0;
    file->GetBinPosition(2, 1, DM_BIN_LOWER, &edge);
    // Axis 1 runs from 0 to 10 in 5 bins of width 2, so bin 2 starts at 2. Axis 2 runs from -4 to
    // 4 in 2 bins of width 4, so bin 2 ends at 4.
    EXPECT_EQ(edge, 2.0f);
    file->GetBinPosition(2, 2, DM_BIN_UPPER, &edge);
    EXPECT_EQ(edge, 4.0f);
    char buffer[32];
    file->GetCurrentDataModeType(buffer, 32);
    EXPECT_STREQ(buffer, "TIMLEV");
}

TEST(DadispHeader, WrittenAndReadBack) {
    TempDir dir;
    std::string path = dir / "dadisp.txt";
    {
        File file;
        ASSERT_EQ(file->createFile(path), 1);
        file->PutTestTitle("run 5");
        addSequential(*file, 2);
        file->PutLabels(2, "a b");
        file->PutUnits(2, "V");
        file->PutSampleRate(1000);
        // These extremes agree with the values put later: 1 and 3 in channel 1, 2 and 4 in channel
        // 2.
        file->PutAbsoluteMaxMin(3, 1);
        addSequential(*file, 2);
        file->PutLabels(2, "c");
        file->PutAbsoluteMaxMin(4, 2);
        ascii::AsciiTestAccess::setHeaderStyle(*file, ascii::kDadispStyle);
        for (double v : {1.0, 2.0, 3.0, 4.0}) {
            file->SetCurrentLogicalChannel(v == 1.0 || v == 3.0 ? 1 : 2);
            ASSERT_EQ(file->PutScaledValue(v), 1);
        }
        file->CloseDataFile(0);
    }
    std::string bytes = asciitest::readBytes(path);
    // Names are listed on one line split by commas, and a blank inside a name becomes an
    // underscore, as it does in the comment line checked next.
    EXPECT_NE(bytes.find("SERIES a_b,c\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("COMMENT run_5\r\nDATA\r\n1.00000000000E+00,2.00000000000E+00\r\n"),
              std::string::npos);
    File file;
    ASSERT_EQ(file->openFile(path), 1) << ascii::AsciiTestAccess::failure(*file);
    EXPECT_EQ(file->headerStyle(), ascii::kDadispStyle);
    ASSERT_EQ(file->GetNumberOfChannels(), 2);
    ASSERT_EQ(file->SetCurrentLogicalChannel(2), 1);
    char buffer[32];
    file->GetLabels(2, buffer, 32);
    EXPECT_STREQ(buffer, "c");
    float rate = 0, max = 0, min = 0;
    file->GetSampleRate(&rate);
    // Only channel 1 was given a rate of 1000, yet channel 2 reads it too.
    EXPECT_EQ(rate, 1000.0f);
    ASSERT_EQ(file->GetAbsoluteMaxMin(&max, &min), 1);
    EXPECT_EQ(max, 4.0f);
    EXPECT_EQ(min, 2.0f);
    EXPECT_EQ(asciitest::readAll(*file), (std::vector<double>{2, 4}));
}

TEST(DadispHeader, ListsWithoutACountMakeTheChannels) {
    TempDir dir;
    std::string path = dir / "d.txt";
    // There is no NUM_SERIES line, so the channel count has to come from the two names in SERIES.
    // The names are split by a comma, the MIN_VAL numbers by a blank.
    asciitest::writeBytes(path, "SERIES a,b\nINTERVAL 0\nMIN_VAL 1 2\nDATA\n5,6\n7,8\n");
    File file;
    ASSERT_EQ(file->openFile(path), 1);
    ASSERT_EQ(file->GetNumberOfChannels(), 2);
    ASSERT_EQ(file->SetCurrentLogicalChannel(1), 1);
    float rate = 0, max = 0, min = 0;
    file->GetSampleRate(&rate);
    // An interval of 0 has no reciprocal, so the rate falls back to 1.0.
    EXPECT_EQ(rate, 1.0f);
    // MIN_VAL alone does not make the range known: it comes from the data.
    ASSERT_EQ(file->GetAbsoluteMaxMin(&max, &min), 1);
    // Channel 1 holds 5 and 7. Had MIN_VAL been used, the minimum would be 1.
    EXPECT_EQ(max, 7.0f);
    EXPECT_EQ(min, 5.0f);
}

} // namespace
