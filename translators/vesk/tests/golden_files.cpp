/*
 * Builds five reference scenarios, each pairing calls that write one channel through QufFile with
 * the exact records the file must then hold. The expected bytes are put together from positions,
 * links and values set by hand here, not taken from a written file. readBack checks a finished
 * file through the reading calls, and readableValues tells how many values a file cut at a given
 * length still gives. Positions follow from record sizes: 184 bytes for the file header, 296 for a
 * channel list, 288 for a channel header, 76 plus the values for a plain data record. A record
 * that changes size therefore moves the later ones and the links to them.
 */
#include "golden_files.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quftest {

using namespace qufbuild;

// The records may be listed in any order, as the file ends where the furthest one does. Without
// records the size is 0.
uint32_t GoldenScenario::size() const {
    uint32_t end = 0;
    for (const ExpectedRecord& r : records)
        end = std::max(end, r.end());
    return end;
}

namespace {

// The same n gives the same values on each call, so the written data and the expected bytes agree.
std::vector<float> wave(size_t n) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = float(100.0 * std::sin(0.01 * double(i)) + 0.25 * double(i % 7));
    return v;
}

// The range is not checked: from + n must not pass v.size().
std::vector<float> slice(const std::vector<float>& v, size_t from, size_t n) {
    return std::vector<float>(v.begin() + long(from), v.begin() + long(from + n));
}

// 1000 float values cut into records of 512 and 488, a file keyword and a
// channel keyword.
GoldenScenario sequential() {
    // Layout: file header to 184, file keyword (81 bytes) to 265, channel list to 561, channel
    // keyword (80 bytes) to 641, data record with 512 values to 2765, channel header to 3053, data
    // record with 488 values to 5081. The last number is also the shortest length at which the
    // values can be read.
    GoldenScenario s;
    s.name = "Sequential";
    s.values = wave(1000);
    // The lambda keeps its own copy of the values because it outlives this function's s. The copy
    // is taken here, so s.values has to be filled before.
    s.write = [values = s.values](quf::QufFile& f) {
        f.PutKeyWordGeneral("DM_TestTitle", "Run A");
        ASSERT_EQ(f.AddLogicalChannel(), 1);
        f.PutChannelName("Strain1");
        f.PutChannelType(1);
        f.PutCurrentDataModeType("TIMHIS");
        f.PutCurrentDataMode(1);
        f.PutNoOfDimensions(2);
        f.PutUnits(1, "secs");
        f.PutUnits(2, "ue");
        f.PutLabels(1, "time");
        f.PutLabels(2, "value");
        f.PutNumberOfPoints(1000);
        f.PutSampleRate(100.0f);
        f.PutBaseTime(0.5f);
        f.PutKeyWord("PreferredPlot1", "XY");
        ASSERT_EQ(f.Put4ByteScaledBuffer(values.data(), 1000), 1000);
    };
    ChannelList list;
    list.position = 265;
    list.mode = 7;
    list.name = "Strain1";
    list.dataModeNumber = 1;
    list.dataModeType = "TIMHIS";
    // The channel header lies between the two data records: the first ends at 641 + 76 + 512 * 4 =
    // 2765, and 288 bytes more lead to the second at 3053.
    list.header = 2765;
    list.firstData = 641;
    list.firstKeyword = 561;
    list.lastData = 3053;
    DataRecord first;
    first.position = 641;
    // The data records point at each other by file position, forward here and backward in the
    // second, while the channel list holds both ends of the chain.
    first.forward = 3053;
    first.count = 512;
    first.values = floats(slice(s.values, 0, 512));
    DataRecord second;
    second.position = 3053;
    second.backward = 641;
    // Index in the channel of the record's first value, counted from 0, so it equals the count of
    // the record before.
    second.first = 512;
    second.count = 488;
    second.values = floats(slice(s.values, 512, 488));
    ChannelHeader header;
    header.position = 2765;
    header.mode = 7;
    // The rate of 100 is stored as the interval between points. It is divided in float, since the
    // bytes must match exactly and not just closely.
    header.dims = {Dim{1000, 0.5f, 1.0f / 100.0f, "time", "secs"}, Dim{0, 0, 1.0f, "value", "ue"}};
    s.records = {
        {"file header", 0, fileHeader(265, 184)},
        {"file keyword", 184, keywordRecord(184, 0, 0, 7, 0, 0, "DM_TestTitle", "Run A")},
        {"channel list", 265, channelList(list)},
        {"channel keyword", 561, keywordRecord(561, 0, 0, 8, 1, 7, "PreferredPlot1", "XY")},
        {"data record 1", 641, dataRecord(first)},
        {"channel header", 2765, channelHeader(header)},
        {"data record 2", 3053, dataRecord(second)},
    };
    s.readBack = [values = s.values](quf::QufFile& f) {
        ASSERT_EQ(f.GetNumberOfChannels(), 1);
        ASSERT_EQ(f.SetCurrentLogicalChannel(1), 1);
        char text[64];
        ASSERT_EQ(f.GetChannelName(text, sizeof text), 1);
        EXPECT_STREQ(text, "Strain1");
        ASSERT_EQ(f.GetCurrentDataModeType(text, sizeof text), 1);
        EXPECT_STREQ(text, "TIMHIS");
        EXPECT_EQ(f.GetCurrentDataMode(), 1);
        EXPECT_EQ(f.GetChannelType(), 1);
        EXPECT_EQ(f.GetNoOfDimensions(), 2);
        EXPECT_EQ(f.GetNumberOfPoints(), 1000);
        float rate = 0, base = 0;
        ASSERT_EQ(f.GetSampleRate(&rate), 1);
        EXPECT_EQ(rate, 100.0f);
        ASSERT_EQ(f.GetBaseTime(&base), 1);
        EXPECT_EQ(base, 0.5f);
        ASSERT_EQ(f.GetUnits(2, text, sizeof text), 1);
        EXPECT_STREQ(text, "ue");
        ASSERT_EQ(f.GetLabels(1, text, sizeof text), 1);
        EXPECT_STREQ(text, "time");
        // The key was written as "PreferredPlot1": the lookup disregards case.
        ASSERT_EQ(f.GetKeyWord("preferredplot1", text, sizeof text), 1);
        EXPECT_STREQ(text, "XY");
        ASSERT_EQ(f.GetKeyWordGeneral("DM_TestTitle", text, sizeof text), 1);
        EXPECT_STREQ(text, "Run A");
        // No bit size was put, so this is the default.
        EXPECT_EQ(f.GetChannelBits(), 32);
        EXPECT_EQ(readAll(f, 333), values);
    };
    // A channel is offered once all its records are complete.
    s.readableValues = [](uint32_t cut) -> size_t { return cut < 5081 ? 0 : 1000; };
    return s;
}

