// Runs of triggered samples (time history) and windows around trigger events
// (burst history), found block by block from the trigger channel's values.
#pragma once

#include <cstdint>
#include <vector>

#include "trigger.h"

namespace timedomain {

// A run of samples; also one reversal point (length 1) for the peak-valley writer.
struct Burst {
    int32_t start = 0;      // first scan, 0-based in input scans
    int32_t length = 0;     // number of samples
    int32_t preTrigger = 0; // scans from start to the trigger sample (bursts only)
    bool written = false;   // set once the whole run has been written

    bool operator==(const Burst&) const = default;
};

// The time history's run finder. A run still open at the end of a block is cut
// there and goes on from the next block's first scan, so a caller that writes
// the pieces in order writes the run without a seam.
class RunFinder {
  public:
    // Runs of this block of trigger values, in scan order; never empty runs.
    std::vector<Burst> nextBlock(const float* values, int32_t count, TriggerDecider& decider);
    int32_t scan() const { return scan_; }

  private:
    bool inRun_ = false;
    int32_t runStart_ = 0;
    int32_t runLength_ = 0;
    int32_t scan_ = 0;
};

// The burst history's window finder. Windows never overlap and never begin
// before scan 0 or pass the last scan; the samples inside a window are not
// examined again, so the next block starts at nextScan().
class BurstScanner {
  public:
    // preTrigger, postTrigger: window lengths in samples (seconds x sample rate).
    // maxNumBursts is compared as an unsigned number, so -1 means no limit.
    BurstScanner(double preTrigger, double postTrigger, int32_t numPoints, int32_t maxNumBursts);

    // Bursts found in this block, which starts at nextScan(). Stops at the
    // first event past the limit; that event gives no burst.
    std::vector<Burst> nextBlock(const float* values, int32_t count, TriggerDecider& decider);

    int32_t nextScan() const { return scan_; }
    bool limitReached() const { return limitReached_; }
    uint32_t burstCount() const { return bursts_; }

  private:
    double preTrigger_;
    double postTrigger_;
    int32_t numPoints_;
    uint32_t maxNumBursts_;
    int32_t scan_ = 0;
    int32_t lastEnd_ = -1;
    uint32_t bursts_ = 0;
    bool limitReached_ = false;
};

} // namespace timedomain
