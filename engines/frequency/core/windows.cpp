/*
 * Computes window coefficients as cosine sums, one function per shape, with MakeWindow choosing
 * the shape from a code. An n of 0 gives an empty vector.
 */
#include "windows.h"

#include "codes.h"

#include <cmath>
#include <numbers>

namespace morvath {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

} // namespace

std::vector<double> UniformWindow(uint32_t n) {
    return std::vector<double>(n, 1.0);
}

// The angles are built as a running sum, not as k * step, so the coefficients
// match the original tables to the last bit of their rounding pattern.
std::vector<double> HanningWindow(uint32_t n) {
    std::vector<double> w(n);
    // For N = 3 the step is pi/2 and the coefficients are 1, 2, 1. Their sum is N + 1, as the
    // cosines add up to -1.
    const double step = kTwoPi / static_cast<double>(static_cast<uint32_t>(n + 1));
    double angle = step;
    for (uint32_t k = 0; k < n; ++k) {
        w[k] = 1.0 - std::cos(angle);
        angle += step;
    }
    return w;
}

std::vector<double> HammingWindow(uint32_t n) {
    std::vector<double> w(n);
    // N = 5 gives 0.142496, 1, 1.857504, 1, 0.142496. For N = 1 the divisor is 0, but the single
    // coefficient uses the starting angle before the step is added.
    const double step = kTwoPi / static_cast<double>(static_cast<uint32_t>(n - 1));
    double angle = 0.0;
    for (uint32_t k = 0; k < n; ++k) {
        w[k] = 1.0 - 2.0 * 0.428752 * std::cos(angle);
        angle += step;
    }
    return w;
}

std::vector<double> FlatTopWindow(uint32_t n) {
    static constexpr double kA[4] = {0.9994484, 0.955728, 0.539289, 0.091581};
    std::vector<double> w(n, kA[0]);
    const double denominator = static_cast<double>(static_cast<uint32_t>(n - 1));
    for (int p = 1; p <= 3; ++p) {
        const double step = kTwoPi * p / denominator;
        // Starting at p * pi puts the peak in the middle: for N = 5 and k = 2 each angle is 2p *
        // pi, so all cosines are 1 and the terms add up to 4.1726444.
        double angle = p * std::numbers::pi;
        for (uint32_t k = 0; k < n; ++k) {
            w[k] += 2.0 * kA[p] * std::cos(angle);
            angle += step;
        }
    }
    return w;
}

std::vector<double> MakeWindow(int32_t code, uint32_t n) {
    switch (code) {
    case kHanning:
        return HanningWindow(n);
    case kHamming:
        return HammingWindow(n);
    case kFlatTop:
        return FlatTopWindow(n);
    default:
        return UniformWindow(n);
    }
}

} // namespace morvath
