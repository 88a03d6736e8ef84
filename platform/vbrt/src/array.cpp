/*
 * Stores and indexes the elements of run-time arrays. The constructor checks the bounds and picks
 * one zeroed buffer type by element subtype. An index list goes through position() to a flat
 * offset, which at() reads and setAt() writes, converting to the subtype first. Byte, Integer,
 * Long, Single and Double have buffers of their own; other subtypes are kept as Variants, where
 * Empty stands for an element without a value and reading supplies the subtype's start value.
 */
#include "vbrt/array.h"

#include "vbrt/conversions.h"
#include "vbrt/error.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace vb {

namespace {

// From this size on, array memory is mapped from the kernel directly.
constexpr std::size_t kMappedBytes = std::size_t(64) << 20;

} // namespace

void* allocateZeroed(std::size_t bytes) {
    // Anonymous pages come zero-filled from the kernel, so a large block needs no clearing here.
    if (bytes >= kMappedBytes) {
        void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        return block;
    }
    // calloc may return null for a size of 0, which would look like exhausted memory, so an empty
    // block asks for one byte.
    if (void* block = std::calloc(bytes ? bytes : 1, 1))
        return block;
    throw std::bad_alloc();
}

// The count must be the one given to allocateZeroed: the size alone decides between munmap and
// free.
void releaseZeroed(void* block, std::size_t bytes) noexcept {
    if (bytes >= kMappedBytes)
        munmap(block, bytes);
    else
        std::free(block);
}

namespace {

// These sizes must match the buffers the constructor picks, as the limit on the element count
// rests on them.
std::size_t elementBytes(VarType type) {
    switch (type) {
    case VarType::Byte:
        return sizeof(uint8_t);
    case VarType::Integer:
        return sizeof(int16_t);
    case VarType::Long:
    case VarType::Single:
        return sizeof(int32_t);
    case VarType::Double:
        return sizeof(double);
    default:
        return sizeof(Variant);
    }
}

} // namespace

Array::Array(VarType elementType, std::vector<Bound> bounds)
    : elementType_(elementType), bounds_(std::move(bounds)) {
    std::size_t n = 1;
    // Absurd bounds are "Out of memory" to the script instead of taking the
    // machine's memory, and element counts cannot wrap around.
    const std::size_t most = kMaxBlockBytes / elementBytes(elementType_);
    for (const Bound& b : bounds_) {
        // Counted in 64 bits, since -2147483648 to 2147483647 is 4294967296 elements. An upper
        // bound one below the lower gives 0 and is accepted; a lower one still raises.
        int64_t count = int64_t(b.upper) - b.lower + 1;
        if (count < 0)
            raise(errSubscriptOutOfRange);
        // Dividing first keeps the product from wrapping: n * count stays within the limit exactly
        // when n <= most / count. A count of 0 skips the division and makes n 0.
        if (count > 0 && n > most / std::size_t(count))
            throw std::bad_alloc();
        n *= std::size_t(count);
    }
    // With no dimensions the product would stay 1, though there is no element.
    if (bounds_.empty())
        n = 0;
    switch (elementType_) {
    case VarType::Byte:
        store_ = ZeroedBuffer<uint8_t>(n);
        break;
    case VarType::Integer:
        store_ = ZeroedBuffer<int16_t>(n);
        break;
    case VarType::Long:
        store_ = ZeroedBuffer<int32_t>(n);
        break;
    case VarType::Single:
        store_ = ZeroedBuffer<float>(n);
        break;
    case VarType::Double:
        store_ = ZeroedBuffer<double>(n);
        break;
    default:
        store_ = ZeroedBuffer<Variant>(n);
    }
}

// What an element that was never written reads as: arrays of a fixed subtype
// start at that subtype's zero.
Variant Array::unwritten() const {
    // Reached only for elements kept as Variants; the typed buffers read zero by themselves. An
    // Object starts as Nothing.
    switch (elementType_) {
    case VarType::String:
        return Variant(std::string());
    case VarType::Boolean:
        return Variant(false);
    case VarType::Date:
        return Variant(Date{});
    case VarType::Currency:
        return Variant(Currency{});
    case VarType::Object:
        return Variant(ObjectRef());
    default:
        return Variant();
    }
}

