// Burst history: a window of samples around every trigger event of every
// non-trigger channel, each window a burst of a BRSHIS channel.
#pragma once

#include "time_history_io.h"

namespace timedomain {

class BurstHistoryIO : public TimeHistoryIO {
  public:
    explicit BurstHistoryIO(KeloHandle analysis);
    bool run() override;

  protected:
    bool runHook(int32_t channel, const Burst* burst) override { return addBurst(channel, burst); }
    bool addBurst(int32_t channel, const Burst* burst);

  private:
    bool readLength(const char* name, double& seconds);

    double preTrigger_ = 0;  // samples kept before the trigger sample
    double postTrigger_ = 0; // samples kept after it
    double sampleRate_ = 0;
    int32_t maxNumBursts_ = 0;
};

} // namespace timedomain
