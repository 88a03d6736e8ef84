// The trigger part of the triggered engines: the trigger parameters, the
// trigger channel and the per-sample decision.
#pragma once

#include "base_io.h"
#include "trigger.h"

namespace timedomain {

class TriggeredIO : public BaseIO {
  public:
    explicit TriggeredIO(KeloHandle analysis);

  protected:
    // Reports a missing trigger channel instead of reading a null handle.
    bool requireTriggerChannel();

    KeloHandle triggerChannel_ = 0; // borrowed
    TriggerDecider decider_{TriggerType::Unknown};
    int32_t triggerIndex_ = -1;
    int32_t triggerRequired_ = 0;
};

// Cuts the analysis object's channels down to their triggered samples for the
// engine that follows (see trigger_pre_pass.cpp). The destructor puts back
// "Output", "Channels", "TriggerChannelIndex" and "MasterChannelIndex" and
// deletes the temporary file, so the analysis object is as it was, whether
// the run worked or not.
class TriggerPrePass {
  public:
    explicit TriggerPrePass(KeloHandle analysis) : analysis_(analysis) {}
    TriggerPrePass(const TriggerPrePass&) = delete;
    TriggerPrePass& operator=(const TriggerPrePass&) = delete;
    ~TriggerPrePass();

    // False when the export must return 0.
    bool run();

  private:
    bool cutChannels(int32_t channelCount, int32_t triggerIndex);

    KeloHandle analysis_;
    std::string keptOutput_;
    bool outputChanged_ = false;
    std::vector<OwnedHandle> keptChannels_; // own references to the original list
    bool channelsChanged_ = false;
    int32_t keptTriggerIndex_ = 0;
    bool triggerIndexChanged_ = false;
    int32_t keptMasterIndex_ = 0;
    bool masterIndexChanged_ = false;
    std::string tmpFile_;
};

} // namespace timedomain
