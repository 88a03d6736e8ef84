// Naming rules on plain text: identifiers from channel names, scheme
// expansion, file-name cleaning, the free-name search and recent lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "export/naming.h"

namespace {

using namespace exporttool;
namespace fs = std::filesystem;

TEST(Naming, ChannelAndDataModeIdentifiers) {
    struct Case {
        const char* name;
        const char* id;
        const char* dataMode;
    } cases[] = {
        {"Gauge7.RN_2", "Gauge7", "Gauge7.RN_2"},
        {"PRE@Gauge7.RN_2", "Gauge7", "PRE"},
        {"A.B@Gauge7.RN_2", "Gauge7", "A.B"}, // a full stop before the at sign
        {"Gauge.x@tail", "Gauge", "Gauge.x"}, // the cut comes first
        {"a@b@c.d", "c", "a@b"},              // the last at sign
        {"Plain", "Plain", "Plain"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChannelID(c.name), c.id) << c.name;
        EXPECT_EQ(DataModeID(c.name), c.dataMode) << c.name;
    }
}

TEST(Naming, SchemesReplaceClosedTokensAndCopyTheRest) {
    const std::map<std::string, std::string> values = {{"RunDescription", "Rough"},
                                                       {"ChanID", "SG1"}};
    auto value = [&](const std::string& token) {
        auto it = values.find(token);
        return it == values.end() ? "<" + token + ">" : it->second;
    };
    struct Case {
        const char* scheme;
        const char* expected;
    } cases[] = {
        {"\"RunDescription\"_\"ChanID\"", "Rough_SG1"},
        {"no tokens here", "no tokens here"},
        {"a\"\"b", "a<>b"},             // an empty token asks for the empty name
        {"Run_\"RunNum", "Run_RunNum"}, // unclosed: copied as it stands
        {"\"ChanID\"\"ChanID\"", "SG1SG1"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandScheme(c.scheme, value), c.expected) << c.scheme;

    EXPECT_EQ(StripFileNameChars("a/b\\c:d*e?f<g>h|i\"j k"), "abcdefghij k");
    EXPECT_EQ(LastPosition("a.b.c", "."), 4);
    EXPECT_EQ(LastPosition("abc", "x"), 0);
    EXPECT_EQ(LastPosition("abc", ""), 0);
    EXPECT_EQ(SchemeTokens().size(), 10u);
    EXPECT_EQ(SchemeTokens().front(), "ChanID");
    EXPECT_EQ(SchemeTokens().back(), "NumPoints");
}

TEST(Naming, FreeNameSkipsTakenNamesAndFailsWhenAllAreTaken) {
    const fs::path folder =
        fs::temp_directory_path() / ("naming-tests-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto touch = [&](const std::string& name) { std::ofstream(folder / name) << "x"; };

    EXPECT_EQ(NextAvailOutputName(folder.string(), "a.TXT"), "a.TXT");
    touch("a.TXT");
    touch("a(1).TXT");
    EXPECT_EQ(NextAvailOutputName(folder.string(), "a.TXT"), "a(2).TXT");
    // Hidden names count as taken too (an empty scheme gives ".QUF").
    touch(".QUF");
    EXPECT_EQ(NextAvailOutputName(folder.string(), ".QUF"), "(1).QUF");
    // The stem ends at the last full stop.
    touch("run.1.mat");
    EXPECT_EQ(NextAvailOutputName(folder.string(), "run.1.mat"), "run.1(1).mat");
    // Every candidate taken: no name at all rather than one in use.
    touch("a(2).TXT");
    EXPECT_EQ(NextAvailOutputName(folder.string(), "a.TXT", 2), std::nullopt);
    EXPECT_EQ(NextAvailOutputName(folder.string(), "a.TXT", 3), "a(3).TXT");
    fs::remove_all(folder);
}

TEST(Naming, RecentListsPutTheNewEntryFirstAndKeepFive) {
    auto exact = [](const std::string& a, const std::string& b) { return a == b; };
    const std::vector<std::string> old = {"s0", "s1", "s2", "s3", "s4"};
    EXPECT_EQ(RecentListWith("s3", old, exact),
              (std::vector<std::string>{"s3", "s0", "s1", "s2", "s4"}));
    EXPECT_EQ(RecentListWith("new", old, exact),
              (std::vector<std::string>{"new", "s0", "s1", "s2", "s3"}));
    EXPECT_EQ(RecentListWith("x", {"", "x", ""}, exact),
              (std::vector<std::string>{"x", "", "", "", ""}));
    auto noDigits = [](const std::string& s) { return s.find('9') == std::string::npos; };
    EXPECT_EQ(CompactRecentList({"", "a", "b9", "", "c"}, noDigits),
              (std::vector<std::string>{"a", "c", "", "", ""}));
}

} // namespace
