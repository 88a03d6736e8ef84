// The exports over the real keloapi and kernel: probing, handles, failure
// values and messages, dates and keywords, bounded copies, the settings file,
// and whole files read through the kernel's AddFile, from disk and live.
#include "datamode.h"
#include "fixtures.h"
#include "keloapi.h"
#include "kernel_session.h"
#include "live_server_process.h"
#include "numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "another_user.h"

namespace ovix_test {
namespace {

// One kernel session serves the whole program. Environment starts it before the first test and
// stops it after the last. The tests share its root as their caller, and messages gather there, so
// a test that checks for messages clears the earlier ones first.
datamode_test::KernelSession session;

class Environment : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_TRUE(session.start());
        // Settings are read once, at the first probe, from AppDataDir.
        std::string folder = scratchPath("appdata");
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/OvixTranslator.INI")
            << "[Main]\r\nShowChannelNumber=On\r\nShowRunNumber=on\r\n";
        // The property has to be set before anything probes a file. Set later, it would leave the
        // settings unread, and the names expected below with .Rn1 and .Rn2 would not match.
        ASSERT_EQ(keloObjectSetCString(session.root(), "AppDataDir", nullptr, -1, folder.c_str()),
                  1);
    }
    void TearDown() override { session.stop(); }
};

KeloHandle caller() {
    return session.root();
}

// Writes the fixture under the given name and returns its full path. Reusing a name, as the date
// test does in its loop, replaces the earlier file, so a handle on it is closed before the next
// round.
std::string fixtureFile(const std::string& name, const FileSpec& spec = multiRunSpec()) {
    std::string path = scratchPath(name);
    writeFile(path, buildOvix(spec));
    return path;
}

int32_t probe(const std::string& path) {
    return IsThisFileThisType(caller(), path.c_str(), int32_t(path.size()));
}

// Gives a handle above zero, or DM_INVALID_HANDLE when the file is refused. The caller of this
// helper closes the handle.
TranslatorHandle open(const std::string& path) {
    return OpenDataFile(caller(), path.c_str(), int32_t(path.size()), 0);
}

// The buffer starts zeroed, so a call that writes nothing yields an empty name instead of stray
// bytes.
std::string channelName(TranslatorHandle h) {
    char name[64] = {};
    GetChannelName(h, name, sizeof name);
    return name;
}

TEST(Probe, ClaimsOvixFilesOnly) {
    Bytes shortFile = buildOvix(multiRunSpec());
    // The first 280 bytes are those of a valid file, so the refusal comes from the length and not
    // from the content.
    shortFile.resize(280);
    std::string cut = scratchPath("cut.dat");
    writeFile(cut, shortFile);
    EXPECT_EQ(probe(cut), 0);
    EXPECT_EQ(probe(fixtureFile("probe.dat")), 1);

    Bytes live;
    putU16(live, 32);
    putU8(live, 7);
    for (char c : std::string("OSTlive"))
        putU8(live, uint8_t(c));
    putZeros(live, 300);
    std::string liveFile = scratchPath("live-probe.dat");
    writeFile(liveFile, live);
    EXPECT_EQ(probe(liveFile), 1);

    // A version record of size 10, a test header of size 40, a channel record.
    Bytes sizes;
    // Each size counts its own two bytes but not the two of the type before it. The version record
    // therefore fills 2 + 10 = 12 bytes and the test header 2 + 40, which puts the third record at
    // offset 54.
    putU16(sizes, 2);
    putU16(sizes, 10);
    putZeros(sizes, 8);
    putU16(sizes, 3);
    putU16(sizes, 40);
    putZeros(sizes, 38);
    putU16(sizes, 1);
    putZeros(sizes, 300);
    std::string sized = scratchPath("sizes.dat");
    writeFile(sized, sizes);
    EXPECT_EQ(probe(sized), 1);
    // Offset 54 holds the first byte of the third record's type. Changing that one byte makes the
    // probe refuse the file, so the probe follows the sizes as far as the third record.
    sizes[54] = 5;
    writeFile(sized, sizes);
    EXPECT_EQ(probe(sized), 0);

    // A path that cannot be read is a plain no. The probe reports nothing, unlike an open of a
    // missing file, which leaves a message on the caller.
    session.clearMessages();
    EXPECT_EQ(probe(scratchPath("missing.dat")), 0);
    EXPECT_EQ(probe(""), 0);
    EXPECT_TRUE(session.messages().empty());
}

