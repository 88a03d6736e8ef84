// AsciiTranslator through its exports over the real keloapi and kernel: the
// golden file written through the interface, the table of open files, bad
// input refused with a reason, and channels saved as text and added back with
// the kernel's AddFile.
#include "../../framework/tests/short_scratch.h"
#include "datamode.h"
#include "keloapi.h"
#include "kernel_round_trip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

datamode_test::KernelSession kernel;
KeloHandle root = 0;
std::filesystem::path appData;

// The translator's options are read once per library: the folder gets its
// options file (numbers with 3 decimals) before the first call.
class KernelEnvironment : public datamode_test::KernelEnvironment {
  public:
    KernelEnvironment()
        : datamode_test::KernelEnvironment(kernel, root, appData, "ascii-app-XXXXXX") {}
    void SetUp() override {
        datamode_test::KernelEnvironment::SetUp();
        if (::testing::Test::HasFatalFailure())
            return;
        std::ofstream(appData / "AsciiTranslator.INI", std::ios::binary)
            << "[Main]\r\nFormat=F3\r\n";
        ASSERT_EQ(keloObjectSetCString(root, "AppDataDir", nullptr, -1, appData.c_str()), 1);
    }
};

// What the kernel said, a message a line, for a failure's words.
std::string said(const datamode_test::KernelSession& session) {
    std::string text;
    for (const std::string& message : session.messages())
        text += message + "\n";
    return text;
}

