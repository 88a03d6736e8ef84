// Recursive Butterworth filter, designed and run as a cascade of second-order
// sections: the analogue prototype's poles are moved to the wanted pass type
// and cutoff, mapped by the bilinear transform, and each conjugate pair with
// its zeros and its share of the gain becomes one section.
#pragma once

#include "digital_filter.h"

namespace morvath {

class ButterworthFilter : public DigitalFilter {
  public:
    using DigitalFilter::DigitalFilter;

    // False (coefficients unchanged) when the cutoffs are out of range.
    bool Design() override;
    // Every section's poles strictly inside the unit circle.
    bool IsStable() const override;
    // Poles of the analogue prototype of unit cutoff and its gain.
    virtual std::pair<ComplexVector, double> Prototype(uint32_t n) const;
};

// A part of an analogue transfer function: gain * prod(s - zeros) / prod(s - poles)
// with one or two poles (a conjugate pair or two real ones).
struct AnalogSection {
    ComplexVector poles;
    ComplexVector zeros;
    double gain = 1.0;
};

// The bilinear transform s = 2 fs (z - 1) / (z + 1) of one section; zeros at
// infinity go to z = -1.
SecondOrderSection BilinearSection(const AnalogSection& s, double fs);

} // namespace morvath
