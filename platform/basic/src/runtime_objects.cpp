/*
 * Carries out what a script does with the Err object and with values of user-defined types, both
 * reached by member name through invoke. ErrObject keeps the last error, which set() fills from a
 * vb::Error and clear() empties, while Raise throws a new one. UserTypeValue keeps its fields in
 * the same order as those of its type, so one index serves both lists. Records behave as values:
 * copy() and copiedRecord() call each other to copy nested records and arrays.
 */
#include "runtime_objects.h"

#include "characters.h"

#include "automation/record.h"

#include "basic/errors.h"
#include "vbrt/array.h"
#include "vbrt/conversions.h"

namespace basic {

using automation::InvokeKind;
using automation::sameName;

// When the kind is an assignment, value is read without a test and must not be null. The empty
// name stands for the default member, so Err alone reads the number.
vb::Variant ErrObject::invoke(std::string_view name, InvokeKind kind, std::span<vb::Variant> args,
                              const vb::Variant* value) {
    bool assigning = kind == InvokeKind::PropertyLet || kind == InvokeKind::PropertySet;
    if (name.empty() || sameName(name, "Number")) {
        if (assigning) {
            number = vb::CLng(*value);
            // Setting the number also replaces the description, so a text of one's own has to be
            // set after it. Source and line stay as they were.
            description = errorText(number);
            return {};
        }
        return vb::Variant(number);
    }
    if (sameName(name, "Description")) {
        if (assigning) {
            description = vb::CStr(*value);
            return {};
        }
        return vb::Variant(description);
    }
    if (sameName(name, "Source")) {
        if (assigning) {
            source = vb::CStr(*value);
            return {};
        }
        return vb::Variant(source);
    }
    if (sameName(name, "Clear")) {
        clear();
        return {};
    }
    if (sameName(name, "Raise")) {
        if (args.empty() || args[0].isMissing())
            vb::raise(vb::errArgumentNotOptional);
        int32_t n = vb::CLng(args[0]);
        if (n == 0) // no error to raise: the call itself is wrong
            vb::raise(vb::errInvalidProcedureCall);
        std::string src =
            args.size() > 1 && !args[1].isMissing() ? vb::CStr(args[1]) : "Tazmero Basic";
        std::string text =
            args.size() > 2 && !args[2].isMissing() ? vb::CStr(args[2]) : errorText(n);
        // The object's own fields are not changed here; set() is what copies an error into them.
        throw vb::Error(n, src, text);
    }
    vb::raise(vb::errNoSuchMember);
}

// The order is that of the positions Raise reads: 0 the number, 1 the source, 2 the description.
std::vector<std::string> ErrObject::parameterNames(std::string_view member, InvokeKind) const {
    if (sameName(member, "Raise"))
        return {"Number", "Source", "Description", "HelpFile", "HelpContext"};
    return {};
}

void ErrObject::set(const vb::Error& error, int errorLine) {
    number = error.number();
    description = error.description();
    source = error.source();
    line = errorLine;
}

void ErrObject::clear() {
    number = 0;
    description.clear();
    source.clear();
    line = 0;
}

// Gives the stored field itself, so writing through the pointer skips the conversion and length
// fitting that invoke does. Null means there is no such field; info may be null when the caller
// does not need it.
vb::Variant* UserTypeValue::field(std::string_view name, const TypeField** info) {
    for (std::size_t i = 0; i < type_->fields.size(); ++i) {
        if (!sameName(type_->fields[i].name, name))
            continue;
        if (info)
            *info = &type_->fields[i];
        return &fields_[i];
    }
    return nullptr;
}

vb::Variant UserTypeValue::invoke(std::string_view name, InvokeKind kind,
                                  std::span<vb::Variant> args, const vb::Variant* value) {
    for (std::size_t i = 0; i < type_->fields.size(); ++i) {
        if (!sameName(type_->fields[i].name, name))
            continue;
        vb::Variant& field = fields_[i];
        const TypeField& info = type_->fields[i];
        // Arguments are array indexes; with none, the whole field is meant.
        std::vector<int32_t> at;
        for (auto& a : args)
            at.push_back(vb::CLng(a));
        if (kind == InvokeKind::PropertyLet || kind == InvokeKind::PropertySet) {
            if (!at.empty()) {
                // Set keeps the reference to an ordinary object, but a value of a user-defined
                // type is copied even then, so that two variables never share one record.
                field.array().set(at, kind == InvokeKind::PropertySet && !asUserType(*value)
                                          ? *value
                                          : copiedRecord(*value));
            } else if (info.type == vb::VarType::Variant || info.type == vb::VarType::Object ||
                       info.isArray) {
                field = kind == InvokeKind::PropertySet && !asUserType(*value)
                            ? *value
                            : copiedRecord(*value);
            } else {
                field = vb::convertTo(*value, info.type);
                if (info.fixedLength)
                    fitFixedLength(field.get<std::string>(), std::size_t(info.fixedLength));
            }
            return {};
        }
        if (!at.empty())
            return field.array().get(at);
        return field;
    }
    vb::raise(vb::errNoSuchMember);
}

// Counts characters, not bytes, and cuts at a character's edge. "abc" to length 5 keeps all 3 and
// gains 2 spaces; "abcdef" to 4 becomes "abcd" with none added.
void fitFixedLength(std::string& text, std::size_t length) {
    std::size_t cut = characters::offsetOf(text, length);
    std::size_t have = characters::count(std::string_view(text).substr(0, cut));
    text.resize(cut);
    text.append(length - have, ' ');
}

std::shared_ptr<UserTypeValue> UserTypeValue::copy() const {
    std::vector<vb::Variant> fields = fields_;
    // Plain values are already separate after the vector is copied; objects and arrays need copies
    // of their own.
    for (auto& f : fields)
        if (f.isObject() || f.isArray())
            f = copiedRecord(std::move(f));
    return std::make_shared<UserTypeValue>(*type_, std::move(fields));
}

vb::Variant copiedRecord(vb::Variant v) {
    if (v.isArray()) {
        vb::Array& a = v.array();
        // Elements of other types cannot hold records, so such an array needs no walk.
        if (a.elementType() != vb::VarType::Variant && a.elementType() != vb::VarType::Object)
            return v;
        // Elements never read are made afresh in the copy.
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a.holds(i))
                if (vb::Variant e = a.at(i); e.isObject() || e.isArray())
                    a.setAt(i, copiedRecord(std::move(e)));
        return v;
    }
    if (auto udt = asUserType(v))
        return vb::Variant(udt->copy());
    // A host record is copied like a user-defined type. Any other object is returned as it is, so
    // both sides go on using the same one.
    if (v.isObject())
        if (auto record = std::dynamic_pointer_cast<automation::Record>(v.object()))
            return vb::Variant(record->copy());
    return v;
}

} // namespace basic
