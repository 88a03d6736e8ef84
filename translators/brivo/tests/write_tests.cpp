// Tolva files written through the file object, checked byte by byte against
// the layout and read back.
#include "tolva_fixtures.h"

#include <tuple>

namespace {

using namespace tolvatest;

// A time history of n samples i / 8 with keywords.
void writeTimeHistory(const std::string& path, int n, int keywords) {
    brivo::iflist_type file;
    // The channel has to exist before its name, units and values are put. A failed ASSERT leaves
    // just this helper, and the calling test goes on.
    ASSERT_EQ(file.createFile(path), 1);
    ASSERT_EQ(file.AddLogicalChannel(), 1);
    ASSERT_EQ(file.PutChannelName("Wheel load"), 1);
    ASSERT_EQ(file.PutUnits(1, "seconds"), 1);
    // 33 characters, more than the 28 the header has room for, so that the cut can be checked.
    ASSERT_EQ(file.PutUnits(2, "kilonewtons at the left front hub"), 1);
    ASSERT_EQ(file.PutLabels(2, "Load"), 1);
    ASSERT_EQ(file.PutSampleRate(256.0f), 1);
    ASSERT_EQ(file.PutBaseTime(-1.0f), 1);
    // 40 is above the largest sample the layout test writes, 299 / 8 = 37.375, so finding 40 in
    // the header shows that it came from this call.
    ASSERT_EQ(file.PutAbsoluteMaxMin(40.0f, 0.0f), 1);
    ASSERT_EQ(file.PutNumberOfPoints(n), 1);
    for (int k = 1; k <= keywords; ++k)
        ASSERT_EQ(file.PutKeyWord(("Key" + std::to_string(k)).c_str(),
                                  ("value " + std::to_string(k)).c_str()),
                  1);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(file.PutScaledValue(i / 8.0), 1);
        // Asking for another layout after the first value changes nothing.
        if (i == 0) {
            // The call answers 1, yet the samples stay 4-byte floats, as the layout test sees from
            // their positions and the file size.
            ASSERT_EQ(file.PutChannelBits(2), 1);
        }
    }
    // The callers read the file from disk next, so it must be closed by then.
    file.CloseDataFile(0);
}

TEST(TolvaWrite, TimeHistoryLayout) {
    TempDir dir;
    // No keywords are asked for, but the channel name is itself stored as the keyword KELOCHAN, so
    // there is still a keyword area.
    writeTimeHistory(dir / "out.dac", 300, 0);
    std::string bytes = readFile(dir / "out.dac");
    // Header, 3 data blocks, then the keyword area from block 5: a directory
    // block and one block of records.
    ASSERT_EQ(bytes.size(), 6u * 512);
    EXPECT_EQ(littleFloat(bytes, 0), 300.0f);
    EXPECT_EQ(littleFloat(bytes, 4), 256.0f);
    EXPECT_EQ(littleFloat(bytes, 8), -1.0f);
    EXPECT_EQ(littleFloat(bytes, 32), 40.0f);
    // No bins in the first dimension: this is a time history, not a histogram.
    EXPECT_EQ(littleFloat(bytes, 48), 0.0f);
    // The length of the keyword area in blocks, with the directory counted.
    EXPECT_EQ(littleFloat(bytes, 64), 2.0f);
    EXPECT_EQ(littleWord(bytes, 128), 1);
    EXPECT_EQ(littleWord(bytes, 148), -2);
    EXPECT_EQ(littleWord(bytes, 134), -2);
    EXPECT_EQ(littleWord(bytes, 180), 1);
    // The units are split over two places, 16 characters here and the next 12 at byte 136. The
    // remaining "t hub" is dropped.
    EXPECT_EQ(bytes.substr(432, 16), "kilonewtons at t");
    EXPECT_EQ(bytes.substr(136, 12), "he left fron");
    EXPECT_EQ(bytes.substr(356, 24), padded("Load", 24));
    EXPECT_EQ(littleFloat(bytes, 512 + 4 * 299), 299 / 8.0f);
    // The last data block is padded with 84 zero values.
    EXPECT_EQ(bytes.substr(512 + 4 * 300, 4 * 84), std::string(4 * 84, '\0'));
    size_t directory = 4 * 512;
    // A directory entry is an 8-character name and a 2-byte record number, low byte first. The
    // length 10 is given because the text holds a zero byte, where a plain literal would end.
    EXPECT_EQ(bytes.substr(directory, 10), std::string("KELOCHAN\1\0", 10));
    // An unused entry has a blank name and the number 0.
    EXPECT_EQ(bytes.substr(directory + 10, 10), std::string(8, ' ') + std::string(2, '\0'));
    EXPECT_EQ(littleWord(bytes, directory + 504), -1);
    EXPECT_EQ(bytes.substr(directory + 500, 4), std::string(4, '\0'));
    // A record is 128 bytes, the name in 8 and the value in 120, both padded with blanks; four of
    // them fill a block.
    EXPECT_EQ(bytes.substr(directory + 512, 128),
              padded("KELOCHAN", 8) + padded("Wheel load", 120));
    // With no length given, substr runs to the end of the file, so this also shows that nothing
    // follows the three unused records.
    EXPECT_EQ(bytes.substr(directory + 640), std::string(3 * 128, '\0'));
}

