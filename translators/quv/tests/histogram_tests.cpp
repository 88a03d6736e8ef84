// Histogram and rainflow channels: bins with their end bins, the walk over
// non-zero bins, bin positions, and the rainflow residue read as values.
#include "translator_fixture.h"

namespace quvtest {
namespace {

TEST_F(Translator, TimeAtLevelBinsAndTheirPositions) {
    TranslatorHandle h = openSample(3); // one axis: edges 0 10 20 30
    EXPECT_EQ(GetNoOfDimensions(h), 2);
    EXPECT_EQ(GetNumberOfPoints(h), 3);
    EXPECT_EQ(GetBinsInDimension(h, 1), 3);
    EXPECT_EQ(GetBinsInDimension(h, 2), 0);
    char units[16] = {};
    ASSERT_EQ(GetUnits(h, 1, units, 16), 1);
    EXPECT_STREQ(units, "MPa") << "axis 1 is the lower-bound dimension 1";
    ASSERT_EQ(GetUnits(h, 2, units, 16), 1);
    EXPECT_STREQ(units, "s") << "the last dimension is the bin values, dimension 0";

    struct Case {
        int32_t bin, kind, answer;
        float position;
    };
    // Kind 0 is the lower edge, 1 the centre and 2 the upper edge. Bins 1 to 3 are the counted
    // ones; 0 and 4 are the end bins, which borrow the width 10 of their neighbours and so reach
    // from -10 to 0 and from 30 to 40.
    const Case cases[] = {
        {1, 1, 1, 5},   // centre of the first counted bin
        {0, 0, 1, -10}, // the end bin below, as wide as its neighbour
        {0, 2, 1, 0},   {4, 2, 1, 40}, {3, 0, 1, 20}, {2, 3, 0, 0}, // no such kind
        {5, 0, 0, 0},   {-1, 0, 0, 0},                              // no such bin
    };
    for (const Case& c : cases) {
        // No case has this position, so finding it again after a refused call shows that the
        // output was left alone.
        float position = -99;
        EXPECT_EQ(GetBinPosition(h, c.bin, 1, c.kind, &position), c.answer) << c.bin;
        EXPECT_EQ(position, c.answer ? c.position : -99.0f) << c.bin << "/" << c.kind;
    }

    float value = 0;
    int32_t bin[7] = {3};
    ASSERT_EQ(GetBinValue(h, &value, bin, 1), 1);
    EXPECT_EQ(value, 2.5f);
    // With three counted bins the upper end bin is 4, so 5 is the first index past the axis.
    int32_t outside[7] = {5};
    EXPECT_EQ(GetBinValue(h, &value, outside, 1), 0);
    EXPECT_EQ(GetBinValue(h, &value, bin, 0), 0);
    // Reading points from a histogram is an error, -1, unlike the 0 that a rainflow channel gives
    // once its residue is used up.
    std::vector<float> buffer(4);
    EXPECT_EQ(Get4ByteScaledBuffer(h, buffer.data(), 4), -1);
}

// The sizes 4 and 5 include two end bins per axis, which leaves the 2 and 3 counted bins reported
// below.
TEST_F(Translator, NextBinWalksTheNonZeroBinsFromTheCursor) {
    TranslatorHandle h = openSample(4); // 4 x 5 bins; (1,2) = 4, (2,1) = 6
    EXPECT_EQ(GetNoOfDimensions(h), 3);
    EXPECT_EQ(GetBinsInDimension(h, 1), 2);
    EXPECT_EQ(GetBinsInDimension(h, 2), 3);
    float value = 0;
    int32_t indices[7] = {0};
    std::vector<std::tuple<float, int32_t, int32_t>> seen;
    while (GetNextBinValue(h, &value, indices, 2))
        seen.emplace_back(value, indices[0], indices[1]);
    using T = std::tuple<float, int32_t, int32_t>;
    // The last index runs fastest: (1,2) is flat bin 1 * 5 + 2 = 7 and (2,1) is 2 * 5 + 1 = 11.
    // With the first index fastest they would be 9 and 6, and the order would turn round.
    EXPECT_EQ(seen, (std::vector<T>{T{4, 1, 2}, T{6, 2, 1}}));
    // GetBinValue moves the cursor just past its bin; position 0 starts over.
    int32_t at[7] = {1, 2};
    ASSERT_EQ(GetBinValue(h, &value, at, 2), 1);
    // The cursor stands after (1,2), so the next non-zero bin is (2,1). Room for more indices than
    // there are axes is accepted.
    ASSERT_EQ(GetNextBinValue(h, &value, indices, 7), 1);
    EXPECT_EQ(value, 6);
    ASSERT_EQ(PositionPointInChannel(h, 0, 0), 1);
    ASSERT_EQ(GetNextBinValue(h, &value, indices, 2), 1);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(GetNextBinValue(h, &value, indices, 1), 0) << "fewer indices than axes";
}

TEST_F(Translator, RainflowResidueReadsAsValues) {
    // The numbers end at the "x"; the 4 behind it does not count.
    TranslatorHandle h = openSample(5); // residue "1.5 -2 3 x 4": three numbers
    EXPECT_EQ(GetNumberOfPoints(h), 3);
    EXPECT_EQ(keyword(h, "DM_HistType"), "RF_RangeMean");
    double values[5] = {};
    ASSERT_EQ(Get8ByteScaledBuffer(h, values, 5), 3);
    EXPECT_EQ(values[0], 1.5);
    EXPECT_EQ(values[1], -2);
    EXPECT_EQ(values[2], 3);
    ASSERT_EQ(PositionPointInChannel(h, 1, 0), 1);
    float narrow[2] = {};
    ASSERT_EQ(Get4ByteScaledBuffer(h, narrow, 2), 2);
    EXPECT_EQ(narrow[0], -2.0f);
    // The position just past the last value is allowed and reads nothing; one further is refused.
    ASSERT_EQ(PositionPointInChannel(h, 3, 0), 1);
    EXPECT_EQ(Get8ByteScaledBuffer(h, values, 5), 0);
    EXPECT_EQ(PositionPointInChannel(h, 4, 0), 0);
    float value = 0;
    // The same channel also has bins, and they are read by index even though the residue cursor is
    // at its end.
    int32_t bin[7] = {1, 1};
    ASSERT_EQ(GetBinValue(h, &value, bin, 2), 1);
    EXPECT_EQ(value, 9);
}

TEST_F(Translator, HistogramTypesFromTheDataMode) {
    TranslatorHandle h = openSample(3);
    EXPECT_EQ(keyword(h, "DM_HistType"), "TAL");
    // Channel 6 holds messages: its type is a stored "N/A", which differs from the missing keyword
    // of channel 7.
    ASSERT_EQ(SetCurrentLogicalChannel(h, 6), 1);
    EXPECT_EQ(keyword(h, "DM_HistType"), "N/A");
    ASSERT_EQ(SetCurrentLogicalChannel(h, 7), 1);
    EXPECT_EQ(keyword(h, "DM_HistType"), "<none>") << "peak_valley has none";
}

} // namespace
} // namespace quvtest
