/*
 * Pins down, case by case, how numbers turn into display text and how two numeric helpers behave
 * at their limits. The text tests compare whole strings, so rounding, decimals and the switch to
 * exponent form are all fixed exactly. One test changes the process-wide numeric locale and has to
 * put it back for the tests that run after it.
 */
#include "number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace fatigue {
namespace {

TEST(FormatLife, WordsAndRanges) {
    // Decimals follow the value before rounding, so 99.999 still gets two and becomes 100.00, and
    // 999.96 gets one and becomes 1000.0. Above 10000 the exponent form starts. 12345 is an exact
    // tie at three decimals and must round away from zero, to 1.235E+04.
    struct Case {
        double life;
        const char* text;
    } cases[] = {
        {-1, "INFINITE"},       {-2, "NOT FATIGUE"},  {-3, "N/A"},          {-0.5, "N/A"},
        {0.5, "5.000E-01"},     {0, "0.000E+00"},     {1, "1.00"},          {99.999, "100.00"},
        {100, "100.0"},         {999.96, "1000.0"},   {1000, "1000"},       {10000, "10000"},
        {10000.5, "1.000E+04"}, {12345, "1.235E+04"}, {2.5e9, "2.500E+09"}, {1e150, "1.000E+150"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatLife(c.life), c.text) << c.life;
    EXPECT_EQ(FormatLife(12345, true), "Can't predict, bin overflows");
    // The overflow flag wins even over the code for an infinite life.
    EXPECT_EQ(FormatLife(-1, true), "Can't predict, bin overflows");
}

TEST(FormatNumber, FixedExponentAndUndefined) {
    EXPECT_EQ(FormatNumber(10, 3, 1.0), "1.000");
    EXPECT_EQ(FormatNumber(10, 0, 30000.4), "30000");
    EXPECT_EQ(FormatNumber(10, 2, -0.005), "-0.01");
    // Negative decimals select the exponent form.
    EXPECT_EQ(FormatNumber(10, -1, 1.5e-11), "1.500E-11");
    EXPECT_EQ(FormatNumber(0, 3, 123.0), "1.230E+02"); // width 0: exponent form
    EXPECT_EQ(FormatNumber(10, 3, 1e50), "");
    EXPECT_FALSE(FormatNumber(10, 0, 1e49).empty()); // exactly 1e49 is defined
    // NumberText has no undefined limit: the value that FormatNumber leaves blank still gives
    // digits here.
    EXPECT_EQ(NumberText(8, 5, 1e50).substr(0, 6), "100000");
}

TEST(FormatNumber, IgnoresTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // A copy is needed because the next setlocale call may overwrite the string that the pointer
    // refers to.
    std::string saved = old ? old : "C";
#ifdef TZ_TEST_LOCPATH
    // The locale the build made; the C library looks there first.
    ::setenv("LOCPATH", TZ_TEST_LOCPATH, 1);
#endif
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale here";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.2f", 1.5);
    // Without this probe the checks below could pass under a locale that writes a point anyway.
    EXPECT_STREQ(probe, "1,50") << "the locale in force writes no decimal comma";
    EXPECT_EQ(FormatNumber(10, 2, 1.5), "1.50");
    EXPECT_EQ(FormatLife(0.5), "5.000E-01");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(GuardedPower, KeepsTheResultFinite) {
    // A base of zero or less gives 0, where a plain power of -4 to 0.5 would be NaN.
    EXPECT_EQ(GuardedPower(0, 2), 0);
    EXPECT_EQ(GuardedPower(-4, 0.5), 0);
    EXPECT_DOUBLE_EQ(GuardedPower(4, 0.5), 2);
    EXPECT_EQ(GuardedPower(10, -14), 0);   // 14 ln 10 > 30
    EXPECT_EQ(GuardedPower(10, 31), 1e30); // 31 ln 10 > 70
    // 13 ln 10 is about 29.9, well under 70, so the true power comes back.
    EXPECT_NEAR(GuardedPower(10, 13), 1e13, 1e0);
}

TEST(NiceAxisTop, PicksTheNextAxisValue) {
    // The magnitude is rounded up to the next step of its decade and the sign is dropped: 1234 is
    // 1.234 thousands, so the top is 1500 in 3 divisions. Zero gets a top of 1.
    struct Case {
        double value, top;
        int divisions;
    } cases[] = {{1, 1, 5},  {1.2, 1.5, 3},      {2, 2, 4},       {2.2, 2.5, 5},
                 {3, 3, 3},  {3.5, 4, 4},        {4.5, 5, 5},     {6, 7.5, 3},
                 {8, 10, 5}, {-0.023, 0.025, 5}, {1234, 1500, 3}, {0, 1, 5}};
    for (const Case& c : cases) {
        AxisTop top = NiceAxisTop(c.value);
        EXPECT_NEAR(top.top, c.top, 1e-9 * c.top) << c.value;
        EXPECT_EQ(top.divisions, c.divisions) << c.value;
    }
}

// Strains keep their digits; loads and microstrain keep the two decimals.
TEST(InputText, ShowsTheDigitsTheValueNeeds) {
    // Trailing zeros go, but two decimals stay: 9.99996 rounds up and shows as 10.00.
    const std::pair<double, const char*> cases[] = {
        {0.003, "0.003"},      {-0.003, "-0.003"}, {0.0012345, "0.001235"},
        {0.5, "0.50"},         {1.2345, "1.235"},  {9.99996, "10.00"},
        {-1000.0, "-1000.00"}, {20.0, "20.00"},    {0.0, "0.00"},
        {2e-8, "2.000E-08"},   {1e50, ""}};
    for (auto [value, text] : cases)
        EXPECT_EQ(InputText(value), text) << value;
}

// A factor keeps the digits it was given (0.207 is not 0.21).
TEST(EnteredText, KeepsEveryDigitGivenAndTwoDecimalsAtLeast) {
    // Unlike InputText, the exponent form has no padding zeros: 2.5E-06.
    const std::pair<double, const char*> cases[] = {{1, "1.00"},
                                                    {2.5, "2.50"},
                                                    {0.207, "0.207"},
                                                    {-0.125, "-0.125"},
                                                    {1234.5678, "1234.5678"},
                                                    {2.5e-6, "2.5E-06"},
                                                    {1e50, ""}};
    for (auto [value, text] : cases)
        EXPECT_EQ(EnteredText(value), text) << value;
}

TEST(MicrostrainText, WholeMicrostrain) {
    // 1234.5 microstrain rounds up to 1235.
    EXPECT_EQ(MicrostrainText(0.0012345), "1235");
    EXPECT_EQ(MicrostrainText(-0.002), "-2000");
}

} // namespace
} // namespace fatigue
