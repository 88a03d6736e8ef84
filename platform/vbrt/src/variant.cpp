/*
 * Implements a value that holds one of several subtypes in a std::variant. The index of the active
 * alternative gives the subtype, and the accessors check the alternative and raise when it is
 * another one. Arrays sit in a heap box that copies its contents, so each Variant owns its array.
 * typeName() and PrintTo() build readable text on top of these accessors.
 */
#include "vbrt/variant.h"

#include <ostream>

#include "vbrt/array.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace vb {

Object::~Object() = default;

Variant::ArrayBox::ArrayBox(Array a) : array(std::make_unique<Array>(std::move(a))) {}
// Copies the elements, not the pointer. A box that was moved from holds no array and must not be
// copied or compared until it is assigned again.
Variant::ArrayBox::ArrayBox(const ArrayBox& other) : array(std::make_unique<Array>(*other.array)) {}
Variant::ArrayBox& Variant::ArrayBox::operator=(const ArrayBox& other) {
    // The new array is built before the old one is released, so self-assignment works and a failed
    // copy leaves the old contents in place.
    array = std::make_unique<Array>(*other.array);
    return *this;
}
Variant::ArrayBox::ArrayBox(ArrayBox&&) noexcept = default;
Variant::ArrayBox& Variant::ArrayBox::operator=(ArrayBox&&) noexcept = default;
// std::unique_ptr needs the complete Array type to delete it, which array.h supplies here.
Variant::ArrayBox::~ArrayBox() = default;
bool Variant::ArrayBox::operator==(const ArrayBox& other) const {
    return *array == *other.array;
}

Variant::Variant(Array array) : value_(ArrayBox(std::move(array))) {}

VarType Variant::type() const {
    // The order must match the alternatives of value_, because the index picks the entry. A new
    // alternative needs its entry at the same position.
    static constexpr VarType types[] = {
        VarType::Empty,  VarType::Null,     VarType::Integer, VarType::Long,   VarType::Single,
        VarType::Double, VarType::Currency, VarType::Date,    VarType::String, VarType::Object,
        VarType::Error,  VarType::Boolean,  VarType::Byte,    VarType::Array};
    return types[value_.index()];
}

// A left-out argument is an Error value with one reserved code; other error codes are not missing.
bool Variant::isMissing() const {
    auto* e = std::get_if<ErrorCode>(&value_);
    return e && e->code == missingArgumentCode;
}

// Goes by subtype alone: Date and Boolean count, while Empty and a text such as "5" do not.
bool Variant::isNumber() const {
    switch (type()) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date:
    case VarType::Boolean:
    case VarType::Byte:
        return true;
    default:
        return false;
    }
}

// The reference may be empty (Nothing), so callers test it before use, as typeName() does.
ObjectRef Variant::object() const {
    if (auto* o = std::get_if<ObjectRef>(&value_))
        return *o;
    raise(errObjectRequired);
}

// The reference points into this Variant's own box, so writing through it leaves copies of the
// Variant alone.
Array& Variant::array() {
    if (auto* a = std::get_if<ArrayBox>(&value_))
        return *a->array;
    raise(errTypeMismatch);
}

const Array& Variant::array() const {
    if (auto* a = std::get_if<ArrayBox>(&value_))
        return *a->array;
    raise(errTypeMismatch);
}

// Subtypes must match as well as values: an Integer 5 differs from a Long 5, although compare()
// finds them equal.
bool Variant::operator==(const Variant& other) const {
    return value_ == other.value_;
}

std::string typeName(const Variant& v) {
    // Takes a VarType instead of a Variant so that it can also name the element type of an array.
    auto name = [](VarType t) -> std::string {
        switch (t) {
        case VarType::Empty:
            return "Empty";
        case VarType::Null:
            return "Null";
        case VarType::Integer:
            return "Integer";
        case VarType::Long:
            return "Long";
        case VarType::Single:
            return "Single";
        case VarType::Double:
            return "Double";
        case VarType::Currency:
            return "Currency";
        case VarType::Date:
            return "Date";
        case VarType::String:
            return "String";
        case VarType::Object:
            return "Object";
        case VarType::Error:
            return "Error";
        case VarType::Boolean:
            return "Boolean";
        case VarType::Byte:
            return "Byte";
        default:
            return "Variant";
        }
    };
    if (v.isArray())
        return name(v.array().elementType()) + "()";
    if (v.isObject()) {
        ObjectRef o = v.object();
        return o ? o->className() : "Nothing";
    }
    return name(v.type());
}

// GoogleTest finds this function by its name and prints Variants with it in failure messages.
void PrintTo(const Variant& v, std::ostream* os) {
    *os << typeName(v);
    if (v.isString())
        *os << " \"" << v.get<std::string>() << "\"";
    else if (v.isNumber() || v.type() == VarType::Error)
        *os << " " << CStr(v);
}

} // namespace vb
