/*
 * Keeps classes, enums and records in three maps under folded names and carries out late-bound
 * calls on them. A call goes from the object's className to its ClassInfo, on to the member and
 * the handler that fits the kind, and reaches that handler after the argument checks and padding.
 * Records leave this path early, since their fields are read and written directly. A class must be
 * registered before its objects are called, or the call raises an error.
 */
#include "automation/type_library.h"

#include <algorithm>
#include <cctype>

#include "automation/collection.h"
#include "automation/record.h"
#include "vbrt/array.h"

namespace automation {

std::string foldCase(std::string_view text) {
    std::string out(text);
    // The cast matters: tolower is undefined for negative values other than EOF, which bytes above
    // 127 become where char is signed.
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void raiseError(int32_t number, std::string source, std::string description) {
    throw vb::Error(number, std::move(source), std::move(description));
}

// At the end item is left untouched and at_ does not advance, so further calls keep returning
// false.
bool ListEnumerator::next(Variant& item) {
    if (at_ >= items_.size())
        return false;
    item = items_[at_++];
    return true;
}

bool Member::takesFileName() const {
    return assignsFileName || std::any_of(parameters.begin(), parameters.end(),
                                          [](const Parameter& p) { return p.fileName; });
}

const Member* ClassInfo::find(std::string_view member) const {
    for (const Member& m : members)
        if (sameName(m.name, member))
            return &m;
    return nullptr;
}

void TypeLibrary::add(ClassInfo info) {
    // The key is made first because the next line moves info away. A second class whose name
    // differs only in case replaces the first.
    std::string key = foldCase(info.name);
    classes_[key] = std::move(info);
}
void TypeLibrary::add(EnumInfo info) {
    std::string key = foldCase(info.name);
    enums_[key] = std::move(info);
}
void TypeLibrary::add(RecordInfo info) {
    std::string key = foldCase(info.name);
    records_[key] = std::move(info);
}

// The pointer stays usable while other classes are added, since map entries do not move; null
// means no such class.
const ClassInfo* TypeLibrary::findClass(std::string_view name) const {
    auto it = classes_.find(foldCase(name));
    return it == classes_.end() ? nullptr : &it->second;
}
const EnumInfo* TypeLibrary::findEnum(std::string_view name) const {
    auto it = enums_.find(foldCase(name));
    return it == enums_.end() ? nullptr : &it->second;
}
const RecordInfo* TypeLibrary::findRecord(std::string_view name) const {
    auto it = records_.find(foldCase(name));
    return it == records_.end() ? nullptr : &it->second;
}

std::vector<std::string> TypeLibrary::classNames() const {
    std::vector<std::string> names;
    for (const auto& [key, info] : classes_)
        names.push_back(info.name);
    return names;
}

std::vector<std::string> TypeLibrary::enumNames() const {
    std::vector<std::string> names;
    for (const auto& [key, info] : enums_)
        names.push_back(info.name);
    return names;
}

// Searches the enums in the order of their folded names, so if two of them share a value name, the
// first one's value is returned.
std::optional<int32_t> TypeLibrary::constant(std::string_view name) const {
    for (const auto& [key, info] : enums_)
        for (const auto& [valueName, value] : info.values)
            if (sameName(valueName, name))
                return value;
    return std::nullopt;
}

vb::ObjectRef TypeLibrary::create(std::string_view className) const {
    const ClassInfo* info = findClass(className);
    if (!info || !info->create)
        vb::raise(errCannotCreateObject);
    return info->create();
}

vb::ObjectRef TypeLibrary::newRecord(std::string_view recordName) const {
    const RecordInfo* info = findRecord(recordName);
    if (!info)
        vb::raise(vb::errTypeMismatch);
    return std::make_shared<Record>(*info);
}

const ClassInfo& TypeLibrary::classOf(vb::Object& object) const {
    const ClassInfo* info = findClass(object.className());
    if (!info)
        vb::raise(vb::errNoSuchMember);
    return *info;
}

Variant TypeLibrary::invoke(const Variant& object, std::string_view member, InvokeKind kind,
                            std::span<Variant> arguments, const Variant* value) const {
    // This local reference keeps the object alive through the call, even if the handler clears the
    // variable the caller holds it in.
    vb::ObjectRef o = object.object();
    if (!o)
        vb::raise(vb::errObjectRequired); // "Object variable not set" in a script
    return invoke(*o, member, kind, arguments, value);
}

Variant TypeLibrary::invoke(vb::Object& object, std::string_view member, InvokeKind kind,
                            std::span<Variant> arguments, const Variant* value) const {
    // A record has no ClassInfo: the member name is a field name, arguments are refused, and both
    // kinds of assignment store the value as it is. Any other kind, Method included, reads the
    // field.
    if (auto* record = dynamic_cast<Record*>(&object)) {
        Variant& field = record->field(member);
        if (!arguments.empty())
            vb::raise(vb::errWrongArguments);
        if (kind == InvokeKind::PropertyLet || kind == InvokeKind::PropertySet) {
            if (!value)
                vb::raise(vb::errWrongArguments);
            field = *value;
            return Variant();
        }
        return field;
    }
    const ClassInfo& info = classOf(object);
    std::string_view name = member.empty() ? std::string_view(info.defaultMember) : member;
    const Member* m = info.find(name);
    if (!m)
        vb::raise(vb::errNoSuchMember);

    const Handler* handler = nullptr;
    switch (kind) {
    case InvokeKind::Method:
        // A call of a property reads it, as `x = obj.Count()` does.
        handler = m->call ? &m->call : m->get ? &m->get : nullptr;
        break;
    case InvokeKind::PropertyGet:
        // A method read like a property is called, so a script may leave out its parentheses.
        handler = m->get ? &m->get : m->call ? &m->call : nullptr;
        break;
    case InvokeKind::PropertyLet:
        // Let and set stand in for each other, so a property with just one of them takes both
        // kinds of assignment. A read-only property has neither and raises the error below.
        handler = m->let ? &m->let : m->set ? &m->set : nullptr;
        break;
    case InvokeKind::PropertySet:
        handler = m->set ? &m->set : m->let ? &m->let : nullptr;
        break;
    }
    if (!handler || *handler == nullptr)
        vb::raise(vb::errWrongArguments);
    // Caught here so that a handler for an assignment does not run without its value.
    if ((kind == InvokeKind::PropertyLet || kind == InvokeKind::PropertySet) && !value)
        vb::raise(vb::errWrongArguments);

    // Counts the required parameters and then checks that many leading slots, so a member must
    // declare its required parameters before its optional ones. For Collection's Add, required is
    // 1 and up to 4 arguments are accepted.
    std::size_t required = 0;
    for (const Parameter& p : m->parameters)
        if (!p.optional)
            ++required;
    if (arguments.size() > m->parameters.size())
        vb::raise(vb::errWrongArguments);
    for (std::size_t i = 0; i < required; ++i)
        if (i >= arguments.size() || arguments[i].isMissing())
            vb::raise(vb::errArgumentNotOptional);

    // Trailing optional arguments the caller left out arrive as missing.
    std::vector<Variant> padded;
    std::span<Variant> all = arguments;
    // Padding works on a copy, because the caller's span cannot grow: Add with one argument gets
    // four slots, the last three missing. With a full argument list the handler works on the
    // caller's slots directly.
    if (arguments.size() < m->parameters.size()) {
        padded.assign(arguments.begin(), arguments.end());
        padded.resize(m->parameters.size(), Variant::missing());
        all = padded;
    }
    Arguments args(all, value);
    Variant result = (*handler)(object, args);
    // Write back what a by-reference parameter received into the caller's slots.
    if (!padded.empty())
        for (std::size_t i = 0; i < arguments.size(); ++i)
            arguments[i] = std::move(padded[i]);
    return result;
}

std::shared_ptr<Enumerator> TypeLibrary::enumerate(vb::Object& object) const {
    const ClassInfo& info = classOf(object);
    if (!info.enumerate)
        vb::raise(vb::errNoSuchMember);
    return info.enumerate(object);
}

TypeLibrary& typeLibrary() {
    // Built on the first call, with Collection already registered; the language runs this
    // initialisation once even when threads race for it. Later changes to the library take no
    // lock.
    static TypeLibrary library = [] {
        TypeLibrary l;
        registerCollection(l);
        return l;
    }();
    return library;
}

} // namespace automation
