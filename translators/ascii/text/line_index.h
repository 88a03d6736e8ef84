// Where the lines of a data mode and their fields lie, noted while the points
// are counted: a later read of a channel takes each line and its own fields
// straight from it, without looking for line ends or for the fields before
// them again (a long file is read once per channel).
#pragma once

#include "fields.h"

#include <cstdint>
#include <string_view>
#include <vector>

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
    void fields(int32_t k, const char* text, int32_t first, int32_t n,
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

} // namespace ascii
