// Peak-valley matrix: every range between consecutive reversals of a channel
// counted into a PVMATR histogram (range only, range-mean or from-to). The bin
// parameters and the matrix header are shared with the rainflow engine.
#pragma once

#include <memory>
#include <string>

#include "cycle_matrix.h"
#include "peak_valley_io.h"

namespace timedomain {

class PVMatrixIO : public PeakValleyIO {
  public:
    explicit PVMatrixIO(KeloHandle analysis);
    bool run() override;

  protected:
    virtual bool writeMatrixHeader();
    // Sets the slots in column order: all of them, or the nonzero ones.
    bool writeSlots(const CycleMatrix& matrix, bool zeroSlotsToo);

    MatrixType matrixType_ = MatrixType::ToFrom;
    std::string matrixTypeName_;
    std::string histogramType_;
    MatrixBins bins_;
    std::unique_ptr<CycleMatrix> counts_;
    bool headerPending_ = true;
    int32_t append_ = 0;
    KeloHandle currentInput_ = 0; // borrowed
    OwnedHandle output_;

  private:
    bool readBins(KeloHandle dims);
    bool countChannel();
};

} // namespace timedomain
