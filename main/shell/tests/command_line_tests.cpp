#include <gtest/gtest.h>

#include "services/command_line.h"

namespace {

using shell::CommandLine;

struct Case {
    const char* text;
    bool quiet, exitAfter;
    const char* script;
    const char* file;
    std::vector<std::string> params;
};

// "data.quf" and "/srv/data.quf" are the only names that exist.
bool onlyDataExists(const std::string& path) {
    return path == "data.quf" || path == "my data.quf" || path == "/srv/data.quf";
}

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
        {"/srv/none.quf", false, false, "rv/none.quf", "", {}},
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
        EXPECT_EQ(line.startFile, c.file);
        ASSERT_EQ(line.paramCount, int(c.params.size()));
        for (std::size_t i = 0; i < c.params.size(); ++i)
            EXPECT_EQ(line.params[i + 1], c.params[i]);
        EXPECT_EQ(line.params[0], "");
        EXPECT_TRUE(line.error.empty());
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
        {"\"\" nofile.quf", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CommandLine line;
        shell::ParseCommandLine(shell::SplitCommandLine(c.text), line, onlyDataExists);
        EXPECT_EQ(line.missingStartFile, c.missing);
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
