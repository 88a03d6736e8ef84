#include "text_lines.h"

#include <algorithm>
#include <cctype>

namespace basic::ide {

std::string toCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\r\n";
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

int lfOffset(std::string_view crLfText, int offset) {
    int end = std::clamp(offset, 0, int(crLfText.size()));
    int result = 0;
    for (int i = 0; i < end; ++i)
        if (!(crLfText[std::size_t(i)] == '\r' && std::size_t(i) + 1 < crLfText.size() &&
              crLfText[std::size_t(i) + 1] == '\n'))
            ++result;
    return result;
}

int crLfOffset(std::string_view lfText, int offset) {
    int end = std::clamp(offset, 0, int(lfText.size()));
    return end + int(std::count(lfText.begin(), lfText.begin() + end, '\n'));
}

int lineAt(std::string_view crLfText, int offset) {
    int end = std::clamp(offset, 0, int(crLfText.size()));
    return 1 + int(std::count(crLfText.begin(), crLfText.begin() + end, '\n'));
}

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
