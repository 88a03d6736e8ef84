/*
 * Counts, scan by scan, which combination of value bins the input channels lie in, and writes the
 * result as one histogram with an axis per channel. The constructor gathers names and units, turns
 * the bin parameters of each channel into an axis and allocates the counter. The run then reads
 * all channels in step, one row each, and passes the rows to the counter together. Header and
 * slots are written once, after the last row.
 */
#include "time_at_level_io.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

namespace timedomain {

namespace {

// Bounds are whole numbers: 2.7 counts as 2.
int32_t wholeNumber(double value) {
    // The clamp must come before the cast, because converting a double outside the int32_t range
    // is undefined in C++. Truncation goes towards zero, so -2.7 becomes -2, and 1e12 becomes
    // 2147483647.
    return static_cast<int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

} // namespace

TimeAtLevelIO::TimeAtLevelIO(KeloHandle analysis) : BaseIO(analysis) {
    if (!healthy())
        return;
    const int32_t channelCount = inputCount();
    if (channelCount > kMaxLevelChannels) {
        error(format("Time at level takes at most %d input channels (%d given)!", kMaxLevelChannels,
                     channelCount));
        return;
    }
    for (int32_t q = 0; q < channelCount; ++q) {
        KeloText units;
        KeloHandle dataDim = 0;
        if (keloObjectGetObject(input(q), "Dimensions", nullptr, 1, &dataDim))
            units.read(dataDim, "AxisUnits");
        axisUnits_.push_back(units.str());
        KeloText name;
        name.read(input(q), "ChanName");
        chanNames_.push_back(name.str());
        // Summed over all channels in 64 bits, since several long channels together can exceed the
        // int32_t range. It serves as the total for the progress display.
        totalPoints_ += longOr(input(q), "NumPoints", 0);
    }

    int32_t dimensionCount = 0;
    // The analysis must hold one dimension for each channel, in the order of the inputs;
    // dimensions beyond the last channel are not read.
    if (!keloObjectGetSize(analysis, "Dimensions", nullptr, -1, &dimensionCount) ||
        dimensionCount < channelCount) {
        error(format("Number of dimensions \"%d\" must equal number of input channels \"%d\"",
                     dimensionCount, channelCount));
        return;
    }
    std::vector<BinAxis> axes;
    for (int32_t q = 0; q < channelCount; ++q) {
        LevelBins bins;
        if (!readChannelBins(q, bins))
            return;
        axes.push_back(levelAxis(bins));
    }
    // Checked before anything is allocated, because the axes multiply: seven axes of 100 slots
    // each would need 100,000,000,000,000 slots.
    std::optional<int64_t> slots = levelSlotCount(axes);
    if (!slots) {
        error("Too many bins: the time at level histogram would not fit in memory!");
        return;
    }
    // A size that passed the check can still fail to allocate. The error is reported and counter_
    // stays null, and run then stops at its healthy() test.
    try {
        counter_ = std::make_unique<TimeAtLevelCounter>(std::move(axes));
    } catch (const std::bad_alloc&) {
        error("Out of memory!");
    }
}

// Stops at the first bad property. The bounds and NumBins must be readable even when a table of
// user-defined edges replaces them further down.
bool TimeAtLevelIO::readChannelBins(int32_t q, LevelBins& bins) {
    KeloHandle dims = 0;
    if (!keloObjectGetObject(analysis(), "Dimensions", nullptr, q, &dims) || dims == 0)
        return propertyError("triggerChanObject");
    if (!keloObjectGetLong(dims, "NumBins", nullptr, -1, &bins.numBins) || bins.numBins > kMaxBins)
        return propertyError("NumBins");
    KeloText binType;
    binType.read(dims, "BinType");
    double lower = 0;
    double upper = 0;
    if (!keloObjectGetDouble(dims, "LowerBound", nullptr, -1, &lower))
        return propertyError("LowerBound");
    if (!keloObjectGetDouble(dims, "UpperBound", nullptr, -1, &upper))
        return propertyError("UpperBound");
    // Bounds of 2.7 and 10.9 therefore give bins from 2 to 10.
    bins.lowerBound = wholeNumber(lower);
    bins.upperBound = wholeNumber(upper);

    if (binType.str() == "UserDefined") {
        int32_t count = 0;
        if (!keloObjectGetSize(dims, "BinUppers", nullptr, -1, &count))
            return propertyError("BinUppers");
        // Tested before the resize, so a wild count allocates nothing. Two edges are the least
        // that enclose a bin.
        if (count < 2 || count > kMaxBins + 1)
            return error("NumBins out of range");
        bins.userDefined = true;
        bins.binUppers.resize(count);
        for (int32_t j = 0; j < count; ++j)
            if (!keloObjectGetDouble(dims, "BinUppers", nullptr, j, &bins.binUppers[j]))
                return propertyError("BinUppers");
        bins.numBins = count - 1;
        // Only the outer bounds are cut to whole numbers; the edges in binUppers keep their
        // fractions. Edges of 0.5, 1.5 and 2.5 give the bounds 0 and 2.
        bins.lowerBound = wholeNumber(bins.binUppers.front());
        bins.upperBound = wholeNumber(bins.binUppers.back());
    }
    // Meant for evenly spaced bins: a user-defined table that got this far has at least one bin.
    if (bins.numBins <= 0)
        return propertyError("NumBins");
    return true;
}

bool TimeAtLevelIO::run() {
    // Values with the same scan number are counted as one moment, which holds only if the channels
    // share length and rate.
    if (!healthy() || !checkSameNumPoints() || !checkSameSampleRate() || !checkSequential())
        return false;
    progress_.start(root(), "Running Time At Level");
    // Rows as long as the other engines' blocks: each read is a call into the
    // kernel, and with short rows those calls cost more than the counting.
    constexpr int32_t kRow = kBlockValues;
    const int32_t channelCount = inputCount();
    std::vector<std::vector<float>> rows(channelCount, std::vector<float>(kRow));
    // These pointers stay valid for the whole run because the rows are filled in place and not
    // resized.
    std::vector<const float*> rowData;
    for (const auto& row : rows)
        rowData.push_back(row.data());
    for (int32_t a = 0; a < channelCount; ++a)
        if (!seekExact(input(a), 0))
            return false;
    double done = 0;
    for (;;) {
        // Only scans present in every channel of this round are counted, so the shortest read sets
        // the number. The loop ends when the last channel delivers nothing: 2500 points in rows of
        // 1000 would take rounds of 1000, 1000, 500 and 0.
        int32_t common = kRow;
        int32_t last = 0;
        for (int32_t a = 0; a < channelCount; ++a) {
            last = readValues(input(a), rows[a].data(), kRow);
            common = std::min(common, last);
            done += last;
            if (!progress_.report(done, static_cast<double>(totalPoints_)))
                return false;
        }
        counter_->add(rowData, common);
        if (last == 0)
            break;
    }
    return writeHeader() && writeSlots();
}

bool TimeAtLevelIO::writeHeader() {
    const auto channelCount = static_cast<int32_t>(counter_->axes().size());
    // One dimension more than there are channels: the last one is for the counts and gets texts
    // but no bin limits.
    output_ = OwnedHandle(keloChannelCreate(root(), "TIMLEV", channelCount + 1));
    if (!output_)
        return error("Could not create a TIMLEV output channel!");
    KeloHandle out = output_.get();
    keloObjectSetCString(out, "HistogramType", nullptr, -1, "TAL");
    for (int32_t p = 0; p < channelCount; ++p) {
        const BinAxis& axis = counter_->axes()[p];
        keloObjectSetCString(out, "ChanName", nullptr, -1, chanNames_[p].c_str());
        setBinLimits(out, p, axis);
        setDimensionText(out, p, "AxisLabel", chanNames_[p].c_str());
        setDimensionText(out, p, "AxisUnits", axisUnits_[p].c_str());
    }
    setDimensionText(out, channelCount, "AxisLabel", "Counts");
    setDimensionText(out, channelCount, "AxisUnits", "");
    if (!keloChannelWriteHeader(out, outputFile(), startOutputFile()))
        return error(format("Write header create failed! Output file: %s", outputFile()));
    return true;
}

bool TimeAtLevelIO::writeSlots() {
    // Gathered first and written in one kernel call.
    const auto n = static_cast<int32_t>(counter_->axes().size());
    std::vector<double> values;
    std::vector<int32_t> indices;
    // Each count brings one index per axis. With two channels, a count of 3 in slot (1, 0) and of
    // 5 in slot (2, 4) become values 3, 5 and indices 1, 0, 2, 4.
    counter_->forEachNonzero([&](const std::vector<int32_t>& slot, int32_t count) {
        values.push_back(count);
        indices.insert(indices.end(), slot.begin(), slot.end());
        return true;
    });
    if (!keloChannelSetBinValues(output_.get(), static_cast<int32_t>(values.size()), values.data(),
                                 indices.data(), n))
        return error("Writing TAL histogram failed!");
    return true;
}

} // namespace timedomain
