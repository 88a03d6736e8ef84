// Applies one designed filter to one input channel: forward into a new
// channel <input>.f, or backward over a forward result for zero phase.
#pragma once

#include "digital_filter.h"
#include "filter_design.h"
#include "time_domain_engine.h"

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
    DigitalFilter& filter_;
    FilterDesign& design_;
    int32_t numPoints_ = 0;
};

} // namespace morvath
