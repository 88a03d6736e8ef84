// Grid text: the program's common form of a table. Cells are separated by a
// tab, rows end with a line break (CR LF from every producer; a reader also
// takes CR or LF alone). There is no quoting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace controls {

inline constexpr int32_t maxGridRows = 100000;
inline constexpr std::size_t maxGridCellLength = 256;

// A rectangular table of texts, indexed (row, column) from 0.
class TextGrid {
  public:
    TextGrid() = default;
    TextGrid(int32_t rows, int32_t cols) { resize(rows, cols); }
    int32_t rows() const { return rows_; }
    int32_t cols() const { return cols_; }
    bool empty() const { return rows_ == 0 || cols_ == 0; }
    // Keeps the cells that stay inside; new cells are empty.
    void resize(int32_t rows, int32_t cols);
    std::string& at(int32_t row, int32_t col) { return cells_[std::size_t(row) * cols_ + col]; }
    const std::string& at(int32_t row, int32_t col) const {
        return cells_[std::size_t(row) * cols_ + col];
    }
    bool contains(int32_t row, int32_t col) const {
        return row >= 0 && col >= 0 && row < rows_ && col < cols_;
    }
    bool operator==(const TextGrid&) const = default;

  private:
    int32_t rows_ = 0, cols_ = 0;
    std::vector<std::string> cells_;
};

struct GridTextOptions {
    bool transpose = false;
    // Cells are cut to this many bytes; 0 keeps them whole.
    std::size_t maxCellLength = maxGridCellLength;
    // Called once per row read with (row, total rows); false stops reading
    // and keeps the rows read so far.
    std::function<bool(int32_t, int32_t)> progress;
};

// Reads a grid text: at most 100000 rows, each cut to the widest row's width
// with empty cells. A last row without its line break is read too, so a
// block copied from a grid pastes back whole. Transposed, rows become
// columns, and reading stops at the first row narrower than the widest.
TextGrid ParseGridText(std::string_view text, const GridTextOptions& options = {});

// The table as grid text: cells joined by tabs, rows by CR LF, no line break
// after the last row. byColumns writes one line per column.
std::string FormatGridText(const TextGrid& grid, bool byColumns = false);

} // namespace controls
