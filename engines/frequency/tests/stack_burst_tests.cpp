// Burst histories through every frequency analysis, and the autopower in
// decibels. A spectrum of a burst history averages the blocks of its first
// burst (a block never crosses a burst's end), so it must equal the spectrum
// of a plain channel holding that burst; filtering and resampling treat each
// burst as a record of its own.
#include "number_text.h"
#include "stack_fixture.h"

#include <cmath>
#include <string>

namespace {

using namespace morvath_test;

// Base time, number of points and pre-trigger length of each burst. The points add up to 6000 +
// 3000 + 5000 = 14000, the length of the signals made in SetUp; change one and the other must
// follow. The unequal lengths and pre-triggers let a mixed-up burst show.
const std::vector<Burst> kBursts{{1.0, 6000, 100}, {20.0, 3000, 0}, {40.0, 5000, 250}};

// Holds the same samples in two forms: burst channels X and Y with three bursts each, and six
// plain channels with one burst apiece. Tests run an analysis on both forms and compare the
// results.
class StackBursts : public StackRun {
  protected:
    void SetUp() override {
        // The base class must run first, since it creates the folder that Path places the files
        // in.
        StackRun::SetUp();
        x_ = EngineSignal(14000, 21);
        y_ = EngineSignal(14000, 22);
        // Y contains half of X plus independent noise and tones, so the two are related but not
        // identical. Rounding to float lets a file that keeps floats return exactly these values.
        for (std::size_t i = 0; i < y_.size(); ++i)
            y_[i] = double(float(0.5 * x_[i] + 0.25 * y_[i]));
        bursts_ = {WriteBurstChannel(Path("x.quf"), "X", x_, kBursts),
                   WriteBurstChannel(Path("y.quf"), "Y", y_, kBursts)};
        std::vector<InputSignal> plain;
        // The offset runs 0, 6000, 9000 and cuts the signals where WriteBurstChannel does. The
        // channels land in the order X0, Y0, X1, Y1, X2, Y2, so X of burst i is plain_[2 * i].
        for (std::size_t i = 0, at = 0; i < kBursts.size(); ++i) {
            const auto from = std::ptrdiff_t(at);
            const auto to = std::ptrdiff_t(at + std::size_t(kBursts[i].points));
            plain.push_back({"X", 1000.0, {x_.begin() + from, x_.begin() + to}});
            plain.push_back({"Y", 1000.0, {y_.begin() + from, y_.begin() + to}});
            at += std::size_t(kBursts[i].points);
        }
        plain_ = WriteInputs(Path("plain.quf"), plain);
    }

    // Runs one analysis over the burst channels and over the plain channels of
    // burst `burst`, and answers both results' channels.
    std::pair<std::vector<KeloHandle>, std::vector<KeloHandle>>
    RunBoth(const char* type, std::size_t inputs, void (*configure)(KeloHandle)) {
        // Taking handles from the front gives X for one input and X with Y for two. In plain_
        // these are the channels of the first burst.
        std::vector<KeloHandle> bursts(bursts_.begin(), bursts_.begin() + std::ptrdiff_t(inputs));
        std::vector<KeloHandle> plain(plain_.begin(), plain_.begin() + std::ptrdiff_t(inputs));
        KeloHandle a = NewAnalysis(type, bursts, Path("bursts.quf"));
        KeloHandle b = NewAnalysis(type, plain, Path("plain-out.quf"));
        // Both analyses get identical settings, so a difference in the results can only stem from
        // the form of the input. As a plain function pointer, configure accepts only lambdas
        // without captures.
        configure(a);
        configure(b);
        // These are EXPECT checks because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(RunQuiet(a), 1);
        EXPECT_EQ(RunQuiet(b), 1);
        return {AddFile(Path("bursts.quf")), AddFile(Path("plain-out.quf"))};
    }

