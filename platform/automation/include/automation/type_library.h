// The type library of the main program: every public class with its members
// and events, the enums and the records, and the late-bound call by name that
// the Basic interpreter uses. Names compare without regard to case, as Basic
// names do.
//
// Calling convention: invoke(object, name, kind, arguments[, value]).
//  - arguments are the caller's Variants; a by-reference parameter's handler
//    writes into its slot, so the caller passes its variable and sees the change
//    (for a by-value parameter the caller passes a copy).
//  - a missing optional argument is Variant::missing() (the Error subtype with
//    0x80020004); trailing ones may be left out.
//  - kind PropertyLet and PropertySet pass the assigned value separately.
//  - the empty name calls the class's default member.
//  - enumerate(object) runs the class's enumerator (For Each).
// Failures are vb::Error exceptions with number, source and description.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "automation/arguments.h"
#include "vbrt/variant.h"

namespace automation {

using vb::Variant;

enum class InvokeKind { Method, PropertyGet, PropertyLet, PropertySet };

// The error numbers of the late-bound call itself.
inline constexpr int32_t errCannotCreateObject = 429;
// vbObjectError: the base of the numbers classes raise for their own errors.
inline constexpr int32_t objectErrorBase = int32_t(0x80040000u);

struct Parameter {
    std::string name;
    vb::VarType type = vb::VarType::Variant;
    bool optional = false;
    bool byRef = false;
    // Takes a file or folder name: a script hands it the name's bytes, so a
    // name in any encoding the disk holds finds its own file.
    bool fileName = false;
};

using Handler = std::function<Variant(vb::Object& self, Arguments& args)>;

struct Member {
    std::string name;
    std::vector<Parameter> parameters;       // the assigned value of a let or set is not one
    vb::VarType type = vb::VarType::Variant; // result or property type
    Handler call, get, let, set;             // a method has call; a property get and/or let/set
    std::string help;                        // the type library's help string; may be empty
    bool assignsFileName = false;            // the value a let assigns is a file or folder name
    bool isProperty() const { return bool(get) || bool(let) || bool(set); }
    // Whether any parameter or the assigned value takes a file or folder name.
    bool takesFileName() const;
};

struct EventInfo {
    std::string name;
    std::vector<Parameter> parameters;
};

class Enumerator : public vb::Object {
  public:
    // The next member; false at the end.
    virtual bool next(Variant& item) = 0;
    std::string className() const override { return "Enumerator"; }
};

// An enumerator over a snapshot of items, as For Each over a collection sees it.
class ListEnumerator : public Enumerator {
  public:
    explicit ListEnumerator(std::vector<Variant> items) : items_(std::move(items)) {}
    bool next(Variant& item) override;

  private:
    std::vector<Variant> items_;
    std::size_t at_ = 0;
};

struct ClassInfo {
    std::string name;
    std::string description; // the help string of the class and its interface
    std::vector<Member> members;
    std::vector<EventInfo> events;
    std::string defaultMember;
    std::function<std::shared_ptr<Enumerator>(vb::Object&)> enumerate;
    std::function<vb::ObjectRef()> create; // empty: not creatable by scripts

    const Member* find(std::string_view member) const;
};

struct EnumInfo {
    std::string name; // tz... for the program's own
    std::vector<std::pair<std::string, int32_t>> values;
};

struct RecordInfo {
    std::string name;
    std::vector<Parameter> fields; // a field's type gives its initial value
};

class TypeLibrary {
  public:
    void add(ClassInfo info);
    void add(EnumInfo info);
    void add(RecordInfo info);

    const ClassInfo* findClass(std::string_view name) const;
    const EnumInfo* findEnum(std::string_view name) const;
    const RecordInfo* findRecord(std::string_view name) const;
    std::vector<std::string> classNames() const; // in the order of their folded names
    std::vector<std::string> enumNames() const;

    // A value of any enum by its name (the constant scripts write).
    std::optional<int32_t> constant(std::string_view name) const;

    // New instance of a creatable class; 429 otherwise.
    vb::ObjectRef create(std::string_view className) const;
    // New record with every field at its type's zero value.
    vb::ObjectRef newRecord(std::string_view recordName) const;

    Variant invoke(vb::Object& object, std::string_view member, InvokeKind kind,
                   std::span<Variant> arguments, const Variant* value = nullptr) const;
    Variant invoke(const Variant& object, std::string_view member, InvokeKind kind,
                   std::span<Variant> arguments, const Variant* value = nullptr) const;
    std::shared_ptr<Enumerator> enumerate(vb::Object& object) const;

  private:
    const ClassInfo& classOf(vb::Object& object) const;
    std::map<std::string, ClassInfo> classes_; // by lower-case name
    std::map<std::string, EnumInfo> enums_;
    std::map<std::string, RecordInfo> records_;
};

// The program's one type library; every public class registers here.
TypeLibrary& typeLibrary();

// Raises an automation error.
[[noreturn]] void raiseError(int32_t number, std::string source, std::string description);

// Lower-case ASCII copy, for the case-blind comparisons of Basic names.
std::string foldCase(std::string_view text);
bool sameName(std::string_view a, std::string_view b);

} // namespace automation
