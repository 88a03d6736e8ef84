// Where a script's Strings meet bytes and the rest of the program. A String
// is characters (see vbrt/code_page.h); each way out and in says what its
// bytes are:
// - byte statements (Get, Put, Input on Binary files, String * n fields):
//   one byte a character, the code page's character of that byte;
// - text read from files, names read from the disk and texts of the system:
//   UTF-8 when the whole piece is UTF-8, else every byte past ASCII marked;
// - text written to files and file names: UTF-8, a marked character as the
//   byte it was read as, so a file copied line by line stays as it was;
// - text handed to the program's objects, the console and the boxes: UTF-8
//   throughout, a marked character as its code page character.
#pragma once

#include <string>
#include <string_view>

#include "vbrt/variant.h"

namespace basic::exchange {

// The characters of bytes a byte statement read: Chr of each byte.
std::string fromBytes(std::string_view bytes);
// The bytes a byte statement writes: each character's code page byte (a
// marked one its own byte), "?" for a character the code page lacks.
std::string toBytes(std::string_view text);

// Whether the bytes are valid UTF-8 throughout.
bool isUtf8(std::string_view bytes);
// The characters of a piece of text read from outside: as they stand when
// the piece is UTF-8, else each byte past ASCII one marked character. A
// line of a Windows-1252 file whose neighbouring bytes happen to form UTF-8
// still reads a character a byte.
std::string fromText(std::string_view bytes);
// Each byte past ASCII as a marked character, UTF-8 or not.
std::string marked(std::string_view bytes);
// The bytes of text written to a text file or used as a file name: UTF-8,
// a marked character as its own byte.
std::string toText(std::string_view text);

// The text as the program, the console and the boxes take it: UTF-8, a
// marked character as its code page character.
std::string toProgram(std::string_view text);
// A value handed to the program: its texts (also in an array) as toProgram
// gives them.
vb::Variant valueToProgram(vb::Variant value);
// A value the program handed back: its texts (also in an array) as fromText
// reads them.
vb::Variant valueFromProgram(vb::Variant value);

} // namespace basic::exchange