// A histogram of three user-defined bins (edges 0, 1, 3, 7) with bins written
// out of order: the counts are padded to all five bins first.
GoldenScenario userBins() {
    GoldenScenario s;
    s.name = "UserBins";
    // Five counts for three bins: index 0 is for what lies below the first edge, index 4 for what
    // lies above the last, and 1 to 3 are the bins themselves.
    s.values = {0, 0, 5, 0, 9};
    s.write = [](quf::QufFile& f) {
        ASSERT_EQ(f.AddLogicalChannel(), 1);
        f.PutChannelName("Loads");
        f.PutChannelType(2);
        f.PutNoOfDimensions(2);
        f.PutBinsInDimension(1, 3);
        // Bins count from 1 here. The last argument but one picks the edge, 0 for the lower and 2
        // for the upper, so three lower edges and the upper edge of bin 3 give 0, 1, 3, 7.
        f.PutBinPosition(1, 1, 0, 0.0f);
        f.PutBinPosition(2, 1, 0, 1.0f);
        f.PutBinPosition(3, 1, 0, 3.0f);
        f.PutBinPosition(3, 1, 2, 7.0f);
        int32_t b2[] = {2}, b4[] = {4};
        ASSERT_EQ(f.PutBinValue(5.0f, b2, 1), 1);
        ASSERT_EQ(f.PutBinValue(9.0f, b4, 1), 1);
    };
    ChannelList list;
    list.position = 184;
    list.mode = 8;
    list.name = "Loads";
    // Five counts make a data record of 76 + 20 = 96 bytes, from 480 to 576. The bin definition
    // takes 72 more, which puts the channel header at 648 and the end of the file at 936.
    list.header = 648;
    list.firstData = 480;
    list.lastData = 480;
    DataRecord data;
    data.position = 480;
    data.mode = 8;
    data.count = 5;
    data.values = floats(s.values);
    ChannelHeader header;
    header.position = 648;
    header.mode = 8;
    // The header counts the 3 defined bins, not the 5 stored counts, and binRecord gives the
    // position of the record with the edges.
    Dim bins{3, 0, 1.0f};
    bins.binType = 2;
    bins.binRecord = 576;
    header.dims = {bins, Dim{}};
    s.records = {
        {"file header", 0, fileHeader(184, 0)},
        {"channel list", 184, channelList(list)},
        {"counts", 480, dataRecord(data)},
        {"bin definition", 576, binRecord(576, 1, 8, {0, 1, 3, 7})},
        {"channel header", 648, channelHeader(header)},
    };
    s.readBack = [](quf::QufFile& f) {
        ASSERT_EQ(f.SetCurrentLogicalChannel(1), 1);
        EXPECT_EQ(f.GetChannelType(), 2);
        EXPECT_EQ(f.GetBinsInDimension(1), 3);
        float value = -1;
        int32_t bin[1] = {2};
        ASSERT_EQ(f.GetBinValue(&value, bin, 1), 1);
        EXPECT_EQ(value, 5.0f);
        bin[0] = 4;
        ASSERT_EQ(f.GetBinValue(&value, bin, 1), 1);
        EXPECT_EQ(value, 9.0f);
        float edge = -1;
        // A 1 in the third place asks for the middle: bin 2 runs from 1 to 3, so the answer is 2.
        ASSERT_EQ(f.GetBinPosition(2, 1, 1, &edge), 1);
        EXPECT_EQ(edge, 2.0f);
        // Only bins 1 to 3 have edges, so 4 is refused here although it is a valid index for a
        // count.
        EXPECT_EQ(f.GetBinPosition(4, 1, 0, &edge), 0);
        // The walk answers the non-zero bins in order.
        int32_t at[1] = {0};
        // Puts the walk at the start of the counts, so that bin 2 is the first one found.
        ASSERT_EQ(f.PositionPointInChannel(0, 0), 1);
        ASSERT_EQ(f.GetNextBinValue(&value, at, 1), 1);
        EXPECT_EQ(at[0], 2);
        ASSERT_EQ(f.GetNextBinValue(&value, at, 1), 1);
        EXPECT_EQ(at[0], 4);
        EXPECT_EQ(value, 9.0f);
        EXPECT_EQ(f.GetNextBinValue(&value, at, 1), 0);
    };
    s.readableValues = [](uint32_t cut) -> size_t { return cut < 936 ? 0 : 5; };
    return s;
}

