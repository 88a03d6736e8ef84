/*
 * Turns three gauge channels into the chosen strain and stress channels. rosetteOutputs lists the
 * outputs for the chosen groups, with rosetteAngles supplying the angles of the rotated ones, and
 * RosetteCalculator takes that list and fills one buffer per entry in the same order. Each compute
 * call first reduces the gauges to exx, eyy and gxy, then derives the stresses if an output needs
 * them, and lastly evaluates the outputs from those arrays. Strain outputs stay in the unit of the
 * channels; the strain scale enters only through the stresses.
 */
#include "rosette.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace kelo_analysis {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
constexpr std::size_t kMostAngles = 360;

std::string angleText(double angle) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", angle);
    return text;
}

// Names the quantities that read the stress arrays. Ezz is left out although it belongs to the
// axial stress group, because compute gets it from the strains alone.
bool isStress(RosetteQuantity q) {
    switch (q) {
    case RosetteQuantity::VonMises:
    case RosetteQuantity::Sxx:
    case RosetteQuantity::Syy:
    case RosetteQuantity::Txy:
    case RosetteQuantity::S1:
    case RosetteQuantity::S2:
    case RosetteQuantity::StressAngle:
    case RosetteQuantity::StressAt:
    case RosetteQuantity::ShearStressAt:
        return true;
    default:
        return false;
    }
}

// Principal values m +- r of a plane state (xx, yy, xy with xy the tensor
// shear), or the angle of the first from the x axis.
enum class Principal { First, Second, Angle };
// shearFactor is 0.5 for strains, where xy is the engineering shear, and 1 for stresses.
void principal(const double* xx, const double* yy, const double* xy, double shearFactor,
               Principal which, std::size_t n, double* out) {
    if (which == Principal::Angle) {
        // atan2 picks the quadrant, so the angle belongs to the larger principal value and lies
        // within -90 to 90 degrees. With xx equal to yy and a positive shear it is 45; with no
        // shear either it is 0.
        for (std::size_t i = 0; i < n; ++i)
            out[i] = 0.5 * kDegreesPerRadian * std::atan2(2 * shearFactor * xy[i], xx[i] - yy[i]);
        return;
    }
    const double sign = which == Principal::First ? 1.0 : -1.0;
#pragma omp simd
    // Centre and radius of Mohr's circle: xx = 7, yy = 1 and a tensor shear of 4 give half = 3 and
    // a radius of 5 around 4, so 9 and -1.
    for (std::size_t i = 0; i < n; ++i) {
        const double half = 0.5 * (xx[i] - yy[i]), shear = shearFactor * xy[i];
        out[i] = 0.5 * (xx[i] + yy[i]) + sign * std::sqrt(half * half + shear * shear);
    }
}

// Normal (or, with shear, shear) component of a plane state rotated by angle.
// shearFactor turns xy into the tensor shear; outFactor turns a tensor shear
// back into the quantity written (2 for an engineering shear strain).
void rotated(const double* xx, const double* yy, const double* xy, double shearFactor, double angle,
             bool shear, double outFactor, std::size_t n, double* out) {
    // A plane state turns with twice the angle. At 90 degrees c is -1 and s is 0, up to rounding,
    // and the normal component becomes yy.
    const double twice = 2 * angle / kDegreesPerRadian;
    const double c = std::cos(twice), s = std::sin(twice);
    if (shear) {
#pragma omp simd
        for (std::size_t i = 0; i < n; ++i)
            out[i] = outFactor * (-0.5 * (xx[i] - yy[i]) * s + shearFactor * xy[i] * c);
    } else {
#pragma omp simd
        for (std::size_t i = 0; i < n; ++i)
            out[i] = 0.5 * (xx[i] + yy[i]) + 0.5 * (xx[i] - yy[i]) * c + shearFactor * xy[i] * s;
    }
}

} // namespace

