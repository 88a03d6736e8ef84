#include "damage_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fatigue {
namespace {

cls_damage StressLife(int16_t meanModel, int32_t mode) {
    cls_damage d;
    d.model = meanModel;
    d.SLI = 1000;
    d.SLS = -0.1;
    d.SLS2 = -0.2;
    d.SU = 600;
    d.E = 1.0; // inputs are stresses
    d.KF = 1.0;
    d.fatigueLimitMode = mode;
    d.Nfl = 1e6;
    return d;
}

TEST(StressLife, NotchFactorLowersTheSlope) {
    cls_damage d = StressLife(cls_damage::NoMeanStress, 1);
    d.StressLife_Initialize(500, 0);
    EXPECT_DOUBLE_EQ(d.notchedSlope, -0.1);
    d.KF = 10;
    d.StressLife_Initialize(500, 0);
    EXPECT_NEAR(d.notchedSlope, -0.1 - std::log(10.0) / 13.8, 1e-12);
}

// Constant amplitude: the life is the Basquin inversion N = (S / SLI)^(1/b).
TEST(StressLife, LifeIsTheBasquinInversion) {
    for (double S : {900.0, 500.0, 300.0}) {
        cls_damage d = StressLife(cls_damage::NoMeanStress, 1);
        ASSERT_EQ(d.StressLife_Initialize(S, 0), 0) << S;
        EXPECT_NEAR(d.StressLife_CyclesToFailure(S, 0), std::pow(S / 1000, -10.0),
                    std::pow(S / 1000, -10.0) * 1e-6);
    }
}

TEST(StressLife, MeanStressCorrections) {
    cls_damage none = StressLife(cls_damage::NoMeanStress, 4);
    cls_damage goodman = StressLife(cls_damage::Goodman, 4);
    cls_damage gerber = StressLife(cls_damage::Gerber, 4);
    for (cls_damage* d : {&none, &goodman, &gerber})
        d->StressLife_Initialize(400, 0);
    float base = none.StressLife_CyclesToFailure(200, 300);
    // Sm = SU / 2: Goodman doubles the amplitude, Gerber raises it by 4/3.
    EXPECT_NEAR(goodman.StressLife_CyclesToFailure(200, 300),
                none.StressLife_CyclesToFailure(400, 0), base * 1e-5);
    EXPECT_NEAR(gerber.StressLife_CyclesToFailure(200, 300),
                none.StressLife_CyclesToFailure(200 * 4.0 / 3, 0), base * 1e-5);
    // A mean at the ultimate strength breaks the part at once.
    EXPECT_EQ(goodman.StressLife_CyclesToFailure(100, 600), 1.0f);
}

TEST(StressLife, BeyondTheFatigueLimitByMode) {
    double atLimit = 1000 * std::pow(1e6, -0.1); // 251.19
    cls_damage one = StressLife(cls_damage::NoMeanStress, 1);
    EXPECT_EQ(one.StressLife_Initialize(atLimit * 0.9, 0), -1);
    EXPECT_EQ(one.statusText, "Maximum Data Amplitude of 226.07 is smaller than the stress at "
                              "the fatigue limit of 251.19");
    EXPECT_EQ(one.StressLife_CyclesToFailure(atLimit * 0.9, 0), -1);
    EXPECT_EQ(one.StressLife_Initialize(1200, 0), -2);
    EXPECT_EQ(one.statusText, "Maximum Data Amplitude of 1200.00 is larger than the Stress Life "
                              "Intercept of 1000.00");
    cls_damage four = StressLife(cls_damage::NoMeanStress, 4);
    four.StressLife_Initialize(500, 0);
    EXPECT_NEAR(four.StressLife_CyclesToFailure(200, 0), std::pow(0.2, -10.0), 1e7 * 1e-5 * 1e3);
    cls_damage two = StressLife(cls_damage::NoMeanStress, 2);
    two.StressLife_Initialize(500, 0);
    // Half the slope beyond the limit, through the limit point.
    EXPECT_NEAR(two.StressLife_CyclesToFailure(200, 0), 1e6 * std::pow(200 / atLimit, 1 / -0.05),
                1e8 * 1e-5);
}

TEST(LoadLife, FatigueLimitIsInclusive) {
    cls_damage d;
    d.model = cls_damage::LoadLife;
    d.LLI = 5000;
    d.LLS = -0.125;
    double limit = 5000 * std::pow(1e10, -0.125);
    EXPECT_EQ(d.LoadLife_Initialize(limit), 0);
    EXPECT_GT(d.LoadLife_CyclesToFailure(limit), 0);
    EXPECT_EQ(d.LoadLife_CyclesToFailure(limit * 0.99), -1);
    EXPECT_NEAR(d.LoadLife_CyclesToFailure(2500), std::pow(0.5, -8.0), 1e-3);
    EXPECT_EQ(d.LoadLife_Initialize(6000), -2);
}

cls_damage Weld() {
    cls_damage d;
    d.model = cls_damage::BS5400;
    d.S1 = 2000;
    d.m = 3;
    d.Delta = 0.6;
    d.d = 2;
    d.SU = 1000;
    d.E = 1;
    return d;
}

TEST(BS5400, MeanAndDesignCurves) {
    cls_damage d = Weld();
    ASSERT_EQ(d.BS5400_Initialize(400), 0);
    double K = std::pow(2000.0, 3);
    EXPECT_NEAR(d.BS5400_CyclesToFailure(400), K / std::pow(400.0, 3), 1);
    // Design life over mean life is Delta^d (both on the m slope here).
    EXPECT_NEAR(d.BS5400_CyclesToFailureSD(400) / d.BS5400_CyclesToFailure(400), 0.36, 1e-6);
    // At the 1e7 range the slope stays m; at half of it the life is 4 times
    // the m-slope life.
    float n7 = d.BS5400_CyclesToFailure(d.S7);
    EXPECT_NEAR(n7, 1e7, 10);
    float half = d.BS5400_CyclesToFailure(d.S7 / 2);
    EXPECT_NEAR(half / (K / std::pow(d.S7 / 2, 3)), 4.0, 1e-5);
    EXPECT_EQ(d.BS5400_CyclesToFailure(0), -1); // a range of 0 does no damage
    EXPECT_EQ(d.BS5400_Initialize(1200), -2);
    EXPECT_EQ(d.BS5400_Initialize(d.S7 * 0.9), -1);
    EXPECT_NE(d.statusText.find("is smaller than the stress range at 10^7 cycles to failure"),
              std::string::npos);
}

} // namespace
} // namespace fatigue
