// RpcTranslator: the text forms of numbers, files built record by record read
// back with their keywords and values, the header and groups we write checked
// byte by byte, broken files refused with a reason, the INI file, and a
// channel saved as RPC III added back with AddFile.
#include "datamode.h"
#include "keloapi.h"
#include "kernel_round_trip.h"
#include "rpc_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// One kernel session, its root object and the scratch folder serve every test here. Messages
// gather in the session, so a test that looks for the message of one particular open calls
// clearMessages just before it.
datamode_test::KernelSession kernel;
KeloHandle root = 0;
fs::path scratch;

// Binary mode keeps carriage returns and offsets as they are on disk, which the byte comparisons
// rely on. A file that cannot be opened gives an empty string, so the size or text check after it
// fails.
std::string bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A 128-byte keyword record.
std::string record(const std::string& keyword, const std::string& value) {
    // The keyword starts at byte 0 and the value at byte 32, with zeros after each. A keyword has
    // to stay within 32 bytes and a value within 96: a longer value would make the string outgrow
    // 128 bytes and shift every record after it.
    std::string r(128, '\0');
    r.replace(0, keyword.size(), keyword);
    r.replace(32, value.size(), value);
    return r;
}

// Each value is appended as the two bytes it has in memory. That is the low byte first on a
// little-endian host, the same order in which finishWriting stores 16-bit samples.
std::string samples(std::initializer_list<int16_t> values) {
    std::string s;
    for (int16_t v : values)
        s.append(reinterpret_cast<const char*>(&v), 2);
    return s;
}

// The offset counts bytes from the start of the file and needs two bytes after it. Copying with
// memcpy avoids reading an int16_t through a pointer that may not be aligned for it.
int16_t sampleAt(const std::string& s, size_t at) {
    int16_t v;
    std::memcpy(&v, s.data() + at, 2);
    return v;
}

class Rpc : public datamode_test::ScratchTest {
  protected:
    Rpc() : ScratchTest(kernel, scratch) {}
    // The base class is set up first, then AppDataDir is pointed at the test's own folder. That is
    // where the tests put RpcTranslator.INI to choose a number type, and where the default one is
    // looked for. If the assertion fails, the test body does not run.
    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_EQ(keloObjectSetCString(root, "AppDataDir", nullptr, -1, folder.c_str()), 1);
    }
    // A refused file gives -1 and a usable handle is 0 or more, so callers test with ASSERT_GE(h,
    // 0) and not for a nonzero value.
    static TranslatorHandle open(const std::string& p) {
        return OpenDataFile(root, p.c_str(), int32_t(p.size()), 0);
    }
    static TranslatorHandle create(const std::string& p) {
        return CreateDataFile(root, p.c_str(), int32_t(p.size()));
    }
    static std::string text(TranslatorHandle h, const char* name, bool general) {
        char buffer[128] = {};
        int32_t ok = general ? GetKeyWordGeneral(h, name, buffer, sizeof buffer)
                             : GetKeyWord(h, name, buffer, sizeof buffer);
        return ok ? buffer : "<none>";
    }
    // Reads the current channel from its first point. The result is as long as the count the
    // translator returned, so a caller can ask for more points than there are and see where the
    // data stops. EXPECT is used because ASSERT cannot return from a function that has a result.
    static std::vector<float> readAll(TranslatorHandle h, int32_t points) {
        std::vector<float> values(static_cast<size_t>(points));
        EXPECT_EQ(PositionPointInChannel(h, 0, 0), 1);
        int32_t got = Get4ByteScaledBuffer(h, values.data(), points);
        // A negative return would turn into an enormous size_t; clamped to zero, it gives an empty
        // vector that the caller's comparison rejects.
        values.resize(size_t(std::max(got, 0)));
        return values;
    }
};

// realText gives eight significant digits and a two-digit exponent. 1e100 does not fit in a float
// and is expected to come out as 1, not as an infinity in the header.
TEST(RpcTextForms, RealsAndNumbers) {
    for (auto [value, expected] : {std::pair{2.5, "2.5000000E+00"},
                                   {-0.001, "-1.0000000E-03"},
                                   {10.0f / 32752, "3.0532488E-04"},
                                   {1e100, "1.0000000E+00"},
                                   {0.0, "0.0000000E+00"}})
        EXPECT_EQ(rpc::realText(value), expected) << value;
    // Blanks and tabs around a number are skipped and a bare trailing point is accepted, so "\t
    // 12. \t" is 12. Anything left over after the number, as in "1.5x" or "1 2", makes the whole
    // text no number, and so do NAN and -INF.
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {{"12.", 12},           {"  -1.5E-2", -0.015},  {"+3", 3},
                 {"0.001", 0.001},      {"1.5x", std::nullopt}, {"", std::nullopt},
                 {"abc", std::nullopt}, {"0.001   ", 0.001},    {"2048\t", 2048},
                 {"\t 12. \t", 12},     {" \t ", std::nullopt}, {"1 2", std::nullopt},
                 {"NAN", std::nullopt}, {"-INF", std::nullopt}};
    // The comparison is exact, so "0.001" has to be parsed to the very double that the literal
    // 0.001 is; a value read as a float and widened would fail.
    for (const Case& c : cases)
        EXPECT_EQ(rpc::readNumber(c.text), c.value) << c.text;
}