// The order of the blocks below is the order of the output channels, and compute fills its buffers
// by the same index. A rotated group adds nothing when angles is empty.
std::vector<RosetteOutput> rosetteOutputs(const RosetteChoices& choices,
                                          const std::vector<double>& angles) {
    using Q = RosetteQuantity;
    using U = RosetteUnit;
    std::vector<RosetteOutput> outputs;
    auto add = [&](Q q, const char* name, U unit) { outputs.push_back({q, 0, name, unit}); };
    auto addAt = [&](Q q, const char* name, U unit) {
        for (double angle : angles)
            outputs.push_back({q, angle, std::string(name) + " " + angleText(angle), unit});
    };
    if (choices.axialStrain) {
        add(Q::Exx, "Exx", U::Strain);
        add(Q::Eyy, "Eyy", U::Strain);
        add(Q::Gxy, "Gxy", U::Strain);
    }
    if (choices.principalStrain) {
        add(Q::E1, "E1", U::Strain);
        add(Q::E2, "E2", U::Strain);
        add(Q::StrainAngle, "E-THETA", U::Degrees);
    }
    if (choices.strainRotations)
        addAt(Q::StrainAt, "Etheta", U::Strain);
    if (choices.shearStrains)
        addAt(Q::ShearStrainAt, "Gtheta", U::Strain);
    if (choices.vonMises)
        add(Q::VonMises, "Seq", U::Stress);
    if (choices.axialStress) {
        add(Q::Sxx, "Sxx", U::Stress);
        add(Q::Syy, "Syy", U::Stress);
        add(Q::Txy, "Txy", U::Stress);
        add(Q::Ezz, "Ezz", U::Strain);
    }
    if (choices.principalStress) {
        add(Q::S1, "S1", U::Stress);
        add(Q::S2, "S2", U::Stress);
        add(Q::StressAngle, "S-THETA", U::Degrees);
    }
    if (choices.stressRotations)
        addAt(Q::StressAt, "Stheta", U::Stress);
    if (choices.shearStresses)
        addAt(Q::ShearStressAt, "Ttheta", U::Stress);
    return outputs;
}

// angles is emptied even when the call fails, while problem is written only on failure.
bool rosetteAngles(double begin, double end, double step, std::vector<double>& angles,
                   std::string& problem) {
    angles.clear();
    if (!std::isfinite(begin) || !std::isfinite(end) || !std::isfinite(step)) {
        problem = "The angles must be numbers";
        return false;
    }
    if (end < begin) {
        problem =
            "The end angle " + angleText(end) + " is below the start angle " + angleText(begin);
        return false;
    }
    // A single angle needs no increment, so this comes before the check of step and accepts a step
    // of 0.
    if (end == begin) {
        angles.push_back(begin);
        return true;
    }
    if (step <= 0) {
        problem = "The angle increment must be above 0";
        return false;
    }
    // The small addend makes up for a quotient that rounds just below a whole number: 0 to 0.3 by
    // 0.1 divides to slightly under 3, yet still gives 4 angles.
    const double count = std::floor((end - begin) / step + 1e-6) + 1;
    // Compared as a double, before the conversion to an integer, because a tiny step can give a
    // count no integer type holds. A range of 0 to 360 by 1 has 361 angles and is refused.
    if (count > double(kMostAngles)) {
        problem = "From " + angleText(begin) + " to " + angleText(end) + " by " + angleText(step) +
                  " are more than " + std::to_string(kMostAngles) + " angles";
        return false;
    }
    // Each angle is computed from begin rather than from the one before, so rounding errors do not
    // build up.
    for (std::size_t i = 0; i < std::size_t(count); ++i)
        angles.push_back(begin + double(i) * step);
    return true;
}

double strainScaleOfUnits(const std::string& units) {
    std::size_t start = 0;
    while (start < units.size() && std::isspace(static_cast<unsigned char>(units[start])))
        ++start;
    const std::string rest = units.substr(start);
    auto startsWith = [&](const char* prefix) { return rest.rfind(prefix, 0) == 0; };
    // Letter case matters for the short prefix: "uE" gives 1e-6, but "UE" falls through to 1.
    if (startsWith("u") || startsWith("\xC2\xB5") || startsWith("\xCE\xBC") ||
        startsWith("micro") || startsWith("Micro") || startsWith("MICRO"))
        return 1e-6;
    return 1;
}

RosetteCalculator::RosetteCalculator(RosetteType type, const RosetteMaterial& material,
                                     std::vector<RosetteOutput> outputs)
    : type_(type), material_(material), outputs_(std::move(outputs)) {
    // Reads the member, not the parameter, which has been moved from by now.
    for (const RosetteOutput& o : outputs_)
        needStress_ = needStress_ || isStress(o.quantity);
}

