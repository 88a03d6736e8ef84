// general_type on its own, through a tiny format whose values come from a
// vector: channel defaults, texts and their limits, keywords, value buffers
// and the fast plot.
#include "general_type.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A format that reads values from a list and stores puts in another.
class ListFormat : public framework::general_type {
  public:
    explicit ListFormat(std::vector<double> values = {}) : values_(std::move(values)) {}
    // The mode is ignored and point is taken as a zero-based index. No range is checked here: a
    // position past the end shows only when the next read answers 0.
    int32_t PositionPointInChannel(int32_t point, int32_t) override {
        next_ = size_t(point);
        return 1;
    }
    // At the end of the list it answers 0 and leaves *value alone; the buffer test relies on this
    // to stop early.
    int32_t GetScaledValue(double* value) override {
        if (next_ >= values_.size())
            return 0;
        *value = values_[next_++];
        return 1;
    }
    int32_t PutScaledValue(double value) override {
        put.push_back(value);
        return 1;
    }
    std::vector<double> put;

  private:
    std::vector<double> values_;
    // Index of the value the next read returns; positioning sets it and each successful read moves
    // it on by one.
    size_t next_ = 0;
};

TEST(GeneralType, ANewChannelHasTheDefaults) {
    ListFormat f;
    ASSERT_EQ(f.AddLogicalChannel(), 1);
    char text[64];
    EXPECT_EQ(f.GetChannelType(), 1);
    EXPECT_EQ(f.GetNoOfDimensions(), 2);
    f.GetUnits(1, text, 64);
    EXPECT_STREQ(text, "secs");
    f.GetUnits(2, text, 64);
    EXPECT_STREQ(text, "bits");
    f.GetLabels(1, text, 64);
    EXPECT_STREQ(text, "time");
    f.GetLabels(2, text, 64);
    EXPECT_STREQ(text, "value");
    f.GetLabels(3, text, 64);
    EXPECT_STREQ(text, "counts");
    // base starts at -1 so that the expected 0 can only come from the getter.
    float rate = 0, base = -1, max = 0, min = 0;
    f.GetSampleRate(&rate);
    f.GetBaseTime(&base);
    EXPECT_EQ(rate, 1.0f);
    EXPECT_EQ(base, 0.0f);
    EXPECT_EQ(f.GetNumberOfPoints(), 0);
    f.GetCurrentDataModeType(text, 64);
    EXPECT_STREQ(text, "THist");
    EXPECT_EQ(f.GetCurrentDataMode(), 1);
    int32_t run = 0, physical = 0;
    f.GetCurrentRunAndPhysicalChannel(&run, &physical);
    EXPECT_EQ(run, 1);
    EXPECT_EQ(physical, 1);
    EXPECT_EQ(f.GetChannelName(text, 64), 0);
    EXPECT_EQ(f.GetAbsoluteMaxMin(&max, &min), 0);
    EXPECT_EQ(f.GetUserDefinedMaxMin(&max, &min), 0);
    EXPECT_EQ(f.GetChannelBits(), 32);
    EXPECT_EQ(f.GetNumBursts(), 0);
    // The 7 is a marker: a refused burst number must leave the caller's variable as it was.
    double burst = 7;
    EXPECT_EQ(f.GetBurstBase(0, &burst), 0);
    EXPECT_EQ(f.GetBurstBase(1, &burst), 0);
    EXPECT_EQ(burst, 7);
}

TEST(GeneralType, ChannelsAndTextLimits) {
    ListFormat f;
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(f.AddLogicalChannel(), i);
    // Channels count from 1, so with three of them both 0 and 4 are refused. The refusal must
    // leave channel 3, the last one added, current.
    EXPECT_EQ(f.SetCurrentLogicalChannel(0), 0);
    EXPECT_EQ(f.SetCurrentLogicalChannel(4), 0);
    EXPECT_EQ(f.PutChannelName(std::string(300, 'n').c_str()), 1);
    char text[512];
    ASSERT_EQ(f.GetChannelName(text, 512), 1);
    EXPECT_EQ(std::strlen(text), 255u) << "still channel 3";
    f.PutTitle("x");
    f.GetTestTitle(text, 512);
    EXPECT_STREQ(text, "x");
    // PutTitle set the text that GetTestTitle returns, yet GetTitle still answers 0, so the two
    // getters are not interchangeable.
    EXPECT_EQ(f.GetTitle(text, 512), 0);
    f.PutOperator(std::string(80, 'o').c_str());
    f.GetOperator(text, 512);
    EXPECT_EQ(std::strlen(text), 50u);
    f.PutUnits(2, std::string(60, 'u').c_str());
    f.GetUnits(2, text, 512);
    EXPECT_EQ(std::strlen(text), 40u);
    EXPECT_EQ(f.PutUnits(8, "x"), 0);
    EXPECT_EQ(f.PutNoOfDimensions(8), 0);
    f.PutCurrentDataModeType("ABCDEFGHIJKLMN");
    f.GetCurrentDataModeType(text, 512);
    EXPECT_STREQ(text, "ABCDEFGHIJ");
    // Copies stay within the size the caller gives.
    std::memset(text, '#', sizeof text);
    // A size of 5 holds four characters and the NUL, in text[0] to text[4]; text[5] is the first
    // byte outside and must keep its marker.
    f.GetUnits(2, text, 5);
    EXPECT_STREQ(text, "uuuu");
    EXPECT_EQ(text[5], '#');
}

