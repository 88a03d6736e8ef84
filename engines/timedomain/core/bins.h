// The bin layout of one histogram axis: slot 0 is the underflow bin, 1..N the
// bins, N + 1 the overflow bin. Slot k covers [E(k-1), E(k)). Counting and the
// bin limits written to a header use the same edges, so a value that sits on a
// limit shown in the header is counted in the bin that the header says.
#pragma once

#include <cstdint>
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

class BinAxis {
  public:
    BinAxis() = default;
    static BinAxis linear(double lower, double upper, int32_t numBins, double start);
    static BinAxis userDefined(const std::vector<double>& uppers, double start);

    int32_t numBins() const { return static_cast<int32_t>(edges_.size()) - 1; }
    int32_t slotCount() const { return numBins() + 2; }
    // E(k) for k = 0..N.
    double edge(int32_t k) const { return edges_[k]; }
    int32_t index(double x) const;

  private:
    std::vector<double> edges_{0.0};
    // Equal-width axes find a value's slot by arithmetic first; zero otherwise.
    double inverseWidth_ = 0;
};

} // namespace timedomain
