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

struct Fraction {
    uint64_t numerator;
    uint64_t denominator;
};
// The fraction of smallest denominator (at most maxDenominator) that lies
// within a few units in the last place of x > 0, found by continued
// fractions; the closest convergent within the bound when none does. A ratio
// of two sample rates such as 1370 / 1000 gives back 137 / 100.
Fraction SimplestFraction(double x, uint64_t maxDenominator);

} // namespace morvath