// The strain and stress arrays are members so that successive blocks reuse their memory. They hold
// nothing that carries over from one call to the next.
void RosetteCalculator::compute(const double* a, const double* b, const double* c, std::size_t n,
                                std::vector<std::vector<double>>& out) {
    using Q = RosetteQuantity;
    exx_.resize(n);
    eyy_.resize(n);
    gxy_.resize(n);
    double* exx = exx_.data();
    double* eyy = eyy_.data();
    double* gxy = gxy_.data();
    switch (type_) {
    case RosetteType::Rectangular:
#pragma omp simd
        // The 45 degree gauge reads (exx + eyy + gxy) / 2, solved here for gxy: a = 100, b = 150
        // and c = 50 give 150.
        for (std::size_t i = 0; i < n; ++i) {
            exx[i] = a[i];
            eyy[i] = c[i];
            gxy[i] = 2 * b[i] - a[i] - c[i];
        }
        break;
    case RosetteType::Delta: {
        const double shear = 2 / std::numbers::sqrt3;
#pragma omp simd
        // The 60 and 120 degree gauges read exx / 4 + 3 eyy / 4 plus and minus sqrt(3) / 4 gxy.
        // Their sum gives eyy and their difference gxy; three equal readings give eyy = a and no
        // shear.
        for (std::size_t i = 0; i < n; ++i) {
            exx[i] = a[i];
            eyy[i] = (2 * (b[i] + c[i]) - a[i]) / 3;
            gxy[i] = shear * (b[i] - c[i]);
        }
        break;
    }
    case RosetteType::None:
        // The vectors already have n elements, so assign does not reallocate and the pointers
        // taken above stay valid.
        exx_.assign(a, a + n);
        eyy_.assign(b, b + n);
        gxy_.assign(c, c + n);
        break;
    }
    const double nu = material_.poisson;
    if (needStress_) {
        sxx_.resize(n);
        syy_.resize(n);
        txy_.resize(n);
        // Hooke's law in plane stress, with the strain scale folded into the factors. Modulus
        // 200000, Poisson 0.25 and scale 1e-6 turn exx = 1000, eyy = -250 into sxx = 200 and syy =
        // 0, a uniaxial pull.
        const double normal = material_.modulus * material_.strainScale / (1 - nu * nu);
        const double shear = material_.modulus * material_.strainScale / (2 * (1 + nu));
        double* sxx = sxx_.data();
        double* syy = syy_.data();
        double* txy = txy_.data();
#pragma omp simd
        for (std::size_t i = 0; i < n; ++i) {
            sxx[i] = normal * (exx[i] + nu * eyy[i]);
            syy[i] = normal * (eyy[i] + nu * exx[i]);
            txy[i] = shear * gxy[i];
        }
    }
    // Without a stress output these arrays are not filled. Any case below that reads them must
    // therefore have its quantity listed in isStress.
    const double* sxx = sxx_.data();
    const double* syy = syy_.data();
    const double* txy = txy_.data();
    out.resize(outputs_.size());
    for (std::size_t k = 0; k < outputs_.size(); ++k) {
        const RosetteOutput& o = outputs_[k];
        out[k].resize(n);
        double* y = out[k].data();
        switch (o.quantity) {
        case Q::Exx:
            std::copy(exx, exx + n, y);
            break;
        case Q::Eyy:
            std::copy(eyy, eyy + n, y);
            break;
        case Q::Gxy:
            std::copy(gxy, gxy + n, y);
            break;
        case Q::E1:
            principal(exx, eyy, gxy, 0.5, Principal::First, n, y);
            break;
        case Q::E2:
            principal(exx, eyy, gxy, 0.5, Principal::Second, n, y);
            break;
        case Q::StrainAngle:
            principal(exx, eyy, gxy, 0.5, Principal::Angle, n, y);
            break;
        case Q::StrainAt:
            rotated(exx, eyy, gxy, 0.5, o.angle, false, 1, n, y);
            break;
        case Q::ShearStrainAt:
            // Factor 0.5 makes gxy a tensor shear for the rotation, and factor 2 turns the result
            // back into an engineering shear.
            rotated(exx, eyy, gxy, 0.5, o.angle, true, 2, n, y);
            break;
        case Q::VonMises:
#pragma omp simd
            // In pure shear this is sqrt(3) times txy, so 10 gives about 17.3.
            for (std::size_t i = 0; i < n; ++i)
                y[i] = std::sqrt(sxx[i] * sxx[i] - sxx[i] * syy[i] + syy[i] * syy[i] +
                                 3 * txy[i] * txy[i]);
            break;
        case Q::Sxx:
            std::copy(sxx, sxx + n, y);
            break;
        case Q::Syy:
            std::copy(syy, syy + n, y);
            break;
        case Q::Txy:
            std::copy(txy, txy + n, y);
            break;
        case Q::Ezz: {
            // Follows from zero stress across the surface. With Poisson 0.25 the factor is -1/3,
            // and exx = 1000, eyy = -250 give -250.
            const double factor = -nu / (1 - nu);
#pragma omp simd
            for (std::size_t i = 0; i < n; ++i)
                y[i] = factor * (exx[i] + eyy[i]);
            break;
        }
        case Q::S1:
            principal(sxx, syy, txy, 1, Principal::First, n, y);
            break;
        case Q::S2:
            principal(sxx, syy, txy, 1, Principal::Second, n, y);
            break;
        case Q::StressAngle:
            principal(sxx, syy, txy, 1, Principal::Angle, n, y);
            break;
        case Q::StressAt:
            rotated(sxx, syy, txy, 1, o.angle, false, 1, n, y);
            break;
        case Q::ShearStressAt:
            rotated(sxx, syy, txy, 1, o.angle, true, 1, n, y);
            break;
        }
    }
}

} // namespace kelo_analysis
