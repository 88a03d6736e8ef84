// Every Morvath analysis through the whole stack: input files written through
// keloapi and VeskTranslator, analysis objects of the real kernel, the staged
// libMorvath.so, and the output file listed again with AddFile. Values are
// compared with reference/make_reference.py's SciPy results and with plain
// computations written here; files hold floats, hence the tolerances.
#include "reference/scipy_reference.inc"
#include "stack_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>

namespace {

using namespace morvath_test;
namespace ref = scipy_reference;
using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// Scale for the relative tolerances below: small lines of a spectrum are compared against its
// largest value, not against themselves. Gives 0 for an empty vector, and a NaN is passed over,
// since std::max keeps m when the comparison is false.
double MaxAbs(const std::vector<double>& v) {
    double m = 0.0;
    for (double x : v)
        m = std::max(m, std::abs(x));
    return m;
}

// The keyword text of 10^e: "1.e-003" outside 10^-1 .. 10^14, else plain
// digits with the decimal point kept ("0.1", "10.").
std::string PowerOfTenText(int e) {
    char text[32];
    // The sign is printed apart from the digits so that the exponent has three digits either way:
    // -3 gives "1.e-003" and 15 gives "1.e+015".
    if (e < -1 || e > 14) {
        std::snprintf(text, sizeof text, "1.e%c%03d", e < 0 ? '-' : '+', std::abs(e));
        return text;
    }
    // -1 must be handled before the line below, where it would turn into a huge count of zeros.
    // From there 0 gives "1." and 2 gives "100.".
    if (e == -1)
        return "0.1";
    return "1" + std::string(std::size_t(e), '0') + ".";
}

// Amplitude and rms residual of the least-squares sine of frequency f over
// samples [from, to) taken at t = start + k / rate.
struct SineFit {
    double amplitude;
    // Root mean square of what the fitted sine leaves over; it grows when the samples hold another
    // frequency, distortion or noise, even if the amplitude fits.
    double residual;
};
// Fits v = a sin(2 pi f t) + b cos(2 pi f t) by the normal equations. The two free factors absorb
// any phase, so a delay in the signal does not spoil the amplitude. f is not fitted: a signal at
// another frequency shows as residual. Needs from < to, and samples at which sine and cosine are
// independent; with f = 0 the sines vanish, det is 0 and the result is not a number.
SineFit FitSine(const std::vector<double>& v, double start, double rate, double f, std::size_t from,
                std::size_t to) {
    double ss = 0, cc = 0, sc = 0, sy = 0, cy = 0;
    for (std::size_t k = from; k < to; ++k) {
        const double t = start + double(k) / rate;
        const double s = std::sin(2 * kPi * f * t), c = std::cos(2 * kPi * f * t);
        ss += s * s, cc += c * c, sc += s * c, sy += s * v[k], cy += c * v[k];
    }
    // Cramer's rule for the system ss a + sc b = sy, sc a + cc b = cy.
    const double det = ss * cc - sc * sc;
    const double a = (sy * cc - cy * sc) / det, b = (cy * ss - sy * sc) / det;
    double r = 0;
    for (std::size_t k = from; k < to; ++k) {
        const double t = start + double(k) / rate;
        const double e = v[k] - a * std::sin(2 * kPi * f * t) - b * std::cos(2 * kPi * f * t);
        r += e * e;
    }
    return {std::hypot(a, b), std::sqrt(r / double(to - from))};
}

std::vector<double> Cosine(std::size_t n, double amplitude, double cyclesPerSample) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = amplitude * std::cos(2 * kPi * cyclesPerSample * double(i));
    return x;
}

// The kernel's temporary files that hold data ("kelo*.tmp.quf").
std::set<std::string> TemporaryDataFiles() {
    // A set, because directory order is not specified and the names from before and after a run
    // are compared for equality. Files that were there beforehand appear in both and do no harm.
    std::set<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("kelo") && name.ends_with(".tmp.quf"))
            names.insert(name);
    }
    return names;
}

class Stack : public StackRun {
  protected:
    // A spectrum's "SampleRate" counts lines per hertz, the inverse of the line spacing: blocks of
    // 1020 at 1000 samples per second give df = 0.98039 and a rate of 1.02. The tolerance is one
    // millionth of that value.
    void ExpectFrequencyAxis(KeloHandle c, double df) {
        // The file keeps the rate in single precision.
        EXPECT_NEAR(Double(c, "SampleRate"), 1.0 / df, 1e-6 / df);
        EXPECT_EQ(Text(Axis(c, 0), "AxisLabel"), "Frequency");
        EXPECT_EQ(Text(Axis(c, 0), "AxisUnits"), "Hz");
    }
};

