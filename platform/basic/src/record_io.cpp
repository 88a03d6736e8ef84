/*
 * Converts values to the bytes of file records and back. encodeValue and decodeValue are the entry
 * points; they recurse through arrays and user types and end in encodeScalar and decodeScalar.
 * Untagged data doesn't name its type, so decoding needs a current value as a pattern for type,
 * bounds and text length. The two directions mirror each other field by field, and a change to one
 * needs the same change in the other.
 */
#include "record_io.h"

#include <algorithm>
#include <cstring>

#include "basic/errors.h"
#include "characters.h"
#include "runtime_objects.h"
#include "text_exchange.h"
#include "vbrt/array.h"
#include "vbrt/conversions.h"

namespace basic {

using vb::Variant;
using vb::VarType;

namespace {

// The argument's type alone fixes how many bytes are written, which is why callers cast to
// int16_t, int32_t or uint16_t. Changing a cast changes the file format.
template <class T> void put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T)); // the file is little-endian, as this machine is
    out.append(bytes, sizeof(T));
}

template <class T> T take(const std::function<std::string(std::size_t)>& read) {
    std::string bytes = read(sizeof(T));
    // A short read is filled up with zero bytes: if only 34 12 is left for a Long, the result is
    // 4660.
    bytes.resize(sizeof(T), '\0');
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

// Empty and Null write nothing, as the tag written by encodeValue already says it all.
void encodeScalar(const Variant& v, VarType type, bool lengthPrefix, std::string& out) {
    switch (type) {
    case VarType::Empty:
    case VarType::Null:
        return;
    case VarType::Integer:
        return put(out, vb::CInt(v));
    case VarType::Long:
        return put(out, vb::CLng(v));
    case VarType::Single:
        return put(out, vb::CSng(v));
    case VarType::Double:
        return put(out, vb::CDbl(v));
    case VarType::Currency:
        return put(out, vb::convertTo(v, VarType::Currency).get<vb::Currency>().scaled);
    case VarType::Date:
        return put(out, vb::CDate(v).value);
    case VarType::Boolean:
        // True is stored as -1 in two bytes, FF FF; decoding takes any value but 0 as True.
        return put(out, int16_t(vb::CBool(v) ? -1 : 0));
    case VarType::Byte:
        return put(out, vb::CByte(v));
    case VarType::String: {
        std::string text = exchange::toBytes(vb::CStr(v));
        if (lengthPrefix) {
            // The prefix counts encoded bytes, not characters, and has 16 bits, so 65535 is the
            // limit. A text of 300 bytes is preceded by 2C 01.
            if (text.size() > 65535)
                raiseError(errBadRecordLength);
            put(out, uint16_t(text.size()));
        }
        out += text;
        return;
    }
    default:
        vb::raise(vb::errTypeMismatch);
    }
}

// stringLength counts only for a String without a prefix; with one, the length in the file
// replaces it. The type may come from a tag in the file, so an unknown number ends in the type
// mismatch below.
Variant decodeScalar(VarType type, std::size_t stringLength, bool lengthPrefix,
                     const std::function<std::string(std::size_t)>& read) {
    switch (type) {
    case VarType::Empty:
        return {};
    case VarType::Null:
        return Variant(vb::Null{});
    case VarType::Integer:
        return Variant(take<int16_t>(read));
    case VarType::Long:
        return Variant(take<int32_t>(read));
    case VarType::Single:
        return Variant(take<float>(read));
    case VarType::Double:
        return Variant(take<double>(read));
    case VarType::Currency:
        return Variant(vb::Currency{take<int64_t>(read)});
    case VarType::Date:
        return Variant(vb::Date{take<double>(read)});
    case VarType::Boolean:
        return Variant(take<int16_t>(read) != 0);
    case VarType::Byte:
        return Variant(take<uint8_t>(read));
    case VarType::String:
        if (lengthPrefix)
            stringLength = take<uint16_t>(read);
        return Variant(exchange::fromBytes(read(stringLength)));
    default:
        vb::raise(vb::errTypeMismatch);
    }
}

// A Variant field needs a tag, because its type can change from record to record; other fields are
// known from the type definition.
RecordLayout fieldLayout(const TypeField& f) {
    return {true, f.type == VarType::Variant && f.typeName.empty(), f.fixedLength};
}
bool dynamicArray(const TypeField& f) {
    return f.isArray && f.bounds.empty();
}
constexpr int kMostDimensions = 60;

// Fields follow each other in order of declaration. Only a dynamic array gets a header: its number
// of dimensions, then count and lower bound of each. An Integer array (1 To 3) takes 2 + 8 bytes
// of header and 6 of data.
void encodeUserType(const UserTypeValue& value, std::string& out) {
    const auto& fields = value.type().fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Variant& field = value.fields()[i];
        if (dynamicArray(fields[i])) {
            // A field that holds no array yet is written as 0 dimensions, with no data after it.
            if (!field.isArray()) {
                put(out, int16_t(0));
                continue;
            }
            const vb::Array& a = field.array();
            put(out, int16_t(a.dimensions()));
            for (const vb::Bound& b : a.bounds()) {
                put(out, int32_t(b.count()));
                put(out, int32_t(b.lower));
            }
        }
        encodeValue(field, fieldLayout(fields[i]), out);
    }
}

