/*
 * Checks the numbers, unit texts and written output of the plain spectrum, autopower, cross power,
 * coherence and frequency response channels, in memory. A test fills a SpectrumSettings, builds a
 * channel from it, stores raw values and asks for units, magnitudes or processed values. Channels
 * are written to a MemoryWriter, which records type, axis texts, keywords, header and data for
 * inspection. Several tests reuse one settings object, so a field set for one channel still holds
 * for the next one built from it. The kinds treat the DC line, RMS scaling and decibels
 * differently, so an expectation cannot be carried from one to another.
 */
#include "autopower_channel.h"
#include "coherence_channel.h"
#include "cross_power_channel.h"
#include "frf_channel.h"
#include "memory_channels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace morvath;
using morvath_test::MemoryWriter;

TEST(SpectrumChannel, DefaultsAndSizing) {
    SpectrumChannel c;
    c.SetUnits("V");
    EXPECT_EQ(c.GetNumPoints(), 0);
    EXPECT_EQ(c.GetXEnd(), 0.0);
    EXPECT_EQ(c.GetUnits(), "V^2");
    c.SetBlocksize(1024);
    // A block of 1024 samples gives 1024 / 2 + 1 = 513 lines, from DC to half the sample rate.
    // Blocksizes 1 and 0 both still give one line.
    EXPECT_EQ(c.GetNumPoints(), 513);
    c.SetBlocksize(1);
    EXPECT_EQ(c.GetNumPoints(), 1);
    c.SetBlocksize(0);
    EXPECT_EQ(c.GetNumPoints(), 1);
    c.SetSpectrum({1.0, 2.0, 3.0});
    // Resizing keeps the leading values: shrinking to 2 drops the 3.0 for good, so growing to 4
    // pads with zeros and does not bring it back.
    c.SetNumPoints(2);
    EXPECT_EQ(c.GetRawSpectrum(), (ComplexVector{1.0, 2.0}));
    c.SetNumPoints(4);
    EXPECT_EQ(c.GetRawSpectrum(), (ComplexVector{1.0, 2.0, 0.0, 0.0}));
}

TEST(SpectrumChannel, DecoratedUnits) {
    SpectrumChannel c;
    c.SetUnits("g");
    c.SetRms(true);
    c.SetSpectralUnits(2);
    c.SetIntDiff(1);
    c.SetWeighting(1);
    // The suffixes come in a fixed order: RMS inside the square, then the density, then
    // integration, then weighting. Positive intDiff integrates and negative differentiates, with
    // the count added for two steps, as in "Diff2" below.
    EXPECT_EQ(c.GetUnits(), "(g-rms^2)/Hz-Intgrt-Awt");
    SpectrumChannel esd;
    esd.SetSpectralUnits(3);
    esd.SetIntDiff(-2);
    esd.SetWeighting(3);
    EXPECT_EQ(esd.GetUnits(), "(^2)(sec)/Hz-Diff2-Cwt");
}