TEST(TolvaWrite, KeywordRecordsComeInWholeBlocks) {
    // The channel name adds one record to the keywords. Records are rounded up to whole blocks of
    // four, and each group of up to 48 has a directory block of its own. For 60 keywords there are
    // 61 records: 1 + 12 blocks for the first 48 and 1 + 4 for the other 13, 18 in all. The 4 *
    // 512 in each size is the header and the three blocks for 300 samples.
    struct Case {
        int keywords;
        float blocks;
        size_t size;
    } cases[] = {
        {5, 3.0f, 4 * 512 + 3 * 512},    // 6 records and 2 zero records
        {3, 2.0f, 4 * 512 + 2 * 512},    // 4 records
        {4, 3.0f, 4 * 512 + 3 * 512},    // 5 records and 3 zero records
        {60, 18.0f, 4 * 512 + 18 * 512}, // a full group, then 13 records and 3 zero ones
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeTimeHistory(dir / "k.dac", 300, c.keywords);
        std::string bytes = readFile(dir / "k.dac");
        EXPECT_EQ(littleFloat(bytes, 64), c.blocks) << c.keywords;
        EXPECT_EQ(bytes.size(), c.size) << c.keywords;
        brivo::iflist_type file;
        ASSERT_EQ(file.openFile(dir / "k.dac"), 1) << file.failure();
        // With 60 keywords the reader has to go on from the first directory to the second to find
        // them all.
        for (int k = 1; k <= c.keywords; ++k)
            ASSERT_EQ(text(file, ("Key" + std::to_string(k)).c_str()), "value " + std::to_string(k))
                << c.keywords << " " << k;
    }
}

