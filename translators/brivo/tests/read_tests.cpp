// Tolva files read from fixtures built from the layout, in both byte orders.
#include "tolva_fixtures.h"

#include <cmath>
#include <tuple>

namespace {

using namespace tolvatest;

// Builds file images in memory, writes them to a temporary folder and reads them through the file
// object, comparing with values worked out from the layout. The time history is built in both byte
// orders, the histogram in the PC order. Sequential reads first call PositionPointInChannel and
// then take values until the answer is no longer 1. Damaged images must either be refused with a
// reason in failure() or, when just the last data block is short, be read as far as they go.
TEST(TolvaProbe, SizeAndLayoutMarks) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        int32_t answer;
    } cases[] = {
        {"PC layout", header(false, 0, 1, 0).data + std::string(512, '\0'), 1},
        {"UNIX layout", header(true, 0, 1, 0).data + std::string(512, '\0'), 1},
        {"1023 bytes", (header(false, 0, 1, 0).data + std::string(512, '\0')).substr(0, 1023), 0},
        {"no marks", std::string(2048, '\0'), 0},
        {"word 132 not 0",
         [] {
             // The image is valid at first, and then one word is changed, so the answer 0 can come
             // from nothing but word 132.
             Image h = header(false, 0, 1, 0);
             h.i16(132, 3);
             return h.data + std::string(512, '\0');
         }(),
         0},
    };
    // The same name is used for each case: writeFile truncates the file, so nothing of the case
    // before remains.
    for (const Case& c : cases) {
        writeFile(dir / "f.dac", c.bytes);
        EXPECT_EQ(brivo::iflist_type::IsThisFileThisType(dir / "f.dac"), c.answer) << c.what;
    }
    // A file that cannot be opened is answered as not of this type, not as an error.
    EXPECT_EQ(brivo::iflist_type::IsThisFileThisType(dir / "missing.dac"), 0);
}

// 300 samples of i / 4 - 10, keywords KELOCHAN and a name with a blank.
std::string timeHistory(bool big) {
    Image file = header(big, 300, 100, 0.5f);
    // The keyword area takes two blocks: the directory and one block with both records.
    file.f32(64, 2);
    for (int i = 0; i < 300; ++i)
        file.f32(size_t(512 + 4 * i), float(i) / 4 - 10);
    // The 300 floats end at byte 1712. Padding to 2048 completes the third data block, so that the
    // keyword area starts on a block boundary.
    file.ensure(4 * 512);
    return file.data + keywordArea({{"KELOCHAN", "Axle strain"}, {"Gauge No", "17"}});
}

TEST(TolvaRead, TimeHistoriesInBothByteOrders) {
    for (bool big : {false, true}) {
        TempDir dir;
        writeFile(dir / "run.dac", timeHistory(big));
        brivo::iflist_type file;
        ASSERT_EQ(file.openFile(dir / "run.dac"), 1) << file.failure();
        ASSERT_EQ(file.GetNumberOfChannels(), 1);
        EXPECT_EQ(file.GetNumberOfPoints(), 300);
        EXPECT_EQ(file.GetChannelType(), DM_CHANNEL_SEQUENCE);
        char buffer[64];
        ASSERT_EQ(file.GetKeyWordGeneral("DFT", buffer, sizeof buffer), 1);
        EXPECT_STREQ(buffer, big ? "Tolva Data File (UNIX)" : "Tolva Data File (DOS)");
        ASSERT_EQ(file.GetChannelName(buffer, sizeof buffer), 1);
        EXPECT_STREQ(buffer, "Axle strain");
        // The blank in the stored name "Gauge No" is read as an underscore.
        EXPECT_EQ(text(file, "Gauge_No"), "17");
        ASSERT_EQ(file.GetUnits(1, buffer, sizeof buffer), 1);
        // The header keeps the units in two pieces, 16 characters at byte 448 and 12 at byte 150;
        // they come back joined and without the padding.
        EXPECT_STREQ(buffer, "micro-strain over gauge");
        ASSERT_EQ(file.GetLabels(1, buffer, sizeof buffer), 1);
        EXPECT_STREQ(buffer, "Strain");
        float rate = 0, base = 0, max = 0, min = 0;
        ASSERT_EQ(file.GetSampleRate(&rate), 1);
        ASSERT_EQ(file.GetBaseTime(&base), 1);
        ASSERT_EQ(file.GetAbsoluteMaxMin(&max, &min), 1);
        // The maximum and minimum are the header's words, not taken from the samples, which run
        // from -10 to 64.75.
        EXPECT_EQ(std::tuple(rate, base, max, min), std::tuple(100.0f, 0.5f, 250.0f, -125.0f));
        ASSERT_EQ(file.PositionPointInChannel(0, 0), 1);
        double v = 0;
        for (int i = 0; i < 300; ++i) {
            ASSERT_EQ(file.GetScaledValue(&v), 1) << i;
            // Quarters are exact in a 32-bit float, so the values can be compared for equality.
            ASSERT_EQ(v, i / 4.0 - 10) << big << " " << i;
        }
        EXPECT_EQ(file.GetScaledValue(&v), 0);
        // Positioning works again after the end was reached. Points count from 0, and 130 lies in
        // the second block of 128 floats; its value is 22.5.
        ASSERT_EQ(file.PositionPointInChannel(130, 0), 1);
        ASSERT_EQ(file.GetScaledValue(&v), 1);
        EXPECT_EQ(v, 130 / 4.0 - 10);
    }
}

