// VeskTranslator through its exports, over the real keloapi and kernel: a
// golden file written through the interface, the table of open files, probes,
// and the checks at the boundary.
#include "datamode.h"
#include "golden_files.h"
#include "kernel_session.h"
#include "quf_builder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

// Calls the exported translator functions by handle and checks their return values, the bytes left
// on disk and the messages the kernel received. Create or open yields a small integer, later calls
// pass it back, and CloseDataFile frees that number for the next file. One kernel session and its
// root handle serve the whole process, started by the environment before the first test and
// stopped after the last. Messages gather in that shared session, so the fixture empties them
// before each test, and a test that provokes one has to clear it before it can check for silence
// again.
datamode_test::KernelSession kernel;
KeloHandle root = 0;

class KernelEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // A fatal failure returns at once, so root keeps its 0 and is not taken from a session
        // that did not start.
        ASSERT_TRUE(kernel.start());
        root = kernel.root();
    }
    void TearDown() override { kernel.stop(); }
};

// The length is passed apart from the text and leaves out the terminating null. The result is a
// handle from 0 up, or -1 when the open is refused.
TranslatorHandle openFile(const std::string& path) {
    return OpenDataFile(root, path.c_str(), int32_t(path.size()), 0);
}

class Exports : public ::testing::Test {
  protected:
    void SetUp() override { kernel.clearMessages(); }
    quftest::TempDir dir;
};

TEST_F(Exports, GoldenFileWrittenThroughTheInterface) {
    // The calls of the sequential golden scenario, through the exports.
    quftest::GoldenScenario golden = quftest::goldenScenarios()[0];
    // The calls below repeat this one scenario by hand, so a changed order of the list has to stop
    // the test here and not show up as puzzling byte differences.
    ASSERT_EQ(golden.name, "Sequential");
    std::string path = (dir / "golden.quf").string();
    TranslatorHandle h = CreateDataFile(root, path.c_str(), int32_t(path.size()));
    ASSERT_GE(h, 0);
    ASSERT_EQ(PutKeyWordGeneral(h, "DM_TestTitle", "Run A"), 1);
    ASSERT_EQ(AddLogicalChannel(h), 1);
    ASSERT_EQ(PutChannelName(h, "Strain1"), 1);
    ASSERT_EQ(PutChannelType(h, 1), 1);
    ASSERT_EQ(PutCurrentDataModeType(h, "TIMHIS"), 1);
    ASSERT_EQ(PutCurrentDataMode(h, 1), 1);
    ASSERT_EQ(PutNoOfDimensions(h, 2), 1);
    ASSERT_EQ(PutUnits(h, 1, "secs"), 1);
    ASSERT_EQ(PutUnits(h, 2, "ue"), 1);
    ASSERT_EQ(PutLabels(h, 1, "time"), 1);
    ASSERT_EQ(PutLabels(h, 2, "value"), 1);
    ASSERT_EQ(PutNumberOfPoints(h, 1000), 1);
    ASSERT_EQ(PutSampleRate(h, 100.0f), 1);
    ASSERT_EQ(PutBaseTime(h, 0.5f), 1);
    ASSERT_EQ(PutKeyWord(h, "PreferredPlot1", "XY"), 1);
    ASSERT_EQ(Put4ByteScaledBuffer(h, golden.values.data(), 1000), 1000);
    CloseDataFile(h, 0);

    qufbuild::Bytes actual = qufbuild::readFile(path);
    EXPECT_EQ(actual.size(), golden.size());
    for (const quftest::ExpectedRecord& record : golden.records) {
        // std::equal takes its length from the first range alone and would run past the end of a
        // short file, so the record's end is checked first.
        ASSERT_LE(record.end(), actual.size()) << record.name;
        EXPECT_TRUE(
            std::equal(record.bytes.begin(), record.bytes.end(), actual.begin() + record.at))
            << record.name;
    }

    // And read back through the interface.
    h = openFile(path);
    ASSERT_GE(h, 0);
    EXPECT_EQ(GetNumberOfChannels(h), 1);
    ASSERT_EQ(SetCurrentLogicalChannel(h, 1), 1);
    EXPECT_EQ(GetChannelNumFromChannelName(h, "Strain1"), 1);
    EXPECT_EQ(GetNumberOfPoints(h), 1000);
    std::vector<float> values(1000);
    ASSERT_EQ(PositionPointInChannel(h, 0, 0), 1);
    ASSERT_EQ(Get4ByteScaledBuffer(h, values.data(), 1000), 1000);
    EXPECT_EQ(values, golden.values);
    char text[32];
    ASSERT_EQ(GetKeyWordGeneral(h, "DM_TestTitle", text, sizeof text), 1);
    EXPECT_STREQ(text, "Run A");
    CloseDataFile(h, 0);
    // front() needs a non-empty list. The streamed part is evaluated only when the check fails,
    // that is when there is at least one message.
    EXPECT_TRUE(kernel.messages().empty()) << kernel.messages().front();
}

