#include "cycle_matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace timedomain {

MatrixType matrixTypeFromName(std::string_view name) {
    if (name == "RangeOnly")
        return MatrixType::RangeOnly;
    if (name == "RangeMean")
        return MatrixType::RangeMean;
    return MatrixType::ToFrom;
}

CycleCoordinates cycleCoordinates(MatrixType type, double earlier, double later) {
    switch (type) {
    case MatrixType::RangeMean:
        return {std::fabs(earlier - later), (earlier + later) / 2};
    case MatrixType::ToFrom:
        return {earlier, later};
    case MatrixType::RangeOnly:
        break;
    }
    return {std::fabs(earlier - later), 0};
}

namespace {

BinAxis axisFrom(const MatrixBins& bins, double start) {
    if (bins.userDefined)
        return BinAxis::userDefined(bins.binUppers, start);
    return BinAxis::linear(bins.lowerBound, bins.upperBound, bins.numBins, start);
}

} // namespace

BinAxis firstAxis(MatrixType type, const MatrixBins& bins) {
    return axisFrom(bins, type == MatrixType::ToFrom ? bins.lowerBound : 0.0);
}

BinAxis secondAxis(const MatrixBins& bins) {
    return axisFrom(bins, bins.lowerBound);
}

CycleMatrix::CycleMatrix(MatrixType type, const MatrixBins& bins)
    : type_(type), first_(firstAxis(type, bins)), second_(secondAxis(bins)),
      counts_(static_cast<size_t>(first_.slotCount()) * rowCount(), 0) {}

void CycleMatrix::add(double earlier, double later) {
    CycleCoordinates c = cycleCoordinates(type_, earlier, later);
    int32_t column = first_.index(c.first);
    int32_t row = kind() == 2 ? 0 : second_.index(c.second);
    ++counts_[static_cast<size_t>(row) * first_.slotCount() + column];
}

namespace {

// The slot of one axis that the last pair fell in, with its limits held in
// registers. Only equal-width axes keep limits (their edges are in order, so
// the test is the slot's definition); on other axes holds is always false
// and every value is searched.
struct CurrentSlot {
    BinLookup search;
    int32_t slot = 0;
    double lower = kNever;
    double upper = -kNever;

    explicit CurrentSlot(const BinLookup& lookup) : search(lookup) { moveTo(slot); }
    // A NaN is held by no slot.
    bool holds(double x) const { return (x >= lower) & (x < upper); }
    void find(double x) { moveTo(search.index(x)); }
    void moveTo(int32_t k) {
        slot = k;
        if (search.inverseWidth > 0) {
            lower = search.bound[k];
            upper = search.bound[k + 1];
        }
    }
    static constexpr double kNever = std::numeric_limits<double>::infinity();
};

// One loop per type, so the coordinates and the row need no test per pair.
// pairAt(i) gives pair i, in order.
template <MatrixType type, typename PairAt>
void addPairs(const BinAxis& first, const BinAxis& second, int32_t* counts, size_t count,
              PairAt pairAt) {
    const auto stride = static_cast<size_t>(first.slotCount());
    // Consecutive cycles of a signal mostly share their slots: a pair in the
    // slots of the pair before costs four comparisons, and a run of pairs in
    // one slot is added at once, as increments of one counter back to back
    // would each wait for the store before.
    CurrentSlot column(first.lookup());
    CurrentSlot row(second.lookup());
    if (type == MatrixType::RangeOnly)
        row.moveTo(0);
    size_t slot = static_cast<size_t>(row.slot) * stride + column.slot;
    int32_t run = 0;
    for (size_t i = 0; i < count; ++i) {
        const CyclePair pair = pairAt(i);
        const CycleCoordinates c = cycleCoordinates(type, pair.earlier, pair.later);
        const bool inColumn = column.holds(c.first);
        const bool inRow = type == MatrixType::RangeOnly || row.holds(c.second);
        if (inColumn & inRow) {
            ++run;
            continue;
        }
        if (!inColumn)
            column.find(c.first);
        if (!inRow)
            row.find(c.second);
        const size_t here = static_cast<size_t>(row.slot) * stride + column.slot;
        if (here != slot) {
            counts[slot] += run;
            slot = here;
            run = 0;
        }
        ++run;
    }
    counts[slot] += run;
}

template <typename PairAt>
void addPairsOfType(MatrixType type, const BinAxis& first, const BinAxis& second, int32_t* counts,
                    size_t count, PairAt pairAt) {
    switch (type) {
    case MatrixType::RangeOnly:
        return addPairs<MatrixType::RangeOnly>(first, second, counts, count, pairAt);
    case MatrixType::RangeMean:
        return addPairs<MatrixType::RangeMean>(first, second, counts, count, pairAt);
    case MatrixType::ToFrom:
        return addPairs<MatrixType::ToFrom>(first, second, counts, count, pairAt);
    }
}

} // namespace

void CycleMatrix::addAll(const CyclePair* pairs, size_t count) {
    addPairsOfType(type_, first_, second_, counts_.data(), count,
                   [pairs](size_t i) { return pairs[i]; });
}

void CycleMatrix::addConsecutive(double before, const Reversal* reversals, size_t count) {
    addPairsOfType(type_, first_, second_, counts_.data(), count, [before, reversals](size_t i) {
        return CyclePair{i == 0 ? before : reversals[i - 1].value, reversals[i].value};
    });
}

void CycleMatrix::clear() {
    std::fill(counts_.begin(), counts_.end(), 0);
}

int64_t CycleMatrix::total() const {
    return std::accumulate(counts_.begin(), counts_.end(), int64_t{0});
}

} // namespace timedomain
