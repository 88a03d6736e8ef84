// BrivoTranslator through its exports over the real keloapi and kernel: the
// library texts, open errors said on the caller, and a time history and a
// histogram saved as Tolva files and added back with the kernel's AddFile.
#include "datamode.h"
#include "keloapi.h"
#include "kernel_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>
#include <unistd.h>

namespace {

datamode_test::KernelSession kernel;
KeloHandle root = 0;
std::filesystem::path scratch;

class KernelEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_TRUE(kernel.start());
        root = kernel.root();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brivo-app-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
    }
    void TearDown() override {
        kernel.stop();
        std::error_code error;
        std::filesystem::remove_all(scratch, error);
    }
};

class Exports : public ::testing::Test {
  protected:
    void SetUp() override {
        kernel.clearMessages();
        folder = scratch / ("t" + std::to_string(++counter));
        std::filesystem::create_directories(folder);
    }
    std::string path(const char* name) { return (folder / name).string(); }
    std::filesystem::path folder;
    static inline int counter = 0;
};

TEST_F(Exports, LibraryTexts) {
    char buffer[64];
    ASSERT_EQ(GetKeloDllDescriptionString(buffer, 64), 1);
    EXPECT_STREQ(buffer, "Brivo File Interface DLL (D)");
    int32_t record[10] = {};
    GetOutputCapabilities(record);
    EXPECT_EQ(std::vector<int32_t>(record, record + 10),
              (std::vector<int32_t>{1, 1, 1, 1, 2, 0, 0, 1, 0, 0}));
}

TEST_F(Exports, CorruptFilesAreRefusedWithAReason) {
    std::string bad = path("bad.dac");
    std::string bytes(1024, '\0');
    bytes[0] = '\x50'; // a count of about 1.4e10 values
    bytes[3] = '\x50';
    bytes[128] = 1;
    std::ofstream(bad, std::ios::binary) << bytes;
    EXPECT_EQ(IsThisFileThisType(root, bad.c_str(), 0), 1);
    EXPECT_EQ(OpenDataFile(root, bad.c_str(), 0, 0), -1);
    EXPECT_TRUE(kernel.reported("does not hold")) << kernel.messages().size();
}

// ---- Through the kernel ------------------------------------------------------------------

KeloHandle dimension(KeloHandle channel, int32_t index) {
    KeloHandle d = 0;
    EXPECT_EQ(keloObjectGetObject(channel, "Dimensions", nullptr, index, &d), 1);
    return d;
}

std::string text(KeloHandle h, const char* name) {
    char buffer[512] = {};
    EXPECT_EQ(keloObjectGetString(h, name, nullptr, -1, buffer, sizeof buffer), 1) << name;
    return buffer;
}

struct AddedFile {
    KeloHandle list = 0;
    std::vector<KeloHandle> channels;
    ~AddedFile() {
        if (list)
            keloObjectDelete(list);
    }
};

void addFile(const std::string& file, AddedFile& added) {
    added.list = keloObjectNew(root, "KELO::ChannelsList");
    ASSERT_NE(added.list, 0u);
    ASSERT_EQ(keloObjectSetCString(added.list, "FileToAdd", nullptr, -1, file.c_str()), 1);
    ASSERT_EQ(keloObjectCallSub(added.list, "AddFile"), 1) << file;
    int32_t count = 0;
    ASSERT_EQ(keloObjectGetSize(added.list, "Channels", nullptr, -1, &count), 1);
    for (int32_t i = 0; i < count; ++i) {
        KeloHandle c = 0;
        ASSERT_EQ(keloObjectGetObject(added.list, "Channels", nullptr, i, &c), 1);
        added.channels.push_back(c);
    }
}

std::vector<double> readValues(KeloHandle channel, int32_t points) {
    std::vector<double> values(size_t(points) + 8);
    EXPECT_EQ(keloChannelDataSeek(channel, 0, "POSITION_ABSOLUTE"), 1);
    int32_t got = keloChannelGetDataDouble(channel, points + 8, values.data());
    values.resize(size_t(std::max(got, 0)));
    return values;
}

std::map<std::pair<int32_t, int32_t>, double> readCells(KeloHandle channel) {
    std::map<std::pair<int32_t, int32_t>, double> cells;
    double value = 0;
    int32_t at[2] = {};
    for (int guard = 0; keloChannelGetNextBinValue(channel, &value, at, 2) == 1 && guard < 1000;
         ++guard)
        cells[{at[0], at[1]}] += value;
    return cells;
}

constexpr int32_t kPoints = 700;

