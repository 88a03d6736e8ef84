// Rainflow: the closed cycles of each channel counted with the three-point
// method into a RANFLW histogram, with the unclosed reversals (the residue)
// as the channel's data values.
#pragma once

#include "pv_matrix_io.h"
#include "rainflow.h"

namespace timedomain {

class RainflowIO : public PVMatrixIO {
  public:
    explicit RainflowIO(KeloHandle analysis);
    bool run() override;

  private:
    bool countChannel(RainflowCounter& counter);
};

} // namespace timedomain
