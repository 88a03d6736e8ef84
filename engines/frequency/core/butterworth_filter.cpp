#include "butterworth_filter.h"

#include <cfloat>
#include <cmath>
#include <numbers>

namespace morvath {

namespace {

// The two roots of s^2 - c s + w^2 = 0: c/2 +- sqrt((c/2)^2 - w^2).
std::pair<Complex, Complex> QuadraticRoots(Complex c, double w) {
    const Complex half = c / 2.0;
    const Complex root = std::sqrt(half * half - w * w);
    return {half + root, half - root};
}

// The analogue sections of the filter from the prototype's poles: each
// conjugate pair (taken by its member above the real axis) and each real
// pole gives one low- or high-pass section and two band sections, with the
// pole's factor of the prototype gain.
std::vector<AnalogSection> AnalogSections(const ComplexVector& prototype, int32_t passType,
                                          double wn, double bw) {
    std::vector<AnalogSection> sections;
    const double tolerance = 100.0 * DBL_EPSILON;
    for (const Complex& p : prototype) {
        const bool real = std::abs(p.imag()) <= tolerance * std::abs(p);
        if (!real && p.imag() < 0.0)
            continue;
        // -p for a real pole, |p|^2 for a pair: its share of prod(-p).
        const double share = real ? -p.real() : std::norm(p);
        const auto pair = [&](Complex q) {
            return real ? ComplexVector{q} : ComplexVector{q, std::conj(q)};
        };
        switch (passType) {
        case 1: // s -> wn / s: each pole's factor -1/p s / (s - wn / p)
            sections.push_back({pair(wn / (real ? Complex(p.real(), 0.0) : p)),
                                ComplexVector(real ? 1 : 2, Complex(0.0, 0.0)), 1.0});
            break;
        case 2:
        case 3: {
            // Band pass: s -> (s^2 + wn^2) / (bw s), each pole's factor
            // bw s / (s^2 - p bw s + wn^2). Band stop: s -> bw s / (s^2 + wn^2),
            // each factor (s^2 + wn^2) / (s^2 - bw / p s + wn^2).
            const Complex c = passType == 2 ? p * bw : bw / p;
            const auto [plus, minus] = QuadraticRoots(real ? Complex(c.real(), 0.0) : c, wn);
            const ComplexVector zeros = passType == 2
                                            ? ComplexVector{Complex(0.0, 0.0)}
                                            : ComplexVector{Complex(0.0, wn), Complex(0.0, -wn)};
            if (real) {
                sections.push_back({{plus, minus}, zeros, passType == 2 ? share * bw : 1.0});
            } else {
                // The pair's four poles as two conjugate pairs, each with half
                // of the pair's zeros and gain.
                const double gain = passType == 2 ? std::sqrt(share) * bw : 1.0;
                sections.push_back({{plus, std::conj(plus)}, zeros, gain});
                sections.push_back({{minus, std::conj(minus)}, zeros, gain});
            }
            break;
        }
        default: // s -> s / wn
            sections.push_back({pair(wn * (real ? Complex(p.real(), 0.0) : p)),
                                {},
                                share * std::pow(wn, real ? 1.0 : 2.0)});
            break;
        }
    }
    return sections;
}

} // namespace

std::pair<ComplexVector, double> ButterworthFilter::Prototype(uint32_t n) const {
    ComplexVector poles(n);
    Complex product = 1.0;
    for (uint32_t j = 0; j < n; ++j) {
        const double v = (2.0 * j + 1.0) * std::numbers::pi / (2.0 * n) + std::numbers::pi / 2.0;
        poles[j] = std::exp(Complex(0.0, v));
        product *= -poles[j];
    }
    return {poles, product.real()};
}

SecondOrderSection BilinearSection(const AnalogSection& s, double fs) {
    const double twice = 2.0 * fs;
    Complex gain = s.gain;
    ComplexVector poles, zeros;
    for (const Complex& p : s.poles) {
        poles.push_back((twice + p) / (twice - p));
        gain /= twice - p;
    }
    for (const Complex& z : s.zeros) {
        zeros.push_back((twice + z) / (twice - z));
        gain *= twice - z;
    }
    zeros.resize(poles.size(), Complex(-1.0, 0.0));
    SecondOrderSection section;
    const double k = gain.real();
    if (poles.size() == 1) {
        section.firstOrder = true;
        section.a1 = -poles[0].real();
        section.b0 = k;
        section.b1 = -k * zeros[0].real();
        return section;
    }
    section.a1 = -(poles[0] + poles[1]).real();
    section.a2 = (poles[0] * poles[1]).real();
    section.b0 = k;
    section.b1 = -k * (zeros[0] + zeros[1]).real();
    section.b2 = k * (zeros[0] * zeros[1]).real();
    return section;
}

bool ButterworthFilter::Design() {
    const double saved1 = cutoff1_, saved2 = cutoff2_;
    if (!CheckCutoffs()) {
        cutoff1_ = saved1;
        cutoff2_ = saved2;
        return false;
    }
    // Prewarped to the analogue scale on which the sampling rate is 2.
    const double u1 = 4.0 * std::tan(std::numbers::pi * cutoff1_ / 2.0);
    const double u2 = 4.0 * std::tan(std::numbers::pi * cutoff2_ / 2.0);
    const bool band = passType_ == 2 || passType_ == 3;
    const double wn = band ? std::sqrt(u1 * u2) : u1;
    const double bw = u2 - u1;
    const ComplexVector poles = Prototype(order_).first;
    std::vector<SecondOrderSection> sections;
    for (const AnalogSection& s : AnalogSections(poles, passType_, wn, bw))
        sections.push_back(BilinearSection(s, 2.0));
    SetSections(std::move(sections));
    return true;
}

bool ButterworthFilter::IsStable() const {
    for (const SecondOrderSection& s : Sections())
        if (!IsStablePolynomial(s.Denominator()))
            return false;
    return !Sections().empty();
}

} // namespace morvath
