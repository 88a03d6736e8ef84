#include "tzwin32.h"

#include <chrono>

extern "C" TZWIN32_EXPORT uint32_t GetTickCount(void) {
    // A monotonic clock, so a change of the wall clock never makes waits
    // measured with the tick count jump; callers expect the wrap at 2^32.
    auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(milliseconds));
}
