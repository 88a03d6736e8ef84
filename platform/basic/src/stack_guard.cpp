#include "stack_guard.h"

#include <pthread.h>

namespace basic {

std::size_t stackRemaining() {
    // The lowest address of this thread's stack, asked once per thread.
    thread_local char* low = [] {
        pthread_attr_t attr;
        void* address = nullptr;
        std::size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstack(&attr, &address, &size);
            pthread_attr_destroy(&attr);
        }
        return static_cast<char*>(address);
    }();
    char here;
    if (!low || &here < low)
        return stackReserve * 4; // unknown: assume enough
    return std::size_t(&here - low);
}

} // namespace basic
