/*
 * These functions rewrite line ends, translate byte offsets and line numbers, carry lines through
 * an edit and pick the word at an offset. They keep no state, so the order of calls is free. Only
 * toCrLf and toLf treat a lone CR as a line end; the functions that count or split lines look for
 * LF alone. An offset outside the text is clamped to its nearest end.
 */
#include "text_lines.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

namespace basic::ide {

std::string toCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // CR LF is taken as one end, so text already in this form comes out unchanged.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string toLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Counts the characters before the offset, leaving out each CR that an LF follows. The look-ahead
// may read past the offset: in "ab\r\ncd" offset 3, between CR and LF, gives 2 just as offset 2
// does.
int lfOffset(std::string_view crLfText, int offset) {
    int end = std::clamp(offset, 0, int(crLfText.size()));
    int result = 0;
    for (int i = 0; i < end; ++i)
        if (!(crLfText[std::size_t(i)] == '\r' && std::size_t(i) + 1 < crLfText.size() &&
              crLfText[std::size_t(i) + 1] == '\n'))
            ++result;
    return result;
}

// Each LF before the offset stands for two characters: in "ab\ncd" offset 3 becomes 4.
int crLfOffset(std::string_view lfText, int offset) {
    int end = std::clamp(offset, 0, int(lfText.size()));
    return end + int(std::count(lfText.begin(), lfText.begin() + end, '\n'));
}

int lineAt(std::string_view crLfText, int offset) {
    int end = std::clamp(offset, 0, int(crLfText.size()));
    return 1 + int(std::count(crLfText.begin(), crLfText.begin() + end, '\n'));
}

// A line below 1 gives 0, one past the last gives the text's size.
int lineStart(std::string_view crLfText, int line) {
    std::size_t at = 0;
    for (int l = 1; l < line; ++l) {
        std::size_t next = crLfText.find('\n', at);
        if (next == std::string_view::npos)
            return int(crLfText.size());
        at = next + 1;
    }
    return int(at);
}

namespace {

// The views point into `text`, which must outlive them. Dropping the CR lets lines compare equal
// whichever line end they had.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            return lines;
        at = end + 1;
    }
}

} // namespace

int lineCount(std::string_view text) {
    return 1 + int(std::count(text.begin(), text.end(), '\n'));
}

std::vector<int> followLines(std::string_view before, std::string_view after) {
    const std::vector<std::string_view> a = linesOf(before), b = linesOf(after);
    std::vector<int> now(a.size(), 0);
    // Lines alike at the start and at the end.
    const std::size_t shorter = std::min(a.size(), b.size());
    std::size_t head = 0;
    while (head < shorter && a[head] == b[head])
        ++head;
    std::size_t tail = 0;
    // Stopping at `shorter - head` keeps a line from being matched from both sides: "a", "a"
    // becoming "a" has head 1 and tail 0.
    while (tail < shorter - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    for (std::size_t i = 0; i < head; ++i)
        now[i] = int(i) + 1;
    for (std::size_t k = 1; k <= tail; ++k)
        now[a.size() - k] = int(b.size() - k) + 1;
    // Between them, the lines both still have (the longest common
    // subsequence), when the part is small enough to compare line by line.
    const std::size_t n = a.size() - head - tail, m = b.size() - head - tail;
    std::vector<std::pair<std::size_t, std::size_t>> kept; // (old, new) from 0, in order
    // Above this many cells `kept` stays empty, and the whole middle part pairs up by position.
    if (n > 0 && m > 0 && n * m <= (std::size_t(1) << 20)) {
        // The extra row and column stay 0, so the fill and the walk can read at i + 1 and j + 1
        // unchecked.
        std::vector<std::uint32_t> longest((n + 1) * (m + 1), 0); // from (i, j) to the ends
        auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
            return longest[i * (m + 1) + j];
        };
        // Runs backwards because each cell needs those after it.
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t j = m; j-- > 0;)
                at(i, j) = a[head + i] == b[head + j] ? at(i + 1, j + 1) + 1
                                                      : std::max(at(i + 1, j), at(i, j + 1));
        // On a tie the old line is passed over first: "a", "b" becoming "b", "a" keeps "b" and
        // drops "a".
        for (std::size_t i = 0, j = 0; i < n && j < m;) {
            if (a[head + i] == b[head + j]) {
                kept.emplace_back(i, j);
                ++i;
                ++j;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    kept.emplace_back(n, m); // the end of the part closes the last gap
    // In each gap between kept lines, the changed lines pair up in order: a
    // line typed in keeps its number, one removed is gone.
    std::size_t oldFrom = 0, newFrom = 0;
    for (const auto& [i, j] : kept) {
        for (std::size_t k = 0; oldFrom + k < i && newFrom + k < j; ++k)
            now[head + oldFrom + k] = int(head + newFrom + k) + 1;
        // The closing pair has i == n and names no kept line; writing it would hit the first tail
        // line or run past the end.
        if (i < n)
            now[head + i] = int(head + j) + 1;
        oldFrom = i + 1;
        newFrom = j + 1;
    }
    return now;
}

// Looks both ways, so an offset just behind a name still finds it. Bytes from 0x80 count as
// letters, which keeps UTF-8 names whole.
std::string wordAt(std::string_view crLfText, int offset) {
    auto part = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    std::size_t at = std::size_t(std::clamp(offset, 0, int(crLfText.size())));
    std::size_t begin = at, end = at;
    while (begin > 0 && part(crLfText[begin - 1]))
        --begin;
    while (end < crLfText.size() && part(crLfText[end]))
        ++end;
    std::string word(crLfText.substr(begin, end - begin));
    while (!word.empty() && word.back() == '.')
        word.pop_back();
    while (!word.empty() && word.front() == '.')
        word.erase(0, 1);
    return word;
}

} // namespace basic::ide
