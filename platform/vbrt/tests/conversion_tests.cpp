// Conversions and the general number format against the run time's rules.
#include <gtest/gtest.h>

#include "vbrt/conversions.h"
#include "vbrt/error.h"
#include "vbrt/number_format.h"

#include "error_of.h"

using namespace vb;

namespace {

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The same holds for texts and
// Singles.
TEST(Conversions, WholeNumbersRoundHalvesToEven) {
    struct Case {
        Variant in;
        // Expected values must fit 16 bits, because each row is checked with CInt as well as CLng.
        // "&HFFFF" is -1, the signed 16-bit reading of its four digits, not 65535.
        int32_t clng;
    } cases[] = {
        {0.5, 0},         {1.5, 2},
        {2.5, 2},         {3.5, 4},
        {-2.5, -2},       {-3.5, -4},
        {2.4999, 2},      {2.5001, 3},
        {float(2.5f), 2}, {"2.5", 2},
        {" 3.5 ", 4},     {true, -1},
        {Variant(), 0},   {uint8_t(200), 200},
        {"&HFF", 255},    {"&HFFFF", -1},
        {"1e3", 1000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLng(c.in), c.clng) << CStr(c.in);
        EXPECT_EQ(CInt(c.in), int16_t(c.clng)) << CStr(c.in);
    }
}

// The range applies to the rounded value, so half a unit decides between success and overflow.
TEST(Conversions, RangeAndTypeErrors) {
    EXPECT_EQ(errorOf([] { CInt(32767.5); }), errOverflow) << "32767.5 rounds to 32768";
    EXPECT_EQ(errorOf([] { CInt(32766.5); }), 0) << "32766.5 rounds to the even 32766";
    EXPECT_EQ(errorOf([] { CLng(2147483648.0); }), errOverflow);
    EXPECT_EQ(errorOf([] { CByte(-1); }), errOverflow);
    // The whole text has to be a number here, whereas Val would stop at the first letter and
    // return 12.
    EXPECT_EQ(errorOf([] { CLng("12abc"); }), errTypeMismatch);
    // An empty text is no number, although an Empty Variant converts to 0.
    EXPECT_EQ(errorOf([] { CDbl(""); }), errTypeMismatch);
    EXPECT_EQ(errorOf([] { CLng(Variant(Null{})); }), errInvalidUseOfNull);
    EXPECT_EQ(errorOf([] { CBool("yes"); }), errTypeMismatch);
}

TEST(Conversions, BooleansFromTextInAnyCase) {
    EXPECT_TRUE(CBool("TRUE"));
    EXPECT_TRUE(CBool("true"));
    EXPECT_TRUE(CBool("True"));
    EXPECT_FALSE(CBool("fAlSe"));
    EXPECT_TRUE(CBool("-1"));
    // Any value other than 0 is True, without rounding first: 0.1 would round to 0.
    EXPECT_TRUE(CBool(0.1));
    EXPECT_FALSE(CBool("0"));
    EXPECT_EQ(CStr(true), "True");
    EXPECT_EQ(CStr(false), "False");
}

// Val reads the leading number; ValOfWholeText the same number, but only
// where it is the whole text, blanks aside.
TEST(Conversions, ValReadsTheLeadingNumber) {
    // Blanks, tabs and line breaks inside a number are skipped, so "12 34" reads as 1234. A comma
    // or a second point ends the number. "&O17" is 1 * 8 + 7 = 15, and "&H1G" stops after the 1.
    // `whole` says whether the text holds a number and nothing else.
    struct Case {
        const char* text;
        double value;
        bool whole;
    } cases[] = {{"  12 34 abc", 1234, false},
                 {"1.5e2x", 150, false},
                 {"-3.25", -3.25, true},
                 {"abc", 0, false},
                 {"&H10", 16, true},
                 {"&O17", 15, true},
                 {".5", 0.5, true},
                 {"1e", 1, false},
                 {"", 0, false},
                 {"2.5.1", 2.5, false},
                 {"12,5", 12, false},
                 {"1234,75", 1234, false},
                 {"1.5e3x", 1500, false},
                 {"&H1F", 31, true},
                 {"&H1G", 1, false},
                 {"x12", 0, false},
                 {"-\t1\n2", -12, true},
                 {" 1 234.75 ", 1234.75, true},
                 {"1.5E3", 1500, true},
                 {"-", 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(Val(c.text), c.value) << c.text;
        // A missing value, not 0, marks a text that is not wholly a number; Val returns 0 for both
        // "abc" and "0".
        EXPECT_EQ(ValOfWholeText(c.text), c.whole ? std::optional<double>(c.value) : std::nullopt)
            << c.text;
    }
}

// The rows sit on both sides of each switch to exponent form. 123456789012345 has 15 digits and is
// written out, while 1E+15 needs 16. 0.0001 has exponent -4 and stays plain, while 0.00001 has -5
// and becomes "1E-05".
TEST(NumberFormat, GeneralFormatOfDoublesAndSingles) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1.5e-7, "1.5E-07"},
        {1e100, "1E+100"},
        {2.0 / 3 * 1e20, "6.66666666666667E+19"},
    };
    // No digit count is passed, so the default applies; the row for 1/3 pins it at 15 digits.
    for (const auto& c : cases)
        EXPECT_EQ(formatGeneral(c.value), c.text) << c.value;
    EXPECT_EQ(CStr(0.1f), "0.1") << "a Single shows 7 digits, not its binary tail";
    EXPECT_EQ(CStr(float(1.0 / 3)), "0.3333333");
    EXPECT_EQ(CStr(int16_t(-7)), "-7");
}

TEST(Conversions, IsNumericAndConvertTo) {
    EXPECT_TRUE(IsNumeric(" 1.5 "));
    EXPECT_FALSE(IsNumeric("1.5.2"));
    EXPECT_TRUE(IsNumeric(Variant()));
    // Comparing Variants checks the subtype too, so a Long 7 would fail here.
    EXPECT_EQ(convertTo("7", VarType::Integer), Variant(int16_t(7)));
    // Currency is stored as a whole number of ten-thousandths: 2.5 * 10000 is 25000.
    EXPECT_EQ(convertTo(2.5, VarType::Currency).get<Currency>().scaled, 25000);
    EXPECT_EQ(convertTo(1, VarType::String), Variant("1"));
}

} // namespace
