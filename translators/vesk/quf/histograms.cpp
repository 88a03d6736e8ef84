// Reading histogram counts: the stored count of a bin, with the cycles of the
// rainflow residue and the unfinished peak-valley cycle counted into the bins
// they fall in, as the read mode asks.
#include "quf_file.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quf {

// A nonzero result means the counts may be read. For a rainflow channel the stack must be loaded
// before it can be evaluated, and a failed load skips the evaluation. Channels of other modes have
// nothing to add to the stored counts, so they succeed at once.
int32_t QufFile::prepareHistogramRead(FCD& fcd) {
    uint16_t mode = channelMode(fcd);
    if (isPeakValleyMode(mode))
        return LoadPVExtraCycles(fcd);
    if (isRainflowMode(mode))
        return LoadRainflowStack(fcd) && EvaluateRainflowStack(fcd);
    return 1;
}

// One of the dimensions is not a bin axis, so a channel with two dimensions has a single index and
// bins[1] is ignored. With three dimensions both must agree: cycle {4, 7} matches bins {4, 7} but
// not {4, 8}.
bool QufFile::cycleBinsMatch(const SCD& scd, const std::array<int32_t, 2>& cycle,
                             const int32_t* bins) const {
    if (scd.header.numDimensions == 2)
        return cycle[0] == bins[0];
    return cycle[0] == bins[0] && cycle[1] == bins[1];
}

// Counts one for each residue cycle in the given bin by walking the whole cycle list, so the list
// must have been evaluated by prepareHistogramRead first. Read mode 1 always gets 0, which leaves
// the stored count as it is.
float QufFile::residueCount(FCD& fcd, const int32_t* bins) {
    const SCD& scd = *fcd.scd;
    if (!isRainflowMode(channelMode(fcd)) || scd.histogramReadMode == 1)
        return 0;
    float m = 0;
    for (const auto& cycle : scd.cycles)
        if (cycleBinsMatch(scd, cycle, bins))
            m += 1;
    return m;
}

// Reads one bin by its indices. Once the channel checks pass, *value is set to 0, so the failures
// after that point leave 0 there along with the 0 result.
int32_t QufFile::GetBinValue(float* value, const int32_t* bins, int32_t binsLength) {
    FCD* fcd = clsDoChecks("GetBinValue", true, true);
    if (!fcd || value == nullptr)
        return 0;
    *value = 0;
    SCD& scd = *fcd->scd;
    if (!prepareHistogramRead(*fcd))
        return 0;
    // With three dimensions this gives 2, so the caller must pass at least two bin indices.
    int32_t axes = scd.header.numDimensions - 1;
    if (bins == nullptr || binsLength < axes) {
        report("GetBinValue\n\nThe array in which the bins are defined is %ld big, \nBut there "
               "are %ld dimensions in the current channel\n\nReturning FALSE from GetBinValue",
               long(binsLength), long(axes));
        return 0;
    }
    // The axes beyond those given are taken as bin 0 in messages only.
    int32_t pair[2] = {binsLength > 0 ? bins[0] : 0, binsLength > 1 ? bins[1] : 0};
    int64_t index = PointNumfromBinNums(*fcd, bins);
    if (index < 0) {
        report("clsGetBinValue\n\nBins %ld %ld - Pos -1", long(pair[0]), long(pair[1]));
        return 0;
    }
    if (!PositionMe(*fcd, index, false)) {
        report("GetBinValue(Vesk) Pos %ld  Bins %ld %ld - Pos Failed", long(index), long(pair[0]),
               long(pair[1]));
        return 0;
    }
    double stored;
    if (GetScaledDoubleBuffer(*fcd, &stored, 1) != 1) {
        report("GetBinValue(Vesk) Pos %ld  Bins %ld %ld - Get Failed", long(index), long(pair[0]),
               long(pair[1]));
        return 0;
    }
    float count = float(stored);
    if (scd.pvPresent && cycleBinsMatch(scd, scd.pvBins, pair))
        count += 1;
    // Read mode 2 replaces the count with the residue alone, and the other modes add the residue
    // to it. With 5 stored and two matching cycles, mode 1 gives 5 (its residue is 0), mode 2
    // gives 2 and another mode gives 7.
    if (isRainflowMode(channelMode(*fcd))) {
        float m = residueCount(*fcd, pair);
        count = scd.histogramReadMode == 2 ? m : count + m;
    }
    *value = count;
    return 1;
}

