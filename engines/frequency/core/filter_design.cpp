/*
 * Builds the filter that a set of codes asks for, designs it once and draws its response for a
 * preview. Preview runs the whole order: Design creates the filter, IsStable checks it and
 * Response samples it. AdjustPreviewForFiltering then works on the finished curves, to show what
 * the filtering does to a signal where that differs from the plain response.
 */
#include "filter_design.h"

#include "butterworth_filter.h"
#include "custom_filter.h"
#include "fir_filter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace morvath {

FilterDesign::FilterDesign(int32_t filterType, int32_t passType, int32_t order, double cutoff1,
                           double cutoff2, int32_t window)
    : savedCutoff1_(cutoff1), savedCutoff2_(cutoff2), filterType_(filterType), passType_(passType),
      order_(order), cutoff1_(cutoff1), cutoff2_(cutoff2), window_(window) {}

bool FilterDesign::CreateFilter() {
    if (filter_)
        return true;
    // A negative order counts as 0; cast directly, it would wrap to a huge unsigned number.
    const uint32_t order = order_ < 0 ? 0u : static_cast<uint32_t>(order_);
    switch (filterType_) {
    case 0:
        filter_ = std::make_unique<ButterworthFilter>(passType_, order, cutoff1_, cutoff2_);
        break;
    case 1:
        filter_ = std::make_unique<FirFilter>(passType_, order, cutoff1_, cutoff2_, window_);
        break;
    case 2: {
        std::vector<double> a, b;
        // A file that cannot be read leaves filter_ null, which the return below reports as
        // failure.
        if (ReadFilterCoefficientFile(coefficientFile_, a, b))
            filter_ = std::make_unique<CustomFilter>(a, b);
        break;
    }
    default:
        filter_ = std::make_unique<CustomFilter>();
        break;
    }
    return filter_ != nullptr;
}

bool FilterDesign::Design() {
    if (!CreateFilter())
        return false;
    // A design may change the filter (a FIR raises its order), so it runs once.
    if (!designed_) {
        // The result is kept, so later calls repeat the first answer, a failure included.
        designResult_ = filter_->Design();
        designed_ = true;
    }
    return designResult_;
}

bool FilterDesign::IsStable() {
    // Designs only when no filter exists yet; the stability of an existing one is read as it
    // stands.
    if (!filter_ && !Design())
        return false;
    return filter_->IsStable();
}

ComplexVector FilterDesign::Response(uint32_t n) const {
    if (!filter_)
        return {};
    return filter_->Response(n);
}

// Returns 1 when both curves are filled, 0 when there is nothing to show and -1 for an unstable
// filter. Once the arguments are accepted, the curves are zeroed first, so the other two results
// leave flat lines.
int32_t Preview(double cutoff1, double cutoff2, int32_t order, int32_t filterType, int32_t passType,
                int32_t window, float* magnitude, float* phase, uint32_t count) {
    if (count == 0 || !magnitude || !phase)
        return 0;
    std::fill(magnitude, magnitude + count, 0.0f);
    std::fill(phase, phase + count, 0.0f);
    FilterDesign design(filterType, passType, order, cutoff1, cutoff2, window);
    if (!design.Design())
        return 0;
    if (!design.IsStable())
        return -1;
    ComplexVector h = design.Response(count);
    if (h.empty())
        return 0;
    std::vector<double> m(h.size());
    for (std::size_t k = 0; k < h.size(); ++k)
        m[k] = std::abs(h[k]);
    // A zero of the response would give -inf dB: it is shown at 2^-52 instead.
    for (;;) {
        auto minimum = std::min_element(m.begin(), m.end());
        if (*minimum != 0.0)
            break;
        *minimum = DBL_EPSILON;
        h[static_cast<std::size_t>(minimum - m.begin())] = Complex(DBL_EPSILON, 0.0);
    }
    for (uint32_t k = 0; k < count; ++k) {
        magnitude[k] = 20.0f * static_cast<float>(std::log10(m[k]));
        // The factor turns radians into degrees.
        phase[k] = static_cast<float>(std::atan2(h[k].imag(), h[k].real())) * 57.29578f;
    }
    return 1;
}

void AdjustPreviewForFiltering(int32_t filterType, int32_t passType, int32_t order, bool zeroPhase,
                               float* magnitude, float* phase, uint32_t count) {
    if (filterType == 1) {
        // High-pass and band-stop designs raise an odd order to get an odd tap
        // count: their delay is always a whole number of samples.
        const bool raised = order % 2 == 1 && (passType == 1 || passType == 3);
        // A low-pass of order 5 keeps its half-sample delay and gets the sloping phase; a
        // high-pass of order 5 is raised and gets zero, as does an even order.
        const bool halfSample = order % 2 == 1 && !raised;
        for (uint32_t i = 0; i < count; ++i)
            phase[i] = halfSample ? static_cast<float>(i) * -0.4522613f : 0.0f;
    } else if (zeroPhase && filterType == 0) {
        // Zero-phase filtering applies the response twice with opposite phases, so the phase
        // cancels and the magnitude is squared. In decibels that is a doubling: -3 dB becomes -6
        // dB.
        for (uint32_t i = 0; i < count; ++i) {
            phase[i] = 0.0f;
            magnitude[i] *= 2.0f;
        }
    }
}

} // namespace morvath
