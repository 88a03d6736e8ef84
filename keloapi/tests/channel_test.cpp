// Channels through the whole stack, as the program and the engines use them:
// keloapi's channel exports, the kernel's channel layer, VeskTranslator and
// AsciiTranslator.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "bridge.h"
#include "kernel_fixture.h"
#include "output_hash.h"

using namespace keloapi_test;

namespace {

// Gives each test its own folder and checks afterwards that the handle and object counts are back
// where they started. Channels a test creates are its own to delete, while lists made by addFile
// are deleted here.
class Channels : public ::testing::Test {
  protected:
    void SetUp() override {
        root = KernelEnvironment::root();
        // The process number keeps test processes that run at the same time out of each other's
        // files.
        folder = std::filesystem::temp_directory_path() /
                 ("keloapi-channels-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // The baselines are taken after the root object has been fetched, so that it does not
        // count as a leak.
        startObjects = liveObjects();
        startHandles = keloapiLiveHandleCount();
    }
    void TearDown() override {
        // Finishing the output files lets their objects go too.
        for (auto& list : lists)
            keloObjectDelete(list);
        // The order matters: the lists have been deleted, now the output files are closed, and
        // only then is the folder removed. The counts come last because open output files still
        // hold objects.
        EXPECT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
        std::filesystem::remove_all(folder);
        EXPECT_EQ(keloapiLiveHandleCount(), startHandles) << "owned handles leaked";
        EXPECT_EQ(liveObjects(), startObjects) << "kernel objects leaked";
    }
    std::string path(const char* name) { return (folder / name).string(); }

    // The handle is borrowed from the channel, so callers do not delete it and must not use it
    // once the channel is gone.
    KeloHandle dimension(KeloHandle channel, int32_t index) {
        KeloHandle d = 0;
        EXPECT_EQ(keloObjectGetObject(channel, "Dimensions", nullptr, index, &d), 1);
        return d;
    }
    // The default index of -1 is for values that are not lists. The buffer holds 511 characters
    // and a longer text would be cut without failing, so this suits short values.
    std::string text(KeloHandle h, const char* name, int32_t index = -1) {
        char buffer[512] = {};
        EXPECT_EQ(keloObjectGetString(h, name, nullptr, index, buffer, sizeof buffer), 1) << name;
        return buffer;
    }
    int32_t number(KeloHandle h, const char* name, int32_t index = -1) {
        // An unlikely start value makes a failed read visible in the caller's comparison too.
        int32_t value = -12345;
        EXPECT_EQ(keloObjectGetLong(h, name, nullptr, index, &value), 1) << name;
        return value;
    }
    double real(KeloHandle h, const char* name, int32_t index = -1) {
        double value = -12345;
        EXPECT_EQ(keloObjectGetDouble(h, name, nullptr, index, &value), 1) << name;
        return value;
    }
    // The channels of a file, as ChannelsCollection.AddFile reads them (borrowed).
    std::vector<KeloHandle> addFile(const std::string& file) {
        // The list is remembered in the fixture and not deleted here, because the channel handles
        // returned are borrowed and depend on it until TearDown.
        KeloHandle list = keloObjectNew(root, "KELO::ChannelsList");
        lists.push_back(list);
        EXPECT_EQ(keloObjectSetCString(list, "FileToAdd", nullptr, -1, file.c_str()), 1);
        EXPECT_EQ(keloObjectCallSub(list, "AddFile"), 1) << file;
        int32_t count = 0;
        // For a collection GetSize answers the number of elements, which bounds the indices read
        // below.
        EXPECT_EQ(keloObjectGetSize(list, "Channels", nullptr, -1, &count), 1);
        std::vector<KeloHandle> channels;
        for (int32_t i = 0; i < count; ++i) {
            KeloHandle c = 0;
            EXPECT_EQ(keloObjectGetObject(list, "Channels", nullptr, i, &c), 1);
            channels.push_back(c);
        }
        return channels;
    }
    // Returns an owned handle. The test must delete it, both for the leak check and before it
    // reads the file back.
    KeloHandle newChannel(const char* mode, int32_t dims, const char* name) {
        KeloHandle c = keloChannelCreate(root, mode, dims);
        EXPECT_NE(c, 0u);
        EXPECT_EQ(keloObjectSetCString(c, "ChanName", nullptr, -1, name), 1);
        return c;
    }

    KeloHandle root = 0;
    std::filesystem::path folder;
    std::vector<KeloHandle> lists;
    long startObjects = 0;
    int32_t startHandles = 0;
};

// Each value is the running sum of the steps so far. The seed makes runs repeatable with one
// standard library; another may draw different steps, which does no harm because tests compare
// with the array itself.
std::vector<float> randomWalk(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> step(0, 1);
    std::vector<float> values(n);
    float x = 0;
    for (auto& v : values)
        v = x += step(random);
    return values;
}

// Writes one channel in blocks and a second by appending, then opens the file and compares both
// the descriptions and the data.
TEST_F(Channels, WrittenBlocksReadBackEqualWithTheirDescription) {
    const std::size_t n = 10'000'000;
    // The block size does not divide the number of points: 152 full blocks cover 9,961,472 values
    // and the last one holds 38,528, so a partial block is tested too.
    const int32_t block = 65536;
    std::vector<float> first = randomWalk(n, 1);
    std::string file = path("walk.quf");

    KeloHandle a = newChannel("TIMHIS", 2, "Strain, gauge 1");
    EXPECT_EQ(keloObjectSetDouble(a, "SampleRate", nullptr, -1, 2048), 1);
    EXPECT_EQ(keloObjectSetCString(dimension(a, 0), "AxisUnits", nullptr, -1, "s"), 1);
    EXPECT_EQ(keloObjectSetCString(dimension(a, 1), "AxisUnits", nullptr, -1, "ue"), 1);
    EXPECT_EQ(keloObjectSetCString(dimension(a, 1), "AxisLabel", nullptr, -1, "Strain"), 1);
    KeloHandle keywords = 0;
    ASSERT_EQ(keloObjectGetObject(a, "AllChannelKeywords", nullptr, -1, &keywords), 1);
    EXPECT_EQ(keloObjectSetCString(keywords, "PreferredPlot1", nullptr, -1, "SINGLE"), 1);
    ASSERT_EQ(keloChannelWriteHeader(a, file.c_str(), "WRITE"), 1);
    for (std::size_t at = 0; at < n; at += block) {
        int32_t count = int32_t(std::min<std::size_t>(block, n - at));
        // The write answers the number of values it took, so a short write stops the test at its
        // offset.
        ASSERT_EQ(keloChannelSetDataFloat(a, count, first.data() + at), count) << at;
    }
    // The first channel is released before the file is opened again for appending. The borrowed
    // dimension and keyword handles are not used after this, and keywords is fetched anew from the
    // channel read back.
    keloObjectDelete(a);

    // A second channel appended after the first one's object is gone, in doubles.
    std::vector<double> second(1001);
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = std::sin(0.01 * double(i));
    KeloHandle b = newChannel("TIMHIS", 2, "Sine");
    EXPECT_EQ(keloObjectSetDouble(b, "SampleRate", nullptr, -1, 100), 1);
    EXPECT_EQ(keloObjectSetDouble(b, "BaseTime", nullptr, -1, 1.5), 1);
    // APPEND keeps the channel already in the file, while the WRITE used for the first one starts
    // a new file.
    ASSERT_EQ(keloChannelWriteHeader(b, file.c_str(), "APPEND"), 1);
    ASSERT_EQ(keloChannelSetDataDouble(b, int32_t(second.size()), second.data()),
              int32_t(second.size()));
    keloObjectDelete(b);

    std::vector<KeloHandle> channels = addFile(file);
    ASSERT_EQ(channels.size(), 2u);
    KeloHandle c = channels[0];
    EXPECT_EQ(text(c, "ChanName"), "Strain, gauge 1");
    EXPECT_EQ(text(c, "ChanType"), "SEQUENTIAL");
    EXPECT_EQ(text(c, "DataModeType"), "TIMHIS");
    EXPECT_EQ(number(c, "NumPoints"), int32_t(n));
    EXPECT_EQ(number(c, "NumDims"), 2);
    // Read from the first channel, this shows that the one appended later is counted as well.
    EXPECT_EQ(number(c, "NumChans"), 2);
    EXPECT_EQ(real(c, "SampleRate"), 2048);
    EXPECT_EQ(text(dimension(c, 1), "AxisUnits"), "ue");
    EXPECT_EQ(text(dimension(c, 1), "AxisLabel"), "Strain");
    EXPECT_EQ(text(c, "FileName"), "walk.quf");
    ASSERT_EQ(keloObjectGetObject(c, "AllChannelKeywords", nullptr, -1, &keywords), 1);
    EXPECT_EQ(text(keywords, "PreferredPlot1"), "SINGLE");

    std::vector<float> back(block);
    ASSERT_EQ(keloChannelDataSeek(c, 0, "POSITION_ABSOLUTE"), 1);
    std::size_t at = 0;
    // Advances by what was really delivered, as the last read is shorter than a block, and ends
    // when a read gives 0 or less.
    for (int32_t got; (got = keloChannelGetDataFloat(c, block, back.data())) > 0; at += got) {
        // Checked before the comparison below, which would otherwise run past the end of the
        // source array if too many values came back.
        ASSERT_LE(at + got, n);
        ASSERT_TRUE(std::equal(back.begin(), back.begin() + got, first.begin() + at)) << at;
    }
    EXPECT_EQ(at, n);

    KeloHandle s = channels[1];
    EXPECT_EQ(text(s, "ChanName"), "Sine");
    EXPECT_EQ(real(s, "BaseTime"), 1.5);
    std::vector<double> sine(second.size());
    ASSERT_EQ(keloChannelDataSeek(s, 0, "POSITION_ABSOLUTE"), 1);
    ASSERT_EQ(keloChannelGetDataDouble(s, int32_t(sine.size()), sine.data()),
              int32_t(second.size()));
    // The sine values were handed over as doubles but are kept in single precision. Rounding the
    // source to float and back gives the exact value to expect, so no tolerance is needed.
    for (std::size_t i = 0; i < sine.size(); ++i)
        EXPECT_EQ(sine[i], double(float(second[i]))) << "stored as floats: " << i;

    // Seeking outside the channel is refused; reading at the end gives nothing.
    captureStdout([&] { EXPECT_EQ(keloChannelDataSeek(s, 5000, "POSITION_ABSOLUTE"), 0); });
    // Position 1001 is one past the last value and is a valid place to seek to, unlike 5000 above.
    ASSERT_EQ(keloChannelDataSeek(s, int32_t(second.size()), "POSITION_ABSOLUTE"), 1);
    EXPECT_EQ(keloChannelGetDataDouble(s, 10, sine.data()), 0);
}

// A translator keeps the caller it was opened with and reports the progress of
// later scans (maximum and minimum, fast plots) to it: the handle must stay
// valid exactly as long as the file is open.
TEST_F(Channels, TheTranslatorsCallerLivesAsLongAsTheOpenFile) {
    std::string file = path("caller.quf");
    KeloHandle c = newChannel("TIMHIS", 2, "Ramp");
    ASSERT_EQ(keloChannelWriteHeader(c, file.c_str(), "WRITE"), 1);
    std::vector<float> ramp = {1, 2, 3, 4};
    ASSERT_EQ(keloChannelSetDataFloat(c, 4, ramp.data()), 4);
    keloObjectDelete(c);
    // Closes the finished output so that the script below opens a complete file.
    ASSERT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);

