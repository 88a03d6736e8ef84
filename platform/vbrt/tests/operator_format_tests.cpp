// Operators between Variants (result subtypes, Null, errors) and Format.
#include <gtest/gtest.h>

#include <limits>

#include "vbrt/error.h"
#include "vbrt/format.h"
#include "vbrt/operators.h"

#include "error_of.h"

using namespace vb;

namespace {

using Op = BinaryOperator;

// Variant equality includes the subtype, so each row checks the kind of result as well as its
// value.
TEST(Operators, ResultSubtypesWidenAsFarAsTheValueNeeds) {
    struct Case {
        Op op;
        // The suffix-free and cast literals choose the operand subtypes: int16_t is an Integer,
        // int32_t a Long, uint8_t a Byte, float a Single and 0.25 a Double. Dropping a cast would
        // test another widening rule.
        Variant a, b, result;
    } cases[] = {
        {Op::Add, int16_t(1), int16_t(2), int16_t(3)},
        {Op::Add, int16_t(32767), int16_t(1), int32_t(32768)},
        {Op::Add, int32_t(2147483647), int32_t(1), 2147483648.0},
        {Op::Multiply, uint8_t(200), uint8_t(2), int16_t(400)},
        {Op::Add, uint8_t(1), uint8_t(2), uint8_t(3)},
        {Op::Add, true, true, int16_t(-2)},
        {Op::Add, float(1.5f), int16_t(1), float(2.5f)},
        {Op::Divide, int16_t(1), int16_t(4), 0.25},
        {Op::IntegerDivide, int16_t(-7), int16_t(2), int16_t(-3)},
        {Op::IntegerDivide, 7.5, int16_t(2), int32_t(4)}, // 7.5 rounds to 8 first
        {Op::Modulo, int16_t(-7), int16_t(3), int16_t(-1)},
        {Op::Power, int16_t(2), int16_t(-1), 0.5},
        {Op::Add, "5", int16_t(3), 8.0},
        {Op::Add, "a", "b", "ab"},
        {Op::Add, Variant(), "b", "b"},
        {Op::Concatenate, int16_t(5), "x", "5x"},
        {Op::Concatenate, Null{}, "x", "x"},
        {Op::Add, Null{}, int16_t(1), Null{}},
        {Op::And, int16_t(12), int16_t(10), int16_t(8)},
        {Op::Or, true, false, true},
        {Op::And, Null{}, false, false},
        {Op::Or, Null{}, true, true},
        {Op::Xor, Null{}, true, Null{}},
        {Op::Equal, int16_t(5), "5", true},
        {Op::Less, int16_t(5), "abc", true}, // numbers sort before texts
        {Op::Less, "B", "a", true},
        {Op::Equal, Null{}, Null{}, Null{}},
        {Op::Subtract, Date{10.5}, Date{10.0}, 0.5},
        {Op::Add, Date{10.0}, int16_t(1), Date{11.0}},
        // A Single with a Long keeps every digit of the Long as a Double.
        {Op::Add, float(0), int32_t(16777217), 16777217.0},
        {Op::Add, float(1.5f), int16_t(1), float(2.5f)},
        // Currency gives way to Double: the fraction beyond four places stays.
        {Op::Multiply, Currency{10000}, 0.00001, 0.00001},
        {Op::Add, Currency{10000}, Currency{5000}, Currency{15000}},
        {Op::Power, int16_t(-8), int16_t(3), -512.0},
        // A Single past its range widens, as a Variant does.
        {Op::Multiply, float(3e38f), int16_t(10), double(3e38f) * 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(binary(c.op, c.a, c.b), c.result)
            << testing::PrintToString(c.a) << " op " << int(c.op) << " "
            << testing::PrintToString(c.b);
}

TEST(Operators, ErrorsAndUnaryOperators) {
    // A zero divisor has two errors: only 0 / 0 counts as an overflow.
    EXPECT_EQ(errorOf([] { binary(Op::Divide, int16_t(1), int16_t(0)); }), errDivisionByZero);
    EXPECT_EQ(errorOf([] { binary(Op::Divide, int16_t(0), int16_t(0)); }), errOverflow);
    EXPECT_EQ(errorOf([] { binary(Op::Modulo, int16_t(1), int16_t(0)); }), errDivisionByZero);
    EXPECT_EQ(errorOf([] { binary(Op::Add, "abc", int16_t(1)); }), errTypeMismatch);
    // No Infinity and no NaN reach a script.
    EXPECT_EQ(errorOf([] { binary(Op::Multiply, 1e300, 1e300); }), errOverflow);
    // Each operand is a valid Double; only their sum passes the limit of about 1.8E308.
    EXPECT_EQ(errorOf([] { binary(Op::Add, 1.7e308, 1.7e308); }), errOverflow);
    EXPECT_EQ(errorOf([] { binary(Op::Divide, 1e300, 1e-300); }), errOverflow);
    EXPECT_EQ(errorOf([] { binary(Op::Power, int16_t(10), int16_t(400)); }), errOverflow);
    // A negative base with a fractional exponent has no real result, which is a different error
    // from a result that is too large.
    EXPECT_EQ(errorOf([] { binary(Op::Power, int16_t(-8), 1.0 / 3); }), errInvalidProcedureCall);
    EXPECT_EQ(errorOf([] { binary(Op::Add, "1E400", int16_t(1)); }), errOverflow);
    // The one Integer whose negation does not fit an Integer widens to a Long.
    EXPECT_EQ(negate(int16_t(-32768)), Variant(int32_t(32768)));
    EXPECT_EQ(negate(Variant()), Variant(int16_t(0)));
    EXPECT_EQ(logicalNot(true), Variant(false));
    // All sixteen bits of 0 flip to ones, which is -1, the number behind True.
    EXPECT_EQ(logicalNot(int16_t(0)), Variant(int16_t(-1)));
    EXPECT_EQ(compare("abc", "ABC", true), 0);
    // Without case folding the character codes decide: "a" (97) comes after "A" (65).
    EXPECT_EQ(compare("abc", "ABC", false), 1);
}

// Rows are filled by position: the value, the format, then the expected text.
struct FormatCase {
    Variant value;
    const char* format;
    const char* text;
};

// A failure is reported at the line below for every table, so the format is printed to identify
// the row.
void expectFormats(std::initializer_list<FormatCase> cases) {
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.value, c.format), c.text) << c.format;
}

TEST(Format, NumberDateAndNamedFormats) {
    // Semicolons separate sections for positive, negative and zero values. The negative section
    // writes no sign of its own, so -3 under "0;(0)" is "(3)". A percent sign multiplies by 100,
    // turning 0.256 into 25.6%. The date fraction 0.58853 is 50848.99 seconds, which rounds to
    // 14:07:29. "mm" is the month after a year but the minutes after an hour.
    expectFormats({
        {3.14159, "0.00", "3.14"},
        {2.5, "0", "3"}, // Format rounds halves away from zero
        {-2.5, "0", "-3"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {0.5, "#.##", ".5"},
        {5, "000", "005"},
        {0.256, "0.0%", "25.6%"},
        {12345.678, "0.00E+00", "1.23E+04"},
        {0.00012, "0.0E-00", "1.2E-04"},
        {-3, "0;(0)", "(3)"},
        {0, "0;(0);\\z\\e\\r\\o", "zero"},
        {7, "\"n=\" 0", "n= 7"},
        {2.5, "Fixed", "2.50"},
        {1234.5, "Standard", "1,234.50"},
        {0, "Yes/No", "No"},
        {Date{45356.58853}, "yyyy-mm-dd hh:nn:ss", "2024-03-05 14:07:29"},
        {Date{45356.0}, "d/m/yy", "5/3/24"},
        {Date{45356.58853}, "h:mm AM/PM", "2:07 PM"},
        {123, "", "123"},
        {"text", "0.00", "text"},
        {Null{}, "0", ""},
    });
}

// Letters such as s, h, d, n and m are date codes elsewhere. Beside a 0 or # placeholder they must
// stay literal, or a measured value would be formatted as a date.
TEST(Format, UnitsBesideDigitPlaceholdersStayText) {
    // Trailing commas scale before rounding: 1234567890 with two of them is 1234.57, shown as
    // 1,235. In "0, \"k\"" the comma still scales although text follows it, so 123456 becomes "123
    // k".
    expectFormats({
        {3.25, "0.00 s", "3.25 s"},
        {50, "0 Hz", "50 Hz"},
        {1234.56, "#,##0.0 mph", "1,234.6 mph"},
        {12.5, "0.0 ms", "12.5 ms"},
        {2.5, "0.0 kHz", "2.5 kHz"},
        {-3, "0 dB", "-3 dB"},
        {4.2, "0.0 kN", "4.2 kN"},
        {15, "0 Nm", "15 Nm"},
        {30.25, "0.0 psi", "30.3 psi"},
        {90, "0 deg", "90 deg"},
        {7, "0 days", "7 days"},
        {1.5, "0.0 h", "1.5 h"},
        {45, "0 min", "45 min"},
        {0.5, "0.00 mm/s", "0.50 mm/s"},
        {0.5, "0.0 \"hours\"", "0.5 hours"},
        // Commas right before the point (or the end) divide by a thousand each.
        {1234567, "0,,", "1"},
        {1234567, "0,,.0", "1.2"},
        {1234567890, "#,##0,,", "1,235"},
        {123456, "0, \"k\"", "123 k"},
        {1234567, "#,##0", "1,234,567"},
    });
}

// Placeholders fill from the right unless "!" reverses the order. "@" writes a blank where no
// character is left, and "&" writes nothing.
TEST(Format, TextPlaceholdersAndDateWords) {
    // Seven placeholders in "@@@-@@@@" take "12" as five blanks and two digits, with the dash kept
    // in place. Characters beyond the placeholders are not lost: "abcdef" in "(@@@)" is
    // "(abcdef)". A second section serves empty texts and Null.
    expectFormats({
        {"abc", "@@@@@@", "   abc"},
        {"abc", "!@@@@@@", "abc   "},
        {"abc", "&&&&&&", "abc"},
        {"abc", ">@@@@", " ABC"},
        {"ABC", "<", "abc"},
        {"abcdef", "(@@@)", "(abcdef)"},
        {"abcdef", "!(@@@)", "(abcdef)"},
        {"5551234", "@@@-@@@@", "555-1234"},
        {"12", "@@@-@@@@", "   -  12"},
        {"Grüße", "@@@@@@@", "  Grüße"}, // ü and ß are one character each
        {"°C", "!@@@@", "°C  "},
        {42, "@@@@@", "   42"},
        {"", "@@@;\"none\"", "none"},
        {Null{}, "@;\"null\"", "null"},
        {Null{}, "@@@", ""},
        {Date{45356.58853}, "A/P", "P"},
        {Date{45356.25}, "a/p", "a"},
        {Date{45356.58853}, "ttttt", "14:07:29"},
        {Date{45356.58853}, "yyyy-mm-dd ttttt", "2024-03-05 14:07:29"},
    });
}

// Dates run from 100-01-01 (day -657434) to 9999-12-31 (day 2958465). Both ends must format, and
// values far beyond them must raise.
TEST(Format, ValuesOutsideTheirRangeOverflow) {
    EXPECT_EQ(errorOf([] { Format(-1e300, "yyyy-mm-dd"); }), errOverflow);
    EXPECT_EQ(errorOf([] { Format(3e6, "yyyy-mm-dd"); }), errOverflow);
    EXPECT_EQ(Format(2958465, "yyyy-mm-dd"), "9999-12-31");
    EXPECT_EQ(Format(-657434, "yyyy-mm-dd"), "100-01-01");
    // Infinity is an overflow under a number format too, and is not written out as text.
    EXPECT_EQ(errorOf([] { Format(std::numeric_limits<double>::infinity(), "0.00"); }),
              errOverflow);
}

} // namespace
