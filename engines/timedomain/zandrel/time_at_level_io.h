// Time at level: in which combination of value bins up to seven channels lie
// at each sample, as one TIMLEV histogram with a dimension per channel.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base_io.h"
#include "time_at_level.h"

namespace timedomain {

class TimeAtLevelIO : public BaseIO {
  public:
    explicit TimeAtLevelIO(KeloHandle analysis);
    bool run() override;

  private:
    bool readChannelBins(int32_t q, LevelBins& bins);
    bool writeHeader();
    bool writeSlots();

    OwnedHandle output_;
    std::unique_ptr<TimeAtLevelCounter> counter_;
    int64_t totalPoints_ = 0;
    std::vector<std::string> axisUnits_;
    std::vector<std::string> chanNames_;
};

} // namespace timedomain
