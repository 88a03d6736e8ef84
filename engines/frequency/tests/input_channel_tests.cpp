/*
 * Checks how a channel hands out its samples in blocks, forwards, backwards or from a given point,
 * and where burst ends cut them. Sequential reads move a position held in the channel, so call
 * order matters and each case starts with a fresh channel.
 */
#include "memory_channels.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using morvath_test::MemoryChannel;

// Each value equals its index, so a block's first value tells where it was read.
std::vector<double> Ramp(std::size_t n) {
    std::vector<double> x(n);
    std::iota(x.begin(), x.end(), 0.0);
    return x;
}

std::vector<std::size_t> Sizes(MemoryChannel& c, bool backward, uint32_t n, int calls) {
    std::vector<std::size_t> sizes;
    for (int i = 0; i < calls; ++i)
        sizes.push_back((backward ? c.ReadPrevious(n) : c.ReadNext(n)).size());
    return sizes;
}

TEST(InputChannel, ForwardBlocksOfAPlainChannel) {
    MemoryChannel c(Ramp(1000));
    EXPECT_EQ(Sizes(c, false, 256, 5), (std::vector<std::size_t>{256, 256, 256, 232, 0}));
}

TEST(InputChannel, ForwardBlocksStopAtBurstEnds) {
    MemoryChannel c(Ramp(500), 1000.0, {300, 200});
    // 300 points split into 256 and 44; the next block starts with the second burst.
    EXPECT_EQ(Sizes(c, false, 256, 4), (std::vector<std::size_t>{256, 44, 200, 0}));

    MemoryChannel strict(Ramp(500), 1000.0, {300, 200});
    // Under this policy the 44 points left over give an empty block instead of a short one.
    strict.SetBurstEndPolicy(1);
    EXPECT_EQ(strict.ReadNext(256).size(), 256u);
    EXPECT_TRUE(strict.ReadNext(256).empty());
    EXPECT_TRUE(strict.ReadAt(300, 256).empty()); // burst 1 is shorter than 256

    MemoryChannel cut(Ramp(500), 1000.0, {300, 200});
    std::vector<double> burst1 = cut.ReadAt(300, 256);
    ASSERT_EQ(burst1.size(), 200u);
    EXPECT_EQ(burst1.front(), 300.0);
}

TEST(InputChannel, BackwardBlocksWalkFromTheEnd) {
    MemoryChannel c(Ramp(1000));
    std::vector<double> first = c.ReadPrevious(256);
    ASSERT_EQ(first.size(), 256u);
    // 1000 - 256 = 744: blocks are taken from the end, but values inside stay in ascending order.
    EXPECT_EQ(first.front(), 744.0);
    EXPECT_EQ(first.back(), 999.0);
    EXPECT_EQ(c.ReadPrevious(256).front(), 488.0);
    EXPECT_EQ(c.ReadPrevious(256).front(), 232.0);
    std::vector<double> last = c.ReadPrevious(256);
    ASSERT_EQ(last.size(), 232u);
    EXPECT_EQ(last.front(), 0.0);
    EXPECT_TRUE(c.ReadPrevious(256).empty());

    MemoryChannel bursts(Ramp(500), 1000.0, {300, 200});
    EXPECT_TRUE(bursts.ReadPrevious(100).empty());
}

TEST(InputChannel, BurstAnswers) {
    MemoryChannel c(Ramp(500), 100.0, {300, 200});
    EXPECT_EQ(c.GetBurstLength(1), 200);
    EXPECT_EQ(c.GetBurstLength(2), 0);
    // 200 points at 100 samples/s add 2 s to the burst's start at 10 s.
    EXPECT_DOUBLE_EQ(c.GetBurstEndTime(1), 10.0 + 2.0);
}

} // namespace
