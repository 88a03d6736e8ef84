// Frequency-domain factors by which spectrum channels multiply their lines:
// integration, differentiation and the A, B and C sound-level weightings.
// Lines are f[k] = f0 + k * df, k = 0 .. n-1, in Hz.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace morvath {

using Complex = std::complex<double>;
using ComplexVector = std::vector<Complex>;

// j * 2pi * g[k]; leading lines whose frequency is not positive use df, so a
// DC line is never a zero factor.
ComplexVector DifferentiationVector(uint32_t n, double f0, double df);
// 1 / (j * 2pi * g[k]), with g as above.
ComplexVector IntegrationVector(uint32_t n, double f0, double df);
// Magnitude of the weighting curve: code 1 A, 2 B, 3 C; other codes all ones.
std::vector<double> WeightingVector(int32_t code, uint32_t n, double f0, double df);

} // namespace morvath
