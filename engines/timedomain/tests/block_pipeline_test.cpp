// The steps of a pipeline see every block in order, after the step before
// them, whatever the threads do; a failing step stops the caller and its
// exception reaches finish(); an abandoned pipeline ends without waiting for
// blocks that were never finished.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "block_pipeline.h"

namespace timedomain {
namespace {

// The caller sets value and the first step derives doubled from it, so a later step can tell from
// the two fields whether the first has handled this block.
struct Item {
    int value = 0;
    int doubled = 0;
};

TEST(BlockPipeline, StepsTakeEveryBlockInOrderAfterTheStepBefore) {
    for (int depth : {1, 2, 4}) {
        std::vector<int> firstSaw, secondSaw;
        // Stays 0 as long as the third step finds doubled up to date. A block with value 5 that
        // still held a doubled of 8 would shift it by -2.
        long long sum = 0;
        BlockPipeline<Item> pipeline({[&](Item& item) {
                                          firstSaw.push_back(item.value);
                                          item.doubled = 2 * item.value;
                                      },
                                      [&](Item& item) { secondSaw.push_back(item.doubled); },
                                      [&](Item& item) { sum += item.doubled - 2 * item.value; }},
                                     depth);
        constexpr int kBlocks = 5000;
        for (int i = 0; i < kBlocks; ++i) {
            pipeline.slot().value = i;
            ASSERT_TRUE(pipeline.push());
        }
        // The vectors and the sum are filled by the steps, so they are read only after finish()
        // has returned.
        pipeline.finish();
        ASSERT_EQ(firstSaw.size(), size_t(kBlocks));
        ASSERT_EQ(secondSaw.size(), size_t(kBlocks));
        for (int i = 0; i < kBlocks; ++i) {
            EXPECT_EQ(firstSaw[i], i) << "depth " << depth;
            EXPECT_EQ(secondSaw[i], 2 * i) << "depth " << depth;
        }
        EXPECT_EQ(sum, 0) << "a later step saw a block the step before had not finished";
    }
}

TEST(BlockPipeline, AFailingStepStopsTheCallerAndFinishRethrows) {
    int seen = 0;
    BlockPipeline<Item> pipeline({[](Item& item) {
                                      if (item.value == 7)
                                          throw std::runtime_error("bad block");
                                  },
                                  [&](Item&) { ++seen; }});
    int pushed = 0;
    // The bound ends the test even if push() never reports the failure; the check on pushed then
    // fails instead of the loop running forever.
    for (int i = 0; i < 100000; ++i) {
        pipeline.slot().value = i;
        if (!pipeline.push())
            break;
        ++pushed;
    }
    EXPECT_LT(pushed, 100000) << "the caller was never told to stop";
    EXPECT_THROW(pipeline.finish(), std::runtime_error);
    // Blocks 0 to 6 come before the one that throws, so the second step can see at most seven. It
    // may see fewer, because the failure can stop the pipeline while blocks are still waiting.
    EXPECT_LE(seen, 7);
}

TEST(BlockPipeline, AnAbandonedPipelineEndsWithoutFinish) {
    // Declared outside the inner scope so that it outlives the pipeline whose step writes to it,
    // and read only after the destructor has run.
    int taken = 0;
    {
        BlockPipeline<Item> pipeline({[&](Item&) { ++taken; }});
        for (int i = 0; i < 10; ++i) {
            pipeline.slot().value = i;
            pipeline.push();
        }
    }
    EXPECT_LE(taken, 10);
}

} // namespace
} // namespace timedomain