// Handles count upwards. With a = n and b = n + 1, closing a does not free its number, and the
// next open gives n + 2. A stale handle therefore cannot reach a file opened later.
TEST(Handles, AreCountedAndNotReused) {
    std::string path = fixtureFile("handles.dat");
    TranslatorHandle a = open(path), b = open(path);
    ASSERT_GT(a, 0);
    EXPECT_EQ(b, a + 1);
    CloseDataFile(a, 0);
    TranslatorHandle c = open(path);
    EXPECT_EQ(c, b + 1);
    CloseDataFile(b, 0);
    CloseDataFile(c, 0);
}

TEST(Handles, BadHandlesAnswerZeroTouchNothingAndSayNothing) {
    std::string path = fixtureFile("bad.dat");
    TranslatorHandle closed = open(path);
    ASSERT_GT(closed, 0);
    CloseDataFile(closed, 0);
    session.clearMessages();
    // The values cover both ends of the range, zero, a negative number and a handle that was valid
    // until it was closed. The buffers are filled with marks first, so that a write through an
    // output pointer shows up in the checks after the calls.
    for (TranslatorHandle bad : {-1, 0, INT32_MAX, INT32_MIN, closed}) {
        char text[16];
        std::memset(text, '#', sizeof text);
        int32_t ints[8] = {7, 7, 7, 7, 7, 7, 7, 7};
        float f[4] = {7, 7, 7, 7};
        double d = 7;
        EXPECT_EQ(GetNumberOfChannels(bad), 0);
        EXPECT_EQ(SetCurrentLogicalChannel(bad, 1), 0);
        EXPECT_EQ(GetChannelType(bad), 0);
        EXPECT_EQ(GetNumberOfPoints(bad), 0);
        EXPECT_EQ(GetChannelName(bad, text, 16), 0);
        EXPECT_EQ(GetCurrentRunAndPhysicalChannel(bad, &ints[0], &ints[1]), 0);
        EXPECT_EQ(GetTestDateTime(bad, ints), 0);
        EXPECT_EQ(GetSampleRate(bad, &f[0]), 0);
        EXPECT_EQ(GetBaseTime(bad, &f[0]), 0);
        EXPECT_EQ(GetUserDefinedMaxMin(bad, &f[0], &f[1]), 0);
        EXPECT_EQ(GetScaledValue(bad, &d), 0);
        EXPECT_EQ(Get4ByteScaledBuffer(bad, f, 4), 0);
        EXPECT_EQ(GetBurstBase(bad, 1, &d), 0);
        EXPECT_EQ(GetKeyWord(bad, "Trig", text, 16), 0);
        EXPECT_EQ(GetKeyWordGeneral(bad, "RUNDATETIME", text, 16), 0);
        EXPECT_EQ(ReOpenDataFile(bad), 0);
        for (char c : text)
            EXPECT_EQ(c, '#');
        for (int32_t i : ints)
            EXPECT_EQ(i, 7);
        EXPECT_EQ(f[0], 7.0f);
        EXPECT_EQ(d, 7.0);
        // Closing a bad handle, here also one closed before, has to pass without effect or
        // message. The message check after the loop covers this call too.
        CloseDataFile(bad, 0);
    }
    EXPECT_TRUE(session.messages().empty());
}

