#include "characters.h"

#include <cstdint>

#include <QChar>
#include <QString>

namespace basic::characters {

namespace {

bool startsCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

// Characters starting in a block of 64 bytes; a loop the compiler turns
// into vector instructions.
std::size_t startsInBlock(const char* bytes) {
    unsigned n = 0;
    for (int i = 0; i < 64; ++i)
        n += (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80;
    return n;
}

} // namespace

std::size_t count(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        n += startsCharacter(c);
    return n;
}

std::size_t offsetOf(std::string_view text, std::size_t index) {
    // Long texts are walked a block at a time: Mid(s, i, 1) in a loop over a
    // long text must not cost a byte-by-byte scan per character.
    std::size_t at = 0, seen = 0;
    while (at + 64 <= text.size()) {
        std::size_t starts = startsInBlock(text.data() + at);
        if (seen + starts > index)
            break;
        seen += starts;
        at += 64;
    }
    for (; at < text.size(); ++at) {
        if (startsCharacter(text[at])) {
            if (seen == index)
                return at;
            ++seen;
        }
    }
    return text.size();
}

std::string_view slice(std::string_view text, std::size_t first, std::size_t length) {
    std::size_t from = offsetOf(text, first);
    std::string_view rest = text.substr(from);
    if (length == std::string_view::npos)
        return rest;
    return rest.substr(0, offsetOf(rest, length));
}

std::string_view lastCharacters(std::string_view text, std::size_t length) {
    std::size_t at = text.size();
    while (length > 0 && at > 0) {
        --at;
        if (startsCharacter(text[at]))
            --length;
    }
    return text.substr(at);
}

char32_t decode(std::string_view text, std::size_t& at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    int more = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (more == 0 || at + std::size_t(more) >= text.size()) {
        ++at;
        return lead;
    }
    char32_t c = lead & (0x3F >> more);
    for (int i = 1; i <= more; ++i) {
        if (startsCharacter(text[at + std::size_t(i)])) {
            ++at; // not UTF-8: the byte alone
            return lead;
        }
        c = (c << 6) | (byte(at + std::size_t(i)) & 0x3F);
    }
    at += std::size_t(more) + 1;
    return c;
}

void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

namespace {

// Each character mapped on its own, as the language does (ß stays ß in UCase).
template <typename Map> std::string mapped(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            out += char(map(char32_t(text[at])));
            ++at;
            continue;
        }
        std::size_t start = at;
        char32_t c = decode(text, at);
        if (at - start == 1 && !(c < 0x80)) {
            out += text[start]; // a byte that is not UTF-8 stays as it is
            continue;
        }
        append(out, map(c));
    }
    return out;
}

} // namespace

std::string upper(std::string_view text) {
    return mapped(text, [](char32_t c) { return QChar::toUpper(c); });
}

std::string lower(std::string_view text) {
    return mapped(text, [](char32_t c) { return QChar::toLower(c); });
}

char32_t fold(char32_t c) {
    return QChar::toCaseFolded(c);
}

char32_t baseLetter(char32_t c) {
    if (c < 0x80)
        return fold(c);
    // Canonical decompositions put the letter first (é = e + U+0301).
    for (int depth = 0; depth < 4 && QChar::decompositionTag(c) == QChar::Canonical; ++depth) {
        QString d = QChar::decomposition(c);
        if (d.isEmpty())
            break;
        c = d.at(0).isHighSurrogate() && d.size() > 1 ? QChar::surrogateToUcs4(d.at(0), d.at(1))
                                                      : char32_t(d.at(0).unicode());
    }
    return fold(c);
}

int compareText(std::string_view a, std::string_view b) {
    auto walk = [&](char32_t (*key)(char32_t)) {
        std::size_t i = 0, j = 0;
        while (i < a.size() && j < b.size()) {
            char32_t x = key(decode(a, i)), y = key(decode(b, j));
            if (x != y)
                return x < y ? -1 : 1;
        }
        if (i < a.size())
            return 1;
        return j < b.size() ? -1 : 0;
    };
    if (int byLetter = walk(baseLetter))
        return byLetter;
    return walk(fold);
}

} // namespace basic::characters