TEST_F(Exports, BurstsLargerThanTheBufferInTheKernelsOrder) {
    // The kernel's calls: the description, each burst with all its values in
    // one call, and the number of points only at close.
    const int32_t first = 6'000'001, second = 3'999'999, total = first + second;
    std::vector<float> values(static_cast<size_t>(total));
    // Whole numbers from -500000 to 500002, which a float holds exactly. The pattern repeats only
    // after 1,000,003 values, so data shifted by a smaller block would not match.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(i % 1000003) - 500000.0f;
    std::string path = (dir / "bursts.quf").string();
    TranslatorHandle h = CreateDataFile(root, path.c_str(), int32_t(path.size()));
    ASSERT_GE(h, 0);
    ASSERT_EQ(AddLogicalChannel(h), 1);
    ASSERT_EQ(PutChannelName(h, "Bursts"), 1);
    ASSERT_EQ(PutChannelType(h, 1), 1);
    ASSERT_EQ(PutCurrentDataModeType(h, "BRSHIS"), 1);
    ASSERT_EQ(PutCurrentDataMode(h, 1), 1);
    ASSERT_EQ(PutNoOfDimensions(h, 2), 1);
    ASSERT_EQ(PutSampleRate(h, 10.0f), 1);
    ASSERT_EQ(PutBaseTime(h, 0.0f), 1);
    ASSERT_EQ(AddBurst(h, 100.0, first, 2), 1);
    ASSERT_EQ(Put4ByteScaledBuffer(h, values.data(), first), first);
    // The result is the number of the burst, counted from 1.
    ASSERT_EQ(AddBurst(h, 500.0, second, 0), 2);
    ASSERT_EQ(Put4ByteScaledBuffer(h, values.data() + first, second), second);
    // PutNumberOfPoints names no channel and acts on the current one, so the channel is selected
    // first.
    ASSERT_EQ(SetCurrentLogicalChannel(h, 1), 1);
    ASSERT_EQ(PutNumberOfPoints(h, total), 1);
    CloseDataFile(h, 0);
    EXPECT_TRUE(kernel.messages().empty()) << kernel.messages().front();

    h = openFile(path);
    ASSERT_GE(h, 0);
    ASSERT_EQ(SetCurrentLogicalChannel(h, 1), 1);
    EXPECT_EQ(GetNumberOfPoints(h), total);
    ASSERT_EQ(GetNumBursts(h), 2);
    EXPECT_EQ(GetBurstPoints(h, 1), first);
    EXPECT_EQ(GetBurstPoints(h, 2), second);
    // One read from the middle of the first burst into the second.
    std::vector<float> back(2'000'000, -1.0f);
    // Starts at point 5,000,001 and reads 2,000,000: the last 1,000,000 of burst 1, then the first
    // 1,000,000 of burst 2. A read that stopped at the border would return half the count.
    ASSERT_EQ(PositionPointInChannel(h, first - 1'000'000, 0), 1);
    ASSERT_EQ(Get4ByteScaledBuffer(h, back.data(), int32_t(back.size())), int32_t(back.size()));
    EXPECT_TRUE(std::equal(back.begin(), back.end(), values.begin() + (first - 1'000'000)));
    // And the whole channel in one read.
    back.assign(values.size(), -1.0f);
    ASSERT_EQ(PositionPointInChannel(h, 0, 0), 1);
    ASSERT_EQ(Get4ByteScaledBuffer(h, back.data(), total), total);
    EXPECT_TRUE(back == values);
    // Points count from 0, so the index 6,000,001 is the opening value of burst 2.
    ASSERT_EQ(PositionPointInChannel(h, first, 0), 1);
    EXPECT_EQ(IsDiscontinuity(h), 1);
    CloseDataFile(h, 0);
    EXPECT_TRUE(kernel.messages().empty()) << kernel.messages().front();
}

