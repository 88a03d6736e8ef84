#include "vbrt/array.h"

#include "vbrt/conversions.h"
#include "vbrt/error.h"

#include <new>

namespace vb {

namespace {

// Arrays are held whole in memory. One of more than 1 GiB (about the largest
// block a 32-bit script host could ever give) fails as an allocation fails, so
// absurd bounds are "Out of memory" to the script instead of taking the
// machine's memory, and element counts cannot wrap around.
constexpr std::size_t kMaxArrayBytes = std::size_t(1) << 30;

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
    const std::size_t most = kMaxArrayBytes / elementBytes(elementType_);
    for (const Bound& b : bounds_) {
        int64_t count = int64_t(b.upper) - b.lower + 1;
        if (count < 0)
            raise(errSubscriptOutOfRange);
        if (count > 0 && n > most / std::size_t(count))
            throw std::bad_alloc();
        n *= std::size_t(count);
    }
    if (bounds_.empty())
        n = 0;
    switch (elementType_) {
    case VarType::Byte:
        store_ = std::vector<uint8_t>(n);
        break;
    case VarType::Integer:
        store_ = std::vector<int16_t>(n);
        break;
    case VarType::Long:
        store_ = std::vector<int32_t>(n);
        break;
    case VarType::Single:
        store_ = std::vector<float>(n);
        break;
    case VarType::Double:
        store_ = std::vector<double>(n);
        break;
    default: {
        // Fixed-type arrays of other subtypes start at that subtype's zero.
        Variant zero;
        if (elementType_ == VarType::String)
            zero = std::string();
        else if (elementType_ == VarType::Boolean)
            zero = false;
        else if (elementType_ == VarType::Date)
            zero = Date{};
        else if (elementType_ == VarType::Currency)
            zero = Currency{};
        else if (elementType_ == VarType::Object)
            zero = ObjectRef();
        store_ = std::vector<Variant>(n, zero);
    }
    }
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
    return std::visit([&](const auto& v) { return Variant(v[position]); }, store_);
}

void Array::setAt(std::size_t position, const Variant& value) {
    if (position >= size())
        raise(errSubscriptOutOfRange);
    std::visit(
        [&](auto& v) {
            using T = typename std::decay_t<decltype(v)>::value_type;
            if constexpr (std::is_same_v<T, Variant>) {
                v[position] = elementType_ == VarType::Variant || elementType_ == VarType::Empty
                                  ? value
                                  : convertTo(value, elementType_);
            } else {
                v[position] = convertTo(value, elementType_).get<T>();
            }
        },
        store_);
}

void Array::throwTypeMismatch() {
    raise(errTypeMismatch);
}

} // namespace vb
