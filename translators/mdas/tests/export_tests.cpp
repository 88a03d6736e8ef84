// MdasTranslator through its exports over the real keloapi and kernel: the
// probe and open errors said on the caller, the library texts, and time
// histories saved as MDAS and added back with the kernel's AddFile.
#include "datamode.h"
#include "keloapi.h"
#include "kernel_round_trip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

datamode_test::KernelSession kernel;
KeloHandle root = 0;
std::filesystem::path scratch;

class Exports : public datamode_test::ScratchTest {
  protected:
    Exports() : ScratchTest(kernel, scratch) {}
};

TEST_F(Exports, LibraryTexts) {
    char buffer[64];
    ASSERT_EQ(GetKeloDllDescriptionString(buffer, 64), 1);
    EXPECT_STREQ(buffer, "Deere MDAS File Interface DLL (D)");
    int32_t record[10] = {};
    GetOutputCapabilities(record);
    EXPECT_EQ(std::vector<int32_t>(record, record + 10),
              (std::vector<int32_t>{1, 1, 0, 1, 2, 0, 0, 32, 1, 0}));
}

TEST_F(Exports, OpenFailuresAreSaidOnTheCaller) {
    std::string lone = path("lone.th");
    std::ofstream(lone, std::ios::binary) << std::string(40, '\0');
    EXPECT_EQ(IsThisFileThisType(root, lone.c_str(), 0), 0);
    EXPECT_EQ(OpenDataFile(root, lone.c_str(), 0, 0), -1);
    EXPECT_TRUE(kernel.reported("ID file")) << kernel.messages().size();
}

// ---- Through the kernel ------------------------------------------------------------------

using datamode_test::AddedFile;
using datamode_test::addFile;
using datamode_test::dimension;
using datamode_test::readValues;
using datamode_test::text;

constexpr int32_t kPoints = 700;

// Two time histories over +-200, written channel after channel.
void writeChannels(const std::string& file, const char* outputType) {
    std::vector<KeloHandle> channels;
    for (int c = 0; c < 2; ++c) {
        KeloHandle h = keloChannelCreate(root, "TIMHIS", 2);
        keloObjectSetCString(h, "ChanName", nullptr, -1, c == 0 ? "Strain" : "Load");
        keloObjectSetDouble(h, "SampleRate", nullptr, -1, 200);
        keloObjectSetLong(h, "NumPoints", nullptr, -1, kPoints);
        keloObjectSetCString(dimension(h, 1), "AxisUnits", nullptr, -1, c == 0 ? "ue" : "kN");
        keloObjectSetCString(dimension(h, 1), "AxisLabel", nullptr, -1, c == 0 ? "Strain" : "Load");
        keloObjectSetDouble(dimension(h, 1), "UserMax", nullptr, -1, 200);
        keloObjectSetDouble(dimension(h, 1), "UserMin", nullptr, -1, -200);
        if (outputType)
            keloObjectSetCString(h, "OutputType", nullptr, -1, outputType);
        ASSERT_EQ(keloChannelWriteHeader(h, file.c_str(), c == 0 ? "WRITE" : "APPEND"), 1);
        channels.push_back(h);
    }
    std::vector<float> values(kPoints);
    for (int c = 0; c < 2; ++c) {
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = float(c == 0 ? std::sin(0.05 * double(i)) * 150 : double(i) * 0.25);
        ASSERT_EQ(keloChannelSetDataFloat(channels[size_t(c)], kPoints, values.data()), kPoints);
    }
    for (KeloHandle h : channels)
        keloObjectDelete(h);
    ASSERT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
}

TEST_F(Exports, QufChannelsSavedAsMdasComeBackThroughAddFile) {
    std::string quf = path("run.quf"), th = path("run.th");
    writeChannels(quf, nullptr);
    writeChannels(th, "MDAS");
    ASSERT_TRUE(std::filesystem::exists(path("run.ID")));
    AddedFile fromQuf, fromMdas;
    addFile(root, quf, fromQuf);
    addFile(root, th, fromMdas);
    ASSERT_EQ(fromQuf.channels.size(), 2u);
    ASSERT_EQ(fromMdas.channels.size(), 2u) << kernel.messages().size();
    for (size_t i = 0; i < 2; ++i) {
        KeloHandle q = fromQuf.channels[i], m = fromMdas.channels[i];
        // The ID file keeps the axis label as the name, 8 characters at most.
        EXPECT_EQ(text(m, "ChanName"), text(dimension(q, 1), "AxisLabel")) << i;
        EXPECT_EQ(text(dimension(m, 1), "AxisUnits"), text(dimension(q, 1), "AxisUnits")) << i;
        std::vector<double> a = readValues(q, kPoints), b = readValues(m, kPoints);
        ASSERT_EQ(a.size(), size_t(kPoints));
        ASSERT_EQ(b.size(), size_t(kPoints));
        // Counts of 16 bits over 400 units.
        for (size_t k = 0; k < a.size(); ++k)
            ASSERT_NEAR(b[k], a[k], 400.0 / 65536) << i << " " << k;
    }
}