TEST(Open, BrokenFilesAreRefusedWithTheReasonOnTheCaller) {
    FileSpec spec = multiRunSpec();
    // One bad field in an otherwise valid file, so the message can be tied to the sample rate
    // alone.
    spec.rateCode = 0;
    session.clearMessages();
    EXPECT_EQ(open(fixtureFile("rate0.dat", spec)), DM_INVALID_HANDLE);
    EXPECT_TRUE(session.reported("invalid sample-rate code 0"));
    session.clearMessages();
    EXPECT_EQ(open(scratchPath("nothing-here.dat")), DM_INVALID_HANDLE);
    EXPECT_TRUE(session.reported("Could Not Open File"));
}

TEST(FileTexts, TestDateTimes) {
    struct Case {
        const char* text;
        int32_t fields[6];
    } cases[] = {
        {"07/04/96 02:05:09 PM", {1996, 7, 4, 14, 5, 9}},
        {"07/04/03 12:00:00 AM", {2003, 7, 4, 0, 0, 0}},
        {"12/31/79 12:59:59 pm", {2079, 12, 31, 12, 59, 59}},
        {"13/32/xx 13:60:61 AM", {0, 0, 0, 0, 0, 0}},
    };
    // The 12-hour clock is turned into 24 hours: 02 PM gives 14, 12 AM gives 0 and 12 pm stays 12,
    // in either letter case. Two-digit years fall in 1980 to 2079 as far as the cases show, with
    // 96 read as 1996, 03 as 2003 and 79 as 2079. In the last case every field is out of range or
    // no number, and each becomes 0 while the call still answers 1.
    for (const Case& c : cases) {
        FileSpec spec = multiRunSpec();
        spec.dateTime = c.text;
        TranslatorHandle h = open(fixtureFile("date.dat", spec));
        ASSERT_GT(h, 0);
        int32_t fields[6] = {};
        EXPECT_EQ(GetTestDateTime(h, fields), 1);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(fields[i], c.fields[i]) << c.text << " field " << i;
        char text[64];
        // The keyword is found whatever its letter case, and it returns the text as stored, even
        // when none of its fields could be read.
        EXPECT_EQ(GetKeyWordGeneral(h, "rundatetime", text, 64), 1);
        EXPECT_STREQ(text, c.text);
        CloseDataFile(h, 0);
    }
}

