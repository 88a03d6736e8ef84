// The bin layout of one histogram axis: slot 0 is the underflow bin, 1..N the
// bins, N + 1 the overflow bin. Slot k covers [E(k-1), E(k)). Counting and the
// bin limits written to a header use the same edges, so a value that sits on a
// limit shown in the header is counted in the bin that the header says.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace timedomain {

// The largest number of bins of an axis (258 slots with under- and overflow).
inline constexpr int32_t kMaxBins = 256;

// Edge E(k-1) of slot k of N equal-width bins between L and U, starting at S.
double linearBinEdge(int32_t k, double lower, double upper, int32_t numBins, double start);
// Edge E(k-1) of slot k of user-defined bins: uppers[0..numEdges-1] are u0..uN.
double userBinEdge(int32_t k, int32_t numEdges, const double* uppers, double start);
// The slot of x: 0 below S, k when E(k-1) <= x < E(k), N + 1 from E(N) upward.
int32_t linearBinIndex(double x, double lower, double upper, int32_t numBins, double start);
int32_t userBinIndex(double x, int32_t numEdges, const double* uppers, double start);

// The slot search of an axis as plain values: counting loops copy it into
// locals, so that its fields stay in registers while the counts are stored.
struct BinLookup {
    const double* bound = nullptr; // bound[k] is E(k - 1); -infinity and +infinity at the ends
    int32_t edgeCount = 0;         // E(0) .. E(N)
    // Equal-width axes find a value's slot by arithmetic first; zero otherwise.
    double inverseWidth = 0;
    double lastGuess = 0; // N: the largest (x - E(0)) / width worth converting

    // The number of edges at or below x: its slot.
    int32_t index(double x) const {
        // x - x is 0 for finite x only: infinities and NaN (below no edge, so
        // in the overflow slot) take the search.
        if (inverseWidth > 0 && x - x == 0) {
            // A guess from the width, then moved until the stored edges agree,
            // so the slot is the one the header's edges give whatever the
            // rounding. Truncation is a floor from -1 upward; a guess one too
            // high for x just below the first edge is moved down. The
            // infinite bounds at both ends stop the moves.
            double t = (x - bound[1]) * inverseWidth;
            t = t < -1.0 ? -1.0 : t;
            t = t > lastGuess ? lastGuess : t;
            auto k = static_cast<int32_t>(t) + 1;
            while (x < bound[k])
                --k;
            while (x >= bound[k + 1])
                ++k;
            return k;
        }
        return searchedIndex(x);
    }

    // index(x), trying the slot hint first: a sampled signal mostly stays in
    // the slot of the previous value, and two comparisons with that slot's
    // limits settle it (a NaN fails both). Only for equal widths, whose edges
    // are in order, so that the test is the slot's definition.
    int32_t indexFrom(int32_t hint, double x) const {
        if (inverseWidth > 0 && x >= bound[hint] && x < bound[hint + 1])
            return hint;
        return index(x);
    }

    int32_t searchedIndex(double x) const;
};

class BinAxis {
  public:
    BinAxis() = default;
    static BinAxis linear(double lower, double upper, int32_t numBins, double start);
    static BinAxis userDefined(const std::vector<double>& uppers, double start);

    int32_t numBins() const { return static_cast<int32_t>(bounds_.size()) - 3; }
    int32_t slotCount() const { return numBins() + 2; }
    // E(k) for k = 0..N.
    double edge(int32_t k) const { return bounds_[k + 1]; }
    BinLookup lookup() const {
        return {bounds_.data(), static_cast<int32_t>(bounds_.size()) - 2, inverseWidth_,
                lastGuess_};
    }
    // The number of edges at or below x: its slot.
    int32_t index(double x) const { return lookup().index(x); }
    // index(x), trying the slot of the previous value first (see BinLookup).
    int32_t indexFrom(int32_t hint, double x) const { return lookup().indexFrom(hint, x); }
    // ++counts[index(x)] for each of the count values.
    void countValues(const float* values, int32_t count, int32_t* counts) const;

  private:
    explicit BinAxis(const std::vector<double>& edges);

    // -infinity, E(0) .. E(N), +infinity.
    std::vector<double> bounds_{-kInfinity, 0.0, kInfinity};
    // Equal-width axes find a value's slot by arithmetic first; zero otherwise.
    double inverseWidth_ = 0;
    double lastGuess_ = 0; // N: the largest (x - E(0)) / width worth converting
    static constexpr double kInfinity = std::numeric_limits<double>::infinity();
};

} // namespace timedomain
