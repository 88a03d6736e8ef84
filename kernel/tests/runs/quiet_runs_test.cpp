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

#include "analysis_settings.h"
#include "kelo_stack_gtest.h"

namespace {

namespace fs = std::filesystem;

using analysis_settings::Setting;
using namespace analysis_settings;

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
        {"TimeHistory", 2, timeHistory},
        {"BurstHistory", 2, burstHistory},
        {"StrainLife", 1, steel},
        {"StrainLife", 1, with(steel, {{"MeanMode", std::string("SWT")}})},
        {"StressLife", 1, stressLife},
        {"LoadLife", 1, loadLife},
        {"WeldLife", 1, weldLife},
        {"CrackGrowth", 1, crackGrowth},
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
