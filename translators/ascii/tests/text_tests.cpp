// The text primitives: numbers both ways, fields, list items, UTC stamps, the
// line reader's line ends and the options file.
#include "test_support.h"

#include "file_slots.h"
#include "text/fields.h"
#include "text/line_reader.h"
#include "text/numbers.h"
#include "text/options.h"
#include "text/utf16.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

using namespace ascii;
using asciitest::TempDir;

namespace {

TEST(Numbers, ParseTakesTheUsualNotationOnly) {
    struct Case {
        const char* text;
        std::optional<double> data, header;
    } cases[] = {
        {"5.", 5.0, 5.0},
        {".5", 0.5, std::nullopt},
        {"-1.5e3", -1500.0, -1500.0},
        {"+2", 2.0, 2.0},
        {"1.2.3", {}, {}},
        {"inf", {}, {}},
        {"nan", {}, {}},
        {"0x10", {}, {}},
        {"1e", {}, {}},
        {"", {}, {}},
        {".", {}, {}},
        {"12abc", {}, {}},
        {"1e-400", 0.0, 0.0},
        {"1e400", {}, {}},
        {"2e38", 2e38, {}},
        // Fields of 8 to 16 bytes with the point among the first 8 are taken
        // at once: every byte of them is still checked.
        {"1234.5678", 1234.5678, toReal48(1234.5678)},
        {"1234.56a8", {}, {}},
        {"12a4.5678", {}, {}},
        {"1.234.567", {}, {}},
        {"-1234567.", -1234567.0, -1234567.0},
        {"1234567.-", {}, {}},
        {"-.2345678", -0.2345678, toReal48(-0.2345678)},
        {"1.23456789", 1.23456789, toReal48(1.23456789)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseNumber(c.text), c.data) << c.text;
        EXPECT_EQ(ParseHeaderNumber(c.text), c.header) << c.text;
    }
    // Header numbers keep about 12 significant digits.
    EXPECT_NE(*ParseHeaderNumber("0.1234567890123456"), 0.1234567890123456);
    EXPECT_NEAR(*ParseHeaderNumber("0.1234567890123456"), 0.1234567890123456, 1e-12);
}

TEST(Numbers, TextFollowsTheFormatOption) {
    NumberFormat e = NumberFormat::fromOption("E");
    struct Case {
        double value;
        const char* format;
        const char* text;
    } cases[] = {
        {0.5, "E", "5.00000000000E-01"},
        {-12.75, "E", "-1.27500000000E+01"},
        {1e-150, "E", "1.00000000000E-150"},
        {0.0, "E", "0.00000000000E+00"},
        {3.14159, "F2", "3.14"},
        {10, "F2", "10.0"},
        {250, "F0", "250"},
        {2.5, "F", "2.5"},
        {3, "F", "3.0"},
        {-0.125, "F", "-0.125"},
        {1.0, "F10.6", "1.0"},
        {1.26, "F10.6", "1.3"},
        {1e36, "F3", "1.00000E+0036"},
        {-0.0001, "F2", "0.0"},
        {1.0, "G", "1.00000000000E+00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberText(c.value, NumberFormat::fromOption(c.format)), c.text)
            << c.value << " " << c.format;
    EXPECT_EQ(SparseCountText(1000), " 1.00000000000000E+0003");
    (void)e;
}

TEST(Numbers, UtcTextsRoundTrip) {
    EXPECT_EQ(UtcText(1700000000, 0.75), "2023-11-14T22:13:20.7500000");
    for (const char* text : {"2000-02-29T00:00:00.0000000", "2000-01-01T00:00:00.0000000",
                             "2000-03-01T00:00:00.0000000", "1970-01-01T00:00:00.0000000"}) {
        UtcTime time = ParseUtcText(text);
        EXPECT_EQ(time.fraction, 0);
        EXPECT_EQ(UtcText(time.seconds, time.fraction), text);
    }
    EXPECT_EQ(ParseUtcText("2000-02-29T00:00:00").seconds, 951782400);
    EXPECT_DOUBLE_EQ(ParseUtcText("2023-11-14T22:13:20.7500000").fraction, 0.75);
    // Just below a whole second still names that second.
    EXPECT_EQ(UtcText(1699999999.95, 0).substr(0, 19), "2023-11-14T22:13:20");
}

TEST(Numbers, TimeStampShapeTellsStampsFromOtherLines) {
    for (const char* stamp :
         {"2023-11-14T22:13:20.7500000", "2023-11-14T22:13:20", "1970-01-01t00:00:00.5"})
        EXPECT_TRUE(IsUtcText(stamp)) << stamp;
    for (const char* other :
         {"", "DM_DataMode2=", "FINISH=", "1700000000", "2023-11-14T22:13:2", "2023-11-14 22:13:20",
          "2023/11/14T22:13:20", "2023-11-14T22:13:20.75x", "2023-11-14T22:13:20.5.5"})
        EXPECT_FALSE(IsUtcText(other)) << other;
}

TEST(Fields, DelimiterRunsCountOnce) {
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    } cases[] = {
        {"1.5,,2.5", {"1.5", "2.5"}},
        {"  7  ", {"7"}},
        {"a\tb c,d\re", {"a", "b", "c", "d", "e"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        Fields f(c.line);
        ASSERT_EQ(f.count(), int32_t(c.fields.size())) << c.line;
        for (int32_t i = 1; i <= f.count(); ++i)
            EXPECT_EQ(f.text(i), c.fields[size_t(i - 1)]);
        EXPECT_EQ(f.text(0), "");
        EXPECT_EQ(f.text(f.count() + 1), "");
    }
    EXPECT_EQ(NumericFieldCount("1 2 3"), 3);
    EXPECT_EQ(NumericFieldCount("1 x 3"), 0);
    // The header test takes ".5" as the value reader does.
    EXPECT_EQ(NumericFieldCount(".5 1"), 2);
    EXPECT_EQ(NumericFieldCount(". 1"), 0);
    EXPECT_EQ(NumericFieldCount("5. 1"), 2);
}

// A comma between digits is a decimal mark only where the line gives no
// other reading: tabs or blanks between the fields, no comma beside a blank,
// no field of a point and a comma. Points in other fields stay decimal
// points (a time column beside values with decimal commas). Elsewhere commas
// separate fields. A number with thousands points before its decimal comma
// is no number to either reading: the line is told as one that holds one.
TEST(Fields, CommasAreDecimalMarksOnlyWhereNothingElseReadsThem) {
    struct Case {
        const char* line;
        bool decimalCommas;
        int32_t count;
        const char* thousandsMarked; // ThousandsMarkedNumber
    } cases[] = {
        {"0,01\t-80,1931", true, 2, ""},
        {"0,01 -80,1931 7", true, 3, ""},
        {"1\t2", true, 2, ""},
        {"0.001\t1,5", true, 2, ""},
        {"1.5\t2.5", true, 2, ""},
        {"834,88\t0", true, 2, ""},
        {"4.709,15\t1", true, 0, "4.709,15"},
        {"-1.234.567,5 2,5", true, 0, "-1.234.567,5"},
        {"1,5\t4.709,15", true, 0, "4.709,15"},
        {"Kraft 4.709,15", true, 0, ""},
        {"4.709\t1", true, 2, ""},
        {"1, 2", false, 2, ""},
        {"   1.500,   2.250", false, 2, ""},
        {"1234.500,5678.250", false, 2, ""},
        {"4.709,15", false, 2, ""},
        {"   0,   1", false, 2, ""},
        {"1,5 2,", false, 3, ""},
        {"0,3323", false, 2, ""},
        {"sample,adc", false, 0, ""},
        {"3,1.214", false, 2, ""},
        {",0", false, 1, ""},
        {"  -80,1931  ", false, 2, ""},
        {"1,5.5\t2", false, 3, ""},
        {"12.34,5\t2", false, 3, ""},
        {"1,2,3", false, 3, ""},
        {"7", false, 1, ""},
    };
    for (const Case& c : cases) {
        NumericLine n = NumericFields(c.line);
        EXPECT_EQ(n.decimalCommas, c.decimalCommas) << c.line;
        EXPECT_EQ(n.count, c.count) << c.line;
        EXPECT_EQ(ThousandsMarkedNumber(c.line), c.thousandsMarked) << c.line;
    }
    for (const char* marked : {"4.709,15", "+1.000,0", "-12.345.678,9", "999.999,99"})
        EXPECT_TRUE(IsThousandsMarked(marked)) << marked;
    for (const char* other : {"4.709", "4709,15", "4.70,15", "4.7090,1", "1234.567,8", ".709,1",
                              "4.709,", "4.709,1e3", "4.709.1,5", "-,5", ""})
        EXPECT_FALSE(IsThousandsMarked(other)) << other;
}

// Thousands separators that the split would take for field separators: the
// file's own fields show them where the line is split by tabs (blanks and
// commas inside a field are then the number's own), or where the separator
// is no separator at all (a no-break space, an apostrophe). Lines split by
// blanks or commas, and a single comma group that may be a decimal comma,
// read as before. Blanks between tabs group thousands only where the number
// can be nothing else: a group begins with 0, or split it gives more fields
// than the data's columns (given after the words where known).
TEST(Fields, NumbersWithThousandsSeparatorsAreFoundWhereTheFieldsShowThem) {
    struct Case {
        const char* line;
        const char* grouped; // ThousandsMarkedNumber
        const char* words;   // ThousandsWords of it
        int32_t columns = 0; // the data's, 0 when not known
    } cases[] = {
        {"27,748.93\t0", "27,748.93", "commas"},
        {"0,001\t4 709,15", "4 709,15", "blanks", 2},
        {"1 000\t2", "1 000", "blanks"},
        {"1 000\t2", "1 000", "blanks", 3},
        {"7\t1 040,5", "1 040,5", "blanks"},
        {"-1,234,567\t2", "-1,234,567", "commas"},
        {"1\t 12 345.5 \t3", "12 345.5", "blanks", 3},
        {"100 200\t300", "100 200", "blanks", 2},
        {"0,001\t4\u00A0709,15", "4\u00A0709,15", "no-break spaces"},
        {"0,001 4\u00A0709,15", "4\u00A0709,15", "no-break spaces"},
        {"2\u202F500", "2\u202F500", "narrow no-break spaces"},
        {"12\u2009345,5\t1", "12\u2009345,5", "thin spaces"},
        {"1'000.5 2", "1'000.5", "apostrophes"},
        {"4.709,15\t1", "4.709,15", "points"},
        // Read as before: one comma group is a decimal comma, blanks and
        // commas outside tabs separate fields, titles are no numbers.
        {"27,748\t0", "", ""},
        {"27,748.93 0", "", ""},
        {"27,748.93,0", "", ""},
        {"1 000 2", "", ""},
        {"0,001 4 709,15", "", ""},
        {"1\t1 2", "", ""},
        {"1\t1000 2", "", ""},
        {"Load\t1 000 kN", "", ""},
        {"1,5.5\t2", "", ""},
        {"4.709,15", "", ""},
        {"1.000\t2", "", ""},
        {"1\t2\t3", "", ""},
        // Split at their blanks, these give numbers someone writes.
        {"100 200\t300", "", ""},
        {"100 200\t300", "", "", 3},
        {"0,001\t4 709,15", "", ""},
        {"0,001\t4 709,15", "", "", 3},
        {"1\t 12 345.5 \t3", "", "", 4},
    };
    for (const Case& c : cases) {
        const std::string_view grouped =
            ThousandsMarkedNumber(c.line, c.columns, CommasAreDecimalMarks(c.line));
        EXPECT_EQ(grouped, c.grouped) << c.line << " in " << c.columns << " columns";
        if (*c.grouped != '\0') {
            EXPECT_EQ(ThousandsWords(grouped), std::string("a number with ") + c.words +
                                                   " between its thousands, which the "
                                                   "program does not read")
                << c.line;
        }
    }
    // Lines whose fields are counted as the data's: only a group that begins
    // with 0 shows a number, and only between tabs.
    const std::pair<const char*, const char*> counted[] = {{"1 000\t2", "1 000"},
                                                           {"7\t1 040,5", "1 040,5"},
                                                           {"5\t-2 000 000.25\t1", "-2 000 000.25"},
                                                           {"100 200\t300", ""},
                                                           {"1 000 2", ""},
                                                           {"1\t2 0.5", ""},
                                                           {"1\t2 0500", ""},
                                                           {"0 000", ""}};
    for (const auto& [line, grouped] : counted)
        EXPECT_EQ(ZeroLedThousands(line), grouped) << line;
}

// Lines are split 64 bytes at a time with a shorter last piece: any line
// splits as a plain character-by-character split does, and finding a few
// fields (counting the rest, or stopping after them) gives those same fields.
TEST(Fields, LongLinesSplitLikeShortOnes) {
    const char alphabet[] = {'1', '.', '-', 'e', '\t', ' ', ',', '\r', '\0', 'x', '7', '5'};
    uint32_t seed = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::string line;
        size_t length = size_t(round % 200);
        for (size_t i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            line += alphabet[(seed >> 16) % sizeof alphabet];
        }
        std::vector<std::string> expected;
        std::string field;
        for (char c : line + ' ') {
            bool delimiter = c == '\t' || c == ' ' || c == ',' || c == '\r' || c == '\0';
            if (!delimiter) {
                field += c;
            } else if (!field.empty()) {
                expected.push_back(field);
                field.clear();
            }
        }
        Fields fields(line);
        ASSERT_EQ(fields.count(), int32_t(expected.size())) << round;
        for (int32_t i = 1; i <= fields.count(); ++i)
            ASSERT_EQ(fields.text(i), expected[size_t(i - 1)]) << round << " field " << i;
        // The wanted fields run past the line's last field: those stay empty.
        for (int32_t first = 1; first <= int32_t(expected.size()) + 1; ++first) {
            std::string_view wanted[3] = {"stale", "stale", "stale"};
            ASSERT_EQ(FindFields(line, first, 3, wanted), int32_t(expected.size())) << round;
            for (int32_t i = 0; i < 3; ++i)
                ASSERT_EQ(wanted[i], fields.text(first + i)) << round << " field " << first + i;
            // A line whose shape is known: the walk stops after the last
            // wanted field, and says whether the line held them all.
            for (int32_t n = 1; n <= 3; ++n) {
                std::string_view leading[3] = {"stale", "stale", "stale"};
                ASSERT_EQ(FindLeadingFields(line, first, n, leading),
                          first + n - 1 <= int32_t(expected.size()))
                    << round << " " << first << " " << n;
                for (int32_t i = 0; i < n; ++i)
                    ASSERT_EQ(leading[i], fields.text(first + i))
                        << round << " field " << first + i;
            }
        }
    }
}

// Plain decimals take a shorter way than other numbers; both must give the
// double the general conversion gives, bit for bit (the sign of zero too).
TEST(Numbers, PlainDecimalsConvertExactly) {
    auto reference = [](std::string text) {
        if (!text.empty() && text[0] == '+')
            text.erase(0, 1);
        double value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
        return value;
    };
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::vector<std::string> texts = {
        "0", "-0", "-0.000000", "+0.5", "42", "0.1", "0.3", "-12.345678", "007.250",
        // At and beyond the limits of the short way: 2^53, 19 and 20 digits,
        // 22 and 23 decimals, and the notations it leaves to the general way.
        "9007199254740992", "9007199254740993", "9007199254740992.5", "1234567890123456789",
        "12345678901234567890", "0.0000000000000000000001", "1.0000000000000000000001",
        "0.00000000000000000000001", "123.", "-.5", "1.5e3", "2.2250738585072014e-308",
        "1234567.12345678", "+1234567.12345678", "12345678.5", "1.000000000", "0.00000001"};
    uint32_t seed = 99;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int k = 0; k < 20000; ++k) {
        std::string text = next() % 3 == 0 ? "-" : "";
        int whole = 1 + int(next() % 12), decimals = int(next() % 14);
        for (int i = 0; i < whole; ++i)
            text += char('0' + (next() >> 8) % 10);
        if (decimals > 0)
            text += '.';
        for (int i = 0; i < decimals; ++i)
            text += char('0' + (next() >> 8) % 10);
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        std::optional<double> parsed = ParseNumber(text);
        ASSERT_TRUE(parsed) << text;
        ASSERT_TRUE(same(*parsed, reference(text))) << text;
    }
}

TEST(Fields, ItemsReplaceBlanks) {
    EXPECT_EQ(ListItem(1, "  run 5", ','), "run_5");
    EXPECT_EQ(ListItem(2, "a b", '\t'), "\ta_b");
    EXPECT_EQ(ListItem(1, "\t x \t", ',', true), "x");
    std::string line = "old";
    AppendItem(line, 1, "1", ',');
    AppendItem(line, 2, "2 3", ',');
    EXPECT_EQ(line, "1,2_3");
}

std::vector<std::string> linesOf(const std::string& bytes) {
    TempDir dir;
    asciitest::writeBytes(dir / "f.txt", bytes);
    int32_t slot = framework::FileOpenRead(dir / "f.txt");
    EXPECT_GT(slot, 0);
    LineReader reader(slot, 4); // a tiny buffer, so lines cross refills
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.nextLine(line))
        lines.emplace_back(line);
    EXPECT_EQ(reader.consumed(), int64_t(bytes.size()));
    framework::FileClose(slot);
    return lines;
}

TEST(LineReader, EveryLineEndReadsAlikeAndTheLastLineIsKept) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(linesOf("ab\r\ncd\r\n"), (Lines{"ab", "cd"}));
    EXPECT_EQ(linesOf("ab\ncd\n"), (Lines{"ab", "cd"}));
    EXPECT_EQ(linesOf("ab\rcd\r"), (Lines{"ab", "cd"}));
    EXPECT_EQ(linesOf("ab\r\r\ncd\r\r\n"), (Lines{"ab", "cd"}));
    EXPECT_EQ(linesOf("ab\ncd"), (Lines{"ab", "cd"}));
    EXPECT_EQ(linesOf("a\n\nlonger line here\n"), (Lines{"a", "", "longer line here"}));
    EXPECT_EQ(linesOf(""), Lines{});
}

