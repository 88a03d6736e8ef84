// Recursive Butterworth filter designed through a complex state-space route:
// prewarp, analogue prototype, pass-type transform, bilinear transform.
#pragma once

#include "digital_filter.h"

namespace morvath {

struct StateSpace {
    tzmath::ComplexMatrix A, B, C, D;
};

class ButterworthFilter : public DigitalFilter {
  public:
    using DigitalFilter::DigitalFilter;

    // False (coefficients unchanged) when the cutoffs are out of range.
    bool Design() override;
    bool IsStable() const override { return IsStablePolynomial(a_); }
    // Poles of the analogue prototype of unit cutoff and its gain.
    virtual std::pair<ComplexVector, double> Prototype(uint32_t n) const;
};

// Orders x so that conjugate pairs stand together (by ascending real part),
// then the real values ascending; false for an empty vector or an odd number
// of complex values (x unchanged).
bool ComplexPair(ComplexVector& x);
StateSpace ZeroPoleToStateSpace(ComplexVector poles, double gain);
StateSpace LowpassToLowpass(double wn, const StateSpace& s);
StateSpace LowpassToHighpass(double wn, const StateSpace& s);
StateSpace LowpassToBandpass(double wn, double bw, const StateSpace& s);
StateSpace LowpassToBandstop(double wn, double bw, const StateSpace& s);
StateSpace BilinearTransform(const StateSpace& s, double fs);

} // namespace morvath
