/*
 * Copies the triggered stretches of all channels but the trigger channel to the output file, with
 * an optional channel of elapsed times. The run reads the trigger channel in blocks, has them cut
 * into runs of scans and lets writeBlockRuns fetch the same scans from the other channels. Runs
 * inside the block are gathered and written in one call per channel, while a run that began
 * earlier is copied by writeWholeRun. Derived engines supply their own runs and use runHook to act
 * before the data is written. The shared blockStart_ must match the block the runs came from.
 */
#include "time_history_io.h"

#include <algorithm>

namespace timedomain {

TimeHistoryIO::TimeHistoryIO(KeloHandle analysis) : TriggeredIO(analysis) {
    if (!healthy())
        return;
    int32_t addElapsed = 0;
    if (!keloObjectGetLong(analysis, "AddElapsedTime", nullptr, -1, &addElapsed)) {
        propertyError("AddElapsedTime");
        return;
    }
    if (addElapsed) {
        elapsed_ = createChannel("TIMHIS", 2);
        if (!elapsed_)
            return;
    }
    numPoints_ = longOr(input(0), "NumPoints", 0);
}

// The rate of the first input, cut to a whole number. PeakValleyIO overrides it with 1, as its x
// axis counts reversals.
int32_t TimeHistoryIO::elapsedSampleRate() {
    return static_cast<int32_t>(doubleOr(input(0), "SampleRate", 0));
}

bool TimeHistoryIO::run() {
    if (!healthy() || !checkSameNumPoints() || !checkSameSampleRate() || !checkSequential() ||
        !checkNoBursts())
        return false;
    // One channel is the trigger and is not written, so at least one more is needed.
    if (inputCount() < 2)
        return error("TimeHistory requires at least 2 channels!");
    if (!requireTriggerChannel())
        return false;

    decider_.reset();
    progress_.start(root(), "Running TimeHistory");
    if (!seekExact(triggerChannel_, 0))
        return false;
    RunFinder finder;
    std::vector<float> values(kBlockValues);
    for (;;) {
        const int32_t count = readValues(triggerChannel_, values.data(), kBlockValues);
        if (count == 0)
            return true;
        std::vector<Burst> runs = finder.nextBlock(values.data(), count, decider_);
        if (!progress_.report(finder.scan(), numPoints_))
            return false;
        // The finder has already moved past the block, so its first scan lies count back: at scan
        // 2000 after a block of 1000, the block starts at 1000.
        blockStart_ = finder.scan() - count;
        if (!writeBlockRuns(runs, 0, inputCount()))
            return false;
    }
}

// Not const, because writeWholeRun marks the runs it has written. Runs that start before the block
// must come first in the list: they are written at once, whereas the others wait in the buffer
// until the loop over the runs is done.
bool TimeHistoryIO::writeBlockRuns(std::vector<Burst>& runs, int32_t first, int32_t end) {
    std::vector<float> block(kBlockValues);
    std::vector<float> buffer;
    std::vector<float> elapsedBuffer;
    std::vector<int32_t> scans;
    std::vector<double> times;
    bool firstChannel = true;
    for (int32_t c = first; c < end; ++c) {
        if (c == triggerIndex_)
            continue;
        if (!seekExact(input(c), blockStart_))
            return false;
        const int32_t count = readValues(input(c), block.data(), kBlockValues);
        buffer.clear();
        elapsedBuffer.clear();
        for (Burst& r : runs) {
            if (!runHook(c, &r))
                return false;
            pointsWritten_ += r.length;
            // The block just read does not hold the start of this run. The first channel to get
            // here has the run written for all channels, and the later ones find it marked and
            // move on.
            if (r.start < blockStart_) {
                if (!writeWholeRun(r, first, end))
                    return false;
                continue;
            }
            // A channel shorter than the trigger channel gives what it has.
            const int32_t offset = r.start - blockStart_;
            // With 600 values read, a run of 200 starting 500 into the block gives 100. The lower
            // limit of 0 covers a run that starts past the end of the channel.
            const int32_t length = std::clamp(count - offset, 0, r.length);
            buffer.insert(buffer.end(), block.begin() + offset, block.begin() + offset + length);
            // Elapsed times are the same for all channels, so they are gathered only during the
            // first channel's turn.
            if (firstChannel && elapsed_ && length > 0) {
                scans.resize(length);
                times.resize(length);
                for (int32_t k = 0; k < length; ++k)
                    scans[k] = r.start + k;
                if (!keloChannelScanToTime(input(0), length, scans.data(), times.data(), "STRICT"))
                    return error(format("keloChannelScanToTime failed! Scan: %d", r.start));
                for (double t : times)
                    elapsedBuffer.push_back(static_cast<float>(t));
            }
        }
        // A block without runs still calls the hook, which lets PeakValleyIO write its headers
        // even if no reversal is found.
        if (runs.empty() && !runHook(c, nullptr))
            return false;
        if (!writeData(output(c), static_cast<int32_t>(buffer.size()), buffer.data()))
            return false;
        if (firstChannel && elapsed_ &&
            !writeData(elapsed_.get(), static_cast<int32_t>(elapsedBuffer.size()),
                       elapsedBuffer.data()))
            return false;
        firstChannel = false;
    }
    return true;
}

// Copies one run from its own start for all channels of the range, in chunks, so its length is not
// limited by the block size.
bool TimeHistoryIO::writeWholeRun(Burst& run, int32_t first, int32_t end) {
    if (run.written)
        return true;
    pointsWritten_ += run.length;
    std::vector<float> chunk(kBlockValues);
    for (int32_t c = first; c < end; ++c) {
        if (c == triggerIndex_)
            continue;
        // The position is put back after the copy, so a caller reading this channel block by block
        // can go on where it was.
        int32_t kept = 0;
        if (!keloObjectGetLong(input(c), "CurPos", nullptr, -1, &kept))
            return error("Current position fetch failed");
        if (!seekExact(input(c), run.start))
            return false;
        if (run.length > longOr(input(c), "NumPoints", numPoints_))
            return error("Trigger length exceeds number of points in file. Aborting");
        bool hooked = false;
        for (int32_t done = 0; done < run.length;) {
            const int32_t count =
                readValues(input(c), chunk.data(), std::min(kBlockValues, run.length - done));
            if (count == 0)
                break;
            // The hook comes before the first data of the channel and is left out if the channel
            // yields no values at all.
            if (!hooked && !runHook(c, &run))
                return false;
            hooked = true;
            if (!writeData(output(c), count, chunk.data()))
                return false;
            done += count;
        }
        if (!seekTo(input(c), kept))
            return false;
    }
    if (elapsed_ && !writeElapsedTimes(run))
        return false;
    // Set only after all channels and the elapsed times are written; from then on further calls
    // for this run do nothing.
    run.written = true;
    return true;
}

bool TimeHistoryIO::writeElapsedTimes(const Burst& run) {
    std::vector<int32_t> scans;
    std::vector<double> times;
    std::vector<float> values;
    for (int32_t done = 0; done < run.length;) {
        const int32_t count = std::min(kBlockValues, run.length - done);
        scans.resize(count);
        times.resize(count);
        // The scan numbers continue across chunks: for a run starting at 5000, the chunk after the
        // first 1000 values begins at scan 6000.
        for (int32_t k = 0; k < count; ++k)
            scans[k] = run.start + done + k;
        if (!keloChannelScanToTime(input(0), count, scans.data(), times.data(), "STRICT"))
            return error(format("keloChannelScanToTime failed! Scan: %d", scans[0]));
        values.assign(times.begin(), times.end());
        if (!writeData(elapsed_.get(), count, values.data()))
            return false;
        done += count;
    }
    return true;
}

bool TimeHistoryIO::writeHeaders() {
    if (!headersPending_)
        return true;
    // Cleared before the writing starts, so a failed header is not tried again by the next hook
    // call.
    headersPending_ = false;
    bool firstWritten = false;
    for (int32_t i = 0; i < inputCount(); ++i) {
        if (i == triggerIndex_)
            continue;
        // The first header decides how the file is opened, and the others are appended to it. The
        // test is on the first channel written, not on index 0, which may be the trigger channel.
        const char* mode = firstWritten ? "APPEND" : startOutputFile();
        firstWritten = true;
        copyDouble(input(i), output(i), "RunTime");
        copyDouble(input(i), output(i), "AcqTime");
        if (!keloChannelWriteHeader(output(i), outputFile(), mode))
            return error(format("Write header create failed! Output file: %s", outputFile()));
    }
    return writeElapsedHeader();
}

// Called last by writeHeaders, when an input channel's header has already opened the file, hence
// the fixed APPEND.
bool TimeHistoryIO::writeElapsedHeader() {
    if (!elapsed_)
        return true;
    KeloHandle e = elapsed_.get();
    keloObjectSetDouble(e, "SampleRate", nullptr, -1, elapsedSampleRate());
    keloObjectSetCString(e, "ChanName", nullptr, -1, "Elapsed");
    setDimensionText(e, 0, "AxisUnits", "Secs");
    setDimensionText(e, 0, "AxisLabel", "Time");
    setDimensionText(e, 1, "AxisUnits", "Secs");
    setDimensionText(e, 1, "AxisLabel", "ElaspedTime");
    if (!keloChannelWriteHeader(e, outputFile(), "APPEND"))
        return error(format("Write header failed! Output file: %s", outputFile()));
    return true;
}

// An empty buffer counts as success and makes no kernel call, so callers can pass on a block in
// which nothing was triggered.
bool TimeHistoryIO::writeData(KeloHandle output, int32_t count, const float* data) {
    if (count == 0)
        return true;
    if (keloChannelSetDataFloat(output, count, data) == 0)
        return error(
            format("Write data failed! Output file: %s, numPoints: %d", outputFile(), count));
    return true;
}

} // namespace timedomain
