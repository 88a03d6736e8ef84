// A run the user stops through its progress object fails and leaves no result.
#include <cmath>
#include <filesystem>

#include "stack_fixture.h"

namespace fatigue_stack {
namespace {

// Takes four kinds of analysis through two runs each on the same handle. The first must succeed
// and the second, with the cancel flag set, must return 0, leave no file and set no result text.
TEST_F(Stack, CancelledRunsFailAndWriteNoOutput) {
    std::vector<float> history(20000);
    // The two sines together stay within 950, below the stress-life intercept of 1000 set further
    // down, so the first run is not rejected for too large an amplitude.
    for (size_t k = 0; k < history.size(); ++k)
        history[k] = float(800 * std::sin(0.3 * double(k)) + 150 * std::sin(0.071 * double(k)));
    std::string input = path("history.quf");
    writeHistory(input, history);
    KeloHandle channel = addFile(input).at(0);

    // Each analysis gets its own output path, so a file found later can only belong to that
    // analysis.
    auto setUp = [&](const char* type, const std::string& output) {
        KeloHandle a = analysis(type);
        useInput(a, channel);
        set(a, "Output", output);
        set(a, "E", 200000.0);
        set(a, "SU", 600.0);
        return a;
    };
    std::vector<std::pair<KeloHandle, std::string>> runs;
    {
        std::string out = path("stress.quf");
        KeloHandle a = setUp("StressLife", out);
        set(a, "SLI", 1000.0);
        set(a, "SLS", -0.2);
        set(a, "FatLimitMode", std::string("Same Slope"));
        runs.emplace_back(a, out);
    }
    {
        std::string out = path("strain.quf");
        KeloHandle a = setUp("StrainLife", out);
        for (auto [name, value] : {std::pair{"KP", 1258.0},
                                   {"NP", 0.208},
                                   {"SFP", 948.0},
                                   {"B", -0.092},
                                   {"EFP", 0.26},
                                   {"C", -0.445}})
            set(a, name, value);
        runs.emplace_back(a, out);
    }
    {
        std::string out = path("weld.quf");
        KeloHandle a = setUp("WeldLife", out);
        set(a, "BS5400Constant", 11995.0);
        set(a, "BS5400Slope", 3.0);
        set(a, "BS5400Delta", 0.605);
        runs.emplace_back(a, out);
    }
    {
        std::string out = path("load.quf");
        KeloHandle a = setUp("LoadLife", out);
        set(a, "LLI", 5000.0);
        set(a, "LLS", -0.2);
        runs.emplace_back(a, out);
    }
    for (auto& [a, out] : runs) {
        // Each analysis runs to a result first, so the stop is what fails it.
        ASSERT_EQ(run(a), 1) << out << "\n" << text(a, "ResultString");
        // A result takes its name once the kernel lets go of it.
        EXPECT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
        // The completed run's file has to go, or the existence check below would find it and blame
        // the cancelled run.
        std::filesystem::remove(out);

        set(a, "ResultString", std::string(""));
        // Nothing in this loop clears the flag, yet the next analysis must complete its first run,
        // so a stop must not carry over to later runs.
        ASSERT_EQ(keloObjectSetLong(root, "WinCancelFlag", nullptr, -1, 1), 1);
        EXPECT_EQ(run(a), 0) << out;
        EXPECT_FALSE(std::filesystem::exists(out)) << out;
        // The text was emptied after the first run, so anything found here was written by the
        // cancelled one.
        EXPECT_EQ(text(a, "ResultString"), "") << out;
    }
}

} // namespace
} // namespace fatigue_stack
