#include "fields.h"

#include "numbers.h"

#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ascii {

namespace {

struct DelimiterTable {
    bool is[256] = {};
    DelimiterTable() {
        for (unsigned char c : {'\0', '\t', '\r', ' ', ','})
            is[c] = true;
    }
};
const DelimiterTable delimiters;

constexpr size_t kChunk = 64;

// Bit k set when byte k of the 16 at p is a delimiter.
inline uint64_t delimiterMask16(const char* p) {
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t'), blank = _mm_set1_epi8(' '), comma = _mm_set1_epi8(','),
                  cr = _mm_set1_epi8('\r'), nul = _mm_setzero_si128();
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i d =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, tab), _mm_cmpeq_epi8(c, blank)),
                     _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, comma), _mm_cmpeq_epi8(c, cr)),
                                  _mm_cmpeq_epi8(c, nul)));
    return uint32_t(_mm_movemask_epi8(d));
#else
    uint64_t mask = 0;
    for (size_t k = 0; k < 16; ++k)
        mask |= uint64_t(delimiters.is[static_cast<unsigned char>(p[k])]) << k;
    return mask;
#endif
}

// The mask of the r < 64 bytes at p, every bit from r on set: the line ends
// as if delimiters followed it. `before` bytes of the line precede p. Reads
// no byte outside the line; a last piece under 16 bytes is read as the end of
// 16 bytes reaching back into the line where it can (copying it would stall
// the loads, and a byte at a time is slow).
inline uint64_t delimiterMaskTail(const char* p, size_t r, size_t before) {
    uint64_t mask = 0;
    size_t k = 0;
    for (; k + 16 <= r; k += 16)
        mask |= delimiterMask16(p + k) << k;
    if (k < r) {
        if (before + r >= 16) {
            mask |= (delimiterMask16(p + r - 16) >> (16 - (r - k))) << k;
        } else {
            for (; k < r; ++k)
                mask |= uint64_t(delimiters.is[static_cast<unsigned char>(p[k])]) << k;
        }
    }
    return mask | (~uint64_t(0) << r);
}

// Calls onChunk(base, starts, ends) for every 64 bytes of the line, in order,
// until it answers false: bit k of starts is set where a field starts at byte
// base + k, bit k of ends where one ends (the byte after it). Long files spend
// most of their reading time here. True when the walk went to the end of the
// line and its last field runs to the end (which then ends it); a short last
// chunk ends its last field itself.
template <typename Chunk> bool forEachChunk(std::string_view line, Chunk&& onChunk) {
    const char* p = line.data();
    const size_t n = line.size();
    uint64_t inField = 0; // 1 when the byte before the chunk belongs to a field
    for (size_t base = 0; base < n; base += kChunk) {
        uint64_t delimiter;
        if (n - base >= kChunk) {
            delimiter = delimiterMask16(p + base) | delimiterMask16(p + base + 16) << 16 |
                        delimiterMask16(p + base + 32) << 32 | delimiterMask16(p + base + 48) << 48;
        } else {
            delimiter = delimiterMaskTail(p + base, n - base, base);
        }
        uint64_t other = ~delimiter;
        uint64_t before = (other << 1) | inField;
        uint64_t starts = other & ~before, ends = delimiter & before;
        inField = other >> 63;
        if (!onChunk(base, starts, ends))
            return false;
    }
    return inField != 0;
}

// The set bits of x, without the library call that __builtin_popcountll
// becomes on processors the build does not assume popcnt for.
inline int32_t bitCount(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int32_t((x * 0x0101010101010101ull) >> 56);
}

// Keeps fields lo .. lo+n-1 (0-based) of the fields whose starts and ends a
// chunk gives, counting the others; false once the last kept field has ended.
struct FieldPicker {
    const char* p;
    int32_t lo, n;
    std::string_view* wanted;
    int32_t started = 0, ended = 0;

    bool chunk(size_t base, uint64_t starts, uint64_t ends) {
        const int32_t hi = lo + n;
        const int32_t s = bitCount(starts), e = bitCount(ends);
        if (started < hi && started + s > lo)
            for (int32_t k = started; starts != 0; starts &= starts - 1, ++k)
                if (uint32_t(k - lo) < uint32_t(n))
                    wanted[k - lo] =
                        std::string_view(p + base + size_t(__builtin_ctzll(starts)), 0);
        if (ended < hi && ended + e > lo)
            for (int32_t k = ended; ends != 0; ends &= ends - 1, ++k)
                if (uint32_t(k - lo) < uint32_t(n))
                    end(k, base + size_t(__builtin_ctzll(ends)));
        started += s;
        ended += e;
        return ended < hi;
    }
    void end(int32_t k, size_t at) {
        wanted[k - lo] =
            std::string_view(wanted[k - lo].data(), size_t(p + at - wanted[k - lo].data()));
    }
};

