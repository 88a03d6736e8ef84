// The inverse of the FFT analysis: the time record whose spectrum a channel
// of lines 0 .. n/2 holds. The FFT analysis writes line k as X[k] / (n/2),
// X the unnormalised transform of the n-point record, so the record comes
// back as n/2 times the normalised inverse.
#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include <tzmath/fft.h>

namespace kelo_analysis {

// The record length a spectrum of `lines` lines stands for: 2 (lines - 1),
// as for an even record (the transform of an odd one has as many lines, and
// its last sample cannot be told from them). 0 below two lines.
std::size_t inverseFftLength(std::size_t lines);

// The record of inverseFftLength(lines.size()) samples, held by fft until its
// next inverse transform.
std::span<const double> inverseFft(tzmath::ComplexFft& fft, const tzmath::ComplexVector& lines);

} // namespace kelo_analysis
