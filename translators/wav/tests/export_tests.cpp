// WavTranslator through its exports over the real keloapi and kernel: files
// written by Python's wave module read back with their samples, our writer
// gives the same bytes, scaling and limits, the INI file, broken files
// refused with a reason, and a channel saved as WAV added back with AddFile.
#include "../../framework/tests/short_scratch.h"
#include "datamode.h"
#include "keloapi.h"
#include "kernel_round_trip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

datamode_test::KernelSession kernel;
KeloHandle root = 0;
fs::path appData;
const fs::path reference = WAV_REFERENCE_DIR;

// The formulas of tests/make_reference_files.py.
int32_t left(int32_t i) {
    return (i * 97) % 65535 - 32767;
}
int32_t right(int32_t i) {
    return -((i * 13) % 32768);
}

std::string bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class WavExports : public datamode_test::ScratchTest {
  protected:
    WavExports() : ScratchTest(kernel, appData) {}
    // Each test has its own folder for data files and the INI file.
    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_EQ(keloObjectSetCString(root, "AppDataDir", nullptr, -1, folder.c_str()), 1);
    }
    static TranslatorHandle open(const std::string& p) {
        return OpenDataFile(root, p.c_str(), int32_t(p.size()), 0);
    }
    static TranslatorHandle create(const std::string& p) {
        return CreateDataFile(root, p.c_str(), int32_t(p.size()));
    }
    void setResolution(const char* value) {
        std::ofstream(folder / "WavTranslator.INI", std::ios::binary)
            << "[Main]\r\nResolution=" << value << "\r\n";
    }
    static std::vector<float> readAll(TranslatorHandle h, int32_t points) {
        std::vector<float> values(size_t(points) + 5);
        EXPECT_EQ(PositionPointInChannel(h, 0, 0), 1);
        int32_t got = Get4ByteScaledBuffer(h, values.data(), int32_t(values.size()));
        values.resize(size_t(std::max(got, 0)));
        return values;
    }
};

TEST_F(WavExports, ReadsFilesOfAnIndependentWriter) {
    struct Case {
        const char* file;
        int32_t channels, points, bits;
        float rate, range;
        int32_t (*value)(int32_t channel, int32_t i);
    } cases[] = {
        {"stereo16.wav", 2, 2000, 784, 8000, 32767,
         [](int32_t c, int32_t i) { return c == 1 ? left(i) : right(i); }},
        {"mono8.wav", 1, 300, 776, 11025, 127, [](int32_t, int32_t i) { return i % 256 - 128; }},
        // An unknown chunk of odd size before the data is skipped with its pad byte.
        {"mono16_list.wav", 1, 100, 784, 1000, 32767, [](int32_t, int32_t i) { return left(i); }},
        // A recorder that never patched its header left the data size 0:
        // the samples run to the end of the file.
        {"stereo16_size0.wav", 2, 2000, 784, 8000, 32767,
         [](int32_t c, int32_t i) { return c == 1 ? left(i) : right(i); }},
    };
    for (const Case& c : cases) {
        std::string file = (reference / c.file).string();
        EXPECT_EQ(IsThisFileThisType(root, file.c_str(), int32_t(file.size())), 1) << c.file;
        TranslatorHandle h = open(file);
        ASSERT_GE(h, 0) << c.file;
        ASSERT_EQ(GetNumberOfChannels(h), c.channels) << c.file;
        char title[64] = {};
        ASSERT_EQ(GetTestTitle(h, title, sizeof title), 1);
        EXPECT_STREQ(title, "Standard WAV File");
        for (int32_t ch = 1; ch <= c.channels; ++ch) {
            ASSERT_EQ(SetCurrentLogicalChannel(h, ch), 1);
            EXPECT_EQ(GetNumberOfPoints(h), c.points) << c.file;
            EXPECT_EQ(GetChannelBits(h), c.bits) << c.file;
            float rate = 0, max = 0, min = 0;
            ASSERT_EQ(GetSampleRate(h, &rate), 1);
            EXPECT_EQ(rate, c.rate) << c.file;
            ASSERT_EQ(GetUserDefinedMaxMin(h, &max, &min), 1);
            EXPECT_EQ(max, c.range);
            EXPECT_EQ(min, -c.range);
            ASSERT_EQ(GetAbsoluteMaxMin(h, &max, &min), 1);
            EXPECT_EQ(max, c.range);
            std::vector<float> values = readAll(h, c.points);
            ASSERT_EQ(values.size(), size_t(c.points)) << c.file << " " << ch;
            for (int32_t i = 0; i < c.points; ++i)
                ASSERT_EQ(values[size_t(i)], float(c.value(ch, i)))
                    << c.file << " " << ch << " " << i;
            // Positioning into a later block, and reading a single value past the end.
            double value = 0;
            ASSERT_EQ(PositionPointInChannel(h, c.points - 1, 0), 1);
            ASSERT_EQ(GetScaledValue(h, &value), 1);
            EXPECT_EQ(value, c.value(ch, c.points - 1));
            EXPECT_EQ(GetScaledValue(h, &value), 0);
        }
        CloseDataFile(h, 0);
    }
    // An empty data chunk followed by a chunk of its own stays empty.
    std::string empty = (reference / "mono16_empty_list.wav").string();
    TranslatorHandle h = open(empty);
    ASSERT_GE(h, 0);
    ASSERT_EQ(SetCurrentLogicalChannel(h, 1), 1);
    EXPECT_EQ(GetNumberOfPoints(h), 0);
    CloseDataFile(h, 0);
    EXPECT_TRUE(kernel.messages().empty());
}

