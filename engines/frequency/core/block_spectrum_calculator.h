// Averaged one-sided power spectra of each input channel, block by block.
#pragma once

#include "autopower_channel.h"
#include "progress_reporter.h"
#include "time_history_data.h"

#include <cstdint>
#include <vector>

namespace morvath {

// The advance between blocks of N samples for an overlap in percent: at least
// 1, and N for overlaps that would give a negative or larger step.
uint32_t BlockStep(uint32_t n, double overlapPercent);

class BlockSpectrumCalculator : public ProgressReporter {
  public:
    BlockSpectrumCalculator(int32_t blocksize, int32_t window, double overlap, int32_t average,
                            int32_t spectralUnits, int32_t weighting, int32_t intDiff, bool rms,
                            double dbRef, double triggerLevel, int32_t triggerCode);

    void Reset() override;
    // True when every channel gave a full block and no stop was asked.
    bool Run(const std::vector<TimeHistoryData*>& inputs);
    const std::vector<AutoPowerChannel>& Results() const { return results_; }

  private:
    bool BlockLoop(const std::vector<TimeHistoryData*>& inputs);
    std::vector<AutoPowerChannel> results_;
};

} // namespace morvath