// Decimal commas are made points as the bytes come in, a buffer at a time: a
// comma at the end of one buffer is decided when the next comes, and lines
// taken whole by their length are changed as the lines read one by one.
TEST(LineReader, DecimalCommasBecomePointsAcrossRefills) {
    std::string bytes;
    for (int k = 0; k < 40; ++k)
        bytes += std::to_string(k) + "," + std::to_string(k * 7) + "\t-0,5" +
                 std::string(size_t(k % 5), ' ') + "\t1,\t,2\r\n";
    TempDir dir;
    asciitest::writeBytes(dir / "f.txt", bytes);
    for (int64_t buffer : {1, 2, 3, 5, 7, 16, 4096}) {
        int32_t slot = framework::FileOpenRead(dir / "f.txt");
        LineReader reader(slot, buffer);
        reader.setDecimalComma(true);
        std::istringstream expected(bytes);
        std::string want;
        for (int k = 0; std::getline(expected, want); ++k) {
            want.pop_back(); // the CR
            MakeDecimalPoints(want.data(), want.size());
            std::string_view line;
            if (k % 2 == 0) {
                ASSERT_TRUE(reader.nextLine(line)) << buffer << " " << k;
            } else {
                const char* text = nullptr;
                ASSERT_TRUE(reader.take(want.size() + 2, text)) << buffer << " " << k;
                line = std::string_view(text, want.size());
            }
            ASSERT_EQ(line, want) << buffer << " " << k;
        }
        framework::FileClose(slot);
    }
}