    // Compares exactly, without a tolerance, since both runs should do the same arithmetic on the
    // same samples. A failed ASSERT leaves only this helper; the calling test carries on.
    static void ExpectSameValues(KeloHandle got, KeloHandle want, bool complex) {
        if (complex) {
            const auto g = ComplexValues(got), w = ComplexValues(want);
            ASSERT_EQ(g.size(), w.size());
            for (std::size_t k = 0; k < g.size(); ++k)
                ASSERT_EQ(g[k], w[k]) << k;
        } else {
            const auto g = RealValues(got), w = RealValues(want);
            ASSERT_EQ(g.size(), w.size());
            for (std::size_t k = 0; k < g.size(); ++k)
                ASSERT_EQ(g[k], w[k]) << k;
        }
    }

    std::vector<double> x_, y_;
    std::vector<KeloHandle> bursts_, plain_;
};

TEST_F(StackBursts, SpectraOfABurstHistoryAreThoseOfItsFirstBurst) {
    {
        SCOPED_TRACE("autopower");
        auto [got, want] = RunBoth("KELO::Analysis::AutoPower", 1, [](KeloHandle a) {
            Set(a, "Blocksize", 1024);
            Set(a, "Overlap", 50);
        });
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(want.size(), 1u);
        ExpectSameValues(got[0], want[0], false);
        EXPECT_EQ(Keyword(got[0], "APWR_Averages"), Keyword(want[0], "APWR_Averages"));
        // Ten blocks span 1024 + 9 * 512 = 5632 samples, or 5.632 s at 1000 Hz; an eleventh would
        // need 6144 of the burst's 6000. Blocks running on through all 14000 samples would give 26
        // blocks and 13.824 s.
        EXPECT_EQ(Keyword(got[0], "APWR_ElapsedTime"), "5.632"); // 10 blocks of 1024 by 512
    }
    {
        SCOPED_TRACE("fft");
        auto [got, want] = RunBoth("KELO::Analysis::fft", 1, [](KeloHandle) {});
        ASSERT_EQ(got.size(), 1u);
        ExpectSameValues(got[0], want[0], true);
        EXPECT_EQ(Double(got[0], "SampleRate"), Double(want[0], "SampleRate"));
    }
    {
        SCOPED_TRACE("frequency response");
        auto [got, want] = RunBoth("KELO::Analysis::FRF", 2, [](KeloHandle a) {
            Set(a, "Blocksize", 512);
            Set(a, "StoreAutoPwr", 1);
            Set(a, "StoreCoherence", 1);
            Set(a, "StoreFRF", 1);
        });
        ASSERT_EQ(got.size(), want.size());
        ASSERT_EQ(got.size(), 4u);
        // The frequency response comes last and is complex; the two autopowers and the coherence
        // before it are read as real values.
        for (std::size_t i = 0; i < got.size(); ++i)
            ExpectSameValues(got[i], want[i], i == 3);
    }
}

TEST_F(StackBursts, ResamplingTreatsEachBurstAsARecordOfItsOwn) {
    const double newRate = 1370.0;
    KeloHandle a = NewAnalysis("KELO::Analysis::Resample", {bursts_[0]}, Path("bursts.quf"));
    SetReal(a, "SampleRate", newRate);
    ASSERT_EQ(RunQuiet(a), 1);
    const auto got = AddFile(Path("bursts.quf"));
    ASSERT_EQ(got.size(), 1u);
    KeloHandle c = got[0];
    EXPECT_EQ(Text(c, "DataModeType"), "BRSHIS");
    EXPECT_EQ(Text(c, "ChanName"), "X.r");
    EXPECT_DOUBLE_EQ(Double(c, "SampleRate"), newRate);
    ASSERT_EQ(Long(c, "NumBursts"), 3);
    // The values of all bursts come back as one run, so the loop keeps its own offset and advances
    // it by the length of each resampled burst.
    const std::vector<double> v = RealValues(c);
    std::size_t at = 0;
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("burst " + std::to_string(i));
        const Burst& b = kBursts[std::size_t(i)];
        // The pre-trigger length is expected unchanged by the new rate: 100 stays 100 and is not
        // scaled to 137.
        EXPECT_EQ(Long(c, "BurstPreTriggerLength", i), b.preTrigger);
        EXPECT_NEAR(Double(c, "BurstBase", i), b.base, 1e-5);
        // The burst's plain channel resampled on its own.
        const std::string out = Path("plain" + std::to_string(i) + ".quf");
        KeloHandle p = NewAnalysis("KELO::Analysis::Resample", {plain_[2 * std::size_t(i)]}, out);
        SetReal(p, "SampleRate", newRate);
        ASSERT_EQ(RunQuiet(p), 1);
        const auto alone = AddFile(out);
        ASSERT_EQ(alone.size(), 1u);
        const std::vector<double> w = RealValues(alone[0]);
        const int32_t points = Long(c, "BurstPoints", i);
        ASSERT_EQ(std::size_t(points), w.size());
        for (std::size_t k = 0; k < w.size(); ++k)
            ASSERT_EQ(v[at + k], w[k]) << k;
        at += w.size();
    }
    // Nothing may follow the last burst's values.
    EXPECT_EQ(at, v.size());
}