// A 4 x 3 histogram whose keywords say it is a rainflow matrix.
std::string histogram(const std::string& histType) {
    // 12 values in rows of 4 make 3 rows. The first dimension starts at -2.
    Image file = header(false, 12, 1, -2.0f, 4);
    file.f32(12, 1.0f);  // width 1
    file.f32(52, 10.0f); // rows from 10
    file.f32(56, 5.0f);  // by 5
    file.f32(64, histType.empty() ? 0 : 2);
    file.i16(134, -2);
    file.text(356, padded("Mean", 24));
    // The first index runs fastest: bin (i, j) is value (i - 1) + 4 * (j - 1), which gives 1 for
    // (2, 1) and 10 for (3, 3).
    file.f32(size_t(512 + 4 * 1), 3.0f);  // (2, 1)
    file.f32(size_t(512 + 4 * 10), 7.5f); // (3, 3)
    // Fills up the data block, since the keyword area must begin at the next one.
    file.ensure(1024);
    if (histType.empty())
        return file.data;
    // A keyword record has 8 characters for the name, so DM_HistType is stored as "DM_HistT"; the
    // reader answers to the full name.
    return file.data + keywordArea({{"KELOCHAN", "Cycles"}, {"DM_HistT", histType}});
}

std::vector<std::tuple<float, int, int>> allBins(brivo::iflist_type& file) {
    std::vector<std::tuple<float, int, int>> bins;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(file.PositionPointInChannel(0, 0), 1);
    float value = 0;
    int32_t at[2] = {};
    while (file.GetNextBinValue(&value, at, 2) == 1)
        bins.emplace_back(value, at[0], at[1]);
    return bins;
}

