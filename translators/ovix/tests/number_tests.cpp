// Real6 numbers, sample-rate codes and the number texts of the parameter texts.
#include "numbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The first byte is the exponent with a bias of 129, and the top bit of the last byte is the sign.
// For the last row 136 - 129 = 7 gives 128, and 0x48 adds 0.5 + 0.0625 to the implied 1.
TEST(Real6, DecodesTheWorkedValues) {
    struct Case {
        uint8_t bytes[6];
        double value;
    } cases[] = {
        {{129, 0, 0, 0, 0, 0}, 1.0},
        {{130, 0, 0, 0, 0, 0}, 2.0},
        {{128, 0, 0, 0, 0, 0}, 0.5},
        {{129, 0, 0, 0, 0, 0x80}, -1.0},
        {{130, 0, 0, 0, 0, 0x40}, 3.0},           // 2 x (1 + 0.5)
        {{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0.0}, // exponent 0 is 0 whatever the rest
        {{136, 0, 0, 0, 0, 0x48}, 200.0},         // 128 x 1.5625
    };
    for (const Case& c : cases)
        EXPECT_EQ(ovix::decodeReal6(c.bytes), c.value) << c.value;
}

TEST(Real6, EncodingRoundTripsAndRoundsToFortyBits) {
    for (double v : {1.0, -2.5, 0.1, 1e-20, 123456.789, -0.0005, 60000.0}) {
        uint8_t bytes[6];
        ovix::encodeReal6(v, bytes);
        double back = ovix::decodeReal6(bytes);
        EXPECT_NEAR(back, v, std::fabs(v) * std::ldexp(1.0, -39)) << v;
        // A value that already fits the format must pass through unchanged.
        EXPECT_EQ(ovix::roundToReal6(back), back) << v;
    }
    // 1 + 2^-41 is below the last of the 40 bits and rounds to 1.
    EXPECT_EQ(ovix::roundToReal6(1.0 + std::ldexp(1.0, -41)), 1.0);
    // 2^-39 is the last stored bit next to 1, so it must survive.
    EXPECT_EQ(ovix::roundToReal6(1.0 + std::ldexp(1.0, -39)), 1.0 + std::ldexp(1.0, -39));
}

TEST(SampleRates, CodesGiveTheirRatesAndOthersNone) {
    EXPECT_EQ(ovix::baseRateOfCode(1), 0.0005);
    EXPECT_EQ(ovix::baseRateOfCode(24), 1.0);
    EXPECT_EQ(ovix::baseRateOfCode(25), 1.2);
    EXPECT_EQ(ovix::baseRateOfCode(38), 100.0);
    EXPECT_EQ(ovix::baseRateOfCode(57), 60000.0);
    // 0 and 58 lie just outside the codes 1 to 57 and give rate 0.
    EXPECT_EQ(ovix::baseRateOfCode(0), 0.0);
    EXPECT_EQ(ovix::baseRateOfCode(58), 0.0);
}

// Rounding comes before trailing zeros are dropped, so 1.9999999 ends as 2. 123456.7 would need
// eight characters and loses its decimal; shorter texts are padded on the left.
TEST(NumberTexts, SevenCharacterForm) {
    struct Case {
        double x;
        const char* text;
    } cases[] = {
        {0.5, "    0.5"},        {2.0, "      2"},      {100.0, "    100"},
        {1.23456789, "1.23457"}, {-0.5, "   -0.5"},     {1.9999999, "      2"},
        {19.999999, "     20"},  {123456.7, " 123457"}, {0.0, "      0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ovix::sevenCharacters(c.x), c.text) << c.x;
}

} // namespace
