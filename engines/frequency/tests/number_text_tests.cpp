/*
 * Pins the exact text that RealText and IntegerText give for a number, comparing whole strings so
 * that a changed digit, point or exponent width shows.
 */
#include "number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The cases mark out the format: fixed notation from 0.1 up to below 1e15, an exponent of at least
// three digits outside it, and a decimal point even for whole values. Fifteen significant digits
// are kept and trailing zeros dropped, which is why the square root of 2 ends in 731 and not 7310.
TEST(RealText, FollowsTheKeywordNumberFormat) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {50.0, "50."},
        {1.0, "1."},
        {0.0, "0."},
        {0.9765625, "0.9765625"},
        {0.1, "0.1"},
        {0.5, "0.5"},
        {0.05, "5.e-002"},
        {0.001, "1.e-003"},
        {0.000031415, "3.1415e-005"},
        {2.5e15, "2.5e+015"},
        {1e15, "1.e+015"},
        {999999999999999.0, "999999999999999."},
        {123456.789, "123456.789"},
        {-60.0, "-60."},
        {-0.25, "-0.25"},
        {-0.002, "-2.e-003"},
        {1024.0, "1024."},
        {100.0, "100."},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {0.09999999999999999, "0.1"}, // rounds up into the fixed range
        {9.9999999999999999e14, "1.e+015"},
        {1e-300, "1.e-300"},
        {1.7976931348623157e308, "1.79769313486232e+308"},
        {std::sqrt(2.0), "1.4142135623731"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(morvath::RealText(c.value), c.text) << c.value;
}

// Infinity keeps its sign.
TEST(RealText, NonFiniteValuesHaveAText) {
    EXPECT_EQ(morvath::RealText(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(morvath::RealText(-std::numeric_limits<double>::infinity()), "-inf");
}

TEST(IntegerText, IsPlainDecimal) {
    EXPECT_EQ(morvath::IntegerText(1024), "1024");
    EXPECT_EQ(morvath::IntegerText(-2), "-2");
    EXPECT_EQ(morvath::IntegerText(0), "0");
}

} // namespace
