// One complex amplitude spectrum per channel from a single FFT over the start
// of the channel (at most 1000000 samples).
#pragma once

#include "progress_reporter.h"
#include "spectrum_channel.h"
#include "time_history_data.h"

namespace morvath {

class FftAnalysisCalculator : public ProgressReporter {
  public:
    explicit FftAnalysisCalculator(int32_t window);

    void Reset() override;
    bool Run(const std::vector<TimeHistoryData*>& inputs);
    const std::vector<SpectrumChannel>& Results() const { return results_; }

  private:
    std::vector<SpectrumChannel> results_;
};

} // namespace morvath