TEST_F(Exports, ProbeAnswersWithoutChangingOrMakingFiles) {
    std::string quf = (dir / "a.quf").string();
    TranslatorHandle h = CreateDataFile(root, quf.c_str(), int32_t(quf.size()));
    ASSERT_GE(h, 0);
    CloseDataFile(h, 0);
    qufbuild::Bytes before = qufbuild::readFile(quf);
    // The file was closed without a single channel, and that is enough for a yes.
    EXPECT_EQ(IsThisFileThisType(root, quf.c_str(), int32_t(quf.size())), 1);
    EXPECT_EQ(qufbuild::readFile(quf), before);

    std::string text = (dir / "b.txt").string();
    qufbuild::Image plain;
    plain.bytes.assign(300, 'x');
    plain.write(text);
    EXPECT_EQ(IsThisFileThisType(root, text.c_str(), int32_t(text.size())), 0);
    std::string missing = (dir / "c.quf").string();
    EXPECT_EQ(IsThisFileThisType(root, missing.c_str(), int32_t(missing.size())), 0);
    EXPECT_TRUE(kernel.messages().empty()) << "probes say nothing";

    EXPECT_EQ(openFile(text), -1);
    EXPECT_TRUE(kernel.reported("OpenDataFile\n\nFailed to open file"));
    kernel.clearMessages();
    EXPECT_EQ(openFile(missing), -1);
    EXPECT_TRUE(kernel.reported("OpenDataFile OpenQuf Failed on " + missing));
    EXPECT_FALSE(std::filesystem::exists(missing));
    // The length given bounds the name.
    std::string longer = quf + "trailing";
    EXPECT_EQ(IsThisFileThisType(root, longer.c_str(), int32_t(quf.size())), 1);
    EXPECT_EQ(IsThisFileThisType(root, nullptr, 5), 0);
    // The open answers -1 where the probe answers 0, because 0 is a valid handle.
    EXPECT_EQ(OpenDataFile(root, quf.c_str(), -1, 0), -1);
}

TEST_F(Exports, TableOf1024FilesGivesTheLowestFreeSlot) {
    // 1100 leaves 76 descriptors beyond the 1024 files for the rest of the process. A process may
    // raise its soft limit up to the hard one, so the test is skipped where the hard limit is
    // lower.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 1100) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 1100);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < 1100)
        GTEST_SKIP() << "not enough file descriptors for 1024 open files";
    // A file being created has its name only once it is closed whole: the
    // file the opens read is made first, and another creation holds slot 0.
    std::string path = (dir / "many.quf").string();
    TranslatorHandle made = CreateDataFile(root, path.c_str(), int32_t(path.size()));
    // Slot 0 is expected, so earlier tests must have closed their handles.
    ASSERT_EQ(made, 0);
    CloseDataFile(made, 0);
    std::string held = (dir / "held.quf").string();
    TranslatorHandle h = CreateDataFile(root, held.c_str(), int32_t(held.size()));
    ASSERT_EQ(h, 0);
    // Starting with slot 0 makes index and handle equal: element i holds handle i, which the loop
    // checks up to 1023.
    std::vector<TranslatorHandle> handles{h};
    for (int i = 1; i < 1024; ++i) {
        handles.push_back(openFile(path));
        ASSERT_EQ(handles.back(), i);
    }
    EXPECT_EQ(openFile(path), -1) << "all 1024 slots taken";
    EXPECT_TRUE(kernel.reported("Cannot open '" + path +
                                "': too many files are open (1024 at most). Close files or "
                                "windows you no longer need and try again."));
    CloseDataFile(5, 0);
    EXPECT_EQ(GetNumberOfChannels(5), -1) << "a closed handle is refused";
    // Slot 5 is the single free one, so this open shows the reuse and fills the table again. The 5
    // in handles is thereby valid for the closing loop.
    EXPECT_EQ(openFile(path), 5);
    for (TranslatorHandle each : handles)
        CloseDataFile(each, 0);
    EXPECT_EQ(GetNumberOfChannels(1023), -1);
}