class Exports : public datamode_test::ScratchTest {
  protected:
    Exports() : ScratchTest(kernel, appData) {}
    TranslatorHandle open(const std::string& p) {
        return OpenDataFile(root, p.c_str(), int32_t(p.size()), 0);
    }
    static std::string bytes(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(Exports, TwoChannelGoldenFile) {
    std::string file = path("golden.txt");
    TranslatorHandle h = CreateDataFile(root, file.c_str(), int32_t(file.size()));
    ASSERT_GE(h, 0);
    for (int c = 1; c <= 2; ++c) {
        ASSERT_EQ(AddLogicalChannel(h), c);
        ASSERT_EQ(PutChannelType(h, 1), 1);
        ASSERT_EQ(PutNoOfDimensions(h, 2), 1);
        ASSERT_EQ(PutNumberOfPoints(h, 2), 1);
    }
    for (double v : {1.0, 2.0, 3.0, 4.0}) {
        ASSERT_EQ(SetCurrentLogicalChannel(h, v == 1.0 || v == 3.0 ? 1 : 2), 1);
        ASSERT_EQ(PutScaledValue(h, v), 1);
    }
    CloseDataFile(h, 0);
    std::string channel = "DM_ChanType=SEQUENTIAL\r\nDM_NumberType=FLOAT_32BIT\r\n"
                          "DM_NumPoints=2\r\nDM_NumDims=2\r\nDM_DataMode=1\r\n"
                          "DM_DataModeType=TIMHIS\r\nDM_AxisLabel.Dim1=time\r\n"
                          "DM_AxisLabel.Dim2=value\r\nDM_AxisUnits.Dim1=secs\r\n"
                          "DM_AxisUnits.Dim2=bits\r\nDM_SampleRate=1.0\r\nDM_TimeBase=0.0\r\n"
                          "DM_RunNum=1.0\r\n";
    EXPECT_EQ(bytes(file), "DM_TestTitle=\r\nDM_Operator=\r\nDM_NumLogChans=2\r\n"
                           "DM_NumDataModes=1\r\n\r\nDM_LogicalChan=1\r\n" +
                               channel + "\r\nDM_LogicalChan=2\r\n" + channel +
                               "\r\nDM_Start=\r\n1.0\t2.0\r\n3.0\t4.0\r\n");
    EXPECT_TRUE(kernel.messages().empty());
}

// The values of a save are kept in a scratch file until their lines are
// written. When that file gives back fewer values than were put (a short read,
// seen through a FAT driver), the save fails with a reason and the old file
// stays as it was: no line of zeros stands in for the values, neither when
// the loss is found at the close nor when another channel is staged after it.
TEST_F(Exports, AShortReadOfTheStagedValuesFailsTheSaveAndKeepsTheOldFile) {
    std::string file = path("kept.txt");
    std::ofstream(file, std::ios::binary) << "1 2\n3 4\n";
    const std::string old = bytes(file);
    TranslatorHandle h = CreateDataFile(root, file.c_str(), int32_t(file.size()));
    ASSERT_GE(h, 0);
    for (int c = 1; c <= 2; ++c) {
        ASSERT_EQ(AddLogicalChannel(h), c);
        ASSERT_EQ(PutNumberOfPoints(h, 1000), 1);
    }
    std::vector<double> values(1000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = double(i) + 0.5;
    // Channel 1 whole; its lines wait for channel 2.
    ASSERT_EQ(SetCurrentLogicalChannel(h, 1), 1);
    ASSERT_EQ(Put8ByteScaledBuffer(h, values.data(), 1000), 1000);
    ASSERT_EQ(scratch_test::cutScratchFiles(folder, 0.5), 1);
    ASSERT_EQ(SetCurrentLogicalChannel(h, 2), 1);
    EXPECT_EQ(Put8ByteScaledBuffer(h, values.data(), 1000), 0);
    CloseDataFile(h, 0);
    // The loss is found as channel 2 is staged beside channel 1's values.
    EXPECT_TRUE(
        kernel.reported("Cannot write the values of " + file + ": the disk reported an error"))
        << kernel.messages().size();
    EXPECT_EQ(bytes(file), old);
    // Nothing but the old file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);

    // The same at the close, for a channel whose lines are all written then.
    kernel.clearMessages();
    h = CreateDataFile(root, file.c_str(), int32_t(file.size()));
    ASSERT_GE(h, 0);
    ASSERT_EQ(AddLogicalChannel(h), 1);
    ASSERT_EQ(AddLogicalChannel(h), 2);
    ASSERT_EQ(SetCurrentLogicalChannel(h, 1), 1);
    ASSERT_EQ(Put8ByteScaledBuffer(h, values.data(), 1000), 1000);
    ASSERT_EQ(scratch_test::cutScratchFiles(folder, 0.25), 1);
    CloseDataFile(h, 0);
    EXPECT_TRUE(kernel.reported("could not be read back in full"));
    EXPECT_EQ(bytes(file), old);
}

TEST_F(Exports, TheTableHoldsOneHundredAndOneFiles) {
    std::string file = path("small.txt");
    std::ofstream(file) << "1 2\n3 4\n";
    std::vector<TranslatorHandle> handles;
    for (int i = 0; i <= 100; ++i) {
        handles.push_back(open(file));
        ASSERT_EQ(handles.back(), i);
    }
    EXPECT_EQ(open(file), -1);
    EXPECT_TRUE(kernel.reported("Failed to get free index"));
    kernel.clearMessages();
    std::string other = path("other.txt");
    EXPECT_EQ(CreateDataFile(root, other.c_str(), int32_t(other.size())), -1);
    CloseDataFile(7, 0);
    std::string missing = path("missing.txt");
    EXPECT_EQ(open(missing), -1);
    EXPECT_EQ(open(file), 7);
    for (TranslatorHandle h : handles)
        CloseDataFile(h, 0);
    EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(Exports, BadInputIsRefusedWithAReason) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"junk.txt",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0\xff\xfe",
                     12),
         "not a text data file"},
        {"long.txt", "DM_NumLogChans=1\nDM_TestTitle=" + std::string(5 << 20, 'x') + "\n",
         "too long"},
        {"cut.txt", "DM_NumLogChans=2\nDM_LogicalChan=1\n", "DM_Start"},
    };
    for (const Case& c : cases) {
        std::string file = path(c.name);
        std::ofstream(file, std::ios::binary) << c.text;
        kernel.clearMessages();
        EXPECT_EQ(open(file), -1) << c.name;
        EXPECT_TRUE(kernel.reported(c.reason)) << c.name;
    }
    kernel.clearMessages();
    std::string junk = path("junk.txt");
    EXPECT_EQ(IsThisFileThisType(root, junk.c_str(), int32_t(junk.size())), 0);
    EXPECT_TRUE(kernel.messages().empty());
}

TEST_F(Exports, LibraryTexts) {
    char buffer[64];
    ASSERT_EQ(GetKeloDllVersionString(buffer, 64), 1);
    EXPECT_STREQ(buffer, "v3.0.5\tOctober 26 2011");
    ASSERT_EQ(GetKeloDllDescriptionString(buffer, 64), 1);
    EXPECT_STREQ(buffer, "ASCII File Interface DLL (D)");
    int32_t record[10] = {1};
    GetOutputCapabilities(record);
    EXPECT_EQ(std::vector<int32_t>(record, record + 10),
              (std::vector<int32_t>{1, 1, 1, 1, 7, 0, 0, 8192, 0, 1}));
    record[0] = 3;
    GetOutputCapabilities(record);
    EXPECT_EQ(record[2], 1);
    EXPECT_EQ(record[9], 0);
}

