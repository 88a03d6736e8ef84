/*
 * Designs a linear-phase FIR filter by the window method and runs it over data block by block.
 * Design fills b_ with symmetric taps scaled to gain 1 at one pass-band frequency. FilterBlock
 * swallows the filter's delay at the start, and Flush feeds zeros to bring out the end. The filter
 * state and pendingDelay_ carry over between calls, so blocks must come in sequence.
 */
#include "fir_filter.h"

#include "windows.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morvath {

bool FirFilter::Design() {
    const double saved1 = cutoff1_, saved2 = cutoff2_;
    if (!CheckCutoffs()) {
        cutoff1_ = saved1;
        cutoff2_ = saved2;
        return false;
    }
    a_.assign(1, 1.0);
    uint32_t length = order_ + 1;
    uint32_t odd = length % 2;
    const bool stopAtNyquist = passType_ == 1 || passType_ == 3;
    if (stopAtNyquist && odd == 0) {
        ++length;
        ++order_;
        odd = 1;
    }
    b_.assign(length, 0.0);
    const std::vector<double> w = MakeWindow(window_, length);
    const double f1 = cutoff1_ / 2.0, f2 = cutoff2_ / 2.0;
    const bool band = passType_ == 2 || passType_ == 3;
    const double bw = f2 - f1, fc = f1;
    const uint32_t half = length / 2;
    // Half of the symmetric response, outwards from the centre: x = 1, 2, ... for an odd length,
    // 0.5, 1.5, ... for an even one. Five taps become h[1], h[0], centre, h[0], h[1].
    std::vector<double> h(half);
    for (uint32_t j = 0; j < half; ++j) {
        const double x = j + odd + 0.5 * (1.0 - odd);
        const double c = std::numbers::pi * x;
        h[j] = band ? 2.0 * std::sin(bw * c) * std::cos((f1 + f2) * c) / c
                    : std::sin(2.0 * fc * c) / c;
    }
    // The centre tap is the limit of the response at x = 0, where the formula for h would divide
    // by zero.
    double centre = 2.0 * fc;
    double sign = 1.0;
    if (passType_ == 1) {
        centre = 1.0 - 2.0 * fc;
        sign = -1.0;
    } else if (passType_ == 2) {
        centre = 2.0 * bw;
    } else if (passType_ == 3) {
        centre = 1.0 - 2.0 * bw;
        sign = -1.0;
    }
    for (uint32_t k = 0; k < half; ++k)
        b_[k] = sign * h[half - 1 - k];
    for (uint32_t j = 0; j < half; ++j)
        b_[half + odd + j] = sign * h[j];
    if (odd)
        b_[half] = centre;
    for (uint32_t k = 0; k < length; ++k)
        b_[k] *= w[k];

    // Measured where the filter passes: Nyquist for high-pass, mid-band for band-pass, zero
    // frequency otherwise.
    double gain;
    if (passType_ == 1)
        gain = std::abs(PolyVal(b_, -1.0));
    else if (passType_ == 2)
        gain = std::abs(PolyValComplex(b_, std::exp(Complex(0.0, std::numbers::pi * (f1 + f2)))));
    else {
        gain = 0.0;
        for (double v : b_)
            gain += v;
    }
    for (double& v : b_)
        v /= gain;
    return true;
}

std::vector<double> FirFilter::FilterBlock(const std::vector<double>& x) {
    if (x.empty())
        return {};
    if (NeedsPrepare()) {
        Prepare();
        pendingDelay_ = (b_.size() - 1) / 2;
    }
    // A first block shorter than the delay is swallowed whole and the rest of
    // the delay comes out of the next blocks: nothing is read past the block.
    const std::size_t skip = std::min(pendingDelay_, x.size());
    for (std::size_t i = 0; i < skip; ++i)
        Step(x[i]);
    pendingDelay_ -= skip;
    std::vector<double> rest(x.begin() + static_cast<std::ptrdiff_t>(skip), x.end());
    return DigitalFilter::FilterBlock(rest);
}

// The block arrives and returns in channel order but is filtered from its end, so successive calls
// must walk from the channel's end to its start.
std::vector<double> FirFilter::FilterBlockReversed(const std::vector<double>& x) {
    std::vector<double> y = FilterBlock(std::vector<double>(x.rbegin(), x.rend()));
    std::reverse(y.begin(), y.end());
    return y;
}

std::vector<double> FirFilter::Flush() {
    if (Flushed())
        return {};
    SetFlushed();
    return FilterBlock(std::vector<double>(b_.size() / 2, 0.0));
}

} // namespace morvath
