/*
 * Checks how the Tormex trace functions cut channels into blocks of points and hand them to a
 * kernel draw object. A test writes float samples to a history file, opens its first channel and
 * passes channel and sink to a draw function. The sink's Perl Draw unpacks the doubles it was
 * given and keeps one text line per call, which blocks() parses back for the expectations.
 */
#include <sstream>
#include <vector>

#include "tormex_test.h"

using namespace tormex_test;

namespace {

// Points in a full block. A point is an x and a y, so a full block hands over 2 * 100000 = 200000
// doubles.
constexpr int kBlock = 100000;

// A kernel draw object that keeps, per "Draw", the count of doubles handed
// over, "DataSize", and the first values.
const char* kSinkClass = R"PERL(
package KELO::TestDrawSink;
use KELO::Class;
KELO::Class::declare('KELO::TestDrawSink', type => 'TestDrawSink', properties => [
    Data     => { Type => 'STRING', Default => '' },
    DataSize => { Type => 'LONG',   Default => 0 },
    Blocks   => { Type => 'STRING', Order => 'COLLECTION' },
]) unless KELO::Class::get('KELO::TestDrawSink');
sub Draw {
    my ($self) = @_;
    my @d = unpack 'd<*', $self->{_values}{Data};
    my $last = $#d < 19 ? $#d : 19;
    push @{ $self->{_values}{Blocks} }, join ' ', scalar(@d), $self->{_values}{DataSize}, @d[0 .. $last];
    return $self->_done(1);
}
1;
)PERL";

struct Block {
    int doubles = 0, dataSize = 0;
    // At most 20 values, the limit set by the sink's Draw; that just holds two bar boxes of five
    // points.
    std::vector<double> first;
};

class Traces : public ::testing::Test {
  protected:
    // The class has to exist in the kernel before an object of it can be made. The script runs
    // again for the next test, and its unless guard then skips the declaration.
    void SetUp() override {
        ASSERT_EQ(keloObjectRunPerl(kelo_stack::root(), kSinkClass), 1);
        sink_ = keloObjectNew(kelo_stack::root(), "KELO::TestDrawSink");
        ASSERT_NE(sink_, 0u);
    }
    void TearDown() override {
        keloObjectDelete(sink_);
        for (KeloHandle l : lists_)
            keloObjectDelete(l);
    }
    // The first channel of a new Quf file holding the values at 1000 samples a second.
    KeloHandle channel(const std::string& name, const std::vector<float>& values) {
        const std::string file = scratch("") + name + ".quf";
        std::remove(file.c_str());
        EXPECT_TRUE(kelo_stack::writeHistoryFile(file, name, 1000, values, 65536));
        keloObjectCallSub(kelo_stack::root(), "CloseOutputFiles");
        KeloHandle list = 0;
        KeloHandle c = kelo_stack::firstChannel(file, list);
        lists_.push_back(list);
        EXPECT_NE(c, 0u);
        return c;
    }
    std::vector<Block> blocks() {
        std::vector<Block> out;
        int32_t n = 0;
        keloObjectGetSize(sink_, "Blocks", nullptr, -1, &n);
        for (int32_t i = 0; i < n; ++i) {
            std::istringstream line(kelo_stack::text(sink_, "Blocks", i, kelo_stack::ignore));
            Block b;
            // Same order as the join in Draw: count, DataSize, then values up to the end of the
            // line. Perl prints 15 significant digits, so fractional times are compared with a
            // tolerance.
            line >> b.doubles >> b.dataSize;
            for (double v; line >> v;)
                b.first.push_back(v);
            out.push_back(b);
        }
        return out;
    }
    KeloHandle sink_ = 0;
    std::vector<KeloHandle> lists_;
};

std::vector<float> ramp(int n) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = float(i % 1000);
    return v;
}

// 240000 points give samples 0 to 99999, 99999 to 199998 and 199998 to 239999. The last block thus
// has 40002 points, the two extra ones coming from the two overlaps.
TEST_F(Traces, TimeTraceBlocksOverlapByOnePoint) {
    const KeloHandle c = channel("yt", ramp(kBlock * 24 / 10));
    ASSERT_EQ(_CDrawYTTrace(errorObject(), sink_, c, 1), 1);
    const std::vector<Block> b = blocks();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].dataSize, 2 * kBlock);
    EXPECT_EQ(b[1].dataSize, 2 * kBlock);
    EXPECT_EQ(b[2].dataSize, 2 * (kBlock * 4 / 10 + 2));
    EXPECT_EQ(b[0].doubles, b[0].dataSize);
    EXPECT_NEAR(b[0].first[0], 0, 1e-9);
    EXPECT_NEAR(b[1].first[0], 99.999, 1e-6);
    EXPECT_NEAR(b[2].first[0], 199.998, 1e-6);
    // The value of the repeated point: sample 99999 is 999.
    EXPECT_EQ(b[1].first[1], 999);
}