// ---- Through the kernel ------------------------------------------------------------------

using datamode_test::AddedFile;
using datamode_test::addFile;
using datamode_test::dimension;
using datamode_test::readCells;
using datamode_test::readValues;
using datamode_test::text;

double real(KeloHandle h, const char* name, int32_t index = -1) {
    double value = -12345;
    EXPECT_EQ(keloObjectGetDouble(h, name, nullptr, index, &value), 1) << name;
    return value;
}

int32_t number(KeloHandle h, const char* name, int32_t index = -1) {
    int32_t value = -12345;
    EXPECT_EQ(keloObjectGetLong(h, name, nullptr, index, &value), 1) << name;
    return value;
}

// Writes two time histories and a peak-valley matrix through the kernel into
// a file whose translator its name chooses: every header first, then the data,
// as a text file needs them.
void writeChannels(const std::string& file) {
    KeloHandle a = keloChannelCreate(root, "TIMHIS", 2);
    keloObjectSetCString(a, "ChanName", nullptr, -1, "Strain 1");
    keloObjectSetDouble(a, "SampleRate", nullptr, -1, 200);
    keloObjectSetCString(dimension(a, 1), "AxisUnits", nullptr, -1, "ue");
    keloObjectSetCString(dimension(a, 1), "AxisLabel", nullptr, -1, "Strain");
    KeloHandle b = keloChannelCreate(root, "TIMHIS", 2);
    keloObjectSetCString(b, "ChanName", nullptr, -1, "Load");
    keloObjectSetDouble(b, "SampleRate", nullptr, -1, 200);
    keloObjectSetCString(dimension(b, 1), "AxisUnits", nullptr, -1, "kN");
    keloObjectSetCString(dimension(b, 1), "AxisLabel", nullptr, -1, "Load");
    KeloHandle m = keloChannelCreate(root, "PVMATR", 3);
    keloObjectSetCString(m, "ChanName", nullptr, -1, "Matrix");
    keloObjectSetLong(m, "DataMode", nullptr, -1, 2);
    keloObjectSetDouble(m, "SampleRate", nullptr, -1, 1);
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
    ASSERT_EQ(keloChannelWriteHeader(a, file.c_str(), "WRITE"), 1);
    ASSERT_EQ(keloChannelWriteHeader(b, file.c_str(), "APPEND"), 1);
    ASSERT_EQ(keloChannelWriteHeader(m, file.c_str(), "APPEND"), 1);
    std::vector<float> first(500), second(500);
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = float(std::sin(0.05 * double(i)) * 100);
        second[i] = float(i) * 0.25f;
    }
    ASSERT_EQ(keloChannelSetDataFloat(a, 500, first.data()), 500);
    ASSERT_EQ(keloChannelSetDataFloat(b, 500, second.data()), 500);
    for (auto [a1, a2, v] : {std::tuple{1, 1, 3.0}, {2, 3, 7.0}, {4, 2, 2.0}}) {
        int32_t at[2] = {a1, a2};
        ASSERT_EQ(keloChannelSetBinValue(m, v, at, 2), 1);
    }
    for (KeloHandle c : {a, b, m})
        keloObjectDelete(c);
    ASSERT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
}

