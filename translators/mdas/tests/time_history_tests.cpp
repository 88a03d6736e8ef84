// Time histories: read from fixtures built from the byte layout, written and
// compared byte by byte, then read back.
#include "mdas_fixtures.h"

#include <cmath>
#include <cstdio>

namespace {

using namespace mdastest;

std::string channelName(mdas::iflist_type& file) {
    char name[64] = {};
    file.GetChannelName(name, sizeof name);
    return name;
}

// Two channels, 1000 scans: channel 1 counts i - 500, channel 2 counts 3 i.
std::string thData(const Bytes& head, int channels = 2) {
    Bytes data = head;
    for (int i = 0; i < 1000; ++i) {
        data.i16(i - 500).i16(3 * i);
        for (int extra = 2; extra < channels; ++extra)
            data.i16(7);
    }
    return data.data;
}

TEST(MdasTimeHistory, UnscaledCountsReadThroughTheCalibration) {
    TempDir dir;
    IdFile id;
    id.channels = 2;
    id.records = 1005;
    writeFile(dir / "RUN.ID", id.bytes());
    // Channel 1: 10 units over 1000 counts from zero 0; channel 2: zero at
    // 100, 50 units over 500 counts.
    writeFile(dir / "run.th", thData(calibration({0, 100}, {1000, 600}, {10.0f, 50.0f})));
    mdas::iflist_type file;
    ASSERT_EQ(file.openFile(dir / "run.th"), 1) << file.failure();
    ASSERT_EQ(file.GetNumberOfChannels(), 2);
    ASSERT_EQ(file.SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(channelName(file), "CH1");
    EXPECT_EQ(file.GetNumberOfPoints(), 1000);
    std::vector<double> first = readAll(file);
    ASSERT_EQ(first.size(), 1000u);
    for (int i : {0, 255, 256, 511, 999})
        EXPECT_NEAR(first[size_t(i)], (i - 500) * 0.01, 1e-5) << i;
    // Point 1000 is past the end; positioning back into an earlier block works.
    double v = 0;
    EXPECT_EQ(file.GetScaledValue(&v), 0);
    ASSERT_EQ(file.SetCurrentLogicalChannel(2), 1);
    ASSERT_EQ(file.PositionPointInChannel(700, 0), 1);
    ASSERT_EQ(file.GetScaledValue(&v), 1);
    EXPECT_NEAR(v, (3 * 700 - 100) * 0.1, 1e-3);
    ASSERT_EQ(file.PositionPointInChannel(3, 0), 1);
    ASSERT_EQ(file.GetScaledValue(&v), 1);
    EXPECT_NEAR(v, (9 - 100) * 0.1, 1e-4);
    // The absolute counts of the ID file come in engineering units.
    float max = 0, min = 0;
    ASSERT_EQ(file.GetAbsoluteMaxMin(&max, &min), 1);
    EXPECT_NEAR(max, (200 - 100) * 0.1f, 1e-4);
    EXPECT_NEAR(min, (-200 - 100) * 0.1f, 1e-4);
    char text[64];
    ASSERT_EQ(file.GetKeyWordGeneral("MDAS_Machine", text, sizeof text), 1);
    EXPECT_STREQ(text, "Tractor");
    ASSERT_EQ(file.GetTestTitle(text, sizeof text), 1);
    EXPECT_STREQ(text, "Field run");
}

// A channel whose cal value is 0 goes; the next one takes its number but
// still reads its own column of the scans.
TEST(MdasTimeHistory, AnUncalibratedChannelDisappears) {
    TempDir dir;
    IdFile id;
    id.channels = 3;
    id.records = 1005;
    writeFile(dir / "RUN.ID", id.bytes());
    writeFile(dir / "run.th",
              thData(calibration({0, 0, 0}, {1000, 1000, 1000}, {0.0f, 1000.0f, 1000.0f}), 3));
    mdas::iflist_type file;
    ASSERT_EQ(file.openFile(dir / "run.th"), 1) << file.failure();
    ASSERT_EQ(file.GetNumberOfChannels(), 2);
    ASSERT_EQ(file.SetCurrentLogicalChannel(1), 1);
    EXPECT_EQ(channelName(file), "CH2");
    std::vector<double> values = readAll(file);
    ASSERT_EQ(values.size(), 1000u);
    EXPECT_DOUBLE_EQ(values[10], 30.0);
    ASSERT_EQ(file.SetCurrentLogicalChannel(2), 1);
    values = readAll(file);
    ASSERT_EQ(values.size(), 1000u);
    EXPECT_DOUBLE_EQ(values[10], 7.0);
}

// A logger that rounds its data file up to a sector leaves bytes past the
// last whole block, a part scan among them. Such a pair (no stamp) reads the
// scans its ID file counts; a pair of our own with the same padding holds
// scans its ID file does not count and is refused.
TEST(MdasTimeHistory, APairPaddedPastItsLastBlockReadsUnlessItIsOurOwn) {
    TempDir dir;
    for (const bool stamped : {false, true}) {
        SCOPED_TRACE(stamped ? "stamped" : "without a stamp");
        IdFile id;
        id.channels = 2;
        id.records = 1005;
        std::string idBytes = id.bytes();
        Bytes head = calibration({0, 100}, {1000, 600}, {10.0f, 50.0f});
        if (stamped) {
            idBytes.replace(106, 6, "TZ0001");
            head.data[16] = 1; // the data file's stamp word, after the three arrays
        }
        std::string data = thData(head);
        // 20 bytes of arrays and 4 blocks of 256 scans end at byte 4116; the
        // sector ends at 4608.
        ASSERT_LT(data.size(), 4116u);
        data.resize(4608, '\x7f');
        writeFile(dir / "RUN.ID", idBytes);
        writeFile(dir / "run.th", data);
        mdas::iflist_type file;
        const int32_t opened = file.openFile(dir / "run.th");
        if (stamped) {
            EXPECT_EQ(opened, -1);
            EXPECT_NE(file.failure().find("do not belong together"), std::string::npos)
                << file.failure();
            EXPECT_NE(file.failure().find("the data file holds 4608 bytes"), std::string::npos)
                << file.failure();
            continue;
        }
        ASSERT_EQ(opened, 1) << file.failure();
        ASSERT_EQ(file.SetCurrentLogicalChannel(1), 1);
        EXPECT_EQ(file.GetNumberOfPoints(), 1000);
        std::vector<double> first = readAll(file);
        ASSERT_EQ(first.size(), 1000u);
        for (int i : {0, 255, 256, 999})
            EXPECT_NEAR(first[size_t(i)], (i - 500) * 0.01, 1e-5) << i;
        ASSERT_EQ(file.SetCurrentLogicalChannel(2), 1);
        std::vector<double> second = readAll(file);
        ASSERT_EQ(second.size(), 1000u);
        EXPECT_NEAR(second[999], (3 * 999 - 100) * 0.1, 1e-3);
    }
}

TEST(MdasTimeHistory, ScaledFilesUseTheEngineeringRange) {
    TempDir dir;
    IdFile id;
    id.channels = 2;
    id.records = 1005;
    id.scaled = true;
    id.ranges = {{-10.0f, 10.0f}, {0.0f, 1234.5f}};
    writeFile(dir / "RUN.ID", id.bytes());
    // The calibration values only give the sign of the scale when scaled.
    Bytes data = calibration({0, 0}, {1000, 1000}, {1.0f, -1.0f});
    data.i16(16000).i16(32000);
    data.data.resize(data.data.size() + 999 * 4, '\0');
    writeFile(dir / "run.th", data.data);
    mdas::iflist_type file;
    ASSERT_EQ(file.openFile(dir / "run.th"), 1) << file.failure();
    double v = 0;
    ASSERT_EQ(file.SetCurrentLogicalChannel(1), 1);
    ASSERT_EQ(file.PositionPointInChannel(0, 0), 1);
    ASSERT_EQ(file.GetScaledValue(&v), 1);
    EXPECT_NEAR(v, 5.0, 1e-5);
    char text[64];
    ASSERT_EQ(file.GetKeyWord("MDAS_EngMinimum", text, sizeof text), 1);
    EXPECT_STREQ(text, "-1.00000E+01");
    ASSERT_EQ(file.GetKeyWord("DM_ElapsedTime", text, sizeof text), 1);
    EXPECT_STREQ(text, "1.00000E+01");
    ASSERT_EQ(file.SetCurrentLogicalChannel(2), 1);
    ASSERT_EQ(file.PositionPointInChannel(0, 0), 1);
    ASSERT_EQ(file.GetScaledValue(&v), 1);
    EXPECT_NEAR(v, 617.25 - 32000 * 1234.5 / 64000, 1e-3);
    ASSERT_EQ(file.GetKeyWord("MDAS_EngMaximum", text, sizeof text), 1);
    EXPECT_STREQ(text, "1.23450E+03");
}

TEST(MdasTimeHistory, BrokenFilesFailWithAReason) {
    TempDir dir;
    IdFile id;
    id.channels = 2;
    id.records = 1005;
    writeFile(dir / "RUN.ID", id.bytes());
    struct Case {
        const char* what;
        std::string data;
        const char* reason;
    } cases[] = {
        {"cal counts equal zero counts", calibration({5, 0}, {5, 10}, {1.0f, 1.0f}).data,
         "calibration counts equal the zero counts"},
        {"calibration arrays cut short", std::string(13, '\0'), "cannot be read"},
    };
    for (const Case& c : cases) {
        writeFile(dir / "run.th", c.data);
        mdas::iflist_type file;
        EXPECT_EQ(file.openFile(dir / "run.th"), -1) << c.what;
        EXPECT_NE(file.failure().find(c.reason), std::string::npos) << c.what << file.failure();
    }
    mdas::iflist_type orphan;
    writeFile(dir / "lone.th", calibration({0}, {10}, {1.0f}).data);
    EXPECT_EQ(orphan.openFile(dir / "lone.th"), -1);
    EXPECT_NE(orphan.failure().find("ID file"), std::string::npos);
    writeFile(dir / "SHORT.ID", id.bytes().substr(0, 3000));
    writeFile(dir / "short.th", calibration({0}, {10}, {1.0f}).data);
    mdas::iflist_type cut;
    EXPECT_EQ(cut.openFile(dir / "short.th"), -1);
    EXPECT_NE(cut.failure().find("too short"), std::string::npos);
}

// Data that end before the ID file's record count (an ID file of another
// save, a data file cut short) are no pair: read, the missing scans would
// pass for zeros or the channel for whole. Refused, naming both files.
TEST(MdasTimeHistory, DataShorterThanTheIdFileGivesAreRefused) {
    TempDir dir;
    IdFile id;
    id.records = 100005;
    writeFile(dir / "RUN.ID", id.bytes());
    Bytes data = calibration({0}, {10}, {1.0f});
    for (int i = 0; i < 300; ++i)
        data.i16(i);
    writeFile(dir / "run.th", data.data);
    mdas::iflist_type file;
    ASSERT_EQ(file.openFile(dir / "run.th"), -1);
    EXPECT_NE(file.failure().find("do not belong together"), std::string::npos) << file.failure();
    EXPECT_NE(file.failure().find("run.th"), std::string::npos) << file.failure();
    EXPECT_NE(file.failure().find("RUN.ID"), std::string::npos) << file.failure();
    EXPECT_NE(file.failure().find("gives 100000 scans"), std::string::npos) << file.failure();
    // Exactly as many scans as it gives: read whole.
    id.records = 305;
    writeFile(dir / "RUN.ID", id.bytes());
    mdas::iflist_type whole;
    ASSERT_EQ(whole.openFile(dir / "run.th"), 1) << whole.failure();
    ASSERT_EQ(whole.PositionPointInChannel(299, 0), 1);
    double v = 0;
    ASSERT_EQ(whole.GetScaledValue(&v), 1);
    EXPECT_NEAR(v, 29.9, 1e-4);
    EXPECT_EQ(whole.GetScaledValue(&v), 0);
}

// Writes two channels of 300 points with range -10..10 (channel 1: i / 40,
// channel 2: -i / 40), in the order given.
void writeTwoChannels(const std::string& path, bool scanByScan) {
    mdas::iflist_type file;
    ASSERT_EQ(file.createFile(path), 1);
    for (int c = 1; c <= 2; ++c) {
        ASSERT_EQ(file.AddLogicalChannel(), c);
        ASSERT_EQ(file.PutLabels(2, c == 1 ? "Strain" : "LongLabel9"), 1);
        ASSERT_EQ(file.PutUnits(2, "ue"), 1);
        ASSERT_EQ(file.PutNumberOfPoints(300), 1);
        ASSERT_EQ(file.PutSampleRate(50.0f), 1);
        ASSERT_EQ(file.PutUserDefinedMaxMin(10.0f, -10.0f), 1);
    }
    ASSERT_EQ(file.PutTestTitle("Bench"), 1);
    auto put = [&](int c, int i) {
        ASSERT_EQ(file.SetCurrentLogicalChannel(c), 1);
        ASSERT_EQ(file.PutScaledValue((c == 1 ? 1 : -1) * i / 40.0), 1) << c << " " << i;
    };
    if (scanByScan) {
        for (int i = 0; i < 300; ++i)
            for (int c = 1; c <= 2; ++c)
                put(c, i);
    } else {
        for (int c = 1; c <= 2; ++c)
            for (int i = 0; i < 300; ++i)
                put(c, i);
    }
    EXPECT_EQ(file.PutScaledValue(1.0), 0); // beyond the declared points
    file.CloseDataFile(0);
}

TEST(MdasTimeHistory, WrittenFilesHaveTheLayout) {
    TempDir dir;
    writeTwoChannels(dir / "out.th", true);
    std::string id = readFile(dir / "out.ID");
    ASSERT_EQ(id.size(), 6144u);
    EXPECT_EQ(id.substr(0, 10), "DNHM      ");
    EXPECT_EQ(word(id, 10), 1);
    EXPECT_EQ(id.substr(12, 2), "TH");
    EXPECT_EQ(word(id, 14), 305);
    EXPECT_FLOAT_EQ(real(id, 18), 6.0f);
    EXPECT_FLOAT_EQ(real(id, 22), 50.0f);
    EXPECT_EQ(word(id, 26), 2);
    EXPECT_EQ(id[31], 'S');
    EXPECT_EQ(id.substr(39, 41), "Bench" + std::string(36, ' '));
    EXPECT_EQ(id.substr(80, 26), "TIME OF RUN [12:00 1JAN90]");
    EXPECT_EQ(id.substr(128, 8), "StraLong");
    EXPECT_EQ(id.substr(256, 8), "in  Labe");
    EXPECT_EQ(id.substr(384, 4), "ue  ");
    EXPECT_FLOAT_EQ(real(id, 3840), -10.0f);
    EXPECT_FLOAT_EQ(real(id, 3968 + 4), 10.0f);
    std::string data = readFile(dir / "out.th");
    // Arrays of 20 bytes, then two blocks of 256 scans of 2 channels.
    ASSERT_EQ(data.size(), 20u + 2 * 256 * 4);
    EXPECT_EQ(word(data, 0), 0);
    EXPECT_EQ(word(data, 4), 1000);
    EXPECT_FLOAT_EQ(real(data, 8), 1.0f);
    // 5.0 over -10..10 is 16000 counts; -5.0 is -16000.
    EXPECT_EQ(word(data, 20 + 200 * 4), 16000);
    EXPECT_EQ(word(data, 20 + 200 * 4 + 2), -16000);
    for (int scan = 300; scan < 512; ++scan)
        ASSERT_EQ(word(data, size_t(20 + scan * 4)), 0) << scan;
    // The first word of the unused array is the stamp the ID file pairs with
    // ("TZ" and four hexadecimal digits where the layout leaves blanks).
    char stamp[8];
    std::snprintf(stamp, sizeof stamp, "TZ%04X", unsigned(uint16_t(word(data, 16))));
    EXPECT_NE(word(data, 16), 0);
    EXPECT_EQ(id.substr(106, 6), stamp);
    EXPECT_EQ(word(data, 18), 0);
    // Values written channel after channel land in the same places.
    writeTwoChannels(dir / "other.th", false);
    EXPECT_EQ(readFile(dir / "other.th"), data);
    // Saved again, a recording's pair gets a stamp none of its files had.
    writeTwoChannels(dir / "out.th", false);
    std::string again = readFile(dir / "out.th");
    EXPECT_NE(word(again, 16), word(data, 16));
    EXPECT_NE(word(again, 16), 0);
    again.replace(16, 2, data.substr(16, 2));
    EXPECT_EQ(again, data);
}

// An ID file beside a data file that is not its own: the two of a save that
// stopped between putting them in place, or files put together by hand. The
// reader refuses the pair, naming both, whether or not their sizes agree.
TEST(MdasTimeHistory, ADataFileAndAnIdFileOfDifferentSavesAreRefused) {
    TempDir dir;
    writeTwoChannels(dir / "old.th", true);
    const std::string oldData = readFile(dir / "old.th");
    writeTwoChannels(dir / "old.th", false);
    const std::string id = readFile(dir / "old.ID");
    // The earlier release wrote no stamp: its ID file pairs by sizes alone.
    std::string unstamped = id;
    unstamped.replace(106, 6, "      ");
    struct Case {
        const char* what;
        std::string id, data;
        const char* reason; // empty: the pair reads
    } cases[] = {
        {"the ID file of the next save beside the data of the one before", id, oldData,
         "the ID file was written with another data file"},
        {"data that hold more scans than the ID file counts", id,
         readFile(dir / "old.th") + std::string(4 * 256, '\0'),
         "and the data file holds 3092 bytes"},
        {"an ID file without a stamp beside data of its size", unstamped, oldData, ""},
        {"an ID file without a stamp beside longer data", unstamped, oldData + std::string(4, '\0'),
         ""},
        {"the pair of one save", id, readFile(dir / "old.th"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir / "pair.ID", c.id);
        writeFile(dir / "pair.th", c.data);
        mdas::iflist_type file;
        const int32_t opened = file.openFile(dir / "pair.th");
        if (*c.reason == '\0') {
            EXPECT_EQ(opened, 1) << file.failure();
            continue;
        }
        EXPECT_EQ(opened, -1);
        EXPECT_EQ(file.failure().rfind("The MDAS data file " + (dir / "pair.th") +
                                           " and its ID file " + (dir / "pair.ID") +
                                           " do not belong together: ",
                                       0),
                  0u)
            << file.failure();
        EXPECT_NE(file.failure().find(c.reason), std::string::npos) << file.failure();
    }
}

TEST(MdasTimeHistory, WrittenFilesReadBack) {
    TempDir dir;
    writeTwoChannels(dir / "back.th", false);
    mdas::iflist_type file;
    ASSERT_EQ(file.openFile(dir / "back.th"), 1) << file.failure();
    ASSERT_EQ(file.GetNumberOfChannels(), 2);
    for (int c = 1; c <= 2; ++c) {
        ASSERT_EQ(file.SetCurrentLogicalChannel(c), 1);
        std::vector<double> values = readAll(file);
        ASSERT_EQ(values.size(), 300u);
        for (int i = 0; i < 300; ++i)
            ASSERT_NEAR(values[size_t(i)], (c == 1 ? 1 : -1) * i / 40.0, 20.0 / 64000) << i;
        // The ID file holds the extremes of what was written.
        float max = 0, min = 0;
        ASSERT_EQ(file.GetAbsoluteMaxMin(&max, &min), 1);
        EXPECT_NEAR(c == 1 ? max : -min, 299 / 40.0, 20.0 / 64000) << c;
        EXPECT_NEAR(c == 1 ? min : -max, 0.0, 20.0 / 64000) << c;
    }
}

// Values outside the range clamp at full scale instead of wrapping round.
TEST(MdasTimeHistory, OutOfRangeValuesClamp) {
    TempDir dir;
    mdas::iflist_type file;
    ASSERT_EQ(file.createFile(dir / "clamp.th"), 1);
    ASSERT_EQ(file.AddLogicalChannel(), 1);
    ASSERT_EQ(file.PutNumberOfPoints(3), 1);
    ASSERT_EQ(file.PutUserDefinedMaxMin(1.0f, -1.0f), 1);
    for (double v : {5.0, -5.0, 1.0})
        ASSERT_EQ(file.PutScaledValue(v), 1);
    file.CloseDataFile(0);
    std::string data = readFile(dir / "clamp.th");
    EXPECT_EQ(word(data, 10), 32767);
    EXPECT_EQ(word(data, 12), -32768);
    EXPECT_EQ(word(data, 14), 32000);
}

TEST(MdasTimeHistory, ThirtyTwoChannelsAtMost) {
    TempDir dir;
    mdas::iflist_type file;
    ASSERT_EQ(file.createFile(dir / "many.th"), 1);
    for (int c = 1; c <= 32; ++c)
        ASSERT_EQ(file.AddLogicalChannel(), c);
    EXPECT_EQ(file.AddLogicalChannel(), -1);
    file.CloseDataFile(0);
}

} // namespace