TEST(SpectrumChannel, ProcessingRmsAndDensity) {
    SpectrumSettings s;
    s.spectralUnits = 0;
    s.intDiff = 0;
    s.weighting = 0;
    s.rms = true;
    SpectrumChannel c(s);
    c.SetSpectrum({Complex(2.0, 0.0), Complex(0.0, 4.0)});
    ComplexVector p = c.GetProcessedSpectrum();
    EXPECT_NEAR(p[0].real(), 2.0 / std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(p[1].imag(), 4.0 / std::sqrt(2.0), 1e-15);

    s.rms = false;
    s.spectralUnits = 2;
    s.deltaFrequency = 0.5;
    s.window = 0;
    SpectrumChannel uniform(s);
    uniform.SetSpectrum({Complex(3.0, 0.0)});
    // Density squares the amplitude and divides by the line spacing: 3 * 3 / 0.5 = 18. The Hanning
    // case divides once more by 1.5 and gives 12.
    EXPECT_NEAR(uniform.GetProcessedSpectrum()[0].real(), 9.0 / 0.5, 1e-12);
    s.window = 1;
    SpectrumChannel hanning(s);
    hanning.SetSpectrum({Complex(3.0, 0.0)});
    EXPECT_NEAR(hanning.GetProcessedSpectrum()[0].real(), 9.0 / 0.5 / 1.5, 1e-12);
}

TEST(SpectrumChannel, OverallRms) {
    SpectrumChannel c;
    c.SetSpectrum({4.0, 4.0});
    EXPECT_DOUBLE_EQ(c.GetOverallRms(), 1.0);
    // An empty spectrum yields NaN, not zero. NaN compares unequal even to itself, hence the isnan
    // check.
    c.SetSpectrum({});
    EXPECT_TRUE(std::isnan(c.GetOverallRms()));
}

TEST(SpectrumChannel, WritesTensorWithKeywordsInOrder) {
    SpectrumSettings s;
    s.window = 1;
    s.averageType = 1;
    s.spectralUnits = 0;
    s.intDiff = 0;
    s.weighting = 0;
    // The reference is reported in the keywords only: this channel type keeps "g" as its unit and
    // its data are not turned into decibels.
    s.dbRef = 2.0;
    s.deltaFrequency = 0.9765625;
    SpectrumChannel c(s);
    c.SetName("Accel");
    c.SetUnits("g");
    c.SetSpectrum({Complex(1.0, -1.0), Complex(3.0, 0.5)});
    MemoryWriter w;
    ASSERT_TRUE(c.Write(w));
    const auto& out = w.channels.at(0);
    EXPECT_EQ(out.type, "TENSOR");
    EXPECT_TRUE(out.complex);
    EXPECT_EQ(out.name, "Accel");
    EXPECT_EQ(out.xLabel, "Frequency");
    EXPECT_EQ(out.yUnits, "g");
    std::vector<std::string> keys;
    // Names are gathered in written order, because the comparison below fixes the sequence as well
    // as the set of keywords.
    for (const auto& kv : out.keywords)
        keys.push_back(kv.first);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"SPEC_Blocksize", "SPEC_DeltaFrequency", "SPEC_Overlap",
                                        "SPEC_Window", "SPEC_Weighting", "SPEC_AverageType",
                                        "SPEC_IntDiff", "SPEC_Units", "SPEC_RMS", "SPEC_dBRef",
                                        "SPEC_dBRef^2", "SPEC_OverallRMS", "SPEC_Averages"}));
    EXPECT_EQ(out.Keyword("SPEC_AverageType"), "Stable");
    EXPECT_EQ(out.Keyword("SPEC_Window"), "Hanning");
    EXPECT_EQ(out.Keyword("SPEC_DeltaFrequency"), "0.9765625");
    // Reals are written with a trailing point when they are whole ("2."), while integers such as
    // SPEC_IntDiff have none.
    EXPECT_EQ(out.Keyword("SPEC_dBRef"), "2.");
    EXPECT_EQ(out.Keyword("SPEC_dBRef^2"), "4.");
    EXPECT_EQ(out.Keyword("SPEC_IntDiff"), "0");
    // The header counts complex points, so 2 points stand for 4 stored doubles, real part before
    // imaginary part.
    EXPECT_EQ(out.headerPoints, 2);
    EXPECT_EQ(out.data, (std::vector<double>{1.0, -1.0, 3.0, 0.5}));
    // The range covers real parts only. With imaginary parts the minimum would be -1, and with
    // magnitudes it would be about 1.414.
    EXPECT_EQ(out.minValue, 1.0);
    EXPECT_EQ(out.maxValue, 3.0);
}

TEST(SpectrumChannel, FailedWriterStepClosesAndStops) {
    SpectrumChannel c;
    c.SetSpectrum({1.0});
    MemoryWriter w;
    // SPEC_RMS directly follows SPEC_Units in the written order, so its absence shows that writing
    // stopped at the failure. No header points are recorded either, yet the channel is closed
    // exactly once.
    w.failOn = "SPEC_Units";
    EXPECT_FALSE(c.Write(w));
    EXPECT_EQ(w.closes, 1);
    EXPECT_EQ(w.channels.at(0).Keyword("SPEC_RMS"), "<missing>");
    EXPECT_EQ(w.channels.at(0).headerPoints, 0);
}

// Baseline for the tests below: power units, no integration or weighting, window 0, a line spacing
// of 1 and no decibels. Tests override only what they study.
SpectrumSettings PowerSettings() {
    SpectrumSettings s;
    s.spectralUnits = 1;
    s.intDiff = 0;
    s.weighting = 0;
    s.window = 0;
    s.averageType = 0;
    s.deltaFrequency = 1.0;
    s.dbRef = 0.0;
    return s;
}

