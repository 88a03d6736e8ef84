/*
 * Integer helpers: common divisor and multiple, the nearest lower length with small prime factors,
 * and a fraction for a real number. Apart from LeastCommonMultiple, which uses the divisor, they
 * are independent and keep no state.
 */
#include "integer_math.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace morvath {

// Euclid's algorithm on the absolute values: 48 and 18 leave 12, then 6, then 0, giving 6. Two
// zeros give 0.
uint32_t GreatestCommonDivisor(int64_t a, int64_t b) {
    uint64_t x = static_cast<uint64_t>(a < 0 ? -a : a);
    uint64_t y = static_cast<uint64_t>(b < 0 ? -b : b);
    while (y != 0) {
        uint64_t r = x % y;
        x = y;
        y = r;
    }
    return static_cast<uint32_t>(x);
}

uint64_t LeastCommonMultiple(uint32_t a, uint32_t b) {
    uint32_t g = GreatestCommonDivisor(a, b);
    // The divisor is 0 only when both numbers are 0; returning here avoids dividing by it.
    if (g == 0)
        return 0;
    return static_cast<uint64_t>(a) / g * b;
}

uint32_t LargestSmoothAtMost(uint32_t n) {
    static constexpr std::array<uint32_t, 10> kPrimes{2, 3, 5, 7, 11, 13, 17, 19, 23, 29};
    const uint32_t largest = kPrimes.back();
    if (n <= largest)
        return n;
    // Searches downwards, so 31 gives 30. It ends at 30 = 2 * 3 * 5 at the latest.
    for (uint32_t i = n; i > largest; --i) {
        uint32_t d = i;
        for (auto p = kPrimes.rbegin(); p != kPrimes.rend(); ++p) {
            while (d % *p == 0) {
                d /= *p;
                // Once the cofactor is below 29 all its factors are in the table.
                if (d < largest)
                    return i;
            }
        }
    }
    return n;
}

// Expects x >= 0. For 2.5 the convergents are 2/1 and 5/2; with maxDenominator 1 the result stays
// 2/1.
Fraction SimplestFraction(double x, uint64_t maxDenominator) {
    // Convergents h/k of the continued fraction of x.
    uint64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    double rest = x;
    const double tolerance = 8.0 * DBL_EPSILON * x;
    for (int step = 0; step < 64; ++step) {
        const double whole = std::floor(rest);
        if (whole > 9.0e15)
            break;
        const uint64_t a = static_cast<uint64_t>(whole);
        const uint64_t h2 = a * h1 + h0, k2 = a * k1 + k0;
        if (k2 > maxDenominator)
            break;
        h0 = h1, h1 = h2, k0 = k1, k1 = k2;
        // Stopping when rest is whole also keeps the reciprocal below from dividing by zero.
        if (std::abs(static_cast<double>(h1) / static_cast<double>(k1) - x) <= tolerance ||
            rest == whole)
            break;
        rest = 1.0 / (rest - whole);
    }
    // No convergent was accepted, because x is huge or maxDenominator is 0, so x is rounded to an
    // integer.
    if (k1 == 0)
        return {static_cast<uint64_t>(std::llround(x)), 1};
    return {h1, k1};
}

} // namespace morvath
