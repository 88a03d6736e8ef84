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

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(
        new datamode_test::KernelEnvironment(kernel, root, scratch, "mdas-app-XXXXXX"));
    return RUN_ALL_TESTS();
}