TEST_F(Exports, BoundaryChecksRefuseBadBuffersAndCounts) {
    std::string path = (dir / "d.quf").string();
    TranslatorHandle h = CreateDataFile(root, path.c_str(), int32_t(path.size()));
    ASSERT_GE(h, 0);
    ASSERT_EQ(AddLogicalChannel(h), 1);
    PutChannelType(h, 1);
    PutNoOfDimensions(h, 2);
    PutChannelName(h, "Name");
    char text[8] = "#######";
    // With room for 0 characters not even a terminator may be written, which the untouched #
    // shows.
    EXPECT_EQ(GetChannelName(h, text, 0), 0);
    EXPECT_EQ(text[0], '#');
    EXPECT_EQ(GetChannelName(h, nullptr, 8), 0);
    // The refusals differ: the buffer calls, whose result is a count, give -1, while the calls
    // that answer 1 for success give 0.
    EXPECT_EQ(Get4ByteScaledBuffer(h, nullptr, 4), -1);
    EXPECT_EQ(Put4ByteScaledBuffer(h, nullptr, 4), -1);
    float values[2] = {1, 2};
    EXPECT_EQ(Put4ByteScaledBuffer(h, values, -1), -1);
    EXPECT_EQ(GetKeyWord(h, nullptr, text, 8), 0);
    EXPECT_EQ(PutKeyWordGeneral(h, "Key", nullptr), 0);
    EXPECT_EQ(GetBinValue(h, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(kernel.reported("Get4ByteScaledBuffer\n\nInvalid buffer or count"));
    // A failure inside the format code is reported on the caller too.
    kernel.clearMessages();
    EXPECT_EQ(PutNoOfDimensions(h, 2), 1);
    // The buffer is good and only the dimension is wrong, 9 where the channel has 2, so the call
    // passes the boundary checks and fails deeper.
    EXPECT_EQ(GetUnits(h, 9, text, 8), 0);
    EXPECT_TRUE(kernel.reported("clsGetUnits\n\nInvalid Dimension"));
    // Room for 3 means two characters and the terminator: "Name" is cut to "Na" and the call still
    // succeeds.
    ASSERT_EQ(GetChannelName(h, text, 3), 1);
    EXPECT_STREQ(text, "Na");
    // The handle outlives this close: the reopen takes the same number, and CloseDataFile gives it
    // up.
    EXPECT_EQ(CloseButSaveInfo(h), 1);
    EXPECT_EQ(ReOpenDataFile(h), 1);
    CloseDataFile(h, 0);
    // The call is given no size, so the array must have room for all ten values.
    int32_t record[10] = {};
    GetOutputCapabilities(record);
    EXPECT_EQ(std::vector<int32_t>(record, record + 10),
              (std::vector<int32_t>{3, 7, 3, 1, 6, 0, 1, 0, 0, 1}));
}

} // namespace

// GoogleTest takes ownership of the environment, so it is not deleted here. It must be registered
// before RUN_ALL_TESTS.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new KernelEnvironment);
    return RUN_ALL_TESTS();
}
