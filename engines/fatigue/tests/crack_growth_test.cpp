/*
 * Checks the crack growth calculation from the geometry factor up to whole lives under constant
 * and variable amplitude. Each test starts from the sample made by Plate and changes only the
 * fields it is about. Expected values come from reference tables, from closed forms worked out in
 * the test, or from a second calculation that must agree. The sizes AI and AF are not set by
 * Plate, so tests that integrate or check a crack have to supply them.
 */
#include "crack_growth.h"
#include "reference/reference_values.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fatigue {
namespace {

// The values make hand checks easy: a width of 1 makes crack size equal to its share of the width,
// and a threshold of 5 and a toughness of 60 are the bounds the later checks lean on.
CrackGrowth Plate(int32_t geometry) {
    CrackGrowth g;
    g.GEOM = geometry;
    g.Width = 1.0f;
    g.Depth = 0.05f;
    g.Radius = 0.2f;
    g.CGI = 1e-11;
    g.CGE = 3;
    g.TSI = 5;
    g.CSI = 60;
    g.SY = 350;
    g.E = 200000;
    g.Closure = 3;
    g.analysisMode = 2;
    return g;
}

TEST(GeometryFactor, ClosedFormsAgainstTheReference) {
    for (const auto& c : reference::kGeometryFactors) {
        CrackGrowth g = Plate(c.position);
        // The tolerance is relative, with a small absolute part so that it does not vanish where Y
        // is close to 0.
        EXPECT_NEAR(g.GeometryFactor(static_cast<float>(c.q)), c.Y, 2e-6 * std::fabs(c.Y) + 1e-7)
            << "position " << c.position << " q " << c.q;
    }
}

TEST(GeometryFactor, NearTheFullWidthAndOutsideTheList) {
    for (int32_t position = 0; position <= 35; ++position) {
        CrackGrowth g = Plate(position);
        // The table is there for the tabulated positions, which would have nothing to interpolate
        // without it. 0 and 35 lie outside the list of geometries.
        g.table = {{0, 1}, {1, 2}};
        EXPECT_EQ(g.GeometryFactor(0.99f), 100.0f) << position;
        EXPECT_EQ(g.GeometryFactor(1.5f), 100.0f) << position;
    }
    EXPECT_EQ(Plate(0).GeometryFactor(0.3f), 1.0f);
    EXPECT_EQ(Plate(35).GeometryFactor(0.3f), 1.0f);
    // q = 0 of the surface crack: the vanishing term is taken as 0.
    EXPECT_TRUE(std::isfinite(Plate(32).GeometryFactor(1e-9f)));
}

TEST(GeometryFactor, TablesInterpolateAndHoldTheirEnds) {
    CrackGrowth g = Plate(8);
    // The repeated 0.25 makes a jump from 2 to 3. Outside the table the end values hold; 0.175 is
    // halfway from 0.1 to 0.25 and gives 1.5, and 0.375 starts from the second entry at 0.25 and
    // gives 3.5.
    g.table = {{0.1, 1.0}, {0.25, 2.0}, {0.25, 3.0}, {0.5, 4.0}};
    EXPECT_EQ(g.GeometryTableValue(0.05f), 1.0f);
    EXPECT_EQ(g.GeometryTableValue(0.6f), 4.0f);
    EXPECT_NEAR(g.GeometryTableValue(0.175f), 1.5f, 1e-6);
    EXPECT_EQ(g.GeometryTableValue(0.25f), 2.0f); // the first entry at or above x
    EXPECT_NEAR(g.GeometryTableValue(0.375f), 3.5f, 1e-6);
    EXPECT_NEAR(g.GeometryFactor(0.375f), 3.5f, 1e-6);
    // The hole geometries fix their radius from the width.
    CrackGrowth hole = Plate(14);
    hole.table = g.table;
    // Called for its side effect: with a width of 1 it replaces the radius of 0.2 set by Plate.
    hole.GeometryFactor(0.2f);
    EXPECT_EQ(hole.Radius, 0.5f);
    EXPECT_FALSE(GeometryIsTabulated(1));
    EXPECT_TRUE(GeometryIsTabulated(8));
}

// Simpson's rule over 256 intervals against the reference integral of the
// Paris law.
TEST(CrackGrowthIntegration, ConstantAmplitudeAgainstTheReference) {
    for (const auto& c : reference::kParisCycles) {
        CrackGrowth g = Plate(c.position);
        g.CGI = c.C;
        g.CGE = c.m;
        g.AI = c.a0;
        g.AF = c.af;
        g.effectiveStressRange = static_cast<float>(c.dS);
        ASSERT_TRUE(g.ConstantAmplitudeGrowth());
        EXPECT_NEAR(g.blocks / c.cycles, 1.0, 2e-4) << "position " << c.position;
    }
}

TEST(CrackGrowthIntegration, ConstantFactorMatchesTheClosedForm) {
    CrackGrowth g = Plate(0); // Y = 1
    g.AI = 0.002;
    g.AF = 0.02;
    g.effectiveStressRange = 100;
    g.ConstantAmplitudeGrowth();
    // With Y = 1 the Paris law integrates to a power of a with exponent k, here -0.5, which gives
    // about 549,000 cycles. The form does not hold for m = 2, where k is 0.
    double m = 3, k = 1 - m / 2;
    double exact = (std::pow(0.02, k) - std::pow(0.002, k)) / k /
                   (1e-11 * std::pow(100 * std::sqrt(kCrackPi), m));
    EXPECT_NEAR(g.blocks / exact, 1.0, 1e-4);
}

TEST(CrackGrowthClosure, OpeningIntercepsAndThresholds) {
    CrackGrowth g = Plate(1);
    g.Closure = 2;
    // A maximum of 0 would make the stress ratio a division by zero, so both results must come out
    // as 0.
    g.maximumStress = 0;
    g.ComputeOpeningStress();
    EXPECT_EQ(g.openingStress, 0);
    EXPECT_EQ(g.Percent, 0);
    g.maximumStress = 200;
    g.minimumStress = 20;
    g.ComputeOpeningStress();
    // The ratio is 20 / 200 = 0.1, so U = 0.491 - 0.04 = 0.451, an opening stress of 90.2.
    double U = 0.49 + 0.01 * 0.1 - (0.1 - 0.03) * 200 / 350;
    EXPECT_NEAR(g.openingStress, U * 200, 1e-4);
    EXPECT_NEAR(g.Percent, 100 * U, 1e-4);
    // Closure 1 below the material's ratio keeps C and the threshold.
    CrackGrowth one = Plate(1);
    one.Closure = 1;
    one.Percent = 5;
    one.RRATIO = 0.1;
    EXPECT_FLOAT_EQ(one.EffectiveGrowthIntercept(), 1e-11f);
    EXPECT_FLOAT_EQ(one.EffectiveThreshold(), 5.0f);
    // 30 percent is above the ratio of 0.1, so both values now change: C grows by 1 / (0.7 /
    // 0.9)^3 to about 2.13e-11, and the threshold falls to 5 * 0.7.
    one.Percent = 30;
    EXPECT_NEAR(one.EffectiveGrowthIntercept(), 1e-11 / std::pow(0.7 / 0.9, 3), 1e-17);
    EXPECT_FLOAT_EQ(one.EffectiveThreshold(), 3.5f);
}

TEST(CrackGrowthCheck, ThresholdAndToughness) {
    CrackGrowth g = Plate(0); // Y = 1: K0 = dS sqrt(pi a)
    g.AI = 0.001;
    g.AF = 0.5;
    g.maximumStress = 100;
    g.minimumStress = 0;
    double root = std::sqrt(kCrackPi * 0.001);
    // Dividing by the root gives the stress range for a chosen K0. Equality must pass, while 4.9
    // is rejected as too small and 126 as too large.
    g.effectiveStressRange = static_cast<float>(5 / root); // K0 equal to the threshold
    EXPECT_EQ(g.CheckInitialCrack(), 0);
    g.effectiveStressRange = static_cast<float>(4.9 / root);
    EXPECT_EQ(g.CheckInitialCrack(), -1);
    // rfind from position 0 returns 0 only if the message starts with this text.
    EXPECT_EQ(g.rejectionMessage.rfind("Initial Stress Intensity of ", 0), 0u);
    g.effectiveStressRange = static_cast<float>(126 / root);
    EXPECT_EQ(g.CheckInitialCrack(), -2);
    EXPECT_NE(g.rejectionMessage.find("is too large"), std::string::npos);
    // A given final size beyond the width is cut to 0.99 of it.
    g.effectiveStressRange = 100;
    g.AF = 2;
    EXPECT_EQ(g.CheckInitialCrack(), 0);
    EXPECT_NEAR(g.AF, 0.99, 1e-6);
}

TEST(CrackGrowthCheck, NoInitialCrackNeverGrows) {
    // Edge crack (0/0 at a = 0) and keyhole (singular at a = 0).
    for (int32_t position : {1, 17}) {
        CrackGrowth g = Plate(position);
        g.AI = 0;
        g.AF = 0.5;
        g.maximumStress = g.effectiveStressRange = 100;
        // A NaN compares false with any number, so a plain test for "below the threshold" would
        // let the 0/0 case through.
        EXPECT_EQ(g.CheckInitialCrack(), -1) << position;
        EXPECT_NE(g.rejectionMessage.find("is smaller than the Threshold"), std::string::npos)
            << g.rejectionMessage;
    }
}

TEST(CrackGrowthCheck, CriticalSizeWhereKReachesTheToughness) {
    CrackGrowth g = Plate(0);
    g.finalSizeFromToughness = true;
    g.FinalCrackSize(100);
    // K = 100 sqrt(pi a) reaches 60 at a = 0.36 / pi, about 0.115. The search only has to land
    // within 3 percent of it.
    double exact = (60.0 / 100) * (60.0 / 100) / kCrackPi;
    EXPECT_NEAR(g.AF, exact, 0.03 * exact);
    // A plate in tension yields first when the net section is smaller.
    CrackGrowth plate = Plate(1);
    plate.finalSizeFromToughness = true;
    // The high toughness moves fracture out of the way, so yielding of the net section decides: 1
    // - 300 / 350 leaves about 0.143 of the width.
    plate.CSI = 1000;
    plate.AI = 0.001;
    plate.FinalCrackSize(300);
    EXPECT_NEAR(plate.AF, (1 - 300.0 / 350) * 1.0, 1e-6);
    // No tensile stress: never critical, the search is not entered.
    CrackGrowth none = Plate(0);
    none.finalSizeFromToughness = true;
    none.FinalCrackSize(0);
    EXPECT_NEAR(none.AF, 0.99, 1e-6);
}

TEST(CrackGrowthIntegration, OneHistogramBinEqualsConstantAmplitude) {
    CrackGrowth ca = Plate(1);
    ca.AI = 0.01;
    ca.AF = 0.3;
    ca.effectiveStressRange = 100;
    ca.ConstantAmplitudeGrowth();
    CrackGrowth va = Plate(1);
    va.AI = 0.01;
    va.AF = 0.3;
    cls_histogram cycles, damage;
    cycles.Create(cls_histogram::Counts);
    damage.Create(cls_histogram::Floats);
    cycles.Allocate(4, 4);
    damage.Allocate(4, 4);
    cycles.rangeValues = {0, 0, 0, 0, 0.0005f}; // strain range 0.0005 * E = 100
    // A mean of half the range lets the stress run from 0 to 100, the same cycle as in the
    // constant case.
    cycles.meanValues = {0, 0, 0, 0.00025f, 0};
    cycles.Set(4, 3, 10);
    ASSERT_TRUE(va.VariableAmplitudeGrowth(cycles, damage, 1.0f));
    // One block holds 10 cycles, so blocks times 10 must equal the constant-amplitude cycles.
    EXPECT_NEAR(va.blocks * 10 / ca.blocks, 1.0, 1e-5);
    // The damage histogram holds percentages, so a lone bin carries all 100.
    EXPECT_FLOAT_EQ(damage.Get(4, 3), 100.0f);
    // Nothing opens the crack: infinite life, not a division by zero.
    cls_histogram closed = cycles;
    // The strain now peaks at -0.001 + 0.00025, still in compression, and -1 stands for infinite
    // life.
    closed.meanValues[3] = -0.001f;
    CrackGrowth shut = Plate(1);
    shut.AI = 0.01;
    shut.AF = 0.3;
    EXPECT_FALSE(shut.VariableAmplitudeGrowth(closed, damage, 1.0f));
    EXPECT_EQ(shut.blocks, -1);
}

} // namespace
} // namespace fatigue
