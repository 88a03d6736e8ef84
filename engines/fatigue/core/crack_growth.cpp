/*
 * Turns stresses and material constants into a crack life. EffectiveStressRange comes first,
 * because CheckInitialCrack and ConstantAmplitudeGrowth read the range it stores.
 * CheckInitialCrack then compares the starting stress intensity with the threshold and lets
 * FinalCrackSize settle AF, the upper limit of the integration. Either growth method finally calls
 * IntegrateGrowth from AI to AF and leaves the life in blocks. The closure model feeds in twice,
 * through the opening stress and through adjusted material constants.
 */
#include "crack_growth.h"
#include "number_format.h"

#include <cmath>

namespace fatigue {

namespace {
double Pow(double base, double exponent) {
    return base > 0 ? std::exp(exponent * std::log(base)) : 0.0;
}
} // namespace

// Returns the opening stress and the same as a percentage of the maximum. With SY = 100, a maximum
// of 20 and a minimum of 0, U is 0.49 - 0.1 * 0.2 = 0.47, giving 9.4 and 47. A maximum of 0 is
// answered early, as the stress ratio would divide by it.
CrackGrowth::Opening CrackGrowth::ClosureOpening(float maximum, float minimum) const {
    if (maximum == 0)
        return {0.0f, 0.0f};
    double r = static_cast<double>(minimum) / maximum;
    double U = 0.49 + 0.01 * r - (0.1 - 0.3 * r) * maximum / SY;
    return {static_cast<float>(U * maximum), static_cast<float>(100 * U)};
}

void CrackGrowth::ComputeOpeningStress() {
    openingStress = 0;
    switch (Closure) {
    case 1:
        openingStress = Percent * maximumStress * 0.01f;
        break;
    case 2: {
        Opening o = ClosureOpening(maximumStress, minimumStress);
        openingStress = o.stress;
        // In this mode Percent is a result and overwrites whatever was entered; in mode 1 it is
        // the input.
        Percent = o.percent;
        break;
    }
    case 3:
        if (minimumStress > 0)
            openingStress = minimumStress;
        break;
    default:
        break;
    }
}

// Closure positions outside the list leave the material constants as they are.
float CrackGrowth::EffectiveGrowthIntercept() const {
    switch (Closure) {
    case 1:
        // The crack is already open at the minimum of the test cycle, so closure did not affect
        // the constants.
        if (0.01 * Percent < RRATIO)
            return static_cast<float>(CGI);
        // Rescales from the full range at RRATIO to the open part of it. For Percent 40, RRATIO 0
        // and CGE 3 the divisor is 0.6 cubed, 0.216, so the intercept rises about 4.6 times.
        return static_cast<float>(CGI / Pow((1 - 0.01 * Percent) / (1 - RRATIO), CGE));
    case 2: {
        // Judged on a reference cycle peaking at 0.15 SY, not on the current load, so the result
        // stays the same for any stress. With RRATIO 0 this gives P = 47.5.
        double P =
            ClosureOpening(static_cast<float>(0.15 * SY), static_cast<float>(RRATIO * 0.15 * SY))
                .percent;
        return static_cast<float>(CGI / Pow(1 - 0.01 * P, CGE));
    }
    default:
        return static_cast<float>(CGI);
    }
}

// Shrinks the threshold to the open part of the cycle, to match the effective range it is compared
// with: 40 percent closure leaves 0.6 * TSI.
float CrackGrowth::EffectiveThreshold() const {
    switch (Closure) {
    case 1:
        return static_cast<float>(0.01 * Percent >= RRATIO ? (1 - 0.01 * Percent) * TSI : TSI);
    case 2: {
        double P =
            ClosureOpening(static_cast<float>(0.15 * SY), static_cast<float>(RRATIO * 0.15 * SY))
                .percent;
        return static_cast<float>((1 - 0.01 * P) * TSI);
    }
    default:
        return static_cast<float>(TSI);
    }
}

float CrackGrowth::EffectiveStressRange() {
    ComputeOpeningStress();
    float range;
    if (analysisMode == 1) {
        // The compressive part of a cycle does not open the crack.
        range = minimumStress >= 0 ? maximumStress - minimumStress : maximumStress;
        if (Closure == 1)
            range = maximumStress - openingStress;
    } else {
        // Only the part above the opening stress counts: a cycle from 10 to 100 with opening at 40
        // has a range of 60, one from 50 to 100 its full 50.
        range = minimumStress < openingStress ? maximumStress - openingStress
                                              : maximumStress - minimumStress;
    }
    effectiveStressRange = range;
    return range;
}

// Returns 0 to go on, -2 when the first cycle is far too severe, and -1 when the crack would not
// start or has no room to grow. A refusal leaves its reason in rejectionMessage.
int32_t CrackGrowth::CheckInitialCrack() {
    rejectionMessage.clear();
    float threshold = EffectiveThreshold();
    // A crack of no size has no stress intensity; several factors are 0/0 or
    // singular at a = 0 and would let a NaN through both checks.
    double K0 = AI > 0 ? GeometryFactor(static_cast<float>(AI)) * effectiveStressRange *
                             std::sqrt(kCrackPi * AI)
                       : 0.0;
    if (K0 > 25.0 * threshold) {
        rejectionMessage =
            "Initial Stress Intensity of " + FormatNumber(8, 3, K0) + " is too large";
        return -2;
    }
    if (K0 < threshold) {
        rejectionMessage = "Initial Stress Intensity of " + FormatNumber(8, 3, K0) +
                           " is smaller than the Threshold Stress Intensity of " +
                           FormatNumber(8, 3, threshold);
        return -1;
    }
    // Has to run before the comparison, since it may replace or reduce AF.
    FinalCrackSize(maximumStress);
    if (AF <= AI) {
        rejectionMessage = "Final Crack Size of " + FormatNumber(10, 5, AF) +
                           " is less than the Initial Crack Size of " + FormatNumber(10, 5, AI);
        return -1;
    }
    return 0;
}

void CrackGrowth::FinalCrackSize(float S) {
    if (!finalSizeFromToughness) {
        if (GEOM == kUserGeometry)
            Depth = 0;
        // The notch uses up part of the width: with Width 10 and Depth 2, an AF of 9 is cut to
        // 0.99 * 8 = 7.92.
        if (GEOM == 18 && Depth + AF >= Width)
            AF = 0.99 * (Width - Depth);
        if (AF >= Width)
            AF = 0.99 * Width;
        return;
    }
    if (!(S > 0)) {
        // Without a tensile stress the crack never turns critical: it may
        // grow to nearly the full section.
        AF = 0.99 * Width;
        return;
    }
    // Toughness left over at length a: positive while the crack is still stable, negative once it
    // is critical.
    auto f = [&](double a) {
        return CSI - S * std::sqrt(kCrackPi * a) * GeometryFactor(static_cast<float>(a));
    };
    // Exact solution for a factor of 1, used as the first guess. CSI = 50 and S = 20 give 6.25 /
    // 3.14159, about 1.99.
    double a = (1 / kCrackPi) * (CSI / S) * (CSI / S);
    if (std::fabs(f(a)) > 0.01 * CSI) {
        double lo, hi;
        int steps = 0;
        // Doubles or halves the guess until the sign changes, so that lo keeps a positive residual
        // and hi one that is not.
        if (f(a) > 0) {
            lo = a;
            do
                a *= 2;
            while (f(a) >= 0 && ++steps < kSearchLimit);
            hi = a;
        } else {
            hi = a;
            do
                a /= 2;
            while (f(a) <= 0 && ++steps < kSearchLimit);
            lo = a;
        }
        steps = 0;
        do {
            a = (lo + hi) / 2;
            // Halves the bracket until the residual is within 1 percent of CSI or the step limit
            // is reached.
            if (f(a) > 0)
                lo = a;
            else
                hi = a;
        } while (std::fabs(f(a)) >= 0.01 * CSI && ++steps < kSearchLimit);
    }
    AF = a;
    if (GEOM == 1 || GEOM == 3 || GEOM == 5) {
        // Length at which the stress on the remaining section reaches SY: S = 20, SY = 50 and
        // Width 10 give 6. It replaces AF only when it lies between AI and AF.
        double netSectionYield = (1 - S / SY) * Width;
        if (AI < netSectionYield && netSectionYield < AF)
            AF = netSectionYield;
    }
}

// Needs AI > 0, because the geometry factor can be NaN at 0, and AF set beforehand. The load
// argument is the stress range already raised to CGE, or a sum of such powers.
double CrackGrowth::IntegrateGrowth(double C, double load, bool floatSum) {
    const double h = (AF - AI) / 256;
    float F[257];
    for (int k = 0; k <= 256; ++k) {
        double a = AI + k * h;
        double K = GeometryFactor(static_cast<float>(a)) * std::sqrt(kCrackPi * a);
        F[k] = static_cast<float>(1 / (C * Pow(K, CGE) * load));
    }
    double T = 0;
    float Tf = 0;
    for (int j = 1; j <= 128; ++j) {
        // Simpson weights 1, 4, 1 over a pair of intervals. A constant F of 2 gives 4h per pair,
        // and 128 pairs give 512h, which is 2 * (AF - AI).
        double term = (static_cast<double>(F[2 * j - 2]) + 4.0 * F[2 * j - 1] + F[2 * j]) * h / 3;
        T += term;
        Tf += static_cast<float>(term);
    }
    return floatSum ? Tf : T;
}

bool CrackGrowth::ConstantAmplitudeGrowth() {
    double C = EffectiveGrowthIntercept();
    double G = Pow(effectiveStressRange, CGE);
    // The load is that of a single cycle, so blocks counts cycles here; after a histogram it
    // counts passes through the whole histogram.
    blocks = static_cast<float>(IntegrateGrowth(C, G, false));
    return true;
}

bool CrackGrowth::VariableAmplitudeGrowth(const cls_histogram& cycles, cls_histogram& damage,
                                          float strainScale) {
    blocks = 0;
    // Uses the stresses held before the loop, which then overwrites them cell by cell. Moving this
    // call into the loop would give each cell its own opening stress instead of a common one.
    ComputeOpeningStress();
    double sum = 0;
    for (int32_t i = 1; i <= cycles.Rows(); ++i)
        for (int32_t j = 1; j <= cycles.Cols(); ++j) {
            double n = cycles.Get(i, j);
            if (n <= 0)
                continue;
            // Half the range is the amplitude about the mean. Range 2000, mean 500, scale 1e-6 and
            // E = 30000 give stresses of 45 and -15.
            float a = cycles.rangeValues[i] * 0.5f * strainScale;
            float m = cycles.meanValues[j] * strainScale;
            maximumStress = static_cast<float>((m + a) * E);
            minimumStress = static_cast<float>((m - a) * E);
            if (minimumStress < openingStress)
                minimumStress = openingStress;
            float dS = maximumStress - minimumStress;
            if (dS > 0) {
                double term = n * Pow(dS, CGE);
                sum += term;
                // Cells without damage are not written, so the caller has to pass a cleared
                // histogram for the shares to add up to 100.
                damage.Set(i, j, term);
            }
        }
    if (!(sum > 0)) {
        blocks = -1; // no cycle opens the crack: it never grows
        return false;
    }
    // The shares need a second pass, as the total is known only after the first.
    damage.maximumCell = 0;
    for (int32_t i = 1; i <= damage.Rows(); ++i)
        for (int32_t j = 1; j <= damage.Cols(); ++j) {
            double share = damage.Get(i, j) / sum * 100;
            damage.Set(i, j, share);
            if (share > damage.maximumCell)
                damage.maximumCell = share;
        }
    double C = EffectiveGrowthIntercept();
    blocks = static_cast<float>(IntegrateGrowth(C, sum, true));
    return true;
}

} // namespace fatigue