// UTF-16 text, either byte order by its mark, reads as its UTF-8 text: a
// character of two units (also where the units fall on both sides of the
// transcoder's 64 KiB blocks) is one character, a unit that is none (a lone
// surrogate, an odd last byte) is U+FFFD, and a file without the mark, or
// with a UTF-8 one, is read as it stands.
TEST(Utf16, ReadsAsTheUtf8TextOfTheSameCharacters) {
    auto units = [](const std::u16string& text, bool big) {
        std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t u : text) {
            const char high = char(u >> 8), low = char(u & 0xFF);
            bytes += big ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    };
    auto whole = [](int32_t slot) {
        std::string text(size_t(framework::FileSize(slot)), '\0');
        EXPECT_EQ(framework::FileReadAt(slot, text.data(), int64_t(text.size()), 0),
                  int64_t(text.size()));
        return text;
    };
    // 32767 units before the clef put its two units across the first block.
    std::u16string padded(32767, u'7');
    const struct {
        const char* name;
        std::u16string text;
        std::string utf8;
        std::string tail; // bytes after the units
    } cases[] = {
        {"accents and a clef", u"n\u00e9v,\U0001D11E\r\n1,2\r\n",
         "n\xC3\xA9v,\xF0\x9D\x84\x9E\r\n1,2\r\n", ""},
        {"across blocks", padded + u"\U0001D11E\n", std::string(32767, '7') + "\xF0\x9D\x84\x9E\n",
         ""},
        {"a lone surrogate", u"1\xD800,2\n", "1\xEF\xBF\xBD,2\n", ""},
        {"an odd last byte", u"1,2\n", "1,2\n\xEF\xBF\xBD", "3"},
        {"empty", u"", "", ""},
    };
    TempDir dir;
    for (const auto& c : cases) {
        for (bool big : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (big ? ", big-endian" : ", little-endian"));
            asciitest::writeBytes(dir / "u.txt", units(c.text, big) + c.tail);
            int32_t slot = OpenTextForReading(dir / "u.txt");
            ASSERT_GT(slot, 0);
            EXPECT_EQ(whole(slot), c.utf8);
            framework::FileClose(slot);
        }
    }
    for (const std::string plain : {"1,2\n",
                                    "\xEF\xBB\xBF"
                                    "1,2\n",
                                    "\xFF", ""}) {
        asciitest::writeBytes(dir / "p.txt", plain);
        int32_t slot = OpenTextForReading(dir / "p.txt");
        ASSERT_GT(slot, 0);
        EXPECT_EQ(whole(slot), plain);
        framework::FileClose(slot);
    }
    EXPECT_EQ(OpenTextForReading(dir / "none.txt"), -1);
}

