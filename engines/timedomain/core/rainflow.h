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
    // The values of a block of reversals (anything with a member value), in
    // order; the same counts as rainflowPush of each value. The state lives in
    // locals for the block, and the cycles it closes are binned in one loop
    // after the stack walk: two tight loops run faster than one that
    // alternates between them.
    template <typename Reversals> void pushReversals(const Reversals& reversals) {
        const size_t count = reversals.size();
        double* stack = reserveStack(count);
        // Every closed cycle takes two entries off the stack.
        if (blockClosed_.size() < (size_ + count) / 2 + 1)
            blockClosed_.resize((size_ + count) / 2 + 1);
        CyclePair* closed = blockClosed_.data();
        size_t n = 0;
        size_t size = size_;
        size_t base = base_;
        bool rising = lastRising_;
        for (const auto& reversal : reversals) {
            const double x = reversal.value;
            if (size < 2) {
                stack[size++] = x;
                if (size == 2)
                    rising = x > stack[0];
                continue;
            }
            // Peaks and valleys alternate, so the direction flips at every
            // push and the walk is written once per direction.
            size = rising ? walk<true>(stack, size, base, x, closed, n)
                          : walk<false>(stack, size, base, x, closed, n);
            rising = !rising;
        }
        size_ = size;
        base_ = base;
        lastRising_ = rising;
        cycles_.addAll(closed, n);
        if (sink_)
            sink_(sinkContext_, closed, n);
    }
    void reset();

    // Also hands every closed cycle to sink (after it is counted), for an
    // analysis that needs the cycles themselves rather than their bins.
    using CycleSink = void (*)(void* context, const CyclePair* cycles, size_t count);
    void setCycleSink(CycleSink sink, void* context) {
        sink_ = sink;
        sinkContext_ = context;
    }

    // The unclosed reversals, oldest first.
    const std::vector<double>& residue() const;
    // Number of entries at the bottom of the stack that can no longer close.
    size_t base() const { return base_; }

  private:
    double* reserveStack(size_t more);

    // One reversal onto the stack of size entries; closed cycles go to closed_.
    // Returns the new size.
    size_t push(double* stack, size_t size, double x) {
        if (size < 2) {
            stack[size++] = x;
            if (size == 2)
                lastRising_ = x > stack[0];
            return size;
        }
        // After a rise x is a valley: the newest range |R - Q| is at least the
        // previous one |Q - P| when P >= R; after a fall, when R >= P.
        const bool afterRise = lastRising_;
        stack[size++] = x;
        while (size >= base_ + 3) {
            const size_t top = size - 1;
            const double p = stack[top - 2];
            const double q = stack[top - 1];
            const double r = stack[top];
            if (!(afterRise ? p >= r : r >= p))
                break;
            if (top == base_ + 2) {
                // The previous range starts at the oldest open point: that point
                // can never close, it becomes residue. An equal range leaves it.
                if (p != r)
                    ++base_;
                break;
            }
            closed_.push_back({p, q});
            stack[top - 2] = r;
            size = top - 1;
        }
        lastRising_ = !afterRise;
        return size;
    }

    // x onto the stack of size entries after a rise (afterRise) or a fall:
    // the cycles it closes go to closed[n++]. The newest range reaches past
    // the previous one |Q - P| exactly when P lies beyond x, so P and x
    // decide; x is compared in a register and stored once it has settled.
    template <bool afterRise>
    static size_t walk(double* stack, size_t size, size_t& base, double x, CyclePair* closed,
                       size_t& n) {
        size_t top = size; // where x goes
        while (top >= base + 2) {
            const double p = stack[top - 2];
            if (!(afterRise ? p >= x : x >= p))
                break;
            if (top == base + 2) {
                // The previous range starts at the oldest open point: that
                // point can never close, it becomes residue. An equal range
                // leaves it.
                if (p != x)
                    ++base;
                break;
            }
            closed[n++] = {p, stack[top - 1]};
            top -= 2;
        }
        stack[top] = x;
        return top + 1;
    }

    CycleMatrix& cycles_;
    // stack_[0 .. size_) is the stack; entries past size_ are room for a block.
    mutable std::vector<double> stack_;
    size_t size_ = 0;
    size_t base_ = 0;
    bool lastRising_ = false; // the last segment pushed was a rise
    std::vector<CyclePair> closed_;
    std::vector<CyclePair> blockClosed_; // room for the cycles one block can close
    CycleSink sink_ = nullptr;
    void* sinkContext_ = nullptr;
};

} // namespace timedomain
