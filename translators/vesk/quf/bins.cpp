// Bin geometry: the edges of equal and user-defined bins, the index of a
// combination of bins, and the bin a cycle falls in.
#include "quf_file.h"

#include <algorithm>
#include <limits>

namespace quf {

// Converts bin numbers to edge values and cycle values back to bin numbers, for axes that are
// evenly spaced or carry their own edges. The edge lookup reads a user-defined axis's edges from
// the file on first use and keeps them in scd.bins, where the bin search finds them. The search
// answers 0 below the first bin and count + 1 above the last, and the index calculation reserves a
// place for both. The data mode comes from the channel header once that is loaded, before then
// from the list record.
uint16_t QufFile::channelMode(const FCD& fcd) const {
    return fcd.scd && fcd.scd->headerLoaded ? fcd.scd->dataMode() : fcd.listDataMode();
}

// Kind 0 asks for the lower edge, 1 for the centre and 2 for the upper edge. The last dimension is
// refused, so axis numbers run from 1 to numDimensions - 1.
int32_t QufFile::binEdge(FCD& fcd, int32_t bin, int32_t number, int32_t kind, float& value) {
    SCD& scd = *fcd.scd;
    if (number < 1 || number >= scd.header.numDimensions)
        return 0;
    const Dimension* dim = dimension(scd, number);
    if (!dim)
        return 0;
    if (dim->binType == kEqualBins) {
        // With base 10 and interval 5, bin 3 has lower edge 20, centre 22.5 and upper edge 25.
        float lower = float(bin - 1) * dim->interval + dim->base;
        value = kind == 1 ? lower + dim->interval / 2 : kind == 2 ? lower + dim->interval : lower;
        return 1;
    }
    if (dim->binType == kUserBins) {
        BinTable& table = scd.bins[number - 1];
        if (table.edges.empty() && !LoadUserBinInfo(fcd, number))
            return 0;
        // Bin b needs edges b - 1 and b, so a table of 5 edges serves bins 1 to 4.
        if (bin < 1 || size_t(bin) >= table.size())
            return 0;
        float low = table.edges[bin - 1], high = table.edges[bin];
        value = kind == 0 ? low : kind == 2 ? high : (low + high) / 2;
        return 1;
    }
    report("GetBinPosition\n\nInvalid bin type %ld for dim %ld", long(dim->binType), long(number));
    return 0;
}

int32_t QufFile::GetBinPosition(int32_t bin, int32_t number, int32_t kind, float* value) {
    FCD* fcd = clsDoChecks("GetBinPosition", true, false);
    if (!fcd || value == nullptr)
        return 0;
    float position;
    if (!binEdge(*fcd, bin, number, kind, position))
        return 0;
    *value = position;
    return 1;
}

int32_t QufFile::LoadUserBinInfo(FCD& fcd, int32_t number) {
    if (number < 1 || number > 6) {
        report("LoadUserBinInfo\n\nInvalid Dim passed in");
        return 0;
    }
    SCD& scd = *fcd.scd;
    const Dimension* dim = dimension(scd, number);
    if (!dim) {
        report("LoadUserBinInfo\n\npDim == NULL or pBins == NULL");
        return 0;
    }
    if (dim->binType != kUserBins) {
        report("LoadUserBinInfo\n\nDim %ld is not a user define one !!", long(number));
        return 0;
    }
    if (dim->binRecord == kUndefinedOffset) {
        report("LoadUserBinInfo\n\nDim %ld has undefined bin record offset !!", long(number));
        return 0;
    }
    StandardArea sa;
    if (!LoadStandardArea(&fcd, dim->binRecord, sa) || sa.position == 0)
        return 0;
    // A count of 4 bins means 5 edges, or 20 bytes, read straight after the standard area without
    // a seek. The 64-bit sum keeps the largest count from wrapping to 0.
    uint64_t edges = uint64_t(dim->count) + 1;
    std::vector<uint8_t> bytes;
    // A count larger than the file could hold is a damaged header.
    if (edges * 4 > stream_->size() ||
        (bytes.resize(size_t(edges * 4)),
         stream_->read(bytes.data(), bytes.size()) != bytes.size())) {
        report("LoadUserBinInfo\n\nRead Bins in record at %ld failed !!", long(dim->binRecord));
        return 0;
    }
    BinTable& table = scd.bins[number - 1];
    table.edges.resize(size_t(edges));
    for (size_t i = 0; i < table.edges.size(); ++i)
        table.edges[i] = getF32(bytes.data() + 4 * i);
    table.defined.assign(table.edges.size(), 1);
    table.runningMaximum.clear();
    table.dirty = false;
    return 1;
}

// Each axis has count + 2 places, and the last axis varies fastest. With counts 10 and 20, bins
// {3, 5} give 3 * 22 + 5 = 71. A bin outside its axis, or an index beyond 32 bits, gives -1.
int64_t QufFile::PointNumfromBinNums(FCD& fcd, const int32_t* bins) {
    const SCD& scd = *fcd.scd;
    int32_t axes = scd.header.numDimensions - 1;
    if (axes < 0 || int32_t(scd.dims.size()) < axes)
        return -1;
    uint64_t index = 0;
    for (int32_t i = 0; i < axes; ++i) {
        uint64_t size = uint64_t(scd.dims[i].count) + 2;
        if (bins[i] < 0 || uint64_t(bins[i]) >= size)
            return -1;
        index = index * size + uint64_t(bins[i]);
        if (index > UINT32_MAX)
            return -1;
    }
    return int64_t(index);
}

// A value on an edge belongs to the bin above it: with base 0, interval 10 and 5 bins, 10 falls in
// bin 2 and 50 in 6. The axis must already be valid, because it indexes dims before anything
// checks it.
int32_t QufFile::findBin(FCD& fcd, int32_t axis, float x, int32_t& bin) {
    SCD& scd = *fcd.scd;
    const Dimension& dim = scd.dims[axis - 1];
    int64_t count = dim.count;
    float lower;
    // For a user axis this call also loads the edge table that the search below reads directly.
    if (!binEdge(fcd, 1, axis, 0, lower)) {
        report("GetBinForCycle\n\nCould not get lower bin value for dimension %ld", long(axis));
        return 0;
    }
    if (x < lower) {
        bin = 0;
        return 1;
    }
    float upper;
    if (!binEdge(fcd, int32_t(count), axis, 2, upper)) {
        report("GetBinForCycle\n\nCould not get upper bin value for dimension %ld", long(axis));
        return 0;
    }
    if (x > upper) {
        bin = int32_t(count + 1);
        return 1;
    }
    // The bin is the first whose upper edge lies above x. Equal bins rise with
    // a positive width; user edges are searched through their running maximum,
    // which first exceeds x exactly where an edge first does.
    if (dim.binType == kEqualBins) {
        auto above = [&](int64_t b) {
            float lowerEdge = float(b - 1) * dim.interval + dim.base;
            return lowerEdge + dim.interval > x;
        };
        // With a zero or negative width the upper edges never rise, so if bin 1's is not above x,
        // none is.
        if (!(dim.interval > 0)) {
            bin = int32_t(above(1) ? 1 : count + 1);
            return 1;
        }
        // The value count + 1 stands for no match. With base 0, interval 10 and 5 bins, x = 25
        // tries bin 3 (30 is above), then bin 2 (20 is not), and ends at 3.
        int64_t lo = 1, hi = count + 1;
        while (lo < hi) {
            int64_t mid = lo + (hi - lo) / 2;
            if (above(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        bin = int32_t(lo);
        return 1;
    }
    BinTable& table = scd.bins[axis - 1];
    if (table.size() < size_t(count) + 1) {
        report("GetBinForCycle\n\nCould not get upper bin value for bin %ld dimension %ld",
               long(table.size()), long(axis));
        return 0;
    }
    if (table.runningMaximum.empty()) {
        // Edges 0, 10, 8, 20 give the maxima 10, 10, 20, so x = 12 lands in bin 3.
        float running = -std::numeric_limits<float>::infinity();
        for (size_t b = 1; b < table.size(); ++b) {
            if (table.edges[b] > running)
                running = table.edges[b];
            table.runningMaximum.push_back(running);
        }
    }
    auto end = table.runningMaximum.begin() + count;
    auto it = std::upper_bound(table.runningMaximum.begin(), end, x);
    bin = it == end ? int32_t(count + 1) : int32_t(it - table.runningMaximum.begin()) + 1;
    return 1;
}

// At most two axes are searched; with a single bin axis the second bin stays 0.
int32_t QufFile::GetBinForCycle(FCD& fcd, const float cycle[2], std::array<int32_t, 2>& bins) {
    bins = {0, 0};
    int32_t axes = std::min(fcd.scd->header.numDimensions - 1, 2);
    for (int32_t axis = 1; axis <= axes; ++axis)
        if (!findBin(fcd, axis, cycle[axis - 1], bins[axis - 1]))
            return 0;
    return 1;
}

} // namespace quf
