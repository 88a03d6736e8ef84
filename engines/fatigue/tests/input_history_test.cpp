/*
 * Checks the path from raw input to a filled cycle histogram: reading a history in blocks, finding
 * its extremes, replaying it from the largest value, importing a ready-made matrix and counting
 * cycles. Find_Largest_Data has to run before the replay or the counting, since both rest on the
 * extremes it finds. Indexes reported by the reader start at 1, while the test vectors start at 0.
 * Many inputs sit on boundaries, such as block edges, ties and cells outside the matrix.
 */
#include "cycle_counting.h"
#include "input_history.h"
#include "vector_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace fatigue {
namespace {

// Collects one full replay. NoMoreWrapAround returns true when the replay is over, so the value
// from that last call is not kept.
std::vector<float> WrapAround(cls_datachan& reader) {
    reader.Find_Largest_Data();
    reader.InitWrapAround(reader.largestIndex);
    std::vector<float> out;
    float v;
    while (!reader.NoMoreWrapAround(v))
        out.push_back(v);
    return out;
}

TEST(InputHistory, WrapAroundStartsAndEndsAtTheLargestValueAtEveryLength) {
    // Lengths around the read block and a few primes.
    const int block = cls_datachan::kReadBlockValues;
    for (int n : {2, 3, 7, block - 1, block, block + 1, 2 * block, 2 * block + 1, 7919}) {
        std::vector<float> values(n);
        for (int k = 0; k < n; ++k)
            values[k] = std::sin(0.37f * k) * (1 + k % 5);
        int peak = n / 3;
        values[peak] = 50.0f;
        VectorSource source(values);
        cls_datachan reader;
        ASSERT_TRUE(reader.OpenHistory(&source, n, 2));
        auto out = WrapAround(reader);
        // The largest value comes out at both ends, which adds one value to the length.
        ASSERT_EQ(static_cast<int>(out.size()), n + 1) << n;
        // Past the last sample the index returns to the start: with n = 7 and the peak at 2, the
        // order is 2, 3, 4, 5, 6, 0, 1, 2.
        for (int k = 0; k <= n; ++k)
            ASSERT_EQ(out[k], values[(peak + k) % n]) << "length " << n << " at " << k;
    }
}

TEST(InputHistory, ScaleOffsetAndNegativeLargest) {
    VectorSource source({1, -3, 2, 3});
    cls_datachan reader;
    reader.OpenHistory(&source, 4, 2);
    // Scale applies before offset: 3 becomes 3 * 2 + 1 = 7 and -3 becomes -5.
    reader.scale = 2;
    reader.offset = 1;
    reader.Find_Largest_Data();
    EXPECT_EQ(reader.maximum, 7);
    EXPECT_EQ(reader.minimum, -5);
    EXPECT_EQ(reader.largestIndex, 4); // 7 outweighs -5
    VectorSource negative({1, -9, 2, 3});
    cls_datachan second;
    second.OpenHistory(&negative, 4, 2);
    second.Find_Largest_Data();
    // The largest value is chosen by magnitude, so -9 at index 2 beats 3.
    EXPECT_EQ(second.largestIndex, 2);
    VectorSource tie({-4, 1, 4});
    cls_datachan third;
    third.OpenHistory(&tie, 3, 2);
    third.Find_Largest_Data();
    EXPECT_EQ(third.largestIndex, 3); // equal magnitudes: the maximum
}

TEST(InputHistory, ConstantAmplitudeAndShortHistories) {
    cls_datachan reader;
    // This mode needs no source; the replay is one full cycle that starts and ends at the minimum.
    reader.OpenConstantAmplitude();
    reader.InitWrapAround(1);
    std::vector<float> out;
    float v;
    while (!reader.NoMoreWrapAround(v))
        out.push_back(v);
    EXPECT_EQ(out, (std::vector<float>{-10000, 10000, -10000}));
    EXPECT_EQ(reader.channelName, "CA Strain");
    VectorSource one({5});
    cls_datachan single;
    // One value cannot form a cycle, so a history of length 1 is refused.
    EXPECT_FALSE(single.OpenHistory(&one, 1, 2));
}

TEST(LoadHistogram, LayoutsAndOverflow) {
    cls_datachan reader;
    reader.rangeBins = 6;
    reader.meanBins = 6;
    RainflowMatrix fromTo;
    fromTo.layout = 3;
    for (int k = 0; k <= 6; ++k)
        fromTo.middle0.push_back(10.0 * k); // levels 10..60 at entries 1..6
    fromTo.middle1 = fromTo.middle0;
    // Each cell is a count and two level numbers. Levels 3 and 5 are 30 and 50, so the range is 20
    // and the mean 40, and the direction does not matter: counts 2 and 1 add up to 3.
    fromTo.cells = {{2, 3, 5}, {1, 5, 3}, {4, 0, 2}};
    cls_histogram h;
    h.Create(cls_histogram::Counts);
    bool overflow = false;
    reader.LoadHistogram(h, fromTo, overflow);
    EXPECT_EQ(h.Get(3, 4), 3); // (3,5) and (5,3) both to range bin 3, mean bin 4
    EXPECT_TRUE(overflow);     // the cell with index 0
    // Range bin 1 stands for range 0, so two levels of distance lead to bin 3.
    EXPECT_EQ(h.rangeValues[3], 20.0f);
    EXPECT_EQ(h.meanValues[4], 40.0f);
    EXPECT_FLOAT_EQ(reader.maximum, 40 + 10); // highest row 3: mean 40 +- range/2
    EXPECT_FLOAT_EQ(reader.minimum, 40 - 10);

    RainflowMatrix rangeOnly;
    rangeOnly.layout = 1;
    rangeOnly.middle0 = {0, 1, 2, 3, 4, 5, 6};
    // The count of 2.4 is stored as 2. The second cell asks for a bin beyond the six and only
    // raises the flag.
    rangeOnly.cells = {{2.4, 4, 1}, {1, 7, 1}};
    cls_datachan ranges;
    ranges.rangeBins = 6;
    ranges.meanBins = 1;
    cls_histogram r;
    r.Create(cls_histogram::Counts);
    bool lost = false;
    ranges.LoadHistogram(r, rangeOnly, lost);
    EXPECT_EQ(r.Get(4, 1), 2); // counts are rounded
    EXPECT_TRUE(lost);         // bin 7 of 6
}

TEST(CountCycles, AFlatHistoryEndsWithNoCycles) {
    // Maximum equals minimum here, which leaves a range of zero to divide into bins; the count
    // must still succeed.
    VectorSource flat(std::vector<float>(100, 3.0f));
    cls_datachan reader;
    reader.OpenHistory(&flat, 100, 2);
    reader.Find_Largest_Data();
    cls_histogram cycles, damage;
    cycles.Create(cls_histogram::Counts);
    damage.Create(cls_histogram::Floats);
    cycles.Allocate(50, 50);
    damage.Allocate(50, 50);
    EXPECT_TRUE(CountCycles(reader, cycles, damage));
    double total = 0;
    for (int i = 1; i <= 50; ++i)
        for (int j = 1; j <= 50; ++j)
            total += cycles.Get(i, j);
    EXPECT_EQ(total, 0);
}

TEST(CountCycles, BinsEveryClosedCycle) {
    // 0,10 repeated five times plus an inner 4..6 cycle: five full 0-10 cycles
    // after the wrap-around, and one small one.
    std::vector<float> values{0, 10, 0, 10, 4, 6, 0, 10, 0, 10, 0, 10};
    VectorSource source(values);
    cls_datachan reader;
    reader.OpenHistory(&source, int32_t(values.size()), 2);
    reader.Find_Largest_Data();
    cls_histogram cycles, damage;
    cycles.Create(cls_histogram::Counts);
    damage.Create(cls_histogram::Floats);
    cycles.Allocate(10, 10);
    damage.Allocate(10, 10);
    CountCycles(reader, cycles, damage);
    // Range 10 = max - min lands in the top range bin; mean 5 in mean bin 6.
    EXPECT_EQ(cycles.Get(10, 6), 5);
    // Range 2 in bin 3, mean 5 in bin 6.
    EXPECT_EQ(cycles.Get(3, 6), 1);
    EXPECT_FLOAT_EQ(cycles.rangeValues[10], 10);
    // The bin values are upper edges: with a width of 10 / 10 = 1, mean bin 1 covers 0 to 1.
    EXPECT_FLOAT_EQ(cycles.meanValues[1], 1);
    EXPECT_DOUBLE_EQ(damage.binWidth, 1);
}

TEST(InputHistory, ExtremesAndTheirFirstIndexAcrossBlocks) {
    const int32_t block = cls_datachan::kReadBlockValues;
    // The fixed seed repeats the same history on each run, and its levels stay within -10 to 10,
    // well inside the planted extremes.
    std::mt19937 random(9);
    std::uniform_real_distribution<float> level(-10, 10);
    std::vector<float> values(3 * block + 5);
    for (float& v : values)
        v = level(random);
    values[block + 7] = -40;         // the minimum, in the second block
    values[2 * block + 3] = 30;      // the maximum, first seen in the third block
    values[2 * block + 9] = 30;      // an equal value later does not move it
    values[3 * block + 1] = -40;     // nor does an equal minimum in the last
    values[3 * block + 2] = -39.99f; // a value near an extreme, not past it
    // A negative scale swaps the roles: -40 becomes the maximum at 62 and 30 the minimum at -43.
    for (float scale : {1.0f, -1.5f}) {
        VectorSource source(values);
        cls_datachan reader;
        reader.OpenHistory(&source, static_cast<int32_t>(values.size()), 2);
        reader.scale = scale;
        reader.offset = 2;
        ASSERT_TRUE(reader.Find_Largest_Data());
        const bool flipped = scale < 0;
        EXPECT_EQ(reader.maximum, flipped ? scale * -40 + 2 : 32.0f);
        EXPECT_EQ(reader.minimum, flipped ? scale * 30 + 2 : -38.0f);
        // The planted offset block + 7 is reported as block + 8, because the reader counts from 1,
        // and the first of two equal extremes wins.
        EXPECT_EQ(reader.maximumIndex, flipped ? block + 8 : 2 * block + 4);
        EXPECT_EQ(reader.minimumIndex, flipped ? 2 * block + 4 : block + 8);
    }
}

} // namespace
} // namespace fatigue
