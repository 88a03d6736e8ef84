// Three-point rainflow counting on a sequence of reversals. Closed cycles are
// counted into a matrix; the reversals never closed stay on the stack as the
// residue. The stack grows as needed: a long, steadily growing oscillation
// keeps every reversal instead of dropping the later ones.
#pragma once

#include <cstdint>
#include <vector>

#include "cycle_matrix.h"

namespace timedomain {

class RainflowCounter {
  public:
    explicit RainflowCounter(CycleMatrix& cycles) : cycles_(cycles) {}

    // x: the next reversal value; consecutive values alternate between peaks and valleys.
    void rainflowPush(double x);
    void reset();

    // The unclosed reversals, oldest first.
    const std::vector<double>& residue() const { return stack_; }
    // Number of entries at the bottom of the stack that can no longer close.
    size_t base() const { return base_; }

  private:
    CycleMatrix& cycles_;
    std::vector<double> stack_;
    size_t base_ = 0;
    bool lastRising_ = false; // the last segment pushed was a rise
};

} // namespace timedomain