TEST(AutoPowerChannel, RmsKeepsTheDcLineAndIntegrationIsSquared) {
    SpectrumSettings s = PowerSettings();
    s.rms = true;
    AutoPowerChannel rms(s, 0.0);
    rms.SetSpectrum({8.0, 8.0, 8.0});
    // Powers scale by the square of 1 / sqrt(2), so 8 becomes 4, except at DC, which has no RMS
    // conversion.
    EXPECT_EQ(rms.GetMagnitude(), (std::vector<double>{8.0, 4.0, 4.0}));

    s.rms = false;
    s.intDiff = 2;
    s.deltaFrequency = 2.0;
    AutoPowerChannel integrated(s, 0.0);
    integrated.SetSpectrum({1.0, 1.0, 1.0});
    std::vector<double> m = integrated.GetMagnitude();
    EXPECT_NEAR(m[0], std::pow(2.0 * M_PI * 2.0, -4.0), 1e-18); // DC uses df
    EXPECT_NEAR(m[2], std::pow(2.0 * M_PI * 4.0, -4.0), 1e-18);
    EXPECT_TRUE(integrated.GetImaginaryPart().empty());
    EXPECT_TRUE(integrated.GetPhaseDegrees().empty());
}

TEST(AutoPowerChannel, UnitsConversions) {
    SpectrumSettings s = PowerSettings();
    s.spectralUnits = 0;
    AutoPowerChannel linear(s, 0.0);
    linear.SetSpectrum({9.0, 4.0});
    // Linear units are the square roots of the stored powers: 9 gives 3 and 4 gives 2.
    EXPECT_EQ(linear.GetMagnitude(), (std::vector<double>{3.0, 2.0}));
    s.spectralUnits = 3;
    s.window = 2;
    s.deltaFrequency = 0.5;
    AutoPowerChannel esd(s, 4.0);
    esd.SetSpectrum({2.0});
    // Energy density multiplies the power by the elapsed time, the second constructor argument,
    // then divides by spacing and window factor: 2 * 4 / 0.5 / 1.367388587 is about 11.70. With an
    // elapsed time of 0, as in the next case, the result is 0.
    EXPECT_NEAR(esd.GetMagnitude()[0], 2.0 * 4.0 / 0.5 / 1.367388587, 1e-12);
    AutoPowerChannel noTime(s, 0.0);
    noTime.SetSpectrum({2.0});
    EXPECT_EQ(noTime.GetMagnitude()[0], 0.0);
}

TEST(AutoPowerChannel, PlotScriptExamples) {
    SpectrumSettings s = PowerSettings();
    s.dbRef = 0.0;
    AutoPowerChannel logarithmic(s, 0.0);
    logarithmic.SetPlotLower(0.001);
    logarithmic.SetPlotUpper(10.0);
    EXPECT_EQ(logarithmic.PlotScript(),
              "PLOT Chan1=[Pars.Chan], LogY=On,YLower=1.e-003,YUpper=10.");
    // A positive reference converts the limits and turns the logarithmic axis off. Linear units
    // use 20 log10, so 0.001 becomes -60 and 10 becomes 20; power units would use 10 log10.
    s.dbRef = 1.0;
    s.spectralUnits = 0;
    AutoPowerChannel decibels(s, 0.0);
    decibels.SetPlotLower(0.001);
    decibels.SetPlotUpper(10.0);
    EXPECT_EQ(decibels.PlotScript(), "PLOT Chan1=[Pars.Chan], LogY=Off,YLower=-60.,YUpper=20.");
}

TEST(AutoPowerChannel, WritesDecibelsAndKeywords) {
    SpectrumSettings s = PowerSettings();
    s.dbRef = 1.0;
    s.blocksize = 1024;
    s.overlap = 50.0;
    s.deltaFrequency = 0.9765625;
    AutoPowerChannel c(s, 0.0);
    c.SetUnits("g");
    c.SetSpectrum({100.0, 0.0});
    MemoryWriter w;
    ASSERT_TRUE(c.Write(w));
    const auto& out = w.channels.at(0);
    EXPECT_EQ(out.type, "AUTOPWR");
    EXPECT_FALSE(out.complex);
    EXPECT_EQ(out.yUnits, "Decibels");
    // Power units use 10 log10(100 / 1) = 20. The second line holds zero power and is written as
    // minus infinity, not clamped to a floor.
    EXPECT_EQ(out.data[0], 20.0);
    EXPECT_TRUE(std::isinf(out.data[1]) && out.data[1] < 0);
    EXPECT_EQ(out.Keyword("APWR_Blocksize"), "1024");
    EXPECT_EQ(out.Keyword("APWR_Overlap"), "50.");
    EXPECT_EQ(out.Keyword("APWR_DeltaFrequency"), "0.9765625");
    EXPECT_EQ(out.Keyword("APWR_dBRef"), "1.");
    EXPECT_EQ(out.Keyword("APWR_dBRef^2"), "1.");
    EXPECT_EQ(out.Keyword("APWR_ElapsedTime"), "0.");
    EXPECT_EQ(out.Keyword("APWR_Units"), "Power");
    EXPECT_EQ(out.keywords.back().first, "PreferredPlot1");

    // A negative reference, like 0, leaves the values linear, so 4.0 is written unchanged with
    // squared units.
    s.dbRef = -1.0;
    AutoPowerChannel linear(s, 0.0);
    linear.SetUnits("g");
    linear.SetSpectrum({4.0});
    MemoryWriter w2;
    ASSERT_TRUE(linear.Write(w2));
    EXPECT_EQ(w2.channels[0].yUnits, "g^2");
    EXPECT_EQ(w2.channels[0].data[0], 4.0);
}