// at() calls the function when it reads an Empty element of a Variant buffer; typed buffers ignore
// it.
void Array::makeElementsWith(std::function<Variant()> make) {
    make_ = std::make_shared<const std::function<Variant()>>(std::move(make));
}

// Looks without making the element, as at() might. In a typed buffer each position in range has a
// value.
bool Array::holds(std::size_t position) const {
    if (auto* v = std::get_if<ZeroedBuffer<Variant>>(&store_))
        return v->written(position) && !(*v)[position].isEmpty();
    return position < size();
}

bool Array::operator==(const Array& other) const {
    if (elementType_ != other.elementType_ || bounds_ != other.bounds_)
        return false;
    if (!std::holds_alternative<ZeroedBuffer<Variant>>(store_))
        return store_ == other.store_;
    // Going through at() makes a String element never written equal to one set to "". It may also
    // make elements on both sides.
    for (std::size_t p = 0; p < size(); ++p)
        if (!(at(p) == other.at(p)))
            return false;
    return true;
}

int32_t Array::lbound(int32_t dimension) const {
    if (dimension < 1 || dimension > dimensions())
        raise(errSubscriptOutOfRange);
    return bounds_[std::size_t(dimension - 1)].lower;
}

int32_t Array::ubound(int32_t dimension) const {
    if (dimension < 1 || dimension > dimensions())
        raise(errSubscriptOutOfRange);
    return bounds_[std::size_t(dimension - 1)].upper;
}

std::size_t Array::size() const {
    return std::visit([](const auto& v) { return v.size(); }, store_);
}

std::size_t Array::bytes() const {
    return size() * elementBytes(elementType_);
}

// The first index runs fastest. With bounds 0 to 2 and 1 to 4, the indices (2, 3) give 2 * 1 + 2 *
// 3 = 8. Each index is checked against its own bounds, because (3, 1) would otherwise give 3, the
// place of (0, 2).
std::size_t Array::position(std::span<const int32_t> indices) const {
    if (indices.size() != bounds_.size())
        raise(errSubscriptOutOfRange);
    std::size_t at = 0, stride = 1;
    for (std::size_t d = 0; d < bounds_.size(); ++d) {
        const Bound& b = bounds_[d];
        if (indices[d] < b.lower || indices[d] > b.upper)
            raise(errSubscriptOutOfRange);
        at += std::size_t(indices[d] - b.lower) * stride;
        stride *= std::size_t(b.count());
    }
    return at;
}

Variant Array::get(std::span<const int32_t> indices) const {
    return at(position(indices));
}

void Array::set(std::span<const int32_t> indices, const Variant& value) {
    setAt(position(indices), value);
}

Variant Array::at(std::size_t position) const {
    if (position >= size())
        raise(errSubscriptOutOfRange);
    if (auto* v = std::get_if<ZeroedBuffer<Variant>>(&store_)) {
        const Variant& element = (*v)[position];
        if (!element.isEmpty())
            return element;
        // This comes before unwritten(), so a made value wins over the subtype's start value.
        if (make_) // made once, and kept, so a write into it is not lost
            return v->at(position) = (*make_)();
        return unwritten();
    }
    return std::visit([&](const auto& v) { return Variant(v[position]); }, store_);
}

void Array::setAt(std::size_t position, const Variant& value) {
    if (position >= size())
        raise(errSubscriptOutOfRange);
    // The right side of an assignment is evaluated first, so a value that does not convert raises
    // and leaves the old element in place.
    std::visit(
        [&](auto& v) {
            using T = std::remove_cvref_t<decltype(v[0])>;
            if constexpr (std::is_same_v<T, Variant>) {
                v.at(position) = elementType_ == VarType::Variant || elementType_ == VarType::Empty
                                     ? value
                                     : convertTo(value, elementType_);
            } else {
                // convertTo must return exactly the type T the constructor chose for this subtype,
                // or get<T>() throws.
                v.at(position) = convertTo(value, elementType_).get<T>();
            }
        },
        store_);
}

void Array::throwTypeMismatch() {
    raise(errTypeMismatch);
}

} // namespace vb
