// The members TextWin and Table share in the type library (the caption and
// the window's grid and geometry), and those TextWinsCollection and
// TablesCollection share (Active, Clear, Count, Item, Remove, enumerator).
#pragma once

#include "automation/class_builder.h"
#include "plots/grid_windows.h"

namespace plots {

using automation::objectOrNothing;

// T needs each member named here with a fitting signature, as the calls are bound when the
// template is instantiated: a class that lacks one fails to compile. Members without a result hand
// back an empty Variant, since the callbacks must return one.
template <class T> void addGridWindowOwnerMembers(automation::ClassBuilder<T>& b) {
    using automation::Arguments;
    using vb::Variant;
    using vb::VarType;
    // The first callback reads and the second writes. Arguments 0 and 1 are the row and the column
    // in both, and the new value arrives apart from them through assigned().
    b.property(
        "TextMatrix", {{"Row", VarType::Long}, {"Col", VarType::Long}},
        [](T& o, Arguments& a) { return Variant(o.TextMatrix(a.asLong(0), a.asLong(1))); },
        [](T& o, Arguments& a) {
            o.setTextMatrix(a.asLong(0), a.asLong(1), vb::CStr(a.assigned()));
            return Variant();
        });
    b.method("Selected", {}, [](T& o, Arguments&) { return Variant(o.Selected()); });
    using Operation = void (T::*)();
    // The loop copies f into each callback, because this array is gone once the function returns
    // while the callbacks run later.
    const std::pair<const char*, Operation> operations[] = {
        {"CopyCells", &T::CopyCells}, {"SelectAll", &T::SelectAll}, {"PrintGrid", &T::PrintGrid}};
    for (const auto& [name, f] : operations)
        b.method(name, {}, [f = f](T& o, Arguments&) {
            (o.*f)();
            return Variant();
        });
    using Geometry = int32_t (T::*)() const;
    // Only a read callback is given for these, unlike Visible and Caption below.
    const std::pair<const char*, Geometry> geometry[] = {
        {"Left", &T::Left}, {"Width", &T::Width}, {"Top", &T::Top}, {"Height", &T::Height}};
    for (const auto& [name, f] : geometry)
        b.property(name, {}, [f = f](T& o, Arguments&) { return Variant((o.*f)()); });
    b.property(
        "Visible", {}, [](T& o, Arguments&) { return Variant(o.Visible()); },
        [](T& o, Arguments& a) {
            o.setVisible(vb::CBool(a.assigned()));
            return Variant();
        });
    b.property(
        "Caption", {}, [](T& o, Arguments&) { return Variant(o.Caption()); },
        [](T& o, Arguments& a) {
            o.setCaption(vb::CStr(a.assigned()));
            return Variant();
        });
}

// Item cannot be deduced from the builder, so the caller has to name both the collection and its
// element type.
template <class Collection, class Item>
void addGridWindowCollectionMembers(automation::ClassBuilder<Collection>& b) {
    using automation::Arguments;
    using vb::Variant;
    using T = Collection;
    b.property(
        "Active", {}, [](T& o, Arguments&) { return objectOrNothing(o.Active); }, {},
        [](T& o, Arguments& a) {
            // A plain value or an object of another class leaves Active null: the cast yields null
            // when the types do not match.
            o.Active = a.assigned().isObject()
                           ? std::dynamic_pointer_cast<Item>(a.assigned().object())
                           : nullptr;
            return Variant();
        });
    b.method("Clear", {}, [](T& o, Arguments&) {
        o.Clear();
        return Variant();
    });
    b.property("Count", {}, [](T& o, Arguments&) { return Variant(o.Count()); });
    b.method("Item", {{"IndexKey", vb::VarType::Variant}},
             [](T& o, Arguments& a) { return objectOrNothing(o.Item(a[0])); });
    b.method("Remove", {{"IndexKey", vb::VarType::Variant}}, [](T& o, Arguments& a) {
        o.Remove(a[0]);
        return Variant();
    });
    b.enumerateMembers();
}

} // namespace plots
