/*
 * Cuts windows around trigger events out of the input channels and writes them as bursts. The
 * constructor turns the window lengths from seconds into samples; run reads the trigger channel
 * block by block, lets a BurstScanner find the windows and has them written before it reads on.
 * addBurst creates the output channels and their headers while headersPending_ is set, and then
 * records the burst's time, length and pre-trigger count.
 */
#include "burst_history_io.h"

namespace timedomain {

BurstHistoryIO::BurstHistoryIO(KeloHandle analysis) : TimeHistoryIO(analysis) {
    if (!healthy())
        return;
    // Missing lengths are errors: a window of unknown size is no result.
    double pre = 0;
    double post = 0;
    if (!readLength("PreTriggerLength", pre) || !readLength("PostTriggerLength", post))
        return;
    if (!keloObjectGetLong(analysis, "MaxNumBursts", nullptr, -1, &maxNumBursts_)) {
        propertyError("MaxNumBursts");
        return;
    }
    if (!keloObjectGetDouble(input(0), "SampleRate", nullptr, -1, &sampleRate_)) {
        propertyError("SampleRate");
        return;
    }
    // A rate of 100 and 0.1 seconds give 10 samples. The first input's rate serves all channels,
    // which holds because run refuses differing rates. Fractions are kept and passed on to the
    // scanner.
    preTrigger_ = pre * sampleRate_;
    postTrigger_ = post * sampleRate_;
}

bool BurstHistoryIO::readLength(const char* name, double& seconds) {
    if (!keloObjectGetDouble(analysis(), name, nullptr, -1, &seconds))
        return propertyError(name);
    return true;
}

bool BurstHistoryIO::run() {
    // healthy must come first, since the checks after it read input(0).
    if (!healthy() || !checkSameNumPoints() || !checkSameSampleRate() || !checkSequential() ||
        !checkNoBursts())
        return false;
    if (inputCount() < 2)
        return error("BurstHistory requires at least 2 channels!");
    if (!requireTriggerChannel())
        return false;

    decider_.reset();
    progress_.start(root(), "Running Burst History");
    BurstScanner scanner(preTrigger_, postTrigger_, numPoints_, maxNumBursts_);
    std::vector<float> values(kBlockValues);
    if (!seekExact(triggerChannel_, 0))
        return false;
    while (!scanner.limitReached()) {
        const int32_t count = readValues(triggerChannel_, values.data(), kBlockValues);
        if (count == 0)
            break;
        for (Burst& burst : scanner.nextBlock(values.data(), count, decider_))
            if (!writeWholeRun(burst, 0, inputCount()))
                return false;
        // The next block starts after any window that reached past this one.
        if (!seekTo(triggerChannel_, scanner.nextScan())) {
            if (!healthy())
                return false;
            break; // nothing left after the last window
        }
        if (!progress_.report(scanner.nextScan(), numPoints_))
            return false;
    }
    // The channels and their headers exist even when no burst was written.
    return headersPending_ ? addBurst(0, nullptr) : true;
}

bool BurstHistoryIO::addBurst(int32_t channel, const Burst* burst) {
    if (headersPending_) {
        // The clones made by BaseIO are dropped for new BRSHIS channels, one per input in input
        // order, so output(channel) matches input(channel).
        outputs_.clear();
        bool firstWritten = false;
        for (int32_t i = 0; i < inputCount(); ++i) {
            OwnedHandle created = createChannel("BRSHIS", 2);
            if (!created)
                return false;
            KeloHandle out = created.get();
            outputs_.push_back(std::move(created));
            copyString(input(i), out, "ChanName");
            keloObjectSetDouble(out, "SampleRate", nullptr, -1, sampleRate_);
            setDimensionText(out, 0, "AxisUnits", "Seconds");
            setDimensionText(out, 0, "AxisLabel", "Time");
            setDimensionText(out, 1, "AxisUnits", "Units");
            setDimensionText(out, 1, "AxisLabel", "Label");
            copyDouble(input(i), out, "RunTime");
            copyDouble(input(i), out, "AcqTime");
            // The trigger channel keeps its place in outputs_ but gets no header in this loop.
            if (i == triggerIndex_)
                continue;
            // startOutputFile may delete the file, so it is called only for the first header. The
            // flag and not i decides, as input 0 may be the trigger channel.
            if (!keloChannelWriteHeader(out, outputFile(),
                                        firstWritten ? "APPEND" : startOutputFile()))
                return error(format("Write header create failed! Output file: %s", outputFile()));
            firstWritten = true;
        }
        if (!writeElapsedHeader())
            return false;
        headersPending_ = false;
    }
    if (burst == nullptr)
        return true;
    int32_t start = burst->start;
    double time = 0;
    if (!keloChannelScanToTime(input(channel), 1, &start, &time, "STRICT"))
        return error("Could not get time from scan");
    if (!keloChannelAddBurst(output(channel), time, burst->length, burst->preTrigger))
        return error("Cannot add burst to header");
    return true;
}

} // namespace timedomain