TEST(TolvaRead, HistogramsAndTheirKind) {
    TempDir dir;
    writeFile(dir / "hist.dac", histogram("rf_tofrom"));
    brivo::iflist_type file;
    ASSERT_EQ(file.openFile(dir / "hist.dac"), 1) << file.failure();
    EXPECT_EQ(file.GetChannelType(), DM_CHANNEL_HISTOGRAM);
    // Two dimensions of bins, and the count as the third.
    EXPECT_EQ(file.GetNoOfDimensions(), 3);
    EXPECT_EQ(file.GetBinsInDimension(1), 4);
    // The fixture stores just the 4 of the first dimension; the 3 follows from 12 values divided
    // by 4.
    EXPECT_EQ(file.GetBinsInDimension(2), 3);
    char buffer[64];
    ASSERT_EQ(file.GetCurrentDataModeType(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "RANFLW");
    EXPECT_EQ(text(file, "DM_HistType"), "rf_tofrom");
    ASSERT_EQ(file.GetLabels(2, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "Mean");
    float edge = 0;
    // The third argument chooses the lower edge (0), the middle (1) or the upper edge (2). Bin 2
    // of dimension 1 starts at -2 + 1, and bin 3 of dimension 2 ends at 10 + 3 * 5 = 25.
    ASSERT_EQ(file.GetBinPosition(2, 1, 0, &edge), 1);
    EXPECT_EQ(edge, -1.0f);
    ASSERT_EQ(file.GetBinPosition(3, 2, 2, &edge), 1);
    EXPECT_EQ(edge, 25.0f);
    ASSERT_EQ(file.GetBinPosition(1, 1, 1, &edge), 1);
    EXPECT_EQ(edge, -1.5f);
    // Bins count from 1, so both 0 and 5 are outside a dimension of 4.
    EXPECT_EQ(file.GetBinPosition(5, 1, 0, &edge), 0);
    EXPECT_EQ(file.GetBinPosition(0, 1, 0, &edge), 0);
    using Bin = std::tuple<float, int, int>;
    // The walk leaves out empty bins: 2 of the 12 come back.
    EXPECT_EQ(allBins(file), (std::vector<Bin>{{3.0f, 2, 1}, {7.5f, 3, 3}}));
    int32_t at[2] = {3, 3};
    float value = 0;
    ASSERT_EQ(file.GetBinValue(&value, at, 2), 1);
    EXPECT_EQ(value, 7.5f);
    at[0] = 5;
    EXPECT_EQ(file.GetBinValue(&value, at, 2), 0);
}

TEST(TolvaRead, HistogramKinds) {
    // The kind comes from the keyword, in capitals or small letters, or from the extension .cyh
    // when there is no keyword. A text that names no known kind leaves a plain HIST but is still
    // given back as written.
    struct Case {
        const char* name;
        std::string histType;
        const char* type;
        const char* keyword;
    } cases[] = {
        {"plain.dac", "", "HIST", ""},
        {"range.cyh", "", "RANFLW", "RF_RangeMean"},
        {"other.dac", "Levels", "HIST", "Levels"},
        {"mean.dac", "RF_RANGEMEAN", "RANFLW", "RF_RANGEMEAN"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The file keeps the name of its case, since the extension is part of what is tested.
        writeFile(dir / c.name, histogram(c.histType));
        brivo::iflist_type file;
        ASSERT_EQ(file.openFile(dir / c.name), 1) << c.name << file.failure();
        char buffer[64];
        ASSERT_EQ(file.GetCurrentDataModeType(buffer, sizeof buffer), 1);
        EXPECT_STREQ(buffer, c.type) << c.name;
        EXPECT_EQ(text(file, "DM_HistType"), c.keyword) << c.name;
    }
}

TEST(TolvaRead, CorruptFilesFailWithAReason) {
    // Each image breaks one thing. NAN needs a case of its own because every ordered comparison
    // with it is false, so a check such as count > limit would let it through. The cut keyword
    // area ends 100 bytes into its directory, behind samples that are complete.
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"more values than the file holds",
         header(false, 100000, 1, 0).data + std::string(512, '\0'), "does not hold"},
        {"a count that is no number", header(false, NAN, 1, 0).data + std::string(512, '\0'),
         "does not hold"},
        {"more bins in a row than values",
         header(false, 12, 1, 0, 1e9f).data + std::string(512, '\0'), "does not hold"},
        {"keyword area cut short", timeHistory(false).substr(0, 4 * 512 + 100), "cut short"},
        {"header cut short", std::string(300, '\0'), "header"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir / "bad.dac", c.bytes);
        brivo::iflist_type file;
        EXPECT_EQ(file.openFile(dir / "bad.dac"), -1) << c.what;
        EXPECT_NE(file.failure().find(c.reason), std::string::npos)
            << c.what << ": " << file.failure();
    }
}

// The last block of samples cut short: what the file holds reads, the rest
// answers no value.
TEST(TolvaRead, ShortLastBlock) {
    TempDir dir;
    // The header promises 200 values, which is two blocks; the file ends after 150, inside the
    // second. The image is not padded, because zeros there would read as samples.
    Image file = header(false, 200, 1, 0);
    for (int i = 0; i < 150; ++i)
        file.f32(size_t(512 + 4 * i), float(i));
    writeFile(dir / "short.dac", file.data);
    brivo::iflist_type tolva;
    ASSERT_EQ(tolva.openFile(dir / "short.dac"), 1) << tolva.failure();
    ASSERT_EQ(tolva.PositionPointInChannel(149, 0), 1);
    double v = 0;
    ASSERT_EQ(tolva.GetScaledValue(&v), 1);
    EXPECT_EQ(v, 149.0);
    // Sample 150 is within the header's count but past the end of the file, so it answers 0 like
    // the end of a channel.
    EXPECT_EQ(tolva.GetScaledValue(&v), 0);
}

} // namespace