// A rainflow histogram with its residual stack 1, 5, 2, 4, 3.
GoldenScenario rainflow() {
    GoldenScenario s;
    s.name = "Rainflow";
    // Counts as stored: four bins and the two outside them, with only the 2 put into bin 1. The
    // cycles left in the stack are not in these bytes; they are added when a bin is read.
    s.values = {0, 2, 0, 0, 0, 0};
    s.write = [](quf::QufFile& f) {
        ASSERT_EQ(f.AddLogicalChannel(), 1);
        f.PutChannelType(3);
        f.PutNoOfDimensions(2);
        f.PutBinsInDimension(1, 4);
        // The points of this channel are the values of the stack, 5 of them, while its data record
        // holds 6 counts.
        ASSERT_EQ(f.PutNumberOfPoints(5), 1);
        ASSERT_EQ(f.PositionPointInChannel(0, 0), 1);
        float stack[] = {1, 5, 2, 4, 3};
        ASSERT_EQ(f.Put4ByteScaledBuffer(stack, 5), 5);
        int32_t bin[] = {1};
        ASSERT_EQ(f.PutBinValue(2.0f, bin, 1), 1);
    };
    ChannelList list;
    list.position = 184;
    list.mode = 4;
    list.header = 580;
    list.firstData = 480;
    list.lastData = 480;
    // The six counts end at 480 + 76 + 24 = 580 and the channel header at 868, where the stack
    // begins. Its 96 bytes bring the file to 964.
    list.stack = 868;
    DataRecord data;
    data.position = 480;
    data.mode = 4;
    data.count = 6;
    data.values = floats(s.values);
    ChannelHeader header;
    header.position = 580;
    header.mode = 4;
    header.dims = {Dim{4, 0, 1.0f}, Dim{}};
    s.records = {
        {"file header", 0, fileHeader(184, 0)},
        {"channel list", 184, channelList(list)},
        {"counts", 480, dataRecord(data)},
        {"channel header", 580, channelHeader(header)},
        {"rainflow stack", 868, stackRecord(868, 1, 4, {1, 5, 2, 4, 3})},
    };
    s.readBack = [](quf::QufFile& f) {
        ASSERT_EQ(f.SetCurrentLogicalChannel(1), 1);
        EXPECT_EQ(f.GetChannelType(), 3);
        EXPECT_EQ(f.GetNumberOfPoints(), 5);
        std::vector<float> stack(8);
        ASSERT_EQ(f.PositionPointInChannel(0, 0), 1);
        // Asks for more than there is: the result is the 5 values present, not a failure.
        ASSERT_EQ(f.Get4ByteScaledBuffer(stack.data(), 8), 5);
        EXPECT_EQ(std::vector<float>(stack.begin(), stack.begin() + 5),
                  (std::vector<float>{1, 5, 2, 4, 3}));
        // The residue closes the cycles 2-4 (range 2, bin 3) and 5-1 (range 4,
        // above the last edge: bin 5).
        float value = 0;
        int32_t bin[1];
        // Bin 1 gives the stored 2. Bins 3 and 5 are stored as 0 and read as 1 because of the
        // residue, and bin 4 shows that its neighbours are left alone.
        for (auto [b, expected] : {std::pair{1, 2.0f}, {3, 1.0f}, {5, 1.0f}, {4, 0.0f}}) {
            bin[0] = b;
            ASSERT_EQ(f.GetBinValue(&value, bin, 1), 1);
            EXPECT_EQ(value, expected) << "bin " << b;
        }
    };
    // The counts are read with the residue, so the stack record must be there.
    s.readableValues = [](uint32_t cut) -> size_t { return cut < 964 ? 0 : 6; };
    return s;
}

