// keloCollection: one list property of a Kelo object as an ordered collection
// of keloObject wrappers; member i wraps element i-1 of the list, and every
// change (Add, AddClone, InsertAt, Remove, Clear, Move) changes both alike.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "automation/keyed_list.h"
#include "objects/kelo_object.h"

namespace objects {

class keloCollection : public vb::Object {
  public:
    std::string className() const override { return "keloCollection"; }

    void Clear();
    int32_t Count() const { return int32_t(members_.count()); }
    // 1-based; Subscript out of range outside 1..Count (keys: Invalid procedure call).
    std::shared_ptr<keloObject> Item(const vb::Variant& indexKey) const;
    void Remove(const vb::Variant& indexKey);
    // One place up (-1) or down (+1), the Kelo elements with their wrappers.
    void Move(int32_t index, int32_t direction);
    KeloHandle Handle() const { return handle_; }
    void Init(std::shared_ptr<keloObject> obj, const std::string& colprop);
    // A keloObject (its owned handle goes to the list) or a class name to create.
    void Add(const vb::Variant& source);
    std::vector<std::shared_ptr<keloObject>> members() const { return members_.items(); }

    void AddClone(KeloHandle handle);
    void InsertAt(std::shared_ptr<keloObject> item, int32_t position);

  private:
    // Stores an owned handle in element n, drops it and wraps the stored one.
    void storeAt(keloObject& item, int32_t element);

    automation::KeyedList<std::shared_ptr<keloObject>> members_;
    std::shared_ptr<keloObject> bound_;
    KeloHandle handle_ = 0;
    std::string listProperty_;
};

} // namespace objects
