/*
 * Puts the Basic rules of Add on top of the keyed list and exposes the result to scripts by name.
 * The registered handlers unpack the call's arguments and forward to the object, where the list
 * checks positions and keys.
 */
#include "automation/collection.h"

#include "automation/class_builder.h"
#include "vbrt/conversions.h"

namespace automation {

void Collection::Add(const Variant& item, const Variant& key, const Variant& before,
                     const Variant& after) {
    std::optional<std::string> k;
    if (!key.isMissing())
        k = vb::CStr(key);
    std::optional<std::size_t> at;
    if (!before.isMissing() && !after.isMissing())
        vb::raise(vb::errInvalidProcedureCall);
    if (!before.isMissing())
        at = list_.positionOf(before);
    if (!after.isMissing()) {
        // After position n is before n + 1. Behind the last member there is no such position, so
        // at stays empty and the list appends: with three members, after 2 inserts before 3, and
        // after 3 appends.
        std::size_t p = list_.positionOf(after) + 1;
        if (p <= list_.count())
            at = p;
    }
    list_.add(item, k, at);
}

void registerCollection(TypeLibrary& library) {
    ClassBuilder<Collection>("Collection", "An ordered collection of items with optional keys.")
        .creatable()
        .method("Add",
                {{"Item"},
                 {"Key", vb::VarType::Variant, true},
                 {"Before", vb::VarType::Variant, true},
                 {"After", vb::VarType::Variant, true}},
                [](Collection& c, Arguments& a) {
                    // The type library pads omitted optional arguments with the missing marker, so
                    // all four slots exist here.
                    c.Add(a[0], a[1], a[2], a[3]);
                    return Variant();
                })
        .property("Count", {}, [](Collection& c, Arguments&) { return Variant(c.Count()); })
        .property("Item", {{"Index"}}, [](Collection& c, Arguments& a) { return c.Item(a[0]); })
        .method("Remove", {{"Index"}},
                [](Collection& c, Arguments& a) {
                    c.Remove(a[0]);
                    return Variant();
                })
        .defaultMember("Item")
        .enumerator([](Collection& c) { return std::make_shared<ListEnumerator>(c.items()); })
        .registerIn(library);
}

} // namespace automation
