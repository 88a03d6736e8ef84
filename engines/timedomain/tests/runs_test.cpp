/*
 * Checks how a trigger signal is turned into runs and into pre/post windows, and that cutting the
 * signal into blocks does not change the outcome. findRuns and findBursts feed a whole vector
 * through a finder or scanner, with one TriggerDecider kept from block to block. Results are
 * compared with positions worked out by hand or with those of a single block. Runs can come back
 * in pieces at a block end and go through joined first; bursts are compared as they are.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "block_feed.h"
#include "runs.h"

namespace timedomain {
namespace {

// Pieces of one run that continue each other (split at a block end) are joined,
// so block-wise results compare with one-block results.
std::vector<Burst> joined(const std::vector<Burst>& runs) {
    std::vector<Burst> out;
    for (const Burst& r : runs) {
        // Start plus length is the first sample after a piece, so {9990, 10} and {10000, 16} merge
        // into {9990, 26}, while {20004, 1} stays apart.
        if (!out.empty() && out.back().start + out.back().length == r.start)
            out.back().length += r.length;
        else
            out.push_back(r);
    }
    return out;
}

std::vector<Burst> findRuns(const std::vector<float>& trigger, TriggerType type,
                            const std::vector<int32_t>& pattern) {
    RunFinder finder;
    // One decider serves the whole signal: a fresh one per block would lose the latch or the
    // previous level at the cut.
    TriggerDecider decider(type);
    std::vector<Burst> all;
    int32_t offset = 0;
    for (int32_t length : test::blockLengths(static_cast<int32_t>(trigger.size()), pattern)) {
        for (const Burst& r : finder.nextBlock(trigger.data() + offset, length, decider)) {
            EXPECT_GT(r.length, 0);
            all.push_back(r);
        }
        offset += length;
    }
    EXPECT_EQ(finder.scan(), offset);
    return all;
}

TEST(RunFinder, GateKeepsScansOneTwoAndFour) {
    std::vector<float> trigger{0, 1, 1, 0, 1};
    // Gate gives a run for each stretch of nonzero samples, OneShot only the sample where the
    // signal rises, and Trigger stays on from sample 1 to the end of the five samples.
    EXPECT_EQ(findRuns(trigger, TriggerType::Gate, {5}), (std::vector<Burst>{{1, 2}, {4, 1}}));
    EXPECT_EQ(findRuns(trigger, TriggerType::OneShot, {5}), (std::vector<Burst>{{1, 1}, {4, 1}}));
    EXPECT_EQ(findRuns(trigger, TriggerType::Trigger, {5}), (std::vector<Burst>{{1, 4}}));
}

TEST(RunFinder, RunAcrossBlockBoundariesIsWrittenInOrderPieces) {
    // A gate open from 9990 to 10015 crosses the 10000-sample block end.
    std::vector<float> trigger(20005, 0.0f);
    for (int i = 9990; i <= 10015; ++i)
        trigger[i] = 1;
    trigger[20004] = 1;
    std::vector<Burst> pieces = findRuns(trigger, TriggerType::Gate, {10000});
    // Samples 9990 to 9999 make 10 in the first block and 10000 to 10015 make 16 in the second.
    // The last sample is on, so a run still open when the data ends must be given out too.
    EXPECT_EQ(pieces, (std::vector<Burst>{{9990, 10}, {10000, 16}, {20004, 1}}));
    EXPECT_EQ(joined(pieces), findRuns(trigger, TriggerType::Gate, {20005}));
}

TEST(RunFinder, RandomGatesAgreeWithOneBlockForAwkwardSplits) {
    std::mt19937 random(7);
    std::bernoulli_distribution flip(0.05);
    std::vector<float> trigger(25013);
    float level = 0;
    for (float& v : trigger) {
        if (flip(random))
            level = level == 0 ? 2.0f : 0.0f;
        v = level;
    }
    for (TriggerType type : {TriggerType::Gate, TriggerType::OneShot, TriggerType::Trigger}) {
        const std::vector<Burst> whole = findRuns(trigger, type, {25013});
        for (const std::vector<int32_t>& pattern :
             {std::vector<int32_t>{1}, {9999, 2}, {10000}, {10001}, {7, 13, 997}})
            EXPECT_EQ(joined(findRuns(trigger, type, pattern)), whole);
    }
}

struct BurstRun {
    std::vector<Burst> bursts;
    bool limitReached;
};

BurstRun findBursts(const std::vector<float>& trigger, TriggerType type, double pre, double post,
                    int32_t maxNumBursts, int32_t blockLength) {
    const auto numPoints = static_cast<int32_t>(trigger.size());
    BurstScanner scanner(pre, post, numPoints, maxNumBursts);
    TriggerDecider decider(type);
    BurstRun run{{}, false};
    // nextScan can lie beyond the block just fed, because a window may reach past its end; the
    // next block therefore starts there and not at the sum of the counts. The limit is tested
    // before each block.
    while (scanner.nextScan() < numPoints && !scanner.limitReached()) {
        int32_t count = std::min(blockLength, numPoints - scanner.nextScan());
        for (const Burst& b :
             scanner.nextBlock(trigger.data() + scanner.nextScan(), count, decider))
            run.bursts.push_back(b);
    }
    run.limitReached = scanner.limitReached();
    return run;
}

TEST(BurstScanner, WindowsAroundTriggerEvents) {
    // 100 samples per second, PreTriggerLength 0.1, PostTriggerLength 0.2.
    const double pre = 0.1 * 100.0;
    const double post = 0.2 * 100.0;
    std::vector<float> trigger(200, 0.0f);
    trigger[50] = 1;  // burst 40..70; scanning resumes at 71
    trigger[75] = 1;  // starts at 71, not 65: windows do not overlap
    trigger[190] = 1; // would pass the last scan
    BurstRun run = findBursts(trigger, TriggerType::FalseTrue, pre, post, -1, 10000);
    ASSERT_EQ(run.bursts.size(), 3u);
    // The window length is pre + 1 + post, here 10 + 1 + 20 = 31, and the third number is how many
    // samples precede the trigger.
    EXPECT_EQ(run.bursts[0], (Burst{40, 31, 10}));
    // The start is held at 71, so 75 - 71 = 4 samples precede the trigger, and 71 to 95 make 25.
    EXPECT_EQ(run.bursts[1], (Burst{71, 25, 4}));
    EXPECT_EQ(run.bursts[2], (Burst{180, 20, 10}));

    std::vector<float> early(100, 0.0f);
    early[3] = 1;
    // 3 - 10 lies before the data, so the window starts at 0 and runs to 23: 24 samples, 3 of them
    // ahead of the trigger.
    EXPECT_EQ(findBursts(early, TriggerType::FalseTrue, pre, post, -1, 10000).bursts,
              (std::vector<Burst>{{0, 24, 3}}));
}

TEST(BurstScanner, SamplesInsideAWindowAreNotExaminedAgain) {
    // A rising edge at 55 lies inside the window of the edge at 50.
    std::vector<float> trigger(200, 0.0f);
    trigger[50] = 1;
    trigger[55] = 1;
    BurstRun run = findBursts(trigger, TriggerType::FalseTrue, 10, 20, -1, 10000);
    EXPECT_EQ(run.bursts, (std::vector<Burst>{{40, 31, 10}}));
}

TEST(BurstScanner, MaxNumBurstsLimitsAndMinusOneMeansAll) {
    std::vector<float> trigger(500, 0.0f);
    for (int k = 0; k < 5; ++k)
        trigger[50 + 100 * k] = 1;
    BurstRun two = findBursts(trigger, TriggerType::FalseTrue, 5, 5, 2, 10000);
    EXPECT_EQ(two.bursts.size(), 2u);
    EXPECT_TRUE(two.limitReached);
    BurstRun all = findBursts(trigger, TriggerType::FalseTrue, 5, 5, -1, 10000);
    EXPECT_EQ(all.bursts.size(), 5u);
    EXPECT_FALSE(all.limitReached);
    BurstRun none = findBursts(trigger, TriggerType::FalseTrue, 5, 5, 0, 10000);
    EXPECT_TRUE(none.bursts.empty());
    EXPECT_TRUE(none.limitReached);
}

TEST(BurstScanner, WhenTrueThatStaysTrueGivesBackToBackBursts) {
    std::vector<float> trigger(40, 1.0f);
    BurstRun run = findBursts(trigger, TriggerType::WhenTrue, 2, 4, -1, 10000);
    ASSERT_FALSE(run.bursts.empty());
    EXPECT_EQ(run.bursts[0], (Burst{0, 5, 0}));
    // Scanning resumes on a sample that is still on, and the pre-trigger part cannot reach back
    // into the last window, so eight bursts of 5 samples fill the 40.
    for (size_t i = 1; i < run.bursts.size(); ++i)
        EXPECT_EQ(run.bursts[i].start, run.bursts[i - 1].start + run.bursts[i - 1].length);
    EXPECT_EQ(run.bursts.back().start + run.bursts.back().length, 40);
}

TEST(BurstScanner, BlockSplitsGiveTheSameBursts) {
    std::mt19937 random(3);
    std::bernoulli_distribution flip(0.01);
    std::vector<float> trigger(30011);
    float level = 0;
    for (float& v : trigger) {
        if (flip(random))
            level = level == 0 ? 1.0f : 0.0f;
        v = level;
    }
    for (TriggerType type : {TriggerType::WhenTrue, TriggerType::FalseTrue}) {
        // Lengths with a fraction check that the rounding to samples does not depend on the block
        // length.
        BurstRun whole = findBursts(trigger, type, 37.5, 120.9, -1, 30011);
        ASSERT_GT(whole.bursts.size(), 10u);
        for (int32_t block : {1, 97, 9999, 10000, 10001})
            EXPECT_EQ(findBursts(trigger, type, 37.5, 120.9, -1, block).bursts, whole.bursts)
                << block;
    }
}

} // namespace
} // namespace timedomain