// Two bursts, the second linked after the first.
GoldenScenario bursts() {
    GoldenScenario s;
    s.name = "Bursts";
    s.values = wave(150);
    s.write = [values = s.values](quf::QufFile& f) {
        ASSERT_EQ(f.AddLogicalChannel(), 1);
        f.PutChannelType(1);
        f.PutNoOfDimensions(2);
        f.PutNumberOfPoints(150);
        f.PutSampleRate(2.0f);
        f.PutBaseTime(0.0f);
        // At 0.5 s between points, 1.25 s is 2.5 intervals. The burst starts on a whole point,
        // index 3, so its base reads back as 1.5 s and not as 1.25.
        ASSERT_EQ(f.AddBurst(1.25, 100, 10), 1);
        ASSERT_EQ(f.Put4ByteScaledBuffer(values.data(), 100), 100);
        ASSERT_EQ(f.AddBurst(10.0, 50, 5), 2);
        ASSERT_EQ(f.Put4ByteScaledBuffer(values.data() + 100, 50), 50);
    };
    ChannelList list;
    list.position = 184;
    list.mode = 2;
    list.header = 1264;
    list.firstData = 480;
    // A burst's record has 16 bytes more ahead of its values than a plain one, 92 in place of 76:
    // 480 + 92 + 400 = 972 for the second burst and 972 + 92 + 200 = 1264 for the channel header.
    list.lastData = 972;
    DataRecord first;
    first.position = 480;
    first.forward = 972;
    first.mode = 2;
    first.count = 100;
    first.burst = true;
    first.pretrigger = 10;
    first.startIndex = 3;
    first.values = floats(slice(s.values, 0, 100));
    DataRecord second;
    second.position = 972;
    second.backward = 480;
    second.mode = 2;
    second.first = 100;
    second.count = 50;
    second.burst = true;
    second.pretrigger = 5;
    // 10.0 s / 0.5 s = 20. The values go on at index 100 without a gap; only this index holds the
    // time that lies between the bursts.
    second.startIndex = 20;
    second.values = floats(slice(s.values, 100, 50));
    ChannelHeader header;
    header.position = 1264;
    header.mode = 2;
    header.dims = {Dim{150, 0, 0.5f}, Dim{}};
    s.records = {
        {"file header", 0, fileHeader(184, 0)},
        {"channel list", 184, channelList(list)},
        {"burst 1", 480, dataRecord(first)},
        {"burst 2", 972, dataRecord(second)},
        {"channel header", 1264, channelHeader(header)},
    };
    s.readBack = [values = s.values](quf::QufFile& f) {
        ASSERT_EQ(f.SetCurrentLogicalChannel(1), 1);
        ASSERT_EQ(f.GetNumBursts(), 2);
        double base = 0;
        ASSERT_EQ(f.GetBurstBase(1, &base), 1);
        EXPECT_EQ(base, 1.5);
        ASSERT_EQ(f.GetBurstBase(2, &base), 1);
        EXPECT_EQ(base, 10.0);
        EXPECT_EQ(f.GetBurstPoints(2), 50);
        EXPECT_EQ(f.GetBurstPreTriggerLength(1), 10);
        EXPECT_EQ(readAll(f, 64), values);
        // Point 100, counted from 0, opens the second burst and point 101 lies inside it, so the
        // mark belongs to the first value alone.
        ASSERT_EQ(f.PositionPointInChannel(100, 0), 1);
        EXPECT_EQ(f.IsDiscontinuity(), 1);
        ASSERT_EQ(f.PositionPointInChannel(101, 0), 1);
        EXPECT_EQ(f.IsDiscontinuity(), 0);
    };
    s.readableValues = [](uint32_t cut) -> size_t { return cut < 1552 ? 0 : 150; };
    return s;
}