// One channel of points values of amplitude over +-range, saved as an MDAS
// time history through the kernel; false when the kernel refused the file.
bool saveRecording(const std::string& file, double amplitude, const char* name = "SG1") {
    KeloHandle h = keloChannelCreate(root, "TIMHIS", 2);
    keloObjectSetCString(h, "ChanName", nullptr, -1, name);
    keloObjectSetDouble(h, "SampleRate", nullptr, -1, 100);
    keloObjectSetLong(h, "NumPoints", nullptr, -1, kPoints);
    keloObjectSetCString(dimension(h, 1), "AxisLabel", nullptr, -1, name);
    keloObjectSetDouble(dimension(h, 1), "UserMax", nullptr, -1, amplitude);
    keloObjectSetDouble(dimension(h, 1), "UserMin", nullptr, -1, -amplitude);
    keloObjectSetCString(h, "OutputType", nullptr, -1, "MDAS");
    bool saved = keloChannelWriteHeader(h, file.c_str(), "WRITE") == 1;
    if (saved) {
        std::vector<float> values(kPoints);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = float(amplitude * std::sin(0.01 * double(i)));
        saved = keloChannelSetDataFloat(h, kPoints, values.data()) == kPoints;
    }
    keloObjectDelete(h);
    return keloObjectCallSub(root, "CloseOutputFiles") == 1 && saved;
}

// The recording saveRecording made over +-amplitude reads back its values.
void expectRecording(const std::string& file, double amplitude) {
    AddedFile back;
    addFile(root, file, back);
    ASSERT_EQ(back.channels.size(), 1u);
    std::vector<double> values = readValues(back.channels[0], kPoints);
    ASSERT_EQ(values.size(), size_t(kPoints));
    EXPECT_NEAR(values[100], amplitude * std::sin(1.0), 2 * amplitude / 65536);
}

// Names a time history is saved under: the ID file is named from the first 10
// characters before the extension or a "-". A name whose ID file is another
// recording's, or that could not be read back, is refused with a name that
// would serve; the other recording keeps its header.
TEST_F(Exports, SavedNamesNeverTakeAnotherRecordingsIdFile) {
    struct Case {
        const char* earlier;         // saved first, over +-300
        const char* name;            // saved next, over +-100
        const char* idFile;          // the ID file written, when the name serves
        const char* serving;         // the name offered, when it is refused
        const char* plain = nullptr; // a file of another kind there before
    } cases[] = {
        {nullptr, "Messung_Januar_A.TH", "Messung_Ja.ID", nullptr},
        {"Messung_Januar_A.TH", "Messung_Januar_B.TH", nullptr, "Messung_JB.TH"},
        {"run.TH", "run-2.TH", nullptr, "run_2.TH"},
        {nullptr, "run-1.TH", nullptr, "run_1.TH"},
        {nullptr, "-1.TH", nullptr, "_1.TH"},
        {nullptr, "run.dat", nullptr, "run.TH"},
        {"run.TH", "RUN.th", nullptr, "RUN2.th"},
        {"run.TH", "run.TH", "run.ID", nullptr},
        {"run.TH", "RUN7.TH-2", "RUN7.ID", nullptr},
        {nullptr, "Prüfung Ä.TH", "Prüfung Ä.ID", nullptr},
        {nullptr, "Prüfung_Ärger.TH", "Prüfung_Är.ID", nullptr},
        // A file whose extension is an MDAS kind but that has no ID file is
        // no recording whose header could be lost.
        {nullptr, "notes.th", "notes.ID", nullptr, "notes.md"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::path dir = folder / std::to_string(++n);
        std::filesystem::create_directory(dir);
        const std::string earlier = c.earlier ? (dir / c.earlier).string() : "";
        if (c.earlier)
            ASSERT_TRUE(saveRecording(earlier, 300));
        if (c.plain)
            std::ofstream(dir / c.plain) << "# Notes\n";
        const auto before = std::distance(std::filesystem::directory_iterator(dir), {});
        kernel.clearMessages();
        const std::string name = (dir / c.name).string();
        const bool saved = saveRecording(name, 100);
        if (c.serving) {
            EXPECT_FALSE(saved);
            EXPECT_TRUE(kernel.reported("Cannot write " + name + " as an MDAS file: ")) << name;
            EXPECT_TRUE(kernel.reported((dir / c.serving).string() + " would serve."))
                << (kernel.messages().empty() ? "" : kernel.messages().front());
            // Nothing was written: no data file, no ID file, nothing hidden.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), before);
        } else {
            ASSERT_TRUE(saved);
            EXPECT_TRUE(std::filesystem::exists(dir / c.idFile));
            expectRecording(name, 100);
        }
        // The recording saved first still reads its own values.
        if (c.earlier && std::string(c.earlier) != c.name)
            expectRecording(earlier, 300);
    }
}

// The ID file holds 8 characters of a name or units: a save that cuts one
// says so, and one that keeps them whole says nothing of it.
TEST_F(Exports, ASaveSaysWhichNamesItCuts) {
    ASSERT_TRUE(saveRecording(path("short.TH"), 10, "Torque"));
    EXPECT_FALSE(kernel.reported("became"));
    kernel.clearMessages();
    ASSERT_TRUE(saveRecording(path("long.TH"), 10, "Torque_Nm_Row1"));
    EXPECT_TRUE(kernel.reported(path("long.TH") + " keeps channel names and units of at most 8 "
                                                  "characters"));
    EXPECT_TRUE(kernel.reported("Torque_Nm_Row1 became Torque_N."));
    AddedFile back;
    addFile(root, path("long.TH"), back);
    ASSERT_EQ(back.channels.size(), 1u);
    EXPECT_EQ(text(back.channels[0], "ChanName"), "Torque_N");
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(
        new datamode_test::KernelEnvironment(kernel, root, scratch, "mdas-app-XXXXXX"));
    return RUN_ALL_TESTS();
}
