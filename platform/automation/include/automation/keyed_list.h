// The member list of the program's collections: positions 1..Count, an
// optional key per member (compared without regard to case, as the run
// time's Collection does). A bad position raises Subscript out of range; a
// key no member has raises Invalid procedure call or argument.
#pragma once

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "automation/type_library.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace automation {

inline constexpr int32_t errDuplicateKey = 457;

template <class T> class KeyedList {
  public:
    std::size_t count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    // Adds at the end (or before position `before`, 1-based).
    void add(T item, std::optional<std::string> key = std::nullopt,
             std::optional<std::size_t> before = std::nullopt) {
        if (key && keys_.count(folded(*key)))
            vb::raise(errDuplicateKey);
        std::size_t at = before ? checkedPosition(int64_t(*before)) - 1 : items_.size();
        if (key)
            keys_.insert(folded(*key));
        items_.insert(items_.begin() + std::ptrdiff_t(at), Entry{std::move(item), std::move(key)});
    }
    T& at(std::size_t position) { return items_[checkedPosition(int64_t(position)) - 1].item; }
    const T& at(std::size_t position) const {
        return items_[checkedPosition(int64_t(position)) - 1].item;
    }
    // Position of an IndexKey argument: a text is a key, anything else a position.
    std::size_t positionOf(const vb::Variant& indexKey) const {
        if (indexKey.isString()) {
            auto p = find(indexKey.get<std::string>());
            if (!p)
                vb::raise(vb::errInvalidProcedureCall);
            return *p;
        }
        return checkedPosition(int64_t(vb::CLng(indexKey)));
    }
    std::optional<std::size_t> find(std::string_view key) const {
        if (!keys_.count(folded(key)))
            return std::nullopt;
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].key && sameName(*items_[i].key, key))
                return i + 1;
        return std::nullopt;
    }
    void remove(std::size_t position) {
        auto entry = items_.begin() + std::ptrdiff_t(checkedPosition(int64_t(position)) - 1);
        if (entry->key)
            keys_.erase(folded(*entry->key));
        items_.erase(entry);
    }
    void swap(std::size_t a, std::size_t b) {
        std::swap(items_[checkedPosition(int64_t(a)) - 1], items_[checkedPosition(int64_t(b)) - 1]);
    }
    void clear() {
        items_.clear();
        keys_.clear();
    }
    std::vector<T> items() const {
        std::vector<T> out;
        for (const auto& e : items_)
            out.push_back(e.item);
        return out;
    }

  private:
    std::size_t checkedPosition(int64_t position) const {
        if (position < 1 || position > int64_t(items_.size()))
            vb::raise(vb::errSubscriptOutOfRange);
        return std::size_t(position);
    }
    // Keys compare as sameName does: ASCII letters without regard to case.
    static std::string folded(std::string_view key) {
        std::string out(key);
        for (char& c : out)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return out;
    }
    struct Entry {
        T item;
        std::optional<std::string> key;
    };
    std::vector<Entry> items_;
    // The keys held, folded: a new key is checked against them at once, so
    // filling a collection of n keyed members takes time in proportion to n.
    std::unordered_set<std::string> keys_;
};

} // namespace automation