// The bytes of text made so far for UTF-16 files open in this process.
int64_t madeTextBytes() {
    int64_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        struct stat info {};
        if (!error && target.rfind("/memfd:text", 0) == 0 &&
            ::stat(entry.path().c_str(), &info) == 0)
            bytes += info.st_size;
    }
    return bytes;
}

// A UTF-16 file's text is made as far as it is read: the probe of a large
// file reads its first lines without converting the rest (a binary file
// that happens to start with FF FE is refused at once); its size asks for
// the whole text.
TEST(Utf16, OnlyTheTextThatIsReadIsMade) {
    TempDir dir;
    std::string bytes = "\xFF\xFE";
    const size_t units = 4 * 1024 * 1024;
    for (size_t k = 0; k < units; ++k)
        bytes += k % 50 == 49 ? std::string("\n", 2) : std::string("7", 2);
    asciitest::writeBytes(dir / "u.txt", bytes);
    int32_t slot = OpenTextForReading(dir / "u.txt");
    ASSERT_GT(slot, 0);
    LineReader reader(slot);
    std::string_view line;
    ASSERT_TRUE(reader.nextLine(line));
    EXPECT_EQ(line, std::string(49, '7'));
    EXPECT_LT(madeTextBytes(), int64_t(1) << 20);
    EXPECT_EQ(framework::FileSize(slot), int64_t(units));
    EXPECT_EQ(madeTextBytes(), int64_t(units));
    framework::FileClose(slot);
    EXPECT_EQ(madeTextBytes(), 0);
}

