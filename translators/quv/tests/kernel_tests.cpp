// The sample file through the kernel, as the program reads it: the channel
// list's AddFile finds QuvTranslator by probing and reads every channel.
#include "sample_files.h"
#include "translator_fixture.h"

#include "keloapi.h"

#include <algorithm>
#include <cmath>

namespace quvtest {
namespace {

class ThroughTheKernel : public Translator {
  protected:
    void TearDown() override {
        if (list)
            keloObjectDelete(list);
        Translator::TearDown();
    }
    std::vector<KeloHandle> addFile(const std::string& file) {
        list = keloObjectNew(kernel().root(), "KELO::ChannelsList");
        EXPECT_NE(list, 0u);
        EXPECT_EQ(keloObjectSetCString(list, "FileToAdd", nullptr, -1, file.c_str()), 1);
        EXPECT_EQ(keloObjectCallSub(list, "AddFile"), 1);
        int32_t count = 0;
        EXPECT_EQ(keloObjectGetSize(list, "Channels", nullptr, -1, &count), 1);
        std::vector<KeloHandle> channels;
        for (int32_t i = 0; i < count; ++i) {
            KeloHandle c = 0;
            EXPECT_EQ(keloObjectGetObject(list, "Channels", nullptr, i, &c), 1);
            channels.push_back(c);
        }
        return channels;
    }
    std::string text(KeloHandle h, const char* name, int32_t index = -1) {
        char buffer[256] = {};
        if (keloObjectGetString(h, name, nullptr, index, buffer, sizeof buffer) != 1)
            return "<none>";
        return buffer;
    }
    int32_t number(KeloHandle h, const char* name, int32_t index = -1) {
        int32_t value = -12345;
        EXPECT_EQ(keloObjectGetLong(h, name, nullptr, index, &value), 1) << name;
        return value;
    }
    KeloHandle list = 0;
};

TEST_F(ThroughTheKernel, AddFileDescribesEveryKindOfChannel) {
    std::string file = path("mixed.quv");
    writeMixedSample(file);
    std::vector<KeloHandle> channels = addFile(file);
    ASSERT_EQ(channels.size(), 8u);
    EXPECT_TRUE(kernel().reported("omitted due to missing data: empty"));

    KeloHandle seq = channels[0];
    EXPECT_EQ(text(seq, "ChanName"), "seq");
    EXPECT_EQ(text(seq, "DataModeType"), "TIMHIS");
    EXPECT_EQ(number(seq, "NumPoints"), 40);
    EXPECT_EQ(number(seq, "RunNum"), 12);
    KeloHandle keywords = 0;
    ASSERT_EQ(keloObjectGetObject(seq, "AllChannelKeywords", nullptr, -1, &keywords), 1);
    EXPECT_EQ(text(keywords, "quv_dim_1/core:units"), "ue");
    EXPECT_EQ(text(keywords, "Operator"), "Bob");

    KeloHandle burst = channels[1];
    EXPECT_EQ(number(burst, "NumPoints"), 260);
    EXPECT_EQ(number(burst, "NumBursts"), 2);
    EXPECT_EQ(number(burst, "BurstPoints", 1), 250);
    EXPECT_EQ(number(burst, "BurstPreTriggerLength", 1), 200);

    EXPECT_EQ(text(channels[3], "DataModeType"), "TIMLEV_MD");
    EXPECT_EQ(text(channels[5], "ChanName"), "msgs");
    EXPECT_EQ(text(channels[5], "DataModeType"), "MESSAGE");
}

// Values through keloapi's channel reads. The translator hands the right
// values to the kernel (see the translator's own tests); this checks that
// they arrive in the caller's buffer.
TEST_F(ThroughTheKernel, ValuesReadThroughTheKernel) {
    std::string file = path("mixed.quv");
    writeMixedSample(file);
    std::vector<KeloHandle> channels = addFile(file);
    ASSERT_EQ(channels.size(), 8u);

    KeloHandle seq = channels[0];
    std::vector<double> values(40);
    ASSERT_EQ(keloChannelDataSeek(seq, 0, "POSITION_ABSOLUTE"), 1);
    ASSERT_EQ(keloChannelGetDataDouble(seq, 40, values.data()), 40);
    std::vector<double> expected = sequentialValues();
    for (size_t i = 0; i < 40; ++i) {
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(values[i])) << i;
        else
            EXPECT_EQ(values[i], expected[i]) << i;
    }

