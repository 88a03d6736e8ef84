#include "bins.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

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

BinAxis::BinAxis(const std::vector<double>& edges) {
    bounds_.assign(edges.size() + 2, kInfinity);
    bounds_.front() = -kInfinity;
    std::copy(edges.begin(), edges.end(), bounds_.begin() + 1);
}

BinAxis BinAxis::linear(double lower, double upper, int32_t numBins, double start) {
    std::vector<double> edges(numBins + 1);
    for (int32_t k = 0; k <= numBins; ++k)
        edges[k] = linearBinEdge(k + 1, lower, upper, numBins, start);
    BinAxis axis(edges);
    if (numBins > 0 && upper > lower) {
        axis.inverseWidth_ = numBins / (upper - lower);
        axis.lastGuess_ = numBins;
    }
    return axis;
}

BinAxis BinAxis::userDefined(const std::vector<double>& uppers, double start) {
    const auto numEdges = static_cast<int32_t>(uppers.size());
    std::vector<double> edges(numEdges);
    for (int32_t k = 0; k < numEdges; ++k)
        edges[k] = userBinEdge(k + 1, numEdges, uppers.data(), start);
    return BinAxis(edges);
}

namespace {

// The smallest float at or above x: a float v is >= x exactly when v >= this,
// and < x exactly when v < this, so float comparisons decide a double limit.
float floatAtOrAbove(double x) {
    float f = static_cast<float>(x);
    if (static_cast<double>(f) < x)
        f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
}

} // namespace

void BinAxis::countValues(const float* values, int32_t count, int32_t* counts) const {
    // Eight sets of counters, by position modulo 8, added at the end: runs of
    // values in one slot would otherwise increment one counter back to back,
    // each increment waiting for the previous store.
    constexpr int32_t kLanes = 8;
    const int32_t slots = slotCount();
    std::vector<int32_t> lanes(static_cast<size_t>(slots) * kLanes, 0);
    int32_t* lane = lanes.data();
    const BinLookup search = lookup();
    int32_t k = 0;
    int32_t i = 0;
#if defined(__SSE2__)
    if (inverseWidth_ > 0) {
        // A sampled signal stays in one slot for long runs: four values at a
        // time are tested against the limits of the slot of the value before
        // them, and counted together when all four lie in it (a NaN never
        // does). Equal widths keep the edges in order, so the test is the
        // slot's definition.
        __m128 lower = _mm_set1_ps(floatAtOrAbove(bounds_[k]));
        __m128 upper = _mm_set1_ps(floatAtOrAbove(bounds_[k + 1]));
        for (; i + 4 <= count; i += 4) {
            const __m128 x = _mm_loadu_ps(values + i);
            const __m128 inside = _mm_and_ps(_mm_cmpge_ps(x, lower), _mm_cmplt_ps(x, upper));
            if (_mm_movemask_ps(inside) == 15) {
                lane[k * kLanes + (i / 4 & (kLanes - 1))] += 4;
                continue;
            }
            const int32_t before = k;
            for (int32_t j = i; j < i + 4; ++j) {
                k = search.indexFrom(k, values[j]);
                ++lane[k * kLanes + (j & (kLanes - 1))];
            }
            if (k != before) {
                lower = _mm_set1_ps(floatAtOrAbove(bounds_[k]));
                upper = _mm_set1_ps(floatAtOrAbove(bounds_[k + 1]));
            }
        }
    }
#endif
    for (; i < count; ++i) {
        k = search.indexFrom(k, values[i]);
        ++lane[k * kLanes + (i & (kLanes - 1))];
    }
    for (int32_t slot = 0; slot < slots; ++slot)
        for (int32_t j = 0; j < kLanes; ++j)
            counts[slot] += lane[slot * kLanes + j];
}

int32_t BinLookup::searchedIndex(double x) const {
    const double* edges = bound + 1;
    return static_cast<int32_t>(std::upper_bound(edges, edges + edgeCount, x) - edges);
}

} // namespace timedomain
