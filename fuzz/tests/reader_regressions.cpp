// Files that once broke a reader, each checked for the answer a user must get.
#include "quv/quv.h"
#include "quv/quv_writer.h"
#include "replay_support.h"

#include "basic/engine.h"
#include "keloapi.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

using replay::driver;
using replay::reader;

// Opens bytes as a file of that reader; the handle, or -1.
TranslatorHandle open(const std::string& name, const std::string& bytes,
                      const std::string& fileName = "") {
    const replay::Reader& r = reader(name);
    std::string path =
        fuzzing::scratchFolder() + "/" + (fileName.empty() ? "regression" + r.extension : fileName);
    fuzzing::writeFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return REPLAY_CALL(name, OpenDataFile, fuzzing::fuzzKernelCaller(), path.c_str(),
                       int32_t(path.size()), 0);
}

void close(const std::string& name, TranslatorHandle h) {
    REPLAY_CALL(name, CloseDataFile, h, 0);
}

std::string keyword(const std::string& name, TranslatorHandle h, const char* key, bool general) {
    char buffer[256] = {};
    if (general)
        REPLAY_CALL(name, GetKeyWordGeneral, h, key, buffer, int32_t(sizeof buffer));
    else
        REPLAY_CALL(name, GetKeyWord, h, key, buffer, int32_t(sizeof buffer));
    return buffer;
}

bool unreached(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits == 0xFFFFFFFFu;
}

TEST(AsciiRegression, AChannelCountGivenTwiceStartsTheChannelsOver) {
    // The keys after the second NCHAN once went to a channel already freed.
    std::string file = "NCHAN=1\nCHNUM=1\nGAUGE=old\nNCHAN=1\nGAUGE=new\nCHNUM=1\n"
                       "UNITS=kN\nSTART=\n1\n2\n3\n";
    TranslatorHandle h = open("ascii", file);
    ASSERT_NE(h, -1);
    EXPECT_EQ(REPLAY_CALL("ascii", GetNumberOfChannels, h), 1);
    EXPECT_EQ(keyword("ascii", h, "GAUGE", true), "new");
    ASSERT_EQ(REPLAY_CALL("ascii", SetCurrentLogicalChannel, h, 1), 1);
    char units[64] = {};
    ASSERT_EQ(REPLAY_CALL("ascii", GetUnits, h, 2, units, 64), 1);
    EXPECT_STREQ(units, "kN");
    close("ascii", h);
}

// A Tolva time history of 300 values (i / 4 - 10) at 100 per second from 0.5 s.
std::string tolvaFromHalfASecond() {
    std::string bytes(4 * 512, '\0');
    auto f32 = [&](size_t at, float v) { std::memcpy(&bytes[at], &v, 4); };
    auto i16 = [&](size_t at, int16_t v) { std::memcpy(&bytes[at], &v, 2); };
    f32(0, 300);
    f32(4, 100);
    f32(8, 0.5f);
    f32(32, 250);
    f32(36, -125);
    f32(64, 2);
    i16(128, 1);
    i16(148, -2);
    i16(180, 1);
    for (int i = 0; i < 300; ++i)
        f32(size_t(512 + 4 * i), float(i) / 4 - 10);
    std::string directory(512, '\0');
    for (size_t k = 0; k < 48; ++k)
        directory.replace(10 * k, 8, "        ");
    int16_t end = -1;
    std::memcpy(&directory[504], &end, 2);
    return bytes + directory;
}

TEST(FastPlotRegression, AWindowThatStartsBeforeTheDataLeavesThosePairsUnreached) {
    // The read once started at a negative point, before the format's buffer.
    TranslatorHandle h = open("tolva", tolvaFromHalfASecond(), "plot.dac");
    ASSERT_NE(h, -1);
    ASSERT_EQ(REPLAY_CALL("tolva", SetCurrentLogicalChannel, h, 1), 1);
    ASSERT_EQ(REPLAY_CALL("tolva", GetNumberOfPoints, h), 300);
    // -0.9 .. 3.49 s: 440 points from -140, four pairs of 110.
    ASSERT_EQ(REPLAY_CALL("tolva", OpenFastPlot, h, -0.9f, 3.49f, 4), 4);
    std::vector<float> pairs(8);
    ASSERT_EQ(REPLAY_CALL("tolva", GetScaledFastPlotBuffer, h, pairs.data(), 8), 1);
    REPLAY_CALL("tolva", CloseFastPlot, h);
    // Pair 1 (-140 .. -31) lies before the data; pair 2 holds values 0 .. 79.
    EXPECT_TRUE(unreached(pairs[0]) && unreached(pairs[1]));
    EXPECT_FLOAT_EQ(pairs[2], 79.0f / 4 - 10);
    EXPECT_FLOAT_EQ(pairs[3], -10.0f);
    // A window far wider than the data, as a plot zoomed out shows it.
    ASSERT_EQ(REPLAY_CALL("tolva", OpenFastPlot, h, -1e7f, 1e7f, 50), 50);
    pairs.assign(100, 0.0f);
    ASSERT_EQ(REPLAY_CALL("tolva", GetScaledFastPlotBuffer, h, pairs.data(), 100), 1);
    close("tolva", h);
}