// Calls onStart(offset) for the first byte of every field and onEnd(offset)
// for the byte after it, in order.
template <typename Start, typename End>
void forEachField(std::string_view line, Start&& onStart, End&& onEnd) {
    bool open = forEachChunk(line, [&](size_t base, uint64_t starts, uint64_t ends) {
        for (; starts != 0; starts &= starts - 1)
            onStart(base + size_t(__builtin_ctzll(starts)));
        for (; ends != 0; ends &= ends - 1)
            onEnd(base + size_t(__builtin_ctzll(ends)));
        return true;
    });
    if (open)
        onEnd(line.size());
}

} // namespace

void Fields::split(std::string_view line) {
    fields_.clear();
    const char* p = line.data();
    size_t ended = 0;
    forEachField(
        line, [&](size_t start) { fields_.emplace_back(p + start, 0); },
        [&](size_t end) {
            std::string_view& field = fields_[ended++];
            field = std::string_view(field.data(), size_t(p + end - field.data()));
        });
}

int32_t FindFields(std::string_view line, int32_t first, int32_t n, std::string_view* wanted) {
    for (int32_t i = 0; i < n; ++i)
        wanted[i] = {};
    FieldPicker picker{line.data(), first - 1, n, wanted};
    // Every field is counted: the walk goes on past the kept ones.
    bool open = forEachChunk(line, [&](size_t base, uint64_t starts, uint64_t ends) {
        picker.chunk(base, starts, ends);
        return true;
    });
    if (open && uint32_t(picker.ended - picker.lo) < uint32_t(n))
        picker.end(picker.ended, line.size());
    return picker.started;
}

// The fields wanted sit at the start of most lines: the walk goes 16 bytes at
// a time and stops after them, and it steps over the fields before them a
// bit at a time instead of counting every field of each piece.
bool FindLeadingFields(std::string_view line, int32_t first, int32_t n, std::string_view* wanted) {
    for (int32_t i = 0; i < n; ++i)
        wanted[i] = {};
    const char* p = line.data();
    const size_t size = line.size();
    const int32_t lo = first - 1, hi = lo + n;
    int32_t started = 0, ended = 0;
    uint32_t inField = 0; // 1 when the byte before the piece belongs to a field
    for (size_t base = 0; base < size; base += 16) {
        // A short last piece has delimiters after the line's end: it ends
        // its last field itself.
        const uint32_t delimiter =
            uint32_t(size - base >= 16 ? delimiterMask16(p + base)
                                       : delimiterMaskTail(p + base, size - base, base)) &
            0xFFFFu;
        const uint32_t other = ~delimiter & 0xFFFFu;
        const uint32_t before = (other << 1) | inField;
        uint32_t starts = other & ~before, ends = delimiter & before;
        inField = other >> 15;
        for (; starts != 0 && started < hi; starts &= starts - 1, ++started)
            if (started >= lo)
                wanted[started - lo] =
                    std::string_view(p + base + size_t(__builtin_ctz(starts)), 0);
        for (; ends != 0 && ended < hi; ends &= ends - 1, ++ended)
            if (ended >= lo) {
                std::string_view& field = wanted[ended - lo];
                field = std::string_view(
                    field.data(), size_t(p + base + size_t(__builtin_ctz(ends)) - field.data()));
            }
        if (ended >= hi)
            return true;
    }
    // The last field runs to the end of the line.
    if (inField != 0 && ended >= lo && ended < hi) {
        std::string_view& field = wanted[ended - lo];
        field = std::string_view(field.data(), size_t(p + size - field.data()));
        ++ended;
    }
    return ended >= hi;
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The header test takes a number as the value reader does: ".5" is 0.5.
bool isHeaderTestNumber(std::string_view text) {
    if (!text.empty() && text.front() == '.')
        return text.size() > 1 && ParseHeaderNumber("0" + std::string(text)).has_value();
    return ParseHeaderNumber(text).has_value();
}

int32_t countNumericFields(std::string_view line) {
    Fields fields(line);
    for (int32_t i = 1; i <= fields.count(); ++i)
        if (!isHeaderTestNumber(fields.text(i)))
            return 0;
    return fields.count();
}

} // namespace

