// The core against values made once with SciPy (reference/make_reference.py
// says how each was made to follow the engine's conventions).
#include "block_spectrum_calculator.h"
#include "butterworth_filter.h"
#include "codes.h"
#include "fft_analysis_calculator.h"
#include "filtering_engine.h"
#include "fir_filter.h"
#include "frf_calculator.h"
#include "memory_channels.h"
#include "reference/scipy_reference.inc"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace morvath;
using morvath_test::MemoryChannel;
using morvath_test::MemoryWriter;
namespace ref = scipy_reference;

// The tolerance scales with the largest wanted magnitude but never drops below tol itself: a peak
// of 50 allows 50 * tol, a peak of 0.01 allows tol. A failed assertion leaves only this function,
// so the calling test carries on.
void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, double tol,
                 const std::string& what) {
    // Guards the loop below, which indexes both vectors by the size of one.
    ASSERT_EQ(got.size(), want.size()) << what;
    double scale = 0.0;
    for (double v : want)
        scale = std::max(scale, std::abs(v));
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], want[i], tol * std::max(scale, 1.0)) << what << " index " << i;
}

// Indexed by pass type and then by order. Orders run from 1 to 10, so the second dimension is 11
// and entry 0 stays null.
const std::vector<double>* ButterB[4][11];
const std::vector<double>* ButterA[4][11];

// Fills one pass type's row. The argument is pasted into the names of the reference tables, so it
// must be a literal digit; a loop variable would paste its own name. The commas make the whole row
// one expression, ended by the semicolon at the call.
#define REF_ROW(code)                                                                              \
    ButterB[code][1] = &ref::kButter##code##_1_b, ButterA[code][1] = &ref::kButter##code##_1_a,    \
    ButterB[code][2] = &ref::kButter##code##_2_b, ButterA[code][2] = &ref::kButter##code##_2_a,    \
    ButterB[code][3] = &ref::kButter##code##_3_b, ButterA[code][3] = &ref::kButter##code##_3_a,    \
    ButterB[code][4] = &ref::kButter##code##_4_b, ButterA[code][4] = &ref::kButter##code##_4_a,    \
    ButterB[code][5] = &ref::kButter##code##_5_b, ButterA[code][5] = &ref::kButter##code##_5_a,    \
    ButterB[code][6] = &ref::kButter##code##_6_b, ButterA[code][6] = &ref::kButter##code##_6_a,    \
    ButterB[code][7] = &ref::kButter##code##_7_b, ButterA[code][7] = &ref::kButter##code##_7_a,    \
    ButterB[code][8] = &ref::kButter##code##_8_b, ButterA[code][8] = &ref::kButter##code##_8_a,    \
    ButterB[code][9] = &ref::kButter##code##_9_b, ButterA[code][9] = &ref::kButter##code##_9_a,    \
    ButterB[code][10] = &ref::kButter##code##_10_b, ButterA[code][10] = &ref::kButter##code##_10_a

TEST(ScipyReference, ButterworthAllPassTypesOrdersOneToTen) {
    // The rows must be filled before the loops, because the pointers are null until then and the
    // loops dereference them.
    REF_ROW(0);
    REF_ROW(1);
    REF_ROW(2);
    REF_ROW(3);
    for (int code = 0; code < 4; ++code) {
        for (uint32_t order = 1; order <= 10; ++order) {
            // Types 2 and 3 take two band edges, 0.2 and 0.5. Types 0 and 1 take the single cutoff
            // 0.3 and leave the second at 0.
            const bool band = code >= 2;
            ButterworthFilter f(code, order, band ? 0.2 : 0.3, band ? 0.5 : 0.0);
            ASSERT_TRUE(f.Design());
            const std::string what =
                "type " + std::to_string(code) + " order " + std::to_string(order);
            ExpectClose(f.Numerator(), *ButterB[code][order], 1e-10, what + " b");
            ExpectClose(f.Denominator(), *ButterA[code][order], 1e-10, what + " a");
            EXPECT_TRUE(f.IsStable()) << what;
        }
    }
}

// Filters a generated signal forward, stores the result as floats, then runs the same design
// backward over it. The final output is compared only at the listed sample positions, so long
// signals need few reference values.
void CheckZeroPhase(std::size_t n, const std::vector<double>& index,
                    const std::vector<double>& value) {
    std::vector<double> x(n);
    // Same signal as the reference script: LCG noise plus two tones, in float.
    uint32_t state = 7;
    for (std::size_t j = 0; j < n; ++j) {
        // Unsigned arithmetic wraps at 2^32, which the recurrence relies on. Dividing by 2^32 and
        // taking off 0.5 centres the noise on zero.
        state = 1664525u * state + 1013904223u;
        const double noise = state / 4294967296.0 - 0.5;
        x[j] = static_cast<float>(noise + 0.8 * std::sin(2 * M_PI * 0.05 * j) +
                                  0.3 * std::cos(2 * M_PI * 0.21 * j));
    }
    MemoryChannel input(x, 1000.0);
    FilterDesign design(kButterworth, kLowPass, 4, 0.1, 0.0, 0);
    ASSERT_TRUE(design.Design());
    MemoryWriter temporary;
    FilteringEngine forward(input, design);
    ASSERT_TRUE(forward.Run(temporary));
    // The intermediate file holds floats.
    std::vector<double> stored;
    for (double v : temporary.channels[0].data)
        stored.push_back(static_cast<float>(v));
    // The forward result is reopened in its normal order; RunBackward does the walking from the
    // end. Its blocks land in place in the writer, so y is in forward order too.
    MemoryChannel reopened(stored, 1000.0);
    FilteringEngine backward(reopened, design);
    MemoryWriter output;
    ASSERT_TRUE(backward.RunBackward(output));
    const std::vector<double>& y = output.channels[0].data;
    // Has to hold before the loop, which reads y at positions taken from the table.
    ASSERT_EQ(y.size(), n);
    for (std::size_t i = 0; i < index.size(); ++i) {
        // The table keeps its positions as doubles, hence the cast before indexing.
        const std::size_t j = static_cast<std::size_t>(index[i]);
        // Float storage of the input and of the intermediate result.
        EXPECT_NEAR(y[j], value[i], 2e-6) << "n " << n << " sample " << j;
    }
}