TEST(PositionRegression, AChannelStandingAtTheLastIntegerReadsNothing) {
    // A point one past INT32_MAX once wrapped round to a read of point INT32_MIN.
    for (const char* name : {"ascii", "rpc", "quf", "wav", "matlab", "tolva", "quv"}) {
        SCOPED_TRACE(name);
        for (const std::filesystem::path& seed : replay::corpus(name)) {
            TranslatorHandle h = open(name, replay::readFile(seed));
            if (h == -1)
                continue;
            REPLAY_CALL(name, SetCurrentLogicalChannel, h, 1);
            if (REPLAY_CALL(name, GetChannelType, h) == DM_CHANNEL_SEQUENCE &&
                REPLAY_CALL(name, PositionPointInChannel, h, INT32_MAX, 0)) {
                double value = 0;
                EXPECT_EQ(REPLAY_CALL(name, GetScaledValue, h, &value), 0) << seed;
            }
            close(name, h);
        }
    }
}

// The first RPC seed with the value of one header key replaced.
std::string rpcWith(const std::string& key, const std::string& value) {
    for (const std::filesystem::path& seed : replay::corpus("rpc")) {
        std::string bytes = replay::readFile(seed);
        if (bytes.compare(0, 6, "FORMAT") != 0)
            continue;
        for (size_t at = 0; at + 128 <= bytes.size() && at < 128 * 64; at += 128)
            if (bytes.compare(at, key.size() + 1, key + '\0') == 0) {
                std::string field = value;
                field.resize(96, '\0');
                bytes.replace(at + 32, 96, field);
                return bytes;
            }
    }
    return {};
}

TEST(RpcRegression, HeaderCountsAreBoundByTheFile) {
    // A number beyond any count once overflowed its conversion; a count of
    // frames far beyond the file once made a small file read as billions of
    // zeros. Such a count is now refused, or the points the file holds are read.
    for (const char* frames : {"1.1E71", "2E9", "-1E300", "NAN"}) {
        SCOPED_TRACE(frames);
        std::string bytes = rpcWith("FRAMES", frames);
        ASSERT_FALSE(bytes.empty());
        TranslatorHandle h = open("rpc", bytes);
        if (std::string(frames) != "2E9") {
            EXPECT_EQ(h, -1);
            continue;
        }
        ASSERT_NE(h, -1);
        REPLAY_CALL("rpc", SetCurrentLogicalChannel, h, 1);
        // Two-byte values: no point beyond the file's bytes has a value.
        double value = 0;
        int32_t beyond = int32_t(bytes.size());
        EXPECT_LT(REPLAY_CALL("rpc", GetNumberOfPoints, h), beyond / 2);
        if (REPLAY_CALL("rpc", PositionPointInChannel, h, beyond, 0)) {
            EXPECT_EQ(REPLAY_CALL("rpc", GetScaledValue, h, &value), 0);
        }
        std::vector<double> values(size_t(beyond) + 1);
        REPLAY_CALL("rpc", PositionPointInChannel, h, 0, 0);
        EXPECT_LT(REPLAY_CALL("rpc", Get8ByteScaledBuffer, h, values.data(), beyond + 1),
                  beyond + 1);
        close("rpc", h);
    }
}

