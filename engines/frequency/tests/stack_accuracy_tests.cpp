// Results that must be right to the last digit the file keeps, through the
// whole stack: resampling at ratios whose output positions fall just below a
// whole input sample, and Butterworth filters at low cutoffs.
#include "resampling_reference.h"
#include "stack_fixture.h"

#include <string>

namespace {

using namespace morvath_test;

class StackAccuracy : public StackRun {};

TEST_F(StackAccuracy, ResampledOutputsSitAtTheirExactPositions) {
    const std::vector<double> x = EngineSignal(20011, 5);
    auto in = WriteInputs(Path("in.quf"), {{"Noise", 1000.0, x}});
    for (uint64_t to : {1370u, 60u}) {
        SCOPED_TRACE(to);
        const std::string out = Path("res" + std::to_string(to) + ".quf");
        KeloHandle a = NewAnalysis("KELO::Analysis::Resample", in, out);
        SetReal(a, "SampleRate", double(to));
        ASSERT_EQ(RunQuiet(a), 1);
        auto result = AddFile(out);
        ASSERT_EQ(result.size(), 1u);
        const std::vector<double> got = RealValues(result[0]);
        const std::vector<double> want = ResampledReference(x, 1000, to);
        ASSERT_EQ(got.size(), want.size());
        std::size_t wrong = 0;
        for (std::size_t k = 0; k < got.size(); ++k)
            wrong += std::abs(got[k] - want[k]) > 2e-6; // the file keeps floats
        EXPECT_EQ(wrong, 0u) << "of " << got.size();
    }
}

// A constant through a narrow low-pass comes out unchanged once the filter
// has settled: forwards at the end of the channel, with zero phase in the
// middle of it.
TEST_F(StackAccuracy, NarrowButterworthKeepsUnitGain) {
    const std::vector<double> ones(200000, 1.0);
    auto in = WriteInputs(Path("in.quf"), {{"Ones", 1000.0, ones}});
    const struct {
        int32_t order;
        double cutoff;
        int32_t zeroPhase;
    } cases[] = {{8, 0.01, 0}, {8, 0.005, 0}, {6, 0.002, 1}, {10, 0.001, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("order " + std::to_string(c.order) + " at " + std::to_string(c.cutoff) +
                     (c.zeroPhase ? " zero phase" : ""));
        const std::string out = Path("filt.quf");
        KeloHandle a = NewAnalysis("KELO::Analysis::Filter", in, out);
        Set(a, "FilterType", "Butterworth");
        Set(a, "PassType", "Low Pass");
        Set(a, "Order", c.order);
        SetReal(a, "Cutoff1", c.cutoff);
        Set(a, "ZeroPhase", c.zeroPhase);
        ASSERT_EQ(RunQuiet(a), 1);
        auto result = AddFile(out);
        ASSERT_EQ(result.size(), 1u);
        const std::vector<double> y = RealValues(result[0]);
        ASSERT_EQ(y.size(), ones.size());
        const double settled = c.zeroPhase ? y[y.size() / 2] : y.back();
        EXPECT_NEAR(settled, 1.0, 1e-6);
        // The coefficient lists still hold the whole transfer function.
        EXPECT_EQ(Double(a, "AutoRegressiveCoeff", 0), 1.0);
        EXPECT_TRUE(Has(a, "MovingAvgCoeff"));
        std::filesystem::remove(out);
    }
}

} // namespace
