#include "butterworth_filter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace morvath {

using tzmath::ComplexLu;
using tzmath::ComplexMatrix;

namespace {

ComplexMatrix Identity(Eigen::Index n) {
    return ComplexMatrix::Identity(n, n);
}

// C * inv(A), through the factorisation of the transpose.
ComplexMatrix RightDivide(const ComplexMatrix& c, const ComplexMatrix& a) {
    return ComplexLu(a.transpose()).solve(c.transpose()).transpose();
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

bool ButterworthFilter::Design() {
    const double saved1 = cutoff1_, saved2 = cutoff2_;
    if (!CheckCutoffs()) {
        cutoff1_ = saved1;
        cutoff2_ = saved2;
        return false;
    }
    const double u1 = 4.0 * std::tan(std::numbers::pi * cutoff1_ / 2.0);
    const double u2 = 4.0 * std::tan(std::numbers::pi * cutoff2_ / 2.0);
    const bool band = passType_ == 2 || passType_ == 3;
    const double wn = band ? std::sqrt(u1 * u2) : u1;
    const double bw = u2 - u1;

    auto [poles, gain] = Prototype(order_);
    StateSpace s = ZeroPoleToStateSpace(poles, gain);
    switch (passType_) {
    case 1:
        s = LowpassToHighpass(wn, s);
        break;
    case 2:
        s = LowpassToBandpass(wn, bw, s);
        break;
    case 3:
        s = LowpassToBandstop(wn, bw, s);
        break;
    default:
        s = LowpassToLowpass(wn, s);
        break;
    }
    s = BilinearTransform(s, 2.0);

    const ComplexVector den = CharacteristicPolynomial(s.A);
    const ComplexVector num = CharacteristicPolynomial(s.A - s.B * s.C);
    const double d = s.D(0, 0).real();
    a_.resize(den.size());
    for (std::size_t i = 0; i < den.size(); ++i)
        a_[i] = den[i].real();
    b_.resize(num.size());
    for (std::size_t i = 0; i < num.size(); ++i)
        b_[i] = num[i].real() + (d - 1.0) * a_[i];
    return true;
}

bool ComplexPair(ComplexVector& x) {
    if (x.empty())
        return false;
    const double tol = 100.0 * DBL_EPSILON;
    std::vector<double> reals;
    ComplexVector complexes;
    for (const Complex& v : x) {
        if (std::abs(v.imag()) <= tol * std::abs(v))
            reals.push_back(v.real());
        else
            complexes.push_back(v);
    }
    std::sort(reals.begin(), reals.end());
    if (complexes.size() % 2 != 0)
        return false;
    std::stable_sort(complexes.begin(), complexes.end(),
                     [](const Complex& l, const Complex& r) { return l.real() < r.real(); });
    x = complexes;
    for (double r : reals)
        x.emplace_back(r, 0.0);
    return true;
}

StateSpace ZeroPoleToStateSpace(ComplexVector poles, double gain) {
    ComplexPair(poles);
    std::size_t np = poles.size();
    StateSpace s;
    s.A.resize(0, 0);
    s.B.resize(0, 1);
    s.C.resize(1, 0);
    s.D = ComplexMatrix::Ones(1, 1);
    if (np % 2 == 1) {
        s.A = ComplexMatrix::Constant(1, 1, poles[np - 1]);
        s.B = ComplexMatrix::Ones(1, 1);
        s.C = ComplexMatrix::Ones(1, 1);
        s.D = ComplexMatrix::Zero(1, 1);
        --np;
    }
    for (std::size_t i = 0; i < np; i += 2) {
        const ComplexVector den = PolyFromRoots({poles[i], poles[i + 1]});
        const double d1 = den[1].real(), d2 = den[2].real();
        double wn = std::sqrt(std::abs(poles[i]) * std::abs(poles[i + 1]));
        if (wn == 0.0)
            wn = 1.0;
        ComplexMatrix a1(2, 2), b1(2, 1), c1(1, 2);
        a1 << -d1, -d2 / wn, wn, 0.0;
        b1 << 1.0, 0.0;
        c1 << 0.0, 1.0 / wn;
        const Complex d1s = 0.0;
        const Eigen::Index m = s.A.rows();
        ComplexMatrix a = ComplexMatrix::Zero(m + 2, m + 2);
        a.topLeftCorner(m, m) = s.A;
        a.bottomLeftCorner(2, m) = b1 * s.C;
        a.bottomRightCorner(2, 2) = a1;
        ComplexMatrix b(m + 2, 1);
        b.topRows(m) = s.B;
        b.bottomRows(2) = b1 * s.D;
        ComplexMatrix c(1, m + 2);
        c.leftCols(m) = d1s * s.C;
        c.rightCols(2) = c1;
        s.A = a;
        s.B = b;
        s.C = c;
        s.D = d1s * s.D;
    }
    s.C *= gain;
    s.D *= gain;
    return s;
}

StateSpace LowpassToLowpass(double wn, const StateSpace& s) {
    return {wn * s.A, wn * s.B, s.C, s.D};
}

StateSpace LowpassToHighpass(double wn, const StateSpace& s) {
    const ComplexLu lu(s.A);
    const ComplexMatrix invA = lu.inverse();
    const ComplexMatrix invAB = lu.solve(s.B);
    const ComplexMatrix cInvA = RightDivide(s.C, s.A);
    return {wn * invA, -wn * invAB, cInvA, s.D - cInvA * s.B};
}

StateSpace LowpassToBandpass(double wn, double bw, const StateSpace& s) {
    const Eigen::Index n = s.A.rows();
    const double q = wn / bw;
    ComplexMatrix a = ComplexMatrix::Zero(2 * n, 2 * n);
    a.topLeftCorner(n, n) = s.A / q;
    a.topRightCorner(n, n) = Identity(n);
    a.bottomLeftCorner(n, n) = -Identity(n);
    ComplexMatrix b = ComplexMatrix::Zero(2 * n, 1);
    b.topRows(n) = bw * s.B;
    ComplexMatrix c = ComplexMatrix::Zero(1, 2 * n);
    c.leftCols(n) = s.C;
    return {wn * a, b, c, s.D};
}

StateSpace LowpassToBandstop(double wn, double bw, const StateSpace& s) {
    const Eigen::Index n = s.A.rows();
    const double q = wn / bw;
    const ComplexLu lu(s.A);
    const ComplexMatrix invA = lu.inverse();
    const ComplexMatrix invAB = lu.solve(s.B);
    const ComplexMatrix cInvA = RightDivide(s.C, s.A);
    ComplexMatrix a = ComplexMatrix::Zero(2 * n, 2 * n);
    a.topLeftCorner(n, n) = wn / q * invA;
    a.topRightCorner(n, n) = wn * Identity(n);
    a.bottomLeftCorner(n, n) = -wn * Identity(n);
    ComplexMatrix b = ComplexMatrix::Zero(2 * n, 1);
    b.topRows(n) = -bw * invAB;
    ComplexMatrix c = ComplexMatrix::Zero(1, 2 * n);
    c.leftCols(n) = cInvA;
    return {a, b, c, s.D - cInvA * s.B};
}

StateSpace BilinearTransform(const StateSpace& s, double fs) {
    const double t = 1.0 / fs;
    const double r = std::sqrt(t);
    const Eigen::Index n = s.A.rows();
    const ComplexMatrix t1 = Identity(n) + s.A * t / 2.0;
    const ComplexMatrix t2 = Identity(n) - s.A * t / 2.0;
    const ComplexLu lu(t2);
    StateSpace out;
    out.A = lu.solve(t1);
    const ComplexMatrix cPrime = RightDivide(s.C, t2);
    out.C = r * cPrime;
    out.D = cPrime * s.B * t / 2.0 + s.D;
    out.B = (t / r) * lu.solve(s.B);
    return out;
}

} // namespace morvath