TEST(QuvRegression, ADataBlockWithMoreColumnsThanBytesIsDamage) {
    // 2^31 columns in a 1-byte block once asked for 20 GB.
    std::string file = "KQUV";
    auto u32 = [&](uint32_t v) { file.append(reinterpret_cast<const char*>(&v), 4); };
    auto f64 = [&](double v) { file.append(reinterpret_cast<const char*>(&v), 8); };
    file += std::string("\x01\x00\x00\x00", 4);
    file += "GRUP";
    u32(4);
    u32(7);
    file += "DBLK";
    u32(4 + 4 + 4 + 8 + 8 + 1);
    u32(7);
    u32(1);
    u32(0x80000000u);
    f64(0);
    f64(0);
    file += '\x05';
    file += "END ";
    u32(0);
    std::string path = fuzzing::scratchFolder() + "/columns.quv";
    fuzzing::writeFile(path, reinterpret_cast<const uint8_t*>(file.data()), file.size());
    quv_handle context = quv_context_new();
    EXPECT_EQ(quv_file_open(context, path.c_str()), nullptr);
    EXPECT_NE(std::string(quv_context_last_error(context))
                  .find("a data block has more columns than bytes"),
              std::string::npos);
    quv_context_done(context);
}

TEST(QuvRegression, ABurstLengthBeyondAnyCountAnswersZero) {
    // A trigger index of -1e12 once made a pre-trigger length that no int32 holds.
    std::string path = fuzzing::scratchFolder() + "/burst.quv";
    {
        quv::Writer w(path);
        uint32_t test = w.test({});
        std::vector<quv::WriterDimension> three(3);
        uint32_t channel = w.channel("b", test, three, {{"core:schema", "kavro:burst"}});
        w.block(channel, 3,
                {quv::WriterColumn::linear(0, 1),
                 quv::WriterColumn::of(quv::WriterColumn::Float64, {1, 2, 3}),
                 quv::WriterColumn::of(quv::WriterColumn::Float64, {-1e12, 1 - 1e12, 2 - 1e12})});
        std::string error;
        ASSERT_TRUE(w.finish(&error)) << error;
    }
    TranslatorHandle h = REPLAY_CALL("quv", OpenDataFile, fuzzing::fuzzKernelCaller(), path.c_str(),
                                     int32_t(path.size()), 0);
    ASSERT_NE(h, -1);
    ASSERT_EQ(REPLAY_CALL("quv", SetCurrentLogicalChannel, h, 1), 1);
    ASSERT_EQ(REPLAY_CALL("quv", GetNumBursts, h), 1);
    EXPECT_EQ(REPLAY_CALL("quv", GetBurstPoints, h, 1), 3);
    EXPECT_EQ(REPLAY_CALL("quv", GetBurstPreTriggerLength, h, 1), 0);
    close("quv", h);
}

// A burst channel of blocks whose three columns are each a start and a step:
// 64 blocks of 2^24 rows, each a burst 1000 points before its trigger, in
// about 5.6 kB. With falling set, one more block whose dimension 2 falls on
// every row (2^24 bursts of one point) follows.
std::string linearBursts(bool falling) {
    std::string path = fuzzing::scratchFolder() + (falling ? "/falling.quv" : "/linear.quv");
    quv::Writer w(path);
    uint32_t test = w.test({});
    std::vector<quv::WriterDimension> three(3);
    uint32_t channel = w.channel("b", test, three, {{"core:schema", "kavro:burst"}});
    constexpr uint32_t kRows = 1u << 24;
    for (int b = 0; b < 64; ++b)
        w.block(channel, kRows,
                {quv::WriterColumn::linear(double(b) * kRows, 1), quv::WriterColumn::linear(b, 0.5),
                 quv::WriterColumn::linear(-1000, 1)});
    if (falling)
        w.block(channel, kRows,
                {quv::WriterColumn::linear(64.0 * kRows, 1), quv::WriterColumn::linear(0, 1),
                 quv::WriterColumn::linear(0, -1)});
    std::string error;
    EXPECT_TRUE(w.finish(&error)) << error;
    return path;
}