    // The script opens the file with the root as caller, asks the file for its caller handle and
    // checks that the handle leads back to the same root object. It then lets go of the file and
    // looks the handle up again; its last expression is the result.
    std::string code = "use Scalar::Util qw(refaddr);"
                       "my $root = KeloApi::HandleObject(" +
                       std::to_string(root) +
                       ");"
                       "my $file = KELO::DataFile->open_for_reading($root, '" +
                       file +
                       "');"
                       "my $h = $file->_caller_handle($root);"
                       "my $open = KeloApi::HandleObject($h);"
                       "my $lives = ($open && refaddr($open) == refaddr($root)) ? 1 : 0;"
                       "undef $open; undef $file;"
                       "$lives * 10 + (defined KeloApi::HandleObject($h) ? 0 : 1)";
    // Both checks share one number: 1 * 10 + 1 = 11. A result of 10 would mean the handle outlived
    // the file, and 1 that it was not valid while the file was open.
    EXPECT_EQ(evalLong(code), 11) << "10: valid while open; 1: stale once the file is gone";
}

// Reads go straight into the caller's array; a block whose bytes cannot be
// counted in 32 bits is refused before anything is written there.
TEST_F(Channels, AReadIntoTheCallersArrayRefusesAnOversizedBlock) {
    std::string file = path("small.quf");
    KeloHandle c = newChannel("TIMHIS", 2, "Four");
    ASSERT_EQ(keloChannelWriteHeader(c, file.c_str(), "WRITE"), 1);
    std::vector<float> four = {1, 2, 3, 4};
    ASSERT_EQ(keloChannelSetDataFloat(c, 4, four.data()), 4);
    keloObjectDelete(c);

    // at(0) throws when no channel was found, which fails the test instead of reading outside the
    // vector.
    KeloHandle read = addFile(file).at(0);
    std::vector<double> buffer(8, -7.0);
    // As doubles, 300,000,000 values take 2,400,000,000 bytes, above the 2,147,483,647 that a
    // signed 32-bit count can hold. The buffer has room for only 8.
    EXPECT_EQ(keloChannelGetDataDouble(read, 300'000'000, buffer.data()), 0);
    EXPECT_EQ(buffer, std::vector<double>(8, -7.0)) << "nothing written on a refusal";
    // An ordinary request for more than the channel holds is not refused; it delivers the four
    // values there are.
    EXPECT_EQ(keloChannelGetDataDouble(read, 8, buffer.data()), 4);
    EXPECT_EQ(std::vector<double>(buffer.begin(), buffer.begin() + 4),
              (std::vector<double>{1, 2, 3, 4}));
}

// Stores a pure histogram and a histogram with a sequence in one file, then reads the bins both
// one after another and by address.
TEST_F(Channels, HistogramBinsAndARainflowResidueRoundTrip) {
    std::string file = path("matrix.quf");
    const int bins = 4;
    // Describes the first dims dimensions alike. Indices run from 0 to 5 for four bins, so there
    // is one entry below and one above them. Bin 1 covers 0 to 10, bin 2 covers 10 to 20, and
    // index 0 covers -10 to 0.
    auto describeBins = [&](KeloHandle c, int dims) {
        for (int d = 0; d < dims; ++d) {
            KeloHandle dim = dimension(c, d);
            EXPECT_EQ(keloObjectSetLong(dim, "NumBins", nullptr, -1, bins), 1);
            for (int b = 0; b <= bins + 1; ++b) {
                EXPECT_EQ(keloObjectSetDouble(dim, "LowerBinLimits", nullptr, b, 10.0 * (b - 1)),
                          1);
                EXPECT_EQ(keloObjectSetDouble(dim, "UpperBinLimits", nullptr, b, 10.0 * b), 1);
            }
        }
    };
    // The filled bins are not symmetric: {2, 3} has a count and {3, 2} has none, so swapped
    // dimensions would be noticed. The 1.5 checks that a count need not be whole.
    std::map<std::pair<int32_t, int32_t>, double> counts = {
        {{1, 1}, 3}, {{1, 4}, 1.5}, {{2, 3}, 7}, {{4, 2}, 2}};

    KeloHandle matrix = newChannel("PVMATR", 3, "Matrix");
    describeBins(matrix, 2);
    EXPECT_EQ(text(matrix, "ChanType"), "HISTOGRAM");
    ASSERT_EQ(keloChannelWriteHeader(matrix, file.c_str(), "WRITE"), 1);
    for (auto& [bin, value] : counts) {
        int32_t address[2] = {bin.first, bin.second};
        ASSERT_EQ(keloChannelSetBinValue(matrix, value, address, 2), 1);
    }
    keloObjectDelete(matrix);

    KeloHandle rainflow = newChannel("RANFLW", 3, "Rainflow");
    // Only the first two of the three dimensions carry bins, matching the two numbers in a bin
    // address.
    describeBins(rainflow, 2);
    EXPECT_EQ(text(rainflow, "ChanType"), "HISTANDSEQ");
    ASSERT_EQ(keloChannelWriteHeader(rainflow, file.c_str(), "APPEND"), 1);
    int32_t one[2] = {2, 2};
    ASSERT_EQ(keloChannelSetBinValue(rainflow, 5, one, 2), 1);
    const float residue[] = {0, 10, 1, 9};
    // This channel takes both kinds of data: the bin value above and this sequence of four points.
    ASSERT_EQ(keloChannelSetDataFloat(rainflow, 4, residue), 4);
    keloObjectDelete(rainflow);

    std::vector<KeloHandle> channels = addFile(file);
    ASSERT_EQ(channels.size(), 2u);
    KeloHandle m = channels[0];
    EXPECT_EQ(text(m, "DataModeType"), "PVMATR");
    EXPECT_EQ(number(dimension(m, 0), "NumBins"), bins);
    EXPECT_EQ(real(dimension(m, 1), "UpperBinLimits", 2), 20.0);
    // Halfway between the limits 10 and 20 set for bin 2. The test never set the middle itself.
    EXPECT_EQ(real(dimension(m, 1), "MiddleBinLimits", 2), 15.0);

    std::map<std::pair<int32_t, int32_t>, double> read;
    double value = 0;
    int32_t address[2] = {};
    // The guard ends the loop after 100 bins if the iteration should fail to finish. Adding
    // instead of assigning makes a bin that is delivered twice show up as a wrong count.
    for (int guard = 0; keloChannelGetNextBinValue(m, &value, address, 2) == 1 && guard < 100;
         ++guard)
        read[{address[0], address[1]}] += value;
    // Equality of the whole maps also means that empty bins are not delivered, as they would add
    // entries.
    EXPECT_EQ(read, counts);
    int32_t bin[2] = {2, 3};
    ASSERT_EQ(keloChannelGetBinValue(m, &value, bin, 2), 1);
    EXPECT_EQ(value, 7);

    KeloHandle r = channels[1];
    EXPECT_EQ(text(r, "ChanType"), "HISTANDSEQ");
    float back[8] = {};
    // Reading bins by address and reading the sequence go through separate calls, so the sequence
    // is placed at its start explicitly.
    ASSERT_EQ(keloChannelDataSeek(r, 0, "POSITION_ABSOLUTE"), 1);
    ASSERT_EQ(keloChannelGetDataFloat(r, 8, back), 4);
    EXPECT_TRUE(std::equal(residue, residue + 4, back));
    ASSERT_EQ(keloChannelGetBinValue(r, &value, one, 2), 1);
    EXPECT_EQ(value, 5);
}

// A text file whose data mode holds a time-stamp channel beside two value
// channels, as the program opens it: the kernel asks each channel's extremes,
// which must leave every channel its points and values.
TEST_F(Channels, ATextFileWithTimeStampsOpensWithAllItsPoints) {
    std::string file = path("stamped.txt");
    std::string text = "DM_NumLogChans=3\r\nDM_NumDataModes=1\r\n";
    // Writes one header section per channel. Only the first is a time-stamp channel, and it is the
    // one with three dimensions; the other two have two. All share data mode 1, so each data row
    // below holds one column for each channel.
    for (int c = 1; c <= 3; ++c)
        text += "\r\nDM_LogicalChan=" + std::to_string(c) + "\r\nDM_ChanType=SEQUENTIAL\r\n" +
                (c == 1 ? "DM_NumberType=UTC_TIME\r\nDM_NumDims=3" : "DM_NumDims=2") +
                "\r\nDM_DataMode=1\r\nDM_DataModeType=TIMHIS\r\n";
    text += "\r\nDM_Start=\r\n"
            "2023-11-14T22:13:20.7500000\t1.5\t-3\r\n"
            "2023-11-14T22:13:21.0000000\t4.25\t-1\r\n"
            "2023-11-14T22:13:22.5000000\t-2\t7\r\n";
    // Opened in binary so that the carriage returns and line feeds reach the file exactly as
    // built. If the file cannot be opened, the checks after addFile fail.
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    std::vector<KeloHandle> channels = addFile(file);
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(number(channels[0], "NumPoints"), 3);
    const std::vector<double> values[2] = {{1.5, 4.25, -2}, {-3, -1, 7}};
    for (int k = 0; k < 2; ++k) {
        // The value arrays skip the time-stamp channel, so k = 0 belongs to channels[1].
        KeloHandle c = channels[size_t(k) + 1];
        EXPECT_EQ(number(c, "NumPoints"), 3) << k;
        // For the first value channel the extremes are 4.25 and -2, for the second 7 and -3. They
        // are asked for before the points are read, so a scan that damaged the data would show
        // below.
        EXPECT_EQ(real(dimension(c, 1), "MaxValue"),
                  *std::max_element(values[k].begin(), values[k].end()));
        EXPECT_EQ(real(dimension(c, 1), "MinValue"),
                  *std::min_element(values[k].begin(), values[k].end()));
        // Eight places for three points: the result must be 3, and only those three are compared.
        std::vector<double> back(8, -7.0);
        ASSERT_EQ(keloChannelDataSeek(c, 0, "POSITION_ABSOLUTE"), 1);
        ASSERT_EQ(keloChannelGetDataDouble(c, 8, back.data()), 3) << k;
        EXPECT_EQ(std::vector<double>(back.begin(), back.begin() + 3), values[k]);
    }
}

// A burst channel: two bursts at their own start times.
class BurstChannel : public Channels {
  protected:
    // Writes the first split values as a burst starting at 100 and the rest as one starting at
    // 500, at 10 samples a second. Each burst is announced with its length before its data. A
    // failed assertion here leaves only this helper, so the calling test goes on.
    void writeBursts(const std::string& file, const std::vector<float>& values, int32_t split) {
        KeloHandle c = newChannel("BRSHIS", 2, "Bursts");
        EXPECT_EQ(keloObjectSetDouble(c, "SampleRate", nullptr, -1, 10), 1);
        ASSERT_EQ(keloChannelWriteHeader(c, file.c_str(), "WRITE"), 1);
        ASSERT_NE(keloChannelAddBurst(c, 100.0, split, 2), 0);
        ASSERT_EQ(keloChannelSetDataFloat(c, split, values.data()), split);
        int32_t rest = int32_t(values.size()) - split;
        ASSERT_NE(keloChannelAddBurst(c, 500.0, rest, 0), 0);
        ASSERT_EQ(keloChannelSetDataFloat(c, rest, values.data() + split), rest);
        keloObjectDelete(c);
    }
};

// Uses 50 values split into 30 and 20, so the second burst covers scans 30 to 49. The times
// between the bursts belong to no scan.
TEST_F(BurstChannel, ScansAndTimesConvertWithinTheirBurst) {
    std::string file = path("bursts.quf");
    std::vector<float> values(50);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = float(i);
    writeBursts(file, values, 30);
    std::vector<KeloHandle> channels = addFile(file);
    ASSERT_EQ(channels.size(), 1u);
    KeloHandle c = channels[0];
    EXPECT_EQ(number(c, "NumBursts"), 2);
    // Burst start times are kept on the sample grid of a float interval.
    EXPECT_NEAR(real(c, "BurstBase", 1), 500.0, 1e-4);
    EXPECT_EQ(number(c, "BurstPoints", 0), 30);
    EXPECT_EQ(number(c, "BurstBaseScan", 1), 30);
    EXPECT_EQ(number(c, "BurstEndScan", 1), 49);

    // The first and last scan of each burst. Scan 29 lies 29 steps of 0.1 after 100, which is
    // 102.9; scan 49 is the twentieth of its burst, at 500 + 1.9.
    const int32_t scans[] = {0, 29, 30, 49};
    double times[4] = {};
    ASSERT_EQ(keloChannelScanToTime(c, 4, scans, times, "STRICT"), 1);
    EXPECT_NEAR(times[0], 100.0, 1e-4);
    EXPECT_NEAR(times[1], 102.9, 1e-4);
    EXPECT_NEAR(times[2], 500.0, 1e-4);
    EXPECT_NEAR(times[3], 501.9, 1e-4);

    // The values of both bursts, in scan order.
    std::vector<float> back(values.size());
    ASSERT_EQ(keloChannelDataSeek(c, 0, "POSITION_ABSOLUTE"), 1);
    ASSERT_EQ(keloChannelGetDataFloat(c, int32_t(back.size()), back.data()), int32_t(back.size()));
    EXPECT_EQ(back, values);

    // STRICT takes the nearest scan, UPPER the next one up and LOWER the one below: 100.04 is 0.4
    // of a step, giving 0 with STRICT and 1 with UPPER. The time 300 lies in the gap and gives 29,
    // the end of the first burst. Times far outside are held at 0 and 49.
    struct Case {
        double time;
        const char* mode;
        int32_t scan;
    } cases[] = {
        {100.0, "STRICT", 0},  {100.04, "STRICT", 0},  {100.06, "STRICT", 1},
        {100.04, "UPPER", 1},  {100.06, "LOWER", 0},   {500.0, "STRICT", 30},
        {300.0, "STRICT", 29}, {-DBL_MAX, "LOWER", 0}, {DBL_MAX, "UPPER", 49},
        {501.9, "UPPER", 49},
    };
    for (const auto& k : cases) {
        // Starts at -1, which is not a valid scan, so a call that succeeds without writing is
        // noticed.
        int32_t scan = -1;
        ASSERT_EQ(keloChannelTimeToScan(c, 1, &k.time, &scan, k.mode), 1);
        EXPECT_EQ(scan, k.scan) << k.time << " " << k.mode;
    }
    captureStdout([&] {
        double t = 1;
        int32_t s = 0;
        EXPECT_EQ(keloChannelTimeToScan(c, 1, &t, &s, "NEAREST"), 0) << "unknown mode";
    });
    // n = 0 moves nothing and succeeds.
    EXPECT_EQ(keloChannelScanToTime(c, 0, nullptr, nullptr, "STRICT"), 1);
}

// The reference: the same chunking, straight over the array.
std::vector<double> bruteForceFastPlot(const std::vector<float>& values,
                                       const std::vector<std::pair<double, int32_t>>& bursts,
                                       double increment, int32_t numPairs, double& minimum,
                                       double& maximum) {
    // Holds four numbers for each chunk, time and maximum followed by time and minimum, and a
    // closing pair after each burst.
    std::vector<double> out;
    minimum = DBL_MAX;
    maximum = -DBL_MAX;
    int32_t total = int32_t(values.size());
    int32_t scan = 0;
    for (auto [base, points] : bursts) {
        int64_t remaining = points;
        // Each burst gets its share of the pairs, rounded down but at least one. With 50 points
        // and 7 pairs, a burst of 30 gets int(4.2) = 4 chunks and one of 20 gets int(2.8) = 2.
        int64_t chunks = std::max<int64_t>(1, int64_t(double(remaining) / total * numPairs));
        double time = base;
        while (remaining > 0) {
            // Dividing what is left by the chunks left spreads the remainder: 30 points in 4
            // chunks give lengths 7, 7, 8, 8. The last chunk divides by 1 and takes the rest, so
            // the count never reaches 0 while points remain.
            int64_t length = remaining / chunks--;
            // With more chunks than points the division gives 0. The count is then set to the
            // points left, so that each further chunk is one point long.
            if (length < 1) {
                chunks = remaining;
                continue;
            }
            auto first = values.begin() + scan;
            auto [lo, hi] = std::minmax_element(first, first + length);
            out.insert(out.end(), {time, double(*hi), time, double(*lo)});
            minimum = std::min(minimum, double(*lo));
            maximum = std::max(maximum, double(*hi));
            // The time is built up by repeated addition and not computed from the scan number. The
            // results are compared exactly, so the rounding of these sums is part of what is
            // expected.
            time += double(length) * increment;
            scan += int32_t(length);
            remaining -= length;
        }
        // A fixed pair marks the end of a burst in the plot data.
        out.insert(out.end(), {99999999999.9, 99999999999.9});
    }
    return out;
}

TEST_F(BurstChannel, FastPlotEqualsABruteForceReduction) {
    // The split is one above a round number, so the points do not divide evenly into chunks.
    const int32_t n = 10'000'000, split = 6'000'001;
    std::vector<float> values = randomWalk(std::size_t(n), 7);
    std::string file = path("fastplot.quf");
    writeBursts(file, values, split);
    KeloHandle c = addFile(file).at(0);

    for (int32_t pairs : {1, 7, 2000}) {
        // Room for 4 numbers in each pair and 2 closing numbers for each of the two bursts. The 2
        // added to pairs is needed when each burst gets its minimum of one chunk: for pairs = 1
        // the output is 12 numbers and the capacity 16.
        int32_t capacity = 4 * (pairs + 2) + 4;
        std::vector<double> out(std::size_t(capacity), -1);
        int32_t count = 0, minIndex = -1, maxIndex = -1;
        double minimum = 0, maximum = 0;
        ASSERT_EQ(keloUtilsGetFPMinMax(root, c, 1, pairs, out.data(), capacity, &count, &minimum,
                                       &maximum, &minIndex, &maxIndex),
                  1)
            << pairs;
        double refMin = 0, refMax = 0;
        // The burst start times as the file keeps them (on the sample grid).
        std::vector<double> expected = bruteForceFastPlot(
            values, {{real(c, "BurstBase", 0), split}, {real(c, "BurstBase", 1), n - split}},
            real(c, "SampleInc"), pairs, refMin, refMax);
        // Cuts the buffer down to what was reported as written, so that a wrong count fails the
        // size comparison first.
        out.resize(std::size_t(count));
        ASSERT_EQ(out.size(), expected.size()) << pairs;
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i], expected[i]) << pairs << " element " << i;
        EXPECT_EQ(minimum, refMin);
        EXPECT_EQ(maximum, refMax);
        // The index is checked through the value it leads to, since the same extreme may occur at
        // more than one scan. Converting back to float loses nothing, as the reference took its
        // extremes from floats.
        EXPECT_EQ(values[std::size_t(minIndex)], float(refMin));
        EXPECT_EQ(values[std::size_t(maxIndex)], float(refMax));
    }

    // Too small a plot buffer is refused, not overrun.
    std::vector<double> small(10, -1);
    int32_t count = 0, minIndex = 0, maxIndex = 0;
    double minimum = 0, maximum = 0;
    // This refusal is looked for on standard error, whereas the bridge's own messages go to
    // standard output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(keloUtilsGetFPMinMax(root, c, 1, 2000, small.data(), 8, &count, &minimum, &maximum,
                                   &minIndex, &maxIndex),
              0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("too small"), std::string::npos);
    EXPECT_EQ(small[8], -1);
}

} // namespace

