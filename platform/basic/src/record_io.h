// The bytes Get and Put read and write: numbers little-endian at their
// size, a String one byte a character (its Windows-1252 byte; each byte read
// is the character Chr gives it) in Binary mode alone and in Random mode
// after a 16-bit length, a Variant variable after its 16-bit VarType, an
// array as its elements in order, a value of a user-defined type as its
// fields in order (a variable-length String field after its 16-bit length in
// either mode, a String * n field as n bytes, a Variant field after its
// VarType, a
// dynamic array field after its 16-bit count of dimensions and, for each, a
// 32-bit count of elements and lower bound). Files made this way are read by other programs of
// the test benches, so the layout is the run time's, not ours to choose.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "vbrt/variant.h"

namespace basic {

struct RecordLayout {
    bool random = false;     // Random mode: strings carry their length
    bool tagged = false;     // a Variant variable: each value carries its VarType
    int32_t fixedLength = 0; // String * n: n bytes, without a length
};

void encodeValue(const vb::Variant& value, RecordLayout layout, std::string& out);

// Reads the value `current` stands for (its type, a String's length, an
// array's shape); `read(n)` gives up to n bytes, fewer at the end of the
// file, where the rest of the value reads as zeros.
vb::Variant decodeValue(const vb::Variant& current, RecordLayout layout,
                        const std::function<std::string(std::size_t)>& read);

} // namespace basic