TEST_F(Traces, BarsAreClosedBoxesAndDoNotJoin) {
    const KeloHandle c = channel("bars", {1.5f, -2.0f});
    ASSERT_EQ(_CDrawYTBars(errorObject(), sink_, c, 1), 1);
    const std::vector<Block> b = blocks();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].dataSize, 20);
    // Half the sample interval of 0.001 s: a bar is centred on its sample time, so the first
    // starts at -h and the second at h.
    const double h = 0.0005;
    const std::vector<double> expected = {-h, 0, -h, 1.5, h,         1.5, h,         0, -h, 0,
                                          h,  0, h,  -2,  0.001 + h, -2,  0.001 + h, 0, h,  0};
    ASSERT_EQ(b[0].first.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(b[0].first[i], expected[i], 1e-12) << i;
}

TEST_F(Traces, XYTraceReadsBothChannelsInStep) {
    const int n = kBlock * 24 / 10;
    std::vector<float> x = ramp(n), y(n);
    // The periods 1000 and 977 differ, so channels read out of step would show: scan 99999 must
    // pair 999 with -345.
    for (int i = 0; i < n; ++i)
        y[i] = float(-i % 977);
    const KeloHandle cx = channel("x", x), cy = channel("y", y);
    ASSERT_EQ(_CDrawXYTrace(errorObject(), sink_, cx, cy, 1, 1), 1);
    const std::vector<Block> b = blocks();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].dataSize, 2 * kBlock);
    EXPECT_EQ(b[2].dataSize, 2 * (kBlock * 4 / 10 + 2));
    // The second block starts at scan B - 1.
    EXPECT_EQ(b[1].first[0], x[kBlock - 1]);
    EXPECT_EQ(b[1].first[1], y[kBlock - 1]);
}

TEST_F(Traces, ShorterChannelEndsTheXYBurst) {
    const KeloHandle cx = channel("long", ramp(1000)), cy = channel("short", ramp(500));
    ASSERT_EQ(_CDrawXYTrace(errorObject(), sink_, cx, cy, 1, 1), 1);
    const std::vector<Block> b = blocks();
    ASSERT_EQ(b.size(), 1u);
    // 500 common scans of two doubles; the rest of the long channel is dropped.
    EXPECT_EQ(b[0].dataSize, 1000);
}

TEST_F(Traces, ColumnsOutsideThePointAreRefused) {
    const KeloHandle c = channel("one", ramp(10));
    const std::string out = messagesOf([&] {
        // Columns count from 1 and this channel has one, so 2 and 0 both lie outside.
        EXPECT_EQ(_CDrawYTTrace(errorObject(), sink_, c, 2), 0);
        EXPECT_EQ(_CDrawYTBars(errorObject(), sink_, c, 0), 0);
        EXPECT_EQ(_CDrawXYTrace(errorObject(), sink_, c, c, 1, 2), 0);
    });
    EXPECT_NE(out.find("In _CDrawXTTrace. Sanity checks failed."), std::string::npos) << out;
    EXPECT_NE(out.find("In _CDrawXYTrace. Sanity checks failed."), std::string::npos) << out;
    EXPECT_TRUE(blocks().empty());
}

TEST_F(Traces, AStopEndsWithoutAMessage) {
    const KeloHandle c = channel("stop", ramp(kBlock * 2));
    ASSERT_EQ(keloObjectSetLong(kelo_stack::root(), "WinCancelFlag", nullptr, -1, 1), 1);
    const std::string out =
        messagesOf([&] { EXPECT_EQ(_CDrawYTTrace(errorObject(), sink_, c, 1), 0); });
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    // The flag was set before the call, yet one block arrives: the stop takes effect only after a
    // block was drawn.
    EXPECT_EQ(blocks().size(), 1u);
}

TEST_F(Traces, AnErrorObjectWithoutRootIsRefused) {
    const KeloHandle c = channel("noroot", ramp(10));
    // A handle that names no object of the kernel has no root to make progress on.
    EXPECT_EQ(_CDrawYTTrace(sink_ + 100000, sink_, c, 1), 0);
    EXPECT_TRUE(blocks().empty());
}

} // namespace