// Our writer and Python's wave module give the same bytes: values put with a
// user range of full scale are stored as they are.
TEST_F(WavExports, WritesTheBytesOfAnIndependentWriter) {
    {
        std::string file = path("stereo.wav");
        TranslatorHandle h = create(file);
        ASSERT_GE(h, 0);
        for (int c = 1; c <= 2; ++c) {
            ASSERT_EQ(AddLogicalChannel(h), c);
            ASSERT_EQ(PutNumberOfPoints(h, 2000), 1);
            ASSERT_EQ(PutSampleRate(h, 8000), 1);
            ASSERT_EQ(PutUserDefinedMaxMin(h, 32767, -32767), 1);
        }
        // Blocks of 700 points, each channel in turn, as the kernel's writer does.
        for (int32_t first = 0; first < 2000; first += 700) {
            int32_t n = std::min(700, 2000 - first);
            for (int c = 1; c <= 2; ++c) {
                std::vector<float> block;
                for (int32_t i = first; i < first + n; ++i)
                    block.push_back(float(c == 1 ? left(i) : right(i)));
                ASSERT_EQ(SetCurrentLogicalChannel(h, c), 1);
                ASSERT_EQ(Put4ByteScaledBuffer(h, block.data(), n), n);
            }
        }
        CloseDataFile(h, 0);
        EXPECT_EQ(bytes(file), bytes(reference / "stereo16.wav"));
    }
    {
        // One value at a time, and 8-bit samples chosen in the INI file.
        setResolution("1");
        std::string file = path("mono8.wav");
        TranslatorHandle h = create(file);
        ASSERT_GE(h, 0);
        ASSERT_EQ(AddLogicalChannel(h), 1);
        ASSERT_EQ(PutNumberOfPoints(h, 300), 1);
        ASSERT_EQ(PutSampleRate(h, 11025), 1);
        ASSERT_EQ(PutUserDefinedMaxMin(h, 127, -127), 1);
        for (int32_t i = 0; i < 300; ++i)
            ASSERT_EQ(PutScaledValue(h, i % 256 - 128), 1) << i;
        EXPECT_EQ(GetChannelBits(h), 776);
        CloseDataFile(h, 0);
        // 8-bit samples are limited to +-127: the two values of -128 are stored as -127.
        std::string expected = bytes(reference / "mono8.wav");
        ASSERT_EQ(expected[44], '\0');
        ASSERT_EQ(expected[44 + 256], '\0');
        expected[44] = expected[44 + 256] = '\1';
        EXPECT_EQ(bytes(file), expected);
    }
    // Those two are the only values limited, and the caller is told.
    ASSERT_EQ(kernel.messages().size(), 1u);
    EXPECT_TRUE(kernel.reported("2 values lay beyond their channel's user range"));
}

