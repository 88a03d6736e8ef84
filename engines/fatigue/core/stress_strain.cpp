/*
 * Converts nominal strains into notch stresses and strains and follows them through a load
 * history. Initialize sets the scale, the material constants and the two extremes;
 * CreateStressStrainArrays then tabulates the response per range bin and seeds the first corner;
 * GetStressStrainState uses both to place half cycles and to read closed loops. The calls need
 * that order. The curve functions work on magnitudes and put the sign back, which makes tension
 * and compression mirror images. The member rule selects the path, in places by its number (1 to
 * 4).
 */
#include "stress_strain.h"
#include "number_format.h"

#include <algorithm>
#include <cmath>

namespace fatigue {

namespace {
float WithSign(double magnitude, double sign) {
    return static_cast<float>(sign < 0 ? -magnitude : magnitude);
}
} // namespace

void cls_stressstrain::MultiaxialProperties() {
    notchStrainRatio = -nu;
    nominalStrainRatio = -nu;
    nNotch = NP;
    // With the ratios at -nu the factor 1 - nu^2 cancels: both moduli equal E, both alphas are 0
    // and both K values equal KP. A ratio of 0 with nu = 0.3 would instead give E / 0.91. nu must
    // not be 1 or -1, which makes the divisor 0.
    Enotch = E * (1 + nu * notchStrainRatio) / (1 - nu * nu);
    Enominal = E * (1 + nu * nominalStrainRatio) / (1 - nu * nu);
    alphaNotch = (notchStrainRatio + nu) / (1 + notchStrainRatio * nu);
    alphaNominal = (nominalStrainRatio + nu) / (1 + nominalStrainRatio * nu);
    auto effectiveK = [&](double alpha) {
        return KP * GuardedPower(std::fabs(2 / (2 - alpha)), NP) *
               GuardedPower(1 - alpha + alpha * alpha, (NP - 1) / 2);
    };
    Knotch = effectiveK(alphaNotch);
    Knominal = effectiveK(alphaNominal);
}

// The curve rules invert strain = (s / Knominal)^(1 / NP) + s / Enominal, which has no closed
// solution, by Newton steps. MultiaxialProperties must have set the constants.
float cls_stressstrain::Stress(float strain) const {
    double e = strain;
    double a = std::fabs(e);
    if (a == 0)
        return 0;
    double s = 0;
    switch (rule) {
    case Elastic:
        s = a * E;
        break;
    case NeuberElasticNominal:
    case GlinkaElasticNominal:
        s = a * Enominal;
        break;
    case Neuber:
    case Glinka:
    case Experimental: // the notch stress of an experimental notch strain
    {
        // Each bound ignores one part of the strain and so lies at or above the stress sought; the
        // lower one is the nearer start.
        s = std::min(a * Enominal, Knominal * GuardedPower(a, NP));
        for (int step = 1; step <= kNewtonLimit; ++step) {
            double f = GuardedPower(s / Knominal, 1 / NP) + s / Enominal;
            double d = f - a;
            if (std::fabs(d / e) < 1e-6 || step == kNewtonLimit)
                break;
            s -= d / ((1 / NP) * GuardedPower(s / Knominal, 1 / NP - 1) / Knominal + 1 / Enominal);
        }
        break;
    }
    default:
        s = a * E; // rules without a curve answer elastically
    }
    return WithSign(s, e);
}

float cls_stressstrain::Strain(float stress) const {
    double a = std::fabs(stress);
    double e = rule >= 1 && rule <= 4 ? GuardedPower(a / Knominal, 1 / NP) + a / Enominal : a / E;
    return WithSign(e, stress);
}

float cls_stressstrain::NotchStrain(float stress) const {
    double a = std::fabs(stress);
    double e = rule >= 1 && rule <= 4 ? GuardedPower(a / Knotch, 1 / nNotch) + a / Enotch : a / E;
    return WithSign(e, stress);
}

// Finds the notch stress whose product with the notch strain equals KF^2 times nominal stress
// times nominal strain. An elastic case: with E = 200000, KF = 2, a nominal strain of 0.001 and a
// stress of 200, T is 0.8, and s = 400 fits because 400 * 0.002 = 0.8.
float cls_stressstrain::NotchStress(float nominalStrain, float nominalStress) const {
    double e = nominalStrain;
    if (e == 0)
        return 0;
    if (rule < 1 || rule > 4)
        return static_cast<float>(e * E);
    // F weights only the plastic strain: 1 for Neuber, 2 / (1 + nNotch) for Glinka, which is 1.667
    // for nNotch = 0.2.
    double F = (rule == Glinka || rule == GlinkaElasticNominal) ? 2 / (1 + nNotch) : 1;
    double a = std::fabs(e), b = std::fabs(nominalStress);
    double T = std::fabs(b * a * KF * KF);
    if (T == 0)
        return 0;
    double s = std::min(KF * a * Enotch, KF * Knotch * GuardedPower(a, nNotch));
    for (int step = 1; step <= kNewtonLimit; ++step) {
        double g = F * GuardedPower(s / Knotch, 1 / nNotch) + s / Enotch;
        double d = s * g - T;
        if (std::fabs(d / T) < 1e-6 || step == kNewtonLimit)
            break;
        // Divides by the derivative of s * g. The absolute value keeps s positive, since the next
        // step raises it to a fractional power.
        s = std::fabs(
            s - d / ((1 / nNotch + 1) * F * GuardedPower(s / Knotch, 1 / nNotch) + 2 * s / Enotch));
    }
    return WithSign(s, e);
}

// Interpolates linearly between curve points. With (0, 0), (1000, 2000) and (2000, 5000), 1500
// gives 3500, 3000 runs on along the last segment to 8000, and -100 gives -200. The nominal values
// must be in rising order.
float cls_stressstrain::ExpNotchStrain(float x) const {
    const size_t n = std::min(curveNominal.size(), curveNotch.size());
    if (n < 2)
        return x; // no curve: the notch follows the nominal strain
    float result = x;
    if (x < curveNominal[0]) {
        // Below the first point the first segment is extended.
        double slope = (curveNotch[1] - curveNotch[0]) / (curveNominal[1] - curveNominal[0]);
        return static_cast<float>(curveNotch[0] + (x - curveNominal[0]) * slope);
    }
    for (size_t i = 1; i < n; ++i) {
        // The offset is divided by the inverse slope; where two notch values are equal that
        // divisor is infinite, and the segment yields its constant value.
        if (x >= curveNominal[i - 1] && (x <= curveNominal[i] || i == n - 1))
            result = static_cast<float>(curveNotch[i - 1] +
                                        (x - curveNominal[i - 1]) /
                                            ((curveNominal[i] - curveNominal[i - 1]) /
                                             (curveNotch[i] - curveNotch[i - 1])));
    }
    return result;
}

// The curves are replaced only after a successful read, so a failed one keeps the earlier points.
bool cls_stressstrain::ReadNCHFile(const std::string& name) {
    if (rule != Experimental || !notchCurveReader)
        return false;
    std::vector<float> x, y;
    if (!notchCurveReader(name, x, y))
        return false;
    curveNominal = std::move(x);
    curveNotch = std::move(y);
    return true;
}

// Equal neighbours pass; a falling step in either column or fewer than two points does not.
bool cls_stressstrain::NotchCurveOK() const {
    const size_t n = std::min(curveNominal.size(), curveNotch.size());
    if (n < 2)
        return false;
    for (size_t i = 1; i < n; ++i)
        if (curveNominal[i] < curveNominal[i - 1] || curveNotch[i] < curveNotch[i - 1])
            return false;
    return true;
}

// A magnitude above 1 marks the input as microstrain: Initialize scales 1500 by 10^-6 for the
// rules that use strainScale, but leaves 0.0015 as it is.
void cls_stressstrain::FindMaxStrains(double minimum, double maximum) {
    microstrain = std::fabs(minimum) > 1 || std::fabs(maximum) > 1;
}

// The extreme of larger magnitude, the maximum on a tie, is placed on the curve from zero; for the
// notch rules the other lies twice the amplitude away. For -100 to 900 the maximum is evaluated at
// 900, and the minimum is that result less twice the response to 500.
bool cls_ssresponse::Initialize(double minimum, double maximum) {
    FindMaxStrains(minimum, maximum);
    maximumInput = maximum;
    minimumInput = minimum;
    MultiaxialProperties();
    maximumDominates = std::fabs(maximum) >= std::fabs(minimum);
    float raw = static_cast<float>((maximum - minimum) * 0.5);
    if (rule >= 1 && rule <= 4) {
        strainScale = microstrain ? 1e-6f : 1.0f;
        nominalStrainMaximum = static_cast<float>(maximum * strainScale);
        nominalStrainMinimum = static_cast<float>(minimum * strainScale);
        float ea = (nominalStrainMaximum - nominalStrainMinimum) * 0.5f;
        nominalStrainAmplitude = ea;
        float sa = Stress(ea);
        nominalStressAmplitude = sa;
        notchStressAmplitude = NotchStress(ea, sa);
        notchStrainAmplitude = NotchStrain(notchStressAmplitude);
        if (maximumDominates) {
            nominalStressAtMaximum = Stress(nominalStrainMaximum);
            nominalStressAtMinimum = nominalStressAtMaximum - 2 * sa;
            notchStressMaximum = NotchStress(nominalStrainMaximum, nominalStressAtMaximum);
            notchStrainMaximum = NotchStrain(notchStressMaximum);
            notchStrainMinimum = notchStrainMaximum - 2 * notchStrainAmplitude;
            notchStressMinimum = notchStressMaximum - 2 * notchStressAmplitude;
        } else {
            nominalStressAtMinimum = Stress(nominalStrainMinimum);
            notchStressMinimum = NotchStress(nominalStrainMinimum, nominalStressAtMinimum);
            notchStrainMinimum = NotchStrain(notchStressMinimum);
            nominalStressAtMaximum = nominalStressAtMinimum + 2 * sa;
            notchStrainMaximum = notchStrainMinimum + 2 * notchStrainAmplitude;
            notchStressMaximum = notchStressMinimum + 2 * notchStressAmplitude;
        }
    } else if (rule == Experimental) {
        // A failed read does not stop the analysis: the curve already held is used, or
        // ExpNotchStrain passes its input through when there are fewer than two points.
        ReadNCHFile(notchFile);
        // The input is not scaled here, so the curve's nominal values must be in input units and
        // its notch values in strain, as Stress takes them.
        notchStrainAmplitude = ExpNotchStrain(raw);
        notchStressAmplitude = Stress(notchStrainAmplitude);
        if (maximumDominates) {
            notchStrainMaximum = ExpNotchStrain(static_cast<float>(maximum));
            notchStressMaximum = Stress(notchStrainMaximum);
            notchStrainMinimum = notchStrainMaximum - 2 * notchStrainAmplitude;
            notchStressMinimum = notchStressMaximum - 2 * notchStressAmplitude;
        } else {
            notchStrainMinimum = ExpNotchStrain(static_cast<float>(minimum));
            notchStressMinimum = Stress(notchStrainMinimum);
            notchStrainMaximum = notchStrainMinimum + 2 * notchStrainAmplitude;
            notchStressMaximum = notchStressMinimum + 2 * notchStressAmplitude;
        }
    } else if (rule == Elastic) {
        strainScale = microstrain ? 1e-6f : 1.0f;
        nominalStrainMaximum = static_cast<float>(maximum * strainScale);
        nominalStrainMinimum = static_cast<float>(minimum * strainScale);
        nominalStrainAmplitude = (nominalStrainMaximum - nominalStrainMinimum) * 0.5f;
        nominalStressAmplitude = static_cast<float>(E * nominalStrainAmplitude);
        nominalStressAtMaximum = static_cast<float>(E * nominalStrainMaximum);
        nominalStressAtMinimum = static_cast<float>(E * nominalStrainMinimum);
    } else if (rule == StrainOnly) {
        nominalStrainMaximum = static_cast<float>(maximum);
        nominalStrainMinimum = static_cast<float>(minimum);
        nominalStrainAmplitude = raw;
    }
    return true;
}

// Entry k holds the response to an amplitude of k steps, and the last entry matches the whole
// history: strains from -0.001 to 0.003 in 40 bins give a step of 0.00005 and 0.002 at entry 40.
// Needs Initialize first, for the extremes and the constants.
void cls_ssresponse::CreateStressStrainArrays(int32_t n) {
    binCount = n > 0 ? n : 0;
    binNominalStrain.assign(binCount + 1, 0.0f);
    binNominalStress.assign(binCount + 1, 0.0f);
    binNotchStrain.assign(binCount + 1, 0.0f);
    binNotchStress.assign(binCount + 1, 0.0f);
    if (rule >= 1 && rule <= 4 && binCount > 0) {
        float step = (nominalStrainMaximum - nominalStrainMinimum) * 0.5f / binCount;
        for (int32_t k = 1; k <= binCount; ++k) {
            binNominalStrain[k] = k * step;
            binNominalStress[k] = Stress(binNominalStrain[k]);
            binNotchStress[k] = NotchStress(binNominalStrain[k], binNominalStress[k]);
            binNotchStrain[k] = NotchStrain(binNotchStress[k]);
        }
    } else if (rule == Experimental && binCount > 0) {
        float step = static_cast<float>((maximumInput - minimumInput) * 0.5 / binCount);
        for (int32_t k = 0; k <= binCount; ++k) {
            binNotchStrain[k] = ExpNotchStrain(k * step);
            binNotchStress[k] = Stress(binNotchStrain[k]);
        }
    }
    EnsureState(1);
    // Position 1 is the corner from which the later ones are measured, the extreme that Initialize
    // placed on the curve.
    stateStress[1] = maximumDominates ? notchStressMaximum : notchStressMinimum;
    stateStrain[1] = maximumDominates ? notchStrainMaximum : notchStrainMinimum;
}

void cls_ssresponse::EnsureState(int32_t position) {
    if (stateStress.size() <= static_cast<size_t>(position)) {
        size_t size = std::max<size_t>(position + 1, stateStress.size() * 2);
        stateStress.resize(size, 0.0f);
        stateStrain.resize(size, 0.0f);
    }
}

// Keeps one notch corner per position p. From S[1] = 400, a fall with a bin stress of 150 gives
// S[2] = 100, and a rise with 100 gives S[3] = 300. Closing at p = 4 with state 9 reads 100 as the
// low and 300 as the high corner: mean 200, amplitude 100.
void cls_ssresponse::GetStressStrainState(int32_t state, int32_t bin, int32_t p) {
    bin = std::clamp(bin, 0, binCount);
    EnsureState(std::max(p, 2));
    const float sa = binNotchStress.empty() ? 0.0f : binNotchStress[bin];
    const float ea = binNotchStrain.empty() ? 0.0f : binNotchStrain[bin];
    std::vector<float>& S = stateStress;
    std::vector<float>& Ee = stateStrain;
    switch (state) {
    case 6: // Open_PV: falling half cycle
        if (p >= 2) {
            // The tables hold amplitudes, while a half cycle covers the full range, hence the
            // factor 2.
            S[p] = S[p - 1] - 2 * sa;
            Ee[p] = Ee[p - 1] - 2 * ea;
        }
        break;
    case 7: // Open_VP: rising half cycle
        if (p >= 2) {
            S[p] = S[p - 1] + 2 * sa;
            Ee[p] = Ee[p - 1] + 2 * ea;
        }
        break;
    case 8: // Closed_PVP: high corner p-2, low corner p-1
        // Both corners must lie at position 1 or higher; at a smaller p the loop members keep
        // their previous values.
        if (p >= 3) {
            loopHighStrain = Ee[p - 2];
            loopHighStress = S[p - 2];
            loopLowStrain = Ee[p - 1];
            loopLowStress = S[p - 1];
            loopMeanStress = (S[p - 1] + S[p - 2]) / 2;
            loopStressAmplitude = (S[p - 2] - S[p - 1]) / 2;
            loopMeanStrain = (Ee[p - 1] + Ee[p - 2]) / 2;
            loopStrainAmplitude = (Ee[p - 2] - Ee[p - 1]) / 2;
        }
        break;
    case 9: // Closed_VPV: low corner p-2, high corner p-1
        if (p >= 3) {
            loopLowStrain = Ee[p - 2];
            loopLowStress = S[p - 2];
            loopHighStrain = Ee[p - 1];
            loopHighStress = S[p - 1];
            loopMeanStress = (S[p - 2] + S[p - 1]) / 2;
            loopStressAmplitude = (S[p - 1] - S[p - 2]) / 2;
            loopMeanStrain = (Ee[p - 2] + Ee[p - 1]) / 2;
            loopStrainAmplitude = (Ee[p - 1] - Ee[p - 2]) / 2;
        }
        break;
    case -1:
    case 0:
        // Only the amplitudes change here; the loop means and corners stay as the last closed loop
        // left them.
        loopStressAmplitude = sa;
        loopStrainAmplitude = ea;
        break;
    default:
        break;
    }
    currentStress = p >= 0 ? S[p] : 0.0f;
}

} // namespace fatigue
