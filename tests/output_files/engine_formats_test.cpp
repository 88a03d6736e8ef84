// Every engine written straight into every format that writes files. The Quf
// file of the same run is the reference: each other format must hold as many
// channels, each with the number of points it declares and the values the
// reference holds (to the format's precision), or the run must fail and say
// why. A file that declares more points than it holds, or a run that reports
// success and leaves such a file, fails here.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "kelo_stack.h"
#include "output_fixture.h"

namespace output_files {
namespace {

struct EngineCase {
    const char* name;
    const char* type;
    // Sets the analysis up; in are the input channels.
    std::function<void(KeloHandle a)> setUp;
    bool histogram = false;
    // Takes the gate channel as its second input.
    bool gated = false;
};

std::vector<float> testSignal(std::size_t n) {
    std::vector<float> x(n);
    uint32_t state = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        state = 1664525u * state + 1013904223u;
        const double t = double(i);
        x[i] = float(40 * std::sin(2 * std::numbers::pi * 0.013 * t) +
                     10 * (double(state) / 4294967296.0 - 0.5));
    }
    return x;
}

struct Format {
    const char* extension;
    // Largest difference from the reference allowed, relative to the
    // reference's largest magnitude.
    double tolerance;
    bool histograms;
    // The most dimensions a channel of the format has.
    int32_t dimensions;
    // Formats that keep whole frames of points: the last is filled with 0.
    int32_t framePoints = 1;
};

const Format kFormats[] = {
    {".txt", 1e-5, false, 7}, {".wav", 1.0 / 32767, false, 2},
    {".mat", 1e-7, false, 2}, {".rsp", 1.0 / 32752, false, 2, 1024},
    {".dac", 1e-7, false, 2},
};

class EngineFormats : public OutputFiles {
  protected:
    void expectBytesDeclareWhatTheyHold(const std::string& file,
                                        const std::vector<KeloHandle>& expected);
    void expectFormatHoldsRun(const EngineCase& c, const std::vector<KeloHandle>& in,
                              const std::vector<KeloHandle>& expected, const Format& f);
    std::vector<EngineCase> cases() {
        auto self = this;
        return {
            {"time history", "TimeHistory",
             [](KeloHandle a) {
                 set(a, "TriggerType", "Gate");
                 set(a, "TriggerChannelIndex", int32_t(1));
             },
             false, true},
            {"peak-valley", "PeakValley", [](KeloHandle a) { set(a, "Hysteresis", 5.0); }},
            {"channel edit", "ChannelEdit",
             [](KeloHandle a) {
                 set(a, "Operation", "DELETE", 0);
                 set(a, "XLower", 2.0, 0);
                 set(a, "XUpper", 7.0, 0);
             }},
            {"filter", "Filter",
             [](KeloHandle a) {
                 set(a, "Order", int32_t(4));
                 set(a, "Cutoff1", 0.2);
             }},
            {"resample", "Resample", [](KeloHandle a) { set(a, "SampleRate", 37.0); }},
            {"autopower", "AutoPower", [](KeloHandle a) { set(a, "Blocksize", int32_t(256)); }},
            {"rainflow", "Rainflow",
             [self](KeloHandle a) {
                 set(a, "MatrixType", "RangeOnly");
                 KeloHandle d = 0;
                 ASSERT_EQ(keloObjectGetObject(a, "Dimensions", nullptr, 0, &d), 1);
                 set(d, "LowerBound", -60.0);
                 set(d, "UpperBound", 60.0);
                 set(d, "NumBins", int32_t(12));
                 (void)self;
             },
             true},
        };
    }
};

double largestMagnitude(const std::vector<double>& v) {
    double m = 0;
    for (double x : v)
        m = std::max(m, std::abs(x));
    return m;
}

// Other programs read WAV and MAT files by their headers alone: the sizes
// there must be those of what the file holds.
void EngineFormats::expectBytesDeclareWhatTheyHold(const std::string& file,
                                                   const std::vector<KeloHandle>& expected) {
    const std::vector<uint8_t> b = fileBytes(file);
    const std::string extension = std::filesystem::path(file).extension().string();
    if (extension == ".wav") {
        ASSERT_GE(b.size(), 44u);
        EXPECT_EQ(u32(b, 4), b.size() - 8) << "RIFF size";
        EXPECT_EQ(u32(b, 40), b.size() - 44) << "data size";
        EXPECT_EQ(u16(b, 22), expected.size()) << "channels";
        EXPECT_EQ(u32(b, 40) / u16(b, 32), uint32_t(number(expected[0], "NumPoints")));
    } else if (extension == ".mat") {
        // Level-4 matrices, one 1 x N row per channel: header, name, N doubles.
        std::size_t at = 0, k = 0;
        while (at + 20 <= b.size() && k < expected.size()) {
            EXPECT_EQ(u32(b, at + 4), 1u) << "rows of matrix " << k;
            EXPECT_EQ(u32(b, at + 8), uint32_t(number(expected[k], "NumPoints"))) << k;
            at += 20 + u32(b, at + 16) + 8 * std::size_t(u32(b, at + 8));
            ++k;
        }
        EXPECT_EQ(k, expected.size());
        EXPECT_EQ(at, b.size()) << "the matrices fill the file exactly";
    }
}

// The run of case c into format f holds what the reference run holds, or
// fails and says why when the format cannot keep its channels.
void EngineFormats::expectFormatHoldsRun(const EngineCase& c, const std::vector<KeloHandle>& in,
                                         const std::vector<KeloHandle>& expected, const Format& f) {
    SCOPED_TRACE(f.extension);
    const std::string file = path(std::string(c.type) + f.extension);
    KeloHandle b = analysis(c.type, in, file);
    c.setUp(b);
    EngineRun r = run(b);
    closeOutputFiles();
    int32_t dimensions = 0;
    for (KeloHandle e : expected)
        dimensions = std::max(dimensions, number(e, "NumDims"));
    if ((c.histogram && !f.histograms) || dimensions > f.dimensions) {
        // A format that cannot keep the channels says so; nothing claims success.
        EXPECT_EQ(r.result, 0) << r.messages;
        EXPECT_NE(r.messages.find("ERROR"), std::string::npos) << r.messages;
        return;
    }
    ASSERT_EQ(r.result, 1) << r.messages;
    expectBytesDeclareWhatTheyHold(file, expected);
    std::vector<KeloHandle> got = addFile(file);
    ASSERT_EQ(got.size(), expected.size());
    // WAV samples read back as they are stored: full scale stands for the
    // largest magnitude of all channels, as no range was set.
    double wavScale = 0;
    for (KeloHandle e : expected)
        wavScale = std::max(wavScale, largestMagnitude(values(e)) / 32767);
    for (std::size_t k = 0; k < got.size() && !c.histogram; ++k) {
        SCOPED_TRACE("channel " + std::to_string(k + 1));
        std::vector<double> want = values(expected[k]);
        want.resize((want.size() + f.framePoints - 1) / f.framePoints * f.framePoints, 0.0);
        std::vector<double> have = values(got[k]);
        if (std::string(f.extension) == ".wav")
            for (double& v : have)
                v *= wavScale;
        const int32_t per = std::max(number(expected[k], "NumDims") - 1, 1);
        EXPECT_EQ(number(got[k], "NumPoints"), int32_t(want.size()) / per);
        ASSERT_EQ(have.size(), want.size());
        const double scale = largestMagnitude(want);
        for (std::size_t i = 0; i < have.size(); ++i)
            ASSERT_NEAR(have[i], want[i], f.tolerance * scale + 1e-30) << "value " << i;
    }
}

TEST_F(EngineFormats, EveryEngineIntoEveryFormatReadsBackWhole) {
    const std::size_t n = 8000;
    std::vector<float> gate(n);
    for (std::size_t i = 0; i < n; ++i)
        gate[i] = (i / 700) % 3 == 1 ? 0.0f : 1.0f;
    auto both = inputs({{"Load", testSignal(n), 100}, {"Gate", gate, 100}});
    for (const EngineCase& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<KeloHandle> in = c.gated ? both : std::vector<KeloHandle>{both[0]};
        const std::string reference = path(std::string(c.type) + ".quf");
        KeloHandle a = analysis(c.type, in, reference);
        c.setUp(a);
        EngineRun r = run(a);
        closeOutputFiles();
        EXPECT_EQ(r.result, 1) << r.messages;
        std::vector<KeloHandle> expected = addFile(reference);
        EXPECT_FALSE(expected.empty());
        if (r.result != 1 || expected.empty())
            continue;
        for (const Format& f : kFormats)
            expectFormatHoldsRun(c, in, expected, f);
    }
}

} // namespace
} // namespace output_files

