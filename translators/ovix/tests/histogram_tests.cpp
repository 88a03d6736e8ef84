// Time-at-level and rainflow channels: cells and their order, bin edges,
// reading modes, and the residual closed into cycles.
#include "test_support.h"

namespace ovix_test {
namespace {

// Holds one opened file at a time. Opening another replaces it, so a channel reference taken
// before must not be used afterwards. The two accessors count from zero and give the channels of
// run 1.
class Histograms : public ::testing::Test {
  protected:
    void open(const FileSpec& spec) {
        opened = openBytes(buildOvix(spec), "hist.dat");
        ASSERT_TRUE(opened->ok) << opened->messages.front();
    }
    ovix::Channel& timeAtLevel() { return *opened->file->channel(4); }
    ovix::Channel& rainflow() { return *opened->file->channel(5); }
    std::unique_ptr<Opened> opened;
};

TEST_F(Histograms, OneAxisOfTenBinsHasTwelveCells) {
    FileSpec spec = multiRunSpec();
    spec.groups[3].axes = {AxisSpec{3, 10, 1, {}}};
    // The counts have to match the new axis: 10 bins and the two outer cells make 12.
    for (auto& run : spec.runs)
        run.groups[3].counts.assign(12, 1);
    open(spec);
    ovix::Channel& c = timeAtLevel();
    EXPECT_EQ(c.numberOfPoints(), 12);
    EXPECT_EQ(c.dimensions(), 2);
    EXPECT_EQ(c.binsInDimension(1), 10);
    float edge = 0;
    ASSERT_TRUE(c.binPosition(0, 1, 0, edge));
    EXPECT_EQ(edge, -500.0f); // the channel's user minimum
    ASSERT_TRUE(c.binPosition(1, 1, 1, edge));
    EXPECT_EQ(edge, -450.0f); // centre of bin 1 of 100-wide bins
    // The third argument selects the lower edge with 0, the centre with 1 and the upper edge with
    // 2. Bin 10 ends at -500 + 10 x 100 = 500.
    ASSERT_TRUE(c.binPosition(10, 1, 2, edge));
    EXPECT_EQ(edge, 500.0f);
    EXPECT_EQ(c.binsInDimension(2), 99); // beyond the axes
    EXPECT_TRUE(opened->reported("GetBinsInDim-InvalidDim"));
}

TEST_F(Histograms, TwoAxesCellOrderPutsTheLastAxisFirst) {
    open(multiRunSpec());
    ovix::Channel& c = timeAtLevel();
    EXPECT_EQ(c.dimensions(), 3);
    EXPECT_EQ(c.binsInDimension(1), 3); // the second axis
    EXPECT_EQ(c.binsInDimension(2), 4);
    EXPECT_EQ(c.numberOfPoints(), 30);
    EXPECT_EQ(c.labels(1), " Chan#4 - Accel");
    EXPECT_EQ(c.labels(3), "Time");
    EXPECT_EQ(c.units(3), "Counts");
    // Dimension 1 has 3 bins and so 5 cells, which makes 5 the step of the second index. Cell 7 of
    // run 1 holds the count 7.
    const int32_t indices[] = {2, 1}; // cell 2 + 1 x 5
    float value = 0;
    ASSERT_TRUE(c.binValue(indices, 2, value));
    EXPECT_EQ(value, 7.0f);
    // The first index may run from 0 to 4. Without a check, 5 would land in the next row and
    // return a count from the wrong cell.
    const int32_t outside[] = {5, 0};
    EXPECT_FALSE(c.binValue(outside, 2, value));
}

TEST_F(Histograms, NextBinValueSkipsEmptyCells) {
    open(multiRunSpec());
    ovix::Channel& c = timeAtLevel();
    ASSERT_TRUE(c.positionPoint(0));
    int32_t indices[7] = {};
    float value = 0;
    int reported = 0;
    while (c.nextBinValue(indices, 7, value)) {
        int cell = indices[0] + 5 * indices[1];
        EXPECT_GT(value, 0.0f);
        EXPECT_EQ(value, float(cell)) << cell; // counts of run 1 are the cell numbers
        ++reported;
    }
    // The fixture leaves cells 0, 3, 6 and so on at zero, 10 of the 30.
    EXPECT_EQ(reported, 20); // every third of the 30 cells is empty
}

TEST_F(Histograms, ResidualThreeSevenTwoEightClosesSevenTwo) {
    open(multiRunSpec());
    ovix::Channel& c = rainflow();
    ovix::Group& g = c.group();
    EXPECT_EQ(c.channelType(), 3);
    EXPECT_EQ(c.dataModeType(), "RANFLW");
    EXPECT_EQ(c.histogramTypeKeyword(), "RF_RangeOnly");
    // The residual points, as values of channel 3 (-500..500 in 10 bins).
    EXPECT_EQ(readAll(c), (std::vector<double>{-300, 100, -400, 200}));
    const int32_t cell5[] = {5}, cell4[] = {4};
    struct Case {
        int mode;
        const int32_t* indices;
        bool answered;
        float value;
    } cases[] = {
        {0, cell5, true, 6.0f}, // stored 5 and the closed cycle of range |2 - 7|
        {1, cell5, true, 5.0f}, {2, cell5, true, 1.0f},
        {2, cell4, true, 0.0f}, {3, cell5, false, 0.0f},
    };
    // The read mode belongs to the group and selects the source of the counts. Mode 0 adds stored
    // and closed cycles, 1 gives the stored ones, 2 the closed ones, and 3 gives no answer.
    for (const Case& k : cases) {
        g.readMode = int16_t(k.mode);
        float value = -1;
        EXPECT_EQ(c.binValue(k.indices, 1, value), k.answered) << k.mode;
        if (k.answered) {
            EXPECT_EQ(value, k.value) << k.mode;
        }
    }
    // With closed cycles alone, only cell 5 has a count, so the walk ends after one cell. In mode
    // 0 the stored cells 1 and 9 appear again, and cell 5 holds 5 + 1.
    g.readMode = 2;
    ASSERT_TRUE(c.positionPoint(0));
    int32_t indices[7] = {};
    float value = 0;
    ASSERT_TRUE(c.nextBinValue(indices, 7, value));
    EXPECT_EQ(indices[0], 5);
    EXPECT_FALSE(c.nextBinValue(indices, 7, value));
    g.readMode = 0;
    ASSERT_TRUE(c.positionPoint(0));
    std::vector<std::pair<int, float>> seen;
    while (c.nextBinValue(indices, 7, value))
        seen.emplace_back(indices[0], value);
    EXPECT_EQ(seen, (std::vector<std::pair<int, float>>{{1, 1.0f}, {5, 6.0f}, {9, 9.0f}}));
}

TEST_F(Histograms, OlderFilesAndMatricesKeepTheirResidualOpen) {
    FileSpec spec = multiRunSpec();
    spec.formatVersion = 299;
    open(spec);
    // In a file of this format version the rainflow channel has another type and offers no
    // residual points. Cell 5 keeps its stored 5, without the cycle that the test above adds.
    EXPECT_EQ(rainflow().channelType(), 2);
    EXPECT_EQ(rainflow().numberOfPoints(), 0);
    const int32_t cell5[] = {5};
    float value = 0;
    ASSERT_TRUE(rainflow().binValue(cell5, 1, value));
    EXPECT_EQ(value, 5.0f);

    FileSpec matrix = multiRunSpec();
    // The same counts under group type 6 are read as a peak-valley matrix, and again nothing is
    // added to cell 5.
    matrix.groups[4].type = 6;
    open(matrix);
    EXPECT_EQ(rainflow().dataModeType(), "PVMATR");
    EXPECT_EQ(rainflow().histogramTypeKeyword(), "PVM_RangeOnly");
    ASSERT_TRUE(rainflow().binValue(cell5, 1, value));
    EXPECT_EQ(value, 5.0f);
}

TEST_F(Histograms, RangeMeanAndFromToForms) {
    FileSpec spec = multiRunSpec();
    spec.groups[4].matrixForm = 3;
    for (auto& run : spec.runs) {
        run.groups[4].counts.assign(144, 0);
        // Both axes have 12 cells, 144 in all. Here the second index moves fastest, so from 7 to 2
        // is cell 7 x 12 + 2 = 86, unlike time at level, where the first index does.
        run.groups[4].counts[7 * 12 + 2] = 4;
    }
    open(spec);
    ovix::Channel& c = rainflow();
    EXPECT_EQ(c.dimensions(), 3);
    EXPECT_EQ(c.labels(1), "From - Axle strain");
    EXPECT_EQ(c.labels(2), "To - Axle strain");
    EXPECT_EQ(c.labels(3), "Cycles");
    EXPECT_EQ(c.binsInDimension(2), 10);
    const int32_t fromTo[] = {7, 2};
    float value = 0;
    ASSERT_TRUE(c.binValue(fromTo, 2, value));
    EXPECT_EQ(value, 5.0f); // stored 4 and the closed cycle 7 -> 2
    float edge = 0;
    // Dimension 3 is the count and has no bins. The call still succeeds, with an edge of 1 and a
    // message.
    ASSERT_TRUE(c.binPosition(0, 3, 0, edge));
    EXPECT_EQ(edge, 1.0f);
    EXPECT_TRUE(opened->reported("Dim inval, r/m"));
}

} // namespace
} // namespace ovix_test
