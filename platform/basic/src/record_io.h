// The bytes Get and Put read and write: numbers little-endian at their
// size, a String in Binary mode as its bytes alone and in Random mode after
// a 16-bit length, a Variant variable after its 16-bit VarType, an array as
// its elements in order. Files made this way are read by other programs of
// the test benches, so the layout is the run time's, not ours to choose.
#pragma once

#include <functional>
#include <string>

#include "vbrt/variant.h"

namespace basic {

struct RecordLayout {
    bool random = false; // Random mode: strings carry their length
    bool tagged = false; // a Variant variable: each value carries its VarType
};

void encodeValue(const vb::Variant& value, RecordLayout layout, std::string& out);

// Reads the value `current` stands for (its type, a String's length, an
// array's shape); `read(n)` gives up to n bytes, fewer at the end of the
// file, where the rest of the value reads as zeros.
vb::Variant decodeValue(const vb::Variant& current, RecordLayout layout,
                        const std::function<std::string(std::size_t)>& read);

} // namespace basic
