/*
 * Wraps the keloapi getters so that a read yields a plain value, and anything but a result of 1
 * yields the caller's fallback, or 0 for size() and object().
 */
#include "kelo_values.h"

namespace kelo_plot {

std::string text(KeloHandle object, const char* name, int32_t index, const std::string& otherwise) {
    char* value = nullptr;
    // A null string counts as unreadable even when the call reports success.
    if (keloObjectGetNewString(object, name, nullptr, index, &value) != 1 || !value)
        return otherwise;
    std::string out(value);
    // The string is ours to release, so it is copied into out first.
    keloObjectDeleteString(value);
    return out;
}

double real(KeloHandle object, const char* name, int32_t index, double otherwise) {
    double value = 0;
    // On failure the local is ignored, whatever the call left in it.
    return keloObjectGetDouble(object, name, nullptr, index, &value) == 1 ? value : otherwise;
}

int32_t whole(KeloHandle object, const char* name, int32_t index, int32_t otherwise) {
    int32_t value = 0;
    return keloObjectGetLong(object, name, nullptr, index, &value) == 1 ? value : otherwise;
}

bool flag(KeloHandle object, const char* name, int32_t index, bool otherwise) {
    int32_t value = 0;
    return keloObjectGetBool(object, name, nullptr, index, &value) == 1 ? value != 0 : otherwise;
}

int32_t size(KeloHandle object, const char* name) {
    int32_t value = 0;
    return keloObjectGetSize(object, name, nullptr, -1, &value) == 1 ? value : 0;
}

KeloHandle object(KeloHandle parent, const char* name, int32_t index) {
    KeloHandle value = 0;
    return keloObjectGetObject(parent, name, nullptr, index, &value) == 1 ? value : 0;
}

} // namespace kelo_plot
