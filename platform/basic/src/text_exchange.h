// Where a script's Strings meet bytes and the rest of the program. A String
// is characters (see vbrt/code_page.h); whatever a script reads goes back out
// as the same bytes, through every statement. Each way in and out:
// - byte statements (Get, Input on Binary files, String * n fields) read a
//   character a byte: ASCII as itself, every other byte marked (it reads as
//   the code page's character of that byte);
// - text read from files, names read from the disk, texts of the system and
//   of the program's objects: each valid UTF-8 sequence its character, every
//   other byte past ASCII marked (see fromText for a line that is not UTF-8
//   throughout);
// - text written to files and file names: UTF-8, a marked character as its
//   byte; Put writes the code page's byte of each character, a marked one
//   its byte, one the code page lacks its UTF-8;
// - what the user reads and what the program's objects take: UTF-8
//   throughout, a marked character as its code page character (a file name
//   an object takes keeps a marked character's byte, so the file is found).
#pragma once

#include <string>
#include <string_view>

#include "vbrt/variant.h"

namespace basic::exchange {

// The characters of bytes a byte statement read: a character a byte.
std::string fromBytes(std::string_view bytes);
// The bytes a byte statement writes: each character's code page byte (a
// marked one its own byte); one the code page lacks as its UTF-8, or as "?"
// where each character has one byte (a String * n field).
std::string toBytes(std::string_view text, bool oneByteEach = false);

// Whether the bytes are valid UTF-8 throughout.
bool isUtf8(std::string_view bytes);
// The characters of a piece of text read from outside. In a line that is
// UTF-8 throughout (`lineIsUtf8`: the whole line the piece is of) every
// sequence is its character. In one that is not, a sequence of three or four
// bytes and one of two for U+00A0 to U+017F (the accented letters and signs
// of European text) are read as their characters, any other byte past ASCII
// is marked: so a UTF-8 line with a stray Windows-1252 byte reads its UTF-8
// right, and a Windows-1252 line whose neighbouring bytes happen to form
// Arabic or Syriac ("Ø²") still reads a character a byte.
std::string fromText(std::string_view bytes, bool lineIsUtf8);
std::string fromText(std::string_view bytes);
// Appends the one character fromText reads at byte `at` of `bytes`; the
// bytes it took.
std::size_t appendTextCharacter(std::string& out, std::string_view bytes, std::size_t at,
                                bool lineIsUtf8);
// Each byte past ASCII as a marked character, UTF-8 or not.
std::string marked(std::string_view bytes);
// The bytes of text written to a text file or used as a file name: UTF-8, a
// marked character as its own byte.
std::string toText(std::string_view text);

// The text as the user and the program's objects read it: UTF-8 throughout,
// a marked character as its code page character.
std::string shown(std::string_view text);
// A value handed to the program: its texts (also in an array) as shown gives
// them, or as toText gives them where the program takes a file name.
vb::Variant valueToProgram(vb::Variant value, bool fileName = false);
// A value the program handed back: its texts (also in an array) as fromText
// reads them.
vb::Variant valueFromProgram(vb::Variant value);

} // namespace basic::exchange
