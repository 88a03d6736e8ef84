// BrivoTranslator through its exports over the real keloapi and kernel: the
// library texts, open errors said on the caller, and a time history and a
// histogram saved as Tolva files and added back with the kernel's AddFile.
#include "datamode.h"
#include "keloapi.h"
#include "kernel_round_trip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

namespace {

// Drives the translator through its exported functions and through a running kernel. Two checks
// call the exports directly: the library texts, and the refusal of a damaged file. The other two
// write the same channel twice, once to a .quf file and once to a .dac file, add both back to the
// kernel and compare them, so the .quf copy gives the expected values. The kernel, its root object
// and the scratch folder are shared by all tests and must be set up before the first one runs.
datamode_test::KernelSession kernel;
KeloHandle root = 0;
std::filesystem::path scratch;

// path() comes from the base class. The fixture is constructed anew for each test, after the
// global environment has been set up, so kernel and scratch are ready by then.
class Exports : public datamode_test::ScratchTest {
  protected:
    Exports() : ScratchTest(kernel, scratch) {}
};

TEST_F(Exports, LibraryTexts) {
    char buffer[64];
    ASSERT_EQ(GetKeloDllDescriptionString(buffer, 64), 1);
    EXPECT_STREQ(buffer, "Brivo File Interface DLL (D)");
    // GetOutputCapabilities is given no length, so the record must have room for all ten words it
    // writes.
    int32_t record[10] = {};
    GetOutputCapabilities(record);
    EXPECT_EQ(std::vector<int32_t>(record, record + 10),
              (std::vector<int32_t>{1, 1, 1, 1, 2, 0, 0, 1, 0, 0}));
}

TEST_F(Exports, CorruptFilesAreRefusedWithAReason) {
    std::string bad = path("bad.dac");
    // Two blocks of 512 bytes: a header and room for 128 floats, far fewer than the count in the
    // first word asks for.
    std::string bytes(1024, '\0');
    bytes[0] = '\x50'; // a count of about 1.4e10 values
    bytes[3] = '\x50';
    // The mark at word 128 makes the probe accept the file, so the refusal has to come from
    // opening it.
    bytes[128] = 1;
    std::ofstream(bad, std::ios::binary) << bytes;
    EXPECT_EQ(IsThisFileThisType(root, bad.c_str(), 0), 1);
    EXPECT_EQ(OpenDataFile(root, bad.c_str(), 0, 0), -1);
    EXPECT_TRUE(kernel.reported("does not hold")) << kernel.messages().size();
}

// ---- Through the kernel ------------------------------------------------------------------

using datamode_test::AddedFile;
using datamode_test::addFile;
using datamode_test::dimension;
using datamode_test::readCells;
using datamode_test::readValues;
using datamode_test::text;

// 700 values fill five blocks of 128 floats and leave 60 for a sixth, so the end of the data does
// not fall on a block boundary.
constexpr int32_t kPoints = 700;

// The ASSERT macros need a function that returns void, and a failure leaves this helper but not
// the test that called it.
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
    // The output files are closed here because the tests add the file back as soon as this
    // returns.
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
    // Dimensions 0 and 1 carry the bins; dimension 2 is the count and gets none.
    for (int d = 0; d < 2; ++d) {
        KeloHandle dim = dimension(m, d);
        keloObjectSetLong(dim, "NumBins", nullptr, -1, 4);
        // Bins 1 to 4 are the real ones, from 0 to 40 in steps of 10. Bins 0 and 5 lie outside
        // them on either side: -10 to 0 and 40 to 50.
        for (int bin = 0; bin <= 5; ++bin) {
            keloObjectSetDouble(dim, "LowerBinLimits", nullptr, bin, 10.0 * (bin - 1));
            keloObjectSetDouble(dim, "UpperBinLimits", nullptr, bin, 10.0 * bin);
        }
    }
    ASSERT_EQ(keloChannelWriteHeader(m, file.c_str(), "WRITE"), 1);
    // The first entry names the tuple type for the whole list, so its value must stay a double:
    // 3.0, not 3.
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
    addFile(root, quf, fromQuf);
    addFile(root, dac, fromTolva);
    // The counts are asserted before channels[0] is used, since an empty list has no first
    // element.
    ASSERT_EQ(fromQuf.channels.size(), 1u);
    ASSERT_EQ(fromTolva.channels.size(), 1u) << kernel.messages().size();
    KeloHandle q = fromQuf.channels[0], t = fromTolva.channels[0];
    EXPECT_EQ(text(t, "ChanName"), text(q, "ChanName"));
    EXPECT_EQ(text(dimension(t, 1), "AxisUnits"), text(dimension(q, 1), "AxisUnits"));
    EXPECT_EQ(text(dimension(t, 1), "AxisLabel"), text(dimension(q, 1), "AxisLabel"));
    // 32-bit floats both: the values are equal.
    EXPECT_EQ(readValues(t, kPoints), readValues(q, kPoints));
    // Two empty reads would also be equal, so the length is checked as well.
    EXPECT_EQ(readValues(t, kPoints).size(), size_t(kPoints));
}

TEST_F(Exports, HistogramsSavedAsTolvaComeBackThroughAddFile) {
    std::string quf = path("m.quf"), dac = path("m.dac");
    writeMatrix(quf);
    writeMatrix(dac);
    AddedFile fromQuf, fromTolva;
    addFile(root, quf, fromQuf);
    addFile(root, dac, fromTolva);
    ASSERT_EQ(fromTolva.channels.size(), 1u) << kernel.messages().size();
    KeloHandle q = fromQuf.channels[0], t = fromTolva.channels[0];
    EXPECT_EQ(text(t, "ChanName"), text(q, "ChanName"));
    // A walk over the bins goes once: each channel is read one time.
    std::map<std::pair<int32_t, int32_t>, double> fromFile = readCells(t), expected = readCells(q);
    EXPECT_EQ(fromFile, expected);
    // Exactly the three bins that writeMatrix set; this also rules out two empty maps passing as
    // equal.
    EXPECT_EQ(fromFile.size(), 3u);
}

} // namespace

// GoogleTest takes ownership of the environment and deletes it. It has to be registered before
// RUN_ALL_TESTS, which sets it up ahead of the first test.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(
        new datamode_test::KernelEnvironment(kernel, root, scratch, "brivo-app-XXXXXX"));
    return RUN_ALL_TESTS();
}
