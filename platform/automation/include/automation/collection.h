// The run time's Collection: Add(item, key, before, after), Count, Item (the
// default member), Remove and enumeration, registered as "Collection".
#pragma once

#include "automation/keyed_list.h"
#include "automation/type_library.h"

namespace automation {

class Collection : public vb::Object {
  public:
    std::string className() const override { return "Collection"; }
    void Add(const Variant& item, const Variant& key = Variant::missing(),
             const Variant& before = Variant::missing(), const Variant& after = Variant::missing());
    int32_t Count() const { return int32_t(list_.count()); }
    Variant Item(const Variant& indexKey) const { return list_.at(list_.positionOf(indexKey)); }
    void Remove(const Variant& indexKey) { list_.remove(list_.positionOf(indexKey)); }
    std::vector<Variant> items() const { return list_.items(); }

  private:
    KeyedList<Variant> list_;
};

// Registers "Collection" in the library.
void registerCollection(TypeLibrary& library);

} // namespace automation
