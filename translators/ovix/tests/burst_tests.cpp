// Burst channels: bursts ordered by trigger time, rings unrolled from their
// oldest scan, reads across chunks, and the burst answers.
#include "test_support.h"

namespace ovix_test {
namespace {

TEST(Bursts, AreReadInTriggerTimeOrderEachUnrolled) {
    auto opened = openBytes(buildOvix(multiRunSpec()), "bursts.dat");
    ASSERT_TRUE(opened->ok) << opened->messages.front();
    ovix::Channel& c = *opened->file->channel(3);
    ASSERT_EQ(c.kind(), ovix::Kind::Burst);
    EXPECT_EQ(c.numBursts(), 3);
    EXPECT_EQ(c.burstPoints(), 10);
    EXPECT_EQ(c.burstPreTriggerLength(), 3);
    EXPECT_EQ(c.numberOfPoints(), 30);
    // Stored with counters 901, 101, 501 (run 1): read 101, 501, 901.
    std::vector<double> values = readAll(c);
    ASSERT_EQ(values.size(), 30u);
    // Burst k = 1 at scan j = 2 was stored as 502 and is expected as 502 * 0.5 + 2 = 253, so a
    // wrong burst order and a wrong scan order both show.
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 10; ++j)
            EXPECT_EQ(values[size_t(k * 10 + j)], (100 + 400 * k + j) * 0.5 + 2) << k << " " << j;
    double base = 0;
    ASSERT_TRUE(c.burstBase(1, base));
    EXPECT_DOUBLE_EQ(base, (101.0 - 3 * 1) / 100.0); // counter less the pre-trigger span
    // Bursts are numbered from 1, so 0 and 4 lie just outside the three there are.
    EXPECT_FALSE(c.burstBase(0, base));
    EXPECT_FALSE(c.burstBase(4, base));
    EXPECT_EQ(c.dataModeType(), "BRSHIS");
    EXPECT_EQ(c.groupParameterText(), "Channel= 3  PrePoints=3 TotalPoints=10");
}

TEST(Bursts, WriteIndexFourStartsAtRingScanFourAndWraps) {
    // L = 10, P = 3, write index 4: s = 10 - 4 + 1 - 3 = 4, so ring scans are
    // read 4..10, then 1..3.
    FileSpec spec = multiRunSpec();
    for (auto& run : spec.runs) {
        for (auto& burst : run.groups[2].bursts) {
            // The scans are given by ring position here, and each holds its own position as its
            // value, so the values read show the order directly.
            burst.ringOrder = true;
            burst.scans.clear();
            for (int ringScan = 1; ringScan <= 10; ++ringScan)
                burst.scans.push_back({double(ringScan)});
        }
    }
    auto opened = openBytes(buildOvix(spec), "ring.dat");
    ASSERT_TRUE(opened->ok);
    std::vector<double> values = readAll(*opened->file->channel(3));
    ASSERT_EQ(values.size(), 30u);
    const int expected[] = {4, 5, 6, 7, 8, 9, 10, 1, 2, 3};
    for (size_t i = 0; i < 30; ++i)
        EXPECT_EQ(values[i], expected[i % 10] * 0.5 + 2) << i;
}

// By the rule of the test above, reading starts at ring scan 12000 - 7000 + 1 - 100 = 4901: 7100
// scans up to the end of the ring, then 4900 from its start. The wrap and the chunk border must
// both leave no trace.
TEST(Bursts, LongRingsAreReadInChunksWithoutSeams) {
    FileSpec spec = multiRunSpec();
    GroupSpec& g = spec.groups[2];
    g.scansPerBurst = 12000; // 24000 bytes of i16: two chunks
    g.preTriggerScans = 100;
    for (auto& run : spec.runs) {
        for (auto& burst : run.groups[2].bursts) {
            burst.writeIndex = 7000;
            burst.scans.clear();
            // ringOrder is not set, so these scans are given in the order they are to be read.
            for (int j = 0; j < 12000; ++j)
                burst.scans.push_back({double(j % 3000)});
        }
    }
    auto opened = openBytes(buildOvix(spec), "longbursts.dat");
    ASSERT_TRUE(opened->ok) << opened->messages.front();
    std::vector<double> values = readAll(*opened->file->channel(3));
    ASSERT_EQ(values.size(), 36000u);
    // An assertion stops at the first wrong value, where an expectation could print thousands of
    // lines.
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(values[i], double((i % 12000) % 3000) * 0.5 + 2) << i;
}

// The marked header is put in front of the real ones, so a reader that counted it would deliver a
// fourth burst or lose a real one.
TEST(Bursts, HeadersMarkedMinusOneAreSkipped) {
    FileSpec spec = multiRunSpec();
    auto& bursts = spec.runs[0].groups[2].bursts;
    BurstSpec marker;
    marker.skippedMarker = true;
    bursts.insert(bursts.begin(), marker);
    spec.runs[0].groups[2].records = 3; // the marker is not a burst
    auto opened = openBytes(buildOvix(spec), "marked.dat");
    ASSERT_TRUE(opened->ok) << opened->messages.front();
    ovix::Channel& c = *opened->file->channel(3);
    EXPECT_EQ(c.numBursts(), 3);
    std::vector<double> values = readAll(c);
    ASSERT_EQ(values.size(), 30u);
    // The first value still comes from the burst with the lowest counter, 101, and is 52.
    EXPECT_EQ(values[0], 100 * 0.5 + 2);
}

} // namespace
} // namespace ovix_test
