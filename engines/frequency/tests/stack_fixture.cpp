/*
 * Supplies the shared base for tests that run whole analyses through the KELO library, together
 * with the program's main. A test writes its input signals to files in a folder of its own, lists
 * them again as channel handles, runs an analysis on those handles and reads the output file back
 * the same way. The fixture remembers the analyses and channel lists it hands out and deletes them
 * after the test, so tests do not delete them and must not keep handles longer. Most helpers check
 * the library's return codes themselves with EXPECT, so a failure is reported but does not stop
 * the test.
 */
#include "stack_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "kelo_stack_gtest.h"

namespace morvath_test {

using kelo_stack::expect;

KeloHandle Root() {
    return kelo_stack::root();
}

// Makes a repeatable test signal: noise between -0.5 and 0.5 plus tones at 0.05 and 0.21 cycles
// per sample, which are 50 and 210 Hz at a rate of 1000. The same seed gives the same samples.
std::vector<double> EngineSignal(std::size_t n, uint32_t seed) {
    std::vector<double> x(n);
    uint32_t state = seed;
    for (std::size_t i = 0; i < n; ++i) {
        // The generator relies on unsigned arithmetic wrapping at 2^32; dividing by 4294967296
        // then maps the state to the range from 0 up to but not including 1.
        state = 1664525u * state + 1013904223u;
        const double j = double(i);
        const double v = double(state) / 4294967296.0 - 0.5 +
                         0.8 * std::sin(2 * std::numbers::pi * 0.05 * j) +
                         0.3 * std::cos(2 * std::numbers::pi * 0.21 * j);
        // Rounded to float precision so that storage as floats loses nothing and values can be
        // compared exactly.
        x[i] = double(float(v));
    }
    return x;
}

// Evaluates the filter's difference equation directly, as a plain reference. Samples before the
// start count as zero, and a[0] is taken to be 1 because it is never read. With b = {1} and a =
// {1, -0.5}, the input 1, 0, 0 gives 1, 0.5, 0.25.
std::vector<double> DirectForm(const std::vector<double>& b, const std::vector<double>& a,
                               const std::vector<double>& x) {
    std::vector<double> y(x.size());
    for (std::size_t n = 0; n < x.size(); ++n) {
        double acc = 0.0;
        for (std::size_t k = 0; k < b.size() && k <= n; ++k)
            acc += b[k] * x[n - k];
        for (std::size_t k = 1; k < a.size() && k <= n; ++k)
            acc -= a[k] * y[n - k];
        y[n] = acc;
    }
    return y;
}

void StackRun::SetUp() {
    ASSERT_NE(Root(), 0u);
    // Process id and test name together keep test processes running side by side out of each
    // other's folders.
    folder_ = std::filesystem::temp_directory_path() /
              ("morvath-stack-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
}

// Analyses go before the lists because their inputs are channels of those lists. Output files are
// closed before the folder that holds them is removed.
void StackRun::TearDown() {
    for (KeloHandle a : analyses_)
        keloObjectDelete(a);
    for (KeloHandle l : lists_)
        keloObjectDelete(l);
    EXPECT_EQ(keloObjectCallSub(Root(), "CloseOutputFiles"), 1);
    std::filesystem::remove_all(folder_);
}

// Writes the signals into one file and returns its channels as listed from disk. The first signal
// starts the file and later ones are appended, so the handles follow the order of the signals.
std::vector<KeloHandle> StackRun::WriteInputs(const std::string& file,
                                              const std::vector<InputSignal>& signals) {
    bool first = true;
    for (const InputSignal& s : signals) {
        KeloHandle c = kelo_stack::newHistory(s.name, s.sampleRate, expect);
        EXPECT_EQ(keloObjectSetCString(Axis(c, 0), "AxisUnits", nullptr, -1, "s"), 1);
        EXPECT_EQ(keloObjectSetCString(Axis(c, 0), "AxisLabel", nullptr, -1, "Time"), 1);
        EXPECT_EQ(keloObjectSetCString(Axis(c, 1), "AxisUnits", nullptr, -1, s.units.c_str()), 1);
        EXPECT_EQ(keloObjectSetCString(Axis(c, 1), "AxisLabel", nullptr, -1, "Signal"), 1);
        EXPECT_EQ(keloChannelWriteHeader(c, file.c_str(), first ? "WRITE" : "APPEND"), 1);
        first = false;
        constexpr std::size_t kChunk = 65536;
        // Long signals go out in pieces: 200000 values take three writes of 65536 and one of 3392.
        // An empty signal gets a header and no data.
        for (std::size_t at = 0; at < s.values.size(); at += kChunk) {
            const int32_t count = int32_t(std::min(kChunk, s.values.size() - at));
            EXPECT_EQ(keloChannelSetDataDouble(c, count, s.values.data() + at), count);
        }
        keloObjectDelete(c);
    }
    return AddFile(file);
}

// Writes one channel at a fixed 1000 Hz from samples laid end to end. The caller must supply at
// least as many samples as the bursts have points in total, since the offset is not checked
// against the size of x. Returns 0 if the file lists no channel.
KeloHandle StackRun::WriteBurstChannel(const std::string& file, const char* name,
                                       const std::vector<double>& x,
                                       const std::vector<Burst>& bursts) {
    KeloHandle c = keloChannelCreate(Root(), "BRSHIS", 2);
    EXPECT_NE(c, 0u);
    EXPECT_EQ(keloObjectSetCString(c, "ChanName", nullptr, -1, name), 1);
    EXPECT_EQ(keloObjectSetDouble(c, "SampleRate", nullptr, -1, 1000.0), 1);
    EXPECT_EQ(keloObjectSetCString(Axis(c, 1), "AxisUnits", nullptr, -1, "V"), 1);
    EXPECT_EQ(keloChannelWriteHeader(c, file.c_str(), "WRITE"), 1);
    std::size_t at = 0;
    for (const Burst& b : bursts) {
        // The burst has to be opened before its samples are written, as the data call itself names
        // no burst.
        EXPECT_NE(keloChannelAddBurst(c, b.base, b.points, b.preTrigger), 0);
        EXPECT_EQ(keloChannelSetDataDouble(c, b.points, x.data() + at), b.points);
        at += std::size_t(b.points);
    }
    keloObjectDelete(c);
    const std::vector<KeloHandle> listed = AddFile(file);
    EXPECT_EQ(listed.size(), 1u);
    return listed.empty() ? 0 : listed[0];
}

std::vector<KeloHandle> StackRun::AddFile(const std::string& file) {
    KeloHandle list = 0;
    std::vector<KeloHandle> channels = kelo_stack::addFile(file, list, expect);
    // The list is kept for TearDown, so the returned channels stay usable until the test ends.
    lists_.push_back(list);
    return channels;
}

std::vector<std::string> StackRun::WritesLeft() const {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".hold") || name.find(".writing-") != std::string::npos)
            left.push_back(name);
    }
    // Directory order is unspecified; sorting makes the result comparable with a fixed list.
    std::sort(left.begin(), left.end());
    return left;
}

