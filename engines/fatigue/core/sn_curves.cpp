/*
 * Estimates fatigue life in cycles from stress, load or weld stress ranges by power-law curves.
 * Each of the three methods has an initialize call that derives limits and line constants into
 * shared members and checks the largest amplitude or range: 0 is in range, -1 is below the lower
 * limit, -2 is above the upper bound. The life functions read those members, so the matching
 * initialize call must come first. They answer -1 where there is no damage.
 */
#include "damage_model.h"
#include "number_format.h"

#include <cmath>

namespace fatigue {

// The inputs are strains, turned into stress by E. With a mean stress of half SU, an amplitude of
// 200 becomes 200 / 0.5 = 400 for Goodman and 200 / 0.75 = 266.7 for Gerber.
double cls_damage::EquivalentAmplitude(double amplitude, double mean) const {
    double sa = amplitude * E;
    double r = mean * E / SU;
    if (model == Goodman)
        return sa / (1 - r);
    if (model == Gerber)
        return sa / (1 - r * r);
    return sa;
}

int32_t cls_damage::StressLife_Initialize(double amplitude, double mean) {
    statusText.clear();
    // The notch factor takes full effect at 10^6 cycles (1/2.3 is the factor
    // of the established rule, not 1/ln 10).
    notchedSlope = SLS - std::log(KF) * 0.43478260869565216 / 6;
    fatigueLimitValue = GuardedPower(Nfl, notchedSlope) * SLI;
    limitStress = fatigueLimitValue;
    switch (fatigueLimitMode) {
    case 2:
        b2s = SLS * 0.5;
        break;
    case 3:
        b2s = SLS2;
        break;
    case 4:
        b2s = notchedSlope;
        break;
    default:
        b2s = 0;
    }
    // Chosen so that A2 * Nfl^b2s equals limitStress: the second line meets the first at Nfl
    // without a jump.
    A2 = limitStress / GuardedPower(Nfl, b2s);
    double sa = amplitude * E;
    if (sa > SLI) {
        statusText = "Maximum Data Amplitude of " + NumberText(8, 2, sa) +
                     " is larger than the Stress Life Intercept of " + NumberText(8, 2, SLI);
        return -2;
    }
    if (EquivalentAmplitude(amplitude, mean) < fatigueLimitValue) {
        statusText = "Maximum Data Amplitude of " + NumberText(8, 2, sa) +
                     " is smaller than the stress at the fatigue limit of " +
                     NumberText(8, 2, fatigueLimitValue);
        return -1;
    }
    return 0;
}

float cls_damage::StressLife_CyclesToFailure(double amplitude, double mean) {
    double seq = EquivalentAmplitude(amplitude, mean);
    if (!(amplitude * E > 0))
        return -1; // no amplitude, no damage
    // A mean at or beyond the ultimate strength breaks the part in one cycle.
    if (!(seq > 0) || !std::isfinite(seq))
        return 1.0f;
    // Inverts seq = SLI * N^notchedSlope: with a slope of -0.1 and seq at half of SLI, N = 0.5^-10
    // = 1024. Modes outside 1 to 4 keep this line beyond Nfl as well.
    double N = GuardedPower(seq / SLI, 1 / notchedSlope);
    if (N > Nfl) {
        if (fatigueLimitMode == 1)
            return -1;
        if (fatigueLimitMode >= 2 && fatigueLimitMode <= 4)
            N = b2s == 0 ? -1 : GuardedPower(seq / A2, 1 / b2s);
    }
    return static_cast<float>(N);
}

int32_t cls_damage::LoadLife_Initialize(double amplitude) {
    statusText.clear();
    fatigueLimitValue = GuardedPower(Nfl, LLS) * LLI;
    if (amplitude > LLI) {
        statusText = "Maximum Data Amplitude of " + NumberText(8, 2, amplitude) +
                     " is larger than the Load life Intercept of " + NumberText(8, 2, LLI);
        return -2;
    }
    if (amplitude < fatigueLimitValue) {
        statusText = "Maximum Data Amplitude of " + NumberText(8, 2, amplitude) +
                     " is smaller than the load at the fatigue limit of " +
                     NumberText(8, 2, fatigueLimitValue);
        return -1;
    }
    return 0;
}

// The limit comes from LoadLife_Initialize; no second slope is applied, whatever fatigueLimitMode
// is.
float cls_damage::LoadLife_CyclesToFailure(double amplitude) {
    if (amplitude < fatigueLimitValue)
        return -1;
    return static_cast<float>(GuardedPower(amplitude / LLI, 1 / LLS));
}

int32_t cls_damage::BS5400_Initialize(double range) {
    statusText.clear();
    float sr = static_cast<float>(range * E);
    K = GuardedPower(S1, m);
    Kd = GuardedPower(Delta, d) * K;
    // The ranges at which the two lines reach 10^7 cycles, from K / S7^m = 10^7; WeldLife bends
    // its line there.
    S7 = GuardedPower(1e-7 * K, 1 / m);
    S7d = GuardedPower(1e-7 * Kd, 1 / m);
    if (sr > SU) {
        statusText = "Maximum Stress Range of " + NumberText(8, 2, sr) +
                     " is larger than the Ultimate Tensile Strength of " + NumberText(8, 2, SU);
        return -2;
    }
    if (sr < S7) {
        statusText = "Maximum Stress Range of " + NumberText(8, 2, sr) +
                     " is smaller than the stress range at 10^7 cycles to failure";
        return -1;
    }
    return 0;
}

float cls_damage::WeldLife(double range, double lifeConstant, double s7) const {
    double sr = static_cast<float>(range * E);
    // A range of 0 does no damage.
    double power = GuardedPower(sr, m);
    if (!(power > 0))
        return -1;
    float N = static_cast<float>(lifeConstant / power);
    // The factor (s7 / sr)^2 changes the exponent from m to m + 2 beyond 10^7 cycles, with no jump
    // at s7. For m = 3 and sr = s7 / 2, 8e7 becomes 3.2e8.
    if (N > 1e7f)
        N = static_cast<float>(N * (s7 / sr) * (s7 / sr));
    return N;
}

float cls_damage::BS5400_CyclesToFailure(double range) {
    return WeldLife(range, K, S7);
}
float cls_damage::BS5400_CyclesToFailureSD(double range) {
    return WeldLife(range, Kd, S7d);
}

} // namespace fatigue
