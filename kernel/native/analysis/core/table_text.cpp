/*
 * Formats numbers without regard to the locale and joins rows of cells into tab-separated text, in
 * either orientation.
 */
#include "table_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kelo_analysis {

std::string numberText(double value, int digits) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Inf" : "-Inf";
    char buffer[64];
    // to_chars ignores the process locale, so the decimal sign stays a point. The clamp keeps the
    // precision within what a double can use.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                         std::chars_format::general, std::clamp(digits, 1, 17));
    return ec == std::errc() ? std::string(buffer, end) : std::string("NaN");
}

std::string tableText(const TableRows& rows, bool transpose) {
    std::size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.size());
    // Rows may differ in length; a missing cell reads as empty, so every line gets the same number
    // of tabs. The static string lets the lambda return a reference that outlives the call.
    auto cell = [&](std::size_t r, std::size_t c) -> const std::string& {
        static const std::string empty;
        return c < rows[r].size() ? rows[r][c] : empty;
    };
    std::string text;
    const std::size_t outer = transpose ? width : rows.size();
    const std::size_t inner = transpose ? rows.size() : width;
    for (std::size_t i = 0; i < outer; ++i) {
        for (std::size_t j = 0; j < inner; ++j) {
            if (j)
                text += '\t';
            text += transpose ? cell(j, i) : cell(i, j);
        }
        text += "\r\n";
    }
    return text;
}

} // namespace kelo_analysis