TEST_F(Exports, QufChannelsSavedAsTextComeBackThroughAddFile) {
    std::string quf = path("run.quf"), txt = path("run.txt");
    writeChannels(quf);
    writeChannels(txt);
    AddedFile fromQuf, fromText;
    addFile(root, quf, fromQuf);
    addFile(root, txt, fromText);
    ASSERT_EQ(fromText.channels.size(), 3u) << kernel.messages().size();
    ASSERT_EQ(fromQuf.channels.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        KeloHandle q = fromQuf.channels[i], t = fromText.channels[i];
        EXPECT_EQ(text(t, "ChanName"), text(q, "ChanName")) << i;
        EXPECT_EQ(text(t, "DataModeType"), text(q, "DataModeType")) << i;
        EXPECT_EQ(text(t, "ChanType"), text(q, "ChanType")) << i;
        EXPECT_EQ(number(t, "NumDims"), number(q, "NumDims")) << i;
        EXPECT_EQ(text(dimension(t, 1), "AxisUnits"), text(dimension(q, 1), "AxisUnits")) << i;
        EXPECT_EQ(text(dimension(t, 1), "AxisLabel"), text(dimension(q, 1), "AxisLabel")) << i;
    }
    for (size_t i = 0; i < 2; ++i) {
        KeloHandle q = fromQuf.channels[i], t = fromText.channels[i];
        EXPECT_EQ(real(t, "SampleRate"), real(q, "SampleRate")) << i;
        ASSERT_EQ(number(t, "NumPoints"), 500);
        std::vector<double> a = readValues(q, 500), b = readValues(t, 500);
        ASSERT_EQ(a.size(), 500u);
        ASSERT_EQ(b.size(), 500u);
        // Three decimals are written.
        for (size_t k = 0; k < a.size(); ++k)
            ASSERT_NEAR(b[k], a[k], 0.0005) << i << " " << k;
    }
    KeloHandle q = fromQuf.channels[2], t = fromText.channels[2];
    EXPECT_EQ(number(dimension(t, 0), "NumBins"), 4);
    EXPECT_EQ(real(dimension(t, 1), "UpperBinLimits", 2),
              real(dimension(q, 1), "UpperBinLimits", 2));
    EXPECT_EQ(readCells(t), readCells(q));
}

// Wide files: the kernel writes 128 and 2,000 channels into one text file
// (about 21 header lines each, so 2,700 and 42,000 header lines) and reads
// every channel back under its name with its values. A header still may not
// run on past what the writer writes for the channels it gives.
TEST_F(Exports, WideFilesWrittenAreReadBackWhole) {
    for (int32_t channels : {128, 2000}) {
        std::string file = path(("wide" + std::to_string(channels) + ".txt").c_str());
        const int32_t points = 10;
        for (int32_t i = 0; i < channels; ++i) {
            KeloHandle c = keloChannelCreate(root, "TIMHIS", 2);
            std::string name = "Strain " + std::to_string(i + 1);
            keloObjectSetCString(c, "ChanName", nullptr, -1, name.c_str());
            ASSERT_EQ(keloChannelWriteHeader(c, file.c_str(), i == 0 ? "WRITE" : "APPEND"), 1) << i;
            std::vector<float> values(points);
            for (int32_t k = 0; k < points; ++k)
                values[size_t(k)] = float(i) + 0.125f * float(k);
            ASSERT_EQ(keloChannelSetDataFloat(c, points, values.data()), points);
            keloObjectDelete(c);
        }
        ASSERT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
        kernel.clearMessages();
        AddedFile added;
        addFile(root, file, added);
        ASSERT_EQ(added.channels.size(), size_t(channels)) << kernel.messages().size();
        for (int32_t i = 0; i < channels; ++i) {
            KeloHandle c = added.channels[size_t(i)];
            ASSERT_EQ(text(c, "ChanName"), "Strain " + std::to_string(i + 1));
            std::vector<double> values = readValues(c, points);
            ASSERT_EQ(values.size(), size_t(points)) << i;
            for (int32_t k = 0; k < points; ++k)
                ASSERT_EQ(values[size_t(k)], double(float(i) + 0.125f * float(k))) << i;
        }
    }
    // One channel given, and more header lines than the writer writes for it.
    std::string runaway = path("runaway.txt");
    {
        std::ofstream out(runaway, std::ios::binary);
        out << "DM_NumLogChans=1\nDM_LogicalChan=1\n";
        for (int k = 0; k < 4000; ++k)
            out << "Note" << k << "=x\n";
        out << "DM_Start=\n1\n";
    }
    kernel.clearMessages();
    EXPECT_EQ(open(runaway), -1);
    EXPECT_TRUE(kernel.reported("the header has more than 3050 lines"));
}

