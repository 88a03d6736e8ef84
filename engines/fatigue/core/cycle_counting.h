// The rainflow counting pass over a time history: values in wrap-around order
// through the reversal detector into the rainflow counter, closed cycles into
// the cycle histogram.
#pragma once

#include "histogram.h"
#include "input_history.h"
#include "progress_sink.h"
#include "rainflow.h"

#include <algorithm>
#include <cmath>

namespace fatigue {

// Drives one pass and calls onEvent(counter) after every ContinueRainflow. The
// reversal that ends the data reaches the counter twice, the second time with
// the last-pass flag, so the counter pushes its open point and closes what it
// can. Data that end before the detector has seen a reversal (a flat history)
// end the pass with nothing counted.
//
// The values come from the reader in runs and are scanned run by run; a run
// ends at each progress report, so progress and cancelling are met at the same
// values as when the pass takes them one at a time.
template <class OnEvent>
void RunRainflowPass(cls_datachan& reader, cls_RF& counter, ProgressSink& progress,
                     OnEvent&& onEvent) {
    const double toDeliver = reader.valuesToDeliver > 0 ? reader.valuesToDeliver : 1;
    // About once a percent, counted in values.
    const int32_t step = std::max<int32_t>(1, static_cast<int32_t>(toDeliver / 100));
    int32_t nextReport = step;
    // Small enough to stay in the first-level cache while it is scanned.
    constexpr int32_t kRunValues = 2048;
    float run[kRunValues];
    int32_t runLength = 0, taken = 0;
    int32_t deliveredBefore = 0; // the reader's count before the run
    float value = 0;
    auto reportProgress = [&](int32_t delivered) {
        if (delivered < nextReport)
            return true;
        progress.Update(delivered, toDeliver);
        nextReport += step;
        return !progress.Cancelled();
    };
    do {
        counter.lastPass = counter.endFlag;
        if (!counter.endFlag) {
            do {
                if (taken == runLength) {
                    deliveredBefore = reader.valuesDelivered;
                    runLength = reader.NextWrapAroundValues(run, kRunValues);
                    taken = 0;
                    if (runLength == 0) {
                        // The end: the detector gives up its last candidate.
                        counter.endFlag = true;
                        counter.DetectPV(value);
                        if (!reportProgress(reader.valuesDelivered))
                            return;
                        if (!counter.found)
                            return;
                        break;
                    }
                }
                const int32_t untilReport = nextReport - (deliveredBefore + taken);
                const int32_t count = std::min(runLength - taken, std::max(untilReport, 1));
                taken += counter.DetectPVRun(run + taken, count);
                value = run[taken - 1];
                if (!reportProgress(deliveredBefore + taken))
                    return;
            } while (!counter.found);
        }
        const float reversal = counter.reversalValue;
        bool again;
        do {
            again = counter.ContinueRainflow(reversal);
            onEvent(counter);
        } while (again);
    } while (!counter.lastPass);
}

// Range bin (1..rows) of a cycle range.
inline int32_t RangeBin(double range, double width, int32_t rows) {
    if (!(width > 0))
        return 1;
    double bin = std::trunc(range / width) + 1;
    return bin < 1 ? 1 : bin > rows ? rows : static_cast<int32_t>(bin);
}

// Bins of equal width for the many cycles of a pass, without a division per
// cycle. The product with the reciprocal differs from the quotient by a few
// units in the last place, far less than kEdge: where the product lies more
// than kEdge inside a bin, the quotient lies in the same bin. Near an edge,
// and for anything unusual (NaN, overflow, out of range, more bins than the
// bound holds for), the division decides as before, so every bin is the one
// the division gives.
class EqualBins {
  public:
    EqualBins(double width, int32_t count)
        : width_(width), reciprocal_(width > 0 ? 1.0 / width : 0.0), count_(count),
          fastLimit_(width > 0 && count <= kMaxFastBins ? count : 0) {}

    // RangeBin(value, width, count).
    int32_t Bin(double value) const {
        const double estimate = value * reciprocal_;
        if (estimate >= 0 && estimate < fastLimit_) {
            const int32_t k = static_cast<int32_t>(estimate);
            const double inside = estimate - k;
            if (inside > kEdge && inside < 1 - kEdge)
                return k + 1;
        }
        return RangeBin(value, width_, count_);
    }

    // The bin whose centre is nearest: trunc(value / width + 0.5) + 1 within
    // 1..count (1 when the width is not positive).
    int32_t NearestBin(double value) const {
        const double estimate = value * reciprocal_ + 0.5;
        if (estimate >= 0 && estimate < fastLimit_) {
            const int32_t k = static_cast<int32_t>(estimate);
            const double inside = estimate - k;
            if (inside > kEdge && inside < 1 - kEdge)
                return k + 1;
        }
        const double position = width_ > 0 ? std::trunc(value / width_ + 0.5) + 1 : 1;
        return static_cast<int32_t>(std::clamp(position, 1.0, double(count_)));
    }

  private:
    static constexpr double kEdge = 1e-6;
    static constexpr int32_t kMaxFastBins = 1 << 20;
    double width_;
    double reciprocal_;
    int32_t count_;
    double fastLimit_; // 0: every bin by division
};

// Sets the bin values of both histograms from the reader's extremes and counts
// the reader's history into the cycle histogram. Always true.
bool CountCycles(cls_datachan& reader, cls_histogram& cycles, cls_histogram& damage,
                 ProgressSink& progress = SilentProgress());

} // namespace fatigue
