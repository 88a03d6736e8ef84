// Where the lines of a data mode and their fields lie, noted while the points
// are counted: a later read of a channel takes each line and its own fields
// straight from it, without looking for line ends or for the fields before
// them again (a long file is read once per channel).
#pragma once

#include "fields.h"

#include <cstdint>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ascii {

class LineIndex {
  public:
    // The index is given up past this many bytes (the lines after it are
    // read the usual way).
    static constexpr size_t kMaxBytes = size_t(256) << 20;

    // Starts again for lines of `columns` fields, in about dataBytes bytes.
    void reset(int32_t columns, int64_t dataBytes);
    // Notes the next line: its text, the bytes it takes with its line end and
    // its fields (exactly `columns`). False, and no more lines are noted, for
    // a line the index cannot hold.
    bool add(std::string_view line, int64_t step, const Fields& fields);
    // Keeps only the first `lines` lines.
    void truncate(int32_t lines);
    // Lines 1..lines() are noted.
    int32_t lines() const { return lines_; }
    // Bytes line k (1-based) takes with its line end.
    size_t step(int32_t k) const { return steps_[size_t(k - 1)]; }
    // Fields first..first+n-1 (1-based, all within the line's fields) of line
    // k, whose step() bytes (with its line end) are at text.
    // Inline: a read takes every line's fields this way.
    [[gnu::always_inline]] void fields(int32_t k, const char* text, int32_t first, int32_t n,
                                       std::string_view* wanted) const;
    // The line without its line end, from its step() bytes at text.
    static std::string_view content(const char* text, size_t step);

  private:
    int32_t columns_ = 0;
    int32_t lines_ = 0;
    bool full_ = false;
    int64_t remaining_ = 0; // bytes of data after the lines noted
    std::vector<uint16_t> steps_;
    // Per line and field: where it starts, from the start of the field before
    // (the first from the start of the line); the bytes past the lines noted
    // are room for more.
    std::vector<uint8_t> gaps_;
};

namespace detail {

// Bytes that end a field in a line whose fields are known: the delimiters and
// the line end.
inline bool endsField(char c) {
    return c == '\0' || c == '\t' || c == '\r' || c == ' ' || c == ',' || c == '\n';
}

// Bit k set when byte k of the 16 at p ends a field.
inline uint32_t endMask16(const char* p) {
#if defined(__SSE2__)
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i d = _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('\t')),
                                                       _mm_cmpeq_epi8(c, _mm_set1_epi8(' '))),
                                          _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(',')),
                                                       _mm_cmpeq_epi8(c, _mm_set1_epi8('\r')))),
                             _mm_or_si128(_mm_cmpeq_epi8(c, _mm_setzero_si128()),
                                          _mm_cmpeq_epi8(c, _mm_set1_epi8('\n'))));
    return uint32_t(_mm_movemask_epi8(d));
#else
    uint32_t mask = 0;
    for (int k = 0; k < 16; ++k)
        mask |= uint32_t(endsField(p[k])) << k;
    return mask;
#endif
}

// The end of the field that starts at `from` in the `length` bytes at line.
// Reads no byte outside them.
[[gnu::always_inline]] inline size_t fieldEnd(const char* line, size_t from, size_t length) {
    for (size_t at = from; at < length; at += 16) {
        const size_t r = length - at;
        uint32_t mask;
        if (r >= 16) {
            mask = endMask16(line + at);
        } else if (length >= 16) {
            // The last 16 bytes of the line, shifted to start at `at`.
            mask = (endMask16(line + length - 16) >> (16 - r)) | (~uint32_t(0) << r);
        } else {
            mask = ~uint32_t(0) << r;
            for (size_t k = 0; k < r; ++k)
                mask |= uint32_t(endsField(line[at + k])) << k;
        }
        if (mask != 0)
            return at + size_t(__builtin_ctz(mask));
    }
    return length;
}

} // namespace detail

[[gnu::always_inline]] inline void LineIndex::fields(int32_t k, const char* text, int32_t first,
                                                     int32_t n, std::string_view* wanted) const {
    const size_t length = steps_[size_t(k - 1)];
    const uint8_t* gap = gaps_.data() + size_t(k - 1) * size_t(columns_);
    size_t start = 0;
    for (int32_t i = 0; i < first - 1; ++i)
        start += gap[i];
    for (int32_t i = 0; i < n; ++i) {
        start += gap[first - 1 + i];
        wanted[i] = std::string_view(text + start, detail::fieldEnd(text, start, length) - start);
    }
}

} // namespace ascii