TEST(Keywords, ChannelKeywordsOfATimeHistoryChannel) {
    TranslatorHandle h = open(fixtureFile("keywords.dat"));
    ASSERT_GT(h, 0);
    ASSERT_EQ(SetCurrentLogicalChannel(h, 1), 1);
    char text[1024];
    // Clears the buffer before each lookup, so that a result cannot be mistaken for what the
    // previous keyword left behind.
    auto key = [&](const char* name) {
        std::memset(text, 0, sizeof text);
        EXPECT_EQ(GetKeyWord(h, name, text, sizeof text), 1) << name;
        return std::string(text);
    };
    EXPECT_EQ(key("DM_AllChannelKeywords"),
              "KEY1=Ovix_Chan.Dim2, KEY2=Ovix_CDESC.Dim2, KEY3=Ovix_CTYPE.Dim2, "
              "KEY4=HDWParams, KEY5=CALParams, KEY6=DGParams, KEY7=Trig, KEY8=Elapsed_Time_Fmt, "
              "KEY9=DM_ElapsedTime, KEY10=DM_HistType, KEY11=DM_AcquisitionRate, KEY12=RTCStart, "
              "KEY13=RTCEnd, KEY14=DM_Operator, KEY15=DM_TestTitle");
    // A list cut to a small buffer ends with a whole entry.
    const std::string full = key("DM_AllChannelKeywords");
    // Tries every buffer size from one byte, which holds just the terminator, to one more than the
    // whole list needs. The vector is longer than the largest size, so the mark at index size can
    // be checked without leaving it.
    for (int32_t size = 1; size <= int32_t(full.size()) + 2; ++size) {
        std::vector<char> cut(full.size() + 8, '#');
        EXPECT_EQ(GetKeyWord(h, "dm_allchannelkeywords", cut.data(), size), 1);
        std::string got(cut.data());
        ASSERT_LT(got.size(), size_t(size));
        EXPECT_EQ(cut[size_t(size)], '#');
        EXPECT_EQ(full.compare(0, got.size(), got), 0);
        // A cut list is either empty, complete, or a prefix after which the full list goes on with
        // a separator. Anything else would mean an entry was broken in the middle.
        EXPECT_TRUE(got.empty() || got.size() == full.size() ||
                    full.compare(got.size(), 2, ", ") == 0)
            << got;
    }
    EXPECT_EQ(key("ovix_chan.dim2"), "3");
    EXPECT_EQ(key("Ovix_CDESC.Dim2"), "Axle strain");
    EXPECT_EQ(key("Ovix_CTYPE.Dim2"), "1");
    EXPECT_EQ(key("DGParams"), "Channels= 3 4 ");
    EXPECT_EQ(key("Trig"), "ALWAYS ON ");
    EXPECT_EQ(key("DM_ElapsedTime"), "5.2900"); // 529 scans at 100 Hz
    // The group's rateDivisor of 2 halves the 100 Hz to 50 Hz. The elapsed time above is still
    // counted at the undivided rate: 529 / 100 = 5.29.
    EXPECT_EQ(key("DM_AcquisitionRate"), "50.0000");
    EXPECT_EQ(key("DM_HistType"), "Other");
    EXPECT_EQ(key("RTCStart"), "10:00:01");
    EXPECT_EQ(key("DM_TestTitle"), "Test title");
    EXPECT_EQ(GetKeyWord(h, "Ovix_Chan.Dim1", text, sizeof text), 0);
    EXPECT_EQ(GetKeyWord(h, "NoSuchKey", text, sizeof text), 0);
    // The buffer still held "Test title" from the last successful lookup, so this shows that a
    // failed lookup leaves an empty string and not the old text.
    EXPECT_STREQ(text, "");
    // Copies stay in the caller's buffer and end with a terminator.
    for (int32_t size = 1; size <= 12; ++size) {
        char small[32];
        std::memset(small, '#', sizeof small);
        GetKeyWord(h, "DM_TestTitle", small, size);
        // The title has 10 characters. A size of 5 gives 4 of them and the terminator, while 11
        // and 12 both give the whole title.
        EXPECT_EQ(std::strlen(small), std::min<size_t>(size_t(size - 1), 10));
        EXPECT_EQ(small[size], '#');
        std::memset(small, '#', sizeof small);
        GetChannelName(h, small, size);
        EXPECT_LT(std::strlen(small), size_t(size));
        EXPECT_EQ(small[size], '#');
    }
    CloseDataFile(h, 0);
}

