// The value range that output channels record, over blocks of values.
#pragma once

#include <cstddef>
#include <cstring>
#include <limits>

namespace morvath {

// The range of values[0 .. n) merged into low and high exactly as the rule
// "greater than the largest so far" taken value by value gives it (NaN never
// enters), with running extremes in vector lanes so that the comparisons do
// not wait for each other. Equal values differ only in the sign of zero, so a
// result of zero, whose sign depends on which came first, is found again in
// order.
template <typename T>
inline void MergeRange(const T* values, std::size_t n, double& low, double& high) {
    typedef T Lanes __attribute__((vector_size(16)));
    constexpr std::size_t kWidth = sizeof(Lanes) / sizeof(T);
    Lanes lo[2], hi[2];
    for (std::size_t j = 0; j < kWidth; ++j)
        for (int r = 0; r < 2; ++r) {
            lo[r][j] = std::numeric_limits<T>::infinity();
            hi[r][j] = -std::numeric_limits<T>::infinity();
        }
    std::size_t i = 0;
    for (; i + 2 * kWidth <= n; i += 2 * kWidth)
        for (int r = 0; r < 2; ++r) {
            Lanes v;
            std::memcpy(&v, values + i + r * kWidth, sizeof v);
            hi[r] = v > hi[r] ? v : hi[r];
            lo[r] = v < lo[r] ? v : lo[r];
        }
    double newHigh = high, newLow = low;
    for (; i < n; ++i) {
        if (values[i] > newHigh)
            newHigh = values[i];
        if (values[i] < newLow)
            newLow = values[i];
    }
    for (std::size_t j = 0; j < kWidth; ++j)
        for (int r = 0; r < 2; ++r) {
            if (hi[r][j] > newHigh)
                newHigh = hi[r][j];
            if (lo[r][j] < newLow)
                newLow = lo[r][j];
        }
    if (newHigh == 0.0 && newHigh != high) {
        newHigh = high;
        for (std::size_t k = 0; k < n; ++k)
            if (values[k] > newHigh)
                newHigh = values[k];
    }
    if (newLow == 0.0 && newLow != low) {
        newLow = low;
        for (std::size_t k = 0; k < n; ++k)
            if (values[k] < newLow)
                newLow = values[k];
    }
    high = newHigh;
    low = newLow;
}

} // namespace morvath