// Lengths 1, 2 and 7 are about as short as a signal of this filter's order 4 gets. 8191, 8192 and
// 8193 fall just before, on and just after a boundary of 8192 points, and 20000 is two such
// stretches plus 3616.
TEST(ScipyReference, ZeroPhaseFilteringAtAwkwardLengths) {
    CheckZeroPhase(1, ref::kZeroPhase1_index, ref::kZeroPhase1_value);
    CheckZeroPhase(2, ref::kZeroPhase2_index, ref::kZeroPhase2_value);
    CheckZeroPhase(7, ref::kZeroPhase7_index, ref::kZeroPhase7_value);
    CheckZeroPhase(8191, ref::kZeroPhase8191_index, ref::kZeroPhase8191_value);
    CheckZeroPhase(8192, ref::kZeroPhase8192_index, ref::kZeroPhase8192_value);
    CheckZeroPhase(8193, ref::kZeroPhase8193_index, ref::kZeroPhase8193_value);
    CheckZeroPhase(20000, ref::kZeroPhase20000_index, ref::kZeroPhase20000_value);
}

// Covers the four pass types, with even and odd orders and four windows. The low and high pass
// cases have one cutoff, so their second is 0. The taps member is a reference, so the tables are
// not copied.
TEST(ScipyReference, FirDesigns) {
    const struct {
        int32_t pass;
        uint32_t order;
        double c1, c2;
        int32_t window;
        const std::vector<double>& taps;
    } cases[] = {
        {kLowPass, 20, 0.3, 0.0, kHanning, ref::kFirLow20Hanning},
        {kLowPass, 7, 0.45, 0.0, kUniform, ref::kFirLow7Uniform},
        {kHighPass, 30, 0.4, 0.0, kHamming, ref::kFirHigh30Hamming},
        {kBandPass, 40, 0.2, 0.5, kFlatTop, ref::kFirBand40FlatTop},
        {kBandStop, 31, 0.25, 0.6, kHanning, ref::kFirStop31Hanning},
    };
    for (const auto& c : cases) {
        FirFilter f(c.pass, c.order, c.c1, c.c2, c.window);
        ASSERT_TRUE(f.Design());
        ExpectClose(f.Numerator(), c.taps, 1e-13, "FIR pass " + std::to_string(c.pass));
    }
}

TEST(ScipyReference, AutopowerMatchesWelch) {
    MemoryChannel input(ref::kAutoPowerSignal, 1000.0);
    BlockSpectrumCalculator calc(1021, kHanning, 50.0, 0, 1, 0, 0, false, 0.0, 0.0, 0);
    ASSERT_TRUE(calc.Run({&input}));
    const AutoPowerChannel& r = calc.Results()[0];
    // An odd block size of 1021 was asked for and 1020 is reported, so the reference values belong
    // to 1020-point blocks.
    EXPECT_EQ(r.GetBlocksize(), 1020);
    std::vector<double> got;
    // The spectrum is stored as complex numbers, but the reference holds one real value per line,
    // so only real parts are compared.
    for (const Complex& v : r.GetRawSpectrum())
        got.push_back(v.real());
    ExpectClose(got, ref::kAutoPower, 1e-12, "autopower");
}

// Real and imaginary parts are compared separately, so an error in sign or phase shows even where
// the magnitude is right.
TEST(ScipyReference, FftAnalysisMatchesRfft) {
    MemoryChannel input(ref::kFftSignal, 1000.0);
    FftAnalysisCalculator calc(kFlatTop);
    ASSERT_TRUE(calc.Run({&input}));
    const SpectrumChannel& r = calc.Results()[0];
    ExpectClose(r.GetRealPart(), ref::kFftRe, 1e-12, "real");
    ExpectClose(r.GetImaginaryPart(), ref::kFftIm, 1e-12, "imaginary");
}

TEST(ScipyReference, FrfMatchesCsdAndCoherence) {
    MemoryChannel x(ref::kFrfX, 1000.0), y(ref::kFrfY, 1000.0);
    // Both channels go through a single run, x before y. The coherence and the frequency response
    // are then made from that same run, each for index 0.
    FrfCalculator calc(256, kHamming, 50.0, 0, 0, 0, 1.0, 0.0, 0);
    ASSERT_TRUE(calc.Run({&x, &y}));
    ExpectClose(calc.MakeCoherence(0).GetRealPart(), ref::kFrfCoherence, 1e-10, "coherence");
    FrfChannel h = calc.MakeFrf(0);
    ExpectClose(h.GetRealPart(), ref::kFrfH1Re, 1e-10, "H1 real");
    ExpectClose(h.GetImaginaryPart(), ref::kFrfH1Im, 1e-10, "H1 imaginary");
}

} // namespace
