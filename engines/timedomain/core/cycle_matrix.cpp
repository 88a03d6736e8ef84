#include "cycle_matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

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

#if defined(__SSE2__)
// The limits of the current slots in both lanes.
struct HeldLimits {
    __m128d columnLower, columnUpper, rowLower, rowUpper;

    HeldLimits(const CurrentSlot& column, const CurrentSlot& row)
        : columnLower(_mm_set1_pd(column.lower)), columnUpper(_mm_set1_pd(column.upper)),
          rowLower(_mm_set1_pd(row.lower)), rowUpper(_mm_set1_pd(row.upper)) {}

    // Whether the coordinates of both pairs lie in these slots, computed as
    // cycleCoordinates does: |a - b| clears the sign bit, and (a + b) * 0.5
    // is (a + b) / 2 exactly.
    template <MatrixType type> bool bothHeld(const CyclePair& p0, const CyclePair& p1) const {
        const __m128d earlier = _mm_set_pd(p1.earlier, p0.earlier);
        const __m128d later = _mm_set_pd(p1.later, p0.later);
        __m128d first = earlier;
        __m128d second = later;
        if constexpr (type != MatrixType::ToFrom) {
            first = _mm_andnot_pd(_mm_set1_pd(-0.0), _mm_sub_pd(earlier, later));
            second = _mm_mul_pd(_mm_add_pd(earlier, later), _mm_set1_pd(0.5));
        }
        __m128d held =
            _mm_and_pd(_mm_cmpge_pd(first, columnLower), _mm_cmplt_pd(first, columnUpper));
        if constexpr (type != MatrixType::RangeOnly)
            held = _mm_and_pd(
                held, _mm_and_pd(_mm_cmpge_pd(second, rowLower), _mm_cmplt_pd(second, rowUpper)));
        return _mm_movemask_pd(held) == 3;
    }
};
#endif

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
    auto addOne = [&](const CyclePair& pair) {
        const CycleCoordinates c = cycleCoordinates(type, pair.earlier, pair.later);
        const bool inColumn = column.holds(c.first);
        const bool inRow = type == MatrixType::RangeOnly || row.holds(c.second);
        if (inColumn & inRow) {
            ++run;
            return;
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
    };
    size_t i = 0;
#if defined(__SSE2__)
    // Two pairs at a time while both stay in the slots of the pair before.
    HeldLimits limits(column, row);
    for (; i + 2 <= count; i += 2) {
        const CyclePair p0 = pairAt(i);
        const CyclePair p1 = pairAt(i + 1);
        if (limits.bothHeld<type>(p0, p1)) {
            run += 2;
            continue;
        }
        addOne(p0);
        addOne(p1);
        limits = HeldLimits(column, row);
    }
#endif
    for (; i < count; ++i)
        addOne(pairAt(i));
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
