/*
 * Exercises the strain-life calculation of cls_damage directly, with no kernel or files. A test
 * fills the material constants, picks a model, and calls Initialize for the range check and
 * CyclesToFailure for the life. Lives are mostly checked by putting them back into the strain-life
 * relation, which counts reversals, hence the factor 2 on cycles. Other checks use reference
 * values, closed forms of the elastic line, or the order of two lives.
 */
#include "damage_model.h"
#include "number_format.h"
#include "reference/reference_values.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fatigue {
namespace {

// A steel in MPa (SAE 1045-like constants).
cls_damage Steel(int16_t model) {
    // Members not set here, such as fatigueLimitMode and b2, keep the defaults of cls_damage.
    cls_damage d;
    d.model = model;
    d.SFP = 930;
    d.B = -0.106;
    d.EFP = 0.26;
    d.C = -0.47;
    d.E = 202000;
    d.KP = 1258;
    d.NP = 0.208;
    d.Nfl = 1e7;
    return d;
}

// The forward relation: strain amplitude from reversals, not cycles. Mean stress lowers the
// elastic term only.
double MorrowStrain(const cls_damage& d, double reversals, double meanStress) {
    return (d.SFP - meanStress) / d.E * std::pow(reversals, d.B) + d.EFP * std::pow(reversals, d.C);
}

TEST(StrainLife, DefaultsReportTheFatigueLimitAndTheDuctilityLimit) {
    cls_damage d;
    d.model = cls_damage::EPSILON;
    // The limit is 100 / 30000 * 0.1 = 3.33e-4, so 3e-4 falls below it and gives -1. Further down,
    // 1.5 exceeds the ductility coefficient of 1 and gives -2, while 0.01 lies between and gives
    // 0.
    EXPECT_EQ(d.Initialize(3e-4, 0, 0), -1);
    EXPECT_NEAR(d.fatigueLimitValue, 100.0 / 30000 * std::pow(1e10, -0.1), 1e-12);
    EXPECT_EQ(d.statusText, "Notch Data Amplitude of 0.00030 is smaller than the Strain at the "
                            "Fatigue Limit of 0.00033");
    EXPECT_EQ(d.Initialize(1.5, 0, 0), -2);
    EXPECT_EQ(d.statusText, "Notch Data Amplitude of 1.50000 is larger than the Fatigue Ductility "
                            "Coefficient of 1.000");
    EXPECT_EQ(d.Initialize(0.01, 0, 0), 0);
}

// The life solves the Morrow relation: putting it back gives the amplitude
// within the solver's tolerance of 1 %.
TEST(StrainLife, MorrowLifeSatisfiesTheStrainLifeRelation) {
    for (double meanStress : {0.0, 150.0, -100.0})
        for (double amplitude : {0.02, 0.008, 0.003, 0.0012}) {
            // The model takes the minimum and maximum stress, so the mean is passed as the
            // midpoint of a range of 400.
            cls_damage d = Steel(cls_damage::Morrow);
            ASSERT_EQ(d.Initialize(amplitude, meanStress - 200, meanStress + 200), 0);
            double N = d.CyclesToFailure(amplitude, meanStress - 200, meanStress + 200);
            ASSERT_GT(N, 0);
            double back = MorrowStrain(d, 2 * N, meanStress);
            EXPECT_NEAR(back / amplitude, 1.0, 0.012) << amplitude << " " << meanStress;
        }
    cls_damage d = Steel(cls_damage::Morrow);
    // Tensile mean stress shortens life, compressive lengthens it.
    float zero = d.CyclesToFailure(0.003, -200, 200);
    float tensile = d.CyclesToFailure(0.003, 0, 400);
    float compressive = d.CyclesToFailure(0.003, -400, 0);
    EXPECT_LT(tensile, zero);
    EXPECT_GT(compressive, zero);
    // The plain model ignores the mean stress.
    cls_damage plain = Steel(cls_damage::EPSILON);
    // Exact equality holds because at zero mean stress SFP - mean is SFP, and both models solve
    // the same relation.
    EXPECT_EQ(plain.CyclesToFailure(0.003, 0, 400), zero);
}

TEST(StrainLife, MorrowLifeAgainstTheReference) {
    for (const auto& c : reference::kMorrowCycles) {
        cls_damage d = Steel(cls_damage::Morrow);
        double N = d.CyclesToFailure(c.amplitude, c.meanStress - 100, c.meanStress + 100);
        EXPECT_NEAR(N / c.cycles, 1.0, 1e-3) << c.amplitude;
    }
}

TEST(StrainLife, BelowTheFatigueLimitByMode) {
    cls_damage d = Steel(cls_damage::Morrow);
    // The elastic term alone at 2e7 reversals, about 7.75e-4. The two amplitudes tested are 6.2e-4
    // and 4.65e-4.
    double limit = d.SFP / d.E * std::pow(2 * d.Nfl, d.B);
    double below = limit * 0.8, further = limit * 0.6;
    d.fatigueLimitMode = 1;
    EXPECT_EQ(d.CyclesToFailure(below, 0, 0), -1);
    for (int mode : {2, 3, 4}) {
        d.fatigueLimitMode = mode;
        d.b2 = -0.2;
        float a = d.CyclesToFailure(below, 0, 0);
        float b = d.CyclesToFailure(further, 0, 0);
        EXPECT_GT(a, 0) << mode;
        EXPECT_GT(b, a) << mode;
        // Mode 2 halves the exponent, mode 3 takes b2 and mode 4 keeps B. The lines start from SFP
        // / E at one reversal, not from the limit point, so at 0.8 of the limit mode 3 gives about
        // 11300 cycles and mode 4 about 8.2e7.
        double slope = mode == 2 ? d.B / 2 : mode == 3 ? -0.2 : d.B;
        EXPECT_NEAR(a, 0.5 * std::pow(below * d.E / d.SFP, 1 / slope), a * 1e-5) << mode;
    }
    // A mode-3 slope of 0 is a flat line: no damage.
    d.fatigueLimitMode = 3;
    d.b2 = 0;
    EXPECT_EQ(d.CyclesToFailure(below, 0, 0), -1);
}

TEST(StrainLife, JustAboveTheLimitFollowsTheElasticLine) {
    cls_damage d;
    d.model = cls_damage::Morrow;
    d.EFP = 1e-6; // make the plastic term negligible
    double limit = 100.0 / 30000 * std::pow(2e10, -0.1);
    float N = d.CyclesToFailure(limit * 1.01, 0, 0);
    double elastic = 0.5 * std::pow(limit * 1.01 * 30000 / 100, 1 / -0.1);
    // With an exponent of 1 / -0.1, an error of 1 % in strain becomes about 10 % in life, hence
    // the wide tolerance. The elastic life here is 1e10 * 1.01^-10, about 9.05e9 cycles.
    EXPECT_NEAR(N / elastic, 1.0, 0.1);
}

TEST(StrainLife, SWTLifeMatchesTheSmithWatsonTopperParameter) {
    for (double amplitude : {0.01, 0.004, 0.002}) {
        cls_damage d = Steel(cls_damage::SWT);
        double smax = d.FindStress(amplitude) + 100;
        ASSERT_EQ(d.SWT_Initialize(amplitude, -smax, smax), 0);
        // The minimum lies one full stress range below smax, which makes the mean stress 100.
        double N = d.CyclesToFailure(amplitude, smax - 2 * d.FindStress(amplitude), smax);
        double x = 2 * N;
        double strain = d.SFP / d.E * std::pow(x, d.B) + d.EFP * std::pow(x, d.C);
        double stress = d.FindStress(strain);
        // P = strain * stress(strain) on the cyclic curve, within the bisection's resolution.
        EXPECT_NEAR(strain * stress / (amplitude * smax), 1.0, 0.01) << amplitude;
    }
    cls_damage d = Steel(cls_damage::SWT);
    // Zero strain need not give exactly zero stress: the bound is KP / 2^15, about 0.038 MPa.
    EXPECT_LT(d.FindStress(0), d.KP / 32768 * 1.0001);
    EXPECT_EQ(d.SWT_Initialize(0.0001, 0, 10), -1);
    EXPECT_NE(d.statusText.find("is smaller than the SWT fatigue limit of"), std::string::npos);
}

TEST(StrainLife, ShearModelsFillTheirConstants) {
    cls_damage d;
    d.model = cls_damage::GAMMA;
    d.Initialize(0.01, 0, 0);
    EXPECT_DOUBLE_EQ(d.NU, 0.33);
    // G = E / (2 * (1 + NU)), and 2 * 1.33 = 2.66. The coefficients below use 1.732 as typed;
    // std::sqrt(3) would fail the exact comparison.
    EXPECT_DOUBLE_EQ(d.G, 30000 / 2.66);
    EXPECT_DOUBLE_EQ(d.GFP, 1.732);
    EXPECT_DOUBLE_EQ(d.TFP, 100 / 1.732);
    EXPECT_DOUBLE_EQ(d.stressRatio, 0);
    // The shear life solves gamma = tau'f/G (2N)^b0 + gamma'f (2N)^c0 at gamma = 1.33 eps.
    float N = d.CyclesToFailure(0.01, 0, 0);
    double x = 2 * N;
    double back = d.TFP / d.G * std::pow(x, d.B0) + d.GFP * std::pow(x, d.C0);
    EXPECT_NEAR(back / (1.33 * 0.01), 1, 0.012);
    // Fatemi-Socie: a tensile normal stress shortens the life.
    cls_damage f;
    f.model = cls_damage::FATEMI;
    f.Initialize(0.01, 0, 50);
    // Both cycles have a stress range of 50; only the position differs, with peaks of 50 and 25.
    EXPECT_LT(f.CyclesToFailure(0.01, 0, 50), f.CyclesToFailure(0.01, -25, 25));
    // 2.0 is over the coefficient of 1.732 even before the factor 1.33 to shear strain.
    EXPECT_EQ(f.Initialize(2.0, 0, 0), -2);
    EXPECT_NE(f.statusText.find("Shear Fatigue Ductility Coefficient of 1.732"), std::string::npos);
}

TEST(StrainLife, AMeanStressAtTheStrengthCoefficientStillGivesALife) {
    cls_damage d = Steel(cls_damage::Morrow);
    // The mean is SFP + 50, so SFP - mean is -50 and the elastic term turns negative. The life
    // must still come out positive and finite.
    float N = d.CyclesToFailure(0.01, d.SFP, d.SFP + 100);
    EXPECT_GT(N, 0);
    EXPECT_TRUE(std::isfinite(N));
}

} // namespace
} // namespace fatigue