TEST(CrossPowerChannel, UnitsAndProcessing) {
    SpectrumSettings s = PowerSettings();
    s.rms = true;
    s.spectralUnits = 2;
    CrossPowerChannel c(s);
    c.SetUnitPair("N", "g");
    // The second unit of the pair is named first. When both units are equal, the text must match
    // that of an autopower with the same settings.
    EXPECT_EQ(c.GetUnits(), "(g*N-rms)/Hz");
    c.SetSpectralUnits(0);
    EXPECT_EQ(c.GetUnits(), "sqrt(g*N-rms)/Hz");
    c.SetUnitPair("g", "g");
    AutoPowerChannel same(c.Settings(), 0.0);
    same.SetUnits("g");
    EXPECT_EQ(c.GetUnits(), same.GetUnits());

    c.SetSpectralUnits(1);
    c.SetSpectrum({Complex(4.0, 2.0), Complex(8.0, 0.0)});
    EXPECT_EQ(c.GetProcessedSpectrum(), (ComplexVector{Complex(2.0, 1.0), Complex(4.0, 0.0)}));
    MemoryWriter w;
    ASSERT_TRUE(c.Write(w));
    EXPECT_EQ(w.channels[0].type, "CROSSPWR");
    EXPECT_EQ(w.channels[0].data, (std::vector<double>{2.0, 1.0, 4.0, 0.0}));
}

TEST(CoherenceChannel, WrittenAsStoredWithUnitRange) {
    SpectrumSettings s = PowerSettings();
    s.intDiff = 2;
    s.weighting = 1;
    CoherenceChannel c(s);
    // Neither integration nor weighting touches coherence. Only real parts are written, so the 0.1
    // is dropped, and -0.25 is kept although it lies outside the display range of 0 to 1.
    c.SetSpectrum({Complex(0.5, 0.1), Complex(-0.25, 0.0)});
    MemoryWriter w;
    ASSERT_TRUE(c.Write(w));
    const auto& out = w.channels.at(0);
    EXPECT_EQ(out.type, "COHERENCE");
    EXPECT_EQ(out.data, (std::vector<double>{0.5, -0.25}));
    EXPECT_TRUE(out.userRange);
    EXPECT_EQ(out.userMin, 0.0);
    EXPECT_EQ(out.userMax, 1.0);
    EXPECT_EQ(out.yUnits, "");
    EXPECT_EQ(out.keywords.size(), 7u);
}

TEST(FrfChannel, UnitsTypeAndPhaseOfStoredValues) {
    SpectrumSettings s = PowerSettings();
    s.intDiff = 1;
    s.deltaFrequency = 1.0;
    FrfChannel f(s);
    f.SetUnitPair("N", "g");
    // The pair is given as input, then response, and the unit reads response over input. Equal
    // units cancel to an empty text.
    EXPECT_EQ(f.GetUnits(), "(g/N)");
    f.SetUnitPair("g", "g");
    EXPECT_EQ(f.GetUnits(), "");
    f.SetSpectrum({Complex(1.0, 1.0), Complex(0.0, 2.0)});
    EXPECT_NEAR(f.GetPhaseDegrees()[0], 45.0, 1e-12);
    EXPECT_NEAR(f.GetPhaseDegrees()[1], 90.0, 1e-12);
    // Integration changes the values, not the reported phase.
    EXPECT_NEAR(f.GetMagnitude()[1], 2.0 / (2.0 * M_PI), 1e-12);
    MemoryWriter w;
    ASSERT_TRUE(f.Write(w));
    // The flag changes the written type alone among the things compared here. Both writes go to
    // one writer, so they appear as channels 0 and 1.
    f.SetOds(true);
    ASSERT_TRUE(f.Write(w));
    EXPECT_EQ(w.channels[0].type, "FRF");
    EXPECT_EQ(w.channels[1].type, "ODSFRF");
    EXPECT_EQ(w.channels[1].Keyword("FRF_dBRef"), w.channels[0].Keyword("FRF_dBRef"));
    EXPECT_EQ(w.channels[1].keywords.size(), 10u);
}

} // namespace
