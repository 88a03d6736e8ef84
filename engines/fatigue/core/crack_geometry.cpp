/*
 * Computes the dimensionless factor Y that scales stress intensity for a crack of length a.
 * GeometryFactor derives the ratio q = a / Width and its powers once, then picks a closed formula,
 * a table lookup or a mixture of both by GEOM. GeometryTableValue interpolates in the table
 * member, which has to be filled beforehand with x ascending. The growth code calls GeometryFactor
 * repeatedly while it searches for the final size and integrates.
 */
#include "crack_growth.h"

#include <cmath>

namespace fatigue {

namespace {
// Gives 0 for a base of 0 or less, whatever the exponent, where the logarithm would yield an
// infinity or NaN.
double Pow(double base, double exponent) {
    return base > 0 ? std::exp(exponent * std::log(base)) : 0.0;
}
// Takes q with the sine, cosine and tangent term already computed by the caller. For a tiny crack
// s goes to 0 while c and T go to 1, so the factor tends to 0.752 + 0.37 = 1.122; the bending
// formula has the same limit.
double EdgeCrackTension(double q, double s, double c, double T) {
    double u = 1 - s;
    return (0.752 + 2.02 * q + 0.37 * u * u * u) * T / c;
}
double EdgeCrackBending(double s, double c, double T) {
    double u = 1 - s;
    return (0.923 + 0.199 * u * u * u * u) * T / c;
}
} // namespace

// A position listed here reads the table at least in part: 27 does so up to q = 0.1 and uses the
// bending formula beyond.
bool GeometryIsTabulated(int32_t position) {
    switch (position) {
    case 8:
    case 9:
    case 13:
    case 14:
    case 15:
    case 22:
    case 23:
    case 25:
    case 26:
    case 27:
    case 30:
    case 31:
        return true;
    default:
        return false;
    }
}

// Linear between neighbouring points and constant outside them; an empty table gives 1. With
// points (0.2, 1.0) and (0.4, 1.4), x = 0.25 yields 1.4 - 0.4 * 0.15 / 0.2 = 1.1.
float CrackGrowth::GeometryTableValue(float xValue) const {
    const double x = xValue;
    const size_t n = table.size();
    if (n == 0)
        return 1.0f;
    if (table[0].x >= x)
        return static_cast<float>(table[0].Y);
    if (table[n - 1].x <= x)
        return static_cast<float>(table[n - 1].Y);
    for (size_t i = 1; i < n; ++i) {
        if (table[i].x >= x) {
            double dx = table[i].x - table[i - 1].x;
            if (dx == 0)
                return static_cast<float>(table[i].Y);
            return static_cast<float>(table[i].Y -
                                      (table[i].Y - table[i - 1].Y) * (table[i].x - x) / dx);
        }
    }
    // Reached when x is NaN, since the comparisons above are then false.
    return static_cast<float>(table[n - 1].Y);
}

float CrackGrowth::GeometryFactor(float aValue) {
    const double a = aValue;
    const double W = Width, D = Depth;
    const double q = a / W;
    // Keeps p = 1 - q and the cosine away from 0, where the formulas blow up. The fixed 100 also
    // makes a nearly cut section look critical to the search in FinalCrackSize.
    if (q >= 0.99)
        return 100.0f;
    const double t = kCrackPi * a * 0.5 / W;
    const double s = std::sin(t), c = std::cos(t);
    // Needs a > 0: at a = 0 this is 0 / 0, a NaN.
    const double T = std::sqrt(std::tan(t) / t);
    const double p = 1 - q;
    const double q2 = q * q, q3 = q2 * q, q4 = q3 * q, q6 = q4 * q2;
    const double p2 = p * p, p3 = p2 * p, p4 = p3 * p, p5 = p4 * p;
    double Y = 1.0;
    switch (GEOM) {
    case 1:
        Y = EdgeCrackTension(q, s, c, T);
        break;
    case 2:
        Y = EdgeCrackBending(s, c, T);
        break;
    case 3:
        Y = 1.12 * (1 - 0.5 * q - 0.015 * q2 + 0.091 * q3) / std::sqrt(p);
        break;
    case 4:
        Y = (4 / (3 * kCrackPi) * (1 + 0.5 * p + 0.375 * p2 + 0.3125 * p3) - 0.47 * p4 +
             0.633 * p5) *
            Pow(p, -1.5);
        break;
    case 5:
        Y = (1 - 0.025 * q2 + 0.06 * q4) * std::sqrt(1 / c);
        break;
    case 6:
        Y = 0.5 * (1 + 0.4079 * q4 + 0.1456 * q6);
        break;
    case 7:
        Y = (2 / kCrackPi) * std::sqrt(p) / (1 - q2) * (1 + 0.5 * q - 0.625 * q2 + 0.421 * q3);
        break;
    case 10:
        Y = 0.5 * std::sqrt(p) / p2 * (1 + 0.5 * p + 0.375 * p2 - 0.363 * p3 + 0.731 * p4);
        break;
    case 11:
        Y = 0.375 * std::sqrt(p) / p3 *
            (1 + 0.5 * p + 0.375 * p2 + 0.3125 * p3 + 0.2734 * p4 + 0.537 * p5);
        break;
    case 12:
        Y = 0.375 * (1 / 1.3) * std::sqrt(p) / p3 *
            (1 + 0.5 * p + 0.375 * p2 + 0.3125 * p3 + 0.2734 * p4 + 0.208 * p5);
        break;
    case 13:
        // Looked up by a / (a + Radius), not by q: a = 1 with Radius = 3 reads the table at 0.25.
        Y = GeometryTableValue(static_cast<float>(a / (a + Radius)));
        break;
    case 14:
        // Overwrites the Radius member as a side effect, which is why the method is not const; the
        // lookup itself uses q alone.
        Radius = static_cast<float>(0.5 * W);
        Y = GeometryTableValue(static_cast<float>(q));
        break;
    case 15:
        Radius = static_cast<float>(0.25 * W);
        Y = GeometryTableValue(static_cast<float>(q));
        break;
    case 16:
        Y = 0.7957749963f;
        break;
    case 17: {
        double x = a / 3.7;
        // The divisor cancels the sqrt(pi a) of K, so K is the stress times this polynomial.
        Y = (-54.98 + 417.28 * x - 939.76 * x * x + 739.31 * x * x * x) / std::sqrt(kCrackPi * a);
        break;
    }
    case 18:
        // With D = 4 and Radius = 1 the limit is 0.26: shorter cracks get the constant sqrt(1 +
        // 7.69 * 2) = 4.05, longer ones a factor that falls as a grows.
        if (a < 0.13 * std::sqrt(D * Radius))
            Y = std::sqrt(1 + 7.69 * std::sqrt(D / Radius));
        else
            Y = 1.12 * std::sqrt(1 + D / a);
        break;
    case 19:
        if (a < std::sqrt(D * Radius) / (1 + std::sqrt(D / Radius)))
            Y = 1.12 * (1 + 2 * std::sqrt(D / Radius));
        else
            Y = 1.12 * std::sqrt(1 + D / a);
        break;
    case 20:
        if (q > 0.6)
            Y = 27.283 - 87.326 * q + 72.77 * q2;
        else if (q > 0.2)
            Y = 0.207 / std::sqrt(q) - 1.231 * std::sqrt(q) + 13.416 * Pow(q, 1.5) -
                29.478 * Pow(q, 2.5) + 22.453 * Pow(q, 3.5);
        else if (q > 0.15)
            Y = 0.5212 + 0.72054 * q;
        else
            Y = 0.6365f;
        break;
    case 21: {
        double Y1 = EdgeCrackTension(q, s, c, T);
        // The increase fades linearly with depth: 1.75 times near q = 0, 1.375 times at q = 0.05,
        // and nothing from q = 0.1 on, so the curve has no step there.
        Y = q < 0.1 ? Y1 * (1 + 0.75 * (1 - 10 * q)) : Y1;
        break;
    }
    case 22: {
        double Yt = GeometryTableValue(static_cast<float>(q));
        Y = q < 0.1 ? Yt * (1 + 0.6 * (1 - 10 * q)) : Yt;
        break;
    }
    case 24:
        Y = 0.66f;
        break;
    case 27:
        Y = q <= 0.1 ? GeometryTableValue(static_cast<float>(q)) : EdgeCrackBending(s, c, T);
        break;
    case 28:
        Y = (0.72 + 0.12 * q) * std::sqrt(1 / c);
        break;
    case 29:
        Y = 0.6 * q;
        break;
    case 32: {
        double r = 1 - 0.2 * q2;
        // Stays 0 when the 24th power would be below e^-85, about 1e-37. At q = 0.5, u is 0.05 and
        // the exponent -71.9, so the term counts; at q = 0.3 it is about -96 and the term is
        // dropped.
        double g = 0;
        double u = 1 - r;
        // At q = 0 the logarithm of 0 stands for a vanishing term.
        if (u > 0 && 24 * std::log(u) >= -85)
            g = Pow(u, 24);
        double M1 = 1.13 - 0.09 * r;
        double M2 = -0.54 + 0.89 / (0.2 + r);
        double M3 = 0.5 - 1 / (0.65 + r) + 14 * g;
        Y = (M1 + M2 * q2 + M3 * q4) * (1.12 + 0.35 * q2) * std::sqrt(r) /
            std::sqrt(1 + 1.464 * Pow(r, 1.65));
        break;
    }
    case 33:
        Y = 5 / std::sqrt(20 - 13 * q - 7 * q2);
        break;
    case 8:
    case 9:
    case 23:
    case 25:
    case 26:
    case 30:
    case 31:
    case kUserGeometry:
        Y = GeometryTableValue(static_cast<float>(q));
        break;
    default:
        Y = 1.0;
    }
    return static_cast<float>(Y);
}

} // namespace fatigue
