// Trigger decisions: which samples of a triggered analysis take part, decided
// one trigger-channel value at a time so a run can be split into blocks.
#pragma once

#include <cstdint>
#include <string_view>

namespace timedomain {

enum class TriggerType : int32_t {
    Unknown = 0,
    Trigger = 1,
    Gate = 2,
    OneShot = 3,
    WhenTrue = 4,
    FalseTrue = 5,
};

// Names compare without regard to case; anything else is Unknown.
TriggerType triggerTypeFromName(std::string_view name);

// The trigger channel is a logic signal: a value outside [-0.1, 0.1] is "on".
// A NaN counts as on, because it is not inside the band.
bool triggerCondition(double x);

// The per-run memory of the edge and latched types.
class TriggerDecider {
  public:
    explicit TriggerDecider(TriggerType type) : type_(type) {}

    void reset() { latch_ = false; }
    TriggerType type() const { return type_; }

    // Types Trigger, Gate and OneShot; false for every other type.
    bool timeHistoryTrigger(double x);
    // Types WhenTrue and FalseTrue; false for every other type.
    bool burstTrigger(double x);

  private:
    bool latched(double x);
    bool risingEdge(double x);

    TriggerType type_;
    bool latch_ = false;
};

} // namespace timedomain
