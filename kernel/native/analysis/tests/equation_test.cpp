/*
 * Checks the equation parser and evaluator without files or analysis objects. Text is parsed
 * against a number of input channels, then the equation gets its sample intervals, is reset, and
 * is fed blocks of samples that must follow each other in time. The tests cover computed values
 * under several block sizes, the list of channels used, and the exact wording and position of
 * parse errors, including limits on nesting and length.
 */
#include "equation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kelo_analysis {
namespace {

// Two channels of four samples, sampled at 10/s.
const std::vector<double> chan1 = {1, 2, 3, 4};
const std::vector<double> chan2 = {-1, 0, 2, 8};

// Parses the text for two channels and evaluates it over the four samples in pieces of the given
// block size. A parse failure is reported and gives an empty vector, which the caller's size check
// then stops on.
std::vector<double> evaluate(const std::string& text, int32_t block = 4) {
    std::string error;
    auto equation = Equation::parse(text, 2, error);
    EXPECT_TRUE(equation) << text << ": " << error;
    if (!equation)
        return {};
    // The interval in seconds is the inverse of the 10/s rate, given per channel. It scales
    // integral() and is what dt() returns, so dt() + dt(Chan2) gives 0.2.
    equation->setSampleIntervals({0.1, 0.1});
    // Reset once, before the first block and not between blocks: diff, integral and >> need the
    // samples that came before the current block.
    equation->reset();
    std::vector<double> out(chan1.size());
    for (int32_t at = 0; at < int32_t(chan1.size()); at += block) {
        // The last block may be shorter: a block of 3 over four samples gives 3 and then 1.
        const int32_t n = std::min(block, int32_t(chan1.size()) - at);
        equation->evaluate({chan1.data() + at, chan2.data() + at}, n, out.data() + at);
    }
    return out;
}

TEST(Equation, OperatorsFunctionsAndPrecedence) {
    const double pi = std::numbers::pi;
    struct Case {
        const char* text;
        // Some values rest on conventions. -2^2 is -(2^2) = -4, and 2^3^2 is 2^9 = 512. The
        // integral is trapezoidal and starts at 0: 0.1 * (1 + 2) / 2 = 0.15, then 0.25 more makes
        // 0.4 and 0.35 more makes 0.75. diff starts at 0, while >> 1 fills the gap at the start
        // with the first sample, so -1, 0, 2, 8 becomes -1, -1, 0, 2.
        std::vector<double> expected;
    } cases[] = {
        {"Chan1 + Chan2 * 2", {-1, 2, 7, 20}},
        {"(Chan1 + Chan2) * 2", {0, 4, 10, 24}},
        {"-2^2", {-4, -4, -4, -4}},
        {"2^3^2", {512, 512, 512, 512}},
        {"2^-1", {0.5, 0.5, 0.5, 0.5}},
        {"Chan1 - Chan2 - 1", {1, 1, 0, -5}},
        {"Chan1 / 2 / 2", {0.25, 0.5, 0.75, 1}},
        {"Chan1 > 2 & Chan2 != 8", {0, 0, 1, 0}},
        {"Chan1 == 1 | Chan2 >= 8", {1, 0, 0, 1}},
        {"!(Chan1 <= 2)", {0, 0, 1, 1}},
        {"1 + 2 > 2", {1, 1, 1, 1}}, // arithmetic binds tighter than comparison
        {"abs(Chan2) + int(-0.5)", {0, -1, 1, 7}},
        {"sqrt(Chan1 * Chan1) + log10(100) + log(exp(1))", {4, 5, 6, 7}},
        {"sin(pi/2) + cos(0) + tan(0) + asin(1)*2/pi + acos(1) + atan(0)", {3, 3, 3, 3}},
        {"diff(Chan2)", {0, 1, 2, 6}},
        {"integral(Chan1)", {0, 0.15, 0.4, 0.75}},
        {"dt() + dt(Chan2)", {0.2, 0.2, 0.2, 0.2}},
        {"Chan2 >> 1", {-1, -1, 0, 2}},
        {"Chan1 >> 0", {1, 2, 3, 4}},
        {"chan1 + 1.5e1 + .5", {16.5, 17.5, 18.5, 19.5}},
        {"pi", {pi, pi, pi, pi}},
    };
    for (const Case& c : cases) {
        // Whole blocks, and one sample at a time, which the stateful
        // functions must carry across.
        for (int32_t block : {4, 1, 3}) {
            const auto out = evaluate(c.text, block);
            // Must stop the test on a mismatch, as the loop below indexes both vectors by the same
            // i.
            ASSERT_EQ(out.size(), c.expected.size()) << c.text;
            for (std::size_t i = 0; i < out.size(); ++i)
                EXPECT_NEAR(out[i], c.expected[i], 1e-12)
                    << c.text << " [" << i << "] block " << block;
        }
    }
}

TEST(Equation, ChannelsUsedAreListedOnce) {
    std::string error;
    auto equation = Equation::parse("Chan2 * Chan2 + diff(Chan2)", 3, error);
    ASSERT_TRUE(equation) << error;
    // Indices count from 0 although the names count from 1, so Chan2 is 1.
    EXPECT_EQ(equation->channelsUsed(), std::vector<int>{1});
}

TEST(Equation, BadEquationsSayWhatAndWhere) {
    struct Case {
        const char* text;
        // Compared in full, so wording and position are both fixed. Characters count from 1: in
        // "Chan1 ) " the parenthesis is the 7th. A bad shift is reported at its operator, not at
        // the operand.
        const char* message;
    } cases[] = {
        {"", "The equation is empty"},
        {"   ", "The equation is empty"},
        {"Chan1 +", "A value is missing at the end of the equation"},
        {"Chan3 + 1", "Chan3 is not an input channel (there are 2) at character 1"},
        {"Chan0", "Chan0 is not an input channel (there are 2) at character 1"},
        {"(Chan1 + 2", "Expected ')' at the end of the equation"},
        {"Chan1 ) ", "Unexpected ')' at character 7"},
        {"foo(Chan1)", "Unknown function 'foo' at character 1"},
        {"x + 1", "Unknown name 'x' at character 1"},
        {"Chan1 # 2", "Unknown character '#' at character 7"},
        {"Chan1 >> Chan2",
         "'>>' needs a whole number of samples from 0 to 10000000 at character 7"},
        {"Chan1 >> 1.5", "'>>' needs a whole number of samples from 0 to 10000000 at character 7"},
        {"1.2.3", "'1.2.3' is not a number at character 1"},
    };
    // Input this deep would exhaust the stack of a recursive parser that had no limit. The error
    // falls on the 257th parenthesis, while the 200 levels tried further down must still parse.
    const std::string deep = std::string(100000, '(') + "Chan1" + std::string(100000, ')');
    const std::string negations = std::string(100000, '-') + "1";
    std::string error;
    EXPECT_FALSE(Equation::parse(deep, 2, error));
    EXPECT_EQ(error, "The equation nests too deeply at character 257");
    EXPECT_FALSE(Equation::parse(negations, 2, error));
    EXPECT_TRUE(Equation::parse(std::string(200, '(') + "1" + std::string(200, ')'), 2, error));
    // A flat chain has no nesting, so it meets a separate limit. After the five characters of
    // Chan1 the nth plus sign stands at character 4 + 2n, so character 4004 is the 2000th plus.
    std::string chain = "Chan1";
    for (int i = 0; i < 100000; ++i)
        chain += "+1";
    EXPECT_FALSE(Equation::parse(chain, 2, error));
    EXPECT_EQ(error, "The equation is too long at character 4004");
    for (const Case& c : cases) {
        // Hides the outer string, so a message left by an earlier case cannot make this one pass.
        std::string error;
        EXPECT_FALSE(Equation::parse(c.text, 2, error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
    }
}

} // namespace
} // namespace kelo_analysis
