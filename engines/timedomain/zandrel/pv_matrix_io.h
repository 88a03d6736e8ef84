// Peak-valley matrix: every range between consecutive reversals of a channel
// counted into a PVMATR histogram (range only, range-mean or from-to). The bin
// parameters and the matrix header are shared with the rainflow engine.
#pragma once

#include <memory>
#include <string>

#include "block_pipeline.h"
#include "cycle_matrix.h"
#include "peak_valley_io.h"

namespace timedomain {

// Reads of a channel on their way through the counting steps: several reads
// a block, so that a handover between two threads is rare beside the work.
struct CountingBlock {
    static constexpr int32_t kReads = 4;
    std::vector<float> values = std::vector<float>(kReads * kBlockValues);
    int32_t reads = 0;
    int32_t counts[kReads] = {}; // values of each read
    bool lasts[kReads] = {};     // the channel ends with that read
    std::vector<Reversal> reversals;
    std::vector<CyclePair> closed; // closedCount of them hold the cycles of the block
    size_t closedCount = 0;
};

class PVMatrixIO : public PeakValleyIO {
  public:
    explicit PVMatrixIO(KeloHandle analysis);
    bool run() override;

  protected:
    virtual bool writeMatrixHeader();
    // Sets the slots in column order: all of them, or the nonzero ones.
    bool writeSlots(const CycleMatrix& matrix, bool zeroSlotsToo);
    // Reads the current input from where it stands to its end, finds the
    // reversals of each block and runs steps on it, in order. False when the
    // user cancelled.
    bool countBlocks(int32_t numPoints, std::vector<BlockPipeline<CountingBlock>::Step> steps);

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