TEST_F(Stack, AutoPowerMatchesWelchWithItsKeywordsAndPlotScript) {
    auto in = WriteInputs(Path("in.quf"), {{"Noise", 1000.0, ref::kAutoPowerSignal}});
    ASSERT_EQ(in.size(), 1u);
    const std::string out = Path("apwr.quf");
    KeloHandle a = NewAnalysis("KELO::Analysis::AutoPower", in, out);
    Set(a, "Blocksize", 1021); // reduced to 1020 = 2^2*3*5*17
    Set(a, "Overlap", 50);
    Set(a, "Window", "Hanning");
    Set(a, "SpectralUnits", "Power");
    ASSERT_EQ(RunQuiet(a), 1);

    auto result = AddFile(out);
    ASSERT_EQ(result.size(), 1u);
    KeloHandle c = result[0];
    EXPECT_EQ(Text(c, "DataModeType"), "AUTOPWR");
    EXPECT_EQ(Text(c, "ChanName"), "Noise");
    ExpectFrequencyAxis(c, 1000.0 / 1020.0);
    EXPECT_EQ(Text(Axis(c, 1), "AxisUnits"), "V^2");

    const std::vector<double> v = RealValues(c);
    ASSERT_EQ(v.size(), ref::kAutoPower.size());
    const double scale = MaxAbs(ref::kAutoPower);
    for (std::size_t i = 0; i < v.size(); ++i)
        ASSERT_NEAR(v[i], ref::kAutoPower[i], 1e-6 * scale) << i;

    // 8 blocks of 1020 at a step of 510 use the first 4590 of 5003 samples.
    const struct {
        // The averages are (5003 - 1020) / 510 = 7.8, cut to 7, plus 1; the elapsed time is the
        // 4590 samples used over 1000 per second. Values are compared as text, so "50." must keep
        // its decimal point.
        const char* key;
        const char* value;
    } keywords[] = {
        {"APWR_Blocksize", "1020"}, {"APWR_DeltaFrequency", "0.980392156862745"},
        {"APWR_Overlap", "50."},    {"APWR_Window", "Hanning"},
        {"APWR_Weighting", "None"}, {"APWR_AverageType", "Stable"},
        {"APWR_IntDiff", "0"},      {"APWR_Units", "Power"},
        {"APWR_RMS", "No"},         {"APWR_dBRef", "0."},
        {"APWR_dBRef^2", "0."},     {"APWR_ElapsedTime", "4.59"},
        {"APWR_Averages", "8"},
    };
    for (const auto& k : keywords)
        EXPECT_EQ(Keyword(c, k.key), k.value) << k.key;
    // The plot limits are whole decades enclosing the data: a smallest value of 3e-6 has the
    // logarithm -5.5, floor -6 and the text "1.e-006"; a largest of 0.02 gives -1.7, ceiling -1
    // and "0.1". The logarithm needs a smallest reference value above 0. The limits come from the
    // reference, so they match as long as no extreme lies so near a power of ten that rounding
    // moves it across.
    const auto [lo, hi] = std::minmax_element(ref::kAutoPower.begin(), ref::kAutoPower.end());
    EXPECT_EQ(Keyword(c, "PreferredPlot1"),
              "PLOT Chan1=[Pars.Chan], LogY=On,YLower=" +
                  PowerOfTenText(int(std::floor(std::log10(*lo)))) +
                  ",YUpper=" + PowerOfTenText(int(std::ceil(std::log10(*hi)))));
}

TEST_F(Stack, AutoPowerOfTwiceACosineHasLineEightEqualToFour) {
    auto in = WriteInputs(Path("in.quf"), {{"Cos", 64.0, Cosine(256, 2.0, 8.0 / 64.0)}});
    const std::string out = Path("apwr.quf");
    KeloHandle a = NewAnalysis("KELO::Analysis::AutoPower", in, out);
    Set(a, "Blocksize", 64);
    Set(a, "Overlap", 0);
    Set(a, "Window", "Uniform");
    Set(a, "SpectralUnits", "Power");
    ASSERT_EQ(RunQuiet(a), 1);
    auto result = AddFile(out);
    ASSERT_EQ(result.size(), 1u);
    const std::vector<double> v = RealValues(result[0]);
    ASSERT_EQ(v.size(), 33u);
    for (std::size_t k = 0; k < v.size(); ++k)
        EXPECT_NEAR(v[k], k == 8 ? 4.0 : 0.0, 1e-5) << k;
    EXPECT_EQ(Keyword(result[0], "APWR_Averages"), "4");
}

