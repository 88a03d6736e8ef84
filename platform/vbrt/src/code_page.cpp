/*
 * Finds character boundaries in UTF-8 text and converts between it and Windows-1252 bytes. Bytes
 * that are no UTF-8 can be carried as marked characters, three bytes from ED B2 80 to ED B3 BF, or
 * stand raw in the text; both read as the code page's character for that byte. characterLength
 * decides how far a character runs, and decoding, searching, comparing and converting step by it,
 * so they agree on the boundaries.
 */
#include "vbrt/code_page.h"

#include <array>

namespace vb {

namespace {

// Windows-1252 from 0x80 to 0x9F; the rest of its upper half is Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Marked characters are U+DC80 to U+DCFF, the byte added to this.
constexpr char32_t kMarkedBase = 0xDC00;

} // namespace

// `at` must lie inside the text. The result is at least 1, so loops that step by it move on. A
// byte that starts no whole sequence counts as a character by itself.
std::size_t characterLength(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    // ASCII, continuation bytes, and C0 and C1, which could only start overlong forms, end here.
    if (lead < 0xC2 || lead > 0xF4)
        return 1;
    std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (at + length > text.size())
        return 1;
    unsigned char second = byte(at + 1);
    // ED A0 to ED BF are the surrogates: an escaped byte, or half of a pair
    // ChrW made, held as such.
    unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    // After E0 or F0 a smaller second byte would be an overlong form; after F4 a larger one would
    // pass U+10FFFF.
    unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high)
        return 1;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80)
            return 1;
    return length;
}

// Stricter than characterLength: surrogates, marked characters included, are not valid UTF-8, so
// their bytes count one by one.
std::size_t validLength(std::string_view bytes, std::size_t at) {
    std::size_t length = characterLength(bytes, at);
    if (length == 3 && static_cast<unsigned char>(bytes[at]) == 0xED &&
        static_cast<unsigned char>(bytes[at + 1]) >= 0xA0)
        return 1;
    return length;
}

// Surrogates are encoded like other three-byte characters, which appendMarked relies on. U+20AC
// becomes E2 82 AC.
void appendCharacter(std::string& out, char32_t c) {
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

char32_t fromCodePageByte(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? char32_t(kHigh[byte - 0x80]) : char32_t(byte);
}

// The reverse of fromCodePageByte; -1 when the code page lacks the character. Code points 0x80 to
// 0x9F must go through the table, as those byte values mostly stand for other characters.
int toCodePageByte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c < 0x100))
        return int(c);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c)
            return int(0x80 + i);
    return -1;
}

// Meant for bytes from 0x80: 0x93 becomes U+DC93, stored as ED B2 93. A smaller byte would give a
// surrogate that markedByte does not recognise.
void appendMarked(std::string& out, unsigned char byte) {
    appendCharacter(out, kMarkedBase + byte);
}

// Gives the byte behind a marked character or a raw stray byte, and -1 for ASCII and ordinary
// characters.
int markedByte(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(at) < 0x80)
        return -1;
    std::size_t length = characterLength(text, at);
    if (length == 1)
        return byte(at);
    // The second byte is B2 or B3, and its lowest bit is bit 6 of the marked byte: ED B3 A9 gives
    // 0x80 | 0x40 | 0x29 = 0xE9.
    if (length == 3 && byte(at) == 0xED && (byte(at + 1) & 0xFE) == 0xB2)
        return 0x80 | ((byte(at + 1) & 1) << 6) | (byte(at + 2) & 0x3F);
    return -1;
}

// Moves `at` past the character it returns, so calls in a row walk the text.
char32_t decodeCharacter(std::string_view text, std::size_t& at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t length = characterLength(text, at);
    if (length == 1)
        return fromCodePageByte(byte(at++));
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    char32_t c = byte(at) & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (byte(at + i) & 0x3F);
    at += length;
    if (c >= kMarkedBase + 0x80 && c <= kMarkedBase + 0xFF)
        return fromCodePageByte(static_cast<unsigned char>(c - kMarkedBase));
    return c;
}

bool holdsMarked(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (static_cast<unsigned char>(text[at]) < 0x80)
            continue;
        if (markedByte(text, at) >= 0)
            return true;
        // The loop's own ++at adds the last step.
        at += characterLength(text, at) - 1;
    }
    return false;
}