// A two-channel file of groups of 4 samples, 2 frames of 4 points, with the
// keywords a reader acts on and some it must skip.
std::string twoChannelFile(const std::string& format = "ASCII") {
    // The order of the records matters: the tests below replace them by index, counted from 0.
    // NUM_PARAMS is 13 for the 16 records that four blocks hold, so it leaves out the first three,
    // whereas the files we write count them. The lower-case "frames" and its value "2." check that
    // case and a trailing point do not matter.
    std::string header =
        record("FORMAT", format) + record("NUM_HEADER_BLOCKS", "4") + record("NUM_PARAMS", "13") +
        record("FILE_TYPE", "TIME_HISTORY") + record("DELTA_T", "1.0E-03") +
        record("CHANNELS", "2") + record("PTS_PER_FRAME", "4") + record("PTS_PER_GROUP", "4") +
        record("frames", "2.") + record("SCALE.CHAN_1", "0.5") + record("SCALE.CHAN_2", "2") +
        record("SCALE.CHAN_12", "99") + record("DESC.CHAN_1", "Load") +
        record("UNITS.CHAN_2", "kN") + record("ENGAT10V.CHAN_1", "-5") +
        record("ENGAT10V.CHAN_2", "0") + record("UNKNOWN_KEY", "x");
    // The samples have to start exactly where NUM_HEADER_BLOCKS says: 4 blocks of 512 bytes, so at
    // byte 2048. Each block has room for four records.
    header.resize(4 * 512, '\0');
    // Group 0: channel 1 then channel 2; then group 1.
    return header + samples({1, 2, 3, 4}) + samples({-1, -2, -3, -4}) + samples({5, 6, 7, 8}) +
           samples({32767, -32768, 0, 10});
}

TEST_F(Rpc, ReadsAFileBuiltFromTheRecordLayout) {
    std::string file = path("two.rsp");
    std::ofstream(file, std::ios::binary) << twoChannelFile();
    EXPECT_EQ(IsThisFileThisType(root, file.c_str(), int32_t(file.size())), 1);
    TranslatorHandle h = open(file);
    ASSERT_GE(h, 0);
    ASSERT_EQ(GetNumberOfChannels(h), 2);
    EXPECT_EQ(text(h, "RPC_DELTA_T", true), "1.0E-03");
    EXPECT_EQ(text(h, "RPC_FORMAT", true), "ASCII");
    // Stored sample times the channel's scale. Channel 1 has its second four values in the third
    // group of the file, where 5 x 0.5 is 2.5; channel 2 has them in the fourth, where 32767 x 2
    // is 65534. A reader that ignored the interleaving would mix the two channels.
    const std::vector<float> expected[] = {{0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4},
                                           {-2, -4, -6, -8, 65534, -65536, 0, 20}};
    for (int32_t c = 1; c <= 2; ++c) {
        ASSERT_EQ(SetCurrentLogicalChannel(h, c), 1);
        EXPECT_EQ(GetCurrentDataMode(h), c);
        EXPECT_EQ(GetNumberOfPoints(h), 8);
        float rate = 0, max = 0, min = 0;
        ASSERT_EQ(GetSampleRate(h, &rate), 1);
        EXPECT_FLOAT_EQ(rate, 1000);
        // The file gives no range, so the expected one is 32752 times the scale: 16376 for 0.5 and
        // 65504 for 2. Samples may lie outside it, as 65534 and -65536 do in channel 2.
        ASSERT_EQ(GetUserDefinedMaxMin(h, &max, &min), 1);
        EXPECT_FLOAT_EQ(max, c == 1 ? 16376 : 65504);
        EXPECT_EQ(readAll(h, 8), expected[c - 1]) << c;
        // Position in the second group and read one value.
        double value = 0;
        // Points count from 0, so point 6 is the third value of the second group: 7 x 0.5 = 3.5 in
        // channel 1 and 0 in channel 2. The read just before went to the end of the channel, so
        // this also moves backwards.
        ASSERT_EQ(PositionPointInChannel(h, 6, 0), 1);
        ASSERT_EQ(GetScaledValue(h, &value), 1);
        EXPECT_EQ(value, expected[c - 1][6]);
    }
    ASSERT_EQ(SetCurrentLogicalChannel(h, 1), 1);
    char name[64];
    ASSERT_EQ(GetChannelName(h, name, sizeof name), 1);
    EXPECT_STREQ(name, "Load");
    // The polarity comes from the sign of ENGAT10V: -5 in channel 1 gives NEGATIVE, while the 0 of
    // channel 2 gives a single blank.
    EXPECT_EQ(text(h, "RPC_POLARITY_CHAN_", false), "NEGATIVE");
    EXPECT_EQ(text(h, "RPC_SCALE_CHAN_", false), "0.5");
    ASSERT_EQ(SetCurrentLogicalChannel(h, 2), 1);
    EXPECT_EQ(text(h, "RPC_POLARITY_CHAN_", false), " ");
    EXPECT_EQ(text(h, "RPC_UNITS_CHAN_", false), "kN");
    ASSERT_EQ(GetUnits(h, 2, name, sizeof name), 1);
    EXPECT_STREQ(name, "kN");
    CloseDataFile(h, 0);
    // SCALE.CHAN_12 names a channel that this two-channel file does not have; it has to be passed
    // over without a message.
    EXPECT_TRUE(kernel.messages().empty());
}

