/*
 * Connects an analysis to the kernel's object and channel calls: it reads properties with
 * fallbacks, collects the input channels, reads their data by scan and writes output channels. The
 * constructor fetches the root object and the inputs; span then works out which scans of a channel
 * to use, and read delivers them in blocks. On the output side a channel is cloned from an
 * existing one, its header is written, and then its data. Failures in these steps go through
 * error, which reports them on the analysis object and clears healthy_.
 */
#include "analysis_run.h"

#include <algorithm>

namespace kelo_analysis {

std::string textOf(KeloHandle object, const char* name, int32_t index) {
    KeloText text;
    text.read(object, name, index);
    return text.str();
}

double realOf(KeloHandle object, const char* name, double fallback, int32_t index) {
    double value = fallback;
    // The fallback is returned on failure whatever the call may have left in value.
    return keloObjectGetDouble(object, name, nullptr, index, &value) ? value : fallback;
}

int32_t wholeOf(KeloHandle object, const char* name, int32_t fallback, int32_t index) {
    int32_t value = fallback;
    return keloObjectGetLong(object, name, nullptr, index, &value) ? value : fallback;
}

bool flagOf(KeloHandle object, const char* name, bool fallback) {
    int32_t value = 0;
    return keloObjectGetBool(object, name, nullptr, -1, &value) ? value != 0 : fallback;
}

KeloHandle dimensionOf(KeloHandle channel, int32_t d) {
    KeloHandle dim = 0;
    return keloObjectGetObject(channel, "Dimensions", nullptr, d, &dim) ? dim : 0;
}

// The list is empty when the size of the property cannot be read.
std::vector<std::string> textsOf(KeloHandle object, const char* name) {
    int32_t count = 0;
    std::vector<std::string> texts;
    if (keloObjectGetSize(object, name, nullptr, -1, &count))
        for (int32_t i = 0; i < count; ++i)
            texts.push_back(textOf(object, name, i));
    return texts;
}

std::vector<std::vector<std::string>> channelHeadings(const std::vector<ChannelSpan>& spans,
                                                      bool withX) {
    // The three rows are file, channel name and units, with one entry per data column. With withX
    // a leading column describes the x axis, taken from the first span only.
    std::vector<std::vector<std::string>> rows(3);
    if (withX) {
        const KeloHandle xAxis = spans.empty() ? 0 : dimensionOf(spans.front().channel, 0);
        rows = {{""}, {textOf(xAxis, "AxisLabel")}, {textOf(xAxis, "AxisUnits")}};
    }
    for (const ChannelSpan& s : spans)
        for (int32_t c = 0; c < s.columns; ++c) {
            rows[0].push_back(s.file);
            rows[1].push_back(s.columns > 1 ? s.name + " " + std::to_string(c + 1) : s.name);
            // Dimension 0 is the x axis, so data column c has its units in dimension c + 1.
            rows[2].push_back(textOf(dimensionOf(s.channel, c + 1), "AxisUnits"));
        }
    return rows;
}

AnalysisRun::AnalysisRun(KeloHandle analysis, bool needInputs) : analysis_(analysis) {
    if (!keloObjectGetObject(analysis, "KELO", nullptr, -1, &root_) || root_ == 0) {
        error("The analysis object has no root object");
        return;
    }
    // Stays 0 if the size cannot be read, which then counts as having no inputs.
    int32_t count = 0;
    keloObjectGetSize(analysis, "Channels", nullptr, -1, &count);
    for (int32_t i = 0; i < count; ++i) {
        KeloHandle channel = 0;
        if (!keloObjectGetObject(analysis, "Channels", nullptr, i, &channel) || channel == 0) {
            error("Input channel " + std::to_string(i + 1) + " is missing");
            return;
        }
        inputs_.push_back(channel);
    }
    if (needInputs && inputs_.empty())
        error("There are no input channels to analyze");
    output_ = textOf(analysis, "Output");
}

// Always returns false, so that a failing bool method can report and return in one statement.
bool AnalysisRun::error(const std::string& text) {
    keloObjectError(analysis_, text.c_str());
    healthy_ = false;
    return false;
}

ChannelSpan AnalysisRun::span(KeloHandle channel) {
    ChannelSpan s;
    s.channel = channel;
    s.name = textOf(channel, "ChanName");
    s.file = textOf(channel, "FileName");
    s.chanType = textOf(channel, "ChanType");
    // One dimension is the x axis and the rest are data columns. The fallback of 2 and the lower
    // bound of 1 give at least one column.
    s.columns = std::max(1, wholeOf(channel, "NumDims", 2) - 1);
    s.sampleRate = realOf(channel, "SampleRate", 1);
    s.bursts = timedomain::hasBursts(channel);
    s.endScan = std::max(0, wholeOf(channel, "NumPoints", 0));
    const double lower = realOf(channel, "XLower", 0), upper = realOf(channel, "XUpper", 0);
    // Equal or reversed limits mean no restriction, and the whole channel is used. The same holds
    // when either conversion below fails.
    if (upper > lower && s.endScan > 0) {
        double times[2] = {lower, upper};
        int32_t first = 0, last = 0;
        if (keloChannelTimeToScan(channel, 1, &times[0], &first, "UPPER") &&
            keloChannelTimeToScan(channel, 1, &times[1], &last, "LOWER")) {
            // endScan is exclusive, hence last + 1: with 1000 points, first = 100 and last = 199
            // give firstScan 100 and endScan 200. firstScan is clamped first because it bounds
            // endScan from below, so the range can be empty but never reversed.
            s.firstScan = std::clamp(first, 0, s.endScan);
            s.endScan = std::clamp(last + 1, s.firstScan, s.endScan);
        }
    }
    return s;
}

// Returns the number of scans read, which may be below count. 0 means either the end of the span
// or a failure, and only a failure reports an error.
int32_t AnalysisRun::read(const ChannelSpan& span, int32_t at, int32_t count,
                          std::vector<double>& values) {
    count = std::min(count, span.endScan - at);
    if (count <= 0)
        return 0;
    // Sized for the scans requested; after a short read only the first returned count times
    // columns values are data.
    values.resize(std::size_t(count) * std::size_t(span.columns));
    if (!keloChannelDataSeek(span.channel, at, "POSITION_ABSOLUTE")) {
        error("Cannot read " + span.name + " at scan " + std::to_string(at));
        return 0;
    }
    const int32_t got = keloChannelGetDataDouble(span.channel, count, values.data());
    if (got <= 0) {
        error("Cannot read " + span.name + " at scan " + std::to_string(at));
        return 0;
    }
    return std::min(got, count);
}

double AnalysisRun::timeOfScan(KeloHandle channel, int32_t scan) {
    double time = 0;
    keloChannelScanToTime(channel, 1, &scan, &time, "STRICT");
    return time;
}

OwnedHandle AnalysisRun::outputChannelLike(KeloHandle like) {
    OwnedHandle clone(keloObjectClone(root_, like));
    if (!clone) {
        error("Cannot create an output channel");
        return clone;
    }
    int32_t dims = 0;
    keloObjectGetSize(clone.get(), "Dimensions", nullptr, -1, &dims);
    for (int32_t d = 0; d < dims; ++d)
        if (KeloHandle dim = dimensionOf(clone.get(), d)) {
            // The extremes copied from the source would not describe the data written to the new
            // channel.
            keloObjectClear(dim, "MinValue", nullptr, -1);
            keloObjectClear(dim, "MaxValue", nullptr, -1);
        }
    // Equal limits are what span takes as no restriction, so a range set on the source does not
    // carry over to the output.
    keloObjectSetDouble(clone.get(), "XLower", nullptr, -1, 0);
    keloObjectSetDouble(clone.get(), "XUpper", nullptr, -1, 0);
    keloObjectSetCString(clone.get(), "DataType", nullptr, -1, "FLOAT_32BIT");
    return clone;
}

bool AnalysisRun::writeHeader(KeloHandle channel, bool first) {
    if (output_.empty())
        return error("The analysis has no output file");
    // The first header replaces an existing file and later ones append to it, so the call with
    // first set has to come before those for the other channels.
    if (first)
        keloObjectDeleteFile(root_, output_.c_str());
    if (!keloChannelWriteHeader(channel, output_.c_str(), first ? "WRITE" : "APPEND"))
        return error("Cannot write the output file " + output_);
    return true;
}

// A count of 0 or less succeeds without writing, so an empty block needs no special case in the
// caller.
bool AnalysisRun::writeData(KeloHandle channel, int32_t count, const double* values) {
    if (count > 0 && keloChannelSetDataDouble(channel, count, values) != count)
        return error("Cannot write the output file " + output_);
    return true;
}

bool AnalysisRun::writeFloats(KeloHandle channel, int32_t count, const double* values) {
    if (count <= 0)
        return true;
    // Narrowed here in one pass: a translator that takes floats only would
    // have the kernel narrow the block value by value.
    floats_.assign(values, values + count);
    if (keloChannelSetDataFloat(channel, count, floats_.data()) != count)
        return error("Cannot write the output file " + output_);
    return true;
}

} // namespace kelo_analysis
