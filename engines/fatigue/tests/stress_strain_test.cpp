#include "stress_strain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fatigue {
namespace {

cls_ssresponse Response(int32_t rule, double KF = 2.5) {
    cls_ssresponse r;
    r.rule = rule;
    r.E = 200000;
    r.nu = 0.33;
    r.KP = 1200;
    r.NP = 0.2;
    r.KF = KF;
    r.MultiaxialProperties();
    return r;
}

double RambergOsgood(double s) {
    return std::fabs(s) / 200000 + std::pow(std::fabs(s) / 1200, 5.0);
}

TEST(StressStrain, UniaxialInputKeepsTheMaterialConstants) {
    cls_ssresponse r = Response(cls_stressstrain::Neuber);
    EXPECT_NEAR(r.Knotch, 1200, 1e-9);
    EXPECT_NEAR(r.Knominal, 1200, 1e-9);
    EXPECT_NEAR(r.Enotch, 200000, 1e-6);
    EXPECT_NEAR(r.Enominal, 200000, 1e-6);
    EXPECT_EQ(r.Stress(0), 0);
    EXPECT_EQ(r.NotchStress(0, 0), 0);
}

TEST(StressStrain, StressLiesOnTheCyclicCurve) {
    cls_ssresponse r = Response(cls_stressstrain::Neuber);
    for (float e : {0.0005f, 0.002f, 0.01f, -0.004f}) {
        float s = r.Stress(e);
        EXPECT_NEAR(std::copysign(RambergOsgood(s), s) / e, 1.0, 2e-6) << e;
        EXPECT_NEAR(r.Strain(s) / e, 1.0, 2e-6);
    }
}

// Neuber: notch stress times notch strain equals KF^2 times nominal stress
// times nominal strain. Glinka: equal strain energy densities.
TEST(StressStrain, NotchRulesHoldAtTheNotch) {
    cls_ssresponse neuber = Response(cls_stressstrain::Neuber);
    cls_ssresponse glinka = Response(cls_stressstrain::Glinka);
    for (float e : {0.0008f, 0.003f}) {
        float S = neuber.Stress(e);
        float s = neuber.NotchStress(e, S);
        float eps = neuber.NotchStrain(s);
        EXPECT_NEAR(s * eps / (2.5 * 2.5 * S * e), 1.0, 2e-5) << e;
        float sg = glinka.NotchStress(e, S);
        double energy = sg * sg / 200000 + 2 * sg / 1.2 * std::pow(sg / 1200, 5.0);
        EXPECT_NEAR(energy / (2.5 * 2.5 * S * e), 1.0, 2e-5) << e;
        EXPECT_LT(sg, s); // the energy rule gives the lower notch stress
    }
}

TEST(StressStrain, MicrostrainInputIsScaled) {
    cls_ssresponse micro = Response(cls_stressstrain::Elastic);
    micro.Initialize(-500, 1500);
    EXPECT_TRUE(micro.microstrain);
    EXPECT_FLOAT_EQ(micro.nominalStrainMaximum, 1500e-6f);
    EXPECT_FLOAT_EQ(micro.nominalStressAtMinimum, -100.0f);
    cls_ssresponse strain = Response(cls_stressstrain::Elastic);
    strain.Initialize(-0.0005, 0.0015);
    EXPECT_FALSE(strain.microstrain);
    EXPECT_FLOAT_EQ(strain.nominalStressAmplitude, 200.0f);
}

TEST(StressStrain, TheLargerExtremeIsComputedOnTheCurve) {
    cls_ssresponse r = Response(cls_stressstrain::Neuber);
    r.Initialize(-0.004, 0.001);
    EXPECT_FALSE(r.maximumDominates);
    float sMin = r.NotchStress(-0.004f, r.Stress(-0.004f));
    EXPECT_FLOAT_EQ(r.notchStressMinimum, sMin);
    EXPECT_FLOAT_EQ(r.notchStressMaximum, sMin + 2 * r.notchStressAmplitude);
    EXPECT_FLOAT_EQ(r.notchStrainMaximum, r.notchStrainMinimum + 2 * r.notchStrainAmplitude);
}

TEST(StressStrain, ExperimentalCurveInterpolatesAndExtrapolates) {
    cls_ssresponse r = Response(cls_stressstrain::Experimental);
    r.curveNominal = {0, 0.001f, 0.002f};
    r.curveNotch = {0, 0.003f, 0.007f};
    EXPECT_FLOAT_EQ(r.ExpNotchStrain(0.0005f), 0.0015f);
    EXPECT_FLOAT_EQ(r.ExpNotchStrain(0.0015f), 0.005f);
    EXPECT_FLOAT_EQ(r.ExpNotchStrain(0.003f), 0.011f); // along the last segment
    EXPECT_TRUE(r.NotchCurveOK());
    r.curveNotch = {0, 0.003f, 0.002f};
    EXPECT_FALSE(r.NotchCurveOK());
}

// The memory rule: a closed loop returns the notch path to the point before
// it, and the loop's corners give its mean stress.
TEST(StressStrain, LoopsFollowTheDoubledCurve) {
    cls_ssresponse r = Response(cls_stressstrain::Neuber);
    r.Initialize(-0.002, 0.002);
    r.CreateStressStrainArrays(10);
    EXPECT_FLOAT_EQ(r.stateStress[1], r.notchStressMaximum);
    r.GetStressStrainState(6, 10, 2); // fall over the whole range
    EXPECT_NEAR(r.stateStress[2], r.notchStressMinimum, 1e-3);
    r.GetStressStrainState(7, 4, 3); // rise by bin 4
    r.GetStressStrainState(6, 4, 4); // and fall back
    r.GetStressStrainState(9, 4, 4); // the valley-peak-valley loop of positions 2, 3 closes
    EXPECT_FLOAT_EQ(r.loopStressAmplitude, r.binNotchStress[4]);
    EXPECT_FLOAT_EQ(r.loopMeanStress, r.notchStressMinimum + r.binNotchStress[4]);
    r.GetStressStrainState(0, 3, 0);
    EXPECT_FLOAT_EQ(r.loopStrainAmplitude, r.binNotchStrain[3]);
    // Stack positions beyond any fixed table are taken.
    r.GetStressStrainState(7, 1, 5000);
    EXPECT_GE(r.stateStress.size(), 5001u);
}

} // namespace
} // namespace fatigue
