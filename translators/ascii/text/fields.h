// Lines split into fields, and the list items of written lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ascii {

struct NumericLine {
    int32_t count = 0;
    bool decimalCommas = false;
};

// The fields of a line: maximal runs of characters other than NUL, tab, CR,
// blank and comma (runs of delimiters between fields count as one).
class Fields {
  public:
    Fields() = default;
    explicit Fields(std::string_view line) { split(line); }
    void split(std::string_view line);
    int32_t count() const { return int32_t(fields_.size()); }
    // Where field i (0-based, below count) starts.
    const char* data(int32_t i) const { return fields_[size_t(i)].data(); }
    // Field i (1-based); empty outside 1..count.
    std::string_view text(int32_t i) const {
        return i < 1 || i > count() ? std::string_view() : fields_[size_t(i - 1)];
    }

  private:
    std::vector<std::string_view> fields_;
};

// Fields first..first+n-1 (1-based) of a line into wanted[0..n-1], empty
// where the line has fewer, without keeping the others; the line's number of
// fields. The same fields as Fields gives.
int32_t FindFields(std::string_view line, int32_t first, int32_t n, std::string_view* wanted);
// The same fields of a line whose number of fields is known already: the
// rest of the line is not looked at. False when the line ends before them.
bool FindLeadingFields(std::string_view line, int32_t first, int32_t n, std::string_view* wanted);

// The number of fields of a line when every field is a number, else 0. As the
// value reader does, the header test takes ".5" as a number.
int32_t NumericFieldCount(std::string_view line);
// The same with the line's commas between digits read as decimal marks or not.
int32_t NumericFieldCount(std::string_view line, bool decimalCommas);
// Whether the commas of a line are decimal marks ("0,01<TAB>-80,1", and
// "1 2", whose later lines may hold them), as German and French exports
// write them: only where the line gives no other reading. A comma beside a
// blank ("0, 1", "   1.500,   2.250"), nothing but commas between its fields
// ("1,2") or a field holding a point and a comma ("1,5.5") make its commas
// separators. Points in other fields are decimal points all the same: a
// time column written with points beside values with decimal commas
// ("0.001<TAB>1,5") holds two numbers.
bool CommasAreDecimalMarks(std::string_view line);
// A number whose thousands are marked with points before its decimal comma,
// as German spreadsheets write it ("4.709,15", "-1.234.567,5"). No reading
// takes it whole: a point between digits is a decimal point to the value
// reader, and splitting at the comma would make two numbers of one.
bool IsThousandsMarked(std::string_view text);
// A number written with separators between its thousands that the reader
// would take as something else: points before a decimal comma (as
// IsThousandsMarked), or no-break spaces, narrow or thin spaces or
// apostrophes ("4 709,15" with a no-break space, "1'000.5"). Where the field
// lies between tabs, whose other separators are then the number's own, also
// blanks ("1 000", "4 709,15") and commas before a decimal point or in two
// places or more ("27,748.93", "1,234,567"). A single comma group without a
// point ("27,748") stays a decimal comma.
bool IsThousandsGrouped(std::string_view text, bool betweenTabs);
// What the reading says of such a number: "a number with points between its
// thousands, which the program does not read" (commas, blanks, no-break
// spaces... as it is written).
std::string ThousandsWords(std::string_view grouped);
// The first number of a line written with thousands separators, where the
// file's own fields show it: the line's fields (between its tabs where it
// has tabs between fields, else between its blanks and tabs) are each such a
// number or a plain number (with a decimal point or a decimal comma), one of
// them at least grouped. A line of data that the reader cannot take: empty
// otherwise.
// Blanks between tabs are the one mark that the split of a line takes as a
// field separator, and "100 200<TAB>300" holds three numbers: a number
// grouped by blanks counts only where it can be nothing else, where a group
// begins with 0 ("1 000", "1 040"), or where the line read with it whole
// holds `columns` fields (the data's, 0 when not known) and read split, its
// commas decimal marks or not, it does not ("4 709,15" among two columns).
std::string_view ThousandsMarkedNumber(std::string_view line, int32_t columns = 0,
                                       bool decimalCommas = false);
// The same for a line whose fields the split reads as the data's own: a
// number grouped by blanks between tabs, a group beginning with 0 ("1 000"
// would read as 1 and 0). Quick for the lines that hold none.
std::string_view ZeroLedThousands(std::string_view line);
// The number of fields of a line when every field is a number, else 0, with
// its commas read as that rule gives.
NumericLine NumericFields(std::string_view line);
// Makes every comma between two digits of the n bytes at p a point.
void MakeDecimalPoints(char* p, size_t n);

// Words of a header list: split at NUL, tab, blank and comma.
std::vector<std::string_view> Words(std::string_view text);

// The item form of a text: leading blanks removed (for header lists also
// leading and trailing control characters), every other blank made "_".
std::string ItemText(std::string_view text, bool headerList);
// Item i of a line: item 1 stands alone, every later one after the separator.
std::string ListItem(int32_t i, std::string_view text, char separator, bool headerList = false);
// Item 1 replaces the line, later items are appended after the separator.
void AppendItem(std::string& line, int32_t i, std::string_view text, char separator);

// Up to 24 characters of a line from the file, as plain text for a message:
// control characters become blanks.
std::string ShownText(std::string_view text);

} // namespace ascii
