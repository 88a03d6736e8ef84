/*
 * Counts the closed rainflow cycles of each input into a histogram and stores the reversals left
 * unclosed as the data values of the same output channel. Bins, matrix and header come from
 * PVMatrixIO, while the counter fills the inherited matrix directly. For each input the order is
 * header, slots, residue, then release of the output.
 */
#include "rainflow_io.h"

namespace timedomain {

// The base constructor has already read the bins and built the matrix; only the histogram name is
// replaced.
RainflowIO::RainflowIO(KeloHandle analysis) : PVMatrixIO(analysis) {
    histogramType_ = matrixType_ == MatrixType::RangeOnly   ? "RF_RangeOnly"
                     : matrixType_ == MatrixType::RangeMean ? "RF_RangeMean"
                                                            : "RF_ToFrom";
}

bool RainflowIO::run() {
    if (!healthy() || !checkSequential())
        return false;
    progress_.start(root(), "Running Rainflow");
    // One counter serves all inputs and is bound to the inherited matrix. The healthy() test above
    // has to come first, since counts_ is null after a failed construction.
    RainflowCounter counter(*counts_);
    std::vector<float> residue;
    for (int32_t i = 0; i < inputCount(); ++i) {
        pointsWritten_ = 0;
        currentInput_ = input(i);
        output_ = createChannel("RANFLW", counts_->kind());
        if (!output_)
            return false;
        headerPending_ = true;
        counts_->clear();
        // Clearing the matrix is not enough: the counter keeps its own open reversals, which would
        // otherwise carry over into the next channel.
        counter.reset();
        if (!countChannel(counter))
            return false;
        // Taken after the last block, when the reversals still held by the counter are those no
        // cycle has closed. An empty residue skips the write.
        residue.assign(counter.residue().begin(), counter.residue().end());
        if (!residue.empty() &&
            !keloChannelSetDataFloat(output_.get(), static_cast<int32_t>(residue.size()),
                                     residue.data()))
            return error(format("Write data failed! Output file: %s, numPoints: %d", outputFile(),
                                static_cast<int32_t>(residue.size())));
        output_.reset();
    }
    // A failed seek has been reported: the other channels were still
    // written, but the run as a whole failed.
    return healthy();
}

bool RainflowIO::countChannel(RainflowCounter& counter) {
    const int32_t numPoints = longOr(currentInput_, "NumPoints", 0);
    if (!writeMatrixHeader())
        return false;
    // A failed seek ends the counting of this channel only; what it has is written.
    if (numPoints > 0 && seekExact(currentInput_, 0)) {
        ReversalDetector detector;
        std::vector<float> values(kBlockValues);
        int32_t position = 0;
        for (;;) {
            const int32_t count = readValues(currentInput_, values.data(), kBlockValues);
            if (count == 0)
                break;
            position += count;
            detector.process(values.data(), count, hysteresis_, position >= numPoints);
            counter.pushReversals(detector.reversals());
            if (!progress_.report(position, numPoints))
                return false;
        }
    }
    // Zero slots are written as well, unlike in the peak-valley matrix, so a channel that could
    // not be read gets a full histogram of zeros.
    return writeSlots(*counts_, true);
}

} // namespace timedomain