TEST(LineReader, AHugeLineStopsTheReader) {
    TempDir dir;
    asciitest::writeBytes(dir / "f.txt",
                          "1 2\n" + std::string(kMaxLineBytes + 10, '7') + "\n3 4\n");
    int32_t slot = framework::FileOpenRead(dir / "f.txt");
    LineReader reader(slot);
    std::string_view line;
    EXPECT_EQ(reader.next(line), LineReader::Status::Line);
    EXPECT_EQ(reader.next(line), LineReader::Status::TooLong);
    framework::FileClose(slot);
}

TEST(Options, MissingFileIsWrittenWithItsDefaultsOnce) {
    TempDir dir;
    OptionStore store;
    store.LoadOptions(dir.path().string());
    std::string name = optionsFileName(dir.path().string());
    EXPECT_EQ(asciitest::readBytes(name), defaultOptionsText());
    EXPECT_EQ(std::count(defaultOptionsText().begin(), defaultOptionsText().end(), '\n'), 13);
    const Options& o = store.options();
    EXPECT_EQ(o.Delimiter, '\t');
    EXPECT_FALSE(o.SparceMatrix);
    EXPECT_TRUE(o.OverflowBins);
    EXPECT_TRUE(o.ColumnIsDimension1);
    EXPECT_EQ(o.LinesToCheck, 10);
    EXPECT_FALSE(o.Format.fixed);
    // Loaded once: a changed file is not read again.
    asciitest::writeBytes(name, "[Main]\r\nFormat=F3\r\n");
    store.LoadOptions(dir.path().string());
    EXPECT_FALSE(store.options().Format.fixed);
}