TEST_F(Rpc, BrokenFilesAreRefusedWithAReason) {
    std::string good = twoChannelFile();
    // Works on a copy of the good file, so each case has one thing wrong with it. The replacement
    // has to be 128 bytes long, as record() makes it, or the records after it would move.
    auto replaced = [&](size_t recordIndex, const std::string& with) {
        std::string s = good;
        s.replace(recordIndex * 128, 128, with);
        return s;
    };
    // The member probe says whether IsThisFileThisType still claims the file. It does so when the
    // first record is a FORMAT of a known kind, even if open refuses the file for a later record;
    // cut.rsp, for one, passes the probe with only six records.
    struct Case {
        const char* name;
        std::string content;
        bool probe;
        const char* reason;
    } cases[] = {
        {"notfirst.rsp", replaced(0, record("NUM_PARAMS", "13")), false, "no FORMAT record"},
        {"format.rsp", replaced(0, record("FORMAT", "EBCDIC")), false,
         "its FORMAT EBCDIC is none of"},
        {"blocks.rsp", replaced(1, record("NUM_HEADER_BLOCKS", "65536")), true,
         "NUM_HEADER_BLOCKS"},
        {"params.rsp", replaced(2, record("NUM_PARAMS", "x")), true, "NUM_PARAMS"},
        {"type.rsp", replaced(3, record("FILE_TYPE", "FATIGUE")), true, "time histories"},
        {"channels.rsp", replaced(5, record("CHANNELS", "0")), true, "channel count"},
        {"nogroup.rsp", replaced(7, record("PTS_PER_GROUP", "0")), true, "group size"},
        {"cut.rsp", good.substr(0, 128 * 6), true, "ends early"},
        {"short.rsp", good.substr(0, 100), false, "no FORMAT record"},
    };
    for (const Case& c : cases) {
        std::string file = path(c.name);
        std::ofstream(file, std::ios::binary) << c.content;
        EXPECT_EQ(IsThisFileThisType(root, file.c_str(), int32_t(file.size())), c.probe ? 1 : 0)
            << c.name;
        // Cleared after the probe, so that the reason looked for below can only have come from
        // open.
        kernel.clearMessages();
        EXPECT_EQ(open(file), -1) << c.name;
        EXPECT_TRUE(kernel.reported(c.reason)) << c.name;
    }
}

// The file with the value of its record `index` replaced.
std::string withValue(std::string file, size_t index, const std::string& value) {
    // The whole 96-byte field is rewritten, padded with zeros, so that nothing of a longer old
    // value stays behind a shorter new one. The keyword and all other records keep their places.
    std::string field = value;
    field.resize(96, '\0');
    file.replace(index * 128 + 32, 96, field);
    return file;
}

// The file with its record `index` replaced by keyword = value.
std::string withRecord(std::string file, size_t index, const std::string& keyword,
                       const std::string& value) {
    // Unlike withValue this changes the keyword too, which lets a test move a record elsewhere or
    // put another in its place without changing the length of the header.
    return file.replace(index * 128, 128, record(keyword, value));
}

// True when an error message, shown whatever messages the user chose to see,
// holds text.
bool reportedAsError(const std::string& text) {
    // Both texts have to be in the same message: an error about something else together with a
    // warning that holds the text does not count.
    for (const std::string& line : kernel.messages())
        if (line.find("Type=ERROR,") != std::string::npos && line.find(text) != std::string::npos)
            return true;
    return false;
}

