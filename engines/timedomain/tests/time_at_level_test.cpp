/*
 * Checks the counting of samples into a grid of level slots, one axis per channel. An axis with N
 * bins has N + 2 slots, the outer two for values outside the bounds. The counter is built from the
 * axes, fed by add with one value array per channel, and then read by flat slot or through
 * forEachNonzero.
 */
#include <gtest/gtest.h>

#include <vector>

#include "time_at_level.h"

namespace timedomain {
namespace {

LevelBins linearLevel(int32_t lower, int32_t upper, int32_t n) {
    LevelBins bins;
    bins.lowerBound = lower;
    bins.upperBound = upper;
    bins.numBins = n;
    return bins;
}

TEST(TimeAtLevel, TwoChannelsOfTwoBins) {
    // Each channel: N = 2 between 0 and 10, so 4 slots per axis, 16 in all.
    std::vector<BinAxis> axes{levelAxis(linearLevel(0, 10, 2)), levelAxis(linearLevel(0, 10, 2))};
    ASSERT_EQ(levelSlotCount(axes), 16);
    TimeAtLevelCounter counter(axes);
    // With bins of width 5, 3 falls in slot 1, 7 in slot 2, -1 in slot 0, and 10 in slot 3, since
    // the upper bound counts as outside.
    std::vector<float> a{3, 10, 3};
    std::vector<float> b{7, -1, 7};
    counter.add({a.data(), b.data()}, 3);
    // The first axis varies fastest: 1 + 2 * 4 = 9.
    EXPECT_EQ(counter.flatSlot({1, 2}), 9);
    EXPECT_EQ(counter.flatSlot({3, 0}), 3);
    EXPECT_EQ(counter.count(9), 2); // (3, 7) twice
    EXPECT_EQ(counter.count(3), 1); // (10, -1)

    // Nonzero slots come in flat order with their index vectors.
    std::vector<std::pair<std::vector<int32_t>, int32_t>> visited;
    EXPECT_TRUE(counter.forEachNonzero([&](const std::vector<int32_t>& index, int32_t count) {
        visited.emplace_back(index, count);
        return true;
    }));
    ASSERT_EQ(visited.size(), 2u);
    EXPECT_EQ(visited[0].first, (std::vector<int32_t>{3, 0}));
    EXPECT_EQ(visited[0].second, 1);
    EXPECT_EQ(visited[1].first, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(visited[1].second, 2);
}

TEST(TimeAtLevel, OdometerVisitsEverySlotIndexOnce) {
    std::vector<BinAxis> axes{levelAxis(linearLevel(0, 3, 3)), levelAxis(linearLevel(0, 1, 1)),
                              levelAxis(linearLevel(-2, 2, 2))};
    TimeAtLevelCounter counter(axes);
    // One sample in every slot: values at each bin's centre and outside both ends.
    std::vector<float> centres0{-1, 0.5f, 1.5f, 2.5f, 4};
    std::vector<float> centres1{-1, 0.5f, 2};
    std::vector<float> centres2{-3, -1, 1, 3};
    std::vector<float> a, b, c;
    // The last axis is the outer loop, so the samples are made in flat slot order and each visit
    // must report the next number; the last is 4 + 2 * 5 + 3 * 15 = 59.
    for (float z : centres2)
        for (float y : centres1)
            for (float x : centres0) {
                a.push_back(x);
                b.push_back(y);
                c.push_back(z);
            }
    counter.add({a.data(), b.data(), c.data()}, static_cast<int32_t>(a.size()));
    int64_t expectedSlot = 0;
    EXPECT_TRUE(counter.forEachNonzero([&](const std::vector<int32_t>& index, int32_t count) {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(counter.flatSlot(index), expectedSlot++);
        return true;
    }));
    EXPECT_EQ(expectedSlot, 5 * 3 * 4);
}

TEST(TimeAtLevel, UserBinsStartAtTheWholeLowerBound) {
    LevelBins bins;
    bins.userDefined = true;
    bins.binUppers = {2.7, 3.7, 6.7};
    bins.lowerBound = 2; // 2.7 read as a whole number
    bins.upperBound = 6;
    bins.numBins = 2;
    BinAxis axis = levelAxis(bins);
    EXPECT_EQ(axis.edge(0), 2);
    EXPECT_DOUBLE_EQ(axis.edge(1), 3);
    EXPECT_DOUBLE_EQ(axis.edge(2), 6);
    // 2.5 lies below the first stored value, 2.7, but above the edge 2, so it counts in the first
    // bin.
    EXPECT_EQ(axis.index(2.5), 1);
}

TEST(TimeAtLevel, SlotCountsTooLargeAreRefusedWithoutOverflow) {
    // Seven axes of 258 slots: 7.6e16 slots, far past a 32-bit byte count.
    std::vector<BinAxis> wide(7, levelAxis(linearLevel(0, 256, 256)));
    EXPECT_FALSE(levelSlotCount(wide).has_value());
    std::vector<BinAxis> three(3, levelAxis(linearLevel(0, 256, 256)));
    // Each axis has 256 + 2 = 258 slots, so three axes give 17,173,512, which is accepted.
    EXPECT_EQ(levelSlotCount(three), 258LL * 258 * 258);
    std::vector<BinAxis> four(4, levelAxis(linearLevel(0, 256, 256)));
    EXPECT_FALSE(levelSlotCount(four).has_value()); // 4.4e9 slots
}

} // namespace
} // namespace timedomain
