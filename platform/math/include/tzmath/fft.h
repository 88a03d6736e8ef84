// Complex discrete Fourier transform of any length over FFTW3.
//
// The transform is the unnormalised forward DFT,
//   X[k] = sum over j of x[j] * exp(-2*pi*i*j*k/N),
// for every N >= 1. Plans are made with FFTW_ESTIMATE: FFTW then picks its
// algorithm without timing runs, so the same input always gives the same bits.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace tzmath {

using Complex = std::complex<double>;
using ComplexVector = std::vector<Complex>;

class ComplexFft {
  public:
    // length 0: the plan is made for the length of the first vector given.
    explicit ComplexFft(std::size_t length = 0);
    ~ComplexFft();
    ComplexFft(const ComplexFft&) = delete;
    ComplexFft& operator=(const ComplexFft&) = delete;

    // Forward transform of x; a vector of another length re-plans for it.
    ComplexVector fourier(const ComplexVector& x);
    // Forward transform of real samples (imaginary parts 0), same result.
    ComplexVector fourier(const std::vector<double>& x);

    // Lines 0 .. N/2 of the transform of real samples (the rest mirror them),
    // through a real-input plan: about twice as fast as the full transform.
    ComplexVector fourierHalf(const std::vector<double>& x);

    // The n real samples whose transform has lines 0 .. n/2 equal to `lines`
    // (the rest taken as their mirror), each multiplied by `scale`: the
    // unnormalised inverse, so scale = 1/n undoes fourierHalf. Lines past
    // n/2 are ignored and missing ones taken as 0; the imaginary parts of
    // line 0 (and of line n/2 for even n) are dropped, as a real record's
    // transform has none. Through a real-output plan; the samples are FFTW's
    // own output, valid until the next inverse transform of this object.
    std::span<const double> inverseHalf(const ComplexVector& lines, std::size_t n, double scale);

    std::size_t length() const { return length_; }

  private:
    void plan(std::size_t length);
    struct Plan;
    struct RealPlan;
    struct InversePlan;
    std::unique_ptr<Plan> plan_;
    std::unique_ptr<RealPlan> realPlan_;
    std::unique_ptr<InversePlan> inversePlan_;
    std::size_t length_ = 0;
};

} // namespace tzmath
