#include <gtest/gtest.h>

#include "text_lines.h"

namespace {

using namespace basic::ide;

TEST(IdeTextLines, LineEndsAndOffsets) {
    EXPECT_EQ(toCrLf("a\nb\rc\r\nd\n"), "a\r\nb\r\nc\r\nd\r\n");
    EXPECT_EQ(toLf("a\r\nb\rc\nd"), "a\nb\nc\nd");

    const std::string crLf = "ab\r\ncd\r\n\r\ne";
    const std::string lf = toLf(crLf);
    // Each offset at a character maps to the same character and back.
    for (int i = 0; i <= int(crLf.size()); ++i) {
        if (i > 0 && crLf[std::size_t(i) - 1] == '\r')
            continue; // between CR and LF: no character of its own
        int at = lfOffset(crLf, i);
        EXPECT_EQ(crLfOffset(lf, at), i) << i;
    }
    EXPECT_EQ(lfOffset(crLf, 4), 3); // 'c'
    EXPECT_EQ(crLfOffset(lf, 100), int(crLf.size()));
}

TEST(IdeTextLines, LinesAndWords) {
    const std::string text = "Sub Main()\r\n  x = obj.Name + 1\r\nEnd Sub";
    EXPECT_EQ(lineAt(text, 0), 1);
    EXPECT_EQ(lineAt(text, 12), 2);
    EXPECT_EQ(lineAt(text, int(text.size())), 3);
    EXPECT_EQ(lineStart(text, 2), 12);
    EXPECT_EQ(lineStart(text, 3), int(text.find("End")));
    EXPECT_EQ(lineStart(text, 9), int(text.size()));
    EXPECT_EQ(wordAt(text, int(text.find("Name"))), "obj.Name");
    EXPECT_EQ(wordAt(text, int(text.find("x ="))), "x");
    EXPECT_EQ(wordAt(text, int(text.find("+"))), "");
}

} // namespace

// Where each line of a text is after an edit: lines before and after the
// changed part keep their statement; a line removed is gone (0).
TEST(IdeTextLines, LinesFollowAnEdit) {
    struct Case {
        const char *before, *after;
        std::vector<int> now; // for old lines 1, 2, ...
    } cases[] = {
        {"a\r\nb\r\nc", "a\r\nb\r\nc", {1, 2, 3}},
        {"a\r\nb\r\nc", "x\r\na\r\nb\r\nc", {2, 3, 4}},  // a line above
        {"a\r\nb\r\nc", "a\r\nB!\r\nc", {1, 2, 3}},      // typed in a line
        {"a\r\nb\r\nc", "a\r\nc", {1, 0, 2}},            // a line removed
        {"a\r\nb\r\nc", "a\r\nb\r\n\r\nc", {1, 2, 4}},   // Return at a line's end
        {"a\r\nbc\r\nd", "a\r\nb\r\nc\r\nd", {1, 2, 4}}, // a line split
        {"a\nb\nc", "a\r\nb\r\nc\r\n", {1, 2, 3}},       // line ends do not count
        {"a\r\nb\r\nc\r\nd", "a\r\nd", {1, 0, 0, 2}},
        // Two edits at once (a host's new text): a line above, one removed
        // below, and one changed between kept lines.
        {"s\r\nd\r\nf\r\np\r\nn\r\nq\r\ne",
         "s\r\nx\r\ny\r\nd\r\nf\r\nP!\r\nn\r\ne",
         {1, 4, 5, 6, 7, 0, 8}},
        {"a\r\nb", "", {1, 0}}, // emptied: the first line is the empty one
    };
    for (const Case& c : cases)
        EXPECT_EQ(followLines(c.before, c.after), c.now) << c.before << " -> " << c.after;
}
