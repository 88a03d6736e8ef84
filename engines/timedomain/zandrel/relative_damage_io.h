// Relative damage: each channel's rainflow cycles (the rainflow engine's
// counting) summed into a damage, per second of the chosen elapsed time,
// and compared with the first channel's in the analysis' "ResultString".
// No data file is written.
#pragma once

#include "base_io.h"

namespace timedomain {

class RelativeDamageIO : public BaseIO {
  public:
    explicit RelativeDamageIO(KeloHandle analysis);
    bool run() override;

  private:
    double hysteresis_ = 0;
    double exponent_ = 3;
    bool byRows_ = false;
    bool acquisitionTime_ = false;
};

} // namespace timedomain
