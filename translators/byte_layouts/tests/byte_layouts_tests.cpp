// The four byte layouts against hand-made byte patterns, both directions.
#include "byte_layouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace byte_layouts;
using Bytes = std::array<unsigned char, 4>;

Bytes stored(int16_t layout, float value) {
    Bytes b{};
    storeLittle32(b.data(), FloatToFile(layout, value));
    return b;
}

TEST(ByteLayouts, FloatsReadFromEachLayout) {
    struct Case {
        int16_t layout;
        Bytes bytes;
        float value;
    } cases[] = {
        {kDos, {0x00, 0x00, 0x80, 0x3F}, 1.0f},      {kUnix, {0x3F, 0x80, 0x00, 0x00}, 1.0f},
        {kIbm6000, {0xC0, 0x20, 0x00, 0x00}, -2.5f}, {kDec, {0x80, 0x40, 0x00, 0x00}, 1.0f},
        {kDec, {0x00, 0x00, 0x00, 0x00}, 0.0f},      {5, {0x00, 0x00, 0x80, 0x3F}, 0.0f},
        {-1, {0x3F, 0x80, 0x00, 0x00}, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatFromFile(c.layout, c.bytes), c.value) << c.layout;
}

TEST(ByteLayouts, FloatsStoredInEachLayout) {
    EXPECT_EQ(stored(kDos, 1.0f), (Bytes{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(stored(kUnix, 1.0f), (Bytes{0x3F, 0x80, 0x00, 0x00}));
    EXPECT_EQ(stored(kIbm6000, -2.5f), (Bytes{0xC0, 0x20, 0x00, 0x00}));
    EXPECT_EQ(stored(kDec, 1.0f), (Bytes{0x80, 0x40, 0x00, 0x00}));
    EXPECT_EQ(stored(7, 1.0f), (Bytes{0, 0, 0, 0}));
}

TEST(ByteLayouts, EveryLayoutRoundTripsOrdinaryValues) {
    for (int16_t layout : {kDos, kUnix, kDec, kIbm6000})
        for (float v : {1.0f, -1.0f, 0.1f, 3.14159f, -1234.5f, 1e-30f, 6.02e23f, 0.0f})
            EXPECT_EQ(FloatFromFile(layout, stored(layout, v)), v) << layout << " " << v;
}

// A DEC zero must read back as zero, not as the tiny number an exponent
// raised from 0 would make.
TEST(ByteLayouts, DecZeroStaysZero) {
    EXPECT_EQ(stored(kDec, 0.0f), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(stored(kDec, -0.0f), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(FloatFromFile(kDec, Bytes{0x00, 0x00, 0x12, 0x34}), 0.0f);
}

// The largest values have no room for the raised exponent: they saturate to
// the largest stored value of the same sign instead of flipping the sign.
TEST(ByteLayouts, DecExponentSaturates) {
    float big = std::numeric_limits<float>::max();
    for (float v : {big, -big, std::numeric_limits<float>::infinity(), 1e38f, -3e38f}) {
        float back = FloatFromFile(kDec, stored(kDec, v));
        EXPECT_TRUE(std::isfinite(back)) << v;
        EXPECT_EQ(std::signbit(back), std::signbit(v)) << v;
        EXPECT_GT(std::fabs(back), 8e37f) << v;
    }
}

TEST(ByteLayouts, SixteenBitIntegers) {
    EXPECT_EQ(Int16InFile(kUnix, 1), 256);
    EXPECT_EQ(Int16InFile(kIbm6000, 256), 1);
    EXPECT_EQ(Int16InFile(kUnix, int16_t(0x12F0)), int16_t(0xF012));
    EXPECT_EQ(Int16InFile(kDos, -2), -2);
    EXPECT_EQ(Int16InFile(kDec, -2), -2);
    EXPECT_EQ(Int16InFile(5, 7), 0);
    EXPECT_EQ(Int16InFile(kUnix, Int16InFile(kUnix, -12345)), -12345);
}

} // namespace
