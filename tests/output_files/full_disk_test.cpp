// An analysis whose output meets a full disk: the user reads once that the
// disk is full, naming the file, and no result is passed off as written.
#include "output_fixture.h"

#include "full_disk.h"
#include "kelo_stack.h"

#include <cmath>
#include <sstream>

namespace output_files {
namespace {

// The messages of the user's kind (a callback line each), less the lines a
// translator writes on the console of its steps.
std::vector<std::string> errorsTold(const std::string& said) {
    std::vector<std::string> errors;
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Callback=MESSAGE,Type=ERROR,", 0) == 0 &&
            line.find("Category=KELO,") == std::string::npos)
            errors.push_back(line.substr(line.find("Message=") + 8));
    return errors;
}

TEST_F(OutputFiles, AFullDiskDuringAnAnalysisIsToldOnceNamingTheFile) {
    std::vector<float> values(4'000'000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = float(std::sin(double(i) * 0.01));
    const std::vector<KeloHandle> in = inputs({{"a", values}});
    const std::string output = path("filtered.quf");
    KeloHandle filter = analysis("Filter", in, output);
    set(filter, "Order", int32_t(4));
    set(filter, "Cutoff1", 0.2);
    EngineRun ran;
    std::string all;
    int32_t closed = -1;
    {
        FullDisk full(64 * 1024);
        ran = run(filter);
        ::testing::internal::CaptureStderr();
        // The file the run could not write was not written: the close says so too.
        closed = keloObjectCallSub(kelo_stack::root(), "CloseOutputFiles");
        all = ran.messages + ::testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(ran.result, 0) << all;
    EXPECT_EQ(closed, 0) << all;
    const std::vector<std::string> told = errorsTold(all);
    // The kernel's own error names the file, once; the translator's lines of
    // its steps stay on the console.
    const std::string wanted = "Message=Cannot write " + output + ": the disk is full\n";
    const std::size_t first = all.find(wanted);
    EXPECT_NE(first, std::string::npos) << all;
    EXPECT_EQ(all.find(wanted, first + 1), std::string::npos) << "told twice: " << all;
    EXPECT_EQ(all.find("Could not write results"), std::string::npos) << all;
    EXPECT_EQ(told, std::vector<std::string>{}) << all;
    EXPECT_FALSE(std::filesystem::exists(output));
}

} // namespace
} // namespace output_files
