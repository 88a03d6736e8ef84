// Autopowers of every channel and cross powers of the reference (channel 0)
// with every response, in one pass; coherence, H1 and ODS on demand.
#pragma once

#include "autopower_channel.h"
#include "coherence_channel.h"
#include "cross_power_channel.h"
#include "frf_channel.h"
#include "progress_reporter.h"
#include "time_history_data.h"

namespace morvath {

class FrfCalculator : public ProgressReporter {
  public:
    FrfCalculator(int32_t blocksize, int32_t window, double overlap, int32_t average,
                  int32_t weighting, int32_t intDiff, double dbRef, double triggerLevel,
                  int32_t triggerCode);

    void Reset() override;
    bool Run(const std::vector<TimeHistoryData*>& inputs);

    const std::vector<AutoPowerChannel>& AutoPowers() const { return autopowers_; }
    const std::vector<CrossPowerChannel>& CrossPowers() const { return crossPowers_; }
    // For response k + 1, k = 0 .. n-2.
    CoherenceChannel MakeCoherence(std::size_t k) const;
    FrfChannel MakeFrf(std::size_t k);
    // For channel j = 0 .. n-1 (the reference included).
    FrfChannel MakeOdsFrf(std::size_t j);

  private:
    SpectrumSettings DerivedSettings() const;

    uint32_t blocksize_;
    int32_t window_;
    double overlap_;
    int32_t averageType_;
    int32_t weighting_;
    int32_t intDiff_;
    double dbRef_;
    double triggerLevel_;
    int32_t triggerCode_;
    std::vector<AutoPowerChannel> autopowers_;
    std::vector<CrossPowerChannel> crossPowers_;
};

} // namespace morvath