// Scans forward from the current read position to the next bin whose count is not zero and returns
// its indices with it. The position is kept in the channel between calls, so repeated calls walk
// the histogram; 0 means the end of the data or a failure.
int32_t QufFile::GetNextBinValue(float* value, int32_t* bins, int32_t binsLength) {
    FCD* fcd = clsDoChecks("GetNextBinValue", true, true);
    if (!fcd || value == nullptr)
        return 0;
    SCD& scd = *fcd->scd;
    int32_t axes = scd.header.numDimensions - 1;
    if (bins == nullptr || binsLength < axes) {
        report("GetNextBinValue\n\nThe array in which the bins are to be returned is %ld big, "
               "\nBut there are %ld dimensions in the current data channel\n\nReturning FALSE "
               "from GetNextBinValue",
               long(binsLength), long(axes));
        return 0;
    }
    if (!prepareHistogramRead(*fcd))
        return 0;
    if (!scd.bufferLoaded() && !PositionMe(*fcd, 0, false))
        return 0;
    bool rainflow = isRainflowMode(channelMode(*fcd));
    // At least two entries, because cycleBinsMatch and residueCount take a pair of bins even where
    // the channel has one axis.
    std::vector<int32_t> found(size_t(std::max(axes, 2)), 0);
    for (;;) {
        if (scd.endOfData || !scd.bufferLoaded())
            return 0;
        // Taken before the read, because the read is what moves the position on; nothing else in
        // this loop does.
        uint64_t index = uint64_t(scd.bufferFirst) + uint64_t(scd.readPos);
        double stored;
        if (GetScaledDoubleBuffer(*fcd, &stored, 1) != 1)
            return 0;
        float count = float(stored);
        // A bin stored as 0 may still gain a cycle, so its indices are needed whenever cycles can
        // be added. Otherwise empty bins skip the work.
        if (scd.pvPresent || rainflow || count != 0) {
            // Undoes the linear numbering, in which the last axis runs fastest and each axis has
            // two slots more than its count. With counts 3 and 4 the sizes are 5 and 6, so index
            // 20 gives 20 % 6 = 2 for the last axis, then 20 / 6 = 3 for the first: bins {3, 2}.
            for (int32_t i = axes - 1; i >= 0; --i) {
                uint64_t size = uint64_t(scd.dims[i].count) + 2;
                found[i] = int32_t(index % size);
                index /= size;
            }
            if (scd.pvPresent && cycleBinsMatch(scd, scd.pvBins, found.data()))
                count += 1;
            if (rainflow) {
                float m = residueCount(*fcd, found.data());
                count = scd.histogramReadMode == 2 ? m : count + m;
            }
        }
        if (count != 0) {
            std::copy(found.begin(), found.begin() + axes, bins);
            *value = count;
            return 1;
        }
    }
}

// Only a rainflow channel keeps the mode; for others the call succeeds without effect.
int32_t QufFile::SetHistogramReadMode(int32_t mode) {
    FCD* fcd = clsDoChecks("SetHistogramReadMode", false, false);
    if (!fcd)
        return 0;
    if (isRainflowMode(channelMode(*fcd)))
        fcd->scd->histogramReadMode = mode;
    return 1;
}

int32_t QufFile::StackOverflow() {
    FCD* fcd = clsDoChecks("StackOverflow", false, false);
    if (!fcd || !isRainflowMode(channelMode(*fcd)))
        return 0;
    if (!LoadRainflowStack(*fcd))
        return 0;
    return fcd->scd->stackOverflow ? 1 : 0;
}

} // namespace quf
