/*
 * Checks the on/off test for a trigger value, the reading of trigger type names, and the decisions
 * a TriggerDecider makes over a series of values. The decider can depend on what came before, so
 * values must be fed in order, and reset starts it afresh. Its two decision methods each answer
 * only for their own group of types.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "trigger.h"

namespace timedomain {
namespace {

TEST(TriggerCondition, BandEdgesAreOffAndNaNIsOn) {
    struct Case {
        double x;
        bool on;
    };
    // The band from -0.1 to 0.1 is off, both ends included. NaN fails every ordered comparison, so
    // asking whether x lies outside the band would give off; this case requires on.
    for (Case c : {Case{0.1, false}, Case{-0.1, false}, Case{0.0, false}, Case{0.1000001, true},
                   Case{-0.2, true}, Case{NAN, true}, Case{1e30, true}})
        EXPECT_EQ(triggerCondition(c.x), c.on) << c.x;
}

TEST(TriggerType, NamesCompareWithoutCase) {
    EXPECT_EQ(triggerTypeFromName("trigger"), TriggerType::Trigger);
    EXPECT_EQ(triggerTypeFromName("GATE"), TriggerType::Gate);
    EXPECT_EQ(triggerTypeFromName("oneshot"), TriggerType::OneShot);
    EXPECT_EQ(triggerTypeFromName("WhenTrue"), TriggerType::WhenTrue);
    EXPECT_EQ(triggerTypeFromName("falsetrue"), TriggerType::FalseTrue);
    EXPECT_EQ(triggerTypeFromName("Level"), TriggerType::Unknown);
    EXPECT_EQ(triggerTypeFromName("None"), TriggerType::Unknown);
    // Spaces are not trimmed, so this name does not match.
    EXPECT_EQ(triggerTypeFromName("Gate "), TriggerType::Unknown);
}

std::vector<int> decided(TriggerType type, const std::vector<double>& values, bool burst) {
    // A new decider per call keeps the latch of one case out of the next.
    TriggerDecider decider(type);
    std::vector<int> on;
    for (size_t i = 0; i < values.size(); ++i)
        if (burst ? decider.burstTrigger(values[i]) : decider.timeHistoryTrigger(values[i]))
            on.push_back(static_cast<int>(i));
    return on;
}

TEST(TriggerDecider, DecisionsOverZeroOneOneZeroOne) {
    const std::vector<double> values{0, 1, 1, 0, 1};
    struct Case {
        TriggerType type;
        bool burst;
        std::vector<int> on;
    };
    const std::vector<Case> cases{
        {TriggerType::Gate, false, {1, 2, 4}},
        {TriggerType::OneShot, false, {1, 4}},
        {TriggerType::Trigger, false, {1, 2, 3, 4}},
        {TriggerType::WhenTrue, true, {1, 2, 4}},
        {TriggerType::FalseTrue, true, {1, 4}},
        // Each writer sees only its own types.
        {TriggerType::WhenTrue, false, {}},
        {TriggerType::FalseTrue, false, {}},
        {TriggerType::Gate, true, {}},
        {TriggerType::Trigger, true, {}},
        {TriggerType::Unknown, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decided(c.type, values, c.burst), c.on) << static_cast<int>(c.type);
}

TEST(TriggerDecider, ResetForgetsTheLatch) {
    TriggerDecider decider(TriggerType::Trigger);
    EXPECT_TRUE(decider.timeHistoryTrigger(1));
    EXPECT_TRUE(decider.timeHistoryTrigger(0));
    decider.reset();
    // The same value 0 gave true while the latch was set.
    EXPECT_FALSE(decider.timeHistoryTrigger(0));
}

} // namespace
} // namespace timedomain
