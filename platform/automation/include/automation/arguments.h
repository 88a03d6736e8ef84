// The arguments of one late-bound call, with the conversions a member applies
// to them (by the run time's rules: CLng, CDbl, CStr, CBool).
#pragma once

#include <memory>
#include <span>
#include <string>

#include "vbrt/error.h"
#include "vbrt/variant.h"

namespace automation {

class Arguments {
  public:
    Arguments(std::span<vb::Variant> values, const vb::Variant* assigned)
        : values_(values), assigned_(assigned) {}

    std::size_t size() const { return values_.size(); }
    // Present and not missing.
    bool has(std::size_t i) const { return i < values_.size() && !values_[i].isMissing(); }
    // The caller's slot: a by-reference parameter writes here.
    vb::Variant& operator[](std::size_t i);
    // The value of a property let or set.
    const vb::Variant& assigned() const;

    int32_t asLong(std::size_t i) const;
    int16_t asInteger(std::size_t i) const;
    double asDouble(std::size_t i) const;
    float asSingle(std::size_t i) const;
    bool asBool(std::size_t i) const;
    std::string asString(std::size_t i) const;
    // The object of class T (Type mismatch for another class; nullptr for Nothing).
    template <class T> std::shared_ptr<T> asObject(std::size_t i) {
        vb::ObjectRef o = (*this)[i].object();
        if (!o)
            return nullptr;
        auto t = std::dynamic_pointer_cast<T>(o);
        if (!t)
            vb::raise(vb::errTypeMismatch);
        return t;
    }

  private:
    std::span<vb::Variant> values_;
    const vb::Variant* assigned_;
};

} // namespace automation
