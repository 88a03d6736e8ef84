// Little-endian fields out of a byte span. A read past the end sets the
// failed flag and answers 0, so a parser checks once at the end of a record.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace quv {

class ByteReader {
  public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    template <typename T> T get() {
        T value{};
        if (!need(sizeof(T)))
            return value;
        std::memcpy(&value, data_ + at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }
    uint8_t u8() { return get<uint8_t>(); }
    uint32_t u32() { return get<uint32_t>(); }
    double f64() { return get<double>(); }
    // A str field: uint32 length and the bytes.
    std::string_view text() {
        uint32_t length = u32();
        if (length > kMaxText || !need(length))
            return fail();
        std::string_view s(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return s;
    }
    const uint8_t* bytes(size_t length) {
        if (!need(length))
            return nullptr;
        const uint8_t* p = data_ + at_;
        at_ += length;
        return p;
    }
    bool failed() const { return failed_; }
    size_t remaining() const { return size_ - at_; }
    size_t at() const { return at_; }

    static constexpr uint32_t kMaxText = 16u << 20;

  private:
    bool need(size_t n) {
        if (failed_ || n > size_ - at_) {
            failed_ = true;
            return false;
        }
        return true;
    }
    std::string_view fail() {
        failed_ = true;
        return {};
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool failed_ = false;
};

} // namespace quv
