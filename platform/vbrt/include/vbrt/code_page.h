// A String is a sequence of characters, held as UTF-8. A byte that came from
// outside (a line of another program's text file, a name on the disk) and is
// no UTF-8 is one "marked" character: it is held as the code point U+DC00
// plus the byte (ED B2 80 to ED B3 BF, which no valid UTF-8 holds), counts as
// one character, reads and compares as the character the system code page
// (Windows-1252) gives that byte, and goes back out as the byte itself. A
// stray byte that is no UTF-8 found in a text anyway counts as marked too.
// Conversions to the code page turn characters it lacks into "?".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vb {

// The bytes of the character at byte `at` of `text`: the length of a valid
// UTF-8 sequence (shortest form, no surrogate) or 3 for a marked character,
// else 1 (a stray byte, marked).
std::size_t characterLength(std::string_view text, std::size_t at);

// The character a byte of the code page stands for (the five bytes
// Windows-1252 leaves free stand for the control characters of their value,
// so every byte goes there and back).
char32_t fromCodePageByte(unsigned char byte);
// The byte of the code page for a character, or -1 when it has none.
int toCodePageByte(char32_t c);

// Appends a character as UTF-8.
void appendCharacter(std::string& out, char32_t c);
// Appends `byte` (0x80 to 0xFF) as a marked character.
void appendMarked(std::string& out, unsigned char byte);
// The byte of the marked character at `at` (either form), or -1 when the
// character there is not marked.
int markedByte(std::string_view text, std::size_t at);
// The character at byte `at` as it reads and compares (a marked one as its
// code page character), moving `at` past it.
char32_t decodeCharacter(std::string_view text, std::size_t& at);
// Whether the text holds a marked character (or a stray byte that is no UTF-8).
bool holdsMarked(std::string_view text);
// -1, 0 or 1: the texts compared character by character, by code point (a
// marked character as its code page character, so the ° of a Windows-1252
// line equals the "°" a script writes).
int compareCharacters(std::string_view a, std::string_view b);

// The text as UTF-8 throughout, for what must be UTF-8 (what the user reads,
// an XML document): a marked character (or a stray byte) as its code page
// character.
std::string withCodePageCharacters(std::string_view text);

// Each character as its byte of the code page (a marked one as its own
// byte), "?" where the code page has none.
std::string toSystemCodePage(std::string_view text);
// Each byte as the code page's character.
std::string fromSystemCodePage(std::string_view bytes);

} // namespace vb
