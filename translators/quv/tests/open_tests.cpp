// Probing and opening: channels kept in order with the omitted one named,
// damaged files refused with their reason, trailing garbage accepted with a
// message, and handles checked.
#include "sample_files.h"
#include "translator_fixture.h"

#include "quv/quv_writer.h"

#include <climits>
#include <fstream>

namespace quvtest {
namespace {

// Nine channels are written but eight are numbered: the one without bins leaves no hole, so msgs,
// written seventh, becomes channel 6.
TEST_F(Translator, ChannelsKeepTheirOrderAndTheOmittedOneIsNamed) {
    TranslatorHandle h = openSample();
    ASSERT_GE(h, 0);
    EXPECT_TRUE(
        kernel().reported("The following channels were omitted due to missing data: empty"));
    ASSERT_EQ(GetNumberOfChannels(h), 8);
    const char* names[] = {"seq", "burst", "tal1", "tal2", "rf", "msgs", "pv", "custom"};
    // Burst, peak_valley and custom channels share type 1 with the plain sequential one; both time
    // at level channels are 2, rainflow is 3 and messages are 4.
    const int32_t types[] = {1, 1, 2, 2, 3, 4, 1, 1};
    for (int32_t i = 0; i < 8; ++i) {
        ASSERT_EQ(SetCurrentLogicalChannel(h, i + 1), 1);
        EXPECT_EQ(text(GetChannelName, h), names[i]);
        EXPECT_EQ(GetChannelType(h), types[i]) << names[i];
    }
    // The loop ended on channel 8, so selecting 2 first gives the refused calls a current channel
    // that neither of them names.
    ASSERT_EQ(SetCurrentLogicalChannel(h, 2), 1);
    EXPECT_EQ(SetCurrentLogicalChannel(h, 0), 0);
    EXPECT_EQ(SetCurrentLogicalChannel(h, 9), 0);
    EXPECT_EQ(text(GetChannelName, h), "burst") << "a refused channel keeps the current one";
}

TEST_F(Translator, FixedAnswers) {
    TranslatorHandle h = openSample();
    int32_t record[12];
    // The -7 filling tells a written zero from an untouched entry: the first ten must become 0 and
    // the eleventh must stay as it was.
    std::fill(std::begin(record), std::end(record), -7);
    GetOutputCapabilities(record);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(record[i], 0);
    EXPECT_EQ(record[10], -7);
    EXPECT_EQ(GetCurrentDataMode(h), -1);
    EXPECT_EQ(GetChannelBits(h), 32);
    float a = 5, b = 5;
    EXPECT_EQ(GetOffsetAndScale(h, &a, &b), 0);
    // a still holds a nonzero value here, so the 0 checked below must have been written by this
    // call.
    EXPECT_EQ(GetBaseTime(h, &a), 1);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(SetHistogramReadMode(h, 2), 1);
    EXPECT_EQ(StackOverflow(h), 0);
}

TEST_F(Translator, ProbesSayNothingAndBrokenFilesSayWhy) {
    std::string good = path("good.quv");
    writeMixedSample(good);
    std::ofstream(path("text.quv")) << "plain text, not a data file\n";
    const std::string probes[] = {good, path("text.quv"), path("missing.quv")};
    const int32_t expected[] = {1, 0, 0};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(IsThisFileThisType(kernel().root(), probes[i].c_str(), int32_t(probes[i].size())),
                  expected[i])
            << probes[i];
    // Neither a plain text file nor a missing one may leave a message when probed; only opening
    // reports a reason.
    EXPECT_TRUE(kernel().messages().empty());

    // A file that claims to be Quv and is cut in the middle.
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::string cut = path("cut.quv");
    // The first 200 bytes keep the start that marks the file as Quv, so opening gets far enough to
    // fail on an incomplete record.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, 200);
    EXPECT_EQ(openFile(cut), DM_INVALID_HANDLE);
    EXPECT_TRUE(kernel().reported("QUV file \"" + cut + "\" could not be opened: a record"))
        << (kernel().messages().empty() ? "" : kernel().messages().back());
    // Without this, messages from the cut file would still be there when the missing file's reason
    // is looked up.
    kernel().clearMessages();
    EXPECT_EQ(openFile(path("missing.quv")), DM_INVALID_HANDLE);
    EXPECT_TRUE(kernel().reported("could not be opened: cannot open the file"));
}

TEST_F(Translator, TrailingGarbageOpensWithAMessage) {
    // The file is written by hand instead of through openSample, since the garbage has to be
    // appended before the file is opened.
    std::string file = path("garbage.quv");
    writeMixedSample(file);
    std::ofstream(file, std::ios::binary | std::ios::app) << std::string(5000, '\xEE');
    kernel().clearMessages();
    TranslatorHandle h = openFile(file);
    ASSERT_GE(h, 0);
    // openFile does not record the handle, so it is added here for TearDown to close.
    opened.push_back(h);
    EXPECT_EQ(GetNumberOfChannels(h), 8);
    EXPECT_TRUE(kernel().reported(
        "QUV file \"" + file + "\" was opened ignoring some invalid data at the end of the file."));
}

TEST_F(Translator, BadHandlesAnswerTheFailureValueAndTouchNothing) {
    TranslatorHandle closed = openSample();
    CloseDataFile(closed, 0);
    // The handle is already closed, so it is taken off the list that TearDown closes.
    opened.clear();
    // Opening the sample reports its omitted channel; that message must go, as the test ends by
    // expecting none.
    kernel().clearMessages();
    // Negative, large and extreme numbers are tried, and last a handle that was valid until it was
    // closed.
    for (TranslatorHandle bad : {-1, 1024, INT32_MAX, INT32_MIN, closed}) {
        SCOPED_TRACE(bad);
        // Each output starts with a known value, so the checks at the end of the loop can tell
        // whether a failed call wrote to it.
        char text[8] = "canary";
        float f = 3;
        double d = 3;
        int32_t i = 3, record[6] = {3, 3, 3, 3, 3, 3};
        // Calls that answer a count, a type or a number of points read fail with -1; those that
        // answer yes or no, and MessageAdvance, fail with 0.
        EXPECT_EQ(GetNumberOfChannels(bad), -1);
        EXPECT_EQ(GetChannelType(bad), -1);
        EXPECT_EQ(GetNoOfDimensions(bad), -1);
        EXPECT_EQ(GetNumberOfPoints(bad), -1);
        EXPECT_EQ(GetChannelBits(bad), -1);
        EXPECT_EQ(GetBinsInDimension(bad, 1), -1);
        EXPECT_EQ(Get4ByteScaledBuffer(bad, &f, 1), -1);
        EXPECT_EQ(Get8ByteScaledBuffer(bad, &d, 1), -1);
        EXPECT_EQ(SetCurrentLogicalChannel(bad, 1), 0);
        EXPECT_EQ(GetChannelName(bad, text, 8), 0);
        EXPECT_EQ(GetKeyWordGeneral(bad, "DM_ALLFILEKEYWORDS", text, 8), 0);
        EXPECT_EQ(GetSampleRate(bad, &f), 0);
        EXPECT_EQ(GetTestDateTime(bad, record), 0);
        EXPECT_EQ(GetScaledValue(bad, &d), 0);
        EXPECT_EQ(GetBurstBase(bad, 1, &d), 0);
        EXPECT_EQ(GetMessageInfo(bad, &d, &i), 0);
        EXPECT_EQ(MessageAdvance(bad, 1), 0);
        EXPECT_STREQ(text, "canary");
        EXPECT_EQ(f, 3);
        EXPECT_EQ(d, 3);
        EXPECT_EQ(i, 3);
        EXPECT_EQ(record[0], 3);
        // Closing a bad handle must also pass without a message, which is checked after the loop.
        CloseDataFile(bad, 0);
    }
    EXPECT_TRUE(kernel().messages().empty());
}

TEST_F(Translator, AClosedHandleIsTheNextOneGivenOut) {
    // All three handles are on the same mixed.quv, which only the first call writes.
    TranslatorHandle a = openSample(), b = openSample(), c = openSample();
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);
    // The middle handle is closed while both neighbours stay open, so the next open must fill the
    // gap and not answer c + 1.
    CloseDataFile(b, 0);
    TranslatorHandle again = openFile(path("mixed.quv"));
    EXPECT_EQ(again, b);
    // The list still holds the closed b; it is rebuilt so that TearDown closes each open handle
    // once.
    opened = {a, c, again};
}

} // namespace
} // namespace quvtest
