/*
 * Opens the translator library with dlopen, its symbols bound at once and kept local, and finds
 * exports by name, giving null until a load has succeeded.
 */
#include "translator_library.h"

#include <dlfcn.h>

namespace conformance {

bool TranslatorLibrary::load(const std::string& path, std::string& error) {
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* reason = ::dlerror();
        error = reason ? reason : "dlopen failed";
        return false;
    }
    return true;
}

void* TranslatorLibrary::symbol(const char* name) const {
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}

} // namespace conformance
