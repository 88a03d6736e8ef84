// Applies one designed filter to one input channel: forward into a new
// channel <input>.f, or backward over a forward result for zero phase.
#pragma once

#include "digital_filter.h"
#include "filter_design.h"
#include "time_domain_engine.h"

#include <optional>

namespace morvath {

class FilteringEngine : public TimeDomainEngine {
  public:
    static constexpr uint32_t kBlockSize = 8192;

    // The design keeps the filter and the cutoffs as the user gave them; it must
    // have been designed successfully (it then holds a filter).
    FilteringEngine(TimeHistoryData& input, FilterDesign& design);

    std::vector<double> ReadProcessedBlock(uint32_t n) override;
    std::vector<double> ReadBackwardBlock(uint32_t n);
    bool Run(OutputWriter& writer) override;
    bool RunBackward(OutputWriter& writer);
    bool WriteKeywords(OutputWriter& writer) override;
    bool SetupOutput(OutputWriter& writer) override;

  private:
    // The backward walk over burst data: the bursts from the last to the
    // first, each from its end. bursts <= 0: a plain channel, read with
    // ReadPrevious.
    struct BackwardWalk {
        int32_t bursts = 0;
        int32_t burst = 0;  // the burst being read
        uint32_t start = 0; // its first point in the channel
        uint32_t left = 0;  // its points still to read, counted from its start
    };
    bool StartBackwardWalk();
    std::vector<double> ReadBackwardBurstBlock(uint32_t n);

    DigitalFilter& filter_;
    FilterDesign& design_;
    int32_t numPoints_ = 0;
    std::optional<BackwardWalk> walk_;
    bool readFailed_ = false; // a backward read gave less than the channel holds
};

} // namespace morvath
