// Counting ranges or cycles into a one- or two-dimensional histogram: range
// only, range and mean, or from and to.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "bins.h"
#include "reversal_detector.h"

namespace timedomain {

enum class MatrixType { RangeOnly, RangeMean, ToFrom };

// Compared case-sensitively; any text but the first two names is ToFrom.
MatrixType matrixTypeFromName(std::string_view name);

struct CycleCoordinates {
    double first = 0;  // Dimensions[0]: range, or the value the cycle comes from
    double second = 0; // Dimensions[1]: mean, or the value it goes to (none for RangeOnly)
};

// A closed cycle or a range: its two reversal values in time order.
struct CyclePair {
    double earlier = 0;
    double later = 0;
};

// earlier and later are the two reversal values in time order.
CycleCoordinates cycleCoordinates(MatrixType type, double earlier, double later);

// The axes of a matrix from its bin parameters. The range axis starts at 0,
// the from, to and mean axes at the lower bound.
struct MatrixBins {
    bool userDefined = false;
    double lowerBound = 0;
    double upperBound = 0;
    int32_t numBins = 0;
    std::vector<double> binUppers; // u0..uN when userDefined
};
BinAxis firstAxis(MatrixType type, const MatrixBins& bins);
BinAxis secondAxis(const MatrixBins& bins);

class CycleMatrix {
  public:
    CycleMatrix(MatrixType type, const MatrixBins& bins);

    MatrixType type() const { return type_; }
    // Dimensions of the output channel, counts included: 2 for RangeOnly, else 3.
    int32_t kind() const { return type_ == MatrixType::RangeOnly ? 2 : 3; }
    const BinAxis& first() const { return first_; }
    const BinAxis& second() const { return second_; }
    // Slots of the second axis that hold counts: 1 (row 0) for RangeOnly.
    int32_t rowCount() const { return kind() == 2 ? 1 : second_.slotCount(); }

    void add(double earlier, double later);
    // The same counts as add of each pair, in one loop per matrix type.
    void addAll(const CyclePair* pairs, size_t count);
    // The same counts as add(before, r[0]), add(r[0], r[1]) ... of the values
    // of count reversals: the ranges between consecutive reversals.
    void addConsecutive(double before, const Reversal* reversals, size_t count);
    void clear();
    // column: slot of the first coordinate, row: slot of the second.
    int32_t count(int32_t column, int32_t row) const {
        return counts_[static_cast<size_t>(row) * first_.slotCount() + column];
    }
    int64_t total() const;

  private:
    MatrixType type_;
    BinAxis first_;
    BinAxis second_;
    std::vector<int32_t> counts_;
};

// Counts every range between consecutive reversals, carrying the last
// reversal of one block into the next.
class ReversalPairCounter {
  public:
    explicit ReversalPairCounter(CycleMatrix& matrix) : matrix_(matrix) {}
    // reversals: contiguous (a vector or span of Reversal).
    template <typename Reversals> void add(const Reversals& reversals) {
        const Reversal* r = reversals.data();
        size_t n = reversals.size();
        if (n == 0)
            return;
        // Without a last reversal the first one only starts a range.
        if (!hasLast_) {
            last_ = r->value;
            hasLast_ = true;
            ++r;
            --n;
        }
        matrix_.addConsecutive(last_, r, n);
        if (n > 0)
            last_ = r[n - 1].value;
    }

  private:
    CycleMatrix& matrix_;
    bool hasLast_ = false;
    double last_ = 0;
};

} // namespace timedomain
