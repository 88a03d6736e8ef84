#include "rainflow.h"

#include <algorithm>

namespace timedomain {

void RainflowCounter::rainflowPush(double x) {
    size_ = push(reserveStack(1), size_, x);
    cycles_.addAll(closed_.data(), closed_.size());
    if (sink_)
        sink_(sinkContext_, closed_.data(), closed_.size());
    closed_.clear();
}

double* RainflowCounter::reserveStack(size_t more) {
    // A block can add at most one entry per reversal.
    if (stack_.size() < size_ + more)
        stack_.resize(std::max(size_ + more, 2 * stack_.size()));
    return stack_.data();
}

void RainflowCounter::reset() {
    stack_.clear();
    size_ = 0;
    base_ = 0;
    lastRising_ = false;
    closed_.clear();
}

const std::vector<double>& RainflowCounter::residue() const {
    // The room past the stack goes before the stack is shown.
    stack_.resize(size_);
    return stack_;
}

} // namespace timedomain
