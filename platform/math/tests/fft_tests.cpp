#include "tzmath/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using tzmath::Complex;
using tzmath::ComplexVector;

// Direct O(N^2) DFT in long double: the independent reference.
ComplexVector directDft(const ComplexVector& x) {
    const std::size_t n = x.size();
    ComplexVector out(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<long double> sum = 0;
        for (std::size_t j = 0; j < n; ++j) {
            long double angle =
                -2.0L * std::numbers::pi_v<long double> * static_cast<long double>((j * k) % n) / n;
            sum += std::complex<long double>(x[j].real(), x[j].imag()) *
                   std::complex<long double>(std::cos(angle), std::sin(angle));
        }
        out[k] = Complex(static_cast<double>(sum.real()), static_cast<double>(sum.imag()));
    }
    return out;
}

ComplexVector testSignal(std::size_t n) {
    ComplexVector x(n);
    for (std::size_t j = 0; j < n; ++j)
        x[j] = Complex(std::sin(0.37 * j + 0.1) + 0.25 * j / (n + 1.0), std::cos(1.3 * j));
    return x;
}

TEST(ComplexFft, MatchesDirectDftAtAwkwardLengths) {
    for (std::size_t n : {1u, 2u, 3u, 5u, 7u, 16u, 29u, 31u, 63u, 64u, 65u, 97u, 210u, 1021u}) {
        ComplexVector x = testSignal(n);
        tzmath::ComplexFft fft(n);
        ComplexVector got = fft.fourier(x);
        ComplexVector want = directDft(x);
        ASSERT_EQ(got.size(), n);
        double scale = 0.0;
        for (const Complex& v : want)
            scale = std::max(scale, std::abs(v));
        for (std::size_t k = 0; k < n; ++k)
            EXPECT_LT(std::abs(got[k] - want[k]), 1e-12 * (scale + 1.0)) << "n=" << n << " k=" << k;
    }
}

TEST(ComplexFft, AdaptsToEachLengthAndRealInputGivesSameResult) {
    tzmath::ComplexFft fft;
    std::vector<double> real{1.0, -2.0, 3.5, 0.25, 7.0};
    ComplexVector asComplex(real.begin(), real.end());
    ComplexVector a = fft.fourier(real);
    EXPECT_EQ(fft.length(), 5u);
    ComplexVector b = fft.fourier(asComplex);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k)
        EXPECT_EQ(a[k], b[k]);
    EXPECT_EQ(fft.fourier(ComplexVector(8, Complex(1.0, 0.0)))[0], Complex(8.0, 0.0));
    EXPECT_EQ(fft.length(), 8u);
    EXPECT_TRUE(fft.fourier(ComplexVector{}).empty());
}

TEST(ComplexFft, HalfTransformOfRealSamplesMatchesTheFullOne) {
    for (std::size_t n : {1u, 2u, 7u, 8u, 31u, 1020u}) {
        std::vector<double> x(n);
        for (std::size_t j = 0; j < n; ++j)
            x[j] = std::cos(0.3 * j) - 0.2 * j;
        tzmath::ComplexFft fft;
        ComplexVector full = fft.fourier(x);
        ComplexVector half = fft.fourierHalf(x);
        ASSERT_EQ(half.size(), n / 2 + 1);
        for (std::size_t k = 0; k < half.size(); ++k)
            EXPECT_LT(std::abs(half[k] - full[k]), 1e-12 * (n + 1.0)) << n << " " << k;
    }
}

// The inverse against the direct sum x[j] = sum over k of X[k] e^{+2 pi i jk/n}
// of the Hermitian spectrum its lines stand for, and as the undoing of
// fourierHalf; lines past n/2 are ignored, missing ones are 0.
TEST(ComplexFft, InverseOfHalfSpectrumMatchesDirectSumAndUndoesTheForward) {
    tzmath::ComplexFft fft;
    for (std::size_t n : {1u, 2u, 3u, 8u, 29u, 64u, 97u, 210u, 1021u}) {
        ComplexVector lines(n / 2 + 1);
        for (std::size_t k = 0; k < lines.size(); ++k)
            lines[k] = Complex(std::cos(0.7 * k) + 1.0 / (k + 1), std::sin(0.3 * k));
        lines[0].imag(0.0);
        if (n % 2 == 0)
            lines[n / 2].imag(0.0);
        ComplexVector full(n);
        for (std::size_t k = 0; k < n; ++k)
            full[k] = k < lines.size() ? lines[k] : std::conj(lines[n - k]);
        // The inverse is the conjugate of the forward transform of the conjugate.
        for (Complex& v : full)
            v = std::conj(v);
        ComplexVector want = directDft(full);
        std::span<const double> got = fft.inverseHalf(lines, n, 0.5);
        ASSERT_EQ(got.size(), n);
        for (std::size_t j = 0; j < n; ++j)
            EXPECT_NEAR(got[j], 0.5 * want[j].real(), 1e-12 * n) << "n=" << n << " j=" << j;

        std::vector<double> x(n);
        for (std::size_t j = 0; j < n; ++j)
            x[j] = std::sin(0.11 * j * j) - 0.5;
        std::span<const double> back = fft.inverseHalf(fft.fourierHalf(x), n, 1.0 / n);
        for (std::size_t j = 0; j < n; ++j)
            EXPECT_NEAR(back[j], x[j], 1e-13) << "n=" << n << " j=" << j;
    }
    std::span<const double> padded = fft.inverseHalf({Complex(4.0, 9.0)}, 4, 0.25);
    EXPECT_EQ(std::vector<double>(padded.begin(), padded.end()), std::vector<double>(4, 1.0))
        << "line 0's imaginary part is dropped";
    std::span<const double> cut = fft.inverseHalf(
        {Complex(2.0, 0.0), Complex(0.0, 0.0), Complex(0.0, 0.0), Complex(5.0, 0.0)}, 2, 1.0);
    EXPECT_EQ(std::vector<double>(cut.begin(), cut.end()), std::vector<double>({2.0, 2.0}))
        << "lines past n/2 are ignored";
    EXPECT_TRUE(fft.inverseHalf(ComplexVector{}, 0, 1.0).empty());
}

TEST(ComplexFft, RepeatedTransformsAreBitIdentical) {
    ComplexVector x = testSignal(1000);
    tzmath::ComplexFft first(1000);
    tzmath::ComplexFft second(1000);
    EXPECT_EQ(first.fourier(x), second.fourier(x));
}

} // namespace