TEST(Exports, ChannelAnswersAndBuffers) {
    // As the kernel does, probe first: the first probe reads the settings.
    std::string path = fixtureFile("exports.dat");
    ASSERT_EQ(probe(path), 1);
    TranslatorHandle h = open(path);
    ASSERT_GT(h, 0);
    // Each of the two runs gives six channels: two of time history and one each of peak-valley,
    // burst, time at level and rainflow. Logical numbers start at 1 and go through run 1 before
    // run 2, so 0 and 13 are refused and 8 is the second channel of run 2.
    EXPECT_EQ(GetNumberOfChannels(h), 12);
    EXPECT_EQ(SetCurrentLogicalChannel(h, 0), 0);
    EXPECT_EQ(SetCurrentLogicalChannel(h, 13), 0);
    ASSERT_EQ(SetCurrentLogicalChannel(h, 8), 1); // run 2, channel 3
    int32_t run = 0, physical = 0;
    EXPECT_EQ(GetCurrentRunAndPhysicalChannel(h, &run, &physical), 1);
    EXPECT_EQ(run, 2);
    EXPECT_EQ(physical, 4);
    EXPECT_EQ(channelName(h), "Ch4.Dm1.Rn2"); // the settings file turns run numbers on
    ASSERT_EQ(SetCurrentLogicalChannel(h, 2), 1);
    EXPECT_EQ(GetCurrentDataMode(h), 1);
    EXPECT_EQ(GetChannelType(h), 1);
    EXPECT_EQ(GetNoOfDimensions(h), 2);
    EXPECT_EQ(GetNumberOfPoints(h), 529);
    float values[600];
    ASSERT_EQ(PositionPointInChannel(h, 190, 0), 1);
    // The buffer has room for 600 values, but the answer is the number copied, and reading from
    // point 190 leaves 339.
    ASSERT_EQ(Get4ByteScaledBuffer(h, values, 600), 529 - 190);
    EXPECT_EQ(values[9], 399.0f); // raw 200 at scan 199
    int32_t raw[4] = {};
    ASSERT_EQ(PositionPointInChannel(h, 0, 0), 1);
    ASSERT_EQ(Get4ByteUnscaledBuffer(h, raw, 4), 4);
    EXPECT_EQ(raw[0], int32_t(timeHistoryRaw(1, 0, 1)));
    EXPECT_EQ(raw[3], int32_t(timeHistoryRaw(1, 3, 1)));
    float max = 0, min = 0;
    // No extremes are known until a caller stores them. The first query answers 0, and after the
    // put the same query answers 1 with the stored values.
    EXPECT_EQ(GetAbsoluteMaxMin(h, &max, &min), 0);
    EXPECT_EQ(PutAbsoluteMaxMin(h, 9, -9), 1);
    EXPECT_EQ(GetAbsoluteMaxMin(h, &max, &min), 1);
    EXPECT_EQ(max, 9.0f);
    ASSERT_EQ(SetCurrentLogicalChannel(h, 4), 1); // the burst channel
    EXPECT_EQ(GetNumBursts(h), 3);
    EXPECT_EQ(GetBurstPoints(h, 1), 10);
    EXPECT_EQ(GetBurstPreTriggerLength(h, 3), 3);
    // Bursts are numbered from 1, and a number past the last of the three answers 0 points.
    EXPECT_EQ(GetBurstPoints(h, 4), 0);
    double base = 0;
    EXPECT_EQ(GetBurstBase(h, 1, &base), 1);
    // The fixture stores the bursts of run 1 with trigger counters 901, 101 and 501. Burst 1 is
    // the earliest trigger and not the first one stored. Its base is the time of its first scan:
    // (101 - 3 pre-trigger scans) / 100 Hz = 0.98 s.
    EXPECT_DOUBLE_EQ(base, 0.98);
    char version[64];
    EXPECT_EQ(GetKeloDllVersionString(version, 64), 1);
    EXPECT_STREQ(version, "v3.0.5\tOctober 26 2011");
    CloseDataFile(h, 0);
}

TEST(Exports, CloseButSaveInfoAndReopen) {
    TranslatorHandle h = open(fixtureFile("reopen.dat"));
    ASSERT_GT(h, 0);
    ASSERT_EQ(SetCurrentLogicalChannel(h, 1), 1);
    EXPECT_EQ(CloseButSaveInfo(h), 1);
    // The channel count is still answered while the file is closed, because the information about
    // it is kept.
    EXPECT_EQ(GetNumberOfChannels(h), 12);
    EXPECT_EQ(ReOpenDataFile(h), 1);
    double v = 0;
    // The channel is not selected again after reopening, so this read also proves that the current
    // channel was kept. Point 5 has the raw value (35 + 13) - 1000 = -952, which scales to -952 x
    // 0.5 + 2 = -474.
    ASSERT_EQ(PositionPointInChannel(h, 5, 0), 1);
    ASSERT_EQ(GetScaledValue(h, &v), 1);
    EXPECT_EQ(v, ovix::roundToReal6(timeHistoryRaw(1, 5, 0) * 0.5 + 2));
    CloseDataFile(h, 0);
}

// ---- Through the kernel ------------------------------------------------------

struct KernelChannel {
    std::string name;
    // Stays empty in addFile for histogram channels. In readThroughExports it holds the points
    // followed by the counts of the cells that are not empty.
    std::vector<float> values;
};

