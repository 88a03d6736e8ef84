// Peak-valley sequences and the three histogram kinds, from fixtures built
// from their byte layouts.
#include "mdas_fixtures.h"

#include <map>
#include <tuple>

namespace {

using namespace mdastest;

// Channel 1: 100 peaks and valleys of counts 32 (i + 1); channel 2: 50 of
// counts 32 (1000 + i); one stray word naming channel 5, which the file has not.
struct PvFixture {
    // Declared ahead of path, whose initializer uses it: members are initialised in declaration
    // order, so swapping the two would build the path from an unconstructed directory.
    TempDir dir;
    std::string path = dir / "run.pv";
    PvFixture() {
        IdFile id;
        id.channels = 2;
        // A record is one 16-bit word for each channel. The 100 words of channel 1, the 50 of
        // channel 2 and the two tagged 4 make 152 words, or 76 records, and the trailer adds six.
        // Any word added to or taken from the loop has to be matched here.
        id.records = 6 + 76; // 152 words of 2 channels
        writeFile(dir / "RUN.ID", id.bytes());
        // A cal value of 1000 at 1000 counts makes one unit of one count, so the tests can compare
        // scaled values with the counts written.
        Bytes data = calibration({0, 0}, {1000, 1000}, {1000.0f, 1000.0f});
        // The low bits of a word carry its channel number less one: 0 for channel 1, 1 for channel
        // 2, 4 for channel 5. Counts are multiples of 32 so that the tag never alters them. The
        // two channels alternate up to i = 49, after which channel 1 goes on alone, so a point's
        // place in the file does not follow from its number.
        for (int i = 0; i < 100; ++i) {
            data.i16(32 * (i + 1));
            if (i < 50)
                data.i16(32 * (1000 + i) | 1);
            if (i == 70)
                data.i16(32 * 7 | 4);
        }
        // A second word tagged 4, behind the last point of channel 1, makes the word total even,
        // as whole records of two channels need.
        data.i16(32 * 99 | 4);
        // The trailer is six arrays of one word per channel, 24 bytes. For channel 1, array 0
        // holds its highest count, 32 * 100 = 3200, and array 3 its lowest, 32.
        for (int array = 0; array < 6; ++array)
            data.i16(array == 0   ? 3200
                     : array == 3 ? 32
                                  : 0)
                .i16(array == 0   ? 2000
                     : array == 3 ? 1000
                                  : 0);
        writeFile(path, data.data);
    }
};

TEST(MdasPeakValley, ChannelsReadTheirOwnWords) {
    PvFixture fx;
    mdas::iflist_type file;
    ASSERT_EQ(file.openFile(fx.path), 1) << file.failure();
    ASSERT_EQ(file.GetNumberOfChannels(), 2);
    for (int c = 1; c <= 2; ++c) {
        ASSERT_EQ(file.SetCurrentLogicalChannel(c), 1);
        int points = c == 1 ? 100 : 50;
        // The words tagged 4 must count for neither channel: 100 and 50 points come out of 152
        // words.
        EXPECT_EQ(file.GetNumberOfPoints(), points);
        EXPECT_EQ(file.GetCurrentDataMode(), c);
        std::vector<double> values = readAll(file);
        ASSERT_EQ(values.size(), size_t(points)) << c;
        for (int i = 0; i < points; ++i)
            ASSERT_EQ(values[size_t(i)], 32.0 * ((c == 1 ? 1 : 1000) + i)) << c << " " << i;
    }
}

TEST(MdasPeakValley, AFileWithoutItsTrailerIsRefused) {
    PvFixture fx;
    std::string whole = readFile(fx.path);
    // Dropping one word leaves 326 bytes after the calibration where the 82 records of the ID file
    // need 328.
    writeFile(fx.path, whole.substr(0, whole.size() - 2));
    mdas::iflist_type file;
    EXPECT_EQ(file.openFile(fx.path), -1);
    EXPECT_NE(file.failure().find("shorter"), std::string::npos) << file.failure();
}

// A record count below zero is no count of data: read into 32 bits, the
// count less the trailer's records once overflowed.
TEST(MdasPeakValley, RecordCountsBelowZeroAreRefused) {
    for (const char* name : {"run.pv", "run.th"})
        for (int32_t records : {INT32_MIN, INT32_MIN + 5, -1}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(records));
            TempDir dir;
            IdFile id;
            id.channels = 2;
            id.records = records;
            writeFile(dir / "RUN.ID", id.bytes());
            Bytes data = calibration({0, 0}, {1000, 1000}, {1000.0f, 1000.0f});
            data.data.append(64, '\0');
            writeFile(dir / name, data.data);
            mdas::iflist_type file;
            EXPECT_EQ(file.openFile(dir / name), -1);
            // Checking for the count itself ties the refusal to the ID file's number and not to
            // the size of the data file.
            EXPECT_NE(file.failure().find("gives a record count of " + std::to_string(records)),
                      std::string::npos)
                << file.failure();
        }
}

