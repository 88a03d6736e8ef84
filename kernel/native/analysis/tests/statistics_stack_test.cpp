/*
 * Runs the Statistics analysis on channels built by the fixture and compares what it reports with
 * the expected values kept beside each reference signal. Channel attributes such as limits, units
 * and the X range are set first, then run is called, and after that the results are read back from
 * the analysis object. Numbers come from the StatsChannels objects, which follow the order of the
 * input channels, while the layout test reads the text of TableString. The last test covers a run
 * that is refused and the message it leaves.
 */
#include <cmath>

#include "reference_signals.h"
#include "stack_fixture.h"

namespace kelo_analysis_test {
namespace {

// The tolerance is relative above 1 and absolute below it. With 1e-10, an expected 200 may be off
// by 2e-8, and an expected 0.001 by 1e-10, so values near zero do not demand impossible precision.
void expectClose(double actual, double expected, double tolerance, const std::string& what) {
    EXPECT_NEAR(actual, expected, tolerance * std::max(1.0, std::fabs(expected))) << what;
}

using Statistics = StackTest;

TEST_F(Statistics, EveryResultOfEveryChannelMatchesNumpy) {
    const auto signals = referenceSignals();
    std::vector<Input> inputs;
    for (const auto& s : signals)
        inputs.push_back({s.name, 100, s.values});
    inputs.front().units = "um/m";
    const auto channels = StackTest::inputs(inputs);
    ASSERT_EQ(channels.size(), signals.size());
    // User limits on the spiky sine: only its spike of 40 lies outside.
    KeloHandle sineValues = kelo_stack::dimension(channels[2], 1, expect);
    // The limits go on an object of this one channel, not on the analysis, and before run. The
    // other channels keep no band, which the overload checks at the end rely on.
    keloObjectSetDouble(sineValues, "UserMin", nullptr, -1, -30);
    keloObjectSetDouble(sineValues, "UserMax", nullptr, -1, 30);

    KeloHandle a = analysis("Statistics", channels);
    ASSERT_EQ(run(a), 1);
    int32_t results = 0;
    keloObjectGetSize(a, "StatsChannels", nullptr, -1, &results);
    // The loop below pairs result i with signal i, so a differing count has to end the test here.
    ASSERT_EQ(results, int32_t(signals.size()));

    for (std::size_t i = 0; i < signals.size(); ++i) {
        const auto& s = signals[i];
        KeloHandle r = 0;
        ASSERT_EQ(keloObjectGetObject(a, "StatsChannels", nullptr, int32_t(i), &r), 1);
        const std::string what = s.name;
        EXPECT_EQ(text(r, "ChanName", 1), s.name);
        EXPECT_NE(text(r, "FileName", 0).find("input1.quf"), std::string::npos);
        // Mean and RMS are held to 1e-12. The deviations behind the other moments are squared,
        // cubed or raised to the fourth power, which gathers more rounding, so these get wider
        // tolerances.
        expectClose(real(r, "Mean", 1), s.expected.at("mean"), 1e-12, what + " Mean");
        expectClose(real(r, "StdDev", 1), s.expected.at("std"), 1e-10, what + " StdDev");
        expectClose(real(r, "Variance", 1), s.expected.at("variance"), 1e-10, what + " Variance");
        expectClose(real(r, "RMS", 1), s.expected.at("rms"), 1e-12, what + " RMS");
        expectClose(real(r, "Skewness", 1), s.expected.at("skewness"), 1e-8, what + " Skewness");
        expectClose(real(r, "Kurtosis", 1), s.expected.at("kurtosis"), 1e-9, what + " Kurtosis");
        // An extreme is one of the samples and not a computed number, so it has to match exactly.
        EXPECT_EQ(real(r, "MaxValue", 1), s.expected.at("max")) << what;
        EXPECT_EQ(real(r, "MinValue", 1), s.expected.at("min")) << what;
        // Scans count from 0 and the channels run at 100 scans per second, so scan 250 lies at 2.5
        // s. In the same way 1000 samples span 0 to 9.99 s, not 10.
        EXPECT_EQ(whole(r, "MaxScan", 1), int32_t(s.expected.at("argmax"))) << what;
        EXPECT_EQ(whole(r, "MinScan", 1), int32_t(s.expected.at("argmin"))) << what;
        EXPECT_NEAR(real(r, "MaxTime", 1), s.expected.at("argmax") / 100, 1e-9) << what;
        EXPECT_NEAR(real(r, "MinTime", 1), s.expected.at("argmin") / 100, 1e-9) << what;
        EXPECT_NEAR(real(r, "XLower", 1), 0, 1e-12) << what;
        EXPECT_NEAR(real(r, "XUpper", 1), double(s.values.size() - 1) / 100, 1e-9) << what;
        // The peak is the larger magnitude of the two extremes: a range of -40 to 30 has a peak of
        // 40.
        const double peak =
            std::max(std::fabs(s.expected.at("max")), std::fabs(s.expected.at("min")));
        expectClose(real(r, "CrestFactor", 1), peak / s.expected.at("rms"), 1e-12, what);
    }
    KeloHandle first = 0, sine = 0;
    keloObjectGetObject(a, "StatsChannels", nullptr, 0, &first);
    keloObjectGetObject(a, "StatsChannels", nullptr, 2, &sine);
    EXPECT_EQ(text(first, "AxisUnits", 1), "um/m");
    EXPECT_EQ(whole(sine, "OverloadCounts", 1), 1);
    // One scan outside the band at 100 scans per second counts as 1 / 100 = 0.01 s.
    EXPECT_NEAR(real(sine, "OverloadTime", 1), 0.01, 1e-12);
    EXPECT_EQ(real(sine, "UserMax", 1), 30);
    EXPECT_EQ(whole(first, "OverloadCounts", 1), 0); // no band set
}

TEST_F(Statistics, XRangeTableLayoutAndDigits) {
    std::vector<float> ramp;
    // Each sample equals its own scan number, so the mean over scans 100 to 200, both ends
    // included, is 150.
    for (int i = 0; i < 1000; ++i)
        ramp.push_back(float(i));
    const auto channels = inputs({{"Ramp", 10, ramp}});
    // Seconds 10 to 20 are scans 100 to 200.
    keloObjectSetDouble(channels[0], "XLower", nullptr, -1, 10);
    keloObjectSetDouble(channels[0], "XUpper", nullptr, -1, 20);
    KeloHandle a = analysis("Statistics", {channels[0]});
    // Cleared first so that the four entries set by index make up the whole template.
    keloObjectClear(a, "OutputTemplate", nullptr, -1);
    const char* chosen[] = {"ChanName", "Mean", "MinScan", "XUpper"};
    for (int i = 0; i < 4; ++i)
        keloObjectSetCString(a, "OutputTemplate", nullptr, i, chosen[i]);
    keloObjectSetLong(a, "SignificantDigits", nullptr, -1, 3);
    ASSERT_EQ(run(a), 1);
    auto rows = cells(text(a, "TableString"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Channel Name", "Mean", "Min Scan", "X Upper"}));
    // Min Scan is 100, not 0: scans are counted from the start of the channel even when XLower
    // cuts off the beginning.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"Ramp", "150", "100", "20"}));

    // By rows, each chosen statistic becomes a row with its title in front, so four entries give
    // four rows. Two significant digits cannot show 150 in plain form, hence 1.5e+02.
    keloObjectSetBool(a, "ByRows", nullptr, -1, -1);
    keloObjectSetLong(a, "SignificantDigits", nullptr, -1, 2);
    ASSERT_EQ(run(a), 1);
    rows = cells(text(a, "TableString"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"Mean", "1.5e+02"}));

    // A second run replaces the results: one channel, one results object.
    int32_t n = 0;
    keloObjectGetSize(a, "StatsChannels", nullptr, -1, &n);
    EXPECT_EQ(n, 1);
}

// The message has to name both the channel and its type, so that a user with many channels can
// tell which one stopped the run.
TEST_F(Statistics, HistogramInputIsRefusedWithItsName) {
    const auto channels = inputs({{"Plain", 10, {1, 2, 3}}});
    keloObjectSetCString(channels[0], "ChanType", nullptr, -1, "HISTOGRAM");
    KeloHandle a = analysis("Statistics", channels);
    std::string said;
    EXPECT_EQ(run(a, &said), 0);
    EXPECT_NE(said.find("Statistics needs sequential channels; Plain is HISTOGRAM"),
              std::string::npos)
        << said;
}

} // namespace
} // namespace kelo_analysis_test
