/*
 * Converts text between the bytes that files, the disk and the program hold and the characters a
 * script's String holds. A byte that is no character of its own is held as a three-byte marked
 * character, so that it can be turned back into the same byte later. Text coming in is walked one
 * character at a time and its stray bytes are marked; going out, a mark becomes its byte again or
 * the code page character it stands for. The value functions apply the same conversions to each
 * text inside a Variant, nested arrays included.
 */
#include "text_exchange.h"

#include <algorithm>

#include "vbrt/array.h"
#include "vbrt/code_page.h"

namespace basic::exchange {

namespace {

bool plainAscii(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c & 0x80; });
}

// Works on its own copy of the value and calls itself for arrays held inside arrays. Values
// without text come back unchanged.
template <class Convert> vb::Variant eachText(vb::Variant value, Convert convert) {
    if (value.isString()) {
        std::string& text = value.get<std::string>();
        // ASCII reads the same under each conversion used here, so it is left as it is.
        if (!plainAscii(text))
            text = convert(text);
        return value;
    }
    if (!value.isArray())
        return value;
    vb::Array& array = value.array();
    if (array.elementType() != vb::VarType::String && array.elementType() != vb::VarType::Variant)
        return value;
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (!array.holds(i))
            continue;
        vb::Variant element = array.at(i);
        if (element.isString() || element.isArray())
            array.setAt(i, eachText(std::move(element), convert));
    }
    return value;
}

} // namespace

std::string fromBytes(std::string_view bytes) {
    return marked(bytes);
}

std::string toBytes(std::string_view text, bool oneByteEach) {
    return vb::toSystemCodePage(text, !oneByteEach);
}

bool isUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        // ASCII is dealt with above, so a length of 1 here means a byte that starts no valid
        // sequence.
        std::size_t length = vb::validLength(bytes, at);
        if (length == 1)
            return false;
        at += length;
    }
    return true;
}

namespace {

std::size_t textCharacterLength(std::string_view bytes, std::size_t at, bool lineIsUtf8) {
    auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80)
        return 1;
    std::size_t length = vb::validLength(bytes, at);
    if (length != 2 || lineIsUtf8)
        return length;
    // Two bytes for U+00A0 to U+017F: C2 A0 to C5 BF.
    auto second = static_cast<unsigned char>(bytes[at + 1]);
    // D8 B2 gives 1: D8 is marked alone and B2 is then judged by itself. C3 BC gives 2 and stays
    // ü.
    return (lead == 0xC2 && second >= 0xA0) || (lead >= 0xC3 && lead <= 0xC5) ? 2 : 1;
}

} // namespace

std::size_t appendTextCharacter(std::string& out, std::string_view bytes, std::size_t at,
                                bool lineIsUtf8) {
    std::size_t length = textCharacterLength(bytes, at, lineIsUtf8);
    if (length == 1 && (bytes[at] & 0x80))
        vb::appendMarked(out, static_cast<unsigned char>(bytes[at]));
    else
        out.append(bytes, at, length);
    return length;
}

std::string fromText(std::string_view bytes, bool lineIsUtf8) {
    // The flag speaks for the whole line; a piece cut inside a character still has to go through
    // the loop to have its loose bytes marked.
    if (lineIsUtf8 && isUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (std::size_t at = 0; at < bytes.size();)
        at += appendTextCharacter(out, bytes, at, lineIsUtf8);
    return out;
}

std::string fromText(std::string_view bytes) {
    return fromText(bytes, isUtf8(bytes));
}

std::string marked(std::string_view bytes) {
    std::string out;
    // A marked character takes three bytes, so this covers input made up wholly of bytes past
    // ASCII.
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        if (c & 0x80)
            vb::appendMarked(out, static_cast<unsigned char>(c));
        else
            out += c;
    }
    return out;
}

std::string toText(std::string_view text) {
    if (!vb::holdsMarked(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = vb::characterLength(text, at);
        // A mark shrinks from three bytes to one in the output, but the position still moves past
        // all three.
        if (int byte = vb::markedByte(text, at); byte >= 0)
            out += char(byte);
        else
            out.append(text, at, length);
        at += length;
    }
    return out;
}

std::string shown(std::string_view text) {
    return vb::withCodePageCharacters(text);
}

vb::Variant valueToProgram(vb::Variant value, bool fileName) {
    return eachText(std::move(value),
                    [fileName](const std::string& t) { return fileName ? toText(t) : shown(t); });
}

vb::Variant valueFromProgram(vb::Variant value) {
    return eachText(std::move(value), [](const std::string& t) { return fromText(t); });
}

} // namespace basic::exchange
