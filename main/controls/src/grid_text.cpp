/*
 * Turns separated text into a TextGrid and back. Parsing splits the text into lines, makes the
 * grid as wide as the line with the most cells, then cuts each line at its tabs; formatting joins
 * cells with tabs and lines with CRLF. TextGrid keeps its cells row by row in one vector, so a
 * cell's index depends on the column count.
 */
#include "controls/grid_text.h"

#include <algorithm>

namespace controls {

void TextGrid::resize(int32_t rows, int32_t cols) {
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    if (cols == cols_) {
        // The index r * cols + c stays the same here, so rows are just added or dropped at the
        // end.
        cells_.resize(std::size_t(rows) * cols);
        rows_ = rows;
        return;
    }
    // A new width moves cells: (1, 0) goes from index 3 to 4 when 3 columns become 4. cols_
    // changes last because at() still has to find the old cells.
    std::vector<std::string> cells(std::size_t(rows) * cols);
    for (int32_t r = 0; r < std::min(rows, rows_); ++r)
        for (int32_t c = 0; c < std::min(cols, cols_); ++c)
            cells[std::size_t(r) * cols + c] = std::move(at(r, c));
    cells_ = std::move(cells);
    rows_ = rows;
    cols_ = cols;
}

namespace {

std::vector<std::string_view> splitLines(std::string_view text) {
    // One separator serves the whole text, and CRLF wins if it occurs at all.
    std::string_view separator = "\n";
    if (text.find("\r\n") != std::string_view::npos)
        separator = "\r\n";
    else if (text.find('\r') != std::string_view::npos)
        separator = "\r";
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Text that ends in a separator gets no empty last line, and lines past maxGridRows are
    // dropped.
    while (start < text.size() && lines.size() < std::size_t(maxGridRows)) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + separator.size();
    }
    return lines;
}

int32_t cellCount(std::string_view line) {
    return int32_t(std::count(line.begin(), line.end(), '\t')) + 1;
}

} // namespace

TextGrid ParseGridText(std::string_view text, const GridTextOptions& options) {
    std::vector<std::string_view> lines = splitLines(text);
    int32_t width = 0;
    for (std::string_view line : lines)
        width = std::max(width, cellCount(line));
    int32_t height = int32_t(lines.size());
    TextGrid grid = options.transpose ? TextGrid(width, height) : TextGrid(height, width);
    for (int32_t r = 0; r < height; ++r) {
        // A false answer stops the filling, but the grid keeps its full size with the remaining
        // cells empty.
        if (options.progress && !options.progress(r + 1, height))
            break;
        std::string_view line = lines[r];
        if (options.transpose && cellCount(line) < width)
            break;
        int32_t c = 0;
        std::size_t start = 0;
        for (;;) {
            std::size_t end = line.find('\t', start);
            std::string_view cell = line.substr(
                start, end == std::string_view::npos ? std::string_view::npos : end - start);
            // Zero means no limit.
            if (options.maxCellLength && cell.size() > options.maxCellLength)
                cell = cell.substr(0, options.maxCellLength);
            (options.transpose ? grid.at(c, r) : grid.at(r, c)) = std::string(cell);
            if (end == std::string_view::npos)
                break;
            start = end + 1;
            ++c;
        }
    }
    return grid;
}

// With byColumns each grid column becomes one line. No separator follows the last line.
std::string FormatGridText(const TextGrid& grid, bool byColumns) {
    int32_t lines = byColumns ? grid.cols() : grid.rows();
    int32_t cells = byColumns ? grid.rows() : grid.cols();
    std::string text;
    for (int32_t l = 0; l < lines; ++l) {
        if (l > 0)
            text += "\r\n";
        for (int32_t c = 0; c < cells; ++c) {
            if (c > 0)
                text += '\t';
            text += byColumns ? grid.at(c, l) : grid.at(l, c);
        }
    }
    return text;
}

} // namespace controls