// Text files as other tools write them (tests/make_reference_files.py): pandas
// and numpy files with and without index and header, of whole numbers and
// decimals, split by commas, tabs or blanks, with decimal commas, with rows of
// whole numbers before the first decimal, padded with blanks after some of
// their commas; UTF-16 text; a byte-order mark before the first
// line of data, ".5" for 0.5, a time column in points beside values with
// decimal commas, and data that stop at a missing value, a comment line or
// a number with thousands marks. Each file is read through the kernel's AddFile, and its
// channels hold the columns that NAME.values gives, as pandas or numpy read
// the file; where the data stop early, the reading says at which line and
// why. Files split by semicolons, and files whose numbers have thousands
// marks from their first lines, are refused, and the refusal names the file.
TEST_F(Exports, TextFilesOfOtherToolsReadAsPandasAndNumpyReadThem) {
    const std::filesystem::path reference = ASCII_REFERENCE_DIR;
    struct Case {
        const char* file;
        const char* stop; // what the reading says, or null for nothing
    } cases[] = {
        {"decimal_comma_tab.txt", nullptr},
        {"decimal_comma_blank.txt", nullptr},
        {"decimal_comma_one.txt", nullptr},
        {"decimal_comma_bom.txt", nullptr},
        {"bom.csv", nullptr},
        {"leading_point.txt", nullptr},
        {"missing_empty.csv",
         "end at line 51 as its field 2 is empty. The 50 points before it are read and"},
        {"missing_nan.txt",
         "end at line 51 as its field 2 (\"NaN\") is no number. The 50 points before"},
        {"infinite.txt",
         "end at line 121 as its field 3 (\"inf\") is no number. The 120 points before"},
        {"comment.txt",
         "end at line 81 as it is a comment line (\"# logger restarted\"). The 80 points"},
        {"pandas_int_header.csv", nullptr},
        {"pandas_int_index.csv", nullptr},
        {"pandas_int_bare.csv", nullptr},
        {"pandas_float_index.csv", nullptr},
        {"pandas_whole_first.csv", nullptr},
        {"pandas_int_tab.txt", nullptr},
        {"pandas_int_blank.txt", nullptr},
        {"pandas_rest_tab_comma.txt", nullptr},
        {"pandas_rest_blank_comma.txt", nullptr},
        {"pandas_float_index_tab_comma.txt", nullptr},
        {"pandas_series_int.csv", nullptr},
        {"pandas_series_float.csv", nullptr},
        {"numpy_savetxt.txt", nullptr},
        {"numpy_savetxt_comma.csv", nullptr},
        {"numpy_savetxt_int.csv", nullptr},
        {"printf_padded_comma.csv", nullptr},
        {"numpy_savetxt_width_int.csv", nullptr},
        {"comma_blank_uneven.csv", nullptr},
        {"utf16_header.csv", nullptr},
        {"utf16_bare.csv", nullptr},
        {"utf16_decimals.txt", nullptr},
        {"utf16_big_endian.txt", nullptr},
        {"time_points_values_decimal_comma.txt", nullptr},
        {"decimal_comma_thousands_late.txt",
         "end at line 31 as its field 1 (\"4.709,15\") is a number with points between its "
         "thousands, which the program does not read. The 30 points before it are read"},
    };
    for (const Case& c : cases) {
        // One channel per column of the values file.
        std::vector<std::vector<double>> expected;
        std::ifstream values(reference / (std::string(c.file) + ".values"));
        for (std::string line; std::getline(values, line);) {
            std::istringstream fields(line);
            std::vector<double> row;
            for (double v = 0; fields >> v;)
                row.push_back(v);
            if (expected.empty())
                expected.resize(row.size());
            ASSERT_EQ(row.size(), expected.size()) << c.file;
            for (size_t i = 0; i < row.size(); ++i)
                expected[i].push_back(row[i]);
        }
        ASSERT_FALSE(expected.empty()) << c.file;
        kernel.clearMessages();
        AddedFile added;
        addFile(root, (reference / c.file).string(), added);
        ASSERT_EQ(added.channels.size(), expected.size()) << c.file;
        for (size_t i = 0; i < expected.size(); ++i) {
            const std::vector<double>& want = expected[i];
            ASSERT_EQ(number(added.channels[i], "NumPoints"), int32_t(want.size()))
                << c.file << " " << i;
            std::vector<double> got = readValues(added.channels[i], int32_t(want.size()));
            ASSERT_EQ(got.size(), want.size()) << c.file;
            for (size_t k = 0; k < want.size(); ++k)
                ASSERT_EQ(got[k], want[k]) << c.file << " channel " << i + 1 << " point " << k;
        }
        if (c.stop == nullptr) {
            EXPECT_FALSE(kernel.reported("end at line")) << c.file;
        } else {
            EXPECT_TRUE(kernel.reported(c.stop)) << c.file << "\n" << said(kernel);
            EXPECT_TRUE(kernel.reported(c.file)) << c.file;
        }
    }
    // Refused files, and what is said: no translator takes a file split by
    // semicolons; numbers with thousands marks are named where they stand.
    const struct {
        const char* file;
        const char* said; // after "Cannot open the data file '<path>"
    } refused[] = {
        {"semicolon_decimal_comma.csv", "': it is not a data file that any translator reads."},
        {"semicolon_point.csv", "': it is not a data file that any translator reads."},
        {"decimal_comma_thousands.txt",
         "': Cannot read the file: its line 2 holds \"4.709,15\", a number with points between "
         "its thousands, which the program does not read: save it without thousands separators "
         "to read it."},
    };
    for (const auto& c : refused) {
        kernel.clearMessages();
        const std::string path = (reference / c.file).string();
        KeloHandle list = keloObjectNew(root, "KELO::ChannelsList");
        ASSERT_EQ(keloObjectSetCString(list, "FileToAdd", nullptr, -1, path.c_str()), 1);
        EXPECT_NE(keloObjectCallSub(list, "AddFile"), 1) << c.file;
        int32_t count = -1;
        keloObjectGetSize(list, "Channels", nullptr, -1, &count);
        EXPECT_EQ(count, 0) << c.file;
        EXPECT_TRUE(kernel.reported("Cannot open the data file '" + path + c.said))
            << c.file << "\n"
            << said(kernel);
        keloObjectDelete(list);
    }
}

