/*
 * Checks the conversion between tab-separated text and a grid of cells in both directions, and the
 * reading of dates into keys that compare in time order. Expected grids are written as nested
 * lists, built by a small helper and compared whole with what the parser returns. The writing test
 * feeds the formatter's output back to the parser, so it depends on both agreeing about separators
 * and the last row.
 */
#include <gtest/gtest.h>

#include "controls/grid_text.h"
#include "controls/sort_keys.h"

namespace controls_test {

using controls::FormatGridText;
using controls::GridTextOptions;
using controls::ParseGridText;
using controls::TextGrid;

// The widest row sets the width, so cells missing from a shorter row keep the value a new TextGrid
// gives them.
TextGrid grid(std::vector<std::vector<std::string>> rows) {
    std::size_t width = 0;
    for (auto& r : rows)
        width = std::max(width, r.size());
    TextGrid g(int32_t(rows.size()), int32_t(width));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            g.at(int32_t(r), int32_t(c)) = rows[r][c];
    return g;
}

TEST(GridText, ReadsRowsCellsAndSeparators) {
    struct Case {
        const char* text;
        bool transpose;
        TextGrid expected;
    } cases[] = {
        {"1\t2\r\n3\t4\r\n", false, grid({{"1", "2"}, {"3", "4"}})},
        {"a\tb\tc\r\nd\r\n", false, grid({{"a", "b", "c"}, {"d", "", ""}})},
        {"x\ry\r", false, grid({{"x"}, {"y"}})},
        {"x\ny\n", false, grid({{"x"}, {"y"}})},
        // A last row without its line break is read, not lost.
        {"a\tb\r\nc\td", false, grid({{"a", "b"}, {"c", "d"}})},
        {"", false, TextGrid()},
        // Transposed reading stops at the first row narrower than the widest.
        {"a\tb\r\nc\r\n", true, grid({{"a", ""}, {"b", ""}})},
        {"a\tb\r\nc\td\r\n", true, grid({{"a", "c"}, {"b", "d"}})},
        // CR LF anywhere makes CR LF the separator: a lone LF stays in the cell.
        {"a\nb\r\nc\r\n", false, grid({{"a\nb"}, {"c"}})},
    };
    for (const Case& c : cases) {
        GridTextOptions options;
        options.transpose = c.transpose;
        EXPECT_EQ(ParseGridText(c.text, options), c.expected) << c.text;
    }
}

TEST(GridText, CutsLongCellsAndStopsAtTheRowLimit) {
    std::string cell(300, 'x');
    TextGrid g = ParseGridText(cell + "\r\n");
    EXPECT_EQ(g.at(0, 0), std::string(256, 'x'));
    GridTextOptions whole;
    // Zero switches the cut off: all 300 characters come back, where the default keeps 256.
    whole.maxCellLength = 0;
    EXPECT_EQ(ParseGridText(cell + "\r\n", whole).at(0, 0), cell);

    std::string many;
    // Five lines more than the limit; numbering starts at 0, so the last row kept holds
    // maxGridRows - 1.
    for (int i = 0; i < controls::maxGridRows + 5; ++i)
        many += std::to_string(i) + "\r\n";
    TextGrid big = ParseGridText(many);
    EXPECT_EQ(big.rows(), controls::maxGridRows);
    EXPECT_EQ(big.at(controls::maxGridRows - 1, 0), std::to_string(controls::maxGridRows - 1));
}

TEST(GridText, WritesByRowsAndByColumnsAndRoundTrips) {
    TextGrid g = grid({{"a", "b"}, {"c", "d"}});
    // No line break follows the last row, a form the parser also has to accept.
    EXPECT_EQ(FormatGridText(g), "a\tb\r\nc\td");
    EXPECT_EQ(FormatGridText(g, true), "a\tc\r\nb\td");
    // Empty cells at both ends of a row become a leading and a trailing tab, and must not shrink
    // the grid when read back.
    TextGrid odd = grid({{"", "x", ""}, {"1.5", "", "y z"}});
    EXPECT_EQ(ParseGridText(FormatGridText(odd)), odd);
}

TEST(SortKeys, ReadsDates) {
    EXPECT_TRUE(controls::DateKey("2000-01-02").has_value());
    EXPECT_TRUE(controls::DateKey("1/2/2000 13:05").has_value());
    EXPECT_TRUE(controls::DateKey("02.01.2000 13:05:09").has_value());
    EXPECT_LT(*controls::DateKey("1999-03-01"), *controls::DateKey("2000-01-02"));
    // With slashes the month comes first: 1/2/2000 is 2 January.
    EXPECT_EQ(*controls::DateKey("1/2/2000"), *controls::DateKey("2000-01-02"));
    EXPECT_LT(*controls::DateKey("2000-01-02 23:59:59"), *controls::DateKey("2000-01-03"));
    for (const char* notDate : {"", "abc", "2000-02-30", "2000-13-01", "12", "2000-01-02 25:00"})
        EXPECT_FALSE(controls::DateKey(notDate).has_value()) << notDate;
}

} // namespace controls_test
