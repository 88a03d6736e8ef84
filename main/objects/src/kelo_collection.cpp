/*
 * Keeps a list of wrapper objects in step with an object list property held by the kernel. Init
 * binds the two and builds one wrapper for each kernel element; from then on each change is made
 * on both sides. Wrapper positions count from 1 and kernel elements from 0, so the code shifts by
 * one whenever it crosses over. Once stored, an element belongs to the kernel's list, and its
 * wrapper only borrows the handle.
 */
#include "objects/kelo_collection.h"

#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "vbrt/conversions.h"

namespace objects {

using namespace modKELOapi;

void keloCollection::Init(std::shared_ptr<keloObject> obj, const std::string& colprop) {
    members_.clear();
    bound_ = std::move(obj);
    handle_ = bound_ ? bound_->Handle() : 0;
    listProperty_ = colprop;
    // Without an object the collection stays empty with handle 0.
    if (!bound_)
        return;
    int32_t n = bound_->size(colprop, -1);
    for (int32_t i = 1; i <= n; ++i) {
        auto item = std::make_shared<keloObject>();
        vb::Variant element = bound_->value(colprop, i - 1);
        // An element that yields no usable number still gets a wrapper, with handle 0, so that
        // later positions keep matching the kernel's.
        item->setHandle(element.isNumber() && !vb::isNoValueMarker(element)
                            ? KeloHandle(vb::CLng(element))
                            : 0);
        members_.add(item);
    }
}

std::shared_ptr<keloObject> keloCollection::Item(const vb::Variant& indexKey) const {
    return members_.at(members_.positionOf(indexKey));
}

// Puts the item's object into the slot, deletes the item's own handle and then borrows the one the
// slot gives. The order matters: the slot must be filled before the delete, and without the last
// step the wrapper would stay marked as deleted and raise an error on its next use.
void keloCollection::storeAt(keloObject& item, int32_t element) {
    keloObjectSetObject(handle_, listProperty_.c_str(), nullptr, element, item.Handle());
    item.Delete();
    item.setHandle(GetPropObject(handle_, listProperty_, "", element, 0));
}

// A wrapper passed in becomes the member itself, and its handle changes to the slot's. Any other
// value is read as a class name to create.
void keloCollection::Add(const vb::Variant& source) {
    int32_t n = Count();
    std::shared_ptr<keloObject> item;
    if (source.isObject()) {
        item = std::dynamic_pointer_cast<keloObject>(source.object());
        if (!item)
            vb::raise(vb::errTypeMismatch);
    } else {
        item = std::make_shared<keloObject>();
        // A class the kernel does not know adds nothing rather than an empty element.
        if (!item->Create(vb::CStr(source)))
            return;
    }
    // The old count is the index of the new element: with three members, n is 3, the fourth slot
    // counted from 0.
    storeAt(*item, n);
    members_.add(item);
}

void keloCollection::AddClone(KeloHandle handle) {
    int32_t n = Count();
    auto item = std::make_shared<keloObject>();
    KeloHandle copy = keloObjectClone(context().root, handle);
    if (copy == 0)
        return;
    // The wrapper owns the copy until storeAt hands it to the list.
    item->adoptOwned(copy);
    storeAt(*item, n);
    members_.add(item);
}

void keloCollection::InsertAt(std::shared_ptr<keloObject> item, int32_t position) {
    if (position < 1 || position > Count() + 1)
        vb::raise(vb::errSubscriptOutOfRange);
    // Opens a gap before storing. Inserting at 2 among three members expands at kernel element 1
    // and stores there, moving the old second member to third.
    keloObjectExpandCollection(handle_, listProperty_.c_str(), nullptr, position - 1);
    storeAt(*item, position - 1);
    // The end position has no member to insert before, so it is a plain append.
    if (position == Count() + 1)
        members_.add(item);
    else
        members_.add(item, std::nullopt, std::size_t(position));
}

void keloCollection::Remove(const vb::Variant& indexKey) {
    // The position is worked out before the member goes, because the kernel call afterwards still
    // needs it.
    std::size_t position = members_.positionOf(indexKey);
    members_.remove(position);
    keloObjectCollapseCollection(handle_, listProperty_.c_str(), nullptr, int32_t(position) - 1);
}

void keloCollection::Clear() {
    // Going from last to first keeps the remaining positions valid.
    for (int32_t i = Count(); i >= 1; --i)
        Remove(i);
}

// Swaps a member with its neighbour. With three members, Move(1, 1) swaps kernel elements 0 and 1,
// while Move(3, 1) has no neighbour and does nothing.
void keloCollection::Move(int32_t index, int32_t direction) {
    int32_t n = Count();
    if (n < 2 || index < 1 || index > n || (direction != -1 && direction != 1))
        return;
    int32_t other = index + direction;
    if (other < 1 || other > n)
        return;
    // Swap the two Kelo elements through references of our own, so that
    // neither object dies while it is out of its slot.
    const char* list = listProperty_.c_str();
    KeloHandle a = keloKeepReference(GetPropObject(handle_, listProperty_, "", index - 1, 0));
    KeloHandle b = keloKeepReference(GetPropObject(handle_, listProperty_, "", other - 1, 0));
    // If only one reference was obtained it is given back here, so leaving early does not leak it.
    if (a == 0 || b == 0) {
        if (a)
            keloTossReference(a);
        if (b)
            keloTossReference(b);
        return;
    }
    keloObjectSetObject(handle_, list, nullptr, index - 1, b);
    keloObjectSetObject(handle_, list, nullptr, other - 1, a);
    keloTossReference(a);
    keloTossReference(b);
    members_.swap(std::size_t(index), std::size_t(other));
    // A borrowed handle names a slot: each wrapper takes the slot it now stands for.
    members_.at(std::size_t(index))
        ->setHandle(GetPropObject(handle_, listProperty_, "", index - 1, 0));
    members_.at(std::size_t(other))
        ->setHandle(GetPropObject(handle_, listProperty_, "", other - 1, 0));
}

} // namespace objects
