// Texts are kept as UTF-8; the language counts characters. These helpers
// walk the bytes: a character starts at every byte that is not a UTF-8
// continuation byte (10xxxxxx), so a byte that is not UTF-8 (Latin-1 from
// a file) counts as one character and slicing never cuts a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace basic::characters {

std::size_t count(std::string_view text);
// The byte offset where character `index` (0-based) starts; text.size()
// when the text has fewer characters.
std::size_t offsetOf(std::string_view text, std::size_t index);
// Up to `length` characters from character `first` (0-based).
std::string_view slice(std::string_view text, std::size_t first,
                       std::size_t length = std::string_view::npos);
// The last `length` characters.
std::string_view lastCharacters(std::string_view text, std::size_t length);
// The character at `at` (a byte offset), moving `at` past it; a byte that
// is not UTF-8 reads as the Latin-1 character of that value.
char32_t decode(std::string_view text, std::size_t& at);
void append(std::string& out, char32_t c);

std::string upper(std::string_view text);
std::string lower(std::string_view text);
// Case and accents set aside, for Option Compare Text: -1, 0 or 1. Letters
// sort as the alphabet has them (a = A < à = À < b), texts that differ only
// in accents by their characters, then those differing only in case equal.
int compareText(std::string_view a, std::string_view b);
// One character as Option Compare Text matches it (case folded).
char32_t fold(char32_t c);
// The letter without its accents, folded: the alphabet's order of a character.
char32_t baseLetter(char32_t c);

} // namespace basic::characters
