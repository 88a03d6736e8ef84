// Name/value keywords of a file or of a channel, in storage order, names
// compared without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

constexpr size_t kMaxKeywords = 1000;
// Bytes of a name or a value, its terminator included.
constexpr size_t kMaxKeywordBytes = 60000;

bool equalsIgnoringCase(std::string_view a, std::string_view b);

struct KeywordEntry {
    std::string Name;
    std::string Value;
};

class KeywordList {
  public:
    // Stores or replaces (the last entry of that name); false when the list is
    // full, also for a name already there.
    bool assign(std::string_view name, std::string_view value);
    // The first entry of that name, or null.
    const KeywordEntry* find(std::string_view name) const;
    const std::vector<KeywordEntry>& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

    // The list text "KEY1=Name,KEY2=Name...", ending early at a whole entry so
    // that it fits in size bytes with its terminator. Answers 1.
    int32_t copyList(char* buffer, int32_t size) const;

  private:
    std::vector<KeywordEntry> entries_;
};

} // namespace framework
