/*
 * Reduces channels to their values at the reversals and writes them as PEKVAL channels. A pass
 * reads one detection channel in blocks, turns each reversal into a run of one sample and hands
 * the runs to the inherited writeBlockRuns, which copies those samples from the chosen inputs.
 * That method calls back into runHook, so the headers are on file before the first values. In
 * slice mode one pass over the master serves all inputs, otherwise each input has a pass of its
 * own.
 */
#include "peak_valley_io.h"

namespace timedomain {

PeakValleyIO::PeakValleyIO(KeloHandle analysis) : TimeHistoryIO(analysis) {
    if (!healthy())
        return;
    if (!keloObjectGetDouble(analysis, "Hysteresis", nullptr, -1, &hysteresis_))
        propertyError("Hysteresis");
}

// Both arguments are ignored: the first call writes the headers of all outputs at once, and
// writeHeaders clears headersPending_, so later calls return at once.
bool PeakValleyIO::runHook(int32_t channel, const Burst* run) {
    if (!headersPending_)
        return true;
    // The x axis of a PEKVAL channel counts reversals.
    for (int32_t i = 0; i < outputCount(); ++i) {
        keloObjectSetDouble(output(i), "SampleRate", nullptr, -1, 1.0);
        keloObjectSetCString(output(i), "DataModeType", nullptr, -1, "PEKVAL");
    }
    return writeHeaders();
}

bool PeakValleyIO::run() {
    if (!healthy() || !checkSequential())
        return false;
    int32_t slice = 0;
    if (!keloObjectGetBool(analysis(), "Slice", nullptr, -1, &slice))
        return propertyError("Slice");
    slice_ = slice != 0;
    KeloHandle master = 0;
    // The master's scan numbers are used to pick samples from the other channels, so they must
    // agree in length and rate.
    if (slice_) {
        if (!checkSameNumPoints() || !checkSameSampleRate())
            return false;
        if (!keloObjectGetLong(analysis(), "MasterChannelIndex", nullptr, -1, &masterIndex_))
            return propertyError("MasterChannelIndex");
        if (masterIndex_ >= inputCount())
            return error("MasterChannelIndex must be less than the number of input channels.");
        if (masterIndex_ < 0)
            return error("MasterChannelIndex must be greater than zero.");
        master = input(masterIndex_);
    }
    // Every input is written, the trigger channel of a pre-pass included.
    triggerIndex_ = -1;
    if (slice_)
        return runPass(master, 0, inputCount());
    for (int32_t i = 0; i < inputCount(); ++i)
        if (!runPass(input(i), i, i + 1))
            return false;
    return true;
}

bool PeakValleyIO::runPass(KeloHandle detection, int32_t first, int32_t end) {
    const int32_t numPoints = longOr(detection, "NumPoints", 0);
    progress_.start(root(), "Running Peak Valley");
    blockStart_ = 0;
    // A channel without points still gets its header; the others go on.
    if (numPoints == 0)
        return runHook(0, nullptr);
    if (!seekExact(detection, 0))
        return false;
    ReversalDetector detector;
    std::vector<float> values(kBlockValues);
    std::vector<Burst> reversals;
    int32_t position = 0;
    for (;;) {
        const int32_t count = readValues(detection, values.data(), kBlockValues);
        if (count == 0)
            return true;
        // Must be set before writeBlockRuns, which seeks each channel it copies to this scan. The
        // detection channel can be one of them; reading the block again leaves it at the block's
        // end, where this loop goes on.
        blockStart_ = position;
        position += count;
        // The last argument turns true with the block that reaches NumPoints: 2500 points read as
        // 1000, 1000 and 500 give false, false, true.
        detector.process(values.data(), count, hysteresis_, position >= numPoints);
        reversals.clear();
        for (const Reversal& r : detector.reversals())
            reversals.push_back({r.scan, 1});
        if (!writeBlockRuns(reversals, first, end))
            return false;
        if (!progress_.report(position, numPoints))
            return false;
    }
}

} // namespace timedomain
