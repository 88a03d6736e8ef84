#include "text_exchange.h"

#include <algorithm>

#include "vbrt/array.h"
#include "vbrt/code_page.h"

namespace basic::exchange {

namespace {

bool plainAscii(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c & 0x80; });
}

template <class Convert> vb::Variant eachText(vb::Variant value, Convert convert) {
    if (value.isString()) {
        std::string& text = value.get<std::string>();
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
    return vb::fromSystemCodePage(bytes);
}

std::string toBytes(std::string_view text) {
    return vb::toSystemCodePage(text);
}

bool isUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        // A marked character's form is a surrogate: no UTF-8.
        if (vb::markedByte(bytes, at) >= 0)
            return false;
        at += vb::characterLength(bytes, at);
    }
    return true;
}

std::string fromText(std::string_view bytes) {
    return isUtf8(bytes) ? std::string(bytes) : marked(bytes);
}

std::string marked(std::string_view bytes) {
    std::string out;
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

vb::Variant valueToProgram(vb::Variant value, bool asCharacters) {
    return eachText(std::move(value), [asCharacters](const std::string& t) {
        return asCharacters ? shown(t) : toText(t);
    });
}

vb::Variant valueFromProgram(vb::Variant value) {
    return eachText(std::move(value), [](const std::string& t) { return fromText(t); });
}

} // namespace basic::exchange
