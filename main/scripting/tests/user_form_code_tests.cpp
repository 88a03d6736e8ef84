// The UserForm code generator over golden files: each input marks the caret
// with "^"; the output beside it is the window text the command leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "scripting/user_form_code.h"

namespace {

// Binary mode keeps the carriage returns, so comparisons are byte for byte and caret offsets count
// them. A file that cannot be opened gives an empty string, which as an input has no caret mark
// and stops the golden test at its ASSERT_GE.
std::string goldenText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text without its caret mark, and the caret's offset.
std::pair<std::string, int> withCaret(std::string text) {
    const std::size_t at = text.find('^');
    // The offset -1 tells a text without a mark from one with the mark at its very start, which
    // gives 0.
    if (at == std::string::npos)
        return {text, -1};
    // Once the mark is erased, its offset belongs to the character that followed it: "ab^c"
    // becomes "abc" with caret 2.
    text.erase(at, 1);
    return {text, int(at)};
}

// The text comes back unchanged when no dialog block surrounds the caret, so a failed search shows
// up as a mismatch with the golden output.
std::string generated(const std::string& text, int caret) {
    const scripting::DialogBlock block = scripting::FindDialogBlock(text, caret);
    return block.Found ? scripting::GenerateUserFormCode(block) : text;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one character after the start of a match, so overlapping matches count
    // too: "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(UserFormCode, GoldenFilesAndARepeatReplacesTheGeneratedCode) {
    const std::filesystem::path folder = std::filesystem::path(SCRIPTING_GOLDEN) / "user_form_code";
    for (const char* name : {"end_dialog_caret", "no_final_break"}) {
        SCOPED_TRACE(name);
        const auto [text, caret] = withCaret(goldenText(folder / (std::string(name) + ".in.bas")));
        ASSERT_GE(caret, 0);
        const std::string once = generated(text, caret);
        EXPECT_EQ(once, goldenText(folder / (std::string(name) + ".out.bas")));
        // Again with the caret on the dialog's first control: one generated
        // block stays, in front of the unchanged dialog.
        const int inBlock = int(once.find("Begin Dialog") + 20);
        const std::string twice = generated(once, inBlock);
        EXPECT_EQ(occurrences(twice, "Dim BeginUserForm"), 1u);
        // If the second result is shorter, substr returns what there is and the comparison fails
        // without throwing.
        EXPECT_EQ(twice.substr(0, once.size()), once);
    }
}

TEST(UserFormCode, NoBlockAroundTheCaretLeavesTheText) {
    const std::string text = "Sub Main()\r\n"
                             "\tBegin Dialog UserDialog 100,50\r\n"
                             "\t\tOKButton 10,10,40,14\r\n"
                             "\tEnd Dialog\r\n"
                             "\tDim d As UserDialog\r\n"
                             "End Sub";
    // Both boundary lines belong to the block: the caret may stand on the B of Begin Dialog or on
    // the blank inside End Dialog. Offset 3 lies in "Sub Main()", before the block starts.
    struct Case {
        const char* where;
        int caret;
        bool found;
    } cases[] = {
        {"above every Begin Dialog", 3, false},
        {"below the block, no End Dialog after it", int(text.find("Dim d")), false},
        {"on the Begin Dialog line", int(text.find("Begin")), true},
        {"on the End Dialog line", int(text.find("End Dialog") + 3), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scripting::FindDialogBlock(text, c.caret).Found, c.found) << c.where;
}

TEST(UserFormCode, CleaningDropsTabsCommentsAndBlanks) {
    // The first row also loses the blank in front of the apostrophe. In the third, the leading
    // blanks go but the tab behind them stays, so only tabs at the very start of a line are
    // dropped.
    struct Case {
        const char* line;
        const char* clean;
    } cases[] = {
        {"\t\tText 10,10,40,10,\"Hi\" ' a label", "Text 10,10,40,10,\"Hi\""},
        {"\t' only a comment", ""},
        {"  \tPushButton 1,2,3,4,\"x\",.b  ", "\tPushButton 1,2,3,4,\"x\",.b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scripting::CleanDialogLine(c.line), c.clean) << c.line;
}

} // namespace
