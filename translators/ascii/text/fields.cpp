#include "fields.h"

#include "numbers.h"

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

inline bool isDelimiter(char c) {
    return delimiters.is[static_cast<unsigned char>(c)];
}

} // namespace

// Long files spend most of their reading time here, so 16 bytes are
// classified at once where the processor allows; the result is the same.
void Fields::split(std::string_view line) {
    fields_.clear();
    const char* p = line.data();
    const size_t n = line.size();
    size_t i = 0;
    bool inField = false;
    size_t fieldStart = 0;
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t'), blank = _mm_set1_epi8(' '), comma = _mm_set1_epi8(','),
                  cr = _mm_set1_epi8('\r'), nul = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i d =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, tab), _mm_cmpeq_epi8(c, blank)),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, comma), _mm_cmpeq_epi8(c, cr)),
                                      _mm_cmpeq_epi8(c, nul)));
        uint32_t delimiter = uint32_t(_mm_movemask_epi8(d));
        uint32_t other = ~delimiter & 0xFFFFu;
        uint32_t before = (other << 1) | (inField ? 1u : 0u);
        uint32_t events = (other & ~before) | (delimiter & before);
        while (events != 0) {
            uint32_t bit = uint32_t(__builtin_ctz(events));
            if ((other >> bit) & 1u) {
                fieldStart = i + bit;
            } else {
                fields_.emplace_back(p + fieldStart, i + bit - fieldStart);
            }
            events &= events - 1;
        }
        inField = (other >> 15) & 1u;
    }
#endif
    for (; i < n; ++i) {
        bool delimiter = isDelimiter(p[i]);
        if (!delimiter && !inField)
            fieldStart = i;
        else if (delimiter && inField)
            fields_.emplace_back(p + fieldStart, i - fieldStart);
        inField = !delimiter;
    }
    if (inField)
        fields_.emplace_back(p + fieldStart, n - fieldStart);
}

std::string_view Fields::text(int32_t i) const {
    if (i < 1 || i > count())
        return {};
    return fields_[size_t(i - 1)];
}

int32_t NumericFieldCount(std::string_view line) {
    Fields fields(line);
    for (int32_t i = 1; i <= fields.count(); ++i)
        if (!ParseHeaderNumber(fields.text(i)))
            return 0;
    return fields.count();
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

} // namespace ascii
