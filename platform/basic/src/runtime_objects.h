// Objects the interpreter itself provides: the Err object and the values of
// user-defined types. They answer member calls directly, without the type
// library.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ast.h"
#include "automation/type_library.h"

namespace basic {

class ScriptObject : public vb::Object {
  public:
    virtual vb::Variant invoke(std::string_view name, automation::InvokeKind kind,
                               std::span<vb::Variant> arguments, const vb::Variant* value) = 0;
    // True when the member's parameter takes the caller's variable, whose
    // new value the caller then keeps.
    virtual bool passesByReference(std::string_view /*member*/, std::size_t /*index*/) const {
        return false;
    }
    // The names of the member's parameters in their order, for arguments
    // given by name; none where the member takes none by name.
    virtual std::vector<std::string> parameterNames(std::string_view /*member*/,
                                                    automation::InvokeKind /*kind*/) const {
        return {};
    }
};

class ErrObject : public ScriptObject {
  public:
    std::string className() const override { return "ErrObject"; }
    vb::Variant invoke(std::string_view name, automation::InvokeKind kind,
                       std::span<vb::Variant> arguments, const vb::Variant* value) override;
    std::vector<std::string> parameterNames(std::string_view member,
                                            automation::InvokeKind kind) const override;
    void set(const vb::Error& error, int line);
    void clear();

    int32_t number = 0;
    std::string description;
    std::string source;
    int line = 0;
};

// A value of a Type ... End Type: copied on assignment, unlike objects.
class UserTypeValue : public ScriptObject {
  public:
    UserTypeValue(const UserType& type, std::vector<vb::Variant> fields)
        : type_(&type), fields_(std::move(fields)) {}
    std::string className() const override { return type_->name; }
    vb::Variant invoke(std::string_view name, automation::InvokeKind kind,
                       std::span<vb::Variant> arguments, const vb::Variant* value) override;
    std::shared_ptr<UserTypeValue> copy() const;
    // The field itself, so an element of its array or a ByRef argument
    // writes into this value; nullptr when the type has no such field.
    vb::Variant* field(std::string_view name, const TypeField** info = nullptr);
    const UserType& type() const { return *type_; }
    const std::vector<vb::Variant>& fields() const { return fields_; }

  private:
    const UserType* type_;
    std::vector<vb::Variant> fields_;
};

// A String * n value: cut to n characters or padded with blanks to n.
void fitFixedLength(std::string& text, std::size_t length);

// The value of a user-defined type a Variant holds; nullptr for anything else.
inline std::shared_ptr<UserTypeValue> asUserType(const vb::Variant& v) {
    if (!v.isObject())
        return nullptr;
    return std::dynamic_pointer_cast<UserTypeValue>(v.object());
}

// A copy of a value that goes by value: a value of a user-defined type or a
// record of the type library gets a copy of its own, and so does each one an
// array holds; anything else is itself.
vb::Variant copiedRecord(vb::Variant v);

} // namespace basic
