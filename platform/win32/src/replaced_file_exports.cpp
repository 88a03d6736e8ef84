/*
 * Offers keepAttributes to callers that have two paths and a plain buffer, passing handles that do
 * not follow a link at either name.
 */
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "tzwin32.h"
#include "tzwin32/file_attributes.h"

TZWIN32_EXPORT int32_t TzKeepFileAttributes(const char* old, const char* made, char* words,
                                            int32_t size) {
    if (!old || !made)
        return 0;
    const int from = ::open(old, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    const int to = ::open(made, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    const std::string lost = from >= 0 && to >= 0 ? tzwin32::keepAttributes(from, to) : "";
    if (from >= 0)
        ::close(from);
    if (to >= 0)
        ::close(to);
    if (words && size > 0) {
        // One byte is left for the NUL: 10 bytes into a size of 8 copies 7, yet 10 is returned,
        // which shows the cut.
        const std::size_t copied = std::min(lost.size(), std::size_t(size - 1));
        std::memcpy(words, lost.data(), copied);
        words[copied] = '\0';
    }
    return int32_t(lost.size());
}