// Lets the kernel load the file through a channels list of its own and copies out names and
// values. The checks are EXPECTs because gtest's ASSERT macros need a function that returns void.
std::vector<KernelChannel> addFile(const std::string& path) {
    KeloHandle list = keloObjectNew(session.root(), "KELO::ChannelsList");
    EXPECT_NE(list, 0u);
    EXPECT_EQ(keloObjectSetCString(list, "FileToAdd", nullptr, -1, path.c_str()), 1);
    EXPECT_EQ(keloObjectCallSub(list, "AddFile"), 1) << path;
    int32_t count = 0;
    EXPECT_EQ(keloObjectGetSize(list, "Channels", nullptr, -1, &count), 1);
    std::vector<KernelChannel> channels;
    for (int32_t i = 0; i < count; ++i) {
        KeloHandle c = 0;
        EXPECT_EQ(keloObjectGetObject(list, "Channels", nullptr, i, &c), 1);
        KernelChannel kc;
        char name[256] = {};
        EXPECT_EQ(keloObjectGetString(c, "ChanName", nullptr, -1, name, sizeof name), 1);
        kc.name = name;
        char mode[32] = {};
        keloObjectGetString(c, "DataModeType", nullptr, -1, mode, sizeof mode);
        // Only these three modes are read as a stream of values. A channel of another mode is
        // returned with its name alone.
        if (std::string(mode) == "TIMHIS" || std::string(mode) == "PEKVAL" ||
            std::string(mode) == "BRSHIS") {
            std::vector<float> block(1024);
            // Each call continues where the last one stopped and says how many floats it wrote.
            // Only that many are appended, since the rest of the block may hold values from the
            // call before.
            for (int32_t got; (got = keloChannelGetDataFloat(c, 1024, block.data())) > 0;)
                kc.values.insert(kc.values.end(), block.begin(), block.begin() + got);
        }
        channels.push_back(kc);
    }
    // The list is deleted only after the last channel has been read. The returned entries are
    // copies and do not depend on it.
    keloObjectDelete(list);
    return channels;
}

TEST(Kernel, MultiRunFileGivesTheNamedChannelsWithTheirValues) {
    std::string path = fixtureFile("kernel.dat");
    // The settings come from the root's AppDataDir at the first probe.
    ASSERT_EQ(probe(path), 1);
    std::vector<KernelChannel> channels = addFile(path);
    ASSERT_EQ(channels.size(), 12u) << session.messages().size();
    EXPECT_EQ(channels[0].name, "Ch3.Dm1.Rn1");
    EXPECT_EQ(channels[2].name, "LOADS.AXLE#");
    EXPECT_EQ(channels[6].name, "Ch3.Dm1.Rn2");
    ASSERT_EQ(channels[0].values.size(), 529u);
    // Index 7 is channel 4 in run 2, which has 300 scans where run 1 has 529. A mix-up of the runs
    // would show in the length as well as in the values.
    ASSERT_EQ(channels[7].values.size(), 300u);
    for (int s = 0; s < 300; ++s)
        ASSERT_EQ(channels[7].values[size_t(s)],
                  float(ovix::roundToReal6(timeHistoryRaw(2, s, 1) * 2 - 1)))
            << s;
    // Three bursts of 10 scans are joined into 30 values. They begin with the earliest trigger,
    // whose first raw value is 100, and so with 52.
    ASSERT_EQ(channels[3].values.size(), 30u);
    EXPECT_EQ(channels[3].values[0], 100 * 0.5f + 2);
}

