// A normal run of every analysis, through keloapi, the kernel's analysis
// classes and the real engines, as the program runs it: it succeeds and
// prints nothing. Anything on standard output or error is a property the
// engine read that the kernel class does not declare with a value, or a
// message nobody asked for.
#include <keloapi.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "kelo_stack_gtest.h"

namespace {

namespace fs = std::filesystem;

struct Setting {
    const char* name;
    std::variant<double, std::string> value;
};

struct Case {
    const char* type;
    int inputs; // channels handed to the analysis
    std::vector<Setting> settings;
    // Settings of a sub-object ("Material", a bin dimension ...), made here.
    std::function<void(KeloHandle analysis)> prepare = nullptr;
};

void setAll(KeloHandle object, const std::vector<Setting>& settings) {
    for (const Setting& s : settings) {
        if (auto* number = std::get_if<double>(&s.value))
            EXPECT_EQ(keloObjectSetDouble(object, s.name, nullptr, -1, *number), 1) << s.name;
        else
            EXPECT_EQ(keloObjectSetCString(object, s.name, nullptr, -1,
                                           std::get<std::string>(s.value).c_str()),
                      1)
                << s.name;
    }
}

// A strain history with reversals of varied size, in microstrain.
std::vector<float> history(std::size_t n, double scale) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = float(scale * (std::sin(0.07 * double(i)) + 0.4 * std::sin(0.31 * double(i))));
    return x;
}

class QuietRun : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("quiet-runs-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        std::string file = (folder / "input.quf").string();
        ASSERT_TRUE(kelo_stack::writeHistoryFile(file, "strain", 200, history(2000, 1500), 512));
        ASSERT_EQ(keloObjectCallSub(kelo_stack::root(), "CloseOutputFiles"), 1);
        channels = kelo_stack::addFile(file, list, kelo_stack::expect);
        ASSERT_EQ(channels.size(), 1u);
    }
    void TearDown() override {
        keloObjectDelete(list);
        keloObjectCallSub(kelo_stack::root(), "CloseOutputFiles");
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Runs the case and answers what it printed.
    std::string run(const Case& c, int& result) {
        std::vector<KeloHandle> inputs(std::size_t(c.inputs), channels.front());
        std::string output = (folder / (std::string(c.type) + ".quf")).string();
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        KeloHandle a = kelo_stack::newAnalysis(std::string("KELO::Analysis::") + c.type, inputs,
                                               output.c_str(), kelo_stack::expect);
        setAll(a, c.settings);
        if (c.prepare)
            c.prepare(a);
        result = kelo_stack::runEngine(a);
        keloObjectDelete(a);
        std::fflush(stdout);
        std::string printed = ::testing::internal::GetCapturedStdout();
        return printed + ::testing::internal::GetCapturedStderr();
    }

    fs::path folder;
    KeloHandle list = 0;
    std::vector<KeloHandle> channels;
};

// The constants of a steel (SAE 1045) in MPa.
const std::vector<Setting> steel = {{"E", 200000.0}, {"SU", 725.0}, {"KP", 1258.0}, {"NP", 0.208},
                                    {"SFP", 948.0},  {"B", -0.092}, {"EFP", 0.26},  {"C", -0.445}};

std::vector<Setting> with(std::vector<Setting> base, const std::vector<Setting>& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// One bin axis per input, as the time-at-level dialog makes them.
void binAxis(KeloHandle analysis) {
    KeloHandle axis = keloObjectNew(kelo_stack::root(), "Analysis::HistDimension");
    setAll(axis, {{"LowerBound", -2200.0}, {"UpperBound", 2200.0}});
    EXPECT_EQ(keloObjectSetObject(analysis, "Dimensions", nullptr, 0, axis), 1);
    keloObjectDelete(axis);
}

void materialOf(KeloHandle analysis) {
    KeloHandle material = 0;
    ASSERT_EQ(keloObjectGetObject(analysis, "Material", nullptr, -1, &material), 1);
    setAll(material, with(steel, {{"FLC", 1e7}}));
}

TEST_F(QuietRun, NormalRunsSucceedAndPrintNothing) {
    const Case cases[] = {
        {"Rainflow", 1, {}},
        {"PeakValley", 1, {}},
        {"PeakValleyMatrix", 1, {}},
        {"TimeAtLevel", 1, {}, binAxis},
        {"TimeHistory", 2, {{"TriggerType", std::string("Gate")}}},
        {"BurstHistory",
         2,
         {{"TriggerType", std::string("WhenTrue")},
          {"PreTriggerLength", 0.05},
          {"PostTriggerLength", 0.05}}},
        {"StrainLife", 1, steel},
        {"StrainLife", 1, with(steel, {{"MeanMode", std::string("SWT")}})},
        {"StressLife", 1, {{"E", 200000.0}, {"SU", 725.0}, {"SLI", 1200.0}, {"SLS", -0.1}}},
        {"LoadLife", 1, {{"LLI", 1e5}, {"LLS", -0.2}}},
        {"WeldLife",
         1,
         {{"E", 200000.0},
          {"SU", 600.0},
          {"BS5400Constant", 2000.0},
          {"BS5400Slope", 3.0},
          {"BS5400Delta", 0.0},
          {"STDEV", 0.0}}},
        {"CrackGrowth",
         1,
         {{"E", 200000.0},
          {"SU", 600.0},
          {"SY", 400.0},
          {"CGI", 1e-11},
          {"CGE", 3.0},
          {"TSI", 2.0},
          {"CSI", 100.0},
          {"AI", 0.001},
          {"Width", 0.1}}},
        {"MaterialsList", 0, {}, materialOf},
        {"Filter", 1, {}},
        {"AutoPower", 1, {{"Blocksize", 256.0}}},
        {"fft", 1, {}},
        {"FRF", 2, {{"Blocksize", 256.0}}},
        {"Resample", 1, {{"SampleRate", 100.0}}},
        {"Upsample", 1, {}},
        {"Rosette", 3, {}},
    };
    for (const Case& c : cases) {
        int result = -1;
        std::string printed = run(c, result);
        EXPECT_EQ(result, 1) << c.type << "\n" << printed;
        EXPECT_EQ(printed, "") << c.type;
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kelo_stack::KernelEnvironment);
    return RUN_ALL_TESTS();
}
