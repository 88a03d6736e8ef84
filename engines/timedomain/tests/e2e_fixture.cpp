/*
 * Gives the end-to-end tests a folder of their own, shorthand for the kernel's object calls, and
 * the program's main. A test writes its signals with inputs(), passes the returned channels to
 * analysis(), calls run(), and reads the output file back through addFile(). Lists, analyses and
 * bin layouts are collected in owned_ in order of creation, and TearDown deletes them in reverse.
 * The two free functions at the end supply a random signal and its reversals as a reference.
 */
#include "e2e_fixture.h"

#include <unistd.h>

#include <random>

#include "kelo_stack_gtest.h"

namespace timedomain_e2e {

using kelo_stack::expect;

KeloHandle root() {
    return kelo_stack::root();
}

void EndToEnd::SetUp() {
    // The process id keeps test programs running side by side apart, and the test name separates
    // the tests within one program.
    folder_ = std::filesystem::temp_directory_path() /
              ("zandrel-e2e-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    // The trigger pre-pass writes its temporary file here.
    ASSERT_EQ(keloObjectSetCString(root(), "KELOTmpDir", nullptr, -1, folder_.c_str()), 1);
}

void EndToEnd::TearDown() {
    // Analyses and bin layouts go before the lists whose channels they hold.
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it)
        keloObjectDelete(*it);
    // Output files are closed before the folder that holds them is removed.
    EXPECT_EQ(keloObjectCallSub(root(), "CloseOutputFiles"), 1);
    keloObjectSetCString(root(), "KELOTmpDir", nullptr, -1, "");
    std::filesystem::remove_all(folder_);
}

// All channels go into one file: the first header is written with WRITE, later ones with APPEND.
// The counter gives input1.quf, input2.quf and so on, so a second call in a test leaves the
// earlier file, whose channels may still be in use, untouched. The list needs at least one
// channel, or addFile is asked for a file that was not written.
std::vector<KeloHandle> EndToEnd::inputs(const std::vector<InputChannel>& channels) {
    const std::string file = path("input" + std::to_string(++files_) + ".quf");
    const char* mode = "WRITE";
    for (const InputChannel& c : channels) {
        KeloHandle channel = kelo_stack::newHistory(c.name, c.sampleRate, expect);
        // These units come back on the range axis of a rainflow result, where
        // RainflowWorkedExample expects them.
        EXPECT_EQ(keloObjectSetCString(dimension(channel, 1), "AxisUnits", nullptr, -1, "MPa"), 1);
        EXPECT_EQ(keloChannelWriteHeader(channel, file.c_str(), mode), 1);
        mode = "APPEND";
        const auto n = static_cast<int32_t>(c.values.size());
        // An empty channel gets a header but no data call.
        if (n > 0) {
            EXPECT_EQ(keloChannelSetDataFloat(channel, n, c.values.data()), n);
        }
        keloObjectDelete(channel);
    }
    return addFile(file);
}

std::vector<KeloHandle> EndToEnd::addFile(const std::string& file) {
    KeloHandle list = 0;
    std::vector<KeloHandle> channels = kelo_stack::addFile(file, list, expect);
    // The returned channels belong to this list, so it is kept until TearDown. It enters owned_
    // before an analysis built on those channels, which is what makes reverse deletion right.
    owned_.push_back(list);
    return channels;
}

KeloHandle EndToEnd::analysis(const char* type, const std::vector<KeloHandle>& channels,
                              const std::string& output) {
    KeloHandle a = kelo_stack::newAnalysis(std::string("KELO::Analysis::") + type, channels,
                                           output.c_str(), expect);
    owned_.push_back(a);
    return a;
}

EngineRun EndToEnd::run(KeloHandle analysis) {
    // Without a callback window the kernel prints the engine's messages on
    // standard error.
    ::testing::internal::CaptureStderr();
    // The result is handed back unchecked, since the cancel test expects 0. The engine must finish
    // before the text is fetched, because fetching also ends the capture.
    const int result = kelo_stack::runEngine(analysis);
    return {result, ::testing::internal::GetCapturedStderr()};
}

std::vector<float> EndToEnd::values(KeloHandle channel) {
    std::vector<float> all;
    std::vector<float> block(4096);
    kelo_stack::readFloats(channel, block, &all);
    return all;
}

std::string EndToEnd::text(KeloHandle object, const char* name, int32_t index) {
    // Zeroed first, so a call that fails without writing still leaves a terminated string to
    // return.
    char buffer[1024] = "";
    EXPECT_EQ(keloObjectGetString(object, name, nullptr, index, buffer, sizeof buffer), 1) << name;
    return buffer;
}

int32_t EndToEnd::number(KeloHandle object, const char* name, int32_t index) {
    return kelo_stack::number(object, name, index, expect);
}

double EndToEnd::real(KeloHandle object, const char* name, int32_t index) {
    return kelo_stack::real(object, name, index, expect);
}

KeloHandle EndToEnd::dimension(KeloHandle channel, int32_t d) {
    return kelo_stack::dimension(channel, d, expect);
}

BinCounts EndToEnd::bins(KeloHandle channel, int32_t numIndices) {
    BinCounts counts;
    double value = 0;
    // Overwritten on each call and copied into the map as the key; its size must match the
    // histogram's index count. Two axes of 256 bins plus under- and overflow have 258 * 258 =
    // 66,564 slots, well under the guard.
    std::vector<int32_t> address(numIndices);
    // A guard in place of trusting the end marker: a histogram has far fewer slots.
    for (int guard = 0; guard < 1'000'000 && keloChannelGetNextBinValue(
                                                 channel, &value, address.data(), numIndices) == 1;
         ++guard)
        counts[address] += value;
    return counts;
}

KeloHandle EndToEnd::linearBins(double lower, double upper, int32_t numBins) {
    KeloHandle d = keloObjectNew(root(), "Analysis::HistDimension");
    owned_.push_back(d);
    EXPECT_EQ(keloObjectSetCString(d, "BinType", nullptr, -1, "Linear"), 1);
    EXPECT_EQ(keloObjectSetDouble(d, "LowerBound", nullptr, -1, lower), 1);
    EXPECT_EQ(keloObjectSetDouble(d, "UpperBound", nullptr, -1, upper), 1);
    EXPECT_EQ(keloObjectSetLong(d, "NumBins", nullptr, -1, numBins), 1);
    return d;
}

// The first entry is the lower edge of the first bin, not an upper one: {0, 1, 5, 10} makes three
// bins. NumBins is left unset here.
KeloHandle EndToEnd::userBins(const std::vector<double>& uppers) {
    KeloHandle d = keloObjectNew(root(), "Analysis::HistDimension");
    owned_.push_back(d);
    EXPECT_EQ(keloObjectSetCString(d, "BinType", nullptr, -1, "UserDefined"), 1);
    for (size_t j = 0; j < uppers.size(); ++j)
        EXPECT_EQ(keloObjectSetDouble(d, "BinUppers", nullptr, static_cast<int32_t>(j), uppers[j]),
                  1);
    return d;
}

// The standard fixes the output of mt19937 but not of normal_distribution, so a seed may give
// other values with another library. Expected results should be computed from the signal, not
// stored.
std::vector<float> randomWalk(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> step(0, 1);
    std::vector<float> values(n);
    float x = 0;
    for (auto& v : values)
        v = x += step(random);
    return values;
}

// An inner sample is kept when the steps before and after it have opposite signs: in 0, 5, 3 they
// are 5 and -2, so 5 stays. On a plateau such as 0, 5, 5, 2 both products are 0 and the peak is
// missed. The input must not be empty, and a single sample comes out twice.
std::vector<double> reversalsOf(const std::vector<float>& x) {
    std::vector<double> r{x.front()};
    for (size_t i = 1; i + 1 < x.size(); ++i)
        if ((x[i] - x[i - 1]) * (x[i + 1] - x[i]) < 0)
            r.push_back(x[i]);
    r.push_back(x.back());
    return r;
}

} // namespace timedomain_e2e

// The kernel environment has to be registered before the tests run; GoogleTest takes ownership of
// it, so it is not deleted here.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kelo_stack::KernelEnvironment);
    return RUN_ALL_TESTS();
}
