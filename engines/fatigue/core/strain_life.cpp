/*
 * Estimates life in cycles from a notch strain amplitude and the stress extremes of the cycle, by
 * strain-life, SWT and shear relations. cls_damage::Initialize and CyclesToFailure pick the
 * relation by model. The first sets fatigueLimitValue and, for the shear models, fills in missing
 * shear constants, so it must run before the second. Above the fatigue limit the life is found
 * numerically, by Newton steps or by halving; below it fatigueLimitMode decides between a
 * power-law line and no damage, given as -1.
 */
#include "damage_model.h"
#include "number_format.h"

#include <algorithm>
#include <cmath>

namespace fatigue {

// A slope of 0 tells the callers that there is no line below the limit, and they answer -1.
double cls_strnlife::SlopeBelowLimit(double slope) const {
    switch (fatigueLimitMode) {
    case 2:
        return slope / 2;
    case 3:
        return b2;
    case 4:
        return slope;
    default:
        return 0;
    }
}

int32_t cls_strnlife::Initialize(double e, double smin, double smax) {
    double sm = (smin + smax) / 2;
    fatigueLimitValue = GuardedPower(Nfl, B) * (SFP - sm) / E;
    int32_t result = 0;
    if (e > EFP) {
        statusText = "Notch Data Amplitude of " + NumberText(8, 5, e) + " is larger than the " +
                     "Fatigue Ductility Coefficient of " + NumberText(8, 3, EFP);
        result = -2;
    }
    // This test comes last, so its text and -1 replace those of the ductility test when both
    // apply.
    if (e < fatigueLimitValue) {
        statusText = "Notch Data Amplitude of " + NumberText(8, 5, e) +
                     " is smaller than the Strain at the Fatigue Limit of " +
                     NumberText(8, 5, fatigueLimitValue);
        result = -1;
    }
    return result;
}

// Solves strain = A x^b + Bcoef x^c for x = 2N by Newton steps and returns N.
float cls_strnlife::SolveReversals(double strain, double A, double b, double Bcoef,
                                   double c) const {
    // A mean stress at or above the strength coefficient leaves no elastic
    // term: the plastic term alone carries the strain.
    if (!(A > 0))
        A = 0;
    // Each start is the life at which one term alone carries the whole strain. With negative
    // exponents the root lies at or beyond both, so the larger start is the nearer one.
    double fromElastic = A > 0 ? std::exp(std::log(strain / A) / b) : 0;
    double fromPlastic = std::exp(std::log(strain / Bcoef) / c);
    double x = std::max(fromElastic, fromPlastic);
    auto f = [&](double r) { return strain - A * std::pow(r, b) - Bcoef * std::pow(r, c); };
    auto df = [&](double r) {
        return -A * b * std::pow(r, b - 1) - Bcoef * c * std::pow(r, c - 1);
    };
    // The tolerance is tested on f before each step, so one step follows the
    // point that meets it (none when the start already does).
    double fx = f(x);
    for (int step = 0; step < kNewtonLimit && std::fabs(fx) > 0.01 * strain; ++step) {
        fx = f(x);
        double next = x - fx / df(x);
        x = next > 0 ? next : x / 2; // stay on the positive axis
    }
    // x counts reversals, two to a cycle. If kNewtonLimit ends the loop, the last x is used as it
    // stands.
    return static_cast<float>(x / 2);
}

float cls_strnlife::CyclesToFailure(double e, double smin, double smax) {
    double sm = (smin + smax) / 2;
    double A = (SFP - sm) / E;
    // The elastic strain at 2 * Nfl reversals. A mean stress above SFP makes it negative, so a
    // positive strain then goes to the solver.
    double limit = A * GuardedPower(2 * Nfl, B);
    if (e < limit) {
        double slope = SlopeBelowLimit(B);
        // No slope (mode 1, or a mode-3 slope of 0) is a flat line: no damage.
        if (fatigueLimitMode < 2 || fatigueLimitMode > 4 || slope == 0)
            return -1;
        // With B = -0.1, Nfl = 500000 and no mean stress, the limit lies at e * E / SFP = 0.251.
        // At 0.25, mode 4 gives 0.5 * 4^10 = 524288 cycles; mode 2 halves the slope and gives 0.5
        // * 4^20, about 5.5e11.
        return static_cast<float>(0.5 * GuardedPower(e * E / SFP, 1 / slope));
    }
    return SolveReversals(e, A, B, EFP, C);
}

float cls_strnlife::ShearCyclesToFailure(double gamma) {
    // The shear relation takes the shear ductility coefficient as its plastic
    // term, the coefficient against which the range checks test the amplitude.
    double A = TFP / G;
    double limit = A * GuardedPower(2 * Nfl, B0);
    if (gamma < limit) {
        double slope = SlopeBelowLimit(B0);
        if (fatigueLimitMode < 2 || fatigueLimitMode > 4 || slope == 0)
            return -1;
        return static_cast<float>(0.5 * GuardedPower(gamma * G / TFP, 1 / slope));
    }
    return SolveReversals(gamma, A, B0, GFP, C0);
}

int32_t cls_damage::Initialize(double e, double smin, double smax) {
    switch (model) {
    case Morrow:
        return Morrow_Initialize(e, smin, smax);
    case SWT:
        return SWT_Initialize(e, smin, smax);
    case EPSILON:
        return EPSILON_Initialize(e, smin, smax);
    case GAMMA:
        return GAMMA_Initialize(e, smin, smax);
    case FATEMI:
        return FATEMI_Initialize(e, smin, smax);
    default:
        return 0;
    }
}

float cls_damage::CyclesToFailure(double e, double smin, double smax) {
    switch (model) {
    case Morrow:
        return Morrow_CyclesToFailure(e, smin, smax);
    case SWT:
        return SWT_CyclesToFailure(e, smin, smax);
    case EPSILON:
        return EPSilon_CyclesToFailure(e, smin, smax);
    case GAMMA:
        return GAMMA_CyclesToFailure(e, smin, smax);
    case FATEMI:
        return FATEMI_CyclesToFailure(e, smin, smax);
    default:
        return -1;
    }
}

int32_t cls_damage::Morrow_Initialize(double e, double smin, double smax) {
    return cls_strnlife::Initialize(e, smin, smax);
}
float cls_damage::Morrow_CyclesToFailure(double e, double smin, double smax) {
    return cls_strnlife::CyclesToFailure(e, smin, smax);
}
int32_t cls_damage::EPSILON_Initialize(double e, double, double) {
    // Zero extremes give a mean stress of 0, so the caller's stresses have no effect in this
    // model.
    return cls_strnlife::Initialize(e, 0, 0);
}
float cls_damage::EPSilon_CyclesToFailure(double e, double, double) {
    return cls_strnlife::CyclesToFailure(e, 0, 0);
}

double cls_damage::func1(double sigma, double strain) const {
    return strain - sigma / E - GuardedPower(sigma / KP, 1 / NP);
}

// Halving search between 0 and KP. x moves down only while the curve strain at the lower stress
// still exceeds the target: for KP = 1000 and a root at 300 it takes 500, rejects 250, then takes
// 375 and 312.5. After 15 halvings the step is KP / 32768; a stress beyond KP comes out as KP.
double cls_damage::FindStress(double strain) const {
    double x = KP, step = -KP;
    for (int k = 0; k < 15; ++k) {
        step /= 2;
        if (func1(x + step, strain) < 0)
            x += step;
    }
    return x;
}

// y is the base-10 logarithm of the reversals. The product of strain and stress falls as life
// grows, so the result rises with y.
double cls_damage::func2(double y, double P) const {
    double x = std::pow(10.0, y);
    double strain = (SFP / E) * GuardedPower(x, B) + EFP * GuardedPower(x, C);
    return P - strain * FindStress(strain);
}

int32_t cls_damage::SWT_Initialize(double e, double, double smax) {
    fatigueLimitValue =
        (SFP * SFP / E) * GuardedPower(Nfl, 2 * B) + SFP * EFP * GuardedPower(Nfl, B + C);
    statusText.clear();
    if (e > EFP) {
        statusText = "Notch Data Amplitude of " + NumberText(8, 5, e) + " is larger than the " +
                     "Fatigue Ductility Coefficient of " + NumberText(8, 3, EFP);
        return -2;
    }
    if (e * smax < fatigueLimitValue) {
        statusText = "Max stress times strain amplitude of " + NumberText(8, 5, e * smax) +
                     " is smaller than the SWT fatigue limit of " +
                     NumberText(8, 5, fatigueLimitValue);
        return -1;
    }
    return 0;
}

float cls_damage::SWT_CyclesToFailure(double e, double, double smax) {
    double P = e * smax;
    if (P < fatigueLimitValue) {
        double slope = SlopeBelowLimit(B);
        if (fatigueLimitMode < 2 || fatigueLimitMode > 4 || slope == 0)
            return -1;
        // The elastic part of the product varies with twice the slope, hence 0.5 / slope where the
        // strain relation has 1 / slope.
        return static_cast<float>(0.5 * GuardedPower(P * E / (SFP * SFP), 0.5 / slope));
    }
    double top = std::log(Nfl) * 0.4342944819033;
    double y, step;
    if (func2(0, P) < 0) {
        y = 0;
        step = top;
    } else {
        y = top;
        step = -top;
    }
    // The halvings act on the logarithm of life: with top = 6 the last step is 6 / 32768, about
    // 0.04 percent of the life.
    for (int k = 0; k < 15; ++k) {
        step /= 2;
        if (func2(y + step, P) <= 0)
            y += step;
    }
    return static_cast<float>(0.5 * std::pow(10.0, y));
}

void cls_damage::MultiaxialProperties() {
    lambda1 = -NU;
    lambda2 = -NU;
    // Both ratios are -NU, so this comes out as 0, the uniaxial case.
    stressRatio = (lambda1 + NU) / (1 + NU * lambda1);
}

void cls_damage::FillShearConstants() {
    // NU comes first because G is derived from it: E = 206000 with NU = 0.33 gives G = 77444.
    // Constants already defined are kept. The factors for GFP and TFP are about the square root of
    // 3 and its inverse.
    if (IsUndefined(NU))
        NU = 0.33;
    if (IsUndefined(G))
        G = E / (2 * (1 + NU));
    if (IsUndefined(GFP))
        GFP = 1.732 * EFP;
    if (IsUndefined(C0))
        C0 = C;
    if (IsUndefined(TFP))
        TFP = 0.5773672055427251 * SFP;
    if (IsUndefined(B0))
        B0 = B;
    MultiaxialProperties();
}

int32_t cls_damage::ShearChecks(double e, double limitValue) {
    statusText.clear();
    if (e > GFP) {
        statusText = "Notch Data Amplitude of " + NumberText(8, 5, e) + " is larger than the " +
                     "Shear Fatigue Ductility Coefficient of " + NumberText(8, 3, GFP);
        return -2;
    }
    // The lower limit is a shear strain, so the amplitude is converted first: with NU = 0.3, 0.001
    // becomes 0.0013.
    if ((1 + NU) * e < limitValue) {
        statusText = "Notch Data Amplitude of " + NumberText(8, 5, e) + " is smaller than the " +
                     "Strain at the Fatigue Limit of " + NumberText(8, 5, limitValue);
        return -1;
    }
    return 0;
}

int32_t cls_damage::GAMMA_Initialize(double e, double, double) {
    FillShearConstants();
    fatigueLimitValue = GuardedPower(Nfl, B0) * TFP / G;
    return ShearChecks(e, fatigueLimitValue);
}

float cls_damage::GAMMA_CyclesToFailure(double e, double, double) {
    return ShearCyclesToFailure((1 + NU) * e);
}

int32_t cls_damage::FATEMI_Initialize(double e, double, double smax) {
    FillShearConstants();
    double normal = smax / 2;
    // Normal stress adds to the damage and so lowers the permitted shear strain: smax = 400 with
    // SFP = 1000 divides the limit by 1.2.
    fatigueLimitValue = GuardedPower(Nfl, B0) * TFP / G / (1 + normal / SFP);
    return ShearChecks(e, fatigueLimitValue);
}

float cls_damage::FATEMI_CyclesToFailure(double e, double smin, double smax) {
    double sa = (smax - smin) / 2;
    double sm = (smax + smin) / 2;
    double normal = (sa / 2 + sm) / 2;
    return ShearCyclesToFailure((1 + NU) * e * (1 + normal / SFP));
}

} // namespace fatigue
