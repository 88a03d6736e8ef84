/*
 * Runs the Append, Tabular, MetaData and AsciiOutput analyses on small channels with known values
 * and checks what comes out. Each test makes its channels with inputs, sets up an analysis on them
 * and runs it, then reads back either the table text or the output file. The four suite names are
 * aliases of one fixture, so they share its helpers and its folder_.
 */
#include "full_disk.h"
#include "stack_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <numeric>

namespace kelo_analysis_test {
namespace {

using Append = StackTest;
using Tabular = StackTest;
using MetaData = StackTest;
using AsciiOutput = StackTest;

// The second day spells its channel "strain" and is still joined to "Strain": case does not count
// in the match, and the first spelling names the result. The values follow the order of the
// inputs.
TEST_F(Append, JoinsChannelsOfTheSameNameEndToEnd) {
    const auto day1 = inputs({{"Strain", 10, {1, 2, 3}}, {"Load", 10, {10, 20, 30}}});
    const auto day2 = inputs({{"strain", 10, {4, 5}}, {"Load", 10, {40}}});
    const std::string output = path("appended.quf");
    KeloHandle a = analysis("Append", {day1[0], day1[1], day2[0], day2[1]}, output);
    ASSERT_EQ(run(a), 1);
    const auto result = listed(output);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(text(result[0], "ChanName"), "Strain");
    EXPECT_EQ(readAll(result[0]), (std::vector<float>{1, 2, 3, 4, 5}));
    EXPECT_EQ(text(result[1], "ChanName"), "Load");
    EXPECT_EQ(readAll(result[1]), (std::vector<float>{10, 20, 30, 40}));
    EXPECT_EQ(real(result[1], "SampleRate"), 10);

    // The name matches but the rate is 20 instead of 10, so the run must fail and give the reason.
    const auto fast = inputs({{"Strain", 20, {6}}});
    KeloHandle refused = analysis("Append", {day1[0], fast[0]}, path("refused.quf"));
    std::string said;
    EXPECT_EQ(run(refused, &said), 0);
    EXPECT_NE(said.find("their sample rates differ"), std::string::npos) << said;
}

// Each value equals its scan number, negated in the short channel, so a cell shows which scan it
// came from.
TEST_F(Tabular, PagesAroundTheAskedX) {
    std::vector<float> slow, fast;
    for (int i = 0; i < 2000; ++i)
        slow.push_back(float(i));
    for (int i = 0; i < 1000; ++i)
        fast.push_back(float(-i));
    // Both at 10/s, the second half as long: its cells end at x = 99.9.
    const auto channels = inputs({{"Slow", 10, slow}, {"Short", 10, fast}});
    KeloHandle t = analysis("Tabular", channels);
    keloObjectSetLong(t, "NumLines", nullptr, -1, 500);
    keloObjectSetDouble(t, "XLower", nullptr, -1, 50);
    ASSERT_EQ(run(t), 1);
    auto rows = cells(text(t, "TableString"));
    // Three heading rows and the 500 lines asked for.
    ASSERT_EQ(rows.size(), 503u);
    EXPECT_EQ(rows[1][1], "Slow");
    EXPECT_EQ(rows[2][1], "MPa");
    // x 50 is scan 500, the middle of the page: rows from scan 250.
    EXPECT_EQ(rows[3], (std::vector<std::string>{"25", "250", "-250"}));
    EXPECT_EQ(rows[253][0], "50");
    EXPECT_EQ(real(t, "MinTime"), 0);
    // The range covers all the channels, so its end comes from the longer one: scan 1999 at 10 per
    // second.
    EXPECT_NEAR(real(t, "MaxTime"), 199.9, 1e-9);
    EXPECT_NEAR(real(t, "XLower"), 25, 1e-9);
    EXPECT_NEAR(real(t, "XUpper"), 74.9, 1e-9);

    // The last page keeps its full length, and the short channel's cells stop.
    keloObjectSetDouble(t, "XLower", nullptr, -1, 199);
    ASSERT_EQ(run(t), 1);
    rows = cells(text(t, "TableString"));
    ASSERT_EQ(rows.size(), 503u);
    EXPECT_EQ(rows.back(), (std::vector<std::string>{"199.9", "1999", ""}));
    EXPECT_EQ(rows[3][0], "150");
}

TEST_F(MetaData, OneRowPerItemOrOneRowPerChannel) {
    const auto channels = inputs({{"Strain", 25, {1}}, {"Load", 50, {2}}});
    KeloHandle m = analysis("MetaData", channels);
    // Clears the list first, so that no item beyond the three set below can remain in it.
    keloObjectClear(m, "Items", nullptr, -1);
    const char* items[] = {"ChanName", "SampleRate", "Dimension1.AxisUnits"};
    for (int i = 0; i < 3; ++i)
        keloObjectSetCString(m, "Items", nullptr, i, items[i]);
    ASSERT_EQ(run(m), 1);
    auto rows = cells(text(m, "TableString"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"ChanName", "Strain", "Load"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"SampleRate", "25", "50"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"Dimension1.AxisUnits", "MPa", "MPa"}));

    keloObjectSetBool(m, "ByRows", nullptr, -1, 0);
    ASSERT_EQ(run(m), 1);
    rows = cells(text(m, "TableString"));
    // Three again, now one heading row and two channels, so the count cannot tell the two layouts
    // apart; the cells of the last row do.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], (std::vector<std::string>{"Load", "50", "MPa"}));
}

// A text that cannot be written whole keeps the old file, leaves no
// temporary beside it and says why.
TEST_F(AsciiOutput, AFullDiskKeepsTheOldFileAndSaysWhy) {
    std::vector<float> values(5000);
    std::iota(values.begin(), values.end(), 0.0f);
    KeloHandle a = analysis("AsciiOutput", inputs({{"Strain", 10, values}}), path("table.txt"));
    const auto contents = [&] {
        std::ifstream in(path("table.txt"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ASSERT_EQ(run(a), 1);
    // Makes sure the text is well over the 8192 given to FullDisk below, so that the second run
    // does hit the limit.
    EXPECT_GT(contents().size(), 16384u);
    // Replaces the first run's text with one the analysis would not write, so an untouched file
    // can be told from a rewritten one.
    std::ofstream(path("table.txt"), std::ios::binary) << "old";
    std::string said;
    int result;
    {
        // Lives only for this run and is gone before the checks below use the folder.
        FullDisk full(8192);
        result = run(a, &said);
    }
    EXPECT_EQ(result, 0);
    EXPECT_NE(said.find("the disk is full"), std::string::npos) << said;
    EXPECT_EQ(contents(), "old");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order. The exact list then shows that nothing was left
    // beside the two files.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"input1.quf", "table.txt"}));
}

} // namespace
} // namespace kelo_analysis_test