namespace {

// The ways of writing a thousands separator.
struct ThousandsMark {
    std::string_view bytes;
    const char* name;
    bool betweenTabsOnly; // else a field separator as well
};
constexpr ThousandsMark kMarks[] = {
    {".", "points", false},
    {",", "commas", true},
    {" ", "blanks", true},
    {"\xC2\xA0", "no-break spaces", false},
    {"\xE2\x80\xAF", "narrow no-break spaces", false},
    {"\xE2\x80\x89", "thin spaces", false},
    {"'", "apostrophes", false},
};

const ThousandsMark* markAt(std::string_view text, size_t i, bool betweenTabs) {
    for (const ThousandsMark& mark : kMarks)
        if ((betweenTabs || !mark.betweenTabsOnly) && text.substr(i).starts_with(mark.bytes))
            return &mark;
    return nullptr;
}

// How the thousands of a number are separated; null when it is no number
// written so. Points need a decimal comma after them ("4.709" is a decimal
// point), and a single comma group needs a decimal point ("27,748" is a
// decimal comma as much as a thousands comma: the reading of decimal commas
// stands).
const ThousandsMark* thousandsMark(std::string_view text, bool betweenTabs) {
    size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    const size_t lead = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    if (i == lead || i - lead > 3)
        return nullptr;
    const ThousandsMark* mark = markAt(text, i, betweenTabs);
    if (mark == nullptr)
        return nullptr;
    int32_t groups = 0;
    for (; text.substr(i).starts_with(mark->bytes); ++groups) {
        i += mark->bytes.size();
        for (size_t k = 0; k < 3; ++k, ++i)
            if (i >= text.size() || !isDigit(text[i]))
                return nullptr;
    }
    const bool points = mark->bytes == ".", commas = mark->bytes == ",";
    bool decimals = false;
    if (i < text.size() && ((text[i] == '.' && !points) || (text[i] == ',' && !commas))) {
        const size_t first = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        if (i == first)
            return nullptr;
        decimals = true;
    }
    if (i != text.size() || (points && !decimals) || (commas && !decimals && groups < 2))
        return nullptr;
    return mark;
}

} // namespace

bool IsThousandsMarked(std::string_view text) {
    const ThousandsMark* mark = thousandsMark(text, false);
    return mark != nullptr && mark->bytes == ".";
}

namespace {

bool isBlank(char c) {
    return c == '\t' || c == ' ';
}

// The runs of a line between tabs, blanks, CRs and NULs: the fields a comma
// between digits leaves whole.
template <typename Each> void forEachWideField(std::string_view line, Each&& each) {
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i)
        if (i == line.size() || isBlank(line[i]) || line[i] == '\r' || line[i] == '\0') {
            if (i > start)
                each(line.substr(start, i - start));
            start = i + 1;
        }
}

} // namespace

bool CommasAreDecimalMarks(std::string_view line) {
    bool afterField = false, blank = false, blankSeparated = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ',') {
            if (i == 0 || i + 1 == line.size() || !isDigit(line[i - 1]) || !isDigit(line[i + 1]))
                return false;
        } else if (isBlank(c)) {
            blank = afterField;
        } else if (c != '\r' && c != '\0') {
            blankSeparated = blankSeparated || blank;
            afterField = true;
        }
    }
    if (!blankSeparated)
        return false;
    // A field of a point and a comma is two numbers, or one with thousands
    // marks; the latter's comma is a decimal mark all the same, and its
    // reading then says that the number is not taken.
    bool mixed = false;
    forEachWideField(line, [&](std::string_view field) {
        mixed = mixed || (field.find('.') != std::string_view::npos &&
                          field.find(',') != std::string_view::npos && !IsThousandsMarked(field));
    });
    return !mixed;
}

namespace {

// A number with a decimal point or a decimal comma.
bool isPlainNumber(std::string_view field) {
    if (countNumericFields(field) == 1)
        return true;
    if (field.find(',') == std::string_view::npos)
        return false;
    std::string points(field);
    MakeDecimalPoints(points.data(), points.size());
    return countNumericFields(points) == 1;
}

// The runs of a line between its tabs (and CRs and NULs), without the blanks
// at their ends.
std::vector<std::string_view> tabFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i)
        if (i == line.size() || line[i] == '\t' || line[i] == '\r' || line[i] == '\0') {
            std::string_view field = line.substr(start, i - start);
            while (!field.empty() && field.front() == ' ')
                field.remove_prefix(1);
            while (!field.empty() && field.back() == ' ')
                field.remove_suffix(1);
            if (!field.empty())
                fields.push_back(field);
            start = i + 1;
        }
    return fields;
}

} // namespace

bool IsThousandsGrouped(std::string_view text, bool betweenTabs) {
    return thousandsMark(text, betweenTabs) != nullptr;
}

std::string ThousandsWords(std::string_view grouped) {
    const ThousandsMark* mark = thousandsMark(grouped, true);
    return std::string("a number with ") + (mark != nullptr ? mark->name : "separators") +
           " between its thousands, which the program does not read";
}