// Headers as other tools write them, and files whose sizes contradict their
// header: each is read as far as it is sound, or refused naming the key.
TEST_F(Rpc, OtherWritersHeadersAndFilesThatContradictThem) {
    const std::string good = twoChannelFile();
    // Records: 1 NUM_HEADER_BLOCKS, 2 NUM_PARAMS, 3 FILE_TYPE, 4 DELTA_T,
    // 5 CHANNELS, 6 PTS_PER_FRAME, 7 PTS_PER_GROUP, 8 FRAMES, 9 and 10
    // SCALE.CHAN_1 and _2, 11 SCALE.CHAN_12 (no channel of the file).
    std::string blanks = good, lineEnds = good;
    // Blanks and tabs before or after a value must not change how it is read: the file is expected
    // to give the same points and values as the plain one, without a message.
    for (auto [index, value] : {std::pair<size_t, const char*>{4, "1.0E-03  "},
                                {5, "2\t"},
                                {6, " 4 "},
                                {7, "4\t\t"},
                                {8, "2. "},
                                {9, "0.5 \t"},
                                {10, "\t2"}})
        blanks = withValue(blanks, index, value);
    // Values as lines of text.
    for (auto [index, value] : {std::pair<size_t, const char*>{1, "4\r\n"},
                                {2, "13\r\n"},
                                {3, "TIME_HISTORY\r\n"},
                                {4, "1.0E-03\r\n"},
                                {5, "2\r\n"},
                                {6, "4\r\n"},
                                {7, "4\r\n"},
                                {8, "2\r\n"},
                                {9, "0.5\r\n"},
                                {10, "2\r\n"},
                                {12, "Load\r\n"},
                                {13, "kN\r\n"}})
        lineEnds = withValue(lineEnds, index, value);
    // CHANNELS after the records of the channels it counts.
    std::string lateChannels =
        withRecord(withRecord(good, 5, "SCALE.CHAN_2", "2"), 10, "CHANNELS", "2");
    // 66 frames of 4 points: 1056 bytes of samples, all of them nonzero.
    std::string longer = withValue(good.substr(0, 2048), 8, "66");
    // The file is now 2048 + 1056 = 3104 bytes, so a header of five blocks, ending at byte 2560,
    // would end among nonzero samples. In the short file of bigblocks.rsp, 2080 bytes long, the
    // same claim reaches past the end instead.
    for (int16_t v = 1; v <= 528; ++v)
        longer += samples({v});
    struct Case {
        const char* name;
        std::string content;
        // Points that each channel still gives. In cut.rsp 22 bytes of samples remain: the first
        // group of both channels takes 16, and the other 6 are three samples of channel 1's second
        // group, so it holds 4 + 3 = 7 and channel 2 holds 4. A refused case sets only the first
        // element, so that is the one to test.
        int32_t points[2];   // -1: refused
        const char* message; // a message that must be given; "" none
    } cases[] = {
        {"blanks.rsp", blanks, {8, 8}, ""},
        {"lineends.rsp", lineEnds, {8, 8}, ""},
        // A cut file names the channels that lost points and what each holds.
        {"cut.rsp",
         good.substr(0, good.size() - 10),
         {7, 4},
         "shorter than its RPC III header says (22 bytes of samples and not 32): channel 1 holds 7 "
         "and channel 2 holds 4 of the 8 points per channel that the header gives"},
        {"cut2.rsp",
         good.substr(0, good.size() - 2),
         {8, 7},
         "): channel 2 holds 7 of the 8 points per channel"},
        {"half.rsp",
         good.substr(0, good.size() - 16),
         {4, 4},
         "): channels 1 and 2 hold 4 of the 8 points per channel"},
        {"frames.rsp", withValue(good, 8, "2000000000"), {8, 8}, "shorter than its RPC III header"},
        {"group.rsp",
         withValue(good, 7, "6"),
         {-1},
         "PTS_PER_GROUP (6) is not a whole multiple of its PTS_PER_FRAME (4)"},
        {"float.rsp",
         withRecord(good, 11, "DATA_TYPE", "FLOATING_POINT"),
         {-1},
         "DATA_TYPE (FLOATING_POINT) makes its samples 32-bit but its 32 bytes of samples are "
         "the size of 16-bit ones"},
        {"late.rsp",
         lateChannels,
         {-1},
         "CHANNELS record comes after the channel records it counts (SCALE.CHAN_2 is before it)"},
        {"delta.rsp", withValue(good, 4, "1.0E-03 s"), {-1}, "DELTA_T is not a number"},
        {"scale.rsp", withValue(good, 10, "two"), {-1}, "SCALE.CHAN_2 is not a number"},
        {"nan.rsp", withValue(good, 8, "NAN"), {-1}, "frames is not a number"},
        {"negative.rsp", withValue(good, 8, "-3"), {-1}, "frames is not a count"},
        {"three.rsp", withValue(good, 5, "3"), {-1}, "no SCALE.CHAN_3"},
        {"one.rsp", withValue(good, 5, "1"), {-1}, "CHANNELS (1)"},
        {"bigblocks.rsp", withValue(good, 1, "5"), {-1}, "NUM_HEADER_BLOCKS (5)"},
        {"intosamples.rsp", withValue(longer, 1, "5"), {-1}, "NUM_HEADER_BLOCKS (5) reaches"},
        {"smallblocks.rsp",
         withValue(withValue(good, 1, "3"), 2, "9"),
         {-1},
         "NUM_HEADER_BLOCKS (3) ends the header"},
        {"fewparams.rsp", withValue(good, 2, "5"), {-1}, "NUM_PARAMS (5) leaves out"},
        {"manyparams.rsp", withValue(good, 2, "17"), {-1}, "NUM_PARAMS (17) counts more"},
    };
    // One table serves all the files that open: their changes touch the spelling of the header or
    // the end of the data, never the samples that are left.
    const std::vector<float> expected[] = {{0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4},
                                           {-2, -4, -6, -8, 65534, -65536, 0, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = path(c.name);
        std::ofstream(file, std::ios::binary) << c.content;
        // Without this, a message from the case before could satisfy this one, or spoil a case
        // that expects none.
        kernel.clearMessages();
        TranslatorHandle h = open(file);
        // Refused or read short, the file is told of as a failure is.
        if (*c.message)
            EXPECT_TRUE(reportedAsError(c.message))
                << (kernel.messages().empty() ? "no message" : kernel.messages()[0]);
        else
            EXPECT_TRUE(kernel.messages().empty());
        // A refused file has no handle to read or close, so the rest of the loop is only for files
        // that open.
        if (c.points[0] < 0) {
            EXPECT_EQ(h, -1);
            continue;
        }
        ASSERT_GE(h, 0);
        ASSERT_EQ(GetNumberOfChannels(h), 2);
        // Names and units end where their text ends, without a line end.
        char name[64], units[64];
        ASSERT_EQ(SetCurrentLogicalChannel(h, 1), 1);
        ASSERT_EQ(GetChannelName(h, name, sizeof name), 1);
        EXPECT_STREQ(name, "Load");
        ASSERT_EQ(SetCurrentLogicalChannel(h, 2), 1);
        ASSERT_EQ(GetUnits(h, 2, units, sizeof units), 1);
        EXPECT_STREQ(units, "kN");
        for (int32_t n = 1; n <= 2; ++n) {
            ASSERT_EQ(SetCurrentLogicalChannel(h, n), 1);
            float rate = 0;
            ASSERT_EQ(GetSampleRate(h, &rate), 1);
            EXPECT_FLOAT_EQ(rate, 1000);
            ASSERT_EQ(GetNumberOfPoints(h), c.points[n - 1]) << n;
            // One point more than the channel holds is asked for. The result has to stop at the
            // last point, so a read that ran on into another channel's group or past the end would
            // make the vectors differ in length.
            std::vector<float> values = readAll(h, c.points[n - 1] + 1);
            std::vector<float> want(expected[n - 1].begin(),
                                    expected[n - 1].begin() + c.points[n - 1]);
            EXPECT_EQ(values, want) << n;
        }
        CloseDataFile(h, 0);
    }
}

// A channel past 2^31 - 1 points could not be read to its end: the file is
// refused, saying the limit. The file is sparse: only its header is written.
TEST_F(Rpc, AChannelPastTheLimitOfPointsIsRefused) {
    // 600000000 frames of 4 points make 2400000000 points, more than the 2147483647 allowed. The
    // file really has to be that long: when the samples are missing, as in frames.rsp above, the
    // channel is cut to what is there and the file opens.
    const std::string file = path("huge.rsp");
    std::ofstream(file, std::ios::binary) << withValue(twoChannelFile(), 8, "600000000");
    // Header, then frames x 4 points x 2 channels x 2 bytes, about 9.6 GB in all. The first factor
    // is widened to 64 bits because 600000000 x 4 already overflows a 32-bit int.
    fs::resize_file(file, 4 * 512 + int64_t(600000000) * 4 * 2 * 2);
    kernel.clearMessages();
    EXPECT_EQ(open(file), -1);
    EXPECT_TRUE(reportedAsError("it holds 2400000000 points in channel 1 (FRAMES 600000000 of "
                                "PTS_PER_FRAME 4) and a channel holds at most 2147483647"))
        << (kernel.messages().empty() ? "no message" : kernel.messages()[0]);
}

// Channels past 65,536 samples, not a whole number of frames, with their own
// full scales, names and units: written channel by channel, as the kernel
// writes them, in both number types, and read back.
TEST_F(Rpc, TwoAndSevenChannelsOf300000SamplesRoundTrip) {
    // Written in blocks of 65536, this gives four full blocks and a last one of 37856, so the puts
    // line up neither with the end of the channel nor with its last frame.
    constexpr int32_t points = 300000;
    for (const char* type : {"INTEGER", "FLOAT"})
        for (int32_t channels : {2, 7}) {
            SCOPED_TRACE(std::string(type) + " " + std::to_string(channels));
            // The INI file has to be in place before create, since the number type of the new file
            // is taken from it.
            std::ofstream(folder / "RpcTranslator.INI", std::ios::binary)
                << "[Main]\r\nNumberType=" << type << "\r\n";
            std::string file = path("many.rsp");
            // Neighbouring channels differ widely: 4000 for channel 3 but 5 for channel 4. A scale
            // taken from the wrong channel would therefore show in the values.
            auto fullScale = [](int32_t c) { return std::pow(10.0, c % 4) * (c + 1); };
            // The sine keeps each value within the channel's own range, so the range put below
            // sets the scale. The result is already a float, which is why the FLOAT file can be
            // expected to return it exactly.
            auto value = [&](int32_t c, int32_t i) {
                return float(fullScale(c) * std::sin(0.001 * i * (c + 1)));
            };
            TranslatorHandle h = create(file);
            ASSERT_GE(h, 0);
            // All channels are added and described before the first value is put; the second loop
            // then returns to each by its number.
            for (int32_t c = 1; c <= channels; ++c) {
                ASSERT_EQ(AddLogicalChannel(h), c);
                ASSERT_EQ(PutUserDefinedMaxMin(h, float(fullScale(c)), -float(fullScale(c))), 1);
                ASSERT_EQ(PutSampleRate(h, 512), 1);
                ASSERT_EQ(PutChannelName(h, ("Load " + std::to_string(c)).c_str()), 1);
                ASSERT_EQ(PutLabels(h, 2, "Load"), 1);
                ASSERT_EQ(PutUnits(h, 2, c % 2 ? "kN" : "mm"), 1);
            }
            std::vector<float> block(65536);
            for (int32_t c = 1; c <= channels; ++c) {
                ASSERT_EQ(SetCurrentLogicalChannel(h, c), 1);
                for (int32_t first = 0; first < points; first += 65536) {
                    int32_t n = std::min(65536, points - first);
                    for (int32_t i = 0; i < n; ++i)
                        block[size_t(i)] = value(c, first + i);
                    ASSERT_EQ(Put4ByteScaledBuffer(h, block.data(), n), n);
                }
            }
            CloseDataFile(h, 0);
            // NUM_PARAMS counts the records the header holds.
            std::string s = bytes(file);
            ASSERT_EQ(s.substr(0, 128), record("FORMAT", "BINARY"));
            // The value field starts 32 bytes into the second record. The number ends at the first
            // zero byte, where stoi stops.
            int32_t blocks = std::stoi(s.substr(128 + 32, 96));
            // Counts the records of the header blocks that are not all zeros, so the padding at
            // the end of the last block is left out. NUM_PARAMS is then checked against the file
            // itself and not only against the formula.
            int32_t held = 0;
            for (int32_t r = 0; r < blocks * 4; ++r)
                held += s.compare(size_t(r) * 128, 128, std::string(128, '\0')) != 0;
            EXPECT_EQ(std::stoi(s.substr(256 + 32, 96)), held);
            // Seven records for each channel and 21 for the file: 35 for two channels and 70 for
            // seven. A FLOAT file has one more, DATA_TYPE. A record added to WriteHeader has to be
            // added to its count and to this sum.
            EXPECT_EQ(held, 7 * channels + 21 + (std::string(type) == "FLOAT"));

            TranslatorHandle r = open(file);
            ASSERT_GE(r, 0);
            ASSERT_EQ(GetNumberOfChannels(r), channels);
            for (int32_t c = 1; c <= channels; ++c) {
                ASSERT_EQ(SetCurrentLogicalChannel(r, c), 1);
                // 293 whole frames of 1024: the last one ends in zeros.
                ASSERT_EQ(GetNumberOfPoints(r), 300032);
                float rate = 0;
                ASSERT_EQ(GetSampleRate(r, &rate), 1);
                EXPECT_FLOAT_EQ(rate, 512);
                char text[64];
                ASSERT_EQ(GetChannelName(r, text, sizeof text), 1);
                EXPECT_EQ(std::string(text), "Load " + std::to_string(c));
                ASSERT_EQ(GetUnits(r, 2, text, sizeof text), 1);
                EXPECT_STREQ(text, c % 2 ? "kN" : "mm");
                // Asks for the padded length, so that both the values and the zeros after them can
                // be checked.
                std::vector<float> back = readAll(r, 300032);
                ASSERT_EQ(back.size(), 300032u);
                // Half a 16-bit step of the channel's full scale.
                double step = std::string(type) == "FLOAT" ? 0 : fullScale(c) / 32752 / 2 * 1.001;
                for (int32_t i = 0; i < points; ++i)
                    ASSERT_NEAR(back[size_t(i)], value(c, i), step) << c << " " << i;
                for (int32_t i = points; i < 300032; ++i)
                    ASSERT_EQ(back[size_t(i)], 0.0f);
            }
            CloseDataFile(r, 0);
            // All channels share one rate and one length, so finishWriting has nothing to warn of.
            EXPECT_TRUE(kernel.messages().empty());
        }
}

TEST_F(Rpc, WritesTheHeaderAndGroupsOfTheRecordLayout) {
    std::string file = path("one.rsp");
    TranslatorHandle h = create(file);
    ASSERT_GE(h, 0);
    ASSERT_EQ(AddLogicalChannel(h), 1);
    // The range put here reaches only to 10 in magnitude while the values reach 20. WriteHeader
    // takes the larger, so the scale is 20 / 32752, the 6.1064976E-04 expected below.
    ASSERT_EQ(PutAbsoluteMaxMin(h, 4, -10), 1);
    ASSERT_EQ(PutSampleRate(h, 200), 1);
    ASSERT_EQ(PutNumberOfPoints(h, 3000), 1);
    ASSERT_EQ(PutChannelName(h, "SG1_Axial"), 1);
    ASSERT_EQ(PutLabels(h, 2, "Strain"), 1);
    ASSERT_EQ(PutUnits(h, 2, "ue"), 1);
    // The keyword's text is read as a number and rounded to a whole one, so -2.6 becomes the -3 of
    // ENGAT10V.CHAN_1.
    ASSERT_EQ(PutKeyWord(h, "DM_EngAtP10VAO", "-2.6"), 1);
    std::vector<float> values(3000, 1.0f);
    values[0] = 10;
    // Values beyond the absolute range widen the scale: nothing is clipped.
    values[1] = 20;
    values[2] = -20;
    ASSERT_EQ(Put4ByteScaledBuffer(h, values.data(), 3000), 3000);
    CloseDataFile(h, 0);
    std::string s = bytes(file);
    // 28 records in 7 blocks, and NUM_PARAMS says so.
    ASSERT_EQ(s.size(), 3584u + 2 * 4096u);
    // Listed in the order of the file, as the index in this table is also the index of the record.
    // DELTA_T is 1 / 200, and 3000 points need 3 frames of 1024, which take 2 groups of 2048.
    const std::pair<const char*, const char*> header[] = {
        {"FORMAT", "BINARY"},
        {"NUM_HEADER_BLOCKS", "7"},
        {"NUM_PARAMS", "28"},
        {"FILE_TYPE", "TIME_HISTORY"},
        {"TIME_TYPE", "RESPONSE"},
        {"DELTA_T", "5.0000000E-03"},
        {"PTS_PER_FRAME", "1024"},
        {"CHANNELS", "1"},
        {"PTS_PER_GROUP", "2048"},
        {"BYPASS_FILTER", "0"},
        {"FRAMES", "3"},
        {"HALF_FRAMES", "0"},
        {"REPEATS", "0"},
        {"SCALE.CHAN_1", "6.1064976E-04"},
        {"UPPER_LIMIT.CHAN_1", "1.0000000E+00"},
        {"LOWER_LIMIT.CHAN_1", "-1.0000000E+00"},
        {"MAP.CHAN_1", "1"},
        {"ENGAT10V.CHAN_1", "-3.0000000E+00"},
        {"PARTITIONS", "1"},
        {"PART.CHAN_1", "1"},
        {"PART.NCHAN_1", "1"},
        {"DESC.CHAN_1", "SG1_Axial"},
        {"UNITS.CHAN_1", "ue"},
        {"DATE", "00/00/00"},
        {"OPERATION", "Running"},
        {"CONFIG", "aaa"},
        {"PARENT_1", "test.dat"},
        {"INT_FULL_SCALE", "32752"},
    };
    // All 128 bytes are compared, so anything but zeros after a keyword or a value fails too.
    for (size_t i = 0; i < std::size(header); ++i)
        EXPECT_EQ(s.substr(i * 128, 128), record(header[i].first, header[i].second)) << i;
    EXPECT_EQ(s.substr(28 * 128, 3584 - 28 * 128), std::string(3584 - 28 * 128, '\0'));
    // Samples are value / scale, rounded: 10 gives 16376, 20 and -20 give the full scale of 32752
    // either way, and 1 gives 1637.6, stored as 1638.
    EXPECT_EQ(sampleAt(s, 3584), 16376);
    EXPECT_EQ(sampleAt(s, 3586), 32752);
    EXPECT_EQ(sampleAt(s, 3588), -32752);
    EXPECT_EQ(sampleAt(s, 3590), 1638);
    // The second group: 952 values, then zeros.
    EXPECT_EQ(sampleAt(s, 3584 + 4096 + 951 * 2), 1638);
    EXPECT_EQ(s.substr(3584 + 4096 + 952 * 2), std::string(1096 * 2, '\0'));
    // This test writes no INI file, so the one found here was made by the translator, with INTEGER
    // as its default.
    EXPECT_EQ(bytes(folder / "RpcTranslator.INI"),
              "[Main]\r\n; NumberType = INTEGER or FLOAT\r\nNumberType=INTEGER\r\n");
}

// A file that cannot be made says the system's cause, not only that it could not.
TEST_F(Rpc, AFileThatCannotBeMadeSaysWhy) {
    // A folder that is not there, and no descriptor left to the process.
    EXPECT_LT(create(path("missing/x.rsp")), 0);
    // The limit of open files belongs to the whole process, so the old one is kept and put back.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit none = before;
    // Only the soft limit is lowered. A process without privileges could not raise the hard limit
    // again, and every later test would be unable to open a file.
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    // The result is kept and checked only after the limit is restored, so that nothing but create
    // runs without descriptors.
    const TranslatorHandle h = create(path("x.rsp"));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_LT(h, 0);
    // Both failures are looked for in one joined text, so it does not matter how many messages
    // were given or in which order; on a failure the whole text is printed.
    std::string said;
    for (const std::string& line : kernel.messages())
        said += line + "\n";
    EXPECT_NE(said.find("Cannot create the file " + path("missing/x.rsp") + ": the folder '" +
                        path("missing") + "' does not exist"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Cannot create the file " + path("x.rsp") + ": too many files are open"),
              std::string::npos)
        << said;
}

// The kernel writes one channel whole, then the next: every group must still
// land in its own place.
TEST_F(Rpc, AChannelByChannelWriterKeepsTheGroupOrder) {
    // The lower-case "float" is deliberate: the number type has to be recognised in any case. If
    // it were not, samples rounded to 16 bits would fail the zero tolerance below.
    for (const char* type : {"INTEGER", "float"}) {
        std::ofstream(folder / "RpcTranslator.INI", std::ios::binary)
            << "[Main]\r\nNumberType=" << type << "\r\n";
        std::string file = path("two.rsp");
        TranslatorHandle h = create(file);
        ASSERT_GE(h, 0);
        for (int c = 1; c <= 2; ++c) {
            ASSERT_EQ(AddLogicalChannel(h), c);
            ASSERT_EQ(PutUserDefinedMaxMin(h, 1000, -1000), 1);
            ASSERT_EQ(PutNumberOfPoints(h, 5000), 1);
        }
        // The two channels differ in sign and period, so a group that landed in the other
        // channel's place cannot pass. All values are multiples of 0.5, which a float holds
        // exactly.
        std::vector<float> values[2];
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < 5000; ++i)
                values[c].push_back(float(c == 0 ? i % 997 : -(i % 313)) * 0.5f);
            ASSERT_EQ(SetCurrentLogicalChannel(h, c + 1), 1);
            // 5000 points take three groups of each channel. In the file the groups of the two
            // channels alternate, although here the second channel's values arrive only after all
            // of the first's.
            ASSERT_EQ(Put4ByteScaledBuffer(h, values[c].data(), 5000), 5000);
        }
        CloseDataFile(h, 0);
        TranslatorHandle r = open(file);
        ASSERT_GE(r, 0) << type;
        for (int c = 0; c < 2; ++c) {
            ASSERT_EQ(SetCurrentLogicalChannel(r, c + 1), 1);
            ASSERT_EQ(GetNumberOfPoints(r), 5120) << "whole frames of 1024";
            std::vector<float> back = readAll(r, 5000);
            ASSERT_EQ(back.size(), 5000u);
            // For integers half a step of the range of 1000, about 0.015, with a little added for
            // float rounding; for floats no difference at all.
            float step = std::string(type) == "float" ? 0.0f : 1000.0f / 32752 / 2 + 1e-6f;
            for (size_t i = 0; i < 5000; ++i)
                ASSERT_NEAR(back[i], values[c][i], step) << type << " " << c << " " << i;
        }
        CloseDataFile(r, 0);
    }
}

