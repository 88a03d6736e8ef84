// Table text as the program's grids take it: cells separated by tabs, each row
// ended by CR LF; numbers in the C locale whatever the process locale is.
#pragma once

#include <string>
#include <vector>

namespace kelo_analysis {

// value with at most `digits` significant digits (1 to 17), no trailing zeros.
std::string numberText(double value, int digits);

using TableRows = std::vector<std::vector<std::string>>;

// rows as table text; with transpose the first column becomes the first row.
std::string tableText(const TableRows& rows, bool transpose);

} // namespace kelo_analysis
