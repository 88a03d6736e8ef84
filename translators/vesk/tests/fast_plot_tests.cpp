// The fast plot: envelopes from record extremes, from values, and of bursts.
#include "quf_builder.h"
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quftest {
namespace {

using namespace qufbuild;

// Checks the envelope of a channel: OpenFastPlot takes a time window and a wanted number of
// columns and returns the number it will give, then GetScaledFastPlotBuffer fills two floats per
// column, the maximum before the minimum. Expected pairs come from a plain search over the source
// values. The fixture writes one file of 100000 values once and its tests only read it, while the
// burst and time axis tests build their own. A column without values carries a mark of all one
// bits, which is a NaN as a float and so has to be compared by its bits.
bool isEmptyMark(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits == 0xFFFFFFFFu;
}

// The range is half open and must not be empty, since both iterators are dereferenced.
// minmax_element gives the minimum first; the pair is turned round to match the order in the plot
// buffer.
std::pair<float, float> extremes(const std::vector<float>& v, size_t from, size_t to) {
    auto [lo, hi] = std::minmax_element(v.begin() + long(from), v.begin() + long(to));
    return {*hi, *lo};
}

class FastPlot : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        values = new std::vector<float>(100000);
        // A sine with a period of about 6283 values carries a 13-step sawtooth, so the extremes of
        // a column mostly lie inside it and not at its ends.
        for (size_t i = 0; i < values->size(); ++i)
            (*values)[i] = float(100.0 * std::sin(double(i) * 0.001) + double(i % 13));
        // Must come before the first call of path(), which dereferences it.
        directory = new TempDir;
        Quf w;
        ASSERT_EQ(w->create(path()), 1);
        w->AddLogicalChannel();
        w->PutChannelType(1);
        w->PutNoOfDimensions(2);
        w->PutNumberOfPoints(100000);
        // A rate of 2 puts the values 0.5 s apart: value i lies at i / 2 s, and the last, 99999,
        // at 49999.5 s, the window end used below.
        w->PutSampleRate(2.0f);
        w->PutBaseTime(0.0f);
        ASSERT_EQ(w->Put4ByteScaledBuffer(values->data(), 100000), 100000);
        w->close(0);
    }
    static void TearDownTestSuite() {
        delete directory;
        delete values;
    }
    static std::string path() { return (*directory / "plot.quf").string(); }
    static std::vector<float>* values;
    static TempDir* directory;
};
std::vector<float>* FastPlot::values = nullptr;
TempDir* FastPlot::directory = nullptr;