// Builds a new value of the same type and leaves the one passed in unchanged; that one supplies
// the pattern for each field.
Variant decodeUserType(const UserTypeValue& value,
                       const std::function<std::string(std::size_t)>& read) {
    const auto& fields = value.type().fields;
    std::vector<Variant> decoded;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        Variant current = value.fields()[i];
        if (dynamicArray(fields[i])) {
            auto dimensions = take<int16_t>(read);
            if (dimensions == 0) {
                // Matches the 0 that encodeUserType writes: the field becomes Empty again, and
                // nothing more is read for it.
                decoded.emplace_back();
                continue;
            }
            // The header comes from the file, so it is checked before use. Element types with a
            // name are refused, as the array below is built from the VarType alone.
            if (dimensions < 0 || dimensions > kMostDimensions || !fields[i].typeName.empty())
                vb::raise(vb::errTypeMismatch);
            std::vector<vb::Bound> bounds;
            for (int d = 0; d < dimensions; ++d) {
                auto count = take<int32_t>(read);
                auto lower = take<int32_t>(read);
                // Computed in 64 bits so the sum can't wrap before the test: lower bound
                // 2147483647 with count 2 gives 2147483648 and is refused. Lower bound 1 with
                // count 3 gives upper bound 3.
                if (count < 0 || int64_t(lower) + count - 1 > INT32_MAX)
                    vb::raise(vb::errTypeMismatch);
                bounds.push_back({lower, int32_t(int64_t(lower) + count - 1)});
            }
            current = Variant(vb::Array(fields[i].type, std::move(bounds)));
        }
        decoded.push_back(decodeValue(current, fieldLayout(fields[i]), read));
    }
    return Variant(std::make_shared<UserTypeValue>(value.type(), std::move(decoded)));
}

} // namespace

// Arrays are tested first, then user types, so that the object test refuses only what neither of
// them handled.
void encodeValue(const Variant& value, RecordLayout layout, std::string& out) {
    if (value.isArray()) {
        const vb::Array& a = value.array();
        RecordLayout element = layout;
        // Whether elements carry tags depends on the array's element type, not on the layout
        // passed in; the rest of the layout applies to each element unchanged.
        element.tagged = a.elementType() == VarType::Variant;
        for (std::size_t i = 0; i < a.size(); ++i)
            encodeValue(a.at(i), element, out);
        return;
    }
    if (auto udt = asUserType(value)) {
        encodeUserType(*udt, out);
        return;
    }
    if (value.isObject())
        vb::raise(vb::errTypeMismatch);
    VarType type = value.type();
    // A tagged value is a two-byte type number and its data, so a Long takes 6 bytes. Its strings
    // get a length prefix whatever layout.random says.
    if (layout.tagged) {
        put(out, int16_t(type));
        encodeScalar(value, type, true, out);
        return;
    }
    if (layout.fixedLength && type == VarType::String) {
        // In a record its n characters take n bytes, padded with blanks.
        std::string coded = exchange::toBytes(value.get<std::string>(), true);
        // resize also cuts a longer text, so the field takes exactly fixedLength bytes and needs
        // no prefix.
        coded.resize(std::size_t(layout.fixedLength), ' ');
        out += coded;
        return;
    }
    encodeScalar(value, type, layout.random, out);
}

// Returns the value read; current only shows what to expect. The order of the tests has to match
// encodeValue, or the two would disagree about the bytes.
Variant decodeValue(const Variant& current, RecordLayout layout,
                    const std::function<std::string(std::size_t)>& read) {
    if (current.isArray()) {
        vb::Array a = current.array();
        RecordLayout element = layout;
        element.tagged = a.elementType() == VarType::Variant;
        // Each old element is the pattern for its replacement, so an untagged string element can
        // set its own length.
        for (std::size_t i = 0; i < a.size(); ++i)
            a.setAt(i, decodeValue(a.at(i), element, read));
        return Variant(std::move(a));
    }
    if (auto udt = asUserType(current))
        return decodeUserType(*udt, read);
    if (layout.tagged) {
        // Here the type comes from the file and that of current is ignored, so a Variant can
        // change its type when read.
        auto type = VarType(take<int16_t>(read));
        return decodeScalar(type, 0, true, read);
    }
    if (current.isObject())
        vb::raise(vb::errTypeMismatch);
    if (layout.fixedLength && current.isString()) {
        std::string bytes = read(std::size_t(layout.fixedLength));
        // Missing bytes at the end of the data become zeros here, not the blanks used in writing.
        bytes.resize(std::size_t(layout.fixedLength), '\0');
        return Variant(exchange::fromBytes(bytes));
    }
    // A String read into takes as many bytes as it has characters.
    std::size_t length = current.isString() ? characters::count(current.get<std::string>()) : 0;
    return decodeScalar(current.type(), length, layout.random, read);
}

} // namespace basic
