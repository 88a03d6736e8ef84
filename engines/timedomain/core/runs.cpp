/*
 * Turns samples into index ranges wherever a TriggerDecider fires, with positions counted across
 * blocks. RunFinder reports stretches of consecutive triggered samples; BurstScanner reports a
 * window around a trigger and then jumps past its end. Blocks must come in order, and samples
 * jumped over never reach the decider.
 */
#include "runs.h"

#include <algorithm>

namespace timedomain {

std::vector<Burst> RunFinder::nextBlock(const float* values, int32_t count,
                                        TriggerDecider& decider) {
    std::vector<Burst> runs;
    for (int32_t j = 0; j < count; ++j) {
        if (decider.timeHistoryTrigger(values[j])) {
            if (!inRun_) {
                inRun_ = true;
                runStart_ = scan_ + j;
            }
            ++runLength_;
        } else if (inRun_) {
            if (runLength_ > 0)
                runs.push_back({runStart_, runLength_});
            inRun_ = false;
            runLength_ = 0;
        }
    }
    scan_ += count;
    // A run still open is reported in pieces: samples 8 to 12 in blocks of 10 give {8, 2}, then
    // {10, 3}. If the next block opens untriggered, the zero length keeps an empty piece out.
    if (inRun_) {
        if (runLength_ > 0)
            runs.push_back({runStart_, runLength_});
        runLength_ = 0;
        runStart_ = scan_;
    }
    return runs;
}

BurstScanner::BurstScanner(double preTrigger, double postTrigger, int32_t numPoints,
                           int32_t maxNumBursts)
    : preTrigger_(preTrigger), postTrigger_(postTrigger), numPoints_(numPoints),
      maxNumBursts_(static_cast<uint32_t>(maxNumBursts)) {}

std::vector<Burst> BurstScanner::nextBlock(const float* values, int32_t count,
                                           TriggerDecider& decider) {
    std::vector<Burst> bursts;
    const auto postSkip = static_cast<int64_t>(postTrigger_);
    for (int64_t p = 0; p < count && !limitReached_; ++p, ++scan_) {
        if (!decider.burstTrigger(values[p]))
            continue;
        ++bursts_;
        // Windows never overlap: with lastEnd_ 12, a trigger at 15, 5 before and 4 after, start
        // moves from 10 to 13, giving {13, 7, 2}.
        auto start = static_cast<int64_t>(scan_ - preTrigger_);
        if (start <= lastEnd_)
            start = lastEnd_ + 1;
        auto end = static_cast<int64_t>(scan_ + postTrigger_);
        end = std::min<int64_t>(end, numPoints_ - 1);
        // The first trigger beyond the limit is dropped, and later calls return nothing.
        if (bursts_ > maxNumBursts_) {
            limitReached_ = true;
            break;
        }
        bursts.push_back({static_cast<int32_t>(start), static_cast<int32_t>(end - start + 1),
                          static_cast<int32_t>(scan_ - start)});
        lastEnd_ = static_cast<int32_t>(end);
        scan_ = static_cast<int32_t>(std::min<int64_t>(scan_ + postSkip, numPoints_ - 1));
        p += postSkip;
    }
    return bursts;
}

} // namespace timedomain
