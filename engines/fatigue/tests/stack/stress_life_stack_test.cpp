// Stress-life through the stack: a history in microstrain from a Quf file,
// Basquin's curve with Goodman's correction, Miner's sum.
#include <cmath>
#include <map>
#include <numeric>

#include "reference_cycles.h"
#include "stack_fixture.h"

namespace fatigue_stack {
namespace {

constexpr double E = 200000, SU = 600, SLI = 1000, SLS = -0.2;

// Cycles to failure on S = SLI * N^SLS after Goodman's correction.
double BasquinGoodman(double amplitude, double mean) {
    double equivalent = amplitude / (1 - mean / SU);
    return std::pow(equivalent / SLI, 1 / SLS);
}

class StressLife : public Stack {
  protected:
    KeloHandle stressLife() {
        KeloHandle a = analysis("StressLife");
        set(a, "E", E);
        set(a, "SU", SU);
        set(a, "SLI", SLI);
        set(a, "SLS", SLS);
        set(a, "MaterialName", std::string("Test steel"));
        // The same slope beyond the fatigue-limit cycles: every cycle damages.
        set(a, "FatLimitMode", std::string("Same Slope"));
        return a;
    }
};

// Microstrain; the largest magnitude is unique so the wrap-around start is known.
const std::vector<double> kHistory = {0, 1000, -900, 410, -190, 630, -710, 330, -900, 150, -60, 0};

TEST_F(StressLife, VariableAmplitudeIsMinersSumOfTheBinnedCycles) {
    std::string input = path("history.quf"), output = path("result.quf");
    writeHistory(input, std::vector<float>(kHistory.begin(), kHistory.end()));
    std::vector<KeloHandle> channels = addFile(input);
    ASSERT_EQ(channels.size(), 1u);

    KeloHandle a = stressLife();
    useInput(a, channels[0]);
    set(a, "Output", output);
    setBool(a, "OUTPUTCYCLEHIST", true);
    setBool(a, "OUTPUTDAMAGEHIST", true);
    setBool(a, "OUTPUTMATERIALS", true);
    ASSERT_EQ(run(a), 1);

    Binning bins = BinsOf(kHistory);
    std::vector<Cycle> cycles = RepeatedHistoryCycles(kHistory);
    ASSERT_EQ(cycles.size(), 5u);
    double damage = 0;
    std::map<std::pair<int, int>, int> counts;
    for (const Cycle& c : cycles) {
        // The largest cycle lies on the edges by construction (top range bin,
        // middle mean bin); the others are kept clear of them.
        if (c.range < bins.width * bins.bins) {
            ASSERT_GT(bins.clearance(c.range), 0.05) << "a range on a bin edge: " << c.range;
            ASSERT_GT(bins.clearance(c.mean - bins.minimum), 0.05) << "a mean on a bin edge";
        }
        // Microstrain to stress.
        double amplitude = bins.rangeValue(c.range) / 2 * 1e-6 * E;
        double mean = bins.meanValue(c.mean) * 1e-6 * E;
        damage += 1 / BasquinGoodman(amplitude, mean);
        ++counts[{bins.index(c.range), bins.index(c.mean - bins.minimum)}];
    }
    EXPECT_NEAR(real(a, "BlocksToFailure"), 1 / damage, 1e-4 / damage);

    std::vector<KeloHandle> results = addFile(output);
    ASSERT_EQ(results.size(), 4u);
    KeloHandle report = results[0];
    EXPECT_EQ(text(report, "ChanName"), "results");
    EXPECT_EQ(keyword(report, "PreferredPlot"), "TABLE LE_Results");
    EXPECT_EQ(keyword(report, "LE_METHOD"), "StressLife");
    EXPECT_EQ(keyword(report, "LE_SLFDESC"), "Test steel");
    EXPECT_EQ(keyword(report, "LE_INPUTNAME"), "history");
    EXPECT_EQ(keyword(report, "LE_INPUTUNITS"), "ue");
    EXPECT_EQ(keyword(report, "LE_FLS"), "0.0");
    EXPECT_EQ(keyword(report, "LE_STRESSUNITS"), "");
    EXPECT_EQ(keyword(report, "LE_SLMEANMODE"), "Goodman");
    EXPECT_EQ(keyword(report, "LE_MAX_NOMINAL_STRAIN"), "1000");
    EXPECT_EQ(keyword(report, "LE_MIN_NOMINAL_STRAIN"), "-900");
    EXPECT_EQ(keyword(report, "LE_Results"), text(a, "ResultString"));

    // The cycle histogram holds the reference counts in the reference bins.
    KeloHandle histogram = results[1];
    EXPECT_EQ(text(histogram, "ChanName"), "cyclehist");
    EXPECT_EQ(text(histogram, "ChanType"), "HISTOGRAM");
    std::map<std::pair<int, int>, int> read;
    double value = 0;
    int32_t address[2] = {};
    while (keloChannelGetNextBinValue(histogram, &value, address, 2) == 1 && read.size() < 100)
        if (value != 0)
            read[{address[0], address[1]}] += int(value);
    EXPECT_EQ(read, counts);

    // The damage histogram: percentages of the total.
    KeloHandle damageHistogram = results[2];
    EXPECT_EQ(text(damageHistogram, "ChanName"), "damage");
    EXPECT_EQ(text(damageHistogram, "ChanType"), "HISTOGRAM");
    double percent = 0;
    for (int guard = 0;
         keloChannelGetNextBinValue(damageHistogram, &value, address, 2) == 1 && guard < 100;
         ++guard)
        percent += value;
    EXPECT_NEAR(percent, 100, 1e-3);

    // The S-N curve: intercept, the fatigue-limit cycles, 1e10 cycles.
    KeloHandle curve = results[3];
    EXPECT_EQ(text(curve, "ChanName"), "stresslife");
    auto p = points(curve);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FLOAT_EQ(p[0].first, 1);
    EXPECT_FLOAT_EQ(p[0].second, float(SLI));
    EXPECT_FLOAT_EQ(p[1].first, 1e7f);
    EXPECT_FLOAT_EQ(p[1].second, float(SLI * std::pow(1e7, SLS)));
    EXPECT_FLOAT_EQ(p[2].first, 1e10f);
    EXPECT_FLOAT_EQ(p[2].second, float(SLI * std::pow(1e10, SLS)));
}

TEST_F(StressLife, ConstantAmplitudeIsTheBasquinInversion) {
    struct Case {
        double min, max;
        const char* meanMode;
        double life;
    } cases[] = {
        {-0.001, 0.001, "Goodman", std::pow(200 / SLI, 1 / SLS)},
        {-0.0005, 0.0015, "Goodman", BasquinGoodman(200, 100)},
        {-0.0005, 0.0015, "Gerber", std::pow(200 / (1 - (100 / SU) * (100 / SU)) / SLI, 1 / SLS)},
        {-0.0005, 0.0015, "None", std::pow(200 / SLI, 1 / SLS)},
    };
    for (const Case& c : cases) {
        KeloHandle a = stressLife();
        set(a, "AnalysisMode", std::string("ConstantAmplitude"));
        set(a, "MeanMode", std::string(c.meanMode));
        set(a, "MinInput", c.min);
        set(a, "MaxInput", c.max);
        ASSERT_EQ(run(a), 1) << c.meanMode;
        EXPECT_NEAR(real(a, "BlocksToFailure"), c.life, 1e-5 * c.life) << c.meanMode;
        EXPECT_NE(text(a, "ResultString").find("STRESS LIFE ESTIMATE"), std::string::npos);
    }
}

// The scale factor and offset convert the channel only: a constant-amplitude
// cycle is taken as typed, so the same cycle reports the same amplitude at
// every factor, and the report gives the factor as it was set.
TEST_F(StressLife, ScaleFactorConvertsTheChannelAndLeavesTheCycleAsTyped) {
    const double peak = 2930.5; // microstrain
    std::string input = path("peaks.quf");
    writeHistory(input, {0, float(peak), float(-peak), 0});
    KeloHandle channel = addFile(input).at(0);
    struct Case {
        double scale, offset;
        const char* channelAmplitude; // stress: peak * scale * 1e-6 * E
        const char* factor;
    } cases[] = {
        {0.207, 0, "125.57", "0.207"}, {1, 0, "606.61", "1.00"}, {2.5, 100, "1516.53", "2.50"}};
    auto statusOf = [&](KeloHandle a) {
        const std::string report = text(a, "ResultString");
        const size_t at = report.find("Maximum Data Amplitude of ");
        return at == std::string::npos ? report : report.substr(at, report.find(" is", at) - at);
    };
    auto rowOf = [&](KeloHandle a, const std::string& row) {
        const std::string report = text(a, "ResultString");
        const size_t at = report.find(row + "\t");
        return at == std::string::npos ? std::string("no row ") + row
                                       : report.substr(at, report.find('\r', at) - at);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        KeloHandle analyzed = stressLife(), predicted = stressLife();
        for (KeloHandle a : {analyzed, predicted}) {
            set(a, "E", 207000.0);
            // Every cycle is above the intercept: the report names the amplitude.
            set(a, "SLI", 1.0);
            set(a, "SCALE", c.scale);
            set(a, "OFFSET", c.offset);
        }
        useInput(analyzed, channel);
        set(analyzed, "Output", path("analyzed.quf"));
        set(predicted, "AnalysisMode", std::string("ConstantAmplitude"));
        set(predicted, "MinInput", -peak);
        set(predicted, "MaxInput", peak);
        ASSERT_EQ(run(analyzed), 1);
        ASSERT_EQ(run(predicted), 1);
        EXPECT_EQ(statusOf(analyzed),
                  std::string("Maximum Data Amplitude of ") + c.channelAmplitude);
        EXPECT_EQ(statusOf(predicted), "Maximum Data Amplitude of 606.61");
        EXPECT_EQ(rowOf(predicted, "Min. Input"), "Min. Input\t-2930.50");
        EXPECT_EQ(rowOf(predicted, "Max. Input"), "Max. Input\t2930.50");
        EXPECT_EQ(rowOf(analyzed, "Scale Factor      "),
                  std::string("Scale Factor      \t") + c.factor);
    }
}

TEST_F(StressLife, ExceedanceCurveIsTwoBurstsOfOneMorePointThanRangeBins) {
    std::string input = path("history.quf"), output = path("result.quf");
    writeHistory(input, std::vector<float>(kHistory.begin(), kHistory.end()));
    KeloHandle a = stressLife();
    useInput(a, addFile(input).at(0));
    set(a, "Output", output);
    setBool(a, "OUTPUTEXCEEDANCE", true);
    ASSERT_EQ(run(a), 1);
    std::vector<KeloHandle> results = addFile(output);
    ASSERT_EQ(results.size(), 2u);
    KeloHandle curve = results[1];
    EXPECT_EQ(text(curve, "ChanName"), "exceedance");
    const int32_t rangeBins = 50;
    ASSERT_EQ(number(curve, "NumBursts"), 2);
    EXPECT_EQ(number(curve, "BurstPoints", 0), rangeBins + 1);
    EXPECT_EQ(number(curve, "BurstPoints", 1), rangeBins + 1);
    // Valleys counted up from the lowest level, then peaks counted down from
    // the highest: each burst ends having counted every cycle once.
    auto p = points(curve);
    ASSERT_EQ(p.size(), size_t(2 * (rangeBins + 1)));
    const float cycles = float(RepeatedHistoryCycles(kHistory).size());
    EXPECT_EQ(p[rangeBins].first, cycles);
    EXPECT_EQ(p.back().first, cycles);
    EXPECT_GT(p[rangeBins + 1].second, p.back().second) << "peaks from the top level down";
}

} // namespace
} // namespace fatigue_stack
