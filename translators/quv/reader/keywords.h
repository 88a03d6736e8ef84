// Keyword maps: Quv tags stored under the keys the kernel asks for, looked up
// by interned key, and the numbers read from their values.
#pragma once

#include "quv_handle.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quvreader {

struct QuvKeywordValue {
    QuvRef tag;  // the value is stored as data in the tag's group
    QuvRef text; // the value is held in the tag
    std::string ownText;
};

class QuvKeywordMap {
  public:
    // Stores tag under its generic key: the name without "keyword:", or
    // prefix and the whole name. The first value of a key stays.
    void storeTag(std::string_view prefix, quv_handle tag);
    // Stores tag's value (string or group) under key.
    void storeTagUnder(std::string_view key, quv_handle tag);
    void storeText(std::string_view key, std::string text);

    // Copies the value of name (or the list of keys for the two list names)
    // into buffer, NUL-terminated within length bytes; false when the key is
    // missing (buffer untouched).
    bool lookup(const char* name, char* buffer, int32_t length) const;
    // The value of name, read whole (up to limit bytes), or nothing.
    std::optional<std::string> text(const char* name, int32_t limit) const;
    size_t size() const { return entries_.size(); }

  private:
    void store(std::string_view key, QuvKeywordValue value);
    std::string valueText(const QuvKeywordValue& value, size_t limit) const;

    // Ordered by the key's handle: the order means nothing, but is fixed.
    std::map<quv_handle, std::pair<QuvRef, QuvKeywordValue>> entries_;
};

// Numbers from keyword texts, in the C locale; nothing when no number starts
// the text (after blanks).
std::optional<double> parseDouble(std::string_view text, size_t* used = nullptr);
std::optional<int64_t> parseInteger(std::string_view text); // base from the text

} // namespace quvreader