TEST(Options, ValuesAreReadFromTheFile) {
    TempDir dir;
    asciitest::writeBytes(optionsFileName(dir.path().string()),
                          "[Main]\r\nDelimiter=comma\r\nSparceMatrix=YES\r\nOverflowBins=No\r\n"
                          "ColumnIsDimension1=no\r\nLinesToCheck=2.6\r\nFormat=F3\r\n");
    OptionStore store;
    store.LoadOptions(dir.path().string());
    const Options& o = store.options();
    EXPECT_EQ(o.Delimiter, ',');
    EXPECT_TRUE(o.SparceMatrix);
    EXPECT_FALSE(o.OverflowBins);
    EXPECT_FALSE(o.ColumnIsDimension1);
    EXPECT_EQ(o.LinesToCheck, 3);
    EXPECT_TRUE(o.Format.fixed);
    EXPECT_EQ(o.Format.decimals, 3);

    TempDir other;
    asciitest::writeBytes(optionsFileName(other.path().string()),
                          "[Main]\r\nDelimiter=;\r\nLinesToCheck=many\r\n");
    OptionStore second;
    second.LoadOptions(other.path().string());
    EXPECT_EQ(second.options().Delimiter, 0);
    EXPECT_EQ(second.options().LinesToCheck, 10);
}

} // namespace
