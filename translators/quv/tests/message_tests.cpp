// Message channels: positioning by time, the message in hand, and stepping
// past either end with the steps that were not made kept.
#include "translator_fixture.h"

namespace quvtest {
namespace {

// The message in hand as "time:text", or "none".
std::string message(TranslatorHandle h) {
    // GetMessageInfo answers first, because its size decides how long the text buffer must be.
    double time = 0;
    int32_t size = 0;
    if (!GetMessageInfo(h, &time, &size))
        return "none";
    std::string text(size_t(size), '#');
    EXPECT_EQ(GetMessageData(h, text.data(), size), 1);
    return std::to_string(int(time)) + ":" + text;
}

// Messages at 1..5 s: one two three | four five.
TEST_F(Translator, PositionByTime) {
    TranslatorHandle h = openSample(6);
    // Nothing is in hand until a position call succeeds, even on a freshly selected message
    // channel.
    EXPECT_EQ(message(h), "none");
    struct Case {
        int32_t mode;
        double time;
        int32_t answer;
        const char* expected;
    };
    // Mode 0 takes the first message and mode 3 the last. Mode 1 takes the first at or after the
    // time, so 3.5 gives four; mode 2 takes the first strictly after it, so 3 gives four and 5
    // finds nothing. Mode 4 is refused.
    const Case cases[] = {
        {0, 0, 1, "1:one"},  {3, 0, 1, "5:five"},   {1, 3, 1, "3:three"},
        {2, 3, 1, "4:four"}, {1, 3.5, 1, "4:four"}, {1, 0, 1, "1:one"},
        {1, 6, 0, nullptr},  {2, 5, 0, nullptr},    {4, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(c.time));
        ASSERT_EQ(SetCurrentLogicalChannel(h, 6), 1);
        ASSERT_EQ(PositionPointInMessageChannel(h, c.mode, c.time), c.answer);
        if (c.expected) {
            EXPECT_EQ(message(h), c.expected);
        }
    }
    char part[3] = {'#', '#', '#'};
    ASSERT_EQ(PositionPointInMessageChannel(h, 0, 0), 1);
    EXPECT_EQ(GetMessageData(h, part, 2), 1);
    EXPECT_EQ(part[0], 'o');
    EXPECT_EQ(part[2], '#') << "at most length bytes";
    // A message channel has no scaled values: the read answers -1 and point positioning 0.
    std::vector<double> values(2);
    EXPECT_EQ(Get8ByteScaledBuffer(h, values.data(), 2), -1);
    EXPECT_EQ(PositionPointInChannel(h, 0, 0), 0);
}

TEST_F(Translator, AdvancePastAnEndKeepsTheStepsLeft) {
    TranslatorHandle h = openSample(6);
    ASSERT_EQ(PositionPointInMessageChannel(h, 1, 2), 1); // three before the last
    // From two only three steps can be made, to five, so 2 of the 5 are left over.
    EXPECT_EQ(MessageAdvance(h, 5), 2);
    EXPECT_EQ(message(h), "none");
    // The leftover adds up: 2 + 1 = 3, and the -3 below cancels it, which brings five back in
    // hand.
    EXPECT_EQ(MessageAdvance(h, 1), 3);
    EXPECT_EQ(MessageAdvance(h, -3), 0);
    EXPECT_EQ(message(h), "5:five");
    EXPECT_EQ(MessageAdvance(h, -2), 0);
    EXPECT_EQ(message(h), "3:three") << "back across the block boundary";
    // Three is two steps from the start, so -2 is left; advancing by 3 then makes one real step,
    // from one to two.
    EXPECT_EQ(MessageAdvance(h, -4), -2);
    EXPECT_EQ(MessageAdvance(h, 3), 0);
    EXPECT_EQ(message(h), "2:two");
}

TEST_F(Translator, TheMessageInHandSurvivesVisitingAnotherChannel) {
    TranslatorHandle h = openSample(6);
    ASSERT_EQ(PositionPointInMessageChannel(h, 1, 4), 1);
    ASSERT_EQ(SetCurrentLogicalChannel(h, 1), 1);
    double time;
    int32_t size;
    EXPECT_EQ(GetMessageInfo(h, &time, &size), 0) << "not a message channel";
    // 0 is also the answer when every step was made, so only the check for four below shows that
    // the message did not move.
    EXPECT_EQ(MessageAdvance(h, 1), 0);
    ASSERT_EQ(SetCurrentLogicalChannel(h, 6), 1);
    EXPECT_EQ(message(h), "4:four");
    EXPECT_EQ(MessageAdvance(h, 1), 0);
    EXPECT_EQ(message(h), "5:five");
}

} // namespace
} // namespace quvtest
