// Finds the reversals (alternating peaks and valleys) of a stream of samples,
// ignoring every swing not larger than the hysteresis. The state carries from
// one block to the next, so a reversal may be confirmed in a later block than
// the one holding its sample.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace timedomain {

struct Reversal {
    int32_t scan = 0;
    double value = 0; // the sample at scan, widened from float

    bool operator==(const Reversal&) const = default;
};

class ReversalDetector {
  public:
    // Confirms the reversals that this block settles. lastBlock: the data end
    // here, so a pending candidate far enough from the last value is emitted.
    void process(const float* values, int32_t count, double hysteresis, bool lastBlock);

    // The reversals confirmed by the last call of process, in scan order.
    std::span<const Reversal> reversals() const { return {reversals_.data(), reversalCount_}; }

  private:
    enum class State { NoSample, Unknown, Rising, Falling };

    // The state that carries from sample to sample. process works on a local
    // copy, so that it stays in registers while reversals are stored.
    struct Tracker {
        double valleyValue = 0;
        double peakValue = 0;
        int32_t valleyScan = 0;
        int32_t peakScan = 0;
        State state = State::NoSample;
    };

    // Feeds one sample to the state machine; a reversal it confirms goes to *out++.
    [[gnu::always_inline]] static inline void step(Tracker& t, double x, int32_t scan,
                                                   double hysteresis, Reversal*& out);

    // Without hysteresis: takes the samples from i on in groups while every
    // one of them turns or goes on plainly. Returns where it stopped.
    // turning: room for count + 8 positions.
    static int32_t followTurns(Tracker& t, const float* values, int32_t i, int32_t count,
                               int32_t scanBase, int32_t* turning, Reversal*& out);

    // The samples [from, to) through the state machine, all but those that
    // cannot change its state. candidates: room for to - from + 3 positions.
    static void stepCandidates(Tracker& t, const float* values, int32_t from, int32_t to,
                               int32_t scanBase, double hysteresis, int32_t* candidates,
                               Reversal*& out);

    Tracker tracker_;
    int32_t scanBase_ = 0;
    std::vector<Reversal>
        reversals_; // room for a block; the first reversalCount_ are its reversals
    size_t reversalCount_ = 0;
    std::vector<int32_t> candidates_; // positions in the block that can change the state
};

} // namespace timedomain
