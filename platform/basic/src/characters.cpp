#include "characters.h"

#include <cstdint>

#include <QChar>
#include <QString>

#include "vbrt/code_page.h"

namespace basic::characters {

namespace {

bool continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

constexpr std::size_t kBlock = 64;

// Whether the characters of the block of 64 bytes at `at` are its bytes that
// are no continuation bytes: every continuation byte is the one its lead asks
// for (checked 3 bytes past the block, so a character that goes on into the
// next one is whole) and no lead needs the second byte's range checked. A
// branch-free loop the compiler turns into vector instructions; blocks of
// bytes that are not UTF-8 (or of rarer leads) are walked a character at a time.
bool plainBlock(std::string_view text, std::size_t at) {
    unsigned char bytes[kBlock + 6] = {};
    for (std::size_t i = 0; i < 3; ++i)
        if (at + i >= 3)
            bytes[i] = static_cast<unsigned char>(text[at + i - 3]);
    for (std::size_t i = 0; i < kBlock + 3 && at + i < text.size(); ++i)
        bytes[3 + i] = static_cast<unsigned char>(text[at + i]);
    unsigned bad = 0;
    for (std::size_t i = 3; i < kBlock + 6; ++i) {
        unsigned char b = bytes[i], l1 = bytes[i - 1], l2 = bytes[i - 2], l3 = bytes[i - 3];
        bool wanted =
            (l1 >= 0xC2 && l1 < 0xF4) | (l2 >= 0xE0 && l2 < 0xF4) | (l3 >= 0xF0 && l3 < 0xF4);
        bool rare = b == 0xC0 || b == 0xC1 || b == 0xE0 || b == 0xED || b >= 0xF0;
        bad |= unsigned(continuation(b) != wanted) | unsigned(rare);
    }
    return bad == 0;
}

std::size_t startsInBlock(const char* bytes) {
    unsigned n = 0;
    for (std::size_t i = 0; i < kBlock; ++i)
        n += !continuation(static_cast<unsigned char>(bytes[i]));
    return n;
}

// The first character boundary at or after byte `at`.
std::size_t boundaryFrom(std::string_view text, std::size_t at) {
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
        std::size_t length = vb::characterLength(text, at - back);
        if (length > back)
            return at - back + length;
    }
    return at;
}

} // namespace

bool isBoundary(std::string_view text, std::size_t at) {
    return at >= text.size() || boundaryFrom(text, at) == at;
}

std::size_t length(std::string_view text, std::size_t at) {
    return vb::characterLength(text, at);
}

std::size_t count(std::string_view text) {
    return offsetAndCount(text, std::string_view::npos).second;
}

std::size_t offsetOf(std::string_view text, std::size_t index) {
    return offsetAndCount(text, index).first;
}

std::pair<std::size_t, std::size_t> offsetAndCount(std::string_view text, std::size_t index) {
    // Long texts are taken a block at a time: Mid(s, i, 1) in a loop over a
    // long text must not cost a byte-by-byte walk per character.
    std::size_t at = 0, seen = 0;
    while (at + kBlock <= text.size() && plainBlock(text, at)) {
        std::size_t starts = startsInBlock(text.data() + at);
        if (seen + starts > index)
            break;
        seen += starts;
        at += kBlock;
    }
    for (at = boundaryFrom(text, at); at < text.size(); ++seen) {
        if (seen == index)
            return {at, seen};
        at += vb::characterLength(text, at);
    }
    return {text.size(), seen};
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
    for (; length > 0 && at > 0; --length) {
        std::size_t start = at - 1;
        for (std::size_t back = 2; back <= 4 && back <= at; ++back)
            if (vb::characterLength(text, at - back) == back)
                start = at - back;
        at = start;
    }
    return text.substr(at);
}

char32_t decode(std::string_view text, std::size_t& at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t length = vb::characterLength(text, at);
    if (length == 1)
        return vb::fromCodePageByte(byte(at++));
    char32_t c = byte(at) & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (byte(at + i) & 0x3F);
    at += length;
    return c;
}

std::string withCodePageCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = vb::characterLength(text, at);
        if (length == 1 && static_cast<unsigned char>(text[at]) >= 0x80) {
            append(out, vb::fromCodePageByte(static_cast<unsigned char>(text[at])));
        } else {
            out.append(text, at, length);
        }
        at += length;
    }
    return out;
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
        if (at - start == 1) {
            // A byte of the code page stays one: its letter mapped when the
            // code page has the other case, else as it is.
            int coded = vb::toCodePageByte(map(c));
            out += coded < 0 ? text[start] : char(coded);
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
