/*
 * Builds the per-line factors for a spectrum whose lines start at f0 and step by df.
 * Differentiation and integration share one frequency list whose leading non-positive entries are
 * replaced, so for a positive df their factors are finite and reciprocal to each other. The
 * sound-level weighting works on the unaltered list instead and patches a zero weight afterwards.
 */
#include "weighting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morvath {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

std::vector<double> Frequencies(uint32_t n, double f0, double df) {
    std::vector<double> f(n);
    double value = f0;
    for (uint32_t k = 0; k < n; ++k) {
        f[k] = value;
        value += df;
    }
    return f;
}

// The scan stops at the first positive line, so it relies on a positive df making the list ascend.
// With f0 = -1, df = 0.5, n = 5 the list -1, -0.5, 0, 0.5, 1 becomes 0.5, 0.5, 0.5, 0.5, 1.
std::vector<double> PositiveFrequencies(uint32_t n, double f0, double df) {
    std::vector<double> g = Frequencies(n, f0, df);
    for (double& value : g) {
        if (value > 0.0)
            break;
        value = df;
    }
    return g;
}

} // namespace

ComplexVector DifferentiationVector(uint32_t n, double f0, double df) {
    ComplexVector d(n);
    std::vector<double> g = PositiveFrequencies(n, f0, df);
    for (uint32_t k = 0; k < n; ++k)
        d[k] = Complex(0.0, g[k]) * kTwoPi;
    return d;
}

ComplexVector IntegrationVector(uint32_t n, double f0, double df) {
    ComplexVector v(n);
    std::vector<double> g = PositiveFrequencies(n, f0, df);
    for (uint32_t k = 0; k < n; ++k)
        v[k] = Complex(1.0, 0.0) / (Complex(0.0, g[k]) * kTwoPi);
    return v;
}

std::vector<double> WeightingVector(int32_t code, uint32_t n, double f0, double df) {
    if (code < 1 || code > 3)
        return std::vector<double>(n, 1.0);
    // The constants f1 to f5 are in Hz, so s is j * f without a factor 2 pi. K, gA and gB bring
    // each curve to about 1 at 1000 Hz.
    constexpr double K = 149762512.0, gA = 1.249935598, gB = 1.012481605;
    constexpr double f1 = 20.598997, f2 = 107.65265, f3 = 737.86225, f4 = 12194.22, f5 = 158.48932;
    std::vector<double> f = Frequencies(n, f0, df);
    std::vector<double> w(n);
    for (uint32_t k = 0; k < n; ++k) {
        const Complex s(0.0, f[k]);
        const Complex low = std::pow(s + f1, 2.0);
        const Complex high = std::pow(s + f4, 2.0);
        Complex value;
        if (code == 1)
            value = K * gA * std::pow(s, 4.0) / (low * high * (s + f2) * (s + f3));
        else if (code == 2)
            value = K * gB * std::pow(s, 3.0) / (low * high * (s + f5));
        else
            value = K * std::pow(s, 2.0) / (low * high);
        w[k] = std::abs(value);
    }
    // A line at 0 Hz has weight 0, which would blank it in a log plot: it takes
    // the next line's weight (only the first minimum is patched).
    if (n > 1) {
        // The n > 1 guard also keeps an empty vector from being dereferenced here. A zero on the
        // last line stays, having no next line.
        auto minimum = std::min_element(w.begin(), w.end());
        if (*minimum == 0.0 && minimum + 1 != w.end())
            *minimum = *(minimum + 1);
    }
    return w;
}

} // namespace morvath