uint32_t u32(const std::string& s, size_t at) {
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}
int16_t s16(const std::string& s, size_t at) {
    int16_t v;
    std::memcpy(&v, s.data() + at, 2);
    return v;
}

TEST_F(WavExports, ScalesValuesIntoSamples) {
    struct Case {
        const char* name;
        float userMax, userMin; // equal: no user range
        float absMax, absMin;
        std::vector<double> values;
        std::vector<int16_t> samples;
    } cases[] = {
        {"user range", 1, -1, 0, 0, {0, 1, -1, 2, -0.5}, {0, 32767, -32767, 32767, -16384}},
        {"peak of the absolute ranges", 0, 0, 4, -8, {8, -4, 1}, {32767, -16384, 4096}},
        // No range known: the values written give the scale, nothing clips.
        {"peak 0", 0, 0, 0, 0, {5, -7, 40000}, {4, -6, 32767}},
        {"user range 0", 0.0f, 0.0f, 0, 0, {3}, {3}},
    };
    for (const Case& c : cases) {
        std::string file = path("scaled.wav");
        TranslatorHandle h = create(file);
        ASSERT_GE(h, 0);
        ASSERT_EQ(AddLogicalChannel(h), 1);
        int32_t n = int32_t(c.values.size());
        ASSERT_EQ(PutNumberOfPoints(h, n), 1);
        if (c.userMax != c.userMin || std::string(c.name) == "user range 0") {
            ASSERT_EQ(PutUserDefinedMaxMin(h, c.userMax, c.userMin), 1);
        }
        ASSERT_EQ(PutAbsoluteMaxMin(h, c.absMax, c.absMin), 1);
        for (double v : c.values)
            ASSERT_EQ(PutScaledValue(h, v), 1) << c.name;
        EXPECT_EQ(PutScaledValue(h, 0.5), 0) << c.name << ": past the points";
        CloseDataFile(h, 0);
        std::string s = bytes(file);
        ASSERT_EQ(s.size(), 44 + 2 * c.values.size()) << c.name;
        EXPECT_EQ(u32(s, 4), 36 + 2 * c.values.size());
        EXPECT_EQ(u32(s, 40), 2 * c.values.size());
        for (size_t i = 0; i < c.samples.size(); ++i)
            EXPECT_EQ(s16(s, 44 + 2 * i), c.samples[i]) << c.name << " " << i;
    }
}

TEST_F(WavExports, AUserRangeOfZeroLeavesLaterChannelsScaled) {
    std::string file = path("two.wav");
    TranslatorHandle h = create(file);
    ASSERT_GE(h, 0);
    for (int c = 1; c <= 2; ++c) {
        ASSERT_EQ(AddLogicalChannel(h), c);
        ASSERT_EQ(PutNumberOfPoints(h, 1), 1);
        ASSERT_EQ(PutUserDefinedMaxMin(h, c == 1 ? 0.0f : 2.0f, c == 1 ? 0.0f : -2.0f), 1);
    }
    for (int c = 1; c <= 2; ++c) {
        ASSERT_EQ(SetCurrentLogicalChannel(h, c), 1);
        ASSERT_EQ(PutScaledValue(h, 1.0), 1);
    }
    CloseDataFile(h, 0);
    std::string s = bytes(file);
    ASSERT_EQ(s.size(), 48u);
    EXPECT_EQ(s16(s, 44), 1);
    EXPECT_EQ(s16(s, 46), 16384);
}

TEST_F(WavExports, TheHeaderAtCloseCountsWhatWasWritten) {
    std::string file = path("short.wav");
    TranslatorHandle h = create(file);
    ASSERT_GE(h, 0);
    ASSERT_EQ(AddLogicalChannel(h), 1);
    ASSERT_EQ(PutNumberOfPoints(h, 5000), 1);
    ASSERT_EQ(PutSampleRate(h, 99.6f), 1);
    std::vector<float> values(1500, 1.0f);
    ASSERT_EQ(Put4ByteScaledBuffer(h, values.data(), 1500), 1500);
    CloseDataFile(h, 0);
    std::string s = bytes(file);
    ASSERT_EQ(s.size(), 44u + 3000u);
    EXPECT_EQ(u32(s, 40), 3000u);
    EXPECT_EQ(u32(s, 24), 100u) << "the sample rate is rounded";
    TranslatorHandle r = open(file);
    ASSERT_GE(r, 0);
    ASSERT_EQ(SetCurrentLogicalChannel(r, 1), 1);
    EXPECT_EQ(GetNumberOfPoints(r), 1500);
    CloseDataFile(r, 0);
}

