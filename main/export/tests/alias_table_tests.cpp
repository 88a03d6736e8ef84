// Alias tables: reading the tab-separated file text, the table operations,
// the text for the grid editor and back, and the file round trip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "export/alias_table.h"

namespace {

using namespace exporttool;
using namespace exporttool::modAlias;
using namespace std::string_literals;

// Joins the two parallel lists into pairs, so one comparison checks the order, the pairing and the
// count together.
std::vector<std::pair<std::string, std::string>> entries(const AliasTable& t) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int32_t i = 0; i < t.Count(); ++i)
        out.emplace_back(t.Names[std::size_t(i)], t.Aliases[std::size_t(i)]);
    return out;
}
using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(AliasText, ReadingKeepsOneTabLinesAndLetsALaterNameWinInPlace) {
    struct Case {
        const char* what;
        std::string text;
        bool skipEmpty;
        Entries expected;
    } cases[] = {
        {"header ignored, case-folded duplicate replaces, empty alias and no tab skipped",
         "whatever\r\na\tx\r\nA\ty\r\nb\t\r\nc\r\n",
         true,
         {{"a", "y"}}},
        {"two tabs make no entry", "Name\tAlias\r\nx\ty\tz\r\nok\t v \r\n", true, {{"ok", "v"}}},
        {"empty aliases stay when not skipped (the grid's 40 blanks)",
         "Name\tAlias\r\nA\t" + std::string(40, ' ') + "\r\nB\tbee\r\n",
         false,
         {{"A", ""}, {"B", "bee"}}},
        {"only the header", "Name\tAlias\r\n", true, {}},
        {"empty text", "", true, {}},
        {"bare line feeds read as line ends", "Name\tAlias\nG1\tFront\n", true, {{"G1", "Front"}}},
        {"names keep their blanks, aliases lose theirs",
         "h\r\n G1 \t  Front left  \r\n",
         true,
         {{" G1 ", "Front left"}}},
    };
    for (const Case& c : cases) {
        AliasTable t;
        // Each case starts from a table that already holds an entry, so a case passes only if
        // reading replaces the old content instead of adding to it.
        t.Names = {"stale"};
        t.Aliases = {"old"};
        AliasTableFromText(t, c.text, c.skipEmpty);
        EXPECT_EQ(entries(t), c.expected) << c.what;
    }
}

// The last argument of SetAlias says whether an empty alias may be stored. UpdateAlias changes
// entries that exist and adds none.
TEST(AliasText, SetUpdateAndLookupCompareIgnoringCase) {
    AliasTable t;
    SetAlias(t, "Gauge1", "", false); // empty and not wanted: nothing
    EXPECT_EQ(t.Count(), 0);
    SetAlias(t, "Gauge1", "", true);
    // The entry keeps its first spelling, "Gauge1", and only its alias changes, as the comparison
    // below shows.
    SetAlias(t, "GAUGE1", "front", false); // matches the first entry
    SetAlias(t, "Gauge2", "rear", false);
    UpdateAlias(t, "gauge2", "");       // empty: nothing
    UpdateAlias(t, "Gauge3", "absent"); // not in the table: not added
    EXPECT_EQ(entries(t), (Entries{{"Gauge1", "front"}, {"Gauge2", "rear"}}));
    EXPECT_EQ(LookupAlias(t, "GAUGE1"), "front");
    // An unknown name and a known name with an empty alias both look up as "", so the result alone
    // does not tell them apart.
    EXPECT_EQ(LookupAlias(t, "Gauge9"), "");
    EXPECT_EQ(LookupAlias(AliasTable{}, "x"), "");
}

// The second argument is the number of blanks written for an empty alias: 3 gives three blanks
// after the tab, 0 gives none. "bee" is written as it is in both cases.
TEST(AliasText, TextForTheGridShowsEmptyAliasesAsBlanks) {
    EXPECT_EQ(AliasTableToText(AliasTable{}, 40), "Name\tAlias\r\n");
    AliasTable t;
    SetAlias(t, "A", "", true);
    SetAlias(t, "B", "bee", true);
    EXPECT_EQ(AliasTableToText(t, 3), "Name\tAlias\r\nA\t   \r\nB\tbee\r\n");
    EXPECT_EQ(AliasTableToText(t, 0), "Name\tAlias\r\nA\t\r\nB\tbee\r\n");
}

TEST(AliasText, FileRoundTripWritesEveryEntryAndReloadSkipsTheEmptyOnes) {
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's files.
    const auto folder =
        std::filesystem::temp_directory_path() / ("alias-tests-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    AliasTable t;
    t.FileName = (folder / "MultiRunSplitterChanAliases.txt").string();
    // Passing false keeps SG2 although its 40 blanks trim to an empty alias; with true it would be
    // gone before the save.
    AliasTableFromText(t, "Name\tAlias\r\nSG1\tAxial\r\nSG2\t" + std::string(40, ' ') + "\r\n",
                       false);
    ASSERT_TRUE(SaveAliasFile(t));
    std::ifstream in(t.FileName, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The file ends with one more line end than the entries need. It reads back as a line without
    // a tab and so makes no entry.
    EXPECT_EQ(bytes.str(), "Name\tAlias\r\nSG1\tAxial\r\nSG2\t\r\n\r\n");

    AliasTable again;
    again.FileName = t.FileName;
    again.Names = {"stale"};
    again.Aliases = {"x"};
    LoadAliasFile(again);
    // SG2 was in the file with an empty alias, so it is the reload that drops it, along with the
    // stale entry set above.
    EXPECT_EQ(entries(again), (Entries{{"SG1", "Axial"}}));

    // Reading stops at a NUL; a missing file gives an empty table.
    std::ofstream(t.FileName, std::ios::binary) << "Name\tAlias\r\nA\ta\r\n\0B\tb\r\n"s;
    // The s suffix on the literal above keeps the text's full length, so the B line does reach the
    // file behind the NUL. Without it the text would end at the NUL and prove nothing.
    LoadAliasFile(again);
    EXPECT_EQ(entries(again), (Entries{{"A", "a"}}));
    std::filesystem::remove_all(folder);
    // The table still holds A from the previous load, so a count of 0 shows that a missing file
    // clears it.
    LoadAliasFile(again);
    EXPECT_EQ(again.Count(), 0);
}

// IsDuplicateName both asks and records: the name is added to the tab-separated list even when it
// was there already, which is why "x" appears twice in the text below.
TEST(AliasText, DuplicateRegisterAndPrintableFilter) {
    std::string list;
    EXPECT_FALSE(IsDuplicateName("x", list));
    EXPECT_FALSE(IsDuplicateName("y", list));
    EXPECT_TRUE(IsDuplicateName("x", list));
    EXPECT_FALSE(IsDuplicateName("X", list)); // case counts
    EXPECT_EQ(list, "\tx\ty\tx\tX\t");
    EXPECT_FALSE(IsDuplicateName("", list));
    EXPECT_TRUE(IsDuplicateName("", list));

    // The blank and "~" are the two ends of the range that is kept; tab, line ends and 0x7F fall
    // outside it.
    EXPECT_EQ(StripNonPrintable("a\tb\r\nc~ d\x7f"), "abc~ d");
    EXPECT_EQ(StripNonPrintable("M\xC3\xBCller"), "Mller"); // UTF-8 bytes are above "~"
}

} // namespace
