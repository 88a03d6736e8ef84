/*
 * Works out the order in which cells should appear, without moving them. SortKindFor picks a way
 * of comparing from the element type; SortedOrder then builds one key per cell and sorts row
 * indexes by those keys. Dates become seconds through DateKey. A cell that cannot be read as a
 * number or date is no error: it gets the empty key and sorts below the values.
 */
#include "controls/sort_keys.h"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "vbrt/conversions.h"

namespace controls {

// Type names must match exactly, in capitals. DATE without datesAsDates falls through to Text, as
// do unknown types.
SortKind SortKindFor(std::string_view elementType, bool datesAsDates) {
    if (elementType.empty())
        return SortKind::None;
    if (elementType == "LONG" || elementType == "DOUBLE")
        return SortKind::Number;
    if (elementType == "DATE" && datesAsDates)
        return SortKind::Date;
    return SortKind::Text;
}

namespace {

// Reads up to `maxDigits` digits; false when there are none.
bool readNumber(std::string_view& text, int maxDigits, int& value) {
    // Digits past the limit stay in the text: "12345" with a limit of 4 gives 1234 and leaves "5",
    // which the caller's next check rejects.
    int digits = 0;
    value = 0;
    while (!text.empty() && std::isdigit(static_cast<unsigned char>(text.front())) &&
           digits < maxDigits) {
        value = value * 10 + (text.front() - '0');
        text.remove_prefix(1);
        ++digits;
    }
    return digits > 0;
}

// Removes c only if it comes next; otherwise the text is untouched, so a caller can try another
// character.
bool take(std::string_view& text, char c) {
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

// Counts Gregorian days from 1 March of year 0, which is day 0. January and February count towards
// the year before, which puts the leap day at the end of the year. 1 March 2000 is 5 * 146097 =
// 730485.
int64_t daysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

bool validDay(int y, int m, int d) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1)
        return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= lengths[m - 1] + (m == 2 && leap ? 1 : 0);
}

} // namespace

std::optional<int64_t> DateKey(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int a = 0, b = 0, c = 0, year = 0, month = 0, day = 0;
    std::string_view rest = text;
    if (!readNumber(rest, 4, a) || rest.empty())
        return std::nullopt;
    char sep = rest.front();
    if (sep != '-' && sep != '/' && sep != '.')
        return std::nullopt;
    rest.remove_prefix(1);
    if (!readNumber(rest, 2, b) || !take(rest, sep) || !readNumber(rest, 4, c))
        return std::nullopt;
    // A first number below 1000 leaves the order to the separator: 5.3.2024 is 5 March, but
    // 5/3/2024 and 5-3-2024 are 3 May.
    if (a >= 1000) { // year first
        year = a, month = b, day = c;
    } else if (sep == '.') {
        day = a, month = b, year = c;
    } else {
        month = a, day = b, year = c;
    }
    // Two-digit years are refused instead of being given a century.
    if (year < 100 || !validDay(year, month, day))
        return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    if (!rest.empty()) {
        if (!take(rest, ' ') && !take(rest, 'T'))
            return std::nullopt;
        if (!readNumber(rest, 2, hour) || !take(rest, ':') || !readNumber(rest, 2, minute))
            return std::nullopt;
        // Seconds may be left out, but a second colon must have digits after it.
        if (take(rest, ':') && !readNumber(rest, 2, second))
            return std::nullopt;
        if (!rest.empty() || hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
    }
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::vector<int32_t> SortedOrder(const std::vector<QString>& cells, SortKind kind,
                                 bool descending) {
    std::vector<int32_t> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    if (kind == SortKind::None)
        return order;
    // Descending swaps the operands; reversing an ascending result would also turn round rows with
    // equal keys.
    auto sortBy = [&](const auto& keys) {
        // Equal keys keep their order in both directions.
        if (descending)
            std::stable_sort(order.begin(), order.end(),
                             [&](int32_t x, int32_t y) { return keys[y] < keys[x]; });
        else
            std::stable_sort(order.begin(), order.end(),
                             [&](int32_t x, int32_t y) { return keys[x] < keys[y]; });
    };
    if (kind == SortKind::Text) {
        std::vector<QString> keys(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i)
            keys[i] = cells[i].toCaseFolded();
        sortBy(keys);
        return order;
    }
    // An empty key is (false, 0), before every value.
    std::vector<std::pair<bool, double>> keys(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::string text = cells[i].toStdString();
        if (kind == SortKind::Number) {
            if (auto v = vb::parseNumber(text))
                keys[i] = {true, *v};
        } else if (auto d = DateKey(text)) {
            // Exact, since seconds for four-digit years stay far below 2 to the power 53.
            keys[i] = {true, double(*d)};
        }
    }
    sortBy(keys);
    return order;
}

} // namespace controls
