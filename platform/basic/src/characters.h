// The language counts characters: a String holds them as UTF-8, a marked
// character (a byte read from outside that is no UTF-8, vbrt/code_page.h)
// as three bytes, and it reads, compares and changes case as its code page
// character. These helpers walk the bytes, and slicing never cuts a
// character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "vbrt/variant.h"

namespace basic::characters {

std::size_t count(std::string_view text);
// The byte offset where character `index` (0-based) starts; text.size()
// when the text has fewer characters.
std::size_t offsetOf(std::string_view text, std::size_t index);
// offsetOf and the characters before it (the whole count for npos).
std::pair<std::size_t, std::size_t> offsetAndCount(std::string_view text, std::size_t index);
// Whether a character starts at byte `at` (or `at` is the end).
bool isBoundary(std::string_view text, std::size_t at);
// The bytes of the character at byte `at`.
std::size_t length(std::string_view text, std::size_t at);
// Up to `length` characters from character `first` (0-based).
std::string_view slice(std::string_view text, std::size_t first,
                       std::size_t length = std::string_view::npos);
// The last `length` characters.
std::string_view lastCharacters(std::string_view text, std::size_t length);
// A text and where its characters start. Made of a String a Variant holds,
// it keeps the index of its characters beside it (vb::TextIndex), built once
// and kept up to date as the text grows or a Mid statement changes it, so
// Len, Mid and the others cost the same for the millionth character as for
// the first; any other text is walked.
class Positions {
  public:
    explicit Positions(std::string_view text) : text_(text) {}
    // The String `holder` holds (it must hold one).
    explicit Positions(const vb::Variant* holder);
    std::string_view text() const { return text_; }
    std::size_t count() const;
    // The byte where character `index` (0-based) starts; text().size() past
    // the last.
    std::size_t offsetOf(std::size_t index) const;
    // Whether a marked character may be among them (false: surely none).
    bool mayHoldMarked() const;
    // The characters before byte `at` (a character's start or the end).
    std::size_t charactersBefore(std::size_t at) const;
    // Up to `length` characters from character `first` (0-based).
    std::string_view slice(std::size_t first, std::size_t length = std::string_view::npos) const;

  private:
    const vb::TextIndex& index() const;
    std::string_view text_;
    const vb::Variant* holder_ = nullptr;
    mutable const vb::TextIndex* index_ = nullptr;
};

// After characters [first, first + count) of `holder`'s String were replaced
// in place by as many others, `oldBytes` bytes by `newBytes`: its index
// brought up to date (or dropped, to be built again when next used).
void replacedInPlace(const vb::Variant& holder, std::size_t first, std::size_t count,
                     std::size_t oldBytes, std::size_t newBytes);

// The character at `at` (a byte offset), moving `at` past it; a marked
// character reads as its Windows-1252 character.
char32_t decode(std::string_view text, std::size_t& at);
void append(std::string& out, char32_t c);

// Each character in the other case; a marked one stays marked, as the byte
// of its code page character in that case when the code page has it.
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