namespace output_files {
namespace {

// A channel of x-y pairs into a format of single values would have its pairs
// taken for points of their own: it is refused at its header, before any
// file is made.
TEST_F(OutputFiles, PairsAreRefusedByFormatsOfSingleValues) {
    for (const char* extension : {".wav", ".mat", ".rsp", ".dac"}) {
        SCOPED_TRACE(extension);
        const std::string file = path(std::string("pairs") + extension);
        KeloHandle c = keloChannelCreate(kelo_stack::root(), "TIMHIS", 3);
        ASSERT_NE(c, 0u);
        // keloapi prints a failed call's reason on standard output.
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(keloChannelWriteHeader(c, file.c_str(), "WRITE"), 0);
        const std::string messages = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(messages.find("at most 2 dimensions"), std::string::npos) << messages;
        keloObjectDelete(c);
        closeOutputFiles();
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    // Formats of several values a point take it.
    const std::string file = path("pairs.txt");
    KeloHandle c = keloChannelCreate(kelo_stack::root(), "TIMHIS", 3);
    EXPECT_EQ(keloChannelWriteHeader(c, file.c_str(), "WRITE"), 1);
    const float pairs[] = {1, 10, 2, 20, 3, 30};
    EXPECT_EQ(keloChannelSetDataFloat(c, 3, pairs), 3);
    keloObjectDelete(c);
    closeOutputFiles();
    // ... and gives the pairs back as they were written.
    std::vector<KeloHandle> back = addFile(file);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(number(back[0], "NumDims"), 3);
    EXPECT_EQ(values(back[0]), (std::vector<double>{1, 10, 2, 20, 3, 30}));
}

} // namespace
} // namespace output_files