TEST_F(Stack, FftMatchesRfftWithItsKeywords) {
    auto in = WriteInputs(Path("in.quf"), {{"Noise", 1000.0, ref::kFftSignal}});
    ASSERT_EQ(in.size(), 1u);
    const std::string out = Path("fft.quf");
    KeloHandle a = NewAnalysis("KELO::Analysis::fft", in, out);
    Set(a, "Window", "FlatTop");
    ASSERT_EQ(RunQuiet(a), 1);
    auto result = AddFile(out);
    ASSERT_EQ(result.size(), 1u);

    KeloHandle c = result[0];
    EXPECT_EQ(Text(c, "DataModeType"), "TENSOR");
    EXPECT_EQ(Text(c, "ChanType"), "SEQUENTIAL");
    ExpectFrequencyAxis(c, 1000.0 / 1020.0);
    const auto s = ComplexValues(c);
    ASSERT_EQ(s.size(), ref::kFftRe.size());
    const double scale = std::max(MaxAbs(ref::kFftRe), MaxAbs(ref::kFftIm));
    for (std::size_t i = 0; i < s.size(); ++i) {
        ASSERT_NEAR(s[i].real(), ref::kFftRe[i], 1e-6 * scale) << i;
        ASSERT_NEAR(s[i].imag(), ref::kFftIm[i], 1e-6 * scale) << i;
    }
    EXPECT_EQ(Text(Axis(c, 1), "AxisUnits"), "V");
    // The FFT length is not kept as a block size; the settings are neutral.
    const struct {
        const char* key;
        const char* value;
    } keywords[] = {
        {"SPEC_Blocksize", "0"},    {"SPEC_DeltaFrequency", "0.980392156862745"},
        {"SPEC_Overlap", "0."},     {"SPEC_Window", "FlatTop"},
        {"SPEC_Weighting", "None"}, {"SPEC_AverageType", "Stable"},
        {"SPEC_IntDiff", "0"},      {"SPEC_Units", "Linear"},
        {"SPEC_RMS", "No"},         {"SPEC_dBRef", "1."},
        {"SPEC_dBRef^2", "1."},     {"SPEC_Averages", "0"},
    };
    for (const auto& k : keywords)
        EXPECT_EQ(Keyword(c, k.key), k.value) << k.key;
    EXPECT_FALSE(HasKeyword(c, "PreferredPlot1")) << "spectra carry no plot script";
}

TEST_F(Stack, FftOfACosineOfAmplitudeTwoGivesModulusTwo) {
    auto in = WriteInputs(Path("in.quf"), {{"Cos", 64.0, Cosine(64, 2.0, 5.0 / 64.0)}});
    const std::string out = Path("fft.quf");
    KeloHandle a = NewAnalysis("KELO::Analysis::fft", in, out);
    Set(a, "Window", "Uniform");
    ASSERT_EQ(RunQuiet(a), 1);
    auto result = AddFile(out);
    ASSERT_EQ(result.size(), 1u);
    const auto s = ComplexValues(result[0]);
    ASSERT_EQ(s.size(), 33u);
    for (std::size_t k = 0; k < s.size(); ++k)
        EXPECT_NEAR(std::abs(s[k]), k == 5 ? 2.0 : 0.0, 1e-5) << k;
    // The modulus alone would accept any phase. A real part equal to the modulus means phase 0,
    // that of a cosine starting at the first sample.
    EXPECT_NEAR(s[5].real(), 2.0, 1e-5);
}

