// Peak-valley: the channel values at the reversals of each channel (or, in
// slice mode, at the reversals of one master channel) as PEKVAL channels.
#pragma once

#include "reversal_detector.h"
#include "time_history_io.h"

namespace timedomain {

class PeakValleyIO : public TimeHistoryIO {
  public:
    explicit PeakValleyIO(KeloHandle analysis);
    bool run() override;

  protected:
    bool runHook(int32_t channel, const Burst* run) override;
    int32_t elapsedSampleRate() override { return 1; }

    double hysteresis_ = 0;

  private:
    // One detection pass over a channel, writing the channels [first, end).
    bool runPass(KeloHandle detection, int32_t first, int32_t end);

    int32_t masterIndex_ = 0;
    bool slice_ = false;
};

} // namespace timedomain