TEST_F(StackBursts, AutoPowerInDecibelsAgainstAReference) {
    for (const char* units : {"Power", "Linear", "PSD"}) {
        SCOPED_TRACE(units);
        const std::string linearFile = Path(std::string("lin-") + units + ".quf");
        const std::string dbFile = Path(std::string("db-") + units + ".quf");
        // The first run leaves dBRef unset and supplies the linear values and plot limits from
        // which the expected decibels are computed.
        KeloHandle linear = NewAnalysis("KELO::Analysis::AutoPower", {plain_[0]}, linearFile);
        KeloHandle db = NewAnalysis("KELO::Analysis::AutoPower", {plain_[0]}, dbFile);
        for (KeloHandle a : {linear, db}) {
            Set(a, "Blocksize", 512);
            Set(a, "SpectralUnits", units);
        }
        SetReal(db, "dBRef", 2.0);
        ASSERT_EQ(RunQuiet(linear), 1);
        ASSERT_EQ(RunQuiet(db), 1);
        const auto l = AddFile(linearFile), d = AddFile(dbFile);
        ASSERT_EQ(l.size(), 1u);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(Text(Axis(d[0], 1), "AxisUnits"), "Decibels");
        EXPECT_EQ(Keyword(d[0], "APWR_dBRef"), "2.");
        EXPECT_EQ(Keyword(d[0], "APWR_dBRef^2"), "4.");
        // Amplitudes against the reference, powers against its square.
        const bool amplitude = std::string(units) == "Linear";
        // Both forms agree for matching values: an amplitude of 20 gives 20 log10(10) = 20, and
        // its power of 400 gives 10 log10(100) = 20. PSD counts as a power.
        const auto decibels = [amplitude](double v) {
            return amplitude ? 20.0 * std::log10(v / 2.0) : 10.0 * std::log10(v / 4.0);
        };
        // The plot limits are the linear run's powers of ten, in decibels.
        const std::string plot = Keyword(l[0], "PreferredPlot1");
        const std::size_t lower = plot.find("YLower="), upper = plot.find(",YUpper=");
        ASSERT_NE(lower, std::string::npos);
        ASSERT_NE(upper, std::string::npos);
        // The numbers 7 and 8 are the lengths of "YLower=" and ",YUpper=". From
        // "YLower=1.e-003,YUpper=10." this cuts out "1.e-003" and "10.", which stod reads as 0.001
        // and 10.
        const double low = std::stod(plot.substr(lower + 7, upper - lower - 7));
        const double high = std::stod(plot.substr(upper + 8));
        EXPECT_EQ(Keyword(d[0], "PreferredPlot1"),
                  "PLOT Chan1=[Pars.Chan], LogY=Off,YLower=" + morvath::RealText(decibels(low)) +
                      ",YUpper=" + morvath::RealText(decibels(high)));
        const std::vector<double> lv = RealValues(l[0]), dv = RealValues(d[0]);
        ASSERT_EQ(lv.size(), dv.size());
        for (std::size_t k = 0; k < lv.size(); ++k) {
            ASSERT_NEAR(dv[k], decibels(lv[k]), 1e-4) << k;
        }
    }
}

} // namespace
