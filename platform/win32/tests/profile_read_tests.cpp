/*
 * Checks what GetPrivateProfileStringA and GetPrivateProfileIntA return, and for strings what they
 * leave in the buffer, for files whose exact bytes are set up here. The two table tests write one
 * file into the fixture's folder and run their rows against its full path. The other tests cover
 * the edges around the tables: a path with no profile file behind it, a file with no bytes, and a
 * buffer that is null or has size 0. Each row carries its own inputs, so the order of rows does
 * not matter.
 */
#include "profile_fixture.h"
#include "tzwin32.h"

#include <cstring>
#include <vector>

using namespace std::string_literals;

namespace {

// Mixed line ends, a last line without one, comments, a line without "=", a
// repeated key and a repeated section.
const std::string sample = "; leading comment\r\n"
                           "[Main]\r\n"
                           "Name = Alpha  \r\n"
                           "Quoted=\"  spaced  \"\r\n"
                           "Single='x'\r\n"
                           "Mismatched=\"abc'\r\n"
                           "Lone=\"\r\n"
                           "Empty=\r\n"
                           "  Indented  =  value with  inner  blanks \t\r\n"
                           ";Commented=no\r\n"
                           "NoEquals\r\n"
                           "Dup=first\r\n"
                           "DUP=second\r\n"
                           "Count=42\n"
                           "Bytes=\xE9t\xE9\n"
                           "[Other]\n"
                           "Name=Beta\n"
                           "[main]\r\n"
                           "Late=shadowed\r\n"
                           "Name=Gamma";

// One call and its outcome. A null section asks for the list of sections, a null key for the keys
// of one section, and a null defaultValue counts as an empty one. The closing NUL is not part of
// returned, but a list that fits counts the NUL after each name: Main and Other give 4+1+5+1 = 11,
// while written holds 12 bytes.
struct ReadCase {
    const char* what;
    const char* section;
    const char* key;
    const char* defaultValue;
    uint32_t size;
    std::string written; // the bytes expected in the buffer, NULs included
    uint32_t returned;
};

// Cutting differs by kind. A single value keeps size-1 bytes and one NUL: Alpha in 4 bytes becomes
// Alp and returns 3. A list that does not fit ends in two NULs and returns size-2: the section
// list in 8 bytes becomes Main, NUL, O, NUL, NUL and returns 6. The expected bytes need the s
// suffix, as a plain literal would end at its first NUL when made into a string.
const std::vector<ReadCase> readCases = {
    {"plain value, blanks trimmed", "Main", "Name", "d", 64, "Alpha\0"s, 5},
    {"names ignore case", "MAIN", "nAmE", "d", 64, "Alpha\0"s, 5},
    {"caller's names trimmed", " Main ", " Name\t", "d", 64, "Alpha\0"s, 5},
    {"double quotes removed, inner blanks kept", "Main", "Quoted", "d", 64, "  spaced  \0"s, 10},
    {"single quotes removed", "Main", "Single", "d", 64, "x\0"s, 1},
    {"unmatched quotes kept", "Main", "Mismatched", "d", 64, "\"abc'\0"s, 5},
    {"a lone quote is kept", "Main", "Lone", "d", 64, "\"\0"s, 1},
    {"an empty value is not missing", "Main", "Empty", "d", 64, "\0"s, 0},
    {"indented key, inner blanks of value kept", "Main", "indented", "d", 64,
     "value with  inner  blanks\0"s, 25},
    {"a comment is no key", "Main", ";Commented", "d", 64, "d\0"s, 1},
    {"a line without = is no key", "Main", "NoEquals", "d", 64, "d\0"s, 1},
    {"first of a repeated key wins", "Main", "dup", "d", 64, "first\0"s, 5},
    {"LF line", "Main", "Count", "d", 64, "42\0"s, 2},
    {"bytes pass through", "Main", "Bytes", "d", 64, "\xE9t\xE9\0"s, 3},
    {"other section", "Other", "Name", "d", 64, "Beta\0"s, 4},
    {"a repeated section is shadowed", "Main", "Late", "d", 64, "d\0"s, 1},
    {"missing section: default, trailing blanks cut", "Nope", "Name", "def  \t", 64, "def\0"s, 3},
    {"missing key: default with leading blanks kept", "Main", "Nope", "  def", 64, "  def\0"s, 5},
    {"missing key, null default", "Main", "Nope", nullptr, 64, "\0"s, 0},
    {"empty key name: default", "Main", "", "d", 64, "d\0"s, 1},
    {"value cut to size-1", "Main", "Name", "d", 4, "Alp\0"s, 3},
    {"value that just fits", "Main", "Name", "d", 6, "Alpha\0"s, 5},
    {"default cut to size-1", "Main", "Nope", "default", 4, "def\0"s, 3},
    {"size 1 holds only the NUL", "Main", "Name", "d", 1, "\0"s, 0},
    {"sections listed once each", nullptr, "ignored", "d", 64, "Main\0Other\0\0"s, 11},
    {"section list that just fits", nullptr, nullptr, "d", 12, "Main\0Other\0\0"s, 11},
    {"section list one short is cut", nullptr, nullptr, "d", 11, "Main\0Othe\0\0"s, 9},
    {"section list cut inside a name", nullptr, nullptr, "d", 8, "Main\0O\0\0"s, 6},
    {"section list cut at a name boundary", nullptr, nullptr, "d", 6, "Main\0\0"s, 4},
    {"section list in two bytes", nullptr, nullptr, "d", 2, "\0\0"s, 0},
    {"keys of a section listed once each, comments and lines without = left out", "main", nullptr,
     "d", 128, "Name\0Quoted\0Single\0Mismatched\0Lone\0Empty\0Indented\0Dup\0Count\0Bytes\0\0"s,
     66},
    {"key list cut", "Other", nullptr, "d", 4, "Na\0\0"s, 2},
    {"key list of a missing section: the default", "Nope", nullptr, "none", 64, "none\0\0"s, 4},
};

TEST_F(ProfileFileTest, StringReadsFollowWindows) {
    const std::string file = write("sample.ini", sample);
    for (const ReadCase& c : readCases) {
        // The checks below do not stop the loop, so the trace is what tells which row a failure
        // belongs to.
        SCOPED_TRACE(c.what);
        // Guard bytes past the size catch a write beyond the buffer.
        std::vector<char> buffer(c.size + 8, '#');
        uint32_t returned = GetPrivateProfileStringA(c.section, c.key, c.defaultValue,
                                                     buffer.data(), c.size, file.c_str());
        EXPECT_EQ(returned, c.returned);
        // Compared by the length of written, not up to the first NUL, so the NULs between and
        // after list names count too. The buffer began as '#', so each of them must have come from
        // the call.
        EXPECT_EQ(std::string(buffer.data(), c.written.size()), c.written);
        EXPECT_EQ(std::string(buffer.data() + c.size, 8), std::string(8, '#'));
    }
}

TEST_F(ProfileFileTest, MissingFileGivesTheDefault) {
    const std::string missing = path("missing.ini");
    char buffer[32];
    // The default loses its trailing blank here as well, which leaves 8 of its 9 characters.
    EXPECT_EQ(GetPrivateProfileStringA("Main", "Name", "fallback ", buffer, 32, missing.c_str()),
              8u);
    EXPECT_STREQ(buffer, "fallback");
    // Without a file even the section list falls back to the default, unlike the list of a file
    // that exists but is empty.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "none", buffer, 32, missing.c_str()), 4u);
    EXPECT_STREQ(buffer, "none");
    // The result is unsigned, so a default of -3 comes back as 4294967293.
    EXPECT_EQ(GetPrivateProfileIntA("Main", "Count", -3, missing.c_str()), uint32_t(-3));
    // A folder is no profile file either.
    EXPECT_EQ(GetPrivateProfileStringA("Main", "Name", "dir", buffer, 32, folder.c_str()), 3u);
    EXPECT_STREQ(buffer, "dir");
}

TEST_F(ProfileFileTest, EmptyFileListsNothing) {
    const std::string file = write("empty.ini", "");
    char buffer[8];
    // Filled first so that both NULs checked below must be written by the call.
    std::memset(buffer, '#', sizeof buffer);
    // The file exists, so its section list is empty rather than missing: the default d is not
    // used, and the two closing NULs are not counted in the 0 returned.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "d", buffer, 8, file.c_str()), 0u);
    EXPECT_EQ(std::string(buffer, 2), "\0\0"s);
}

TEST_F(ProfileFileTest, NullOrEmptyBufferCopiesNothing) {
    const std::string file = write("sample.ini", sample);
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(GetPrivateProfileStringA("Main", "Name", "d", nullptr, 16, file.c_str()), 0u);
    // With size 0 there is no room even for a NUL, so the first byte has to stay '#'.
    EXPECT_EQ(GetPrivateProfileStringA("Main", "Name", "d", buffer, 0, file.c_str()), 0u);
    EXPECT_EQ(buffer[0], '#');
}

// The default is signed and the result unsigned, so a negative number is expected as its 32-bit
// pattern: -1 as 0xFFFFFFFF.
struct IntCase {
    const char* key;
    int32_t defaultValue;
    uint32_t expected;
};

// Digits are read up to the first character that does not fit, so 12abc gives 12 and 3.9 gives 3.
// Text without a leading number gives 0, but an empty value gives the default, as a missing key
// does. Quotes go before the number is read, and the blank they held is skipped. Values wrap at 32
// bits: 4294967297 is 2^32 + 1 and gives 1.
TEST_F(ProfileFileTest, IntegerReadsFollowWindows) {
    const std::string file = write("numbers.ini", "[N]\r\n"
                                                  "Plain=42\r\n"
                                                  "Negative=-17\r\n"
                                                  "Plus=+8\r\n"
                                                  "Hex=0x1F\r\n"
                                                  "HexUpper=0XfF\r\n"
                                                  "NegativeHex=-0x10\r\n"
                                                  "Trailing=12abc\r\n"
                                                  "Text=abc\r\n"
                                                  "SignOnly=-\r\n"
                                                  "Empty=\r\n"
                                                  "Quoted=\"99\"\r\n"
                                                  "QuotedBlank=\" 6\"\r\n"
                                                  "Wraps=4294967297\r\n"
                                                  "BareHexPrefix=0x\r\n"
                                                  "Decimal=3.9\r\n");
    // The default 5 is no number that the file's values yield, so a 5 in the results shows that
    // the default was taken.
    const std::vector<IntCase> cases = {
        {"Plain", 5, 42},
        {"negative", 5, uint32_t(-17)},
        {"Plus", 5, 8},
        {"Hex", 5, 31},
        {"HexUpper", 5, 255},
        {"NegativeHex", 5, uint32_t(-16)},
        {"Trailing", 5, 12},
        {"Text", 5, 0},
        {"SignOnly", 5, 0},
        {"Empty", 5, 5},
        {"Quoted", 5, 99},
        {"QuotedBlank", 5, 6},
        {"Wraps", 5, 1},
        {"BareHexPrefix", 5, 0},
        {"Decimal", 5, 3},
        {"Missing", 5, 5},
        {"Missing", -1, 0xFFFFFFFFu},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(GetPrivateProfileIntA("N", c.key, c.defaultValue, file.c_str()), c.expected);
    }
    // Plain is 42 in section N, so getting 7 shows that a key is not looked up outside the section
    // asked for.
    EXPECT_EQ(GetPrivateProfileIntA("Nope", "Plain", 7, file.c_str()), 7u);
}

} // namespace