TEST_F(Stack, FrfMatchesCsdAndCoherence) {
    auto in = WriteInputs(Path("in.quf"), {{"X", 1000.0, ref::kFrfX}, {"Y", 1000.0, ref::kFrfY}});
    const std::string out = Path("frf.quf");
    KeloHandle a = NewAnalysis("KELO::Analysis::FRF", in, out);
    Set(a, "Blocksize", 256);
    Set(a, "Overlap", 50);
    Set(a, "Window", "Hamming");
    Set(a, "StoreCoherence", 1);
    Set(a, "StoreFRF", 1);
    ASSERT_EQ(RunQuiet(a), 1);
    auto result = AddFile(out);
    ASSERT_EQ(result.size(), 2u);

    KeloHandle coh = result[0];
    EXPECT_EQ(Text(coh, "DataModeType"), "COHERENCE");
    const std::vector<double> gamma = RealValues(coh);
    ASSERT_EQ(gamma.size(), ref::kFrfCoherence.size());
    for (std::size_t i = 0; i < gamma.size(); ++i)
        ASSERT_NEAR(gamma[i], ref::kFrfCoherence[i], 1e-5) << i;
    EXPECT_EQ(Keyword(coh, "COH_Window"), "Hamming");
    EXPECT_EQ(Keyword(coh, "COH_Blocksize"), "256");

    KeloHandle frf = result[1];
    EXPECT_EQ(Text(frf, "DataModeType"), "FRF");
    ExpectFrequencyAxis(frf, 1000.0 / 256.0);
    const auto h = ComplexValues(frf);
    ASSERT_EQ(h.size(), ref::kFrfH1Re.size());
    const double scale = std::max(MaxAbs(ref::kFrfH1Re), MaxAbs(ref::kFrfH1Im));
    for (std::size_t i = 0; i < h.size(); ++i) {
        ASSERT_NEAR(h[i].real(), ref::kFrfH1Re[i], 1e-5 * scale) << i;
        ASSERT_NEAR(h[i].imag(), ref::kFrfH1Im[i], 1e-5 * scale) << i;
    }
    // The division drops its remainder: 2745 / 128 = 21.4 counts as 21, and the first block makes
    // 22.
    EXPECT_EQ(Keyword(frf, "FRF_Averages"), "22"); // (3001 - 256) / 128 + 1 blocks
    EXPECT_FALSE(HasKeyword(frf, "PreferredPlot1"));
}

TEST_F(Stack, FrfOfTwiceTheInputIsTwoWithCoherenceOneAndEveryResultType) {
    // EngineSignal is rounded to float32 and doubling loses no bits, so the file holds y as
    // exactly twice x and any departure from 2 comes from the analysis.
    std::vector<double> x = EngineSignal(4096, 21), y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = 2.0 * x[i];
    // The order of the channels matters: X, listed first, is the reference, so the quotient is 2;
    // exchanged, it would be 0.5.
    auto in = WriteInputs(Path("in.quf"), {{"X", 512.0, x}, {"Y", 512.0, y}});
    const std::string out = Path("frf.quf");
    KeloHandle a = NewAnalysis("KELO::Analysis::FRF", in, out);
    Set(a, "Blocksize", 512);
    Set(a, "Overlap", 50);
    for (const char* key :
         {"StoreAutoPwr", "StoreXPwr", "StoreCoherence", "StoreFRF", "StoreODSFRF"})
        Set(a, key, 1);
    ASSERT_EQ(RunQuiet(a), 1);
    auto result = AddFile(out);
    std::vector<std::string> types;
    for (KeloHandle c : result)
        types.push_back(Text(c, "DataModeType"));
    EXPECT_EQ(types, (std::vector<std::string>{"AUTOPWR", "AUTOPWR", "CROSSPWR", "COHERENCE", "FRF",
                                               "ODSFRF", "ODSFRF"}));
    // The comparison above reports a wrong list in full but lets the test go on; this one stops it
    // before result[0] to result[4] are read.
    ASSERT_EQ(result.size(), 7u);
    // Only the autopowers carry a plot script.
    EXPECT_TRUE(HasKeyword(result[0], "PreferredPlot1"));
    EXPECT_FALSE(HasKeyword(result[2], "PreferredPlot1"));

    const std::vector<double> gamma = RealValues(result[3]);
    const auto h = ComplexValues(result[4]);
    ASSERT_EQ(gamma.size(), 257u);
    ASSERT_EQ(h.size(), 257u);
    for (std::size_t k = 1; k < h.size(); ++k) {
        EXPECT_NEAR(gamma[k], 1.0, 1e-5) << k;
        EXPECT_NEAR(h[k].real(), 2.0, 1e-5) << k;
        EXPECT_NEAR(h[k].imag(), 0.0, 1e-5) << k;
    }
    // The autopowers are in decibels against 1: y's is x's plus 10 log10(4).
    EXPECT_EQ(Text(Axis(result[0], 1), "AxisUnits"), "Decibels");
    const std::vector<double> px = RealValues(result[0]), py = RealValues(result[1]);
    ASSERT_EQ(px.size(), py.size());
    for (std::size_t k = 0; k < px.size(); ++k)
        EXPECT_NEAR(py[k] - px[k], 10.0 * std::log10(4.0), 1e-4) << k;
}