// Numbers written with thousands separators that the split at blanks and
// commas would cut in two, read through the kernel's AddFile: from the
// first lines the file is refused naming its line and the number; further
// on the data end at that line, said with the same words. A file whose
// blanks or commas separate its fields reads as before.
TEST_F(Exports, NumbersWithThousandsSeparatorsAreRefusedNamingTheirLine) {
    auto rows = [](int32_t from, int32_t to) {
        std::string text;
        for (int32_t k = from; k < to; ++k)
            text += std::to_string(k) + ".5\t" + std::to_string(k) + "\r\n";
        return text;
    };
    const std::string nbsp = "\xC2\xA0";
    struct Case {
        const char* name;
        std::string text;
        int32_t channels, points; // read, where not refused
        std::string told;         // after the file's name; empty: nothing
    } cases[] = {
        {"commas and a point", "27,748.93\t0\r\n27,749.93\t1\r\n", 0, 0,
         "': Cannot read the file: its line 1 holds \"27,748.93\", a number with commas "
         "between its thousands, which the program does not read: save it without thousands "
         "separators to read it."},
        {"blanks and a decimal comma", "0,001\t834,5\r\n0,002\t4 709,15\r\n", 0, 0,
         "': Cannot read the file: its line 2 holds \"4 709,15\", a number with blanks between "
         "its thousands"},
        {"blanks, whole numbers", "999\t1\r\n1 000\t2\r\n1 001\t3\r\n", 0, 0,
         "': Cannot read the file: its line 2 holds \"1 000\", a number with blanks between "
         "its thousands"},
        {"no-break spaces", "0,001 4" + nbsp + "709,15\r\n0,002 4" + nbsp + "712,15\r\n", 0, 0,
         "': Cannot read the file: its line 1 holds \"4" + nbsp +
             "709,15\", a number with no-break spaces between its thousands"},
        {"after a title line", "Time\tLoad\r\n0.5\t1,000.25\r\n", 0, 0,
         "': Cannot read the file: its line 2 holds \"1,000.25\""},
        {"further on", rows(0, 40) + "40.5\t1,040.5\r\n" + rows(41, 50), 2, 40,
         ": the values end at line 41 as its field 2 (\"1,040.5\") is a number with commas "
         "between its thousands, which the program does not read. The 40 points before it are "
         "read"},
        {"further on, blanks", rows(0, 40) + "40.5\t1 040\r\n" + rows(41, 50), 2, 40,
         ": the values end at line 41 as it holds \"1 040\", a number with blanks between its "
         "thousands, which the program does not read. The 40 points before it are read"},
        {"blanks separate the fields", "1 000 2\r\n1 001 3\r\n", 3, 2, ""},
        {"blanks and tabs separate the fields", "100 200\t300\r\n101 201\t301\r\n", 3, 2, ""},
        {"blanks and tabs, a thousands group further on",
         "1\t2\t3\r\n4\t5\t6\r\n1 000\t2\r\n7\t8\t9\r\n", 3, 2,
         ": the values end at line 3 as it holds \"1 000\", a number with blanks between its "
         "thousands, which the program does not read. The 2 points before it are read"},
        {"further on, blanks of a group that splits into too many values",
         rows(0, 40) + "40.5\t1 234\r\n" + rows(41, 50), 2, 40,
         ": the values end at line 41 as it holds \"1 234\", a number with blanks between its "
         "thousands"},
        {"commas separate the fields", "27,748.93,0\r\n27,749.93,1\r\n", 3, 2, ""},
        {"one comma group is a decimal comma", "27,748\t0\r\n27,749\t1\r\n", 2, 2, ""},
    };
    for (const Case& c : cases) {
        const std::string file = path("grouped.txt");
        std::ofstream(file, std::ios::binary) << c.text;
        kernel.clearMessages();
        KeloHandle list = keloObjectNew(root, "KELO::ChannelsList");
        ASSERT_EQ(keloObjectSetCString(list, "FileToAdd", nullptr, -1, file.c_str()), 1);
        const bool added = keloObjectCallSub(list, "AddFile") == 1;
        int32_t count = -1;
        keloObjectGetSize(list, "Channels", nullptr, -1, &count);
        EXPECT_EQ(count, c.channels) << c.name << "\n" << said(kernel);
        if (c.channels == 0) {
            EXPECT_FALSE(added) << c.name;
            EXPECT_TRUE(kernel.reported("Cannot open the data file '" + file + c.told))
                << c.name << "\n"
                << said(kernel);
        } else {
            for (int32_t i = 0; i < count; ++i) {
                KeloHandle channel = 0;
                keloObjectGetObject(list, "Channels", nullptr, i, &channel);
                EXPECT_EQ(number(channel, "NumPoints"), c.points) << c.name;
            }
            if (c.told.empty())
                EXPECT_FALSE(kernel.reported("thousands")) << c.name << "\n" << said(kernel);
            else
                EXPECT_TRUE(kernel.reported(file + c.told)) << c.name << "\n" << said(kernel);
        }
        keloObjectDelete(list);
    }
}

