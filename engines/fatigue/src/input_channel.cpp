/*
 * Turns an input channel into what the core reader needs. OpenInput copies the channel's
 * properties into the reader, then either hooks up a ChannelSource for a time history or checks
 * the shape of a rainflow matrix; with no channel it sets up the constant-amplitude cycle.
 * ReadRainflowMatrix relies on the layout, bin counts and dimensions that OpenInput left in the
 * reader, so it has to run after it. ChannelSource stores the channel handle without owning it, so
 * the channel must stay open while samples are read.
 */
#include "input_channel.h"
#include "kelo_binding.h"
#include "number_format.h"

namespace fatigue {

using namespace kelo;

void ChannelSource::Attach(KeloHandle channel, int32_t dimensions) {
    channel_ = channel;
    // A point stores one float fewer than the channel has dimensions: 2 dimensions give 1 column,
    // 4 give 3. A count below 2 is treated as a single column.
    columns_ = dimensions > 1 ? dimensions - 1 : 1;
}

bool ChannelSource::Seek(int32_t point) {
    return api.ChannelDataSeek(channel_, point, "POSITION_ABSOLUTE") > 0;
}

int32_t ChannelSource::Read(int32_t count, float* values) {
    if (columns_ == 1)
        return api.ChannelGetDataFloat(channel_, count, values);
    // Points arrive interleaved, so the buffer needs `count` times `columns_` floats, while
    // `count` and the result stay in points. With 3 columns, point 2 takes its value from raw_[6].
    raw_.resize(static_cast<size_t>(count) * columns_);
    int32_t got = api.ChannelGetDataFloat(channel_, count, raw_.data());
    for (int32_t k = 0; k < got; ++k)
        values[k] = raw_[static_cast<size_t>(k) * columns_]; // the first data column
    return got;
}

bool OpenInput(cls_datachan& reader, ChannelSource& source, KeloHandle channel) {
    if (!channel) {
        reader.OpenConstantAmplitude();
        return true;
    }
    reader.kind = "TH";
    reader.filePath = GetStringValue(channel, "FilePath");
    reader.channelNumber = GetLongValue(channel, "ChanNum");
    reader.channelType = GetStringValue(channel, "ChanType");
    reader.dimensions = GetLongValue(channel, "NumDims");
    reader.channelName = GetStringValue(channel, "ChanName");
    reader.sampleRate = static_cast<float>(GetDoubleValue(channel, "SampleRate"));
    // A channel that never recorded its times reads 0: no time at all, which
    // would report every life as 0 hours.
    auto recordedTime = [&](const char* key) {
        double seconds = GetDoubleValue(channel, key);
        // A missing property already reads as the undefined value, which is above 0 and passes
        // through, so missing and zero times end up the same.
        return seconds > 0 ? seconds : kUndefinedValue;
    };
    reader.RunTime = recordedTime("RunTime");
    reader.AcqTime = recordedTime("AcqTime");
    if (KeloHandle dimension = GetObjectValue(channel, "Dimensions", reader.dimensions - 1)) {
        reader.axisLabel = GetStringValue(dimension, "AxisLabel");
        reader.axisUnits = GetStringValue(dimension, "AxisUnits");
    }
    reader.testTitle = GetStringValue(channel, "TestTitle");
    reader.timeSliceText = "N/A";

    if (reader.channelType == "SEQUENTIAL") {
        // Element 1 is the column that ChannelSource reads. With 4 dimensions the labels set above
        // came from element 3, another column, so they are replaced here.
        if (KeloHandle dimension = GetObjectValue(channel, "Dimensions", 1)) {
            reader.axisLabel = GetStringValue(dimension, "AxisLabel");
            reader.axisUnits = GetStringValue(dimension, "AxisUnits");
        }
        if (!(reader.sampleRate > 0) || IsUndefined(reader.sampleRate))
            reader.sampleRate = 1.0f; // a rate the kernel does not know: one point per second
        // Attached first, so the source already knows its channel and column count when the reader
        // receives it.
        source.Attach(channel, reader.dimensions);
        if (!reader.OpenHistory(&source, GetLongValue(channel, "NumPoints"), reader.dimensions))
            return false;
        double lower = GetDoubleValue(channel, "XLower");
        double upper = GetDoubleValue(channel, "XUpper");
        if (upper == 0)
            upper = reader.duration;
        reader.timeSliceText =
            FormatNumber(10, 3, lower) + " to " + FormatNumber(10, 3, upper) + " seconds";
        return true;
    }

    // From here on the channel is a histogram: it has no samples to stream, and the layout stays 0
    // until its type is recognised.
    reader.layout = 0;
    reader.source = nullptr;
    if (reader.dimensions > 3)
        return false;
    std::string type = GetStringValue(channel, "HistogramType");
    if (type.empty()) {
        ShowMessage("Can't identify as Rainflow", "");
        return false;
    }
    if (type == "RF_RangeOnly")
        reader.layout = 1;
    else if (type == "RF_RangeMean")
        reader.layout = 2;
    else if (type == "RF_ToFrom")
        reader.layout = 3;
    else {
        ShowMessage("Not Recognized Rainflow Matrix", "");
        return false;
    }
    KeloHandle first = GetObjectValue(channel, "Dimensions", 0);
    reader.rangeBins = GetLongValue(first, "NumBins");
    reader.meanBins = 1;
    if (reader.layout != 1)
        reader.meanBins = GetLongValue(GetObjectValue(channel, "Dimensions", 1), "NumBins");
    if (reader.rangeBins > 256 || reader.meanBins > 256) {
        ShowMessage("Too many bins", "");
        return false;
    }
    // GetLongValue reads a missing property as 0, so an absent bin count is refused here too.
    if (reader.rangeBins < 1 || reader.meanBins < 1) {
        ShowMessage("Not Recognized Rainflow Matrix", "");
        return false;
    }
    reader.kind = "RF";
    reader.hoursPerPass = 0;
    return true;
}

bool ReadRainflowMatrix(KeloHandle channel, const cls_datachan& reader, RainflowMatrix& matrix) {
    matrix.layout = reader.layout;
    auto limits = [&](int32_t element, int32_t count, std::vector<double>& out) {
        // The limits are 1-based: 64 bins give 65 entries, of which entry 0 stays 0. Without the
        // dimension object all of them stay 0.
        out.assign(static_cast<size_t>(count) + 1, 0.0);
        KeloHandle dimension = GetObjectValue(channel, "Dimensions", element);
        for (int32_t k = 1; k <= count && dimension; ++k)
            out[k] = GetDoubleValue(dimension, "MiddleBinLimits", k);
    };
    limits(0, reader.rangeBins, matrix.middle0);
    if (reader.layout == 2)
        limits(1, reader.meanBins, matrix.middle1);
    matrix.cells.clear();
    api.ChannelDataSeek(channel, 0, "POSITION_ABSOLUTE");
    const int32_t indexCount = reader.dimensions - 1;
    int32_t indices[7] = {0, 0, 0, 0, 0, 0, 0};
    double value = 0;
    while (api.ChannelGetNextBinValue(channel, &value, indices, indexCount) > 0) {
        // A matrix with a single axis delivers no second index; column 1 matches the one mean bin
        // OpenInput gave it.
        int32_t j = reader.dimensions == 2 ? 1 : indices[1];
        matrix.cells.push_back({value, indices[0], j});
    }
    return true;
}

} // namespace fatigue
