// Text windows by id. A window's owner is called synchronously with each text
// written to it and may, from inside that call, write to other windows or
// destroy its own; so no lock or iterator is held while an owner runs.

#include "tzwin32.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

struct TextWindow {
    TzWindowTextHandler handler = nullptr;
    void* context = nullptr;
    std::string text;
};

struct WindowRegistry {
    std::mutex mutex;
    std::unordered_map<TzHwnd, TextWindow> windows;
    // Ids are never reused, so a stale id held by a sender can never reach a
    // window that was created later.
    TzHwnd lastId = 0;
};

// Never destroyed: owners may still destroy their windows from static
// destructors of other libraries at exit.
WindowRegistry& registry() {
    static auto* instance = new WindowRegistry;
    return *instance;
}

} // namespace

extern "C" {

TZWIN32_EXPORT TzHwnd TzCreateTextWindow(TzWindowTextHandler handler, void* context) {
    if (handler == nullptr)
        return 0;
    WindowRegistry& reg = registry();
    std::lock_guard lock(reg.mutex);
    if (reg.lastId == std::numeric_limits<TzHwnd>::max())
        return 0;
    TzHwnd id = ++reg.lastId;
    reg.windows.emplace(id, TextWindow{handler, context, {}});
    return id;
}

TZWIN32_EXPORT void TzDestroyTextWindow(TzHwnd window) {
    WindowRegistry& reg = registry();
    std::lock_guard lock(reg.mutex);
    reg.windows.erase(window);
}

TZWIN32_EXPORT int32_t IsWindow(TzHwnd window) {
    WindowRegistry& reg = registry();
    std::lock_guard lock(reg.mutex);
    return reg.windows.count(window) != 0 ? 1 : 0;
}

TZWIN32_EXPORT int32_t TzSendWindowText(TzHwnd window, const char* text, int32_t* reply) {
    TzWindowTextHandler handler = nullptr;
    void* context = nullptr;
    std::string copy = text != nullptr ? text : "";
    {
        WindowRegistry& reg = registry();
        std::lock_guard lock(reg.mutex);
        auto found = reg.windows.find(window);
        if (found == reg.windows.end())
            return 0;
        found->second.text = copy;
        handler = found->second.handler;
        context = found->second.context;
    }
    // The owner gets its own copy: the window's text may change or the window
    // may vanish while the owner is still reading.
    int32_t answer = handler(context, window, copy.c_str());
    if (reply != nullptr)
        *reply = answer;
    return 1;
}

TZWIN32_EXPORT int32_t GetWindowTextA(TzHwnd window, char* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0)
        return 0;
    WindowRegistry& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto found = reg.windows.find(window);
    if (found == reg.windows.end()) {
        buffer[0] = '\0';
        return 0;
    }
    const std::string& text = found->second.text;
    size_t count = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int32_t>(count);
}

} // extern "C"
