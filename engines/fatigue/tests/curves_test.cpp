/*
 * Checks the points that the curve makers produce for plotting: material curves, life curves,
 * exceedance curves and hysteresis loops. The tests look at how many points there are, where the
 * lines begin, bend and end, and how the axis limits are chosen. Most expected values are worked
 * out from the curve equations in the test itself.
 */
#include "curves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fatigue {
namespace {

TEST(MaterialCurves, PointCountsAndEnds) {
    StressStrainCurve ss = MakeStressStrainCurve(200000, 1200, 0.2);
    ASSERT_EQ(ss.points.size(), 51u);
    EXPECT_EQ(ss.points[0].x, 0);
    EXPECT_NEAR(ss.points[50].x, 0.02, 1e-6);
    EXPECT_NEAR(ss.points[50].y, ss.stressAt2Percent, 1e-3);

    auto flat = MakeStrainLifeCurve(200000, 930, -0.106, 0.26, -0.47, 1e6, 1, 0);
    // Point 20 lies at twice the limit of 1e6 cycles. The last point repeats its strain when the
    // limit is flat, and mode 4 below must let it drop further.
    ASSERT_EQ(flat.size(), 22u);
    EXPECT_EQ(flat[0].x, 1);
    EXPECT_NEAR(flat[20].x, 2e6, 2e6 * 1e-5);
    double sL = 930 * std::pow(2e6, -0.106);
    EXPECT_NEAR(flat[21].y, sL / 200000 + 0.26 * std::pow(2e6, -0.47), 1e-9);
    auto sloped = MakeStrainLifeCurve(200000, 930, -0.106, 0.26, -0.47, 1e6, 4, 0);
    EXPECT_LT(sloped[21].y, flat[21].y);

    auto rate = MakeCrackGrowthRateCurve(1e-11, 3, 5);
    ASSERT_EQ(rate.size(), 3u);
    // 1e-11 * 5^3 = 1.25e-9 at the threshold, and 1e-11 * 100^3 = 1e-5 at the right edge.
    EXPECT_NEAR(rate[1].y, 1.25e-9, 1e-15);
    EXPECT_EQ(rate[2].x, 100); // 0.01 would need K = 1000: the frame ends the line
    EXPECT_NEAR(rate[2].y, 1e-5, 1e-11);
    auto steep = MakeCrackGrowthRateCurve(1e-5, 3, 5);
    // Here the rate of 0.01 is reached first, as 1e-5 * 10^3 = 0.01.
    EXPECT_NEAR(steep[2].x, 10, 1e-4);
    EXPECT_FLOAT_EQ(steep[2].y, 0.01f);
    // A threshold below the rate floor enters along 1e-12; a tiny C ends at K = 100.
    auto low = MakeCrackGrowthRateCurve(1e-14, 3, 1);
    EXPECT_FLOAT_EQ(low[1].y, 1e-12f);
    // The line leaves the floor where 1e-14 * K^3 = 1e-12, at K of about 4.64.
    EXPECT_NEAR(low[1].x, std::pow(100.0, 1.0 / 3), 1e-4);
    EXPECT_FLOAT_EQ(low[2].x, 100);
    EXPECT_NEAR(low[2].y, 1e-8, 1e-14);
}

TEST(LifeCurves, AxisLimitsAndFatigueLimit) {
    struct Case {
        // The upper limit is the next power of ten, and an intercept already on one keeps it.
        double SLI, upper;
    } cases[] = {{250, 1000}, {1000, 1000}, {5, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(MakeStressLifeCurve(c.SLI, -0.1, -0.2, 1e6, 1).upperY, c.upper) << c.SLI;
    LifeCurve sn = MakeStressLifeCurve(1000, -0.1, -0.2, 1e6, 1);
    ASSERT_EQ(sn.points.size(), 3u);
    EXPECT_EQ(sn.points[2].y, sn.points[1].y); // horizontal beyond FLC
    // The lowest stress is 1000 * 1e6^-0.1, about 251, and the axis goes down to the power of ten
    // below it.
    EXPECT_NEAR(sn.lowerY, 100, 1e-9);
    LifeCurve load = MakeLoadLifeCurve(5000, -0.125);
    ASSERT_EQ(load.points.size(), 2u);
    EXPECT_EQ(load.points[1].x, 1e7f);
    LifeCurve weld = MakeWeldCurve(2000, 3, 900);
    ASSERT_EQ(weld.points.size(), 4u);
    EXPECT_EQ(weld.points[3].y, 900);
    EXPECT_NEAR(weld.points[2].x, std::pow(2000.0 / 900, 3), 1e-3);
    EXPECT_NEAR(weld.points[1].y, 2000 * std::pow(1e7, -1.0 / 3), 1e-3);
}

TEST(Exceedance, OneCountedBin) {
    cls_histogram cycles;
    cycles.Create(cls_histogram::Counts);
    cycles.Allocate(4, 4);
    cycles.rangeValues = {0, 1, 2, 3, 4};
    cycles.meanValues = {0, -1, 0, 1, 2};
    // Range 4 about mean 0 runs from -2 to 2. As the only filled bin, it gives each point of both
    // curves the count 7.
    cycles.Set(4, 2, 7);
    Exceedance e;
    ASSERT_TRUE(MakeExceedance(cycles, e));
    ASSERT_EQ(e.valleys.size(), 5u);
    ASSERT_EQ(e.peaks.size(), 5u);
    for (const CurvePoint& p : e.valleys)
        EXPECT_EQ(p.x, 7);
    for (const CurvePoint& p : e.peaks)
        EXPECT_EQ(p.x, 7);
    EXPECT_EQ(e.valleys[0].y, -2);
    EXPECT_EQ(e.peaks[0].y, 2);
    EXPECT_EQ(e.countLimit, 7.5);
    cls_histogram empty;
    empty.Create(cls_histogram::Counts);
    empty.Allocate(4, 4);
    EXPECT_FALSE(MakeExceedance(empty, e));
}

TEST(Loops, TwoBPlusOnePoints) {
    cls_ssresponse r;
    r.rule = cls_stressstrain::Neuber;
    r.E = 200000;
    r.nu = 0.33;
    r.KP = 1200;
    r.NP = 0.2;
    r.KF = 1;
    r.Initialize(-0.002, 0.002);
    // MakeLoop takes its stresses from these arrays, so they must exist before it is called.
    r.CreateStressStrainArrays(10);
    auto loop = MakeLoop({6, 10.0f, 0.0f}, r);
    // Bin 6 gives six steps up, six steps down and the starting tip.
    ASSERT_EQ(loop.size(), 13u);
    EXPECT_FLOAT_EQ(loop[0].y, 10 - r.binNotchStress[6]);
    EXPECT_FLOAT_EQ(loop[6].y, 10 + r.binNotchStress[6]); // the upper tip
    EXPECT_NEAR(loop[12].y, loop[0].y, 1e-3);             // and back down
}

} // namespace
} // namespace fatigue