TEST_F(WavExports, TheIniFileChoosesTheSampleWidth) {
    std::string file = path("default.wav");
    TranslatorHandle h = create(file);
    ASSERT_GE(h, 0);
    CloseDataFile(h, 0);
    EXPECT_EQ(bytes(folder / "WavTranslator.INI"),
              "[Main]\r\n; Resolution = 1 for 8 bit, 2 for 16 bit\r\nResolution=2\r\n");
    EXPECT_EQ(bytes(file).substr(34, 2), std::string("\x10\0", 2));
    for (auto [value, bits] : {std::pair{"1", 8}, {"2", 16}, {"3", 16}, {" 1x", 16}}) {
        setResolution(value);
        h = create(file);
        ASSERT_GE(h, 0);
        ASSERT_EQ(AddLogicalChannel(h), 1);
        EXPECT_EQ(GetChannelBits(h), bits == 8 ? 776 : 784) << value;
        CloseDataFile(h, 0);
        EXPECT_EQ(bytes(file)[34], char(bits)) << value;
    }
}

// The samples are kept in scratch files until the close lays the file out.
// When those give back fewer values than were put (a short read, seen through
// a FAT driver), the save fails with a reason and the old file stays: no
// silence stands in for the values.
TEST_F(WavExports, AShortReadOfTheStagedValuesFailsTheSaveAndKeepsTheOldFile) {
    std::string file = path("kept.wav");
    fs::copy_file(reference / "mono8.wav", file);
    const std::string old = bytes(file);
    TranslatorHandle h = create(file);
    ASSERT_GE(h, 0);
    std::vector<float> values(3000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(i % 200) - 100;
    for (int32_t c = 1; c <= 2; ++c) {
        ASSERT_EQ(AddLogicalChannel(h), c);
        ASSERT_EQ(PutNumberOfPoints(h, 3000), 1);
    }
    for (int32_t c = 1; c <= 2; ++c) {
        ASSERT_EQ(SetCurrentLogicalChannel(h, c), 1);
        ASSERT_EQ(Put4ByteScaledBuffer(h, values.data(), 3000), 3000);
    }
    // The channels share one scratch file.
    ASSERT_EQ(scratch_test::cutScratchFiles(folder, 0.5), 1);
    CloseDataFile(h, 0);
    EXPECT_TRUE(kernel.reported("could not be read back in full")) << kernel.messages().size();
    EXPECT_EQ(bytes(file), old);
    // No temporary is left beside it.
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        EXPECT_TRUE(e.path().filename() == "kept.wav" || e.path().filename() == "WavTranslator.INI")
            << e.path();
}

TEST_F(WavExports, BrokenFilesAreRefusedWithAReason) {
    std::string header = bytes(reference / "mono16.wav").substr(0, 44);
    auto withFormat = [&](uint16_t channels, uint16_t align) {
        std::string s = header;
        std::memcpy(s.data() + 22, &channels, 2);
        std::memcpy(s.data() + 32, &align, 2);
        return s + std::string(8, '\0');
    };
    struct Case {
        const char* name;
        std::string content;
        const char* reason;
    } cases[] = {
        {"short.wav", "RIFF\x04\0\0\0", "Not a RIFF/WAVE file"},
        {"other.wav", "RIFF\x04\0\0\0AVI LIST", "Not a RIFF/WAVE file"},
        {"nodata.wav", header.substr(0, 36), "ends before its data chunk"},
        {"nofmt.wav", header.substr(0, 12) + header.substr(36), "no format chunk"},
        {"hugechunk.wav", header.substr(0, 12) + "junk\xff\xff\xff\x7f", "ends before its data"},
        {"zero.wav", withFormat(0, 0), "no channels"},
        {"wide.wav", withFormat(1, 4), "8- and 16-bit PCM"},
    };
    for (const Case& c : cases) {
        std::string file = path(c.name);
        std::ofstream(file, std::ios::binary) << c.content;
        kernel.clearMessages();
        EXPECT_EQ(open(file), -1) << c.name;
        EXPECT_TRUE(kernel.reported(c.reason)) << c.name;
    }
    std::string junk = path("short.wav");
    EXPECT_EQ(IsThisFileThisType(root, junk.c_str(), int32_t(junk.size())), 0);

    // A data chunk cut short reads the frames that are there.
    std::string cut = path("cut.wav");
    std::ofstream(cut, std::ios::binary)
        << bytes(reference / "stereo16.wav").substr(0, 44 + 4 * 1500 + 3);
    TranslatorHandle h = open(cut);
    ASSERT_GE(h, 0);
    ASSERT_EQ(SetCurrentLogicalChannel(h, 1), 1);
    EXPECT_EQ(GetNumberOfPoints(h), 1500);
    std::vector<float> values = readAll(h, 1500);
    ASSERT_EQ(values.size(), 1500u);
    EXPECT_EQ(values[1499], float(left(1499)));
    CloseDataFile(h, 0);
}

// Past the limits of the format: a file whose channels hold more than 2^31 - 1
// points is refused on open, and a write whose points would pass the 4 GiB
// of a RIFF file is refused when it is told the number of points that
// passes them, before any value is put; a value put all the same is refused
// too (the file's failure told once). Each refusal says the limit. The large file is sparse: only
// its header is written.
TEST_F(WavExports, PastTheLimitsEachRefusalSaysTheLimit) {
    std::string header = bytes(reference / "mono8.wav").substr(0, 44);
    ASSERT_EQ(header.substr(36, 4), "data");
    const uint32_t dataBytes = 3221225472u;
    std::memcpy(header.data() + 40, &dataBytes, 4);
    const std::string huge = path("huge.wav");
    std::ofstream(huge, std::ios::binary) << header;
    fs::resize_file(huge, 44 + uintmax_t(dataBytes));
    kernel.clearMessages();
    EXPECT_EQ(open(huge), -1);
    EXPECT_TRUE(kernel.reported("Cannot read " + huge +
                                ": it holds 3221225472 points per channel "
                                "and a channel holds at most 2147483647"));

    const std::string big = path("big.wav");
    TranslatorHandle h = create(big);
    ASSERT_GE(h, 0);
    ASSERT_EQ(AddLogicalChannel(h), 1);
    ASSERT_EQ(PutNumberOfPoints(h, 1500000000), 1);
    ASSERT_EQ(AddLogicalChannel(h), 2);
    kernel.clearMessages();
    EXPECT_EQ(PutNumberOfPoints(h, 1500000000), 0);
    const std::string refusal = "Cannot write " + big +
                                ": a WAV file holds at most 4 GiB of samples (1073741814 points "
                                "of 2 channels at 16 bits) and these channels have 1500000000 "
                                "points (6000000000 bytes)";
    EXPECT_TRUE(kernel.reported(refusal));
    EXPECT_EQ(GetNumberOfPoints(h), 0);
    kernel.clearMessages();
    ASSERT_EQ(SetCurrentLogicalChannel(h, 1), 1);
    std::vector<float> values(1000, 1.0f);
    EXPECT_EQ(Put4ByteScaledBuffer(h, values.data(), 1000), 0);
    CloseDataFile(h, 0);
    EXPECT_LT(fs::file_size(big), 4096u);
}

// Channels of a WAV file share the scale of the largest: a save says which
// channels keep few of the sample's steps on it.
TEST_F(WavExports, ASaveSaysWhichChannelsTheSharedScaleLeavesCoarse) {
    const std::string file = path("shared.wav");
    TranslatorHandle h = create(file);
    ASSERT_GE(h, 0);
    const char* names[] = {"Small", "Large", "Near"};
    const float peaks[] = {1.1f, 500, 400};
    for (int32_t c = 1; c <= 3; ++c) {
        ASSERT_EQ(AddLogicalChannel(h), c);
        ASSERT_EQ(PutChannelName(h, names[c - 1]), 1);
        ASSERT_EQ(PutNumberOfPoints(h, 2), 1);
        ASSERT_EQ(PutAbsoluteMaxMin(h, peaks[c - 1], -peaks[c - 1]), 1);
    }
    for (int32_t c = 1; c <= 3; ++c) {
        ASSERT_EQ(SetCurrentLogicalChannel(h, c), 1);
        const float values[] = {peaks[c - 1], -peaks[c - 1]};
        ASSERT_EQ(Put4ByteScaledBuffer(h, values, 2), 2);
    }
    kernel.clearMessages();
    CloseDataFile(h, 0);
    EXPECT_TRUE(kernel.reported(file + " holds all its channels on one scale"));
    EXPECT_TRUE(kernel.reported("keeps no units: Small keeps 72 of 32767 steps."));
    EXPECT_FALSE(kernel.reported("Near keeps"));
    std::string s = bytes(file);
    ASSERT_EQ(s.size(), 44u + 12u);
    EXPECT_EQ(s16(s, 44), 72);
    EXPECT_EQ(s16(s, 46), 32767);
}

TEST_F(WavExports, LibraryTexts) {
    char buffer[64];
    ASSERT_EQ(GetKeloDllDescriptionString(buffer, 64), 1);
    EXPECT_STREQ(buffer, "Windows WAV File Interface DLL");
    int32_t record[10] = {};
    GetOutputCapabilities(record);
    EXPECT_EQ(std::vector<int32_t>(record, record + 10),
              (std::vector<int32_t>{1, 1, 0, 1, 2, 0, 0, 2, 1, 0}));
}

// ---- Through the kernel ------------------------------------------------------------------

using datamode_test::AddedFile;
using datamode_test::addFile;
using datamode_test::dimension;
using datamode_test::readValues;

// Two time histories of whole numbers with a user range of full scale, so
// that the samples are the values: the WAV file must give them back exactly.
void writeChannels(const std::string& file) {
    std::vector<KeloHandle> channels;
    for (int c = 0; c < 2; ++c) {
        KeloHandle h = keloChannelCreate(root, "TIMHIS", 2);
        keloObjectSetCString(h, "ChanName", nullptr, -1, c == 0 ? "Left" : "Right");
        keloObjectSetDouble(h, "SampleRate", nullptr, -1, 4000);
        // A WAV file needs its number of points before the first value.
        keloObjectSetLong(h, "NumPoints", nullptr, -1, 3000);
        keloObjectSetDouble(dimension(h, 1), "UserMax", nullptr, -1, 32767);
        keloObjectSetDouble(dimension(h, 1), "UserMin", nullptr, -1, -32767);
        ASSERT_EQ(keloChannelWriteHeader(h, file.c_str(), c == 0 ? "WRITE" : "APPEND"), 1);
        channels.push_back(h);
    }
    for (int c = 0; c < 2; ++c) {
        std::vector<float> values(3000);
        for (int32_t i = 0; i < 3000; ++i)
            values[size_t(i)] = float(c == 0 ? left(i) : right(i));
        ASSERT_EQ(keloChannelSetDataFloat(channels[size_t(c)], 3000, values.data()), 3000);
    }
    for (KeloHandle h : channels)
        keloObjectDelete(h);
    ASSERT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
}

TEST_F(WavExports, QufChannelsSavedAsWavComeBackThroughAddFile) {
    std::string quf = path("run.quf"), wavFile = path("run.wav");
    writeChannels(quf);
    writeChannels(wavFile);
    AddedFile fromQuf, fromWav;
    addFile(root, quf, fromQuf);
    addFile(root, wavFile, fromWav);
    ASSERT_EQ(fromQuf.channels.size(), 2u);
    ASSERT_EQ(fromWav.channels.size(), 2u) << kernel.messages().size();
    for (size_t i = 0; i < 2; ++i) {
        double rate = 0;
        ASSERT_EQ(keloObjectGetDouble(fromWav.channels[i], "SampleRate", nullptr, -1, &rate), 1);
        EXPECT_EQ(rate, 4000);
        std::vector<double> a = readValues(fromQuf.channels[i], 3000);
        std::vector<double> b = readValues(fromWav.channels[i], 3000);
        ASSERT_EQ(a.size(), 3000u);
        ASSERT_EQ(b, a) << i;
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(
        new datamode_test::KernelEnvironment(kernel, root, appData, "wav-app-XXXXXX"));
    return RUN_ALL_TESTS();
}
