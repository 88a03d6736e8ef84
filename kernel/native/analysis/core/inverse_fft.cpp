#include "inverse_fft.h"

namespace kelo_analysis {

std::size_t inverseFftLength(std::size_t lines) {
    return lines < 2 ? 0 : 2 * (lines - 1);
}

std::span<const double> inverseFft(tzmath::ComplexFft& fft, const tzmath::ComplexVector& lines) {
    const std::size_t n = inverseFftLength(lines.size());
    // (n/2) / n: the lines' amplitude scale undone and the inverse normalised.
    return n ? fft.inverseHalf(lines, n, 0.5) : std::span<const double>();
}

} // namespace kelo_analysis