// Headers that give more points than the data hold: a count past what a
// channel may hold, a file cut short, in the keyword and the DADiSP header.
// The channel has the points its data hold, and a message says what the
// header gave and what was read; a count the data hold is taken as given,
// lines after it being no concern.
TEST_F(Exports, AHeaderThatClaimsMorePointsThanTheDataHoldIsToldAndTheDataRead) {
    auto keyword = [](const std::string& points, int32_t channels) {
        std::string text = "DM_NumLogChans=" + std::to_string(channels) + "\n";
        for (int32_t c = 1; c <= channels; ++c)
            text += "DM_LogicalChan=" + std::to_string(c) + "\nDM_NumPoints=" + points + "\n";
        return text + "DM_Start=\n";
    };
    auto lines = [](int32_t n, int32_t channels) {
        std::string text;
        for (int32_t k = 0; k < n; ++k)
            for (int32_t c = 0; c < channels; ++c)
                text += std::to_string(k + c) + (c + 1 < channels ? "\t" : "\n");
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        int32_t channels, points;
        std::vector<std::string> told; // in one message; none: no message at all
    } cases[] = {
        {"past the limit",
         keyword("9999999999", 1) + lines(1000, 1),
         1,
         1000,
         {": its header gives 9999999999 points to channel 1 (more than the 2147483647 points a "
          "channel may hold) where its data hold 1000 points. The 1000 points are read."}},
        {"cut short",
         keyword("5000", 1) + lines(1000, 1),
         1,
         1000,
         {": its header gives 5000 points to channel 1 where its data hold 1000 points."}},
        {"two channels cut short",
         keyword("5000", 2) + lines(1000, 2),
         2,
         1000,
         {"5000 points to channels 1 to 2 where its data hold 1000 points"}},
        {"cut short before a comment",
         keyword("5000", 1) + lines(700, 1) + "# restart\n",
         1,
         700,
         {"5000 points to channel 1 where its data hold 700 points"}},
        {"DADiSP, cut short",
         "NUM_SERIES 2\nNUM_SAMPS 300\nDATA\n" + lines(100, 2),
         2,
         100,
         {"300 points to channels 1 to 2 where its data hold 100 points"}},
        {"as many as given", keyword("1000", 1) + lines(1000, 1), 1, 1000, {}},
        {"fewer than there are, then other lines",
         keyword("10", 1) + lines(1000, 1) + "x\n",
         1,
         10,
         {}},
    };
    for (const Case& c : cases) {
        std::string file = path("claims.txt");
        std::ofstream(file, std::ios::binary) << c.text;
        kernel.clearMessages();
        AddedFile added;
        addFile(root, file, added);
        ASSERT_EQ(added.channels.size(), size_t(c.channels)) << c.name;
        for (KeloHandle channel : added.channels) {
            EXPECT_EQ(number(channel, "NumPoints"), c.points) << c.name;
            std::vector<double> values = readValues(channel, c.points);
            ASSERT_EQ(values.size(), size_t(c.points)) << c.name;
            EXPECT_EQ(values.back(), double(c.points - 1 + (channel == added.channels[0] ? 0 : 1)))
                << c.name;
        }
        if (c.told.empty()) {
            for (const std::string& m : kernel.messages())
                EXPECT_EQ(m.find("Type=PROGRESS"), 0u + std::string("Callback=MESSAGE,").size())
                    << c.name << ": " << m;
            continue;
        }
        int32_t warnings = 0;
        for (const std::string& m : kernel.messages()) {
            if (m.find("its header gives") == std::string::npos)
                continue;
            ++warnings;
            EXPECT_NE(m.find("Type=ERROR"), std::string::npos) << m;
            EXPECT_NE(m.find(file), std::string::npos) << m;
            for (const std::string& part : c.told)
                EXPECT_NE(m.find(part), std::string::npos) << c.name << ": " << m;
        }
        EXPECT_EQ(warnings, 1) << c.name;
    }
}

