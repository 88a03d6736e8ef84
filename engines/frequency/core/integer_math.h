// Integer helpers that choose FFT lengths.
#pragma once

#include <cstdint>

namespace morvath {

// Euclid on the absolute values; gcd(a, 0) = |a|.
uint32_t GreatestCommonDivisor(int64_t a, int64_t b);
// a * b / gcd(a, b), in 64 bits so that large lengths do not wrap.
uint64_t LeastCommonMultiple(uint32_t a, uint32_t b);
// The largest m <= n whose prime factors are all at most 29 (0 -> 0, 1 -> 1).
uint32_t LargestSmoothAtMost(uint32_t n);

} // namespace morvath
