// Window-method FIR filter; filters block by block with its group delay removed.
#pragma once

#include "digital_filter.h"

namespace morvath {

class FirFilter : public DigitalFilter {
  public:
    FirFilter(int32_t passType, uint32_t order, double cutoff1, double cutoff2, int32_t window)
        : DigitalFilter(passType, order, cutoff1, cutoff2), window_(window) {}

    // False (nothing changed) when the cutoffs are out of range. High-pass and
    // band-stop designs need an odd tap count and raise an odd order by one.
    bool Design() override;
    bool IsStable() const override { return true; }
    std::vector<double> FilterBlock(const std::vector<double>& x) override;
    // Through FilterBlock, which removes the delay.
    std::vector<double> FilterBlockReversed(const std::vector<double>& x) override;
    std::vector<double> Flush() override;
    int32_t Window() const { return window_; }

  private:
    // Input samples that still have to be swallowed to remove the delay.
    std::size_t pendingDelay_ = 0;
    int32_t window_;
};

} // namespace morvath
