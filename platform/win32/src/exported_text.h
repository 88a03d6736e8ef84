// How the kernel's exports (write_hold_exports.cpp, held_folder_exports.cpp)
// hand a text back: copied into the caller's buffer of `size` bytes, cut to
// fit, always terminated.
#ifndef TZWIN32_EXPORTED_TEXT_H
#define TZWIN32_EXPORTED_TEXT_H

#include <algorithm>
#include <cstring>
#include <string>

namespace tzwin32 {

inline void copyOut(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0)
        return;
    const size_t length = std::min(text.size(), size_t(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

} // namespace tzwin32

#endif