KeloHandle StackRun::NewAnalysis(const char* type, const std::vector<KeloHandle>& inputs,
                                 const std::string& output) {
    KeloHandle a = kelo_stack::newAnalysis(type, inputs, output.c_str(), expect);
    analyses_.push_back(a);
    return a;
}

KeloHandle StackRun::ZeroPhaseFilter(const std::vector<KeloHandle>& inputs,
                                     const std::string& output) {
    KeloHandle a = NewAnalysis("KELO::Analysis::Filter", inputs, output);
    Set(a, "FilterType", "Butterworth");
    Set(a, "PassType", "Low Pass");
    Set(a, "Order", 4);
    SetReal(a, "Cutoff1", 0.1);
    Set(a, "ZeroPhase", 1);
    return a;
}

// Runs the analysis and returns its result unchecked. Without a messages pointer, any text on
// stderr fails the test; with one, the text is handed over and judged by the caller. GoogleTest
// allows a single stderr capture at a time, so this must not be called inside another capture.
int StackRun::RunQuiet(KeloHandle analysis, std::string* messages) {
    ::testing::internal::CaptureStderr();
    const int result = Run(analysis);
    const std::string text = ::testing::internal::GetCapturedStderr();
    if (messages != nullptr)
        *messages = text;
    else
        EXPECT_EQ(text, "") << "unexpected messages";
    return result;
}

