/*
 * Decides value by value whether a trigger signal selects a sample, with one latch as the only
 * state kept between calls. For Trigger the latch records that the signal has been on at some
 * point; for the edge types it records whether the previous value was on, and Gate and WhenTrue
 * ignore it. Values must therefore arrive in scan order, each passed once.
 */
#include "trigger.h"

#include <array>
#include <cctype>
#include <utility>

namespace timedomain {

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

TriggerType triggerTypeFromName(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, TriggerType>, 5> names{{
        {"Trigger", TriggerType::Trigger},
        {"Gate", TriggerType::Gate},
        {"OneShot", TriggerType::OneShot},
        {"WhenTrue", TriggerType::WhenTrue},
        {"FalseTrue", TriggerType::FalseTrue},
    }};
    for (const auto& [text, type] : names)
        if (equalIgnoringCase(name, text))
            return type;
    return TriggerType::Unknown;
}

bool triggerCondition(double x) {
    // The negated band test is what makes NaN count as on; x < -0.1 || x > 0.1 would turn it off.
    return !(x >= -0.1 && x <= 0.1);
}

bool TriggerDecider::latched(double x) {
    if (latch_)
        return true;
    if (triggerCondition(x)) {
        latch_ = true;
        return true;
    }
    return false;
}

// The values 0, 5, 5, 0, 5 give false, true, false, false, true. A first value that is already on
// counts as an edge, because the latch starts out false.
bool TriggerDecider::risingEdge(double x) {
    bool condition = triggerCondition(x);
    if (latch_) {
        latch_ = condition;
        return false;
    }
    if (condition) {
        latch_ = true;
        return true;
    }
    return false;
}

bool TriggerDecider::timeHistoryTrigger(double x) {
    switch (type_) {
    case TriggerType::Trigger:
        return latched(x);
    case TriggerType::Gate:
        return triggerCondition(x);
    case TriggerType::OneShot:
        return risingEdge(x);
    default:
        return false;
    }
}

bool TriggerDecider::burstTrigger(double x) {
    switch (type_) {
    case TriggerType::WhenTrue:
        return triggerCondition(x);
    case TriggerType::FalseTrue:
        return risingEdge(x);
    default:
        return false;
    }
}

} // namespace timedomain
