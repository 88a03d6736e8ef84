// Typed sorting of list columns: numbers by value, dates by time, anything
// else as text without regard to case. A cell that is not a number (or not a
// date) has an empty key, and empty keys come first in ascending order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

namespace controls {

enum class SortKind { None, Number, Date, Text };

// "LONG" and "DOUBLE" sort as numbers; "DATE" as dates when datesAsDates
// (else as text); "" does not sort; any other type as text.
SortKind SortKindFor(std::string_view elementType, bool datesAsDates);

// The seconds since year 0 of a text that reads as a date: "yyyy-mm-dd",
// "yyyy/mm/dd", "m/d/yyyy" or "d.m.yyyy", optionally followed by
// "hh:nn[:ss]"; nothing otherwise.
std::optional<int64_t> DateKey(std::string_view text);

// Positions 0..n-1 of the cells in the order of the sort, stable.
std::vector<int32_t> SortedOrder(const std::vector<QString>& cells, SortKind kind, bool descending);

} // namespace controls