TEST_F(Stack, ZeroPhaseButterworthMatchesForwardThenReversedFiltering) {
    // The second channel, half the first, has its own forward pass.
    const std::vector<double> x = EngineSignal(20000, 7);
    std::vector<double> half(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        half[i] = 0.5 * x[i];
    auto in = WriteInputs(Path("in.quf"), {{"Noise", 1000.0, x}, {"Half", 1000.0, half}});
    const std::string out = Path("filt.quf");
    const auto temporaryBefore = TemporaryDataFiles();
    KeloHandle a = ZeroPhaseFilter(in, out);
    ASSERT_EQ(RunQuiet(a), 1);
    auto result = AddFile(out);
    ASSERT_EQ(result.size(), 2u) << "the forward passes stay in the temporary file";
    KeloHandle c = result[0];
    EXPECT_EQ(Text(c, "DataModeType"), "TIMHIS");
    EXPECT_EQ(Text(c, "ChanName"), "Noise.f.f"); // the backward pass names its input + .f
    EXPECT_EQ(Double(c, "SampleRate"), 1000.0);
    EXPECT_EQ(Text(Axis(c, 1), "AxisUnits"), "V");
    const std::vector<double> v = RealValues(c);
    ASSERT_EQ(v.size(), 20000u);
    // The reference holds chosen samples instead of all 20000: the index array gives the position
    // and the value array the expected result at the same j.
    for (std::size_t j = 0; j < ref::kZeroPhase20000_index.size(); ++j) {
        const std::size_t i = std::size_t(ref::kZeroPhase20000_index[j]);
        ASSERT_NEAR(v[i], ref::kZeroPhase20000_value[j], 2e-6) << i;
    }
    // The filter is linear, so half the input must give half the output. A run that reused the
    // first channel's forward pass for the second would return v itself and fail here.
    EXPECT_EQ(Text(result[1], "ChanName"), "Half.f.f");
    const std::vector<double> w = RealValues(result[1]);
    ASSERT_EQ(w.size(), v.size());
    for (std::size_t i = 0; i < w.size(); ++i)
        ASSERT_NEAR(w[i], 0.5 * v[i], 2e-6) << i;
    const struct {
        const char* key;
        const char* value;
    } keywords[] = {{"FILT_FiltType", "Butterworth"},
                    {"FILT_Order", "4"},
                    {"FILT_PassType", "LowPass"},
                    {"FILT_Cutoff1", "0.1"},
                    // A fraction of Nyquist: 0.1 of 500 Hz.
                    {"FILT_Cutoff1_Hz", "50."}};
    for (const auto& k : keywords)
        EXPECT_EQ(Keyword(c, k.key), k.value) << k.key;
    EXPECT_FALSE(HasKeyword(c, "FILT_WinType"));
    EXPECT_FALSE(HasKeyword(c, "FILT_Cutoff2"));
    EXPECT_EQ(TemporaryDataFiles(), temporaryBefore) << "the forward passes' files are gone";
}

TEST_F(Stack, BandPassButterworthEqualsItsDifferenceEquation) {
    const std::vector<double> x = EngineSignal(10000, 3);
    auto in = WriteInputs(Path("in.quf"), {{"Noise", 2000.0, x}});
    const std::string out = Path("filt.quf");
    KeloHandle a = NewAnalysis("KELO::Analysis::Filter", in, out);
    Set(a, "PassType", "Band Pass");
    Set(a, "Order", 4);
    SetReal(a, "Cutoff1", 0.2);
    SetReal(a, "Cutoff2", 0.5);
    ASSERT_EQ(RunQuiet(a), 1);
    auto result = AddFile(out);
    ASSERT_EQ(result.size(), 1u);
    // A plain loop over the difference equation serves as the expected output: the run makes a
    // single forward pass from zero state, and x is already rounded to float32, so both start from
    // the same numbers.
    const std::vector<double> y = DirectForm(ref::kButter2_4_b, ref::kButter2_4_a, x);
    const std::vector<double> v = RealValues(result[0]);
    ASSERT_EQ(v.size(), y.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        ASSERT_NEAR(v[i], y[i], 2e-6) << i;
    // The design's coefficients are left on the analysis object.
    for (std::size_t i = 0; i < ref::kButter2_4_a.size(); ++i) {
        EXPECT_NEAR(Double(a, "AutoRegressiveCoeff", int32_t(i)), ref::kButter2_4_a[i], 1e-10);
        EXPECT_NEAR(Double(a, "MovingAvgCoeff", int32_t(i)), ref::kButter2_4_b[i], 1e-10);
    }
    // The property value "Band Pass" has a blank, the keyword has none. Cutoffs are fractions of
    // Nyquist, 1000 Hz at this rate, so 0.2 and 0.5 become 200 and 500 Hz.
    EXPECT_EQ(Keyword(result[0], "FILT_PassType"), "BandPass");
    EXPECT_EQ(Keyword(result[0], "FILT_Cutoff2"), "0.5");
    EXPECT_EQ(Keyword(result[0], "FILT_Cutoff2_Hz"), "500.");
    EXPECT_EQ(Keyword(result[0], "FILT_Cutoff1_Hz"), "200.");
    EXPECT_FALSE(HasKeyword(result[0], "FILT_WinType"));
}

TEST_F(Stack, FirLowPassWritesItsWindowAndTaps) {
    auto in = WriteInputs(Path("in.quf"), {{"Noise", 1000.0, EngineSignal(3000, 5)}});
    const std::string out = Path("filt.quf");
    KeloHandle a = NewAnalysis("KELO::Analysis::Filter", in, out);
    Set(a, "FilterType", "FIR");
    Set(a, "Window", "Hanning");
    Set(a, "Order", 20);
    SetReal(a, "Cutoff1", 0.3);
    ASSERT_EQ(RunQuiet(a), 1);
    auto result = AddFile(out);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(Keyword(result[0], "FILT_FiltType"), "FIR");
    // The windowed design writes "FILT_WinType", which the Butterworth tests require to be absent;
    // "FILT_Cutoff2" is left out for a low pass, which has a single cutoff.
    EXPECT_EQ(Keyword(result[0], "FILT_WinType"), "Hanning");
    EXPECT_EQ(Keyword(result[0], "FILT_Order"), "20");
    EXPECT_FALSE(HasKeyword(result[0], "FILT_Cutoff2"));
    // The output is as long as the input: the filter's tail past the last sample is not written.
    EXPECT_EQ(Long(result[0], "NumPoints"), 3000);
    // The taps are read as doubles from the analysis object and never pass through the file's
    // floats, hence a tolerance far tighter than for samples.
    for (std::size_t i = 0; i < ref::kFirLow20Hanning.size(); ++i)
        EXPECT_NEAR(Double(a, "MovingAvgCoeff", int32_t(i)), ref::kFirLow20Hanning[i], 1e-13) << i;
}

TEST_F(Stack, ResamplingKeepsASinesFrequencyAndAmplitude) {
    // 7 Hz stays below half of the lowest new rate, 30 Hz at 60 samples per second, so the
    // anti-alias filter must leave the sine alone.
    const double f = 7.0, amplitude = 1.5, rate = 1000.0;
    std::vector<double> x(20000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = double(float(amplitude * std::sin(2 * kPi * f * double(i) / rate)));
    auto in = WriteInputs(Path("in.quf"), {{"Sine", rate, x}});
    // The rates are 1/4, 3/50 and 3/2 of the input rate: a whole divisor, then fractions down and
    // up.
    for (double newRate : {250.0, 60.0, 1500.0}) {
        SCOPED_TRACE(newRate);
        const std::string out = Path("res" + std::to_string(int(newRate)) + ".quf");
        KeloHandle a = NewAnalysis("KELO::Analysis::Resample", in, out);
        SetReal(a, "SampleRate", newRate);
        ASSERT_EQ(RunQuiet(a), 1);
        auto result = AddFile(out);
        ASSERT_EQ(result.size(), 1u);
        KeloHandle c = result[0];
        EXPECT_EQ(Text(c, "ChanName"), "Sine.r");
        EXPECT_DOUBLE_EQ(Double(c, "SampleRate"), newRate);
        // RealValues checks that the file holds exactly "NumPoints" values.
        const std::vector<double> v = RealValues(c);
        // 20000 samples at 1000 become 1200 at 60. The 1 percent margin, 12 samples there, leaves
        // room for how the ends are handled.
        const double expected = double(x.size()) * newRate / rate;
        EXPECT_NEAR(double(v.size()), expected, 0.01 * expected);
        // Away from the ends, where the anti-alias filter starts and stops.
        const SineFit fit =
            FitSine(v, Double(c, "BaseTime"), newRate, f, v.size() / 10, v.size() - v.size() / 10);
        // Both margins are 0.2 percent of the amplitude, 0.003 here. The residual is what proves
        // the frequency: output written at a wrong rate would not match a 7 Hz sine.
        EXPECT_NEAR(fit.amplitude, amplitude, 2e-3 * amplitude);
        EXPECT_LT(fit.residual, 2e-3 * amplitude);
    }
}

// Upsampling to the least common multiple of 200 and 300 samples per second
// puts both channels at 600, by the factor each at its own multiple; the
// sines keep their frequency and amplitude, and "LCM" follows the channels.
TEST_F(Stack, UpsamplingByFactorAndToTheCommonMultiple) {
    const double f = 7.0, amplitude = 1.5;
    // Twenty seconds at the given rate, 4000 samples at 200 and 6000 at 300, rounded to float as
    // the file stores them.
    auto sine = [&](double rate) {
        std::vector<double> x(std::size_t(rate * 20));
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = double(float(amplitude * std::sin(2 * kPi * f * double(i) / rate)));
        return x;
    };
    auto in = WriteInputs(Path("in.quf"), {{"A", 200.0, sine(200.0)}, {"B", 300.0, sine(300.0)}});
    // In common multiple mode the factors follow from the rates, 600 / 200 = 3 and 600 / 300 = 2,
    // and "Factor" has no say: the 0 given here is refused further down when the mode is "Factor".
    // In that mode 3 applies to both channels, giving 600 and 900.
    struct Case {
        const char* mode;
        int32_t factor;
        double rates[2];
    } cases[] = {{"Least Common Multiple", 0, {600.0, 600.0}}, {"Factor", 3, {600.0, 900.0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string out = Path(std::string("up") + c.mode[0] + ".quf");
        KeloHandle a = NewAnalysis("KELO::Analysis::Upsample", in, out);
        Set(a, "Mode", c.mode);
        Set(a, "Factor", c.factor);
        // Read before the run and in both modes: the value depends on the listed channels, not on
        // the mode or the factor.
        EXPECT_EQ(Double(a, "LCM"), 600.0);
        ASSERT_EQ(RunQuiet(a), 1);
        auto result = AddFile(out);
        ASSERT_EQ(result.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            const double rate = Double(result[k], "SampleRate");
            EXPECT_DOUBLE_EQ(rate, c.rates[k]);
            const std::vector<double> v = RealValues(result[k]);
            EXPECT_NEAR(double(v.size()), 20 * rate, 0.01 * 20 * rate);
            const SineFit fit = FitSine(v, Double(result[k], "BaseTime"), rate, f, v.size() / 10,
                                        v.size() - v.size() / 10);
            EXPECT_NEAR(fit.amplitude, amplitude, 2e-3 * amplitude);
            EXPECT_LT(fit.residual, 2e-3 * amplitude);
        }
    }
    // Rates whose common multiple is out of reach (three primes near 10^6:
    // past 2^53) or too far above a channel's rate for the resampler, and
    // factors it cannot reach, are refused with the reason.
    const std::vector<double> few(100, 0.0);
    auto primes = WriteInputs(Path("primes.quf"),
                              {{"P", 999983, few}, {"Q", 999979, few}, {"R", 999961, few}});
    auto odd = WriteInputs(Path("odd.quf"), {{"Pi", kPi * 100, sine(200.0)}});
    // The rows for the common multiple carry the valid factor 2, so that the factor cannot be what
    // is refused. 17 and 0 are the nearest whole numbers outside 1 to 16.
    struct Refusal {
        std::vector<KeloHandle> channels;
        const char* mode;
        int32_t factor;
        const char* message;
    } refusals[] = {
        {primes, "Least Common Multiple", 2,
         "The sample rates of the channels have no common multiple"},
        {{in[0], odd[0]}, "Least Common Multiple", 2, "Upsample factor can not be greater than 16"},
        {in, "Factor", 17, "Upsample factor must be a whole number from 1 to 16"},
        {in, "Factor", 0, "Upsample factor must be a whole number from 1 to 16"},
    };
    for (const Refusal& r : refusals) {
        KeloHandle a = NewAnalysis("KELO::Analysis::Upsample", r.channels, Path("refused.quf"));
        Set(a, "Mode", r.mode);
        Set(a, "Factor", r.factor);
        std::string messages;
        EXPECT_EQ(RunQuiet(a, &messages), 0) << r.message;
        // A search and not a comparison, so r.message may be just the beginning of a longer text,
        // as the limit of 16 is in the resampler's own message.
        EXPECT_NE(messages.find(r.message), std::string::npos) << messages;
    }
    KeloHandle none = NewAnalysis("KELO::Analysis::Upsample", {}, Path("none.quf"));
    EXPECT_FALSE(Has(none, "LCM")) << "no channel, no common multiple";
}

// The value range of each real result and the coherence's user range 0 .. 1
// are known only once the data are written; they reach the file all the same.
TEST_F(Stack, ValueRangesReachTheFile) {
    auto in = WriteInputs(Path("in.quf"), {{"X", 1000.0, ref::kFrfX}, {"Y", 1000.0, ref::kFrfY}});
    // Quf keeps its header open to the end; the ASCII header is written at the
    // first value, before any range is known.
    for (const char* extension : {".quf", ".txt"}) {
        SCOPED_TRACE(extension);
        const std::string out = Path(std::string("frf") + extension);
        KeloHandle a = NewAnalysis("KELO::Analysis::FRF", in, out);
        Set(a, "Blocksize", 256);
        // "StoreFRF" is not set here, yet the results below include the frequency response: it is
        // stored by default.
        Set(a, "StoreAutoPwr", 1);
        Set(a, "StoreCoherence", 1);
        ASSERT_EQ(RunQuiet(a), 1);
        auto result = AddFile(out);
        ASSERT_EQ(result.size(), 4u) << "two autopowers, the coherence and the FRF";
        // The checks of the user range sit inside a branch; the count proves that the branch was
        // reached, and once per file.
        int coherences = 0;
        for (KeloHandle c : result) {
            const std::string type = Text(c, "DataModeType");
            SCOPED_TRACE(type);
            if (type == "FRF")
                continue; // complex: no single value range
            const std::vector<double> v = RealValues(c);
            ASSERT_FALSE(v.empty());
            // The files keep the range in single precision.
            EXPECT_FLOAT_EQ(Double(Axis(c, 1), "MinValue"), *std::min_element(v.begin(), v.end()));
            EXPECT_FLOAT_EQ(Double(Axis(c, 1), "MaxValue"), *std::max_element(v.begin(), v.end()));
            if (type == "COHERENCE") {
                ++coherences;
                EXPECT_EQ(Double(Axis(c, 1), "UserMin"), 0.0);
                EXPECT_EQ(Double(Axis(c, 1), "UserMax"), 1.0);
            }
        }
        EXPECT_EQ(coherences, 1);
    }
}

// The program's cancel: the root's "WinCancelFlag" makes the next progress
// report answer 0. A cancelled run answers 0, leaves no output file and
// reports no error: the user asked for it.
TEST_F(Stack, CancelStopsTheRunAndLeavesNoOutput) {
    auto in = WriteInputs(Path("in.quf"), {{"Noise", 1000.0, EngineSignal(200000, 9)},
                                           {"Other", 1000.0, EngineSignal(200000, 10)}});
    ASSERT_EQ(in.size(), 2u);
    struct Case {
        const char* type;
        bool zeroPhase;
    } cases[] = {
        {"KELO::Analysis::AutoPower", false}, {"KELO::Analysis::Filter", false},
        {"KELO::Analysis::Filter", true},     {"KELO::Analysis::FRF", false},
        {"KELO::Analysis::Resample", false},  {"KELO::Analysis::Upsample", false},
    };
    // Each case runs one object twice: first with the cancel raised, then without. The second run
    // shows that a cancelled run leaves the object usable and that nothing left on disk blocks the
    // next write to the same path.
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.type) + (k.zeroPhase ? " zero phase" : ""));
        const std::string out = Path("cancelled.quf");
        // One channel, but the frequency response needs a reference and a response.
        const bool frf = std::string(k.type) == "KELO::Analysis::FRF";
        KeloHandle a = NewAnalysis(k.type, frf ? in : std::vector<KeloHandle>{in[0]}, out);
        if (k.zeroPhase)
            Set(a, "ZeroPhase", 1);
        // Raised before the run begins, so the first progress report takes it. An analysis that
        // made no report would run through and fail the checks below.
        ASSERT_EQ(keloObjectSetLong(Root(), "WinCancelFlag", nullptr, -1, 1), 1);
        std::string messages;
        EXPECT_EQ(RunQuiet(a, &messages), 0);
        EXPECT_EQ(messages.find("Type=ERROR"), std::string::npos) << messages;
        EXPECT_FALSE(std::filesystem::exists(out));
        // Nor the hold or temporary of its write: the next write of the file
        // would take them for a write still going on.
        EXPECT_EQ(WritesLeft(), std::vector<std::string>{}) << "after the cancel";
        EXPECT_EQ(Long(Root(), "WinCancelFlag"), 0) << "the cancel was taken";
        // Lowered by hand as well: if the run did not take the flag, the check above goes on after
        // failing, and the second run would be cancelled too.
        ASSERT_EQ(keloObjectSetLong(Root(), "WinCancelFlag", nullptr, -1, 0), 1);

        // The same object runs to the end once nobody cancels.
        EXPECT_EQ(RunQuiet(a), 1);
        ASSERT_EQ(AddFile(out).size(), 1u);
        EXPECT_EQ(WritesLeft(), std::vector<std::string>{}) << "after the file was read";
        // The next case writes to the same path and expects no file after its cancel.
        std::filesystem::remove(out);
    }
}

} // namespace
