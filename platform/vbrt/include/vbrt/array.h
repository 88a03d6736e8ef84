// Arrays of the Basic run time: one to many dimensions, any lower bounds,
// elements stored contiguously with the first index varying fastest. Numeric
// element types keep their values unboxed, so a block of samples can go to a
// native call from the address of its first element.
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "vbrt/variant.h"

namespace vb {

struct Bound {
    int32_t lower = 0;
    int32_t upper = -1;
    int32_t count() const { return upper - lower + 1; }
    bool operator==(const Bound&) const = default;
};

class Array {
  public:
    // Element types other than Byte, Integer, Long, Single and Double hold Variants.
    Array(VarType elementType, std::vector<Bound> bounds);
    static Array vector(VarType elementType, int32_t lower, int32_t upper) {
        return Array(elementType, {Bound{lower, upper}});
    }

    VarType elementType() const { return elementType_; }
    int32_t dimensions() const { return int32_t(bounds_.size()); }
    // 1-based dimension as LBound and UBound take it; Subscript out of range beyond.
    int32_t lbound(int32_t dimension = 1) const;
    int32_t ubound(int32_t dimension = 1) const;
    const std::vector<Bound>& bounds() const { return bounds_; }
    std::size_t size() const;

    // Element by its indices; Subscript out of range outside the bounds.
    Variant get(std::span<const int32_t> indices) const;
    void set(std::span<const int32_t> indices, const Variant& value);
    Variant get(int32_t index) const { return get(std::span<const int32_t>(&index, 1)); }
    void set(int32_t index, const Variant& value) {
        set(std::span<const int32_t>(&index, 1), value);
    }
    // Element by position in storage order.
    Variant at(std::size_t position) const;
    void setAt(std::size_t position, const Variant& value);
    std::size_t position(std::span<const int32_t> indices) const;

    // The unboxed elements; Type mismatch when T is not the element type.
    template <class T> std::span<T> values() {
        if (auto* v = std::get_if<std::vector<T>>(&store_))
            return *v;
        throwTypeMismatch();
    }
    template <class T> std::span<const T> values() const {
        if (auto* v = std::get_if<std::vector<T>>(&store_))
            return *v;
        throwTypeMismatch();
    }

    bool operator==(const Array& other) const = default;

  private:
    [[noreturn]] static void throwTypeMismatch();
    VarType elementType_;
    std::vector<Bound> bounds_;
    std::variant<std::vector<uint8_t>, std::vector<int16_t>, std::vector<int32_t>,
                 std::vector<float>, std::vector<double>, std::vector<Variant>>
        store_;
};

} // namespace vb