std::string_view ThousandsMarkedNumber(std::string_view line, int32_t columns, bool decimalCommas) {
    // Between tabs a blank or comma inside a field is the number's own; in
    // a line without them blanks and commas separate fields, and a German
    // point before a decimal comma counts where the line's commas are
    // decimal marks.
    std::vector<std::string_view> fields = tabFields(line);
    const bool betweenTabs = fields.size() >= 2;
    if (!betweenTabs) {
        fields.clear();
        forEachWideField(line, [&](std::string_view field) { fields.push_back(field); });
    }
    int commasDecimal = -1; // not known yet
    std::string_view first, splittable;
    for (std::string_view field : fields) {
        const ThousandsMark* mark = thousandsMark(field, betweenTabs);
        if (mark != nullptr && mark->bytes == "." && !betweenTabs) {
            if (commasDecimal < 0)
                commasDecimal = CommasAreDecimalMarks(line) ? 1 : 0;
            if (commasDecimal == 0)
                return {};
        }
        if (mark == nullptr) {
            if (!isPlainNumber(field))
                return {};
        } else if (mark->bytes == " " && field.find(" 0") == std::string_view::npos) {
            // Split at its blanks, as the fields of a line are, it gives
            // numbers someone writes: "100 200" may be two of them.
            if (splittable.empty())
                splittable = field;
        } else if (first.empty()) {
            first = field;
        }
    }
    if (!first.empty() || splittable.empty() || columns <= 0)
        return first;
    // One number only where the line read so holds the data's columns, and
    // read split it does not.
    if (int32_t(fields.size()) == columns && NumericFieldCount(line, decimalCommas) != columns)
        return splittable;
    return {};
}

std::string_view ZeroLedThousands(std::string_view line) {
    // Most lines hold no tab, or no blank between a digit and a group of
    // three that begins with 0: only those that do are looked at closer.
    if (line.find('\t') == std::string_view::npos)
        return {};
    for (size_t i = line.find(' ', 1); i != std::string_view::npos && i + 3 < line.size();
         i = line.find(' ', i + 1))
        if (line[i + 1] == '0' && isDigit(line[i - 1]) && isDigit(line[i + 2]) &&
            isDigit(line[i + 3]))
            return ThousandsMarkedNumber(line);
    return {};
}

void MakeDecimalPoints(char* p, size_t n) {
    for (size_t i = 1; i + 1 < n; ++i)
        if (p[i] == ',' && isDigit(p[i - 1]) && isDigit(p[i + 1]))
            p[i] = '.';
}

int32_t NumericFieldCount(std::string_view line) {
    return countNumericFields(line);
}

int32_t NumericFieldCount(std::string_view line, bool decimalCommas) {
    if (!decimalCommas || line.find(',') == std::string_view::npos)
        return countNumericFields(line);
    std::string points(line);
    MakeDecimalPoints(points.data(), points.size());
    return countNumericFields(points);
}

NumericLine NumericFields(std::string_view line) {
    NumericLine counts;
    counts.decimalCommas = CommasAreDecimalMarks(line);
    counts.count = NumericFieldCount(line, counts.decimalCommas);
    return counts;
}

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    auto delimiter = [](char c) { return c == '\0' || c == '\t' || c == ' ' || c == ','; };
    while (i < text.size()) {
        while (i < text.size() && delimiter(text[i]))
            ++i;
        size_t start = i;
        while (i < text.size() && !delimiter(text[i]))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string ItemText(std::string_view text, bool headerList) {
    size_t start = text.find_first_not_of(' ');
    text = start == std::string_view::npos ? std::string_view() : text.substr(start);
    if (headerList) {
        while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
            text.remove_prefix(1);
        while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
            text.remove_suffix(1);
    }
    std::string item(text);
    for (char& c : item)
        if (c == ' ')
            c = '_';
    return item;
}

std::string ListItem(int32_t i, std::string_view text, char separator, bool headerList) {
    std::string item = ItemText(text, headerList);
    return i <= 1 ? item : std::string(1, separator) + item;
}

void AppendItem(std::string& line, int32_t i, std::string_view text, char separator) {
    if (i <= 1)
        line.clear();
    else
        line += separator;
    line += ItemText(text, false);
}

std::string ShownText(std::string_view text) {
    std::string shown;
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool continuation = (c & 0xC0) == 0x80;
        if (!continuation && characters++ == 24) {
            shown += "...";
            break;
        }
        shown += c < 32 || c == 127 ? ' ' : char(c);
    }
    return shown;
}

} // namespace ascii
