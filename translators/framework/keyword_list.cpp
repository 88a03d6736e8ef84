/*
 * Keeps keywords in a vector and searches it linearly. Replacing happens in place, so an entry
 * keeps its position, and with it its KEY number in the copied list, until the list is cleared.
 */
#include "keyword_list.h"

#include "bounded_copy.h"

#include <cctype>

namespace framework {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // toupper accepts only unsigned char values or EOF, so a negative char is cast first.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

namespace {

std::string_view cut(std::string_view text) {
    return text.size() < kMaxKeywordBytes ? text : text.substr(0, kMaxKeywordBytes - 1);
}

} // namespace

bool KeywordList::assign(std::string_view name, std::string_view value) {
    if (entries_.size() >= kMaxKeywords)
        return false;
    KeywordEntry* found = nullptr;
    for (KeywordEntry& entry : entries_)
        if (equalsIgnoringCase(entry.Name, name))
            found = &entry;
    // Growing the vector can move its entries, so a pointer from find must not be kept across
    // assign.
    if (found == nullptr)
        found = &entries_.emplace_back();
    found->Name = std::string(cut(name));
    found->Value = std::string(cut(value));
    return true;
}

const KeywordEntry* KeywordList::find(std::string_view name) const {
    for (const KeywordEntry& entry : entries_)
        if (equalsIgnoringCase(entry.Name, name))
            return &entry;
    return nullptr;
}

int32_t KeywordList::copyList(char* buffer, int32_t size) const {
    std::string list;
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Names A and B give KEY1=A and ,KEY2=B, 6 and 7 bytes: a size of 14 holds both, 13 only
        // the first.
        std::string entry =
            (i == 0 ? "KEY" : ",KEY") + std::to_string(i + 1) + "=" + entries_[i].Name;
        // The terminator must fit too: a list never ends inside an entry.
        if (list.size() + entry.size() + 1 > size_t(size > 0 ? size : 0))
            break;
        list += entry;
    }
    datamode::copyBounded(buffer, size, list);
    return 1;
}

} // namespace framework