    KeloHandle burst = channels[1];
    ASSERT_EQ(keloChannelDataSeek(burst, 10, "POSITION_ABSOLUTE"), 1);
    double first = 0;
    ASSERT_EQ(keloChannelGetDataDouble(burst, 1, &first), 1);
    EXPECT_EQ(first, 1000) << "the second burst's first point";

    KeloHandle tal2 = channels[3];
    double bin = 0;
    int32_t indices[2] = {0, 0};
    ASSERT_EQ(keloChannelGetNextBinValue(tal2, &bin, indices, 2), 1);
    EXPECT_EQ(bin, 4);
    EXPECT_EQ(indices[0], 1);
    EXPECT_EQ(indices[1], 2);

    KeloHandle rainflow = channels[4];
    float residue[4] = {};
    ASSERT_EQ(keloChannelDataSeek(rainflow, 0, "POSITION_ABSOLUTE"), 1);
    EXPECT_EQ(keloChannelGetDataFloat(rainflow, 4, residue), 3);
    EXPECT_EQ(residue[1], -2.0f);
}

// The kernel positions before every read, so a read in pieces whose piece
// starts at a missing point must read on as one whole read does: blocks of 7
// start at 21 and 28, in the gap 20-29, and at 35, past the last block of pv.
TEST_F(ThroughTheKernel, ReadingInPiecesAcrossAGapGivesWhatOneReadGives) {
    std::string file = path("mixed.quv");
    writeMixedSample(file);
    std::vector<KeloHandle> channels = addFile(file);
    ASSERT_EQ(channels.size(), 8u);
    kernel().clearMessages();

    KeloHandle seq = channels[0];
    std::vector<float> whole(40, -1), pieces(40, -2);
    ASSERT_EQ(keloChannelDataSeek(seq, 0, "POSITION_ABSOLUTE"), 1);
    ASSERT_EQ(keloChannelGetDataFloat(seq, 40, whole.data()), 40);
    ASSERT_EQ(keloChannelDataSeek(seq, 0, "POSITION_ABSOLUTE"), 1);
    for (int32_t at = 0; at < 40; at += 7) {
        SCOPED_TRACE(at);
        int32_t n = std::min(7, 40 - at);
        ASSERT_EQ(keloChannelGetDataFloat(seq, n, pieces.data() + at), n);
    }
    std::vector<double> expected = sequentialValues();
    for (size_t i = 0; i < 40; ++i) {
        if (std::isnan(expected[i])) {
            EXPECT_TRUE(std::isnan(whole[i])) << i;
            EXPECT_TRUE(std::isnan(pieces[i])) << i;
        } else {
            EXPECT_EQ(whole[i], float(expected[i])) << i;
            EXPECT_EQ(pieces[i], whole[i]) << i;
        }
    }

    // Pv counts 1000 points and holds 4: the read after them finds nothing
    // rather than failing, as a read running past them stops.
    KeloHandle pv = channels[6];
    std::vector<float> values(7, -1);
    ASSERT_EQ(keloChannelDataSeek(pv, 0, "POSITION_ABSOLUTE"), 1);
    ASSERT_EQ(keloChannelGetDataFloat(pv, 7, values.data()), 4);
    EXPECT_EQ(values[3], -2.0f);
    EXPECT_EQ(keloChannelGetDataFloat(pv, 7, values.data()), 0);
    EXPECT_TRUE(kernel().messages().empty()) << kernel().messages().front();
}

} // namespace
} // namespace quvtest
