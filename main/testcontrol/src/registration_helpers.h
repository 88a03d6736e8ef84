// Shorthands for the test-control classes' type-library members: a plain
// field as a property, a method without result, and the object results.
#pragma once

#include <memory>
#include <string>

#include "automation/class_builder.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace testcontrol::registration {

using automation::Arguments;
using automation::ClassBuilder;
using automation::Parameter;
using vb::Variant;
using vb::VarType;

inline const Variant none;

template <class V> V convert(const Variant& v) {
    if constexpr (std::is_same_v<V, std::string>)
        return vb::CStr(v);
    else if constexpr (std::is_same_v<V, bool>)
        return vb::CBool(v);
    else if constexpr (std::is_same_v<V, int16_t>)
        return vb::CInt(v);
    else if constexpr (std::is_same_v<V, int32_t>)
        return vb::CLng(v);
    else if constexpr (std::is_same_v<V, float>)
        return vb::CSng(v);
    else
        return vb::CDbl(v);
}

// A public field read and written as a property.
template <class T, class V> void field(ClassBuilder<T>& b, const char* name, V T::*member) {
    b.property(
        name, {}, [member](T& o, Arguments&) { return Variant(o.*member); },
        [member](T& o, Arguments& a) {
            o.*member = convert<V>(a.assigned());
            return none;
        });
}

template <class P> Variant object(const std::shared_ptr<P>& p) {
    return p ? Variant(vb::ObjectRef(p)) : Variant(vb::ObjectRef());
}

// A 1-based position argument; the collections of this module carry no keys.
inline int32_t position(Arguments& a, std::size_t i) {
    if (a[i].isString())
        vb::raise(vb::errInvalidProcedureCall);
    return a.asLong(i);
}

template <class P> P& required(Arguments& a, std::size_t i) {
    auto p = a.asObject<P>(i);
    if (!p)
        vb::raise(vb::errObjectRequired);
    return *p;
}

// Count, Item (the default member), Remove, Clear and For Each of a
// collection whose members are addressed by 1-based position only.
template <class T> void positionalCollection(ClassBuilder<T>& b) {
    b.method("Count", {}, [](T& o, Arguments&) { return Variant(o.Count()); })
        .method("Item", {{"IndexKey"}},
                [](T& o, Arguments& a) { return object(o.Item(position(a, 0))); })
        .method("Remove", {{"IndexKey"}},
                [](T& o, Arguments& a) {
                    o.Remove(position(a, 0));
                    return none;
                })
        .method("Clear", {},
                [](T& o, Arguments&) {
                    o.Clear();
                    return none;
                })
        .defaultMember("Item")
        .enumerator([](T& o) {
            std::vector<Variant> members;
            for (const auto& m : o.items())
                members.push_back(object(m));
            return std::make_shared<automation::ListEnumerator>(std::move(members));
        });
}

// TestStart(RunDesc, RunNum): RunNum is passed by reference.
template <class T> void testStartMethod(ClassBuilder<T>& b) {
    b.method("TestStart",
             {{"RunDesc", VarType::String}, Parameter{"RunNum", VarType::Integer, false, true}},
             [](T& o, Arguments& a) {
                 int16_t run = a.asInteger(1);
                 std::string reply = o.TestStart(a.asString(0), run);
                 a[1] = Variant(run);
                 return Variant(reply);
             });
}

} // namespace testcontrol::registration
