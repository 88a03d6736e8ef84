/*
 * Stores each data line as its byte length plus the distances between its field starts, so that a
 * later read finds a field by summing. After reset, add takes lines in file order; the first it
 * cannot hold closes the index, so the lines noted stay an unbroken run from the first.
 */
#include "line_index.h"

#include <algorithm>

namespace ascii {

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
    // A step of 0 must stop here, as the reserve below divides by it.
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
    // gaps_ runs ahead of the lines noted, so a line's place comes from steps_, not from its size.
    if (at + columns > gaps_.size())
        gaps_.resize(std::max(at + columns, std::min(gaps_.capacity(), at + 65536)));
    uint8_t* gap = gaps_.data() + at;
    const char* previous = line.data();
    for (int32_t i = 0; i < columns_; ++i) {
        const char* start = fields.data(i);
        // Gaps already written for this line don't count, as steps_ and lines_ have not grown.
        if (start - previous > UINT8_MAX) {
            full_ = true;
            return false;
        }
        // For "12 5" the gaps are 0 and 3.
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
    // Closed, since the next line added would not follow the last one kept.
    full_ = true;
}

std::string_view LineIndex::content(const char* text, size_t step) {
    size_t length = step;
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n'))
        --length;
    return std::string_view(text, length);
}

} // namespace ascii