// One rate and one length for the whole file: channels of others are
// written with a warning, each with every group of the file.
TEST_F(Rpc, ChannelsOfOtherRatesAndLengthsAreWrittenWithAWarning) {
    std::string file = path("shapes.rsp");
    TranslatorHandle h = create(file);
    ASSERT_GE(h, 0);
    // The longer channel sets the length: 3000 points make 3 frames, so both channels are read
    // back with 3072 points, and the second is zeros from point 1000 on.
    const int32_t points[] = {3000, 1000};
    std::vector<float> values(3000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(i % 100);
    for (int32_t c = 1; c <= 2; ++c) {
        ASSERT_EQ(AddLogicalChannel(h), c);
        ASSERT_EQ(PutSampleRate(h, c == 1 ? 100.0f : 50.0f), 1);
        // The channel just added is the current one, so its rate and values can be put without
        // selecting it first.
        ASSERT_EQ(Put4ByteScaledBuffer(h, values.data(), points[c - 1]), points[c - 1]);
    }
    CloseDataFile(h, 0);
    EXPECT_TRUE(kernel.reported("shapes.rsp: an RPC III file holds one sample rate; every "
                                "channel is written at 100 samples a second"));
    EXPECT_TRUE(kernel.reported("the shorter ones end in zeros up to 3000 points"));
    // The two warnings were expected; they are cleared so that the last check sees only what
    // reading the file says.
    kernel.clearMessages();
    TranslatorHandle r = open(file);
    ASSERT_GE(r, 0);
    ASSERT_EQ(SetCurrentLogicalChannel(r, 2), 1);
    ASSERT_EQ(GetNumberOfPoints(r), 3072);
    std::vector<float> back = readAll(r, 3072);
    ASSERT_EQ(back.size(), 3072u);
    // No range was put, so the scale follows from the largest value, 99. The tolerance is one
    // whole step of it, about 0.003.
    for (size_t i = 0; i < back.size(); ++i)
        ASSERT_NEAR(back[i], i < 1000 ? values[i] : 0.0f, 99.0 / 32752) << i;
    CloseDataFile(r, 0);
    EXPECT_TRUE(kernel.messages().empty()) << "the file holds every group its header claims";
}

// ---- Through the kernel ------------------------------------------------------------------

using datamode_test::AddedFile;
using datamode_test::addFile;
using datamode_test::dimension;
using datamode_test::readValues;

// The same calls write either kind of file; only the name passed in differs. An ASSERT that fails
// in here ends this helper but not the test that called it, which then goes on to find channels
// missing.
void writeChannels(const std::string& file) {
    std::vector<KeloHandle> channels;
    for (int c = 0; c < 2; ++c) {
        KeloHandle h = keloChannelCreate(root, "TIMHIS", 2);
        // Named as the example recording's gauges are: each by its own name,
        // all with the label "Strain".
        keloObjectSetCString(h, "ChanName", nullptr, -1, c == 0 ? "SG1_Axial" : "SG2_Bending");
        keloObjectSetCString(dimension(h, 1), "AxisLabel", nullptr, -1, "Strain");
        keloObjectSetDouble(h, "SampleRate", nullptr, -1, 500);
        keloObjectSetDouble(dimension(h, 1), "UserMax", nullptr, -1, 100);
        keloObjectSetDouble(dimension(h, 1), "UserMin", nullptr, -1, -100);
        // The first channel starts the file and the second is appended to it. Both headers are
        // written before any values, so the file knows its two channels when the data arrive.
        ASSERT_EQ(keloChannelWriteHeader(h, file.c_str(), c == 0 ? "WRITE" : "APPEND"), 1);
        channels.push_back(h);
    }
    for (int c = 0; c < 2; ++c) {
        // 3072 is three whole frames of 1024, so the RPC file needs no padding and its channels
        // are as long as those of the other file.
        std::vector<float> values(3072);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = c == 0 ? float(std::sin(0.05 * double(i)) * 100) : float(i % 400) * 0.25f;
        ASSERT_EQ(keloChannelSetDataFloat(channels[size_t(c)], 3072, values.data()), 3072);
    }
    for (KeloHandle h : channels)
        keloObjectDelete(h);
    // An RPC file stages its values until it is closed, so it can be read back only after this
    // call.
    ASSERT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
}

// The channels read from the .quf file are the reference: names and values of the RPC file are
// compared with them, so both kinds have to survive the same way through the kernel.
TEST_F(Rpc, QufChannelsSavedAsRpcComeBackThroughAddFile) {
    std::string quf = path("run.quf"), rsp = path("run.rsp");
    writeChannels(quf);
    writeChannels(rsp);
    AddedFile fromQuf, fromRpc;
    addFile(root, quf, fromQuf);
    addFile(root, rsp, fromRpc);
    ASSERT_EQ(fromQuf.channels.size(), 2u);
    ASSERT_EQ(fromRpc.channels.size(), 2u) << kernel.messages().size();
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(datamode_test::text(fromRpc.channels[i], "ChanName"),
                  i == 0 ? "SG1_Axial" : "SG2_Bending");
        EXPECT_EQ(datamode_test::text(fromQuf.channels[i], "ChanName"),
                  datamode_test::text(fromRpc.channels[i], "ChanName"));
        double rate = 0;
        ASSERT_EQ(keloObjectGetDouble(fromRpc.channels[i], "SampleRate", nullptr, -1, &rate), 1);
        EXPECT_FLOAT_EQ(float(rate), 500);
        std::vector<double> a = readValues(fromQuf.channels[i], 3072, 0);
        std::vector<double> b = readValues(fromRpc.channels[i], 3072, 0);
        ASSERT_EQ(a.size(), 3072u);
        ASSERT_EQ(b.size(), 3072u);
        // 16-bit samples of a +-100 range: half a step of 100 / 32752.
        for (size_t k = 0; k < a.size(); ++k)
            ASSERT_NEAR(b[k], a[k], 100.0 / 32752 / 2 + 1e-6) << i << " " << k;
    }
}

} // namespace

// The environment has to be registered before the tests run, since the fixture uses the session
// and folder given to it. GoogleTest takes ownership of the object, so it must not be deleted
// here.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(
        new datamode_test::KernelEnvironment(kernel, root, scratch, "rpc-XXXXXX"));
    return RUN_ALL_TESTS();
}
