#include <gtest/gtest.h>

#include <filesystem>

#include "services/command_line.h"

namespace {

// The start file is kept as a full path: a relative name is taken in the
// folder the program started in.
std::string full(const std::string& name) {
    if (name.empty() || name.front() == '/')
        return name;
    return (std::filesystem::current_path() / name).string();
}

using shell::CommandLine;

struct Case {
    const char* text;
    bool quiet, exitAfter;
    const char* script;
    const char* file;
    std::vector<std::string> params;
};

// The files and folders there are: "data.quf", "my data.quf" and
// "/srv/data.quf"; the folders "/srv", "/srv/results", "/xfer" and "/Quartal".
const shell::PathProbes onlyDataExists{
    [](const std::string& path) {
        return path == "data.quf" || path == "my data.quf" || path == "/srv/data.quf";
    },
    [](const std::string& path) {
        return path == "/srv" || path == "/srv/results" || path == "/xfer" || path == "/Quartal";
    }};

TEST(CommandLine, SwitchesQuotesFilesAndParameters) {
    const Case cases[] = {
        {"", false, false, "", "", {}},
        {"/Sstart.bas", false, false, "start.bas", "", {}},
        {"/S start.bas", false, false, "", "", {"start.bas"}},
        {"/q /x", true, true, "", "", {}},
        {"/Quiet /Xtra", true, true, "", "", {}},
        {"/sRun.bas /X", false, true, "Run.bas", "", {}},
        {"/S\"my script.bas\" a", false, false, "my script.bas", "", {"a"}},
        {"data.quf", false, false, "", "data.quf", {"data.quf"}},
        {"\"my data.quf\" x", false, false, "", "my data.quf", {"my data.quf", "x"}},
        {"/Srun.bas data.quf", false, false, "run.bas", "", {"data.quf"}},
        {"nofile.quf", false, false, "", "", {"nofile.quf"}},
        {"/Q data.quf", true, false, "", "", {"data.quf"}},
        // An existing file whose path begins like a switch is a file.
        {"/srv/data.quf /x", false, true, "", "/srv/data.quf", {"/srv/data.quf"}},
        {"a  b", false, false, "", "", {"a", "", "b"}},
        {"a b ", false, false, "", "", {"a", "b"}},
        {"\"a b\" \"\" c", false, false, "", "", {"a b", "", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CommandLine line;
        shell::ParseCommandLine(shell::SplitCommandLine(c.text), line, onlyDataExists);
        EXPECT_EQ(line.quietMode, c.quiet);
        EXPECT_EQ(line.exitAfterScript, c.exitAfter);
        EXPECT_EQ(line.startScript, c.script);
        EXPECT_EQ(line.startFile, full(c.file));
        ASSERT_EQ(line.paramCount, int(c.params.size()));
        for (std::size_t i = 0; i < c.params.size(); ++i)
            EXPECT_EQ(line.params[i + 1], c.params[i]);
        EXPECT_EQ(line.params[0], "");
        EXPECT_TRUE(line.error.empty());
    }
}

// Linux paths begin with the switch character: a token that names a file or
// folder that is there, or whose first folder is there, is a parameter
// however its first two characters read; anything else is a switch.
TEST(CommandLine, APathIsNeverTakenForASwitch) {
    const Case cases[] = {
        {"/Q /Srun.bas /X /srv/results/out.txt",
         true,
         true,
         "run.bas",
         "",
         {"/srv/results/out.txt"}},
        {"/Srun.bas /xfer/in/a.quf /Quartal/2024/q1.txt",
         false,
         false,
         "run.bas",
         "",
         {"/xfer/in/a.quf", "/Quartal/2024/q1.txt"}},
        // The folder there, and a file in a folder not yet made below it.
        {"/Srun.bas /srv /srv/new/out.txt",
         false,
         false,
         "run.bas",
         "",
         {"/srv", "/srv/new/out.txt"}},
        // No such first folder: the switches, their rest as ever.
        {"/Sscripts/run.bas /quartal/x /Xtra", true, true, "scripts/run.bas", "", {}},
        {"/S/home/u/run.bas", false, false, "/home/u/run.bas", "", {}},
        {"/srvx/a.txt", false, false, "rvx/a.txt", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CommandLine line;
        shell::ParseCommandLine(shell::SplitCommandLine(c.text), line, onlyDataExists);
        EXPECT_EQ(line.quietMode, c.quiet);
        EXPECT_EQ(line.exitAfterScript, c.exitAfter);
        EXPECT_EQ(line.startScript, c.script);
        EXPECT_EQ(line.startFile, full(c.file));
        EXPECT_EQ(std::vector<std::string>(line.params.begin() + 1,
                                           line.params.begin() + 1 + line.paramCount),
                  c.params);
    }
}

TEST(CommandLine, AFirstTokenThatNamesNoFileIsKeptForStartUpToReport) {
    const struct {
        const char* text;
        const char* missing;
    } cases[] = {
        {"nofile.quf", "nofile.quf"},
        {"nofile.quf /Q", "nofile.quf"},
        {"data.quf", ""},
        {"/Snofile.bas nofile.quf", ""},
        {"/Q nofile.quf", ""},
        {"/S nofile.quf", ""},
        // A path, not a switch: a data file that is not there.
        {"/xfer/in/a.quf", "/xfer/in/a.quf"},
        {"\"\" nofile.quf", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CommandLine line;
        shell::ParseCommandLine(shell::SplitCommandLine(c.text), line, onlyDataExists);
        EXPECT_EQ(line.missingStartFile, full(c.missing));
    }
}

TEST(CommandLine, ParsingAgainClearsSwitchesButKeepsParameters) {
    CommandLine line;
    shell::ParseCommandLine({"/Q", "/Sx.bas", "p"}, line, onlyDataExists);
    shell::ParseCommandLine({"q"}, line, onlyDataExists);
    EXPECT_FALSE(line.quietMode);
    EXPECT_EQ(line.startScript, "");
    EXPECT_EQ(line.paramCount, 2);
    EXPECT_EQ(line.params[2], "q");
}

TEST(CommandLine, MoreThanFiftyParametersAreRefusedWithAMessage) {
    std::vector<std::string> tokens;
    for (int i = 1; i <= 52; ++i)
        tokens.push_back("p" + std::to_string(i));
    CommandLine line;
    shell::ParseCommandLine(tokens, line, onlyDataExists);
    EXPECT_EQ(line.paramCount, shell::maxParams);
    EXPECT_EQ(line.params[50], "p50");
    EXPECT_EQ(line.params.size(), std::size_t(shell::maxParams + 1));
    EXPECT_NE(line.error.find("at most 50"), std::string::npos);
}

} // namespace