TEST(QuvRegression, ColumnsOfAStartAndAStepAreTakenWhole) {
    // A 6.2 kB file of such blocks once took half a minute and 2 GB, read row by row.
    for (bool falling : {false, true}) {
        SCOPED_TRACE(falling ? "falling" : "rising");
        std::string path = linearBursts(falling);
        TranslatorHandle h = REPLAY_CALL("quv", OpenDataFile, fuzzing::fuzzKernelCaller(),
                                         path.c_str(), int32_t(path.size()), 0);
        ASSERT_NE(h, -1);
        ASSERT_EQ(REPLAY_CALL("quv", SetCurrentLogicalChannel, h, 1), 1);
        // The falling block would be more bursts than the file has bytes: the list ends before it.
        EXPECT_EQ(REPLAY_CALL("quv", GetNumBursts, h), 64);
        EXPECT_EQ(REPLAY_CALL("quv", GetNumberOfPoints, h), 64 << 24);
        for (int32_t burst : {1, 40, 64}) {
            EXPECT_EQ(REPLAY_CALL("quv", GetBurstPoints, h, burst), 1 << 24);
            EXPECT_EQ(REPLAY_CALL("quv", GetBurstPreTriggerLength, h, burst), 1000);
        }
        // Point 10 of burst 6 holds 5 + 10 x 0.5.
        ASSERT_EQ(
            REPLAY_CALL("quv", PositionPointInChannel, h, (5 << 24) + 10, DM_POSITION_ABSOLUTE), 1);
        double values[2] = {};
        ASSERT_EQ(REPLAY_CALL("quv", Get8ByteScaledBuffer, h, values, 2), 2);
        EXPECT_EQ(values[0], 10.0);
        EXPECT_EQ(values[1], 10.5);
        close("quv", h);
    }
}

TEST(QuvRegression, PointCountsBeyondAnInt32AreTheLargestCount) {
    // A count of 3e9 or -5 once reached the kernel as a negative number of points.
    struct Case {
        const char* outputSamples; // "" for none: the count comes from the last raw index
        double lastRawIndex;
        int32_t points;
    };
    for (const Case& k : {Case{"-5", 9, 0}, Case{"99999999999", 9, INT32_MAX},
                          Case{"", 3e9, INT32_MAX}, Case{"", 9, 10}}) {
        SCOPED_TRACE(std::string(k.outputSamples) + " " + std::to_string(k.lastRawIndex));
        std::string path = fuzzing::scratchFolder() + "/count.quv";
        {
            quv::Writer w(path);
            uint32_t test = w.test({});
            quv::WriterTags tags = {{"core:schema", "kavro:sequential"}};
            if (*k.outputSamples)
                tags.push_back({"core:output_samples", k.outputSamples});
            uint32_t channel = w.channel("s", test, std::vector<quv::WriterDimension>(2), tags);
            w.block(channel, 2,
                    {quv::WriterColumn::linear(k.lastRawIndex - 1, 1),
                     quv::WriterColumn::of(quv::WriterColumn::Float64, {1, 2})});
            std::string error;
            ASSERT_TRUE(w.finish(&error)) << error;
        }
        TranslatorHandle h = REPLAY_CALL("quv", OpenDataFile, fuzzing::fuzzKernelCaller(),
                                         path.c_str(), int32_t(path.size()), 0);
        ASSERT_NE(h, -1);
        ASSERT_EQ(REPLAY_CALL("quv", SetCurrentLogicalChannel, h, 1), 1);
        EXPECT_EQ(REPLAY_CALL("quv", GetNumberOfPoints, h), k.points);
        close("quv", h);
    }
}