TEST(Kernel, ReadingAUnitLiveGivesWhatItsFileGives) {
    FileSpec spec = multiRunSpec();
    spec.prefix = true;
    spec.base = 0x10000; // the unit's memory addresses
    std::string image = fixtureFile("unit.dat", spec);
    LiveServerProcess server;
    std::string socket = scratchPath("unit.sock"), liveFile = scratchPath("unit-live.dat");
    ASSERT_TRUE(server.start(image, socket, liveFile));
    EXPECT_EQ(probe(liveFile), 1); // also reads the settings, as the first probe
    // The same image is read once as a file and once through the server, so each difference found
    // below comes from the way of reading.
    std::vector<KernelChannel> fromFile = addFile(image);
    std::vector<KernelChannel> live = addFile(liveFile);
    ASSERT_EQ(fromFile.size(), 12u);
    ASSERT_EQ(live.size(), fromFile.size());
    // Stops the test before the next line would index into an empty vector.
    ASSERT_FALSE(live[0].values.empty());
    EXPECT_EQ(live[0].values[1], float(ovix::roundToReal6(timeHistoryRaw(1, 1, 0) * 0.5 + 2)));
    for (size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(live[i].name, fromFile[i].name) << i;
        EXPECT_EQ(live[i].values, fromFile[i].values) << i;
    }
    server.stop();
    // With the unit gone, a live open fails with the reason.
    session.clearMessages();
    EXPECT_EQ(open(liveFile), DM_INVALID_HANDLE);
    EXPECT_TRUE(session.reported("live reading failed"));
}

// Every channel of the file, as the exports read it: name and values.
std::vector<KernelChannel> readThroughExports(const std::string& path) {
    std::vector<KernelChannel> channels;
    TranslatorHandle h = open(path);
    EXPECT_GT(h, 0) << path;
    // The EXPECT above records the failure but does not leave the function, so a bad handle has to
    // be turned away here.
    if (h <= 0)
        return channels;
    for (int32_t n = 1; n <= GetNumberOfChannels(h); ++n) {
        EXPECT_EQ(SetCurrentLogicalChannel(h, n), 1);
        KernelChannel c;
        c.name = channelName(h);
        EXPECT_EQ(PositionPointInChannel(h, 0, 0), 1);
        // A negative point count turned into size_t would ask for an enormous vector, so it is
        // raised to zero first.
        std::vector<float> values(size_t(std::max(0, GetNumberOfPoints(h))));
        values.resize(size_t(Get4ByteScaledBuffer(h, values.data(), int32_t(values.size()))));
        c.values = values;
        int32_t indices[7] = {};
        float count = 0;
        // Goes on with the histogram cells. The loop ends when no further cell with a count is
        // found, and for a channel without cells it adds nothing.
        while (GetNextBinValue(h, &count, indices, 7))
            c.values.push_back(count);
        channels.push_back(c);
    }
    CloseDataFile(h, 0);
    return channels;
}

TEST(Live, ExportsReadTheUnitAsTheyReadItsFile) {
    FileSpec spec = multiRunSpec();
    spec.prefix = true;
    spec.base = 0x20000;
    spec.limitsOffset = 16;
    std::string image = fixtureFile("unit2.dat", spec);
    LiveServerProcess server;
    std::string socket = scratchPath("unit2.sock"), liveFile = scratchPath("unit2-live.dat");
    ASSERT_TRUE(server.start(image, socket, liveFile));
    std::vector<KernelChannel> fromFile = readThroughExports(image);
    std::vector<KernelChannel> live = readThroughExports(liveFile);
    ASSERT_EQ(fromFile.size(), 12u);
    ASSERT_EQ(live.size(), fromFile.size());
    EXPECT_EQ(fromFile[0].values.size(), 529u);
    EXPECT_EQ(fromFile[0].values[1], float(ovix::roundToReal6(timeHistoryRaw(1, 1, 0) * 0.5 + 2)));
    // The residual is 3, 7, 2, 8, and the cells with counts are 1, 5 and 9.
    EXPECT_EQ(fromFile[5].values.size(), 4u + 3u); // residual points, then three cells
    for (size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(live[i].name, fromFile[i].name) << i;
        EXPECT_EQ(live[i].values, fromFile[i].values) << i;
    }
}

