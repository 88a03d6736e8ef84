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
