// A fingerprint of computed outputs: FNV-1a over their bytes. Tests keep the
// fingerprint of a corpus of results, so a faster version of a computation
// must reproduce every bit of them (sign of zero, last digit, order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tztest {

class OutputHash {
  public:
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            value_ ^= p[i];
            value_ *= 1099511628211ull;
        }
    }
    template <typename T> void add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&value, sizeof value);
    }
    template <typename T> void add(const std::vector<T>& values) {
        add(uint64_t(values.size()));
        bytes(values.data(), values.size() * sizeof(T));
    }
    void add(std::string_view text) {
        add(uint64_t(text.size()));
        bytes(text.data(), text.size());
    }
    uint64_t value() const { return value_; }

  private:
    uint64_t value_ = 14695981039346656037ull;
};

} // namespace tztest