namespace {

// Histories whose extremes are ties, plateaus and zeros of both signs, where a
// reduction that takes values in another order could pick another index or
// another sign of zero than the one the plot has always shown.
std::vector<std::vector<float>> fastPlotCorpus() {
    // The numbers come straight from the generator by remainder and not through a distribution,
    // because the standard fixes this generator's sequence but not the algorithms of the
    // distributions. The expected hash depends on getting the same values.
    std::mt19937 random(11);
    // Gives whole numbers from -span to span: with span 2 the remainder of 5 is 0 to 4, and
    // subtracting 2 makes it -2 to 2.
    auto draw = [&](int span) { return int(random() % uint32_t(2 * span + 1)) - span; };
    std::vector<std::vector<float>> corpus;
    std::vector<float> grid(300'007);
    float x = 0;
    // Steps are multiples of 0.5, which a float holds exactly here, so equal heights are truly
    // equal and ties occur.
    for (auto& v : grid)
        v = x += 0.5f * float(draw(2)); // a coarse grid: the same extreme many times
    corpus.push_back(grid);
    std::vector<float> zeros(70'001);
    for (auto& v : zeros) {
        // With k from -3 to 3, only 0 gives a positive zero; 1 and the negative numbers give a
        // negative zero, while 2 and 3 give 0.001 and 0.002. The minimum is therefore a tie
        // between zeros of both signs.
        int k = draw(3);
        v = k == 0 ? 0.0f : k == 1 ? -0.0f : k < 0 ? -0.0f : float(k - 1) * 1e-3f;
    }
    corpus.push_back(zeros);
    std::vector<float> signs(50'000);
    // Runs of 977 values take turns: positive zeros, negative zeros, then a pattern from -2 to 2.
    // The plateaus are long enough to fill whole chunks when many pairs are asked for.
    for (std::size_t i = 0; i < signs.size(); ++i)
        signs[i] = (i / 977) % 3 == 0 ? 0.0f : (i / 977) % 3 == 1 ? -0.0f : float(i % 5) - 2.0f;
    corpus.push_back(signs);
    corpus.push_back(std::vector<float>(40'000, -0.0f));
    // So short that most pair counts in the test exceed the number of points, which leads to
    // chunks of a single point.
    corpus.push_back({3.0f, -1.0f, 3.0f, -1.0f, 0.0f, -0.0f, 7.0f});
    return corpus;
}

// Compares through a hash because EXPECT_EQ treats 0.0 and -0.0 as equal and would let a changed
// sign pass.
TEST_F(BurstChannel, FastPlotOutputsKeepTheirBits) {
    tztest::OutputHash hash;
    int index = 0;
    for (const std::vector<float>& values : fastPlotCorpus()) {
        int32_t n = int32_t(values.size());
        // Each history gets a file of its own, as the lists opened for earlier ones stay alive
        // until TearDown.
        std::string file = path(("corpus" + std::to_string(index++) + ".quf").c_str());
        // The short history is split after 4 of its 7 values, and the longer ones just past a
        // third, so both bursts hold data in each case.
        writeBursts(file, values, n > 10 ? n / 3 + 1 : 4);
        KeloHandle c = addFile(file).at(0);
        for (int32_t pairs : {1, 3, 7, 64, 2000}) {
            int32_t capacity = 4 * (pairs + 2) + 4;
            std::vector<double> out(std::size_t(capacity), -1);
            int32_t count = 0, minIndex = -1, maxIndex = -1;
            double minimum = 0, maximum = 0;
            ASSERT_EQ(keloUtilsGetFPMinMax(root, c, 1, pairs, out.data(), capacity, &count,
                                           &minimum, &maximum, &minIndex, &maxIndex),
                      1);
            // The unused tail is cut off before hashing; otherwise the filler and the capacity
            // formula would enter the result.
            out.resize(std::size_t(count));
            hash.add(out);
            hash.add(minimum);
            hash.add(maximum);
            hash.add(minIndex);
            hash.add(maxIndex);
        }
    }
    // The number stands for the whole sequence of additions. Changing the corpus, the list of pair
    // counts or the order of the add calls changes it even when the plot outputs are the same.
    EXPECT_EQ(hash.value(), 6839062992196335157ull);
}

} // namespace