// A 16-bit integer channel whose scale comes from its range.
GoldenScenario scaledIntegers() {
    GoldenScenario s;
    s.name = "ScaledIntegers";
    s.write = [](quf::QufFile& f) {
        ASSERT_EQ(f.AddLogicalChannel(), 1);
        f.PutChannelType(1);
        f.PutNoOfDimensions(2);
        f.PutNumberOfPoints(4);
        ASSERT_EQ(f.PutChannelBits(784), 1);
        // A range of 10 either way gives the scale 0.0005, with which 10 would be stored as 20000.
        ASSERT_EQ(f.PutAbsoluteMaxMin(10.0f, -10.0f), 1);
        // 11 is above the declared maximum but is kept: 11 / 0.0005 = 22000 still fits a signed
        // 16-bit integer, whose limit is 32767.
        float values[] = {5.0f, 11.0f, -2.5f, 0.0f};
        ASSERT_EQ(f.Put4ByteScaledBuffer(values, 4), 4);
    };
    ChannelList list;
    list.position = 184;
    list.mode = 7;
    // All four values are still in the buffer at close, which saves the
    // channel header before the data.
    list.header = 480;
    list.firstData = 768;
    list.lastData = 768;
    DataRecord data;
    data.position = 768;
    data.count = 4;
    data.values = Bytes(8);
    // Each input divided by 0.0005. The cast to uint16_t keeps the bits of a negative number, so
    // -5000 is put as 60536.
    int16_t stored[] = {10000, 22000, -5000, 0};
    for (int i = 0; i < 4; ++i)
        putU16(data.values, size_t(2 * i), uint16_t(stored[i]));
    ChannelHeader header;
    header.position = 480;
    header.mode = 7;
    header.dataType = 784;
    header.scale = float(0.0005);
    header.offset = 0.0f;
    header.maximum = 10.0f;
    header.minimum = -10.0f;
    header.flags = 1;
    header.dims = {Dim{4, 0, 1.0f}, Dim{}};
    // The scale is 0.0005 rounded to a float, so 10000 times it need not be exactly 5. The
    // expected values use that rounded scale, and they must be set before readBack copies them.
    s.values = {float(10000 * double(header.scale)), float(22000 * double(header.scale)),
                float(-5000 * double(header.scale)), 0.0f};
    s.records = {
        {"file header", 0, fileHeader(184, 0)},
        {"channel list", 184, channelList(list)},
        {"channel header", 480, channelHeader(header)},
        {"data record", 768, dataRecord(data)},
    };
    s.readBack = [values = s.values](quf::QufFile& f) {
        ASSERT_EQ(f.SetCurrentLogicalChannel(1), 1);
        float scale = 0, offset = 1;
        ASSERT_EQ(f.GetOffsetAndScale(&scale, &offset), 1);
        EXPECT_EQ(scale, float(0.0005));
        EXPECT_EQ(offset, 0.0f);
        EXPECT_EQ(f.GetChannelBits(), 784);
        EXPECT_EQ(readAll(f), values);
        int32_t raw = 0;
        ASSERT_EQ(f.PositionPointInChannel(1, 0), 1);
        // Gives the stored integer with no scale applied, here the one for 11.
        ASSERT_EQ(f.GetUnscaledValue(&raw), 1);
        EXPECT_EQ(raw, 22000);
    };
    s.readableValues = [](uint32_t cut) -> size_t { return cut < 852 ? 0 : 4; };
    return s;
}

} // namespace

// Builds the scenarios anew on each call. The sequential one has to stay first, because the export
// test takes element 0.
std::vector<GoldenScenario> goldenScenarios() {
    return {sequential(), userBins(), rainflow(), bursts(), scaledIntegers()};
}

} // namespace quftest
