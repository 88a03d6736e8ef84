// Turns the filter parameters of an analysis into a designed filter and answers
// whether the design worked, whether it is stable and what its response is.
#pragma once

#include "digital_filter.h"

#include <memory>
#include <string>

namespace morvath {

class FilterDesign {
  public:
    // filterType: 0 Butterworth, 1 FIR, 2 Custom (coefficient file), any
    // other the pass-through filter.
    FilterDesign(int32_t filterType, int32_t passType, int32_t order, double cutoff1,
                 double cutoff2, int32_t window);
    virtual ~FilterDesign() = default;

    bool CreateFilter();
    bool Design();
    bool IsStable();
    ComplexVector Response(uint32_t n) const;

    DigitalFilter* Filter() { return filter_.get(); }
    int32_t FilterType() const { return filterType_; }
    double SavedCutoff1() const { return savedCutoff1_; }
    double SavedCutoff2() const { return savedCutoff2_; }

  private:
    double savedCutoff1_, savedCutoff2_;
    std::unique_ptr<DigitalFilter> filter_;
    int32_t filterType_;
    int32_t passType_;
    int32_t order_;
    double cutoff1_, cutoff2_;
    int32_t window_;
    bool designed_ = false;
    bool designResult_ = false;
    // No entry point names a coefficient file, so a Custom design always fails.
    std::string coefficientFile_;
};

// Magnitude (dB) and phase (degrees) at count points k/count of the Nyquist
// frequency: 1 when filled, 0 when the design failed or has no response, -1
// when it is unstable. The arrays are zero-filled whenever the result is not 1.
int32_t Preview(double cutoff1, double cutoff2, int32_t order, int32_t filterType, int32_t passType,
                int32_t window, float* magnitude, float* phase, uint32_t count);

// The preview as the filter dialog shows it for an analysis: a FIR's phase is
// the half-sample residue of its delay (a line down to -90 degrees for an odd
// tap count after the block filtering removed the whole samples, else 0); a
// zero-phase Butterworth shows its squared gain (dB doubled) and no phase.
void AdjustPreviewForFiltering(int32_t filterType, int32_t passType, int32_t order, bool zeroPhase,
                               float* magnitude, float* phase, uint32_t count);

} // namespace morvath
