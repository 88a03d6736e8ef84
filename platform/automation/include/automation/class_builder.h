// Registers a C++ class of the program as a class of the type library, with
// its members written as lambdas over the C++ object.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "automation/type_library.h"

namespace automation {

// An object for a script, or Nothing for a null pointer.
inline vb::Variant objectOrNothing(std::shared_ptr<vb::Object> o) {
    return o ? vb::Variant(vb::ObjectRef(std::move(o))) : vb::Variant(vb::ObjectRef());
}

template <class T> class ClassBuilder;

// A property without arguments, read by get(object) and assigned by
// let(object, value).
template <class T, class Get, class Let>
void field(ClassBuilder<T>& b, const char* name, Get get, Let let) {
    b.property(
        name, {}, [get](T& o, Arguments&) { return vb::Variant(get(o)); },
        [let](T& o, Arguments& a) {
            let(o, a.assigned());
            return vb::Variant();
        });
}

template <class T> class ClassBuilder {
  public:
    using Body = std::function<Variant(T&, Arguments&)>;

    ClassBuilder(std::string name, std::string description) {
        info_.name = std::move(name);
        info_.description = std::move(description);
    }

    ClassBuilder& creatable() {
        info_.create = [] { return vb::ObjectRef(std::make_shared<T>()); };
        return *this;
    }
    ClassBuilder& method(std::string name, std::vector<Parameter> parameters, Body body) {
        Member m;
        m.name = std::move(name);
        m.parameters = std::move(parameters);
        m.call = wrap(std::move(body));
        info_.members.push_back(std::move(m));
        return *this;
    }
    // A property: get and let (or set for an object property); either may be empty.
    ClassBuilder& property(std::string name, std::vector<Parameter> parameters, Body get,
                           Body let = {}, Body set = {}) {
        Member m;
        m.name = std::move(name);
        m.parameters = std::move(parameters);
        if (get)
            m.get = wrap(std::move(get));
        if (let)
            m.let = wrap(std::move(let));
        if (set)
            m.set = wrap(std::move(set));
        info_.members.push_back(std::move(m));
        return *this;
    }
    // The help string of the member declared last.
    ClassBuilder& help(std::string text) {
        if (info_.members.empty())
            throw std::logic_error("help before any member of " + info_.name);
        info_.members.back().help = std::move(text);
        return *this;
    }
    // The member declared last takes a file or folder name: in its
    // parameter `parameter`, or, with none named, as the value its let
    // assigns. Said here, where the member is declared, so no caller guesses
    // it from a name.
    ClassBuilder& fileName(std::string_view parameter = {}) {
        if (info_.members.empty())
            throw std::logic_error("fileName before any member of " + info_.name);
        Member& m = info_.members.back();
        if (parameter.empty()) {
            if (!m.let)
                throw std::logic_error(m.name + " of " + info_.name + " assigns no value");
            m.assignsFileName = true;
            return *this;
        }
        for (Parameter& p : m.parameters)
            if (sameName(p.name, parameter)) {
                p.fileName = true;
                return *this;
            }
        throw std::logic_error(m.name + " of " + info_.name + " has no parameter " +
                               std::string(parameter));
    }
    ClassBuilder& defaultMember(std::string name) {
        info_.defaultMember = std::move(name);
        return *this;
    }
    ClassBuilder& enumerator(std::function<std::shared_ptr<Enumerator>(T&)> body) {
        info_.enumerate = [body](vb::Object& self) { return body(cast(self)); };
        return *this;
    }
    // A collection's For Each: its members() (shared pointers to script
    // objects) in their order.
    ClassBuilder& enumerateMembers() {
        return enumerator([](T& o) {
            std::vector<Variant> items;
            for (auto& member : o.members())
                items.emplace_back(vb::ObjectRef(member));
            return std::make_shared<ListEnumerator>(std::move(items));
        });
    }
    ClassBuilder& event(std::string name, std::vector<Parameter> parameters) {
        info_.events.push_back({std::move(name), std::move(parameters)});
        return *this;
    }
    void registerIn(TypeLibrary& library) { library.add(std::move(info_)); }

  private:
    static T& cast(vb::Object& self) {
        auto* t = dynamic_cast<T*>(&self);
        if (!t)
            vb::raise(vb::errTypeMismatch);
        return *t;
    }
    static Handler wrap(Body body) {
        return [body = std::move(body)](vb::Object& self, Arguments& args) {
            return body(cast(self), args);
        };
    }
    ClassInfo info_;
};

} // namespace automation