TEST(MdasRegression, ATimeHistoryLongerThanItsFileIsRefusedAndOneOfItsLengthReadsWhole) {
    // 1024 channels make a block of half a megabyte; each point past the end of
    // the file once read and cleared that block again (minutes for one channel).
    // The channels once also claimed every record of the ID file, so a plot of
    // the whole channel walked a billion points that are not there: such a
    // pair is refused now (it would pass zeros, or a part, for the recording),
    // and one whose ID file gives the scans the file holds reads them.
    constexpr int kChannels = 1024, kScans = 300;
    std::string id(6144, ' ');
    auto put = [](std::string& to, size_t at, const void* v, size_t n) {
        std::memcpy(&to[at], v, n);
    };
    int16_t channels = kChannels;
    uint32_t records = 1u << 30;
    float rate = 100;
    put(id, 14, &records, 4);
    put(id, 22, &rate, 4);
    put(id, 26, &channels, 2);
    id.replace(80, 26, "TIME OF RUN [12:00 1JAN90]");
    // Calibration arrays (zero counts, calibration counts, values), then the scans.
    std::string data(size_t(10 * kChannels + 2 * kChannels * kScans), '\0');
    for (int c = 0; c < kChannels; ++c) {
        int16_t counts = 1000;
        float value = 1;
        put(data, size_t(2 * kChannels + 2 * c), &counts, 2);
        put(data, size_t(4 * kChannels + 4 * c), &value, 4);
    }
    for (int scan = 0; scan < kScans; ++scan) {
        int16_t counts = int16_t(scan);
        put(data, size_t(10 * kChannels + 2 * kChannels * scan), &counts, 2);
    }
    std::string folder = fuzzing::scratchFolder();
    fuzzing::writeFile(folder + "/RUN.ID", reinterpret_cast<const uint8_t*>(id.data()), id.size());
    std::string path = folder + "/RUN.TH";
    fuzzing::writeFile(path, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    TranslatorHandle h = REPLAY_CALL("mdas", OpenDataFile, fuzzing::fuzzKernelCaller(),
                                     path.c_str(), int32_t(path.size()), 0);
    ASSERT_EQ(h, -1);
    records = kScans + 5;
    put(id, 14, &records, 4);
    fuzzing::writeFile(folder + "/RUN.ID", reinterpret_cast<const uint8_t*>(id.data()), id.size());
    h = REPLAY_CALL("mdas", OpenDataFile, fuzzing::fuzzKernelCaller(), path.c_str(),
                    int32_t(path.size()), 0);
    ASSERT_NE(h, -1);
    ASSERT_EQ(REPLAY_CALL("mdas", SetCurrentLogicalChannel, h, 1), 1);
    EXPECT_EQ(REPLAY_CALL("mdas", GetNumberOfPoints, h), kScans);
    ASSERT_EQ(REPLAY_CALL("mdas", PositionPointInChannel, h, 0, DM_POSITION_ABSOLUTE), 1);
    std::vector<double> values(1 << 16);
    EXPECT_EQ(REPLAY_CALL("mdas", Get8ByteScaledBuffer, h, values.data(), int32_t(values.size())),
              kScans);
    EXPECT_NEAR(values[kScans - 1], (kScans - 1) / 1000.0, 1e-6);
    close("mdas", h);
    std::remove(path.c_str());
}

TEST(MdasRegression, AWideRecordingClaimingHalfABillionRecordsIsRefused) {
    // A fuzzed input: 305 channels, an ID file claiming 538,987,848 records, a
    // data file of 8,455 bytes (the calibration arrays, eight whole scans and a
    // part of a ninth). Walking it once took over 5 s under the sanitizers;
    // a data file that holds fewer scans than its ID file gives is refused at
    // its open, at once.
    std::string input = replay::readFile(std::filesystem::path(TZ_FUZZ_CORPORA) / "mdas" /
                                         "regress-th-wide-file-claims-half-a-billion-records");
    ASSERT_EQ(input.size(), 14600u);
    ASSERT_EQ(input[0] % 5, 0) << "a time history";
    constexpr size_t kIdBytes = 6144;
    constexpr int kFileChannels = 305, kScans = 8;
    std::string folder = fuzzing::scratchFolder();
    fuzzing::writeFile(folder + "/WIDE.ID", reinterpret_cast<const uint8_t*>(input.data() + 1),
                       kIdBytes);
    std::string path = folder + "/WIDE.TH";
    std::string data = input.substr(1 + kIdBytes);
    ASSERT_EQ((data.size() - 10 * kFileChannels) / (2 * kFileChannels), size_t(kScans));
    fuzzing::writeFile(path, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    TranslatorHandle h = REPLAY_CALL("mdas", OpenDataFile, fuzzing::fuzzKernelCaller(),
                                     path.c_str(), int32_t(path.size()), 0);
    EXPECT_EQ(h, -1);
    std::remove(path.c_str());
}

TEST(BasicRegression, AnArrayTooLargeToHoldIsOutOfMemory) {
    // Three bounds of 2^22 once multiplied to 2^66, wrapped to an empty
    // array, and the element was written outside it; a module-level Dim of
    // 74 million Variants took 2.2 GB at load.
    for (const char* dim : {"Dim a(1 To 4194304, 1 To 4194304, 1 To 4194304) As Byte",
                            "Dim a(4 To 80000000) As Variant", "Dim a(140000000) As Double"}) {
        SCOPED_TRACE(dim);
        basic::Engine engine;
        EXPECT_FALSE(
            engine.runSource(std::string("Sub Main()\n") + dim + "\na(1, 1, 1) = 5\nEnd Sub\n"));
        ASSERT_TRUE(engine.lastError().has_value());
        EXPECT_EQ(engine.lastError()->number, 7);
    }
    basic::Engine moduleLevel;
    EXPECT_FALSE(moduleLevel.load("Dim a(4 To 80000000) As Variant\n"));
    ASSERT_TRUE(moduleLevel.lastError().has_value());
    EXPECT_EQ(moduleLevel.lastError()->number, 7);
    basic::Engine fits;
    EXPECT_TRUE(fits.runSource("Sub Main()\nDim a(1 To 1000, 1 To 1000) As Double\n"
                               "a(1000, 1000) = 5\nEnd Sub\n"));
}

// Pages of this process in memory now.
std::size_t residentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (!f || std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
        ADD_FAILURE() << "cannot read /proc/self/statm";
    if (f)
        std::fclose(f);
    return std::size_t(resident) * std::size_t(sysconf(_SC_PAGESIZE));
}

// The error a script ends with, 0 when it loads (and runs Main, when it has one).
int32_t scriptError(const std::string& source) {
    basic::Engine engine;
    bool ok = source.find("Sub Main") == std::string::npos ? engine.load(source)
                                                           : engine.runSource(source);
    return ok || !engine.lastError() ? 0 : engine.lastError()->number;
}

TEST(BasicRegression, ADimNearTheBoundCostsNothingUntilWritten) {
    // Arrays of about a GiB each (a Variant takes 48 bytes) were zero-filled element by element at the Dim:
    // seconds per line, and three of them passed any memory limit.
    const std::size_t before = residentBytes();
    basic::Engine engine;
    std::string output;
    engine.setOutput([&](const std::string& text) { output += text; });
    ASSERT_TRUE(engine.runSource("Dim a(130000000) As Double, b(22000000), c(22000000) As String\n"
                                 "Dim d(1 To 1000000000) As Byte\n"
                                 "Sub Main()\n"
                                 "a(130000000) = 2.5: c(3) = \"x\"\n"
                                 "Debug.Print a(0); a(130000000); IsEmpty(b(22000000)); "
                                 "\"[\" & c(22000000) & c(3) & \"]\"; d(1000000000)\n"
                                 "End Sub\n"));
    EXPECT_EQ(output, " 0  2.5 True[x] 0 \n");
    EXPECT_LT(residentBytes(), before + (std::size_t(256) << 20))
        << "3.4 GiB of arrays were written before the script wrote to them";
}

TEST(BasicRegression, UserTypesAndTextsAreBoundLikeArrays) {
    // Each element of a user-defined type is a value of its own: these made
    // gigabytes of them from one line, and a type of types of many fields
    // millions of objects. Texts had no bound: a constant of two Space$ asked
    // for 4 GB at load.
    struct Case {
        const char* source;
        int32_t error;
    } cases[] = {
        {"Type Pair\nx As Long\ny As Long\nEnd Type\nDim a(20000000) As Pair\n", 7},
        {"Type Block\nv(1 To 1000000) As Double\nEnd Type\nDim a(1 To 200) As Block\n", 7},
        {"Type Block\nv(1 To 1000000) As Double\nEnd Type\nType Outer\nb(1 To 200) As Block\n"
         "End Type\nDim o As Outer\n",
         7},
        {"Type Block\nv(1 To 1000000) As Double\nEnd Type\nDim a(1 To 100) As Block\n"
         "Sub Main()\na(100).v(1000000) = 1\nIf a(99).v(1000000) + a(100).v(1000000) <> 1 Then "
         "Err.Raise 5\nEnd Sub\n",
         0},
        {"Type F\nx As Long\nEnd Type\nType E\nf1 As F: f2 As F: f3 As F: f4 As F\nEnd Type\n"
         "Type D\ne1 As E: e2 As E: e3 As E: e4 As E\nEnd Type\nType C\nd1 As D: d2 As D: "
         "d3 As D: d4 As D\nEnd Type\nType B\nc1 As C: c2 As C: c3 As C: c4 As C\nEnd Type\n"
         "Type A\nb1 As B: b2 As B: b3 As B: b4 As B\nEnd Type\nType Z\na1 As A: a2 As A: "
         "a3 As A: a4 As A\nEnd Type\nType Y\nz1 As Z: z2 As Z: z3 As Z: z4 As Z\nEnd Type\n"
         "Type X\ny1 As Y: y2 As Y: y3 As Y: y4 As Y\nEnd Type\nDim v As X\n",
         7},
        {"Const s = Space$(2000000000)\n", 7},
        {"Const s = String$(268435457, \"a\")\n", 7},
        // Constants, worked out at load, hold at most 1 MiB of text each.
        {"Const a = Space$(600000)\nConst b = a & a\n", 7},
        {"Const a = Space$(600000)\nConst b = a + a\n", 7},
        {"Sub Main()\nConst a = Space$(2000000)\nEnd Sub\n", 7},
        {"Const j = Join(Array(Space$(600000), Space$(600000)), \"\")\n", 7},
        {"Const a = Space$(1000000)\nConst b = a\nConst c = a\nConst d = a\nConst e = a\n"
         "Const f = a\nConst g = a\nConst h = a\nConst i = a\nConst j = a\nConst k = a\n"
         "Const l = a\nConst m = a\nConst n = a\nConst o = a\nConst p = a\nConst q = a\n",
         7},
        {"Sub Main()\nx = Replace(Space$(100000), \" \", Space$(20000))\nEnd Sub\n", 7},
        {"Sub Main()\nOn Error Resume Next\nx = Space$(2000000000)\n"
         "If Err.Number <> 7 Then Err.Raise 5\nx = Space$(2000000) & Space$(2000000)\n"
         "If Err.Number <> 7 Or Len(x) <> 4000000 Then Err.Raise 5\nEnd Sub\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(scriptError(c.source), c.error);
    }
}

TEST(BasicRegression, ATypeThatHoldsItselfDoesNotLoad) {
    // Making its value recursed until the stack ran out.
    for (const char* source :
         {"Type T\ny As T\nEnd Type\nDim v As T\n", "Type T\ny(1) As T\nEnd Type\n",
          "Type A\nb As B\nEnd Type\nType B\nx As Long\na As A\nEnd Type\nDim v As B\n"}) {
        SCOPED_TRACE(source);
        basic::Engine engine;
        EXPECT_FALSE(engine.load(source));
        ASSERT_TRUE(engine.lastError().has_value());
        EXPECT_EQ(engine.lastError()->number, 1002);
        EXPECT_NE(engine.lastError()->description.find("cannot contain itself"), std::string::npos);
        basic::Engine asClass;
        EXPECT_FALSE(asClass.loadClassModule("C", source));
    }
    // A list of its own kind, grown with ReDim, is fine.
    EXPECT_EQ(scriptError("Type Node\nkids() As Node\nEnd Type\nDim n As Node\n"), 0);
}

TEST(BasicRegression, AWithMemberOutsideAnyWithIsAnError) {
    // Module-level code has no frame; ".n8" once read a With block through it.
    basic::Engine engine;
    engine.load("n(.n8)");
    basic::Engine again;
    EXPECT_FALSE(again.runSource("Sub Main()\nx = .Value\nEnd Sub\n"));
    ASSERT_TRUE(again.lastError().has_value());
    EXPECT_EQ(again.lastError()->number, 91);
    // A constant worked out at load names a local variable, which has no frame there.
    basic::Engine constant;
    EXPECT_FALSE(
        constant.runSource("Sub Main()\nFor i = 1 To 2\nConst t = i + 1\nNext\nEnd Sub\n"));
}

// A line of 369 KB of date literals looked for the line's end again at each
// date: more than 30 s to lex. Read in one pass, its dates are what they say.
TEST(BasicRegression, ALineOfThousandsOfDatesIsReadInOnePass) {
    std::string source = replay::readFile(std::filesystem::path(TZ_FUZZ_CORPORA) / "basic" /
                                          "regress-a-line-of-thousands-of-dates");
    ASSERT_GT(source.size(), 360000u);
    source.insert(source.rfind("End Sub"),
                  "    Debug.Print UBound(a); Year(a(0)); Month(a(27)); Day(a(27)); "
                  "Month(a(UBound(a))); Day(a(UBound(a)))\r\n");
    basic::Engine engine;
    std::string output;
    engine.setOutput([&](const std::string& text) { output += text; });
    ASSERT_TRUE(engine.runSource(source));
    // 336 dates to a round, the month first: a(27) is 1/28/2003, the last 1/2/2003.
    const std::size_t dates = std::count(source.begin(), source.end(), '#') / 2;
    EXPECT_EQ(output, " " + std::to_string(dates - 1) + "  2003  1  28  1  2 \n");
}

// What the workspace's rescue makes of an object file: whether it read an
// object, the entries it left out (a line each), and why it read nothing.
struct Rescued {
    bool read = false;
    std::string ignored, reason;
};

Rescued rescue(KeloHandle root, const std::filesystem::path& path) {
    Rescued rescued;
    const KeloHandle rescue = keloObjectNew(root, "KELO::ObjectFileRescue");
    EXPECT_NE(rescue, 0u);
    keloObjectSetCString(rescue, "Source", nullptr, -1, path.c_str());
    EXPECT_EQ(keloObjectCallSub(rescue, "Rescue"), 1);
    KeloHandle read = 0;
    keloObjectGetObject(rescue, "Object", nullptr, -1, &read);
    rescued.read = read != 0;
    int32_t notes = 0;
    keloObjectGetSize(rescue, "Ignored", nullptr, -1, &notes);
    for (int32_t i = 0; i < notes; ++i) {
        char note[512] = {};
        keloObjectGetString(rescue, "Ignored", nullptr, i, note, int32_t(sizeof note));
        rescued.ignored += std::string(note) + "\n";
    }
    char reason[1024] = {};
    keloObjectGetString(rescue, "Reason", nullptr, -1, reason, int32_t(sizeof reason));
    rescued.reason = reason;
    keloObjectDelete(rescue);
    return rescued;
}

// Object files a colleague can send with one structural key changed, a key
// the format does not have or a key given twice: each once loaded as class
// defaults (a material's E of 1E+50) and said it had worked. A restore now
// refuses it naming the key, and a rescue keeps what it can and names it.
TEST(ObjectFileRegression, AKeyChangedUnknownOrRepeatedIsRefusedWithTheKeyNamed) {
    const KeloHandle root = fuzzing::fuzzKernelCaller();
    ASSERT_NE(root, 0u);
    const struct {
        const char* file;
        const char* named;
    } rows[] = {
        {"regress-material-properties-capitalised", "unknown key 'Properties'"},
        {"regress-material-properties-latin1", "unknown key 'properti\\xe9s'"},
        {"regress-material-key-given-twice", "the key 'E' is given twice in 'properties'"},
        {"regress-plot-without-properties", "'KELO::Plot::OverPlot' has no 'properties'"},
        {"regress-plot-unknown-key", "unknown key 'comment'"},
        {"regress-plot-properties-given-twice", "the key 'properties' is given twice"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const std::filesystem::path path =
            std::filesystem::path(TZ_FUZZ_CORPORA) / "object" / row.file;
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_FALSE(replay::run(replay::reader("object"), replay::readFile(path)));

        const KeloHandle restored = keloObjectRestore(root, path.c_str());
        EXPECT_EQ(restored, 0u);
        if (restored != 0)
            keloObjectDelete(restored);
        char failure[1024] = {};
        keloLastFailure(failure, int32_t(sizeof failure));
        EXPECT_NE(std::string(failure).find(row.named), std::string::npos) << failure;

        const Rescued rescued = rescue(root, path);
        EXPECT_TRUE(rescued.read) << "a rescue keeps what it can";
        EXPECT_NE(rescued.ignored.find(row.named), std::string::npos) << rescued.ignored;
    }
}

// Object files whose few bytes once cost without bound: a time-at-level
// analysis without dimensions whose count of them (the program makes that
// many as it loads) is 2,147,483,647 never finished loading; a workspace of
// a million "{" took 1.28 GB to be found unreadable (4,000,000 ended every
// start in "Out of memory!"). Both are refused, naming why, before anything
// is made of them.
TEST(ObjectFileRegression, CountsAndNestingNoObjectHoldsAreRefusedNamingThem) {
    const KeloHandle root = fuzzing::fuzzKernelCaller();
    ASSERT_NE(root, 0u);
    const struct {
        const char* file;
        const char* named;
    } rows[] = {
        {"regress-analysis-counting-two-billion-dimensions",
         "property 'MaxHistDims' holds 2147483647: an analysis has from 0 to 7 dimensions"},
        {"regress-workspace-nested-a-million-deep",
         "nests its values more than 512 deep, as no object file does"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const std::filesystem::path path =
            std::filesystem::path(TZ_FUZZ_CORPORA) / "object" / row.file;
        EXPECT_FALSE(replay::run(replay::reader("object"), replay::readFile(path)));
        const Rescued rescued = rescue(root, path);
        EXPECT_FALSE(rescued.read) << "nothing of the file is read";
        EXPECT_NE(rescued.reason.find(row.named), std::string::npos) << rescued.reason;
    }
}

} // namespace