// Positioning goes from the nearest known point; known or not, the value
// that follows is the point asked for.
TEST(MdasPeakValley, PositioningFindsThePoint) {
    PvFixture fx;
    mdas::iflist_type file;
    ASSERT_EQ(file.openFile(fx.path), 1) << file.failure();
    ASSERT_EQ(file.SetCurrentLogicalChannel(1), 1);
    double v = 0;
    // The order mixes jumps forward and back, the first and the last point, and short steps. Point
    // 71 lies directly behind the stray word written at i = 70, which must not be counted on the
    // way.
    for (int point : {40, 99, 0, 36, 41, 71, 40}) {
        ASSERT_EQ(file.PositionPointInChannel(point, 0), 1) << point;
        ASSERT_EQ(file.GetScaledValue(&v), 1) << point;
        EXPECT_EQ(v, 32.0 * (point + 1)) << point;
    }
    // One past the last point is a valid position from which nothing can be read; the next one is
    // refused.
    ASSERT_EQ(file.PositionPointInChannel(100, 0), 1);
    EXPECT_EQ(file.GetScaledValue(&v), 0);
    EXPECT_EQ(file.PositionPointInChannel(101, 0), 0);
}

// Sequences longer than one read of the file: words on both sides of each
// window edge.
TEST(MdasPeakValley, LongSequences) {
    TempDir dir;
    IdFile id;
    id.channels = 2;
    id.records = 6 + 7001;
    writeFile(dir / "RUN.ID", id.bytes());
    Bytes data = calibration({0, 0}, {1000, 1000}, {1000.0f, 1000.0f});
    // The cycle of 2000 keeps the highest count, 32 * 1999 = 63968, within 16 bits. It is above
    // 32767, so the values expected below hold only if the counts are taken as unsigned.
    for (int i = 0; i < 7001; ++i)
        data.i16(32 * (i % 2000)).i16(32 * (i % 1000) | 1);
    // Six trailer records of two channels at two bytes a word are 24 bytes, matching the 6 in the
    // record count.
    data.data.append(24, '\0');
    writeFile(dir / "run.pv", data.data);
    mdas::iflist_type file;
    ASSERT_EQ(file.openFile(dir / "run.pv"), 1) << file.failure();
    for (int c = 1; c <= 2; ++c) {
        ASSERT_EQ(file.SetCurrentLogicalChannel(c), 1);
        std::vector<double> values = readAll(file);
        ASSERT_EQ(values.size(), 7001u);
        // The cycles differ so that a mix-up of channels shows: the last point, 7000, is 32 * 1000
        // = 32000 on channel 1 and 0 on channel 2.
        int cycle = c == 1 ? 2000 : 1000;
        for (int i = 0; i < 7001; ++i)
            ASSERT_EQ(values[size_t(i)], 32.0 * (i % cycle)) << c << " " << i;
        double v = 0;
        for (int point : {6999, 2047, 4096, 7000, 1}) {
            ASSERT_EQ(file.PositionPointInChannel(point, 0), 1) << point;
            ASSERT_EQ(file.GetScaledValue(&v), 1) << point;
            EXPECT_EQ(v, 32.0 * (point % cycle)) << c << " " << point;
        }
    }
}

