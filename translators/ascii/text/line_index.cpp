#include "line_index.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ascii {

namespace {

// Bytes that end a field in a line whose fields are known: the delimiters and
// the line end.
inline bool endsField(char c) {
    return c == '\0' || c == '\t' || c == '\r' || c == ' ' || c == ',' || c == '\n';
}

// Bit k set when byte k of the 16 at p ends a field.
inline uint32_t endMask16(const char* p) {
#if defined(__SSE2__)
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i d = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('\t')),
                                  _mm_cmpeq_epi8(c, _mm_set1_epi8(' '))),
                     _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(',')),
                                  _mm_cmpeq_epi8(c, _mm_set1_epi8('\r')))),
        _mm_or_si128(_mm_cmpeq_epi8(c, _mm_setzero_si128()), _mm_cmpeq_epi8(c, _mm_set1_epi8('\n'))));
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
inline size_t fieldEnd(const char* line, size_t from, size_t length) {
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

} // namespace

void LineIndex::reset(int32_t columns, int64_t dataBytes) {
    columns_ = columns;
    remaining_ = dataBytes;
    lines_ = 0;
    full_ = columns < 1;
    steps_.clear();
    gaps_.clear();
}

bool LineIndex::add(std::string_view line, int64_t step, const Fields& fields) {
    if (full_)
        return false;
    const size_t columns = size_t(columns_);
    if (fields.count() != columns_ || step <= 0 || step > UINT16_MAX ||
        (steps_.size() + 1) * (sizeof(uint16_t) + columns) > kMaxBytes) {
        full_ = true;
        return false;
    }
    if (steps_.size() == steps_.capacity()) {
        // Room for about as many lines again as the rest of the data holds
        // (reserved room costs nothing until it is used).
        size_t more = std::max<size_t>(1024, size_t(std::max<int64_t>(remaining_, 0) / step) + 1);
        more = std::min(more, kMaxBytes / (sizeof(uint16_t) + columns));
        steps_.reserve(steps_.size() + more);
        gaps_.reserve((steps_.size() + more) * columns);
    }
    // Grown a piece at a time, not a line at a time.
    const size_t at = steps_.size() * columns;
    if (at + columns > gaps_.size())
        gaps_.resize(std::max(at + columns, std::min(gaps_.capacity(), at + 65536)));
    uint8_t* gap = gaps_.data() + at;
    const char* previous = line.data();
    for (int32_t i = 0; i < columns_; ++i) {
        const char* start = fields.data(i);
        if (start - previous > UINT8_MAX) {
            full_ = true;
            return false;
        }
        gap[i] = uint8_t(start - previous);
        previous = start;
    }
    steps_.push_back(uint16_t(step));
    remaining_ -= step;
    ++lines_;
    return true;
}

void LineIndex::truncate(int32_t lines) {
    if (lines < 0 || lines >= lines_)
        return;
    lines_ = lines;
    steps_.resize(size_t(lines));
    full_ = true;
}

void LineIndex::fields(int32_t k, const char* text, int32_t first, int32_t n,
                       std::string_view* wanted) const {
    const size_t length = steps_[size_t(k - 1)];
    const uint8_t* gap = gaps_.data() + size_t(k - 1) * size_t(columns_);
    size_t start = 0;
    for (int32_t i = 0; i < first - 1; ++i)
        start += gap[i];
    for (int32_t i = 0; i < n; ++i) {
        start += gap[first - 1 + i];
        wanted[i] = std::string_view(text + start, fieldEnd(text, start, length) - start);
    }
}

std::string_view LineIndex::content(const char* text, size_t step) {
    size_t length = step;
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n'))
        --length;
    return std::string_view(text, length);
}

} // namespace ascii
