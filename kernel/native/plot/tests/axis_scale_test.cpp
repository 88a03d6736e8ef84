/*
 * Checks how an axis range becomes tick positions and tick texts, and how unusable ranges are
 * repaired. The expected values are written out by hand, so a change of the step, decimal or
 * notation rules shows up here as a changed number.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "axis_scale.h"

using namespace plot_core;

namespace {

TEST(AxisTicks, AutomaticStepsAreOneTwoOrFiveTimesAPowerOfTen) {
    // Ticks are multiples of the step inside the range, not its ends: -1.3 to 2.7 with step 1
    // starts at -1 and stops at 2. From 0.001 to 0.0042 the step is 0.0005, and 0.0015 needs four
    // decimals.
    const struct {
        double lower, upper;
        std::vector<double> ticks;
        int decimals;
    } cases[] = {
        {0, 10, {0, 2, 4, 6, 8, 10}, 0},
        {-1.3, 2.7, {-1, 0, 1, 2}, 0},
        {0.001, 0.0042, {0.001, 0.0015, 0.002, 0.0025, 0.003, 0.0035, 0.004}, 4},
        {-250, 250, {-200, -100, 0, 100, 200}, 0},
        {99.5, 100.5, {99.6, 99.8, 100, 100.2, 100.4}, 1},
    };
    for (const auto& c : cases) {
        const Ticks t = axisTicks({c.lower, c.upper, false}, {});
        // Stops the test on a wrong count, since the loop below indexes both lists.
        ASSERT_EQ(t.values.size(), c.ticks.size()) << c.lower << ".." << c.upper;
        for (std::size_t i = 0; i < t.values.size(); ++i)
            EXPECT_NEAR(t.values[i], c.ticks[i], 1e-12) << c.lower << ".." << c.upper;
        EXPECT_EQ(t.decimals, c.decimals) << c.lower << ".." << c.upper;
    }
}

TEST(AxisTicks, UserDivisionsAndDecimals) {
    TickSettings s;
    s.autoDivisions = false;
    s.divisions = 3;
    s.autoDecimals = false;
    s.decimals = 3;
    const Ticks t = axisTicks({0, 1, false}, s);
    // Three divisions have four ticks, ends included. The step is exactly a third of the range,
    // not rounded to 1, 2 or 5.
    ASSERT_EQ(t.values.size(), 4u);
    EXPECT_NEAR(t.values[1], 1.0 / 3, 1e-15);
    EXPECT_EQ(t.decimals, 3);
    EXPECT_EQ(tickText(t.values[1], t.decimals), "0.333");
}

TEST(AxisTicks, LogAxesTickDecades) {
    Ticks t = axisTicks({1, 1000, true}, {});
    EXPECT_EQ(t.values, (std::vector<double>{1, 10, 100, 1000}));
    // Less than two decades: powers of ten alone would leave just 1 and 10, so the multiples by 2
    // and 5 join them.
    t = axisTicks({0.5, 20, true}, {});
    EXPECT_EQ(t.values, (std::vector<double>{0.5, 1, 2, 5, 10, 20}));
    EXPECT_EQ(t.decimals, 1);
}

// Every number of an axis in one notation: a crack-growth rate axis from
// 1e-12 to 0.01 and a life axis up to 1e10 all in exponent form, a few
// decades each decade with the digits it needs, a linear axis reaching 1e9
// all in exponent form.
TEST(TickText, EveryNumberOfAnAxisInOneNotation) {
    const auto texts = [](AxisRange range) {
        const Ticks t = axisTicks(range, {});
        std::vector<std::string> out;
        for (double v : t.values)
            out.push_back(tickText(v, t));
        return out;
    };
    EXPECT_EQ(texts({1e-12, 0.01, true}),
              (std::vector<std::string>{"1e-12", "1e-11", "1e-10", "1e-09", "1e-08", "1e-07",
                                        "1e-06", "1e-05", "1e-04", "1e-03", "1e-02"}));
    // Even 1 is written as an exponent here, because the notation follows the whole axis and not
    // the single number.
    EXPECT_EQ(texts({1, 1e10, true}).front(), "1e+00");
    EXPECT_EQ(texts({1, 1e10, true}).back(), "1e+10");
    EXPECT_EQ(texts({0.001, 100, true}),
              (std::vector<std::string>{"0.001", "0.01", "0.1", "1", "10", "100"}));
    EXPECT_EQ(texts({0.5, 20, true}),
              (std::vector<std::string>{"0.5", "1", "2", "5", "10", "20"}));
    EXPECT_EQ(texts({0, 2e9, false}),
              (std::vector<std::string>{"0.000e+00", "5.000e+08", "1.000e+09", "1.500e+09",
                                        "2.000e+09"}));
    // Decimals the user set still hold on a log axis of plain digits.
    TickSettings user;
    user.autoDecimals = false;
    user.decimals = 2;
    const Ticks t = axisTicks({1, 100, true}, user);
    EXPECT_EQ(tickText(t.values.front(), t), "1.00");
}

TEST(AxisRange, FlatReversedAndImpossibleRangesBecomeDrawable) {
    // A flat linear range opens by a tenth of its value each way, or by 1 around zero, and a flat
    // log range by a decade each way. Reversed limits swap, and a log axis from -5 to 100 starts
    // at 0.1, three decades below its upper limit.
    const struct {
        AxisRange in, out;
    } cases[] = {{{5, 5, false}, {4.5, 5.5, false}},  {{0, 0, false}, {-1, 1, false}},
                 {{3, 1, false}, {1, 3, false}},      {{NAN, 1, false}, {0, 1, false}},
                 {{-5, 100, true}, {0.1, 100, true}}, {{10, 10, true}, {1, 100, true}}};
    for (const auto& c : cases) {
        const AxisRange r = drawableRange(c.in);
        EXPECT_DOUBLE_EQ(r.lower, c.out.lower) << c.in.lower << ".." << c.in.upper;
        EXPECT_DOUBLE_EQ(r.upper, c.out.upper) << c.in.lower << ".." << c.in.upper;
    }
}

TEST(TickText, PointWhateverTheLocaleAndNoNegativeZero) {
    // The German locale writes a decimal comma. The result is null when that locale is not
    // installed; the check then runs under the current one and nothing needs resetting.
    const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(tickText(2.5, 2), "2.50");
    if (old)
        std::setlocale(LC_NUMERIC, "C");
    // Rounding to two decimals leaves zero, which must lose its minus sign, while -1.5 keeps it.
    EXPECT_EQ(tickText(-0.0001, 2), "0.00");
    EXPECT_EQ(tickText(-1.5, 1), "-1.5");
    EXPECT_EQ(tickText(2.5e10, 0), "2.500e+10");
}

} // namespace
