/*
 * Runs the calculator analysis end to end: channels are written to a file and listed, an equation
 * is set on the analysis object, and the output file is listed and read back. One test checks the
 * written channel and the history of equations kept on the object. The other checks that channels
 * or equations that do not fit are refused with a message that names the trouble. Properties must
 * be set before run(), which returns 1 for success and 0 for a refusal.
 */
#include "stack_fixture.h"

namespace kelo_analysis_test {
namespace {

using Calculator = StackTest;

TEST_F(Calculator, WritesTheEquationsChannelAndRemembersIt) {
    const auto channels = inputs({{"Force", 50, {1, 2, 3, 4, 5}}, {"Area", 50, {2, 2, 4, 4, 10}}});
    const std::string output = path("calc.quf");
    KeloHandle a = analysis("Calculator", channels, output);
    keloObjectSetCString(a, "Equation", nullptr, -1, "Chan1 / Chan2 * 1000");
    keloObjectSetCString(a, "ID", nullptr, -1, "Stress");
    keloObjectSetCString(a, "Units", nullptr, -1, "kPa");
    ASSERT_EQ(run(a), 1);

    const auto result = listed(output);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(text(result[0], "ChanName"), "Stress");
    EXPECT_EQ(real(result[0], "SampleRate"), 50);
    EXPECT_EQ(text(kelo_stack::dimension(result[0], 1, expect), "AxisUnits"), "kPa");
    // Sample by sample: 1/2, 2/2, 3/4, 4/4 and 5/10, times 1000. These quotients are exact in
    // float, so no tolerance is needed.
    EXPECT_EQ(readAll(result[0]), (std::vector<float>{500, 1000, 750, 1000, 500}));
    EXPECT_EQ(text(a, "RecentEquations", 0), "Chan1 / Chan2 * 1000");

    // A second equation goes first; the first is not kept twice.
    keloObjectSetCString(a, "Equation", nullptr, -1, "integral(Chan1)");
    ASSERT_EQ(run(a), 1);
    keloObjectSetCString(a, "Equation", nullptr, -1, "Chan1 / Chan2 * 1000");
    ASSERT_EQ(run(a), 1);
    int32_t kept = 0;
    keloObjectGetSize(a, "RecentEquations", nullptr, -1, &kept);
    // Three runs leave two entries, because the repeated equation moves back to index 0 and pushes
    // the integral to index 1.
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(text(a, "RecentEquations", 1), "integral(Chan1)");
}

TEST_F(Calculator, ChannelsThatDoNotLineUpAreRefused) {
    // B differs from A in length alone and C in rate alone, so the first two cases break one
    // condition at a time.
    const auto a10 = inputs({{"A", 10, {1, 2, 3}}});
    const auto b10 = inputs({{"B", 10, {1, 2}}});
    const auto c20 = inputs({{"C", 20, {1, 2, 3}}});
    struct Case {
        std::vector<KeloHandle> channels;
        const char* equation;
        const char* message;
    } cases[] = {
        {{a10[0], b10[0]}, "Chan1 + Chan2", "Chan2 (B) has 2 points and A 3"},
        {{a10[0], c20[0]},
         "Chan1 + Chan2",
         "Chan2 (C) is sampled at 20/s and A at 10/s: the channels of an equation must share their "
         "sample rate"},
        {{a10[0]}, "Chan1 + Chan2", "Equation: Chan2 is not an input channel (there is 1)"},
        {{a10[0]}, "2 * pi", "The equation uses no input channel (Chan1 to Chan1)"},
    };
    for (const Case& c : cases) {
        KeloHandle a = analysis("Calculator", c.channels, path("refused.quf"));
        keloObjectSetCString(a, "Equation", nullptr, -1, c.equation);
        std::string said;
        EXPECT_EQ(run(a, &said), 0) << c.equation;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
    }
    // Unequal channels that the equation does not read are no obstacle.
    KeloHandle a = analysis("Calculator", {a10[0], b10[0]}, path("one.quf"));
    // B is still one point short here, but diff(Chan1) never reads it.
    keloObjectSetCString(a, "Equation", nullptr, -1, "diff(Chan1)");
    EXPECT_EQ(run(a), 1);
}

} // namespace
} // namespace kelo_analysis_test