int compareCharacters(std::string_view a, std::string_view b) {
    // UTF-8 sorts by its bytes as its code points do: only a text holding
    // marked characters needs the walk.
    int bytes = a.compare(b);
    if (bytes == 0 || (!holdsMarked(a) && !holdsMarked(b)))
        return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
    std::size_t i = 0, j = 0;
    // Texts with different bytes can still be equal here: a raw E9 and the UTF-8 form C3 A9 both
    // decode to U+00E9.
    while (i < a.size() && j < b.size()) {
        char32_t x = decodeCharacter(a, i), y = decodeCharacter(b, j);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // After an equal beginning the longer text sorts later.
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

// `at` is where the second half starts. Unless a high half ends just before it and a low half
// starts there, the text stays as it is.
void joinPair(std::string& text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (at < 3 || at + 3 > text.size() || byte(at - 3) != 0xED || (byte(at - 2) & 0xF0) != 0xA0 ||
        (byte(at - 1) & 0xC0) != 0x80 || byte(at) != 0xED || (byte(at + 1) & 0xF0) != 0xB0 ||
        (byte(at + 2) & 0xC0) != 0x80)
        return;
    // The lead ED stands for 0xD000. The halves D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
    // U+1F600.
    char32_t high = 0xD000 | ((byte(at - 2) & 0x3F) << 6) | (byte(at - 1) & 0x3F);
    char32_t low = 0xD000 | ((byte(at + 1) & 0x3F) << 6) | (byte(at + 2) & 0x3F);
    std::string joined;
    appendCharacter(joined, 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
    // Six bytes become four, so later positions move back by two and `at` now falls on the last
    // byte of the joined character.
    text.replace(at - 3, 6, joined);
}

namespace {

// Half a surrogate pair held alone (not a marked character).
bool loneSurrogate(std::string_view text, std::size_t at, std::size_t length) {
    return length == 3 && static_cast<unsigned char>(text[at]) == 0xED &&
           static_cast<unsigned char>(text[at + 1]) >= 0xA0 && markedByte(text, at) < 0;
}

} // namespace

// The first loop looks for a character that must change; a text without one is copied whole. From
// there on, marked and stray bytes become their code page characters and lone surrogate halves
// become U+FFFD.
std::string withCodePageCharacters(std::string_view text) {
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        if (static_cast<unsigned char>(text[at]) < 0x80)
            continue;
        std::size_t length = characterLength(text, at);
        if (markedByte(text, at) >= 0 || loneSurrogate(text, at, length))
            break;
        at += length - 1;
    }
    if (at >= text.size())
        return std::string(text);
    std::string out(text.substr(0, at));
    out.reserve(text.size());
    while (at < text.size()) {
        std::size_t length = characterLength(text, at);
        if (int marked = markedByte(text, at); marked >= 0)
            appendCharacter(out, fromCodePageByte(static_cast<unsigned char>(marked)));
        else if (loneSurrogate(text, at, length))
            appendCharacter(out, 0xFFFD);
        else
            out.append(text, at, length);
        at += length;
    }
    return out;
}

std::string toSystemCodePage(std::string_view text, bool lackingAsUtf8) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            out += text[at++];
            continue;
        }
        std::size_t length = characterLength(text, at);
        // Marked and stray bytes come out as the byte they stand for, without a detour through the
        // code page.
        if (int marked = markedByte(text, at); marked >= 0) {
            out += char(marked);
            at += length;
            continue;
        }
        // decodeCharacter moves `at`, so the start is kept for copying the character's UTF-8 bytes
        // when the code page lacks it.
        std::size_t from = at;
        int coded = toCodePageByte(decodeCharacter(text, at));
        if (coded >= 0)
            out += char(coded);
        else if (lackingAsUtf8)
            out.append(text, from, length);
        else
            out += '?';
    }
    return out;
}

// Each byte becomes one character, none of them marked. The text can grow beyond the reserved
// size, as 0x80 takes three bytes in UTF-8.
std::string fromSystemCodePage(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char b : bytes)
        appendCharacter(out, fromCodePageByte(static_cast<unsigned char>(b)));
    return out;
}

} // namespace vb