void writeTimeHistory(const std::string& file) {
    KeloHandle h = keloChannelCreate(root, "TIMHIS", 2);
    keloObjectSetCString(h, "ChanName", nullptr, -1, "Strain 1");
    keloObjectSetDouble(h, "SampleRate", nullptr, -1, 200);
    keloObjectSetCString(dimension(h, 1), "AxisUnits", nullptr, -1, "ue");
    keloObjectSetCString(dimension(h, 1), "AxisLabel", nullptr, -1, "Strain");
    ASSERT_EQ(keloChannelWriteHeader(h, file.c_str(), "WRITE"), 1);
    std::vector<float> values(kPoints);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(std::sin(0.05 * double(i)) * 100);
    ASSERT_EQ(keloChannelSetDataFloat(h, kPoints, values.data()), kPoints);
    keloObjectDelete(h);
    ASSERT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
}

void writeMatrix(const std::string& file) {
    KeloHandle m = keloChannelCreate(root, "PVMATR", 3);
    keloObjectSetCString(m, "ChanName", nullptr, -1, "Matrix");
    for (int d = 0; d < 3; ++d) {
        keloObjectSetCString(dimension(m, d), "AxisUnits", nullptr, -1, d == 2 ? "" : "MPa");
        keloObjectSetCString(dimension(m, d), "AxisLabel", nullptr, -1,
                             d == 0   ? "From"
                             : d == 1 ? "To"
                                      : "Cycles");
    }
    for (int d = 0; d < 2; ++d) {
        KeloHandle dim = dimension(m, d);
        keloObjectSetLong(dim, "NumBins", nullptr, -1, 4);
        for (int bin = 0; bin <= 5; ++bin) {
            keloObjectSetDouble(dim, "LowerBinLimits", nullptr, bin, 10.0 * (bin - 1));
            keloObjectSetDouble(dim, "UpperBinLimits", nullptr, bin, 10.0 * bin);
        }
    }
    ASSERT_EQ(keloChannelWriteHeader(m, file.c_str(), "WRITE"), 1);
    for (auto [a1, a2, v] : {std::tuple{1, 1, 3.0}, {2, 3, 7.0}, {4, 2, 2.0}}) {
        int32_t at[2] = {a1, a2};
        ASSERT_EQ(keloChannelSetBinValue(m, v, at, 2), 1);
    }
    keloObjectDelete(m);
    ASSERT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
}

TEST_F(Exports, QufChannelsSavedAsTolvaComeBackThroughAddFile) {
    std::string quf = path("run.quf"), dac = path("run.dac");
    writeTimeHistory(quf);
    writeTimeHistory(dac);
    AddedFile fromQuf, fromTolva;
    addFile(quf, fromQuf);
    addFile(dac, fromTolva);
    ASSERT_EQ(fromQuf.channels.size(), 1u);
    ASSERT_EQ(fromTolva.channels.size(), 1u) << kernel.messages().size();
    KeloHandle q = fromQuf.channels[0], t = fromTolva.channels[0];
    EXPECT_EQ(text(t, "ChanName"), text(q, "ChanName"));
    EXPECT_EQ(text(dimension(t, 1), "AxisUnits"), text(dimension(q, 1), "AxisUnits"));
    EXPECT_EQ(text(dimension(t, 1), "AxisLabel"), text(dimension(q, 1), "AxisLabel"));
    // 32-bit floats both: the values are equal.
    EXPECT_EQ(readValues(t, kPoints), readValues(q, kPoints));
    EXPECT_EQ(readValues(t, kPoints).size(), size_t(kPoints));
}

TEST_F(Exports, HistogramsSavedAsTolvaComeBackThroughAddFile) {
    std::string quf = path("m.quf"), dac = path("m.dac");
    writeMatrix(quf);
    writeMatrix(dac);
    AddedFile fromQuf, fromTolva;
    addFile(quf, fromQuf);
    addFile(dac, fromTolva);
    ASSERT_EQ(fromTolva.channels.size(), 1u) << kernel.messages().size();
    KeloHandle q = fromQuf.channels[0], t = fromTolva.channels[0];
    EXPECT_EQ(text(t, "ChanName"), text(q, "ChanName"));
    // A walk over the bins goes once: each channel is read one time.
    std::map<std::pair<int32_t, int32_t>, double> fromFile = readCells(t), expected = readCells(q);
    EXPECT_EQ(fromFile, expected);
    EXPECT_EQ(fromFile.size(), 3u);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new KernelEnvironment);
    return RUN_ALL_TESTS();
}
