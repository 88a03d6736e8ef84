#include "cycle_matrix.h"

#include <algorithm>
#include <cmath>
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

// One loop per type, so the coordinates and the row need no test per pair.
template <MatrixType type>
void addPairs(const BinAxis& first, const BinAxis& second, int32_t* counts, const CyclePair* pairs,
              size_t count) {
    const auto stride = static_cast<size_t>(first.slotCount());
    // Consecutive cycles of a signal mostly share their slots: each axis
    // tries the previous slot first.
    int32_t column = 0;
    int32_t row = 0;
    for (size_t i = 0; i < count; ++i) {
        const CycleCoordinates c = cycleCoordinates(type, pairs[i].earlier, pairs[i].later);
        column = first.indexFrom(column, c.first);
        if (type != MatrixType::RangeOnly)
            row = second.indexFrom(row, c.second);
        ++counts[static_cast<size_t>(row) * stride + column];
    }
}

} // namespace

void CycleMatrix::addAll(const CyclePair* pairs, size_t count) {
    switch (type_) {
    case MatrixType::RangeOnly:
        return addPairs<MatrixType::RangeOnly>(first_, second_, counts_.data(), pairs, count);
    case MatrixType::RangeMean:
        return addPairs<MatrixType::RangeMean>(first_, second_, counts_.data(), pairs, count);
    case MatrixType::ToFrom:
        return addPairs<MatrixType::ToFrom>(first_, second_, counts_.data(), pairs, count);
    }
}

void CycleMatrix::clear() {
    std::fill(counts_.begin(), counts_.end(), 0);
}

int64_t CycleMatrix::total() const {
    return std::accumulate(counts_.begin(), counts_.end(), int64_t{0});
}

} // namespace timedomain