TEST(GeneralType, TheChannelTableEndsAt8192) {
    ListFormat f;
    for (int i = 1; i <= framework::kMaxChannels; ++i)
        ASSERT_EQ(f.AddLogicalChannel(), i);
    EXPECT_EQ(f.AddLogicalChannel(), -1);
    EXPECT_EQ(f.GetNumberOfChannels(), framework::kMaxChannels);
}

TEST(GeneralType, KeywordsIgnoreCaseAndStopAtATousand) {
    ListFormat f;
    ASSERT_EQ(f.AddLogicalChannel(), 1);
    f.PutKeyWordGeneral("Rate", "1");
    f.PutKeyWordGeneral("RATE", "2");
    char text[128];
    ASSERT_EQ(f.GetKeyWordGeneral("dm_allfilekeywords", text, 128), 1);
    // The second put replaced the first instead of adding KEY2, and the list shows the later
    // spelling.
    EXPECT_STREQ(text, "KEY1=RATE");
    ASSERT_EQ(f.GetKeyWordGeneral("rate", text, 128), 1);
    EXPECT_STREQ(text, "2");
    // A file keyword is cut to the buffer; a channel keyword too long is not answered.
    f.PutKeyWordGeneral("Long", "0123456789");
    ASSERT_EQ(f.GetKeyWordGeneral("Long", text, 5), 1);
    EXPECT_STREQ(text, "0123");
    f.PutKeyWord("Long", "0123456789");
    // The value has ten characters and needs eleven bytes with its NUL, so 10 is refused and 11 is
    // enough.
    EXPECT_EQ(f.GetKeyWord("Long", text, 10), 0);
    EXPECT_EQ(f.GetKeyWord("Long", text, 11), 1);
    // The keyword list behaves differently from a single value: with too little room it still
    // answers 1, with an empty text.
    EXPECT_EQ(f.GetKeyWord("DM_ALLCHANNELKEYWORDS", text, 3), 1);
    EXPECT_STREQ(text, "");
    // These 999 keywords and "Long" fill the channel's 1000 places; the two file keywords do not
    // count towards them.
    for (int i = 1; i < 1000; ++i)
        ASSERT_EQ(f.PutKeyWord(("K" + std::to_string(i)).c_str(), "v"), 1);
    // In a full table even a new value for an existing name is refused, and the old value stays.
    EXPECT_EQ(f.PutKeyWord("Long", "new"), 0);
    ASSERT_EQ(f.GetKeyWord("Long", text, 128), 1);
    EXPECT_STREQ(text, "0123456789");
}

TEST(GeneralType, BuffersCountOnlyTheValuesThere) {
    ListFormat f({1, 2, 3, 4, 5, 6});
    ASSERT_EQ(f.AddLogicalChannel(), 1);
    f.PositionPointInChannel(2, 0);
    float buffer[10];
    // The byte pattern marks the whole buffer, so that floats beyond the returned count can be
    // shown to be untouched.
    std::memset(buffer, 0xA5, sizeof buffer);
    // Reading starts at index 2, so 3, 4, 5 and 6 are delivered: four values, although ten were
    // asked for.
    EXPECT_EQ(f.Get4ByteScaledBuffer(buffer, 10), 4);
    EXPECT_EQ(buffer[3], 6.0f);
    uint32_t bits = 0;
    // Copying the bytes out compares the exact bit pattern of the first float past the count, not
    // its value as a number.
    std::memcpy(&bits, &buffer[4], 4);
    EXPECT_EQ(bits, 0xA5A5A5A5u);
    const double in[3] = {1.5, 2.5, 3.5};
    EXPECT_EQ(f.Put8ByteScaledBuffer(in, 3), 3);
    EXPECT_EQ(f.put, (std::vector<double>{1.5, 2.5, 3.5}));
}

TEST(GeneralType, FastPlot) {
    // At 1000 values a second, 401 values run from 0 to 0.4 s with both ends included.
    std::vector<double> values(401);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = double(i % 7);
    ListFormat f(values);
    ASSERT_EQ(f.AddLogicalChannel(), 1);
    f.PutSampleRate(1000);
    // 0.3 s spans 300 sample steps, three for each of the 100 pairs, and is refused; 0.4 s gives
    // four a pair and is accepted.
    EXPECT_EQ(f.OpenFastPlot(0.0f, 0.3f, 100), 0);
    ASSERT_EQ(f.OpenFastPlot(0.0f, 0.4f, 100), 100);
    std::vector<float> pairs(200);
    // The size counts floats, not pairs: 100 pairs need 200.
    ASSERT_EQ(f.GetScaledFastPlotBuffer(pairs.data(), 200), 1);
    for (size_t i = 0; i < 100; ++i) {
        // Each pair holds the maximum first, then the minimum. The values are remainders of 7, so
        // no maximum may exceed 6.
        EXPECT_GE(pairs[2 * i], pairs[2 * i + 1]) << i;
        EXPECT_LE(pairs[2 * i], 6.0f);
    }
    f.CloseFastPlot();
    EXPECT_EQ(f.OpenFastPlot(0.0f, 0.4f, 0), 0);
}

} // namespace
