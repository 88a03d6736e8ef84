// A String is a sequence of characters, held as UTF-8. A byte read from
// outside that is no part of a character there (a byte statement's bytes
// past ASCII, a Windows-1252 byte in a line of another program's text file,
// a name on the disk) is one "marked" character: it is held as the code
// point U+DC00 plus the byte (ED B2 80 to ED B3 BF, which no valid UTF-8
// holds), counts as one character, reads and compares as the character the
// system code page (Windows-1252) gives that byte, and goes back out as the
// byte itself. A stray byte that is no UTF-8 found in a text anyway counts as
// marked too. The other surrogates are halves of pairs ChrW made, held alone
// until their other half joins them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vb {

// The bytes of the character at byte `at` of `text`: the length of a valid
// UTF-8 sequence (shortest form) or 3 for a surrogate (a marked character or
// half a pair), else 1 (a stray byte, marked).
std::size_t characterLength(std::string_view text, std::size_t at);
// As characterLength, for bytes from outside: a surrogate there is no
// character but three stray bytes (1).
std::size_t validLength(std::string_view bytes, std::size_t at);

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
// Where half a pair ends a text at byte `at` and its other half follows
// (the two ChrW(&HD83D) & ChrW(&HDE00) give): the one character they make.
void joinPair(std::string& text, std::size_t at);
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
// the program's objects): a marked character (or a stray byte) as its code
// page character, half a surrogate pair alone as U+FFFD.
std::string withCodePageCharacters(std::string_view text);

// Each character as its byte of the code page (a marked one as its own
// byte); one the code page lacks as its UTF-8, or as "?" where a character
// must take one byte.
std::string toSystemCodePage(std::string_view text, bool lackingAsUtf8 = true);
// Each byte as the code page's character.
std::string fromSystemCodePage(std::string_view bytes);

} // namespace vb
