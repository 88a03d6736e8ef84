// Time-history and peak-valley channels: points, scaling, seeking through
// the record chain and its index, the compressed form, and their answers.
#include "numbers.h"
#include "test_support.h"

#include <random>

namespace ovix_test {
namespace {

double expectedTimeHistory(int run, int scan, int column) {
    double raw = timeHistoryRaw(run, scan, column);
    return column == 0 ? ovix::roundToReal6(raw * 0.5 + 2) : ovix::roundToReal6(raw * 2 - 1);
}

class TimeHistory : public ::testing::Test {
  protected:
    void SetUp() override {
        opened = openBytes(buildOvix(multiRunSpec()), "th.dat");
        ASSERT_TRUE(opened->ok) << opened->messages.front();
    }
    ovix::Channel& channel(int index) { return *opened->file->channel(index); }
    std::unique_ptr<Opened> opened;
};

TEST_F(TimeHistory, ThreeRecordsWith17ScansInTheLastGive529Points) {
    EXPECT_EQ(channel(0).numberOfPoints(), 529);
    EXPECT_EQ(channel(6).numberOfPoints(), 300); // run 2
}

TEST_F(TimeHistory, ValuesAreRawTimesScalePlusOffset) {
    for (int column : {0, 1}) {
        std::vector<double> values = readAll(channel(column));
        ASSERT_EQ(values.size(), 529u);
        for (int s = 0; s < 529; ++s)
            ASSERT_EQ(values[size_t(s)], expectedTimeHistory(1, s, column)) << s;
    }
    // Channel 4 is a u8 with scale 2 and offset -1: raw 200 (scan 199, run 1).
    EXPECT_EQ(timeHistoryRaw(1, 199, 1), 200.0);
    ASSERT_TRUE(channel(1).positionPoint(199));
    double v = 0;
    ASSERT_TRUE(channel(1).scaledValue(v));
    EXPECT_EQ(v, 399.0);
    std::vector<double> run2 = readAll(channel(6));
    ASSERT_EQ(run2.size(), 300u);
    EXPECT_EQ(run2[299], expectedTimeHistory(2, 299, 0));
}

TEST_F(TimeHistory, AfterTheLastPointReadsFail) {
    ASSERT_TRUE(channel(0).positionPoint(528));
    double v = 0;
    EXPECT_TRUE(channel(0).scaledValue(v));
    EXPECT_FALSE(channel(0).scaledValue(v));
    EXPECT_TRUE(opened->messages.empty());
}

TEST_F(TimeHistory, SeeksAnywhereInAnyOrderGiveTheSameValues) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> point(0, 528);
    std::vector<int> order = {0, 10, 300, 255, 256, 257, 511, 512, 528, 3, 300};
    for (int i = 0; i < 200; ++i)
        order.push_back(point(random));
    for (int p : order) {
        // The two channels share their group's record: interleave them.
        for (int column : {1, 0}) {
            ASSERT_TRUE(channel(column).positionPoint(p));
            double v = 0;
            ASSERT_TRUE(channel(column).scaledValue(v)) << p;
            ASSERT_EQ(v, expectedTimeHistory(1, p, column)) << p;
        }
    }
}

TEST_F(TimeHistory, AnswersOfTimeHistoryAndPeakValley) {
    ovix::Channel& th = channel(0);
    float rate = 0;
    ASSERT_TRUE(th.sampleRate(rate));
    EXPECT_EQ(rate, 50.0f); // 100 Hz divided by 2
    EXPECT_EQ(th.dataModeType(), "TIMHIS");
    EXPECT_EQ(th.units(1), "Secs");
    EXPECT_EQ(th.units(2), "ue");
    EXPECT_EQ(th.labels(1), "Time");
    EXPECT_EQ(th.labels(2), "Axle strain");
    EXPECT_EQ(th.groupParameterText(), "Channels= 3 4 ");
    float max = 0, min = 0;
    ASSERT_TRUE(th.userMaxMin(max, min));
    EXPECT_EQ(max, 500.0f);
    EXPECT_EQ(min, -500.0f);

    ovix::Channel& pv = channel(2);
    ASSERT_TRUE(pv.sampleRate(rate));
    EXPECT_EQ(rate, 1.0f);
    EXPECT_EQ(pv.dataModeType(), "PEKVAL");
    EXPECT_EQ(pv.units(1), "");
    EXPECT_EQ(pv.labels(1), "Scans");
    EXPECT_EQ(pv.groupParameterText(), "Channel= 5  Hyst=   1.5000");
    std::vector<double> values = readAll(pv);
    ASSERT_EQ(values.size(), 40u);
    EXPECT_EQ(values[3], 30.0);
    EXPECT_EQ(values[4], -40.0);
}

TEST(Compressed, StreamOfBlocksReadsAsThePlainRecords) {
    FileSpec spec = multiRunSpec();
    spec.prefix = true;
    spec.groups[0].compressed = true;
    // The compressed scan area holds 20401 bytes: 3-byte scans fit.
    auto opened = openBytes(buildOvix(spec), "compressed.dat");
    ASSERT_TRUE(opened->ok) << opened->messages.front();
    ovix::Channel& c = *opened->file->channel(0);
    ASSERT_EQ(c.numberOfPoints(), 529);
    std::vector<double> values = readAll(c);
    ASSERT_EQ(values.size(), 529u);
    for (int s = 0; s < 529; ++s)
        ASSERT_EQ(values[size_t(s)], expectedTimeHistory(1, s, 0)) << s;
    ASSERT_TRUE(c.positionPoint(300));
    double v = 0;
    ASSERT_TRUE(c.scaledValue(v));
    EXPECT_EQ(v, expectedTimeHistory(1, 300, 0));
}

TEST(Compressed, RecordsLongerThanTheScanAreaAreRefused) {
    FileSpec spec = multiRunSpec();
    spec.prefix = true;
    spec.groups[0].compressed = true;
    // 20 channels of Real6: 120-byte scans, 256 of them overflow 20401 bytes.
    for (int n = 10; n < 30; ++n) {
        ChannelSpec c;
        c.number = n;
        c.dataType = 5;
        spec.channels.push_back(c);
    }
    spec.groups[0].channels.clear();
    for (int n = 10; n < 30; ++n)
        spec.groups[0].channels.push_back(uint16_t(n));
    for (auto& run : spec.runs)
        for (auto& row : run.groups[0].scans)
            row.assign(20, 1.0);
    auto opened = openBytes(buildOvix(spec), "bigcompressed.dat");
    ASSERT_TRUE(opened->ok) << opened->messages.front();
    ovix::Channel& c = *opened->file->channel(0);
    ASSERT_TRUE(c.positionPoint(0));
    double v = 0;
    EXPECT_FALSE(c.scaledValue(v));
    EXPECT_TRUE(opened->reported("longer than 20401 bytes"));
}

// One channel in one plain time-history group: scans of raw s % 30000.
FileSpec oneChannelSpec(int scans) {
    FileSpec spec;
    ChannelSpec c;
    c.number = 1;
    c.dataType = 3;
    spec.channels = {c};
    GroupSpec group;
    group.channels = {1};
    spec.groups = {group};
    RunSpec run;
    GroupRunData data;
    for (int s = 0; s < scans; ++s)
        data.scans.push_back({double(s % 30000)});
    run.scans = uint64_t(scans);
    run.groups = {data};
    spec.runs = {run};
    spec.prefix = true;
    return spec;
}

// Runs whose records end before their header says: the points past the data
// are refused, every time and at once, and the points before it still read.
TEST(CutShort, ACompressedRunClaimingMoreRecordsThanItHoldsReadsOnlyItsData) {
    FileSpec spec = oneChannelSpec(2 * 256 + 17);
    spec.groups[0].compressed = true;
    spec.runs[0].groups[0].records = 5000;
    auto opened = openBytes(buildOvix(spec), "claims.dat");
    ASSERT_TRUE(opened->ok) << opened->messages.front();
    ovix::Channel& c = *opened->file->channel(0);
    ASSERT_EQ(c.numberOfPoints(), 4999 * 256 + 17);
    // Past the data the records once read as zeros, a million points of them.
    EXPECT_EQ(readAll(c).size(), size_t(2 * 256 + 17));
    double v = 0;
    for (int p : {529, 600, 1000000, 600}) {
        ASSERT_TRUE(c.positionPoint(p));
        EXPECT_FALSE(c.scaledValue(v)) << p;
    }
    ASSERT_TRUE(c.positionPoint(300));
    ASSERT_TRUE(c.scaledValue(v));
    EXPECT_EQ(v, 300.0);
}

TEST(CutShort, APlainRecordCutShortGivesNoValuesOfTheRecordBefore) {
    Bytes bytes = buildOvix(oneChannelSpec(2 * 256 + 17));
    bytes.resize(bytes.size() - 100); // into the third record's scans
    auto opened = openBytes(bytes, "cut.dat");
    ASSERT_TRUE(opened->ok) << opened->messages.front();
    ovix::Channel& c = *opened->file->channel(0);
    std::vector<double> values = readAll(c);
    ASSERT_EQ(values.size(), size_t(2 * 256));
    EXPECT_EQ(values.back(), 511.0);
    // The next reads once answered scans of the second record again.
    double v = 0;
    EXPECT_FALSE(c.scaledValue(v));
    EXPECT_FALSE(c.scaledValue(v));
    ASSERT_TRUE(c.positionPoint(100));
    ASSERT_TRUE(c.scaledValue(v));
    EXPECT_EQ(v, 100.0);
}

} // namespace
} // namespace ovix_test

namespace ovix_test {
namespace {

// Positions are u32: files written by the test-control program run past the
// unit's 16 MiB. A base just below 16 MiB puts the record chain across it
// without a file of that size.
TEST(LongFiles, RecordChainsReadOnPast16MiB) {
    const int scans = 40 * 256 + 17;
    FileSpec spec = oneChannelSpec(scans);
    for (uint32_t base : {0u, 16777216u - 8000u}) {
        SCOPED_TRACE(base);
        spec.base = base;
        auto opened = openBytes(buildOvix(spec), "long.dat");
        ASSERT_TRUE(opened->ok) << opened->messages.front();
        ovix::Channel& channel = *opened->file->channel(0);
        ASSERT_EQ(channel.numberOfPoints(), scans);
        std::vector<double> values = readAll(channel);
        ASSERT_EQ(values.size(), size_t(scans));
        for (int s = 0; s < scans; s += 997)
            EXPECT_EQ(values[size_t(s)], double(s % 30000)) << s;
    }
}

} // namespace
} // namespace ovix_test
