/*
 * Forwards error reports, a property read and reference keeping to functions looked up by name in
 * a shared library. Each wrapper goes through keloapi(), which does the lookup on first use and
 * keeps the result. A function that was not found stays null, and its wrapper then does nothing or
 * returns an empty text or 0.
 */
#include "keloapi_binding.h"

#include <dlfcn.h>

namespace ovix_exports {

namespace {

struct Keloapi {
    int (*error)(KeloHandle, const char*) = nullptr;
    int (*getString)(KeloHandle, const char*, const char*, int32_t, char*, int32_t) = nullptr;
    KeloHandle (*keep)(KeloHandle) = nullptr;
    void (*toss)(KeloHandle) = nullptr;
};

// Bound once; the handle stays open for the life of the process, as the
// kernel that loaded this library holds keloapi anyway.
const Keloapi& keloapi() {
    // C++ initialises a local static once, even with several threads calling. A failed load is
    // kept too and not tried again.
    static const Keloapi bound = [] {
        Keloapi k;
        void* library = ::dlopen("libkeloapi.so", RTLD_NOW | RTLD_GLOBAL);
        if (library == nullptr)
            return k;
        k.error = reinterpret_cast<decltype(k.error)>(::dlsym(library, "keloObjectError"));
        k.getString =
            reinterpret_cast<decltype(k.getString)>(::dlsym(library, "keloObjectGetString"));
        k.keep = reinterpret_cast<decltype(k.keep)>(::dlsym(library, "keloKeepReference"));
        k.toss = reinterpret_cast<decltype(k.toss)>(::dlsym(library, "keloTossReference"));
        return k;
    }();
    return bound;
}

} // namespace

void reportError(KeloHandle object, const std::string& text) {
    if (keloapi().error && object != 0)
        keloapi().error(object, text.c_str());
}

std::string appDataDir(KeloHandle caller) {
    if (!keloapi().getString || caller == 0)
        return "";
    char buffer[1000] = {};
    // Any answer but 1 counts as unreadable.
    if (keloapi().getString(caller, "AppDataDir", nullptr, -1, buffer, sizeof buffer) != 1)
        return "";
    return buffer;
}

KeloHandle keepReference(KeloHandle object) {
    return keloapi().keep && object != 0 ? keloapi().keep(object) : 0;
}

void tossReference(KeloHandle object) {
    if (keloapi().toss && object != 0)
        keloapi().toss(object);
}

} // namespace ovix_exports
