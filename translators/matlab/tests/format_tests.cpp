// The base classes and MatlabFile used directly: the keyword store and its
// lists, positioning, the fast-plot decimation, the description and the
// header-field reader.
#include "matlab_file.h"
#include "test_support.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace matlab_test {
namespace {

using matlab::MatlabFile;

class MatlabBaseClasses : public ScratchTest {};

TEST_F(MatlabBaseClasses, KeywordStore) {
    MatlabFile f(root);
    ASSERT_EQ(f.AddChannel(), 1);
    char buffer[64];
    ASSERT_EQ(f.PutChannelKeyword("DM_ChanName", "first"), 1);
    ASSERT_EQ(f.PutChannelKeyword("DM_DataModeType", "TIMHIS"), 1);
    ASSERT_EQ(f.PutChannelKeyword("DM_ChanName", "second"), 1);
    ASSERT_EQ(f.GetChannelKeyword("DM_AllChannelKeywords", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "Key1=DM_ChanName, Key2=DM_DataModeType");
    ASSERT_EQ(f.GetChannelKeyword("DM_ChanName", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "second");
    // Names are compared case-sensitively, the list name too.
    EXPECT_EQ(f.GetChannelKeyword("dm_allchannelkeywords", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(f.GetChannelKeyword("DM_CHANNAME", buffer, sizeof buffer), 0);
    // A value as long as the buffer is cut by one character.
    EXPECT_EQ(f.GetChannelKeyword("DM_ChanName", buffer, 6), 0);
    EXPECT_STREQ(buffer, "secon");
    // A list too long for the buffer stops before the entry that does not fit.
    EXPECT_EQ(f.GetChannelKeyword("DM_AllChannelKeywords", buffer, 40), 0);
    EXPECT_STREQ(buffer, "Key1=DM_ChanName");
    // A removed keyword leaves a free entry that the next one reuses.
    ASSERT_EQ(f.PutChannelKeyword("DM_ChanName", nullptr), 1);
    ASSERT_EQ(f.PutChannelKeyword("Other", "x"), 1);
    ASSERT_EQ(f.GetChannelKeyword("DM_AllChannelKeywords", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "Key1=Other, Key2=DM_DataModeType");
    // Scopes are apart: a file keyword and another channel's keyword.
    ASSERT_EQ(f.PutFileKeyword("Other", "file"), 1);
    ASSERT_EQ(f.AddChannel(), 2);
    EXPECT_EQ(f.GetChannelKeyword("Other", buffer, sizeof buffer), 0);
    ASSERT_EQ(f.GetFileKeyword("Other", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "file");
    EXPECT_TRUE(kernel.messages().empty());
}

TEST_F(MatlabBaseClasses, DescriptionFitsIn31Characters) {
    struct Case {
        const char* name;
        const char* description;
    } cases[] = {
        {"Matlab", "Matlab File Interface DLL"},
        {"ABCDEFGHIJKL", "ABCDEFGHIJKL File Interface DLL"},
        {"ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN File Interface"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST Interface"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRSTUVWXY File"},
    };
    for (const Case& c : cases) {
        MatlabFile f(root);
        f.SetDescription(c.name, "V1");
        char buffer[64];
        ASSERT_EQ(f.GetFileKeyword("DFT_Description", buffer, sizeof buffer), 1);
        EXPECT_STREQ(buffer, c.description);
        ASSERT_EQ(f.GetFileKeyword("DFT_VersionString", buffer, sizeof buffer), 1);
        EXPECT_STREQ(buffer, "V1\tOct 26 2011");
    }
}

// A one-channel file of points values 0, 1, 2, ... written and parsed again.
std::unique_ptr<MatlabFile> rampFile(const std::string& file, int32_t points) {
    {
        MatlabFile w(root);
        EXPECT_EQ(w.CreateFile(file.c_str()), 1);
        EXPECT_EQ(w.AddChannel(), 1);
        EXPECT_EQ(w.PutPoints(points), 1);
        std::vector<float> values(static_cast<size_t>(points));
        for (int32_t i = 0; i < points; ++i)
            values[size_t(i)] = float(i);
        EXPECT_EQ(w.WriteScaled(values.data(), points), points);
    }
    auto r = std::make_unique<MatlabFile>(root);
    EXPECT_EQ(r->Parse(file.c_str()), 1);
    return r;
}

TEST_F(MatlabBaseClasses, Positioning) {
    auto f = rampFile(path("ramp.mat"), 100);
    EXPECT_EQ(f->Position(99, 0), 1);
    EXPECT_EQ(f->Position(100, 0), 0);
    EXPECT_EQ(f->Position(-1, 0), 0);
    ASSERT_EQ(f->Position(5, 0), 1);
    EXPECT_EQ(f->Position(2, 1), 1);
    float value = 0;
    ASSERT_EQ(f->ReadScaled(&value, 1), 1);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(f->Position(93, 1), 0) << "8 + 93 is past the end";
    EXPECT_EQ(f->Position(0, 2), 0);
    // Reading 100 values from position 95 gives the 5 that are left.
    ASSERT_EQ(f->Position(95, 0), 1);
    std::vector<float> values(100);
    ASSERT_EQ(f->ReadScaled(values.data(), 100), 5);
    EXPECT_EQ(values[4], 99);
}

TEST_F(MatlabBaseClasses, FastPlotPairsCoverTheRange) {
    auto f = rampFile(path("ramp.mat"), 1000);
    EXPECT_EQ(f->OpenFastPlot(0, 1000, 1000), 0) << "no fewer pairs than points";
    EXPECT_EQ(f->OpenFastPlot(-1, 1000, 10), 0);
    EXPECT_EQ(f->OpenFastPlot(0, 1001, 10), 0);
    ASSERT_EQ(f->OpenFastPlot(0, 1000, 500), 500);
    ASSERT_EQ(f->Position(17, 0), 1);
    std::vector<float> pairs(20, 0);
    ASSERT_EQ(f->OpenFastPlot(0, 1000, 10), 10);
    ASSERT_EQ(f->FastPlotBuffer(pairs.data(), 20), 1);
    // Ten stretches of a ramp: each pair is (last, first) of its stretch, the
    // boundary value in both neighbours, the whole range covered.
    EXPECT_EQ(pairs[1], 0);
    EXPECT_EQ(pairs[18], 999);
    for (int p = 0; p < 10; ++p) {
        EXPECT_GT(pairs[2 * p], pairs[2 * p + 1]) << p;
        if (p > 0) {
            EXPECT_EQ(pairs[2 * p + 1], pairs[2 * p - 2]) << p;
        }
    }
    float next = 0;
    ASSERT_EQ(f->ReadScaled(&next, 1), 1);
    EXPECT_EQ(next, 17) << "the position is restored";
}

TEST_F(MatlabBaseClasses, HeaderFieldsAreCheckedAgainstTheirTable) {
    std::string file = path("fields.bin");
    const unsigned char data[] = {0xFE, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 'a', 'b',
                                  0,    'M',  'A',  'T',  'k',  'e',  'y',  ';', 'z'};
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), sizeof data);
    MatlabFile f(root);
    ASSERT_EQ(f.PutFileKeyword("DM_FileName", file.c_str()), 1);
    ASSERT_EQ(f.OpenForReading(), 1);
    struct Record {
        int8_t small;
        uint16_t word;
        float real;
        char text[8];
        char magic[3];
    } record{};
    using namespace matlab;
    const HeaderFieldSpec specs[] = {
        {kInt8, offsetof(Record, small), "bad small", -2, 0, nullptr},
        {kUInt16, offsetof(Record, word), "bad word", 0, 0x1234, nullptr},
        {kFloat32, offsetof(Record, real), "bad real", 0.5, 1.5, nullptr},
        {kText, offsetof(Record, text), "bad text", 0, 7, nullptr},
        {kFixedBytes, offsetof(Record, magic), "bad magic", 0, 3, "MAT"},
        {kFileKeywordText, -1, "Note", 0, 0, ";"},
    };
    for (const HeaderFieldSpec& spec : specs)
        ASSERT_EQ(f.ReadHeaderField(spec, &record), 1) << spec.message;
    EXPECT_EQ(record.small, -2);
    EXPECT_EQ(record.word, 0x1234);
    EXPECT_EQ(record.real, 1.0f);
    EXPECT_STREQ(record.text, "ab");
    char buffer[16];
    ASSERT_EQ(f.GetFileKeyword("Note", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "key;");
    EXPECT_TRUE(kernel.messages().empty());
    // Out of range, and past the end of the file.
    const HeaderFieldSpec bad[] = {
        {kUInt8, -1, "byte out of range", 0, 100, nullptr},
        {kInt32, -1, "cut integer", 0, 0, nullptr},
    };
    for (const HeaderFieldSpec& spec : bad) {
        kernel.clearMessages();
        EXPECT_EQ(f.ReadHeaderField(spec, nullptr), 0);
        EXPECT_TRUE(kernel.reported(std::string("Matlab Translator Error: ") + spec.message))
            << spec.message;
    }
}

} // namespace
} // namespace matlab_test
