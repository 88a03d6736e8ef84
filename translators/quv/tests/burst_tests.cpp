// Burst channels: the burst list, points numbered across bursts, and
// positioning by point number.
#include "translator_fixture.h"

namespace quvtest {
namespace {

// Raw indices 100-109 then 1000-1249; the value is the raw index.
TEST_F(Translator, BurstsAreNumberedAcrossWithoutGaps) {
    TranslatorHandle h = openSample(2);
    EXPECT_EQ(GetNoOfDimensions(h), 2);
    EXPECT_EQ(GetNumberOfPoints(h), 260);
    ASSERT_EQ(GetNumBursts(h), 2);
    double base = 0;
    ASSERT_EQ(GetBurstBase(h, 1, &base), 1);
    EXPECT_DOUBLE_EQ(base, 0.1);
    ASSERT_EQ(GetBurstBase(h, 2, &base), 1);
    EXPECT_DOUBLE_EQ(base, 1.0);
    EXPECT_EQ(GetBurstPoints(h, 1), 10);
    EXPECT_EQ(GetBurstPoints(h, 2), 250);
    EXPECT_EQ(GetBurstPreTriggerLength(h, 1), 2);
    EXPECT_EQ(GetBurstPreTriggerLength(h, 2), 200);
    for (int32_t outside : {0, 3, -1}) {
        double untouched = 42;
        EXPECT_EQ(GetBurstBase(h, outside, &untouched), 0);
        EXPECT_EQ(untouched, 42);
        EXPECT_EQ(GetBurstPoints(h, outside), 0);
        EXPECT_EQ(GetBurstPreTriggerLength(h, outside), 0);
    }

    std::vector<double> all(300);
    ASSERT_EQ(PositionPointInChannel(h, 0, 0), 1);
    ASSERT_EQ(Get8ByteScaledBuffer(h, all.data(), 300), 260);
    for (int i = 0; i < 260; ++i)
        ASSERT_EQ(all[size_t(i)], i < 10 ? 100 + i : 990 + i) << "point " << i;
}

TEST_F(Translator, PositioningLandsOnTheBurstsRows) {
    TranslatorHandle h = openSample(2);
    struct Case {
        int32_t point;
        double value;
    };
    // The first point of the second burst, a point in its second block, the last.
    for (Case c : {Case{10, 1000}, Case{9, 109}, Case{140, 1130}, Case{259, 1249}}) {
        ASSERT_EQ(PositionPointInChannel(h, c.point, 0), 1) << c.point;
        double value = 0;
        ASSERT_EQ(GetScaledValue(h, &value), 1);
        EXPECT_EQ(value, c.value) << c.point;
    }
    EXPECT_EQ(PositionPointInChannel(h, 260, 0), 0);
    ASSERT_EQ(SetCurrentLogicalChannel(h, 1), 1);
    EXPECT_EQ(GetNumBursts(h), 0);
    double base = 7;
    EXPECT_EQ(GetBurstBase(h, 1, &base), 0);
}

} // namespace
} // namespace quvtest
