/*
 * Runs FrfCalculator over synthetic channels and checks the averaged powers and the spectra
 * derived from them. Each test passes its channels to Run with the reference first, and asks for
 * an FRF, a coherence or an amplitude spectrum only once Run has succeeded. The signals are chosen
 * so that the expected ratio is known exactly.
 */
#include "frf_calculator.h"
#include "memory_channels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace morvath;
using morvath_test::MemoryChannel;

// The fixed seed makes every call return the same sequence, and the unsigned product wraps modulo
// 2^32, so the division gives values from -0.5 up to but excluding 0.5.
std::vector<double> Broadband(std::size_t n) {
    std::vector<double> x(n);
    uint32_t state = 12345;
    for (std::size_t j = 0; j < n; ++j) {
        state = 1664525u * state + 1013904223u;
        x[j] = state / 4294967296.0 - 0.5;
    }
    return x;
}

TEST(FrfCalculator, ResponseTwiceTheReference) {
    std::vector<double> x = Broadband(4096);
    std::vector<double> y(x);
    // An exact multiple makes the expected FRF 2 + 0i on every line and the coherence 1, whatever
    // the noise.
    for (double& v : y)
        v *= 2.0;
    MemoryChannel ref(x), resp(y);
    ref.SetName("F");
    resp.SetName("A");
    ref.SetUnits("N");
    resp.SetUnits("g");
    FrfCalculator calc(512, 1, 50.0, 1, 1, 0, 1.0, 0.0, 0);
    ASSERT_TRUE(calc.Run({&ref, &resp}));
    ASSERT_EQ(calc.AutoPowers().size(), 2u);
    ASSERT_EQ(calc.CrossPowers().size(), 1u);
    EXPECT_EQ(calc.CrossPowers()[0].GetName(), "F*A");
    FrfChannel h = calc.MakeFrf(0);
    CoherenceChannel coh = calc.MakeCoherence(0);
    for (const Complex& v : h.GetRawSpectrum()) {
        EXPECT_NEAR(v.real(), 2.0, 1e-9);
        EXPECT_NEAR(v.imag(), 0.0, 1e-9);
    }
    for (double v : coh.GetRealPart())
        EXPECT_NEAR(v, 1.0, 1e-9);
    EXPECT_EQ(h.GetName(), "A/F");
    // The response's units carry its weighting, as its autopower shows them.
    EXPECT_EQ(h.GetUnits(), "(g-Awt/N)");
    // Peak hold is recorded on the derived channels only; the sums are means.
    EXPECT_EQ(h.GetAverageType(), 1);
    EXPECT_EQ(calc.AutoPowers()[0].GetAverageType(), 0);
    // The reference autopower is never weighted.
    EXPECT_EQ(calc.AutoPowers()[0].GetWeighting(), 0);
    EXPECT_EQ(calc.AutoPowers()[1].GetWeighting(), 1);
    EXPECT_EQ(h.GetWeighting(), 1);
}

TEST(FrfCalculator, SingleChannelGivesAmplitudeOds) {
    MemoryChannel ref(morvath_test::Cosine(1024, 2.0, 8.0, 256));
    FrfCalculator calc(256, 0, 0.0, 0, 0, 0, 1.0, 0.0, 0);
    ASSERT_TRUE(calc.Run({&ref}));
    EXPECT_TRUE(calc.CrossPowers().empty());
    FrfChannel ods = calc.MakeOdsFrf(0);
    ComplexVector v = ods.GetRawSpectrum();
    EXPECT_NEAR(v[8].real(), 2.0, 1e-6);
    EXPECT_EQ(v[8].imag(), 0.0);
}

TEST(FrfCalculator, UnequalLengthsAverageOnlyCompletePasses) {
    std::vector<double> x = Broadband(2048);
    // 1536 points fill three blocks of 512, while the reference has four. As a prefix of x, the
    // response must give a ratio of 1.
    std::vector<double> shortY(x.begin(), x.begin() + 1024 + 512);
    MemoryChannel ref(x), resp(shortY);
    FrfCalculator calc(512, 0, 0.0, 0, 0, 0, 1.0, 0.0, 0);
    ASSERT_TRUE(calc.Run({&ref, &resp}));
    // Three full passes: the reference's fourth block is not added either.
    EXPECT_EQ(calc.AutoPowers()[0].GetAverages(), 3);
    FrfChannel h = calc.MakeFrf(0);
    for (const Complex& v : h.GetRawSpectrum())
        EXPECT_NEAR(std::abs(v - Complex(1.0, 0.0)), 0.0, 1e-9);
}

TEST(FrfCalculator, FailsWithoutAFullFirstBlockOrOnStop) {
    // The first burst's 100 points cannot fill a 512-point block, so Run fails although the second
    // burst could.
    MemoryChannel burst(Broadband(1000), 1000.0, {100, 900});
    FrfCalculator calc(512, 0, 0.0, 0, 0, 0, 1.0, 0.0, 0);
    EXPECT_FALSE(calc.Run({&burst}));
    MemoryChannel plain(Broadband(4096));
    FrfCalculator stopped(512, 0, 0.0, 0, 0, 0, 1.0, 0.0, 0);
    // A callback returning 0 stops the run, which then leaves no autopowers behind.
    stopped.SetProgressCallback([](double) { return 0; });
    EXPECT_FALSE(stopped.Run({&plain}));
    EXPECT_TRUE(stopped.AutoPowers().empty());
}

} // namespace
