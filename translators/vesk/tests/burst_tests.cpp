// Bursts: the burst table read from a chain, and bursts added by the writer.
#include "quf_builder.h"
#include "test_support.h"

namespace quftest {
namespace {

using namespace qufbuild;

std::vector<float> ramp(size_t n, float start) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = start + float(i);
    return v;
}

class Bursts : public ::testing::Test {
  protected:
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
    for (int32_t outside : {0, 3}) {
        base = -1;
        EXPECT_EQ(q->GetBurstBase(outside, &base), 0);
        EXPECT_EQ(base, 0.0);
        EXPECT_EQ(q->GetBurstPoints(outside), -1);
    }
    EXPECT_EQ(readAll(*q.file, 30), ramp(150, 0));
    EXPECT_TRUE(q.messages.list.empty()) << q.messages.all();
}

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
    EXPECT_EQ(w->Put4ByteScaledBuffer(rest, 3), 2);
    EXPECT_TRUE(
        w.messages.contains("AddDoubleToEnd\n\nFunction failed !!\nThis channel is a burst"));
    ASSERT_EQ(w->AddBurst(5.0, 2, 0), 2);
    EXPECT_EQ(w->IsDiscontinuity(), 1);
    EXPECT_EQ(w->GetNumBursts(), 2);
    w->close(0);
    Quf r;
    ASSERT_EQ(r->open(path.string()), 1);
    ASSERT_EQ(r->SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(readAll(*r.file), (std::vector<float>{1, 2, 3, 0, 0}));
}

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
