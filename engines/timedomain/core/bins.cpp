#include "bins.h"

#include <algorithm>
#include <cmath>

namespace timedomain {

namespace {

// The smallest slot k in [0, N + 1] with x < E(k) (E(N + 1) = +infinity), by
// bisection over the same edge function the header uses.
template <typename EdgeOfSlot> int32_t slotOf(double x, int32_t numBins, EdgeOfSlot edgeOfSlot) {
    int32_t low = 0;
    int32_t high = numBins + 1;
    while (low < high) {
        int32_t middle = low + (high - low) / 2;
        // edgeOfSlot(middle + 1) is E(middle).
        if (x < edgeOfSlot(middle + 1))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

} // namespace

double linearBinEdge(int32_t k, double lower, double upper, int32_t numBins, double start) {
    return (upper - lower) / numBins * (k - 1) + start;
}

double userBinEdge(int32_t k, int32_t numEdges, const double* uppers, double start) {
    (void)numEdges;
    return start + (uppers[k - 1] - uppers[0]);
}

int32_t linearBinIndex(double x, double lower, double upper, int32_t numBins, double start) {
    return slotOf(x, numBins,
                  [&](int32_t k) { return linearBinEdge(k, lower, upper, numBins, start); });
}

int32_t userBinIndex(double x, int32_t numEdges, const double* uppers, double start) {
    return slotOf(x, numEdges - 1,
                  [&](int32_t k) { return userBinEdge(k, numEdges, uppers, start); });
}

BinAxis BinAxis::linear(double lower, double upper, int32_t numBins, double start) {
    BinAxis axis;
    axis.edges_.resize(numBins + 1);
    for (int32_t k = 0; k <= numBins; ++k)
        axis.edges_[k] = linearBinEdge(k + 1, lower, upper, numBins, start);
    if (numBins > 0 && upper > lower)
        axis.inverseWidth_ = numBins / (upper - lower);
    return axis;
}

BinAxis BinAxis::userDefined(const std::vector<double>& uppers, double start) {
    BinAxis axis;
    const auto numEdges = static_cast<int32_t>(uppers.size());
    axis.edges_.resize(numEdges);
    for (int32_t k = 0; k < numEdges; ++k)
        axis.edges_[k] = userBinEdge(k + 1, numEdges, uppers.data(), start);
    return axis;
}

int32_t BinAxis::index(double x) const {
    // The number of edges at or below x. A NaN is below no edge, so it lands
    // in the overflow slot, as in slotOf.
    const auto n = static_cast<int32_t>(edges_.size());
    if (inverseWidth_ > 0 && std::isfinite(x)) {
        // A guess from the width, then moved until the stored edges agree, so
        // the slot is the one the header's edges give whatever the rounding.
        const double guess = std::floor((x - edges_[0]) * inverseWidth_) + 1;
        auto k = static_cast<int32_t>(std::clamp(guess, 0.0, static_cast<double>(n)));
        while (k > 0 && x < edges_[k - 1])
            --k;
        while (k < n && x >= edges_[k])
            ++k;
        return k;
    }
    auto it = std::upper_bound(edges_.begin(), edges_.end(), x);
    return static_cast<int32_t>(it - edges_.begin());
}

} // namespace timedomain
