// The Variant of the Basic run time: one value with its subtype. Objects are
// shared references; arrays are values (a copy of a Variant copies its array).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vb {

// Subtype numbers as VarType reports them.
enum class VarType : int32_t {
    Empty = 0,
    Null = 1,
    Integer = 2,
    Long = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Object = 9,
    Error = 10,
    Boolean = 11,
    Variant = 12,
    Byte = 17,
    Array = 8192,
};

// Base of every object a Variant can hold; the automation registry finds a
// class's members by className.
class Object {
  public:
    virtual ~Object();
    virtual std::string className() const = 0;
};
using ObjectRef = std::shared_ptr<Object>;

struct Null {
    bool operator==(const Null&) const = default;
};
// An OLE date: days since 1899-12-30, the time of day as the fraction.
struct Date {
    double value = 0;
    bool operator==(const Date&) const = default;
};
// Currency: a 64-bit count of ten-thousandths.
struct Currency {
    int64_t scaled = 0;
    bool operator==(const Currency&) const = default;
};
// The Error subtype; a missing optional argument is the code 0x80020004.
struct ErrorCode {
    int32_t code = 0;
    bool operator==(const ErrorCode&) const = default;
};
inline constexpr int32_t missingArgumentCode = int32_t(0x80020004u);

class Array;

// Where the characters of a String start, kept beside it so that the text
// functions find a position without walking the text before it (the
// interpreter's characters.h builds and reads it). It holds for the first
// `bytes` bytes of the text; a change inside them drops it.
struct TextIndex {
    static constexpr std::size_t kStep = 64;
    std::size_t bytes = 0;      // bytes of the text indexed
    std::size_t characters = 0; // characters in them
    // The byte where character k * kStep starts; empty while the bytes are
    // all ASCII (a character a byte).
    std::vector<std::size_t> starts;
    // Whether a marked character may be among them (false: surely none).
    bool mayHoldMarked = false;
};

class Variant {
  public:
    Variant() = default;
    Variant(Null v) : value_(v) {}
    Variant(int16_t v) : value_(v) {}
    Variant(int32_t v) : value_(v) {}
    Variant(float v) : value_(v) {}
    Variant(double v) : value_(v) {}
    Variant(Currency v) : value_(v) {}
    Variant(Date v) : value_(v) {}
    Variant(std::string v) : value_(std::move(v)) {}
    Variant(std::string_view v) : value_(std::string(v)) {}
    Variant(const char* v) : value_(std::string(v)) {}
    Variant(ObjectRef v) : value_(std::move(v)) {}
    template <class T>
    requires std::is_base_of_v<Object, T> Variant(std::shared_ptr<T> v)
        : value_(ObjectRef(std::move(v))) {}
    Variant(ErrorCode v) : value_(v) {}
    Variant(bool v) : value_(v) {}
    Variant(uint8_t v) : value_(v) {}
    Variant(Array array);

    // Inline, as interpreters copy Variants in their inner loops. A copy
    // starts without the text's index; a move takes it along.
    Variant(const Variant& other) : value_(other.value_) {}
    Variant(Variant&& other) noexcept
        : value_(std::move(other.value_)), index_(std::move(other.index_)) {}
    Variant& operator=(const Variant& other) {
        value_ = other.value_;
        index_.reset();
        return *this;
    }
    Variant& operator=(Variant&& other) noexcept {
        value_ = std::move(other.value_);
        index_ = std::move(other.index_);
        return *this;
    }
    ~Variant() = default;

    static Variant missing() { return Variant(ErrorCode{missingArgumentCode}); }

    // The subtype; an array answers Array (its elements: array().elementType()).
    VarType type() const;
    bool isEmpty() const { return value_.index() == 0; }
    bool isNull() const { return std::holds_alternative<Null>(value_); }
    bool isString() const { return std::holds_alternative<std::string>(value_); }
    bool isObject() const { return std::holds_alternative<ObjectRef>(value_); }
    bool isArray() const { return std::holds_alternative<ArrayBox>(value_); }
    bool isMissing() const;
    // Integer, Long, Single, Double, Currency, Byte, Boolean or Date.
    bool isNumber() const;

    // The stored value of exactly that subtype (std::bad_variant_access
    // otherwise). The changeable one drops the text's index, as the text may
    // change through it.
    template <class T> const T& get() const { return std::get<T>(value_); }
    template <class T> T& get() {
        index_.reset();
        return std::get<T>(value_);
    }
    // The String to add to at its end only: the index of its characters so
    // far stays.
    std::string& textToExtend() { return std::get<std::string>(value_); }

    // The index of the String's characters, when one was kept (see TextIndex).
    TextIndex* textIndex() const { return index_.get(); }
    TextIndex& keepTextIndex(TextIndex index) const {
        index_ = std::make_unique<TextIndex>(std::move(index));
        return *index_;
    }
    void dropTextIndex() const { index_.reset(); }
    template <class T> bool holds() const { return std::holds_alternative<T>(value_); }

    // The object; nullptr for Nothing. A non-object raises Object required.
    ObjectRef object() const;
    // The array; a non-array raises Type mismatch.
    Array& array();
    const Array& array() const;

    // Exact equality of subtype and value (arrays compare element by element).
    bool operator==(const Variant& other) const;

  private:
    struct ArrayBox {
        std::unique_ptr<Array> array;
        ArrayBox(Array a);
        ArrayBox(const ArrayBox& other);
        ArrayBox(ArrayBox&&) noexcept;
        ArrayBox& operator=(const ArrayBox& other);
        ArrayBox& operator=(ArrayBox&&) noexcept;
        ~ArrayBox();
        bool operator==(const ArrayBox& other) const;
    };
    std::variant<std::monostate, Null, int16_t, int32_t, float, double, Currency, Date, std::string,
                 ObjectRef, ErrorCode, bool, uint8_t, ArrayBox>
        value_;
    mutable std::unique_ptr<TextIndex> index_;
};

// The marker that the typed property getters return for "no value": a Byte 0.
// The typed setters take any Byte value as a request to clear.
inline Variant noValueMarker() {
    return Variant(uint8_t(0));
}
inline bool isNoValueMarker(const Variant& v) {
    return v.type() == VarType::Byte;
}

// TypeName as the run time gives it ("Long", "String", "Single()").
std::string typeName(const Variant& v);

// "Long 5", "String \"x\"": for test failure messages and debugging.
void PrintTo(const Variant& v, std::ostream* os);

} // namespace vb