void StackRun::Set(KeloHandle a, const char* key, const char* value) {
    EXPECT_EQ(keloObjectSetCString(a, key, nullptr, -1, value), 1) << key;
}

void StackRun::Set(KeloHandle a, const char* key, int32_t value) {
    EXPECT_EQ(keloObjectSetLong(a, key, nullptr, -1, value), 1) << key;
}

// Reals need this separate call: passed to Set, a cutoff of 0.1 would convert to int32_t and
// become 0.
void StackRun::SetReal(KeloHandle a, const char* key, double value) {
    EXPECT_EQ(keloObjectSetDouble(a, key, nullptr, -1, value), 1) << key;
}

std::string StackRun::Text(KeloHandle object, const char* key, int32_t index) {
    return kelo_stack::text(object, key, index, expect);
}

// Tests for a key by asking for its text. Output is captured and thrown away, so a missing key
// neither clutters the log nor counts as a failure.
bool StackRun::Has(KeloHandle object, const char* key) {
    char* text = nullptr;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int found = keloObjectGetNewString(object, key, nullptr, -1, &text);
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    if (text != nullptr)
        keloObjectDeleteString(text);
    return found != 0;
}

int32_t StackRun::Long(KeloHandle object, const char* key, int32_t index) {
    return kelo_stack::number(object, key, index, expect);
}

double StackRun::Double(KeloHandle object, const char* key, int32_t index) {
    return kelo_stack::real(object, key, index, expect);
}

KeloHandle StackRun::Axis(KeloHandle channel, int32_t dimension) {
    return kelo_stack::dimension(channel, dimension, expect);
}

std::string StackRun::Keyword(KeloHandle channel, const char* key) {
    return kelo_stack::keyword(channel, key, expect);
}

bool StackRun::HasKeyword(KeloHandle channel, const char* key) {
    KeloHandle keywords = 0;
    EXPECT_EQ(keloObjectGetObject(channel, "AllChannelKeywords", nullptr, -1, &keywords), 1);
    return Has(keywords, key);
}

std::vector<double> StackRun::RealValues(KeloHandle channel) {
    const int32_t n = Long(channel, "NumPoints");
    // The extra element gives room for the surplus value requested below. For 513 points the
    // buffer holds 514, and a negative count still leaves a valid buffer of one.
    std::vector<double> values(std::size_t(std::max(n, 0)) + 1);
    // Rewinding first lets the same channel be read more than once.
    EXPECT_EQ(keloChannelDataSeek(channel, 0, "POSITION_ABSOLUTE"), 1);
    // One more than announced is asked for: the file must not hold more.
    EXPECT_EQ(keloChannelGetDataDouble(channel, n + 1, values.data()), n);
    values.resize(std::size_t(std::max(n, 0)));
    return values;
}

std::vector<std::complex<double>> StackRun::ComplexValues(KeloHandle channel) {
    const int32_t n = Long(channel, "NumPoints");
    EXPECT_EQ(Long(channel, "NumDims"), 3);
    // Counts are in complex points while the buffer holds doubles: for 2 points it has 6, room for
    // the 3 pairs asked for, of which 2 must arrive.
    std::vector<double> pairs(2 * std::size_t(std::max(n, 0)) + 2);
    EXPECT_EQ(keloChannelDataSeek(channel, 0, "POSITION_ABSOLUTE"), 1);
    EXPECT_EQ(keloChannelGetDataDouble(channel, n + 1, pairs.data()), n);
    std::vector<std::complex<double>> values(std::size_t(std::max(n, 0)));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = {pairs[2 * i], pairs[2 * i + 1]};
    return values;
}

} // namespace morvath_test

// GoogleTest takes ownership of the environment and sets it up before the first test, so it must
// be registered before RUN_ALL_TESTS.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kelo_stack::KernelEnvironment);
    return RUN_ALL_TESTS();
}
