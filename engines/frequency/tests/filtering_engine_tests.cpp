#include "butterworth_filter.h"
#include "codes.h"
#include "filtering_engine.h"
#include "backward_spool_writer.h"
#include "memory_channels.h"
#include "spooled_time_history.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>

namespace {

using namespace morvath;
using morvath_test::MemoryChannel;
using morvath_test::MemoryWriter;

std::vector<double> Signal(std::size_t n) {
    std::vector<double> x(n);
    for (std::size_t j = 0; j < n; ++j)
        x[j] = std::sin(0.01 * j) + 0.5 * std::sin(0.9 * j);
    return x;
}

TEST(FilteringEngine, ForwardPassBlocksKeywordsAndLength) {
    MemoryChannel input(Signal(20000), 1000.0);
    input.SetName("Accel1");
    input.baseTime_ = 12.5;
    FilterDesign design(kButterworth, kBandPass, 2, 0.1, 0.3, 0);
    ASSERT_TRUE(design.Design());
    FilteringEngine engine(input, design);
    MemoryWriter writer;
    ASSERT_TRUE(engine.Run(writer));
    const auto& out = writer.channels.at(0);
    EXPECT_EQ(out.type, "TIMHIS");
    EXPECT_EQ(out.name, "Accel1.f");
    EXPECT_EQ(out.xStart, 12.5);
    EXPECT_EQ(out.sampleRate, 1000.0);
    EXPECT_EQ(out.headerPoints, 20000);
    EXPECT_EQ(out.data.size(), 20000u);
    EXPECT_EQ(out.blockSizes, (std::vector<uint32_t>{8192, 8192, 3616}));
    EXPECT_EQ(out.Keyword("FILT_FiltType"), "Butterworth");
    EXPECT_EQ(out.Keyword("FILT_PassType"), "BandPass");
    EXPECT_EQ(out.Keyword("FILT_Order"), "2");
    EXPECT_EQ(out.Keyword("FILT_WinType"), "<missing>");
    EXPECT_EQ(out.Keyword("FILT_Cutoff1"), "0.1");
    // A cutoff is a fraction of Nyquist: 0.1 at 1000 samples/s is 50 Hz.
    EXPECT_EQ(out.Keyword("FILT_Cutoff1_Hz"), "50.");
    EXPECT_EQ(out.Keyword("FILT_Cutoff2_Hz"), "150.");
}

TEST(FilteringEngine, FirKeywordsAndSameLength) {
    MemoryChannel input(Signal(1001), 200.0);
    FilterDesign design(kFir, kLowPass, 4, 0.5, 0.0, kHanning);
    ASSERT_TRUE(design.Design());
    FilteringEngine engine(input, design);
    MemoryWriter writer;
    ASSERT_TRUE(engine.Run(writer));
    const auto& out = writer.channels[0];
    EXPECT_EQ(out.data.size(), 1001u);
    EXPECT_EQ(out.Keyword("FILT_WinType"), "Hanning");
    EXPECT_EQ(out.Keyword("FILT_Cutoff2"), "<missing>");
    EXPECT_EQ(out.Keyword("FILT_FiltType"), "FIR");
}

TEST(FilteringEngine, ZeroRateFailsBeforeData) {
    MemoryChannel input(Signal(100), 0.0);
    FilterDesign design(kButterworth, kLowPass, 2, 0.1, 0.0, 0);
    ASSERT_TRUE(design.Design());
    FilteringEngine engine(input, design);
    MemoryWriter writer;
    EXPECT_FALSE(engine.Run(writer));
    EXPECT_TRUE(writer.channels[0].data.empty());
}

TEST(FilteringEngine, StopEndsThePass) {
    MemoryChannel input(Signal(20000), 1000.0);
    FilterDesign design(kButterworth, kLowPass, 2, 0.1, 0.0, 0);
    ASSERT_TRUE(design.Design());
    FilteringEngine engine(input, design);
    engine.SetProgressCallback([](double) { return 0; });
    MemoryWriter writer;
    EXPECT_FALSE(engine.Run(writer));
    EXPECT_EQ(writer.channels[0].data.size(), 8192u);
}

TEST(FilteringEngine, BackwardPassPrefillsThenWritesFromTheEnd) {
    // The forward result, reopened as a channel, is filtered backwards.
    MemoryChannel input(Signal(20000), 1000.0);
    input.SetName("Accel1");
    FilterDesign design(kButterworth, kLowPass, 2, 0.1, 0.0, 0);
    ASSERT_TRUE(design.Design());
    MemoryWriter temporary;
    FilteringEngine forward(input, design);
    ASSERT_TRUE(forward.Run(temporary));
    MemoryChannel reopened(temporary.channels[0].data, 1000.0);
    reopened.SetName(temporary.channels[0].name);
    FilteringEngine backward(reopened, design);
    MemoryWriter output;
    ASSERT_TRUE(backward.RunBackward(output));
    const auto& out = output.channels[0];
    EXPECT_EQ(out.name, "Accel1.f.f");
    EXPECT_EQ(out.blockSizes, (std::vector<uint32_t>{3616, 8192, 8192, 8192, 8192, 3616}));
    EXPECT_EQ(out.data.size(), 20000u);
    // The range covers the filtered values only, not the placeholder zeros.
    double lo = out.data[0], hi = out.data[0];
    for (double v : out.data) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(out.minValue, lo);
    EXPECT_EQ(out.maxValue, hi);
}

// Zero phase as the export runs it: forward into a spooled history, backward
// from it through the spool writer into the output.
bool ZeroPhaseThroughSpool(TimeHistoryData& input, FilterDesign& design, MemoryWriter& output,
                           std::size_t blockPoints = SpooledTimeHistory::kBlockPoints) {
    SpooledTimeHistory forward(morvath_test::NewScratchFile(), blockPoints);
    if (!FilteringEngine(input, design).Run(forward.Writer()))
        return false;
    BackwardSpoolWriter spool(output, forward);
    return FilteringEngine(forward, design).RunBackward(spool);
}

// Zero phase with the forward result in memory, as a data file of floats
// would give it back, and the result as the output file keeps it (floats):
// what the spooled passes must give.
morvath_test::WrittenChannel ZeroPhaseInMemory(TimeHistoryData& input, FilterDesign& design,
                                               const std::vector<int32_t>& bursts) {
    MemoryWriter temporary;
    EXPECT_TRUE(FilteringEngine(input, design).Run(temporary));
    const auto& file = temporary.channels.at(0);
    std::vector<double> stored;
    for (double v : file.data)
        stored.push_back(static_cast<float>(v));
    MemoryChannel reopened(stored, file.sampleRate, bursts);
    reopened.SetName(file.name);
    reopened.SetLabel(file.yLabel);
    reopened.SetUnits(file.yUnits);
    reopened.baseTime_ = file.xStart;
    reopened.hasUserRange_ = file.userRange;
    reopened.userMin_ = file.userMin;
    reopened.userMax_ = file.userMax;
    MemoryWriter output;
    EXPECT_TRUE(FilteringEngine(reopened, design).RunBackward(output));
    morvath_test::WrittenChannel result = output.channels.at(0);
    for (double& v : result.data)
        v = static_cast<float>(v);
    // The range of the values as stored.
    result.minValue = *std::min_element(result.data.begin(), result.data.end());
    result.maxValue = *std::max_element(result.data.begin(), result.data.end());
    return result;
}

// The spooled passes give the in-memory result bit for bit, with the same
// name, time scale, axis texts, user range, keywords and bursts, whatever the
// record's length against the pass's blocks of 8192 and the spool's blocks
// (a record of 1 and of 2 points, block edges, bursts across spool blocks).
TEST(FilteringEngine, SpooledZeroPhaseEqualsTheInMemoryResult) {
    const struct {
        std::size_t points;
        std::vector<int32_t> bursts;
    } records[] = {{1, {}},         {2, {}},
                   {8191, {}},      {8192, {}},
                   {8193, {}},      {20000, {}},
                   {3 * 8192, {}},  {20000, {12000, 8000}},
                   {21199, {8192, 3000, 10000, 7}}, {30001, {1, 16383, 13617}}};
    FilterDesign design(kButterworth, kLowPass, 4, 0.1, 0.0, 0);
    ASSERT_TRUE(design.Design());
    for (const auto& record : records)
        for (std::size_t blockPoints : {std::size_t(1000), std::size_t(8192), std::size_t(8193),
                                        SpooledTimeHistory::kBlockPoints}) {
            SCOPED_TRACE(std::to_string(record.points) + " points, " +
                         std::to_string(record.bursts.size()) + " bursts, spool blocks of " +
                         std::to_string(blockPoints));
            // A channel is read once: each run gets its own.
            auto input = [&] {
                auto c = std::make_unique<MemoryChannel>(Signal(record.points), 1250.0,
                                                         record.bursts);
                c->SetName("Accel1");
                c->SetLabel("Accel");
                c->SetUnits("g");
                c->baseTime_ = 12.5;
                c->hasUserRange_ = true;
                c->userMin_ = -3.0;
                c->userMax_ = 4.0;
                return c;
            };
            const auto want = ZeroPhaseInMemory(*input(), design, record.bursts);
            MemoryWriter output;
            ASSERT_TRUE(ZeroPhaseThroughSpool(*input(), design, output, blockPoints));
            const auto& got = output.channels.at(0);
            EXPECT_EQ(got.name, "Accel1.f.f");
            EXPECT_EQ(got.data, want.data);
            EXPECT_EQ(got.type, want.type);
            EXPECT_EQ(got.burstPoints, want.burstPoints);
            EXPECT_EQ(got.keywords, want.keywords);
            EXPECT_EQ(got.sampleRate, want.sampleRate);
            EXPECT_EQ(got.xStart, 12.5);
            EXPECT_EQ(got.yLabel, "Accel");
            EXPECT_EQ(got.yUnits, "g");
            EXPECT_TRUE(got.userRange);
            EXPECT_EQ(got.userMin, -3.0);
            EXPECT_EQ(got.userMax, 4.0);
            EXPECT_EQ(got.minValue, want.minValue);
            EXPECT_EQ(got.maxValue, want.maxValue);
            EXPECT_TRUE(got.finished);
        }
}

// A scratch file that cannot take the forward result, or give it back, fails
// the pass and says why, instead of passing zeros off as the signal.
TEST(FilteringEngine, SpoolFailuresEndThePassWithTheirCause) {
    FilterDesign design(kButterworth, kLowPass, 4, 0.1, 0.0, 0);
    ASSERT_TRUE(design.Design());
    {
        // A disk that fills after it took the room asked for (writes to
        // /dev/full fail with ENOSPC).
        SpooledTimeHistory forward(::open("/dev/full", O_RDWR | O_CLOEXEC));
        MemoryChannel input(Signal(20000), 1000.0);
        EXPECT_FALSE(FilteringEngine(input, design).Run(forward.Writer()));
        EXPECT_EQ(forward.Error(), ENOSPC);
        EXPECT_TRUE(forward.ErrorWasWrite());
    }
    {
        // A file that takes the forward result but cannot be read back.
        const std::string folder = std::filesystem::temp_directory_path().string();
        const int file = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        SpooledTimeHistory forward(file, 4096);
        MemoryChannel input(Signal(20000), 1000.0);
        ASSERT_TRUE(FilteringEngine(input, design).Run(forward.Writer()));
        MemoryWriter output;
        BackwardSpoolWriter spool(output, forward);
        EXPECT_FALSE(FilteringEngine(forward, design).RunBackward(spool));
        EXPECT_EQ(forward.Error(), EBADF);
        EXPECT_FALSE(forward.ErrorWasWrite());
        EXPECT_FALSE(output.channels.at(0).finished);
        EXPECT_TRUE(output.channels.at(0).data.empty()) << "no value reached the output";
    }
}

// Burst data: every burst is a record of its own, filtered as if it were the
// whole channel. The first burst fills a read block exactly, so only the burst
// layout tells the engine where it ends.
const std::vector<int32_t> kThreeBursts{8192, 3000, 10000};

std::vector<double> Slice(const std::vector<double>& x, std::size_t from, std::size_t n) {
    return std::vector<double>(x.begin() + std::ptrdiff_t(from),
                               x.begin() + std::ptrdiff_t(from + n));
}

// The plain channel's result for one burst's values: forward, or forward into
// a spooled history and backward from it (zero phase).
std::vector<double> FilteredAlone(const std::vector<double>& x, FilterDesign& design,
                                  bool zeroPhase) {
    MemoryChannel input(x, 1000.0);
    MemoryWriter output;
    if (!zeroPhase) {
        EXPECT_TRUE(FilteringEngine(input, design).Run(output));
        return output.channels.at(0).data;
    }
    SpooledTimeHistory forward(morvath_test::NewScratchFile());
    EXPECT_TRUE(FilteringEngine(input, design).Run(forward.Writer()));
    EXPECT_TRUE(FilteringEngine(forward, design).RunBackward(output));
    return output.channels.at(0).data;
}

std::vector<double> EachBurstAlone(const std::vector<double>& x, const std::vector<int32_t>& bursts,
                                   FilterDesign& design, bool zeroPhase) {
    std::vector<double> y;
    std::size_t at = 0;
    for (int32_t n : bursts) {
        const std::vector<double> b =
            FilteredAlone(Slice(x, at, std::size_t(n)), design, zeroPhase);
        y.insert(y.end(), b.begin(), b.end());
        at += std::size_t(n);
    }
    return y;
}

TEST(FilteringEngine, ForwardPassStartsEachBurstFromRest) {
    const std::vector<double> x = Signal(21192);
    // The FIR's delay tail must close each burst, the recursive filter's state
    // must not run into the next one.
    FilterDesign butterworth(kButterworth, kLowPass, 4, 0.1, 0.0, 0);
    FilterDesign fir(kFir, kLowPass, 20, 0.3, 0.0, kHanning);
    for (FilterDesign* design : {&butterworth, &fir}) {
        SCOPED_TRACE(design == &fir ? "FIR" : "Butterworth");
        ASSERT_TRUE(design->Design());
        MemoryChannel input(x, 1000.0, kThreeBursts);
        MemoryWriter output;
        ASSERT_TRUE(FilteringEngine(input, *design).Run(output));
        const auto& out = output.channels.at(0);
        EXPECT_EQ(out.type, "BRSHIS");
        EXPECT_EQ(out.burstPoints, kThreeBursts);
        EXPECT_EQ(out.data, EachBurstAlone(x, kThreeBursts, *design, false));
    }
}

TEST(FilteringEngine, ZeroPhaseFiltersEachBurstForwardsAndBackwards) {
    const std::vector<double> x = Signal(21192);
    FilterDesign design(kButterworth, kLowPass, 4, 0.1, 0.0, 0);
    ASSERT_TRUE(design.Design());
    // Three bursts, and one burst given as such to the backward pass (the
    // forward pass writes a single burst as a plain history).
    for (const std::vector<int32_t>& bursts : {kThreeBursts, std::vector<int32_t>{21192}}) {
        SCOPED_TRACE(bursts.size());
        MemoryChannel input(x, 1000.0, bursts);
        input.SetName("Accel1");
        MemoryWriter temporary;
        ASSERT_TRUE(FilteringEngine(input, design).Run(temporary));
        MemoryChannel reopened(temporary.channels[0].data, 1000.0, bursts);
        reopened.SetName(temporary.channels[0].name);
        MemoryWriter output;
        ASSERT_TRUE(FilteringEngine(reopened, design).RunBackward(output));
        const auto& out = output.channels.at(0);
        EXPECT_EQ(out.name, "Accel1.f.f");
        EXPECT_EQ(out.type, bursts.size() > 1 ? "BRSHIS" : "TIMHIS");
        EXPECT_EQ(out.burstPoints, bursts.size() > 1 ? bursts : std::vector<int32_t>{});
        EXPECT_EQ(out.data, EachBurstAlone(x, bursts, design, true));
    }
}

TEST(FilteringEngine, BackwardPassFailsWhereItCannotReachEveryPoint) {
    // Bursts that cover 19000 of 20000 points: the rest would stay zeros.
    MemoryChannel input(Signal(20000), 1000.0, {12000, 7000});
    FilterDesign design(kButterworth, kLowPass, 2, 0.1, 0.0, 0);
    ASSERT_TRUE(design.Design());
    MemoryWriter output;
    EXPECT_FALSE(FilteringEngine(input, design).RunBackward(output));
    EXPECT_FALSE(output.channels.at(0).finished);
}

} // namespace