// Two 1D channels over user ranges 0..100 and -50..50.
struct HistogramIds {
    TempDir dir;
    // With scaled set, the bins span the user ranges given here; without it, the count range put
    // through each channel's calibration. Channels 1, 3 and 5 get 0..100, channels 2 and 4 get
    // -50..50.
    void write(int channels, bool scaled) {
        IdFile id;
        id.channels = channels;
        id.scaled = scaled;
        for (int c = 0; c < channels; ++c)
            id.ranges.push_back(c % 2 == 0 ? std::pair{0.0f, 100.0f} : std::pair{-50.0f, 50.0f});
        writeFile(dir / "RUN.ID", id.bytes());
    }
};

// The 60-byte block and the arrays of n channels, zeros 0 and cal counts
// 1000 with cal value 10 c for channel c.
Bytes histogramHead(int channels, int bins1) {
    Bytes head;
    head.data.assign(60, '\0');
    head.put(10, Bytes{}.i16(bins1));
    for (int c = 0; c < channels; ++c)
        head.i16(0);
    for (int c = 0; c < channels; ++c)
        head.i16(1000);
    for (int array = 0; array < 4; ++array)
        for (int c = 1; c <= channels; ++c)
            head.f32(array == 0 ? 10.0f * c : 0.0f);
    // The counts of the 1D and 2D kinds start at byte 1024. The block and arrays take 60 + 20 *
    // channels bytes, so up to 48 channels fit; with more, this resize would cut the arrays.
    head.data.resize(1024, '\0');
    return head;
}

std::vector<std::tuple<float, int, int>> allBins(mdas::iflist_type& file) {
    std::vector<std::tuple<float, int, int>> bins;
    // The result is not checked: a file that cannot be positioned gives an empty list, which the
    // truncation test relies on.
    file.PositionPointInChannel(0, 0);
    float value = 0;
    int32_t at[3] = {};
    // The walk passes over empty bins and numbers the others from 1. The value axis counts as a
    // dimension, so a second bin number is there only from three dimensions up; otherwise 0 stands
    // in for it.
    while (file.GetNextBinValue(&value, at, 3) == 1)
        bins.emplace_back(value, at[0], file.GetNoOfDimensions() > 2 ? at[1] : 0);
    return bins;
}