// The small local file that opens a unit live through the server at socket.
std::string liveFileNaming(const std::string& name, const std::string& socket) {
    Bytes live;
    putU16(live, 32);
    putU8(live, 7);
    for (char c : std::string("OSTlive"))
        putU8(live, uint8_t(c));
    // The type takes two bytes, and 8 of the 76 bytes after it are already written: the 7 and the
    // seven letters. Padding with the other 68 puts the address at offset 78.
    putZeros(live, 76 - 8);
    // Walks the string by its length, so a NUL inside the address reaches the file. The newline
    // ends the address.
    for (char c : socket + "\n")
        putU8(live, uint8_t(c));
    std::string path = scratchPath(name);
    writeFile(path, live);
    return path;
}

// An abstract socket has no folder whose rights keep another user out, and a
// NUL further on would cut the path: both are refused before anything is
// asked, the address shown readably with the reason.
TEST(Live, AFileNamingAnAbstractSocketIsRefusedSayingWhy) {
    // The lengths are given explicitly because a string built from a plain literal would stop at
    // its first NUL: 13 is the NUL and the 12 characters after it. In the shown form each NUL
    // appears as @.
    const struct {
        std::string socket, shown, why;
    } cases[] = {
        {std::string("\0tazmero-live", 13), "@tazmero-live", "it names an abstract socket"},
        {scratchPath("unit.sock") + std::string("\0x", 2), scratchPath("unit.sock") + "@x",
         "it holds a NUL byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        session.clearMessages();
        EXPECT_EQ(open(liveFileNaming("abstract-live.dat", c.socket)), DM_INVALID_HANDLE);
        EXPECT_TRUE(session.reported("live reading failed: the live server address \"" + c.shown +
                                     "\" was not used: " + c.why));
    }
}

TEST(Live, AFileNamingAnotherAccountsServerReadsNothingFromIt) {
    if (!another_user::Possible())
        GTEST_SKIP() << "only root can act as another user; PeerProblem's tests fake one";
    another_user::Listener theirs("unit.sock");
    ASSERT_TRUE(theirs.ready());
    const std::string& socket = theirs.path();
    session.clearMessages();
    EXPECT_EQ(open(liveFileNaming("theirs-live.dat", socket)), DM_INVALID_HANDLE);
    EXPECT_TRUE(session.reported("live reading failed: the live server at " + socket +
                                 " was not used: it runs as another user (user id " +
                                 std::to_string(another_user::kUid) + ")"));
    // The listener saw a connection that closed without sending a request, so the owner is checked
    // after connecting and before the first question.
    EXPECT_EQ(theirs.outcome(), another_user::kHungUpSilently); // not even asked
}

TEST(Live, TheLiveServerGivesAnotherAccountNoSector) {
    if (!another_user::Possible())
        GTEST_SKIP() << "only root can act as another user";
    std::string image = fixtureFile("unit3.dat", multiRunSpec());
    LiveServerProcess server;
    std::string socket = scratchPath("unit3.sock"), liveFile = scratchPath("unit3-live.dat");
    ASSERT_TRUE(server.start(image, socket, liveFile));
    // Open the way to the socket, as a careless setup of the user's would.
    std::string folder = std::filesystem::path(socket).parent_path().string();
    ::chmod(folder.c_str(), 0711);
    ::chmod(socket.c_str(), 0777);
    // With the rights opened, the connection itself can succeed, so a refusal has to come from the
    // server and not from the file system. The request runs in a process of its own under the
    // other user, and the test keeps its own rights.
    pid_t stranger = another_user::Start(
        [&] { return another_user::ConnectAndReport(socket.c_str(), "getsector 0\n"); });
    EXPECT_EQ(another_user::Finish(stranger), another_user::kHungUpSilently);
    ::chmod(folder.c_str(), 0700);
    // The user's own reading goes on.
    EXPECT_EQ(readThroughExports(liveFile).size(), 12u);
}

} // namespace
} // namespace ovix_test

// The environment is registered before the tests run, so the session exists when the first one
// starts. Gtest takes ownership of the object and deletes it.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ovix_test::Environment);
    return RUN_ALL_TESTS();
}
