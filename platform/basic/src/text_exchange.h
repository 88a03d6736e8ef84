// Where a script's Strings meet bytes and the rest of the program. A String
// is characters (see vbrt/code_page.h); each way out and in says what its
// bytes are:
// - byte statements (Get, Put, Input on Binary files, String * n fields):
//   one byte a character, the code page's character of that byte;
// - text read from files, names read from the disk, texts of the system and
//   of the program's objects: UTF-8 when the whole piece is UTF-8, else
//   every byte past ASCII marked;
// - text written to files, file names, the program's objects and the
//   console: UTF-8, a marked character as the byte it was read as, so a file
//   copied line by line, or a name the disk or the program gave, goes back
//   as it came;
// - what the user reads (boxes, dialogs, the IDE): UTF-8 throughout, a
//   marked character as its code page character.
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
// The bytes of text written to a text file, used as a file name or handed
// to the program: UTF-8, a marked character as its own byte.
std::string toText(std::string_view text);

// The text as the user reads it: UTF-8, a marked character as its code page
// character.
std::string shown(std::string_view text);
// A value handed to the program: its texts (also in an array) as toText
// gives them, or as shown gives them to a member that takes characters (an
// XML document's).
vb::Variant valueToProgram(vb::Variant value, bool asCharacters = false);
// A value the program handed back: its texts (also in an array) as fromText
// reads them.
vb::Variant valueFromProgram(vb::Variant value);

} // namespace basic::exchange
