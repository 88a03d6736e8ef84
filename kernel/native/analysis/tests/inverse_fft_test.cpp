#include "inverse_fft.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelo_analysis {
namespace {

#include "reference/inverse_fft_reference.inc"

tzmath::ComplexVector linesOf(const InverseFftCase& c) {
    tzmath::ComplexVector lines(c.n / 2 + 1);
    for (std::size_t k = 0; k < lines.size(); ++k)
        lines[k] = {c.lines[2 * k], c.lines[2 * k + 1]};
    return lines;
}

// The lines SciPy's rfft gave, scaled as the FFT analysis writes them, come
// back as the record and as SciPy's irfft of them.
TEST(InverseFft, GivesBackTheRecordOfSciPysSpectrum) {
    tzmath::ComplexFft fft;
    for (const InverseFftCase& c : kInverseFftCases) {
        const std::span<const double> got = inverseFft(fft, linesOf(c));
        ASSERT_EQ(got.size(), c.n);
        for (std::size_t j = 0; j < c.n; ++j) {
            EXPECT_NEAR(got[j], c.record[j], 1e-12 * (1 + std::abs(c.record[j])))
                << c.n << " " << j;
            EXPECT_NEAR(got[j], c.irfft[j], 1e-12 * (1 + std::abs(c.irfft[j]))) << c.n << " " << j;
        }
    }
}

// Our own forward transform, scaled as the FFT analysis scales it, and back.
TEST(InverseFft, UndoesTheForwardTransformOfTheFftAnalysis) {
    tzmath::ComplexFft fft;
    for (std::size_t n : {2u, 4u, 30u, 1000u, 4096u}) {
        std::vector<double> x(n);
        for (std::size_t j = 0; j < n; ++j)
            x[j] = 100 * std::sin(0.01 * j * j) + std::cos(3.0 * j) - 7;
        tzmath::ComplexVector lines = fft.fourierHalf(x);
        for (auto& line : lines)
            line /= double(n / 2);
        const std::span<const double> back = inverseFft(fft, lines);
        ASSERT_EQ(back.size(), n);
        for (std::size_t j = 0; j < n; ++j)
            EXPECT_NEAR(back[j], x[j], 1e-12 * 100) << n << " " << j;
    }
    EXPECT_EQ(inverseFftLength(0), 0u);
    EXPECT_EQ(inverseFftLength(1), 0u);
    EXPECT_EQ(inverseFftLength(513), 1024u);
    EXPECT_TRUE(inverseFft(fft, {{1, 0}}).empty());
}

} // namespace
} // namespace kelo_analysis
