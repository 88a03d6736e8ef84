// Helpers that feed a signal to a block-wise core in pieces, so a test can
// compare a split run with the same signal in one block.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "cycle_matrix.h"

namespace timedomain::test {

// n bins of equal width from lower to upper.
inline MatrixBins linearBins(double lower, double upper, int32_t n) {
    MatrixBins bins;
    bins.lowerBound = lower;
    bins.upperBound = upper;
    bins.numBins = n;
    return bins;
}

// Block lengths that cover n samples: the given lengths in turn, repeated.
inline std::vector<int32_t> blockLengths(int32_t n, const std::vector<int32_t>& pattern) {
    std::vector<int32_t> lengths;
    for (int32_t done = 0, k = 0; done < n; ++k) {
        int32_t length = std::min(pattern[k % pattern.size()], n - done);
        lengths.push_back(length);
        done += length;
    }
    return lengths;
}

inline std::vector<float> randomWalk(int32_t n, uint32_t seed, double step = 1.0) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, step);
    std::vector<float> values(n);
    double x = 0;
    for (float& v : values) {
        x += normal(random);
        v = static_cast<float>(x);
    }
    return values;
}

} // namespace timedomain::test