// A keyword header's sample rate that no channel can have (none, negative,
// not a number) is told once, naming each channel and what it is read at,
// where the user reads it (as a header's claim past its data is: not a
// debug message); a rate above 0 is taken without a word.
TEST_F(Exports, ASampleRateNoChannelCanHaveIsTold) {
    struct Case {
        const char* name;
        std::vector<std::string> rates; // one line per channel; "" gives none
        std::vector<double> read;       // each channel's rate as read
        std::vector<std::string> told;  // in one warning; none: no message at all
    } cases[] = {
        {"zero",
         {"0"},
         {1},
         {"gives channel 1 the sample rate \"0\"", "channel 1 at 1 per second"}},
        {"negative", {"-1"}, {1}, {"channel 1 the sample rate \"-1\""}},
        {"NaN", {"NaN"}, {1}, {"channel 1 the sample rate \"NaN\""}},
        {"past a 48-bit real", {"1e40"}, {1}, {"channel 1 the sample rate \"1e40\""}},
        {"one of two channels",
         {"100", "-5"},
         {100, 1},
         {"channel 2 the sample rate \"-5\"", "channel 2 at 1 per second"}},
        {"given again: the first stays",
         {"250\nDM_SampleRate=0"},
         {250},
         {"channel 1 at 250 per second"}},
        {"sound rates", {"100", "0.5"}, {100, 0.5}, {}},
        {"none given", {""}, {1}, {}},
    };
    for (const Case& c : cases) {
        const int32_t channels = int32_t(c.rates.size());
        std::string text = "DM_NumLogChans=" + std::to_string(channels) + "\n";
        for (int32_t k = 1; k <= channels; ++k) {
            text += "DM_LogicalChan=" + std::to_string(k) + "\n";
            if (!c.rates[size_t(k - 1)].empty())
                text += "DM_SampleRate=" + c.rates[size_t(k - 1)] + "\n";
        }
        text += "DM_Start=\n";
        for (int i = 0; i < 10; ++i)
            for (int32_t k = 0; k < channels; ++k)
                text += std::to_string(i) + (k + 1 < channels ? "\t" : "\n");
        // A file name of its own: the same words are told once in a run.
        std::string file = path((std::string("rate ") + c.name + ".txt").c_str());
        std::ofstream(file, std::ios::binary) << text;
        kernel.clearMessages();
        AddedFile added;
        addFile(root, file, added);
        ASSERT_EQ(added.channels.size(), size_t(channels)) << c.name;
        for (size_t k = 0; k < added.channels.size(); ++k)
            EXPECT_FLOAT_EQ(float(real(added.channels[k], "SampleRate")), float(c.read[k]))
                << c.name;
        int32_t warnings = 0;
        for (const std::string& m : kernel.messages()) {
            if (m.find("sample rate") == std::string::npos)
                continue;
            ++warnings;
            EXPECT_NE(m.find("Type=ERROR"), std::string::npos) << m;
            EXPECT_NE(m.find(file), std::string::npos) << m;
            for (const std::string& part : c.told)
                EXPECT_NE(m.find(part), std::string::npos) << c.name << ": " << m;
        }
        EXPECT_EQ(warnings, c.told.empty() ? 0 : 1) << c.name;
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new KernelEnvironment);
    return RUN_ALL_TESTS();
}
