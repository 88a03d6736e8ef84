// Bursts: the burst table read from a chain, and bursts added by the writer.
#include "quf_builder.h"
#include "test_support.h"

namespace quftest {
namespace {

using namespace qufbuild;

// Checks bursts in both directions: one test builds a file record by record and reads its burst
// table, the others add bursts through the writer and mostly reopen the file to see what was
// stored. Burst numbers start at 1, while point positions start at 0. The values are ramps, so one
// that lands in the wrong place shows up in the comparison. The message list is checked as well,
// since a call may succeed and still report something.
std::vector<float> ramp(size_t n, float start) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = start + float(i);
    return v;
}

// Members are destroyed in reverse order, so the writer w goes before the directory that holds its
// file; keep dir declared first.
class Bursts : public ::testing::Test {
  protected:
    // Opens a channel with 2 samples per second from time 0, so one index step is 0.5. A failed
    // ASSERT in here returns from this helper alone, and the calling test runs on.
    void startWriting() {
        ASSERT_EQ(w->create(path.string()), 1);
        ASSERT_EQ(w->AddLogicalChannel(), 1);
        w->PutChannelType(1);
        w->PutNoOfDimensions(2);
        w->PutNumberOfPoints(1000);
        w->PutSampleRate(2.0f);
        w->PutBaseTime(0.0f);
    }
    TempDir dir;
    std::filesystem::path path = dir / "bursts.quf";
    Quf w;
};

// Three records with 100, 0 and 50 values must give two bursts, so the third record becomes burst
// 2. Its start index is 40 * 2 = 80, hence the base 80 * 0.5 + 1.0 = 41.
TEST_F(Bursts, AnEmptyRecordMakesNoBurst) {
    SingleChannel c;
    c.list.mode = c.header.mode = 2;
    c.header.dims = {Dim{150, 1.0f, 0.5f}, Dim{}};
    uint32_t counts[] = {100, 0, 50};
    uint32_t first = 0;
    for (int i = 0; i < 3; ++i) {
        DataRecord r;
        r.mode = 2;
        r.burst = true;
        r.first = first;
        r.count = counts[i];
        r.pretrigger = 7;
        r.startIndex = uint32_t(40 * i);
        r.values = floats(ramp(counts[i], float(first)));
        c.records.push_back(r);
        first += counts[i];
    }
    c.build().write(path);
    Quf q;
    ASSERT_EQ(q->open(path.string()), 1);
    ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
    ASSERT_EQ(q->GetNumBursts(), 2);
    double base = -1;
    ASSERT_EQ(q->GetBurstBase(2, &base), 1);
    EXPECT_EQ(base, 80 * 0.5 + 1.0);
    EXPECT_EQ(q->GetBurstPoints(1), 100);
    EXPECT_EQ(q->GetBurstPreTriggerLength(2), 7);
    // The numbers just below and above the valid 1 and 2. The base is reset to -1 first to show
    // that a failing call sets it to 0.
    for (int32_t outside : {0, 3}) {
        base = -1;
        EXPECT_EQ(q->GetBurstBase(outside, &base), 0);
        EXPECT_EQ(base, 0.0);
        EXPECT_EQ(q->GetBurstPoints(outside), -1);
    }
    EXPECT_EQ(readAll(*q.file, 30), ramp(150, 0));
    EXPECT_TRUE(q.messages.list.empty()) << q.messages.all();
}

// At 2 samples per second, 1.25 is index 2.5 and has to become 3, read back as 1.5; rounding half
// to even would give 2. The time 1.2 is index 2.4 and goes down to 2, read back as 1.0.
TEST_F(Bursts, StartIndexRoundsHalfUp) {
    startWriting();
    ASSERT_EQ(w->AddBurst(1.25, 2, 0), 1);
    ASSERT_EQ(w->AddBurst(1.2, 2, 0), 2);
    w->close(0);
    Quf r;
    ASSERT_EQ(r->open(path.string()), 1);
    ASSERT_EQ(r->SetCurrentLogicalChannel(1), 1);
    double base = 0;
    ASSERT_EQ(r->GetBurstBase(1, &base), 1);
    EXPECT_EQ(base, 1.5) << "index 3";
    ASSERT_EQ(r->GetBurstBase(2, &base), 1);
    EXPECT_EQ(base, 1.0) << "index 2";
}

TEST_F(Bursts, DiscontinuityUntilTheFirstValueAndNoMoreValuesThanTheBurstHolds) {
    startWriting();
    ASSERT_EQ(w->AddBurst(0.0, 3, 1), 1);
    EXPECT_EQ(w->IsDiscontinuity(), 1);
    ASSERT_EQ(w->PutScaledValue(1.0), 1);
    EXPECT_EQ(w->IsDiscontinuity(), 0);
    float rest[] = {2, 3, 4};
    // The burst has room for 3 values and holds one, so 2 and 3 are stored. The 4 would have to be
    // appended, which prepareAppend refuses for a burst channel.
    EXPECT_EQ(w->Put4ByteScaledBuffer(rest, 3), 2);
    EXPECT_TRUE(
        w.messages.contains("AddDoubleToEnd\n\nFunction failed !!\nThis channel is a burst"));
    // No value is put into this burst, so its two points read back as the zeros at the end of the
    // expected list.
    ASSERT_EQ(w->AddBurst(5.0, 2, 0), 2);
    EXPECT_EQ(w->IsDiscontinuity(), 1);
    EXPECT_EQ(w->GetNumBursts(), 2);
    w->close(0);
    Quf r;
    ASSERT_EQ(r->open(path.string()), 1);
    ASSERT_EQ(r->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(readAll(*r.file), (std::vector<float>{1, 2, 3, 0, 0}));
}

// Bursts written in the interface's order, where the number of points is put
// at close (or never): every value goes to its own place, whatever the size of
// the bursts against the buffer and however the values are cut into calls,
// and one read crosses from burst to burst.
TEST_F(Bursts, ValuesOfBurstsOfAnySizeReadBackExactly) {
    // The sizes are chosen around a window of 512 floats, that is 2048 bytes. The same window
    // holds 1024 i16 or 256 f64 values, which 1025 and 257 exceed by one.
    struct Case {
        const char* name;
        std::vector<int32_t> points;
        int32_t piece; // values per write call; 0: the whole burst in one call
        int32_t dataType;
        bool countAtClose;
    } cases[] = {
        {"two small bursts, count at close", {30, 20}, 0, 32, true},
        {"around the window, no count", {1, 511, 512, 513}, 0, 32, false},
        {"pieces crossing windows", {1500, 2049}, 100, 32, true},
        {"pieces of one", {3, 1030}, 1, 32, false},
        {"i16: wider windows", {1025, 2100, 3}, 700, 784, true},
        {"f64: narrower windows", {257, 1000}, 0, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir scratch;
        std::string file = (scratch / "b.quf").string();
        Quf q;
        ASSERT_EQ(q->create(file), 1);
        ASSERT_EQ(q->AddLogicalChannel(), 1);
        q->PutChannelType(1);
        q->PutNoOfDimensions(2);
        q->PutSampleRate(10.0f);
        q->PutBaseTime(0.0f);
        // The values are multiples of 0.5, so i16 stores them exactly at this scale: the 3128
        // values of that case run from -100 to 1463.5, or -200 to 2927 as stored integers.
        if (c.dataType != 32) {
            ASSERT_EQ(q->PutChannelBits(c.dataType), 1);
            ASSERT_EQ(q->PutOffsetAndScale(0.5f, 0.0f), 1);
        }
        std::vector<float> values;
        for (size_t b = 0; b < c.points.size(); ++b) {
            int32_t n = c.points[b];
            std::vector<float> burst(static_cast<size_t>(n));
            // The ramp continues from burst to burst, so values swapped between bursts do not go
            // unnoticed.
            for (size_t i = 0; i < burst.size(); ++i)
                burst[i] = float(values.size() + i) * 0.5f - 100.0f;
            ASSERT_EQ(q->AddBurst(100.0 * double(b + 1), n, 2), int32_t(b + 1));
            int32_t piece = c.piece ? c.piece : n;
            for (int32_t at = 0; at < n; at += piece) {
                // The last piece may be short: 2049 values in pieces of 100 end with one of 49.
                int32_t m = std::min(piece, n - at);
                ASSERT_EQ(q->Put4ByteScaledBuffer(burst.data() + at, m), m) << "burst " << b;
            }
            values.insert(values.end(), burst.begin(), burst.end());
        }
        int32_t total = int32_t(values.size());
        if (c.countAtClose) {
            ASSERT_EQ(q->SetCurrentLogicalChannel(1), 1);
            ASSERT_EQ(q->PutNumberOfPoints(total), 1);
        }
        q->close(0);
        EXPECT_TRUE(q.messages.list.empty()) << q.messages.all();

        Quf r;
        ASSERT_EQ(r->open(file), 1);
        ASSERT_EQ(r->SetCurrentLogicalChannel(1), 1);
        // Holds for both kinds of case, so a count that was not put must come out as the number of
        // values written.
        EXPECT_EQ(r->GetNumberOfPoints(), total);
        ASSERT_EQ(r->GetNumBursts(), int32_t(c.points.size()));
        // One element more than was written: the read asks for total + 1 and must stop at total.
        std::vector<float> back(values.size() + 1, -1.0f);
        ASSERT_EQ(r->PositionPointInChannel(0, 0), 1);
        EXPECT_EQ(r->Get4ByteScaledBuffer(back.data(), total + 1), total);
        back.pop_back();
        EXPECT_EQ(back, values);
        int32_t first = 0;
        for (size_t b = 0; b < c.points.size(); ++b) {
            EXPECT_EQ(r->GetBurstPoints(int32_t(b + 1)), c.points[b]);
            // The first point of a burst has to report the discontinuity even when reached by a
            // direct jump; the sizes 1, 511, 512 and 513 put these points at 0, 1, 512 and 1024.
            ASSERT_EQ(r->PositionPointInChannel(first, 0), 1);
            EXPECT_EQ(r->IsDiscontinuity(), 1) << "burst " << b;
            first += c.points[b];
        }
        EXPECT_TRUE(r.messages.list.empty()) << r.messages.all();
    }
}

// Values written without AddBurst make an ordinary channel. Asking it for its number of bursts
// gives -1 silently, while adding one gives -1 and a message.
TEST_F(Bursts, OnlyBurstChannelsTakeBursts) {
    startWriting();
    float values[] = {1, 2};
    ASSERT_EQ(w->Put4ByteScaledBuffer(values, 2), 2);
    EXPECT_EQ(w->GetNumBursts(), -1);
    EXPECT_TRUE(w.messages.list.empty()) << "asking is not an error";
    EXPECT_EQ(w->AddBurst(0.0, 2, 0), -1);
    EXPECT_TRUE(w.messages.contains("AddBurst\n\nA request to add a burst to a non burst "
                                    "channel has been recived !"));
}

} // namespace
} // namespace quftest