TEST_F(FastPlot, ColumnsOfWholeRecordsUseRecordExtremes) {
    Bytes before = readFile(path());
    Quf q;
    ASSERT_EQ(q->open(path()), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    // 100 columns would take 1000 values each, more than the 512 of a record, so there is a column
    // for each whole record instead: 100000 / 512 gives 195, with 160 values over. The buffer is
    // counted in floats, 2 * 195 = 390.
    ASSERT_EQ(q->OpenFastPlot(0.0f, 49999.5f, 100), 195);
    std::vector<float> pairs(390);
    ASSERT_EQ(q->GetScaledFastPlotBuffer(pairs.data(), 390), 1);
    for (size_t m = 0; m < 195; ++m) {
        // The last column also takes the values after the last whole record.
        auto [hi, lo] = extremes(*values, m * 512, m == 194 ? 100000 : m * 512 + 512);
        ASSERT_EQ(pairs[2 * m], hi) << m;
        ASSERT_EQ(pairs[2 * m + 1], lo) << m;
    }
    // A second plot uses the extremes it found, with the same answer.
    std::vector<float> again(390);
    ASSERT_EQ(q->GetScaledFastPlotBuffer(again.data(), 390), 1);
    EXPECT_EQ(again, pairs);
    q->CloseFastPlot();
    q->close(0);
    EXPECT_EQ(readFile(path()), before) << "plotting changed a file opened for reading";
    EXPECT_TRUE(q.messages.list.empty()) << q.messages.all();
}

TEST_F(FastPlot, NarrowColumnsUseTheValues) {
    Quf q;
    ASSERT_EQ(q->open(path()), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    // 1000 columns take 100 values each, less than a record, so the requested number is kept.
    ASSERT_EQ(q->OpenFastPlot(0.0f, 49999.5f, 1000), 1000);
    std::vector<float> pairs(2000);
    ASSERT_EQ(q->GetScaledFastPlotBuffer(pairs.data(), 2000), 1);
    for (size_t m = 0; m < 1000; ++m) {
        auto [hi, lo] = extremes(*values, m * 100, m * 100 + 100);
        ASSERT_EQ(pairs[2 * m], hi) << m;
        ASSERT_EQ(pairs[2 * m + 1], lo) << m;
    }
    // A window inside the channel.
    ASSERT_EQ(q->OpenFastPlot(1000.0f, 1099.5f, 10), 10);
    std::vector<float> window(20);
    ASSERT_EQ(q->GetScaledFastPlotBuffer(window.data(), 20), 1);
    auto [hi, lo] = extremes(*values, 2000, 2020);
    EXPECT_EQ(window[0], hi);
    EXPECT_EQ(window[1], lo);
}

TEST_F(FastPlot, RefusesWhatItCannotPlot) {
    Quf q;
    ASSERT_EQ(q->open(path()), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(q->OpenFastPlot(0.0f, 100.0f, 0), -1);
    float small[10];
    // The refused open leaves no plot to read from.
    EXPECT_EQ(q->GetScaledFastPlotBuffer(small, 10), 0) << "not open";
    ASSERT_EQ(q->OpenFastPlot(0.0f, 49999.5f, 100), 195);
    EXPECT_EQ(q->GetScaledFastPlotBuffer(small, 10), 0);
    EXPECT_TRUE(q.messages.contains("GetScaledFastPlotBuffer\n\nPassed in buffer is too "
                                    "small.\nBuffer size 10\nReqd Size 390"));

    TempDir other;
    for (int32_t bits : {800, 64}) {
        Quf w;
        ASSERT_EQ(w->create((other / "t.quf").string()), 1);
        w->AddLogicalChannel();
        w->PutChannelType(1);
        w->PutNoOfDimensions(2);
        w->PutNumberOfPoints(10);
        w->PutChannelBits(bits);
        EXPECT_EQ(w->OpenFastPlot(0.0f, 9.0f, 2), -1) << bits;
    }
}

TEST(FastPlotBursts, BurstsBeforeTheWindowAddNothing) {
    // Burst A at 0..4.5 s, burst B at 20..24.5 s (interval 0.5 s).
    std::vector<float> a(10), b(10);
    for (size_t i = 0; i < 10; ++i) {
        // Burst A lies far above B, whose values run from -20 to 61, so a single value of A
        // leaking into a column would show as its maximum.
        a[i] = 1000.0f + float(i);
        b[i] = float(i * i) - 20.0f;
    }
    SingleChannel c;
    c.list.mode = c.header.mode = 2;
    c.header.dims = {Dim{20, 0, 0.5f}, Dim{}};
    DataRecord ra;
    ra.mode = 2;
    ra.burst = true;
    ra.count = 10;
    ra.values = floats(a);
    // The copy keeps mode, burst flag and count. startIndex is a place in time, 40 * 0.5 s = 20 s,
    // while first counts stored values and goes on at 10 without a gap.
    DataRecord rb = ra;
    rb.first = 10;
    rb.startIndex = 40;
    rb.values = floats(b);
    c.records = {ra, rb};
    TempDir dir;
    c.build().write(dir / "b.quf");
    Quf q;
    ASSERT_EQ(q->open((dir / "b.quf").string()), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);

    // 20 s in 4 columns is 5 s each, so B falls wholly in the third one, pairs[4] and pairs[5].
    ASSERT_EQ(q->OpenFastPlot(10.0f, 30.0f, 4), 4);
    std::vector<float> pairs(8);
    ASSERT_EQ(q->GetScaledFastPlotBuffer(pairs.data(), 8), 1);
    auto [hi, lo] = extremes(b, 0, 10);
    EXPECT_EQ(pairs[4], hi);
    EXPECT_EQ(pairs[5], lo);
    for (size_t m : {0u, 1u, 3u})
        EXPECT_TRUE(isEmptyMark(pairs[2 * m])) << m;

    // A window that starts inside burst B skips its earlier values.
    ASSERT_EQ(q->OpenFastPlot(22.0f, 30.0f, 4), 4);
    ASSERT_EQ(q->GetScaledFastPlotBuffer(pairs.data(), 8), 1);
    std::tie(hi, lo) = extremes(b, 4, 8);
    EXPECT_EQ(pairs[0], hi);
    EXPECT_EQ(pairs[1], lo);
    std::tie(hi, lo) = extremes(b, 8, 10);
    EXPECT_EQ(pairs[2], hi);
    EXPECT_EQ(pairs[3], lo);
    EXPECT_TRUE(q.messages.list.empty()) << q.messages.all();
}

TEST(FastPlotTimeAxis, ATimeAxisThatIsNotANumberPlotsNothing) {
    // Values and rate are ordinary in both rounds; only the base time differs from a channel that
    // can be plotted.
    for (float base : {std::nanf(""), INFINITY}) {
        TempDir dir;
        std::string file = (dir / "nan.quf").string();
        {
            Quf w;
            ASSERT_EQ(w->create(file), 1);
            w->AddLogicalChannel();
            w->PutChannelType(1);
            w->PutNoOfDimensions(2);
            w->PutNumberOfPoints(1000);
            w->PutSampleRate(2.0f);
            w->PutBaseTime(base);
            std::vector<float> values(1000, 1.0f);
            ASSERT_EQ(w->Put4ByteScaledBuffer(values.data(), 1000), 1000);
            w->close(0);
        }
        Quf q;
        ASSERT_EQ(q->open(file), 1);
        ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
        EXPECT_EQ(q->OpenFastPlot(0.0f, 499.5f, 100), -1) << base;
    }
}

} // namespace
} // namespace quftest