TEST(MdasHistograms, OneDimensionalLevels) {
    HistogramIds ids;
    ids.write(2, true);
    Bytes data = histogramHead(2, 256);
    Bytes first, second;
    for (int b = 0; b < 256; ++b) {
        first.i32(b == 3 ? 7 : b == 200 ? 2 : 0);
        second.i32(0);
    }
    // Each channel's 256 counts stand together, one channel after the other, unlike the
    // interleaved words of a peak-valley file.
    writeFile(ids.dir / "run.1d", data.data + first.data + second.data);
    mdas::iflist_type file;
    ASSERT_EQ(file.openFile(ids.dir / "run.1d"), 1) << file.failure();
    ASSERT_EQ(file.GetNumberOfChannels(), 2);
    ASSERT_EQ(file.SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(file.GetChannelType(), DM_CHANNEL_HISTOGRAM);
    EXPECT_EQ(file.GetBinsInDimension(1), 256);
    char label[32];
    ASSERT_EQ(file.GetLabels(2, label, sizeof label), 1);
    EXPECT_STREQ(label, "Counts");
    float edge = 0;
    ASSERT_EQ(file.GetBinPosition(1, 1, 0, &edge), 1);
    // The bins reach beyond the user range by 2.35625 % of its span, half on each side: for 0..100
    // that is 1.178125 below 0 and above 100. The last argument picks the lower edge (0), the
    // middle (1) or the upper edge (2) of a bin.
    EXPECT_FLOAT_EQ(edge, -1.178125f);
    ASSERT_EQ(file.GetBinPosition(256, 1, 2, &edge), 1);
    EXPECT_NEAR(edge, -1.178125 + 100 * 1.0235625, 1e-3);
    ASSERT_EQ(file.GetBinPosition(1, 1, 1, &edge), 1);
    EXPECT_NEAR(edge, -1.178125 + 0.5 * 100 * 1.0235625 / 256, 1e-5);
    using Bin = std::tuple<float, int, int>;
    // Indexes 3 and 200 in the file come back as bins 4 and 201.
    EXPECT_EQ(allBins(file), (std::vector<Bin>{{7.0f, 4, 0}, {2.0f, 201, 0}}));
    // A histogram of zeros answers 0 once every bin is walked.
    ASSERT_EQ(file.SetCurrentLogicalChannel(2), 1);
    EXPECT_TRUE(allBins(file).empty());
}

TEST(MdasHistograms, TwoDimensionalPairsDropTheOddChannel) {
    HistogramIds ids;
    ids.write(5, false);
    Bytes data = histogramHead(5, 32);
    // Channels 1 and 2 make the first pair, 3 and 4 the second, and channel 5 is left over. Each
    // pair has 32 * 32 = 1024 counts; index 33 is one full row and one bin more, hence bin (2, 2),
    // and 1023 is the last, (32, 32).
    for (int pair = 1; pair <= 2; ++pair)
        for (int b = 0; b < 1024; ++b)
            data.i32(pair == 1 && b == 33 ? 5 : pair == 2 && b == 1023 ? 9 : 0);
    writeFile(ids.dir / "run.2d", data.data);
    mdas::iflist_type file;
    ASSERT_EQ(file.openFile(ids.dir / "run.2d"), 1) << file.failure();
    ASSERT_EQ(file.GetNumberOfChannels(), 2);
    using Bin = std::tuple<float, int, int>;
    ASSERT_EQ(file.SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(file.GetNoOfDimensions(), 3);
    EXPECT_EQ(file.GetBinsInDimension(2), 32);
    char label[32];
    ASSERT_EQ(file.GetLabels(2, label, sizeof label), 1);
    EXPECT_STREQ(label, "CH2");
    // Unscaled: the count range +-32752 through each channel's own calibration.
    for (int d = 1; d <= 2; ++d) {
        // For channel 1 a count is 0.01 units and the span 655.04, so the first edge is -327.52
        // less 7.717, about -335.24; channel 2 has twice that.
        double scale = 10.0 * d / 1000, span = scale * 32752 * 2;
        float edge = 0;
        ASSERT_EQ(file.GetBinPosition(1, d, 0, &edge), 1);
        EXPECT_NEAR(edge, -32752 * scale - span * 0.0235625 / 2, 1e-3) << d;
    }
    EXPECT_EQ(allBins(file), (std::vector<Bin>{{5.0f, 2, 2}}));
    ASSERT_EQ(file.SetCurrentLogicalChannel(2), 1);
    ASSERT_EQ(file.GetLabels(1, label, sizeof label), 1);
    EXPECT_STREQ(label, "CH3");
    EXPECT_EQ(allBins(file), (std::vector<Bin>{{9.0f, 32, 32}}));
}

TEST(MdasHistograms, TruncatedHistogramsFailCleanly) {
    HistogramIds ids;
    ids.write(2, true);
    // 70 bytes end ten bytes into the arrays behind the 60-byte block, within the first cal value.
    writeFile(ids.dir / "run.1d", histogramHead(2, 256).data.substr(0, 70));
    mdas::iflist_type cut;
    EXPECT_EQ(cut.openFile(ids.dir / "run.1d"), -1);
    EXPECT_NE(cut.failure().find("cannot be read"), std::string::npos);
    // The head is whole but the counts stop short: no bins, no crash.
    writeFile(ids.dir / "run.1d", histogramHead(2, 256).data + std::string(100, '\1'));
    mdas::iflist_type file;
    ASSERT_EQ(file.openFile(ids.dir / "run.1d"), 1) << file.failure();
    // The 100 bytes are only 25 of channel 1's 256 counts. Opening does not notice this;
    // positioning does. The bytes are not zero, so a bin read from them would show in the list.
    EXPECT_EQ(file.PositionPointInChannel(0, 0), 0);
    EXPECT_TRUE(allBins(file).empty());
}

// Descriptors of seven words: axes, then (ID channel, bins) per axis.
Bytes descriptors(const std::vector<std::vector<int>>& used) {
    Bytes table;
    for (const auto& d : used)
        for (int i = 0; i < 7; ++i)
            table.i16(i < int(d.size()) ? d[size_t(i)] : 0);
    // The table has a fixed 448 bytes, room for 32 descriptors of 14 bytes, and the counts follow
    // it directly. Descriptors left at zero axes are unused.
    table.data.resize(448, '\0');
    return table;
}

TEST(MdasHistograms, MultiDimensionalChannelsFollowTheirDescriptors) {
    HistogramIds ids;
    ids.write(3, true);
    // The first descriptor has no axes and yields no channel. The second crosses ID channel 1 in 4
    // bins with channel 2 in 3, so 12 counts; the third is channel 3 in 5 bins. Their counts
    // follow one another without padding.
    Bytes data = descriptors({{0}, {2, 1, 4, 2, 3}, {1, 3, 5}});
    for (int b = 0; b < 12; ++b)
        data.i32(b == 7 ? 4 : 0);
    for (int b = 0; b < 5; ++b)
        data.i32(b == 4 ? 6 : 0);
    writeFile(ids.dir / "run.md", data.data);
    mdas::iflist_type file;
    ASSERT_EQ(file.openFile(ids.dir / "run.md"), 1) << file.failure();
    ASSERT_EQ(file.GetNumberOfChannels(), 2);
    using Bin = std::tuple<float, int, int>;
    ASSERT_EQ(file.SetCurrentLogicalChannel(1), 1);
    char text[32];
    ASSERT_EQ(file.GetChannelName(text, sizeof text), 1);
    EXPECT_STREQ(text, "MD_1");
    EXPECT_EQ(file.GetNoOfDimensions(), 3);
    EXPECT_EQ(file.GetNumberOfPoints(), 12);
    ASSERT_EQ(file.GetLabels(2, text, sizeof text), 1);
    EXPECT_STREQ(text, "CH2");
    float edge = 0;
    ASSERT_EQ(file.GetBinPosition(1, 1, 0, &edge), 1);
    EXPECT_FLOAT_EQ(edge, -1.178125f);
    ASSERT_EQ(file.GetBinPosition(1, 2, 0, &edge), 1);
    EXPECT_FLOAT_EQ(edge, -50.0f - 1.178125f);
    // The first axis runs fastest: index 7 is 1 * 4 + 3, which is bin 4 of the first axis and bin
    // 2 of the second.
    EXPECT_EQ(allBins(file), (std::vector<Bin>{{4.0f, 4, 2}}));
    ASSERT_EQ(file.SetCurrentLogicalChannel(2), 1);
    EXPECT_EQ(file.GetNoOfDimensions(), 2);
    EXPECT_EQ(allBins(file), (std::vector<Bin>{{6.0f, 5, 0}}));
}

TEST(MdasHistograms, DescriptorsNamingMissingChannelsAreRefused) {
    HistogramIds ids;
    ids.write(3, true);
    // The ID file has three channels, numbered from 1, so 9 and 0 name none. Four axes would need
    // nine words where a descriptor has seven, enough for three.
    for (const auto& bad : std::vector<std::vector<int>>{{1, 9, 4}, {2, 1, 4, 0, 3}, {4, 1, 2}}) {
        writeFile(ids.dir / "run.md", descriptors({bad}).data);
        mdas::iflist_type file;
        EXPECT_EQ(file.openFile(ids.dir / "run.md"), -1) << bad[0];
        EXPECT_FALSE(file.failure().empty());
    }
}

} // namespace
