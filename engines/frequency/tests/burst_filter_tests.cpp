// Burst channels through the filter analysis. A burst is a record of its own:
// a burst channel and its bursts written as plain channels go through one run,
// and each burst of the result must be what the plain channel of its values
// gave, forwards and with zero phase, with the input's bursts kept.
#include "stack_fixture.h"

#include <algorithm>

namespace {

using namespace morvath_test;

// Different lengths; the first fills one of the engine's read blocks exactly,
// the last takes two.
const std::vector<Burst> kThreeBursts{{1.0, 8192, 100}, {20.0, 3000, 0}, {40.0, 10000, 250}};

std::vector<double> Reversed(std::vector<double> x) {
    std::reverse(x.begin(), x.end());
    return x;
}

class BurstFilter : public StackRun {
  protected:
    // The design's coefficients, left on the analysis object by the run.
    static std::vector<double> Coefficients(KeloHandle a, const char* key) {
        std::vector<double> c;
        for (int32_t i = 0; i <= 4; ++i)
            c.push_back(Double(a, key, i));
        return c;
    }
};

TEST_F(BurstFilter, EachBurstIsFilteredAsAChannelOfItsOwn) {
    const std::vector<double> x = EngineSignal(21192, 11);
    std::vector<InputSignal> plain;
    for (std::size_t i = 0, at = 0; i < kThreeBursts.size(); ++i) {
        const auto from = x.begin() + std::ptrdiff_t(at);
        plain.push_back({"B" + std::to_string(i), 1000.0,
                         std::vector<double>(from, from + kThreeBursts[i].points)});
        at += std::size_t(kThreeBursts[i].points);
    }
    std::vector<KeloHandle> inputs{
        WriteBurstChannel(Path("three.quf"), "Bursts", x, kThreeBursts),
        // One burst becomes a plain history; it holds the first burst's values.
        WriteBurstChannel(Path("one.quf"), "Single", x, {kThreeBursts[0]})};
    for (KeloHandle c : WriteInputs(Path("plain.quf"), plain))
        inputs.push_back(c);
    ASSERT_EQ(inputs.size(), 5u);

    for (int32_t zeroPhase : {0, 1}) {
        SCOPED_TRACE(zeroPhase ? "zero phase" : "forward");
        const std::string out = Path(zeroPhase ? "zero.quf" : "forward.quf");
        KeloHandle a = NewAnalysis("KELO::Analysis::Filter", inputs, out);
        Set(a, "FilterType", "Butterworth");
        Set(a, "PassType", "Low Pass");
        Set(a, "Order", 4);
        ASSERT_EQ(keloObjectSetDouble(a, "Cutoff1", nullptr, -1, 0.1), 1);
        Set(a, "ZeroPhase", zeroPhase);
        ::testing::internal::CaptureStderr();
        const int result = Run(a);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(result, 1);
        const std::vector<KeloHandle> output = AddFile(out);
        ASSERT_EQ(output.size(), 5u);

        const std::string suffix = zeroPhase ? ".f.f" : ".f";
        KeloHandle c = output[0];
        EXPECT_EQ(Text(c, "DataModeType"), "BRSHIS");
        EXPECT_EQ(Text(c, "ChanName"), "Bursts" + suffix);
        ASSERT_EQ(Long(c, "NumBursts"), 3);
        for (int32_t i = 0; i < 3; ++i) {
            const Burst& b = kThreeBursts[std::size_t(i)];
            EXPECT_EQ(Long(c, "BurstPoints", i), b.points) << i;
            EXPECT_EQ(Long(c, "BurstPreTriggerLength", i), b.preTrigger) << i;
            // The file keeps a burst's start as a scan count: the base is
            // the input's as read, near the one written.
            EXPECT_EQ(Double(c, "BurstBase", i), Double(inputs[0], "BurstBase", i)) << i;
            EXPECT_NEAR(Double(c, "BurstBase", i), b.base, 1e-5) << i;
        }
        KeloHandle single = output[1];
        EXPECT_EQ(Text(single, "DataModeType"), "TIMHIS");
        EXPECT_EQ(Text(single, "ChanName"), "Single" + suffix);

        // The plain channels' results are the reference, and they in turn
        // must be the difference equation run forwards (and backwards over
        // the forward result as the file keeps it, in floats).
        const std::vector<double> b = Coefficients(a, "MovingAvgCoeff");
        const std::vector<double> ar = Coefficients(a, "AutoRegressiveCoeff");
        const std::vector<double> v = RealValues(c);
        ASSERT_EQ(v.size(), x.size());
        const std::vector<double> first = RealValues(single);
        ASSERT_EQ(first.size(), std::size_t(kThreeBursts[0].points));
        for (std::size_t i = 0, at = 0; i < plain.size(); ++i) {
            SCOPED_TRACE("burst " + std::to_string(i));
            EXPECT_EQ(Text(output[2 + i], "ChanName"), plain[i].name + suffix);
            const std::vector<double> alone = RealValues(output[2 + i]);
            std::vector<double> expected = DirectForm(b, ar, plain[i].values);
            if (zeroPhase) {
                for (double& e : expected)
                    e = double(float(e));
                expected = Reversed(DirectForm(b, ar, Reversed(expected)));
            }
            ASSERT_EQ(alone.size(), plain[i].values.size());
            for (std::size_t k = 0; k < alone.size(); ++k) {
                ASSERT_NEAR(alone[k], expected[k], 2e-6) << k;
                ASSERT_EQ(v[at + k], alone[k]) << at + k;
                if (i == 0) {
                    ASSERT_EQ(first[k], alone[k]) << k;
                }
            }
            at += alone.size();
        }
    }
}

} // namespace
