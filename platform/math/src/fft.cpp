#include "tzmath/fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cstring>

namespace tzmath {

// One plan and its aligned in/out buffers; FFTW needs the buffers to outlive
// the plan, so they are kept together.
struct ComplexFft::Plan {
    explicit Plan(std::size_t n) : n(n) {
        in = fftw_alloc_complex(n);
        out = fftw_alloc_complex(n);
        handle = fftw_plan_dft_1d(static_cast<int>(n), in, out, FFTW_FORWARD, FFTW_ESTIMATE);
    }
    ~Plan() {
        fftw_destroy_plan(handle);
        fftw_free(in);
        fftw_free(out);
    }
    std::size_t n;
    fftw_complex* in;
    fftw_complex* out;
    fftw_plan handle;
};

struct ComplexFft::RealPlan {
    explicit RealPlan(std::size_t n) : n(n) {
        in = fftw_alloc_real(n);
        out = fftw_alloc_complex(n / 2 + 1);
        handle = fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
    }
    ~RealPlan() {
        fftw_destroy_plan(handle);
        fftw_free(in);
        fftw_free(out);
    }
    std::size_t n;
    double* in;
    fftw_complex* out;
    fftw_plan handle;
};

// The real-output inverse; FFTW's c2r plans overwrite their input, so the
// lines are copied into `in` before each run.
struct ComplexFft::InversePlan {
    explicit InversePlan(std::size_t n) : n(n) {
        in = fftw_alloc_complex(n / 2 + 1);
        out = fftw_alloc_real(n);
        handle = fftw_plan_dft_c2r_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
    }
    ~InversePlan() {
        fftw_destroy_plan(handle);
        fftw_free(in);
        fftw_free(out);
    }
    std::size_t n;
    fftw_complex* in;
    double* out;
    fftw_plan handle;
};

ComplexFft::ComplexFft(std::size_t length) {
    if (length > 0)
        plan(length);
}

ComplexFft::~ComplexFft() = default;

void ComplexFft::plan(std::size_t length) {
    if (plan_ && length_ == length)
        return;
    plan_.reset();
    plan_ = std::make_unique<Plan>(length);
    length_ = length;
}

ComplexVector ComplexFft::fourier(const ComplexVector& x) {
    if (x.empty())
        return {};
    plan(x.size());
    // std::complex<double> is layout-compatible with fftw_complex.
    std::memcpy(plan_->in, x.data(), x.size() * sizeof(Complex));
    fftw_execute(plan_->handle);
    ComplexVector result(x.size());
    std::memcpy(static_cast<void*>(result.data()), plan_->out, x.size() * sizeof(Complex));
    return result;
}

ComplexVector ComplexFft::fourier(const std::vector<double>& x) {
    if (x.empty())
        return {};
    plan(x.size());
    for (std::size_t j = 0; j < x.size(); ++j) {
        plan_->in[j][0] = x[j];
        plan_->in[j][1] = 0.0;
    }
    fftw_execute(plan_->handle);
    ComplexVector result(x.size());
    std::memcpy(static_cast<void*>(result.data()), plan_->out, x.size() * sizeof(Complex));
    return result;
}

} // namespace tzmath

namespace tzmath {

ComplexVector ComplexFft::fourierHalf(const std::vector<double>& x) {
    if (x.empty())
        return {};
    if (!realPlan_ || realPlan_->n != x.size())
        realPlan_ = std::make_unique<RealPlan>(x.size());
    std::memcpy(realPlan_->in, x.data(), x.size() * sizeof(double));
    fftw_execute(realPlan_->handle);
    ComplexVector result(x.size() / 2 + 1);
    std::memcpy(static_cast<void*>(result.data()), realPlan_->out, result.size() * sizeof(Complex));
    return result;
}

std::span<const double> ComplexFft::inverseHalf(const ComplexVector& lines, std::size_t n,
                                                double scale) {
    if (n == 0)
        return {};
    if (!inversePlan_ || inversePlan_->n != n)
        inversePlan_ = std::make_unique<InversePlan>(n);
    const std::size_t half = n / 2 + 1;
    const std::size_t given = std::min(half, lines.size());
    fftw_complex* in = inversePlan_->in;
    // The scale is applied to the lines, so the samples come out of FFTW final.
    for (std::size_t k = 0; k < given; ++k) {
        in[k][0] = lines[k].real() * scale;
        in[k][1] = lines[k].imag() * scale;
    }
    for (std::size_t k = given; k < half; ++k)
        in[k][0] = in[k][1] = 0.0;
    in[0][1] = 0.0;
    if (n % 2 == 0)
        in[n / 2][1] = 0.0;
    fftw_execute(inversePlan_->handle);
    return {inversePlan_->out, n};
}

} // namespace tzmath
