#include "rainflow.h"

namespace timedomain {

void RainflowCounter::reset() {
    stack_.clear();
    base_ = 0;
    lastRising_ = false;
}

void RainflowCounter::rainflowPush(double x) {
    if (stack_.size() < 2) {
        stack_.push_back(x);
        if (stack_.size() == 2)
            lastRising_ = x > stack_[0];
        return;
    }
    // After a rise x is a valley: the newest range |R - Q| is at least the
    // previous one |Q - P| when P >= R; after a fall, when R >= P.
    const bool afterRise = lastRising_;
    stack_.push_back(x);
    while (stack_.size() >= base_ + 3) {
        const size_t top = stack_.size() - 1;
        const double p = stack_[top - 2];
        const double q = stack_[top - 1];
        const double r = stack_[top];
        if (!(afterRise ? p >= r : r >= p))
            break;
        if (top == base_ + 2) {
            // The previous range starts at the oldest open point: that point
            // can never close, it becomes residue. An equal range leaves it.
            if (p != r)
                ++base_;
            break;
        }
        cycles_.add(p, q);
        stack_[top - 2] = r;
        stack_.resize(top - 1);
    }
    lastRising_ = !afterRise;
}

} // namespace timedomain
