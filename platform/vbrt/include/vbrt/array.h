// Arrays of the Basic run time: one to many dimensions, any lower bounds,
// elements stored contiguously with the first index varying fastest. Numeric
// element types keep their values unboxed, so a block of samples can go to a
// native call from the address of its first element.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vbrt/variant.h"

namespace vb {

// Zeroed memory for array elements (std::bad_alloc when there is none), and
// its release; `bytes` is the size it was asked for.
void* allocateZeroed(std::size_t bytes);
void releaseZeroed(void* block, std::size_t bytes) noexcept;

// Whether a default-made T is all-zero bytes (checked once, on this build of
// the standard library): then zeroed memory already holds default Ts.
template <class T> bool defaultIsZeroBytes() {
    static const bool zero = [] {
        alignas(T) unsigned char bytes[sizeof(T)] = {};
        T* made = ::new (static_cast<void*>(bytes)) T();
        bool allZero = true;
        for (unsigned char b : bytes)
            allZero = allZero && b == 0;
        made->~T();
        return allZero;
    }();
    return zero;
}

// The elements of an array, made without touching them: zeroed memory is
// every element type's default here, and a large block is mapped from the
// kernel directly, whose pages are zero and cost nothing until written (and
// go back at once when the array is freed). A Dim near the size bound then
// costs neither time nor memory until the script writes to it. Elements that
// hold resources (Variants) are destroyed only in the range ever written, so
// freeing an array touches no page it never used either.
template <class T> class ZeroedBuffer {
  public:
    ZeroedBuffer() = default;
    explicit ZeroedBuffer(std::size_t n) : data_(allocate(n)), size_(n) {
        if constexpr (!std::is_trivially_default_constructible_v<T>) {
            if (!defaultIsZeroBytes<T>()) {
                for (std::size_t i = 0; i < n; ++i)
                    ::new (static_cast<void*>(data_ + i)) T();
                written(0, n);
            }
        }
    }
    ZeroedBuffer(const ZeroedBuffer& other) : ZeroedBuffer(other.size_) {
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (size_)
                std::memcpy(data_, other.data_, size_ * sizeof(T));
        } else {
            for (std::size_t i = other.from_; i < other.to_; ++i)
                at(i) = other.data_[i];
        }
    }
    ZeroedBuffer(ZeroedBuffer&& other) noexcept { swap(other); }
    ZeroedBuffer& operator=(ZeroedBuffer other) noexcept {
        swap(other);
        return *this;
    }
    ~ZeroedBuffer() {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (std::size_t i = from_; i < to_; ++i)
                data_[i].~T();
        }
        releaseZeroed(data_, size_ * sizeof(T));
    }

    std::size_t size() const { return size_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    // The element to write; it joins the range destroyed with the buffer.
    T& at(std::size_t i) {
        written(i, i + 1);
        return data_[i];
    }
    // Whether element i was ever written.
    bool written(std::size_t i) const { return i >= from_ && i < to_; }
    bool operator==(const ZeroedBuffer& other) const {
        return size_ == other.size_ && std::equal(data_, data_ + size_, other.data_);
    }

  private:
    static T* allocate(std::size_t n) {
        return static_cast<T*>(allocateZeroed(n * sizeof(T)));
    }
    void written(std::size_t from, std::size_t to) {
        if (from_ == to_) {
            from_ = from;
            to_ = to;
        } else {
            from_ = std::min(from_, from);
            to_ = std::max(to_, to);
        }
    }
    void swap(ZeroedBuffer& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(from_, other.from_);
        std::swap(to_, other.to_);
    }
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t from_ = 0, to_ = 0; // the elements ever written
};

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
    // What the elements take in memory.
    std::size_t bytes() const;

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
    template <class T> requires std::is_arithmetic_v<T> std::span<T> values() {
        if (auto* v = std::get_if<ZeroedBuffer<T>>(&store_))
            return {v->data(), v->size()};
        throwTypeMismatch();
    }
    template <class T> requires std::is_arithmetic_v<T> std::span<const T> values() const {
        if (auto* v = std::get_if<ZeroedBuffer<T>>(&store_))
            return {v->data(), v->size()};
        throwTypeMismatch();
    }

    // Same element type, bounds and elements.
    bool operator==(const Array& other) const;

    // Elements of Variants that are read before they are written take the
    // value `make` gives (each its own): the values of a user-defined type.
    void makeElementsWith(std::function<Variant()> make);
    // Whether the element at `position` was written (or made) yet; one that
    // was not reads as the element type's zero, or as a made value.
    bool holds(std::size_t position) const;

  private:
    [[noreturn]] static void throwTypeMismatch();
    Variant unwritten() const;
    VarType elementType_;
    std::vector<Bound> bounds_;
    // Elements of the Variant store start Empty; in an array of a fixed
    // subtype (String, Boolean, ...) an Empty element reads as that subtype's
    // zero, so no element needs to be written before the script writes it.
    mutable std::variant<ZeroedBuffer<uint8_t>, ZeroedBuffer<int16_t>, ZeroedBuffer<int32_t>,
                 ZeroedBuffer<float>, ZeroedBuffer<double>, ZeroedBuffer<Variant>>
        store_;
    std::shared_ptr<const std::function<Variant()>> make_;
};

} // namespace vb
