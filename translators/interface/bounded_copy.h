// Copying text into a caller's buffer: at most size bytes are written, the
// terminating NUL included, so a caller's buffer is never overrun.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace datamode {

// Copies the first size - 1 characters of text (or all of it) and a NUL.
// Answers the number of characters copied; a null buffer or a size below 1
// receives nothing and answers 0.
inline int32_t copyBounded(char* buffer, int32_t size, std::string_view text) {
    if (buffer == nullptr || size < 1)
        return 0;
    size_t n = text.size();
    if (n > static_cast<size_t>(size) - 1)
        n = static_cast<size_t>(size) - 1;
    if (n > 0)
        std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int32_t>(n);
}

} // namespace datamode
