// Text inside is UTF-8 as far as it is valid: a valid UTF-8 sequence is one
// character, and every other byte (from a file of another program, a binary
// record) is one character of the system code page, Windows-1252, whose
// meaning it has for display and case. Conversions to the code page turn
// characters it lacks into "?".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vb {

// The bytes of the character at byte `at` of `text`: the length of a valid
// UTF-8 sequence (shortest form, no surrogate), else 1.
std::size_t characterLength(std::string_view text, std::size_t at);

// The character a byte of the code page stands for (the five bytes
// Windows-1252 leaves free stand for the control characters of their value,
// so every byte goes there and back).
char32_t fromCodePageByte(unsigned char byte);
// The byte of the code page for a character, or -1 when it has none.
int toCodePageByte(char32_t c);

// Appends a character as UTF-8.
void appendCharacter(std::string& out, char32_t c);
// The character at byte `at`, moving `at` past it.
char32_t decodeCharacter(std::string_view text, std::size_t& at);
// Whether the text holds a byte that is not UTF-8.
bool holdsCodePageBytes(std::string_view text);
// -1, 0 or 1: the texts compared character by character, by code point (a
// byte that is not UTF-8 as its Windows-1252 character, so the ° of a
// Windows-1252 line equals the "°" a script writes).
int compareCharacters(std::string_view a, std::string_view b);

std::string toSystemCodePage(std::string_view utf8);
std::string fromSystemCodePage(std::string_view bytes);

} // namespace vb