TEST(TolvaWrite, TimeHistoriesReadBack) {
    TempDir dir;
    // 1000 samples fill seven blocks and 104 places of the eighth. The 24 padding values must not
    // be counted as points.
    writeTimeHistory(dir / "back.dac", 1000, 2);
    brivo::iflist_type file;
    ASSERT_EQ(file.openFile(dir / "back.dac"), 1) << file.failure();
    EXPECT_EQ(file.GetNumberOfPoints(), 1000);
    char buffer[64];
    ASSERT_EQ(file.GetChannelName(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "Wheel load");
    ASSERT_EQ(file.GetUnits(2, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "kilonewtons at the left fron");
    std::vector<float> values(1000);
    ASSERT_EQ(file.PositionPointInChannel(0, 0), 1);
    // One call reads across all eight blocks and returns the number of values it gave.
    ASSERT_EQ(file.Get4ByteScaledBuffer(values.data(), 1000), 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(values[size_t(i)], i / 8.0f) << i;
}

// A 128 x 128 histogram: more bins than one 16-bit sized buffer holds.
TEST(TolvaWrite, LargeHistogramsRoundTrip) {
    TempDir dir;
    {
        // The inner scope ends the writing object before the file is read back by a new one.
        brivo::iflist_type file;
        ASSERT_EQ(file.createFile(dir / "h.dac"), 1);
        ASSERT_EQ(file.AddLogicalChannel(), 1);
        ASSERT_EQ(file.PutChannelType(DM_CHANNEL_RAINFLOW), 1);
        ASSERT_EQ(file.PutNoOfDimensions(3), 1);
        // 128 bins are the most a dimension takes: 129 is refused, and 128 is accepted below.
        EXPECT_EQ(file.PutBinsInDimension(1, 129), 0);
        for (int d = 1; d <= 2; ++d) {
            ASSERT_EQ(file.PutBinsInDimension(d, 128), 1);
            for (int b = 1; b <= 128; ++b) {
                // Bins of dimension 1 are 1 wide and bins of dimension 2 are 2 wide, both starting
                // at 0, so that mixing up the dimensions would show.
                ASSERT_EQ(file.PutBinPosition(b, d, 0, float(b - 1) * d), 1);
                ASSERT_EQ(file.PutBinPosition(b, d, 2, float(b) * d), 1);
            }
        }
        // Without a range check, (129, 1) would be value 128 in the data, which is the place of
        // bin (1, 2).
        int32_t outside[2] = {129, 1};
        EXPECT_EQ(file.PutBinValue(1.0f, outside, 2), 0);
        // The last bin is put before (5, 100) on purpose of order: the walk below returns bins by
        // their place in the file, not by when they were put.
        for (auto [i1, i2, v] : {std::tuple{1, 1, 2.0f}, {128, 128, 9.0f}, {5, 100, 0.5f}}) {
            int32_t at[2] = {i1, i2};
            ASSERT_EQ(file.PutBinValue(v, at, 2), 1);
        }
        file.CloseDataFile(0);
    }
    std::string bytes = readFile(dir / "h.dac");
    // 16384 floats are 65536 bytes, one more than an unsigned 16-bit size can express.
    EXPECT_EQ(littleFloat(bytes, 0), 16384.0f);
    EXPECT_EQ(littleFloat(bytes, 48), 128.0f);
    // The header keeps a width for each dimension, 1 here and 2 at byte 56, worked out from the
    // edges that were put.
    EXPECT_EQ(littleFloat(bytes, 12), 1.0f);
    EXPECT_EQ(littleFloat(bytes, 56), 2.0f);
    // Bin (128, 128) is value 127 + 128 * 127 = 16383, the last one.
    EXPECT_EQ(littleFloat(bytes, 512 + 4 * 16383), 9.0f);
    // 128 blocks of bins, then the keyword area at block 130.
    EXPECT_EQ(bytes.substr(129 * 512, 8), "KELOCHAN");
    brivo::iflist_type file;
    ASSERT_EQ(file.openFile(dir / "h.dac"), 1) << file.failure();
    EXPECT_EQ(file.GetNoOfDimensions(), 3);
    EXPECT_EQ(file.GetBinsInDimension(2), 128);
    ASSERT_EQ(file.PositionPointInChannel(0, 0), 1);
    std::vector<std::tuple<float, int, int>> bins;
    float value = 0;
    int32_t at[2] = {};
    while (file.GetNextBinValue(&value, at, 2) == 1)
        bins.emplace_back(value, at[0], at[1]);
    using Bin = std::tuple<float, int, int>;
    EXPECT_EQ(bins, (std::vector<Bin>{{2.0f, 1, 1}, {0.5f, 5, 100}, {9.0f, 128, 128}}));
    float edge = 0;
    ASSERT_EQ(file.GetBinPosition(128, 2, 2, &edge), 1);
    // The upper edge of the last bin is 128 * 2, the same as was put.
    EXPECT_EQ(edge, 256.0f);
}

// The file holds one channel: a second is refused, and the first is written whole.
TEST(TolvaWrite, ASecondChannelIsRefused) {
    TempDir dir;
    brivo::iflist_type file;
    ASSERT_EQ(file.createFile(dir / "two.dac"), 1);
    ASSERT_EQ(file.AddLogicalChannel(), 1);
    EXPECT_EQ(file.PutScaledValue(1.0), 1);
    // The refusal must leave the first channel current, since the next value still goes to it.
    EXPECT_EQ(file.AddLogicalChannel(), -1);
    EXPECT_EQ(file.GetNumberOfChannels(), 1);
    EXPECT_EQ(file.PutScaledValue(2.0), 1);
    file.CloseDataFile(0);
    brivo::iflist_type back;
    ASSERT_EQ(back.openFile(dir / "two.dac"), 1) << back.failure();
    EXPECT_EQ(back.GetNumberOfChannels(), 1);
    // PutNumberOfPoints was not called, so the count of 2 comes from the values that were put.
    EXPECT_EQ(back.GetNumberOfPoints(), 2);
    std::vector<float> values(2);
    ASSERT_EQ(back.PositionPointInChannel(0, 0), 1);
    ASSERT_EQ(back.Get4ByteScaledBuffer(values.data(), 2), 2);
    EXPECT_EQ(values, (std::vector<float>{1.0f, 2.0f}));
}

// Closed before any value: the file still has its header and keywords.
TEST(TolvaWrite, AnEmptyChannelStillMakesAFile) {
    TempDir dir;
    brivo::iflist_type file;
    ASSERT_EQ(file.createFile(dir / "empty.dac"), 1);
    ASSERT_EQ(file.AddLogicalChannel(), 1);
    ASSERT_EQ(file.PutChannelName("Nothing yet"), 1);
    file.CloseDataFile(0);
    // The probe refuses files under 1024 bytes, so a header block alone would not be enough; the
    // keyword area that holds the name makes up the rest.
    EXPECT_EQ(brivo::iflist_type::IsThisFileThisType(dir / "empty.dac"), 1);
    brivo::iflist_type back;
    // A count of 0 is valid on reading: the file opens, has no points and still gives its name.
    ASSERT_EQ(back.openFile(dir / "empty.dac"), 1) << back.failure();
    EXPECT_EQ(back.GetNumberOfPoints(), 0);
    char buffer[32];
    ASSERT_EQ(back.GetChannelName(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "Nothing yet");
}

} // namespace
