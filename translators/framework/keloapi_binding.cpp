/*
 * Loads libkeloapi.so at run time and keeps its exports as function pointers in one table that the
 * wrappers here read. BindKeloApi fills the table and UnbindKeloApi empties it; a wrapper that
 * finds its entry null falls back to an empty string, no report, or progress that goes on. Missing
 * exports are announced through ShowDllMessage, so the sink has to be set before binding for those
 * messages to arrive.
 */
#include "keloapi_binding.h"

#include <charconv>
#include <dlfcn.h>
#include <filesystem>
#include <vector>

namespace framework {

namespace {

KeloApi api;
void* module = nullptr;
DllMessageSink sink;

constexpr size_t kMaxMessage = 255;
constexpr size_t kMaxKeloString = 255;
constexpr int32_t kKeloStringBuffer = 10000;

// The folder this translator was loaded from, where keloapi is staged too.
std::filesystem::path ownFolder() {
    Dl_info info{};
    // The address of a function in this library makes dladdr name this library's file, not the
    // program that loaded it.
    if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return std::filesystem::path(info.dli_fname).parent_path();
}

void* openKeloApi() {
    // The loader's own search goes first, and the translator's folder is tried only when that
    // fails. RTLD_NOW makes an unresolved symbol fail the load here instead of a later call.
    if (void* found = dlopen("libkeloapi.so", RTLD_NOW | RTLD_GLOBAL))
        return found;
    std::filesystem::path folder = ownFolder();
    if (folder.empty())
        return nullptr;
    return dlopen((folder / "libkeloapi.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
}

template <typename F> void bind(F& entry, const char* name) {
    entry = reinterpret_cast<F>(dlsym(module, name));
    if (entry == nullptr)
        ShowDllMessage(name, 0);
}

} // namespace

const KeloApi& keloApi() {
    return api;
}

void BindKeloApi() {
    // Entries of an earlier binding are dropped first, so a failed load leaves the table empty
    // instead of stale.
    api = KeloApi{};
    module = openKeloApi();
    if (module == nullptr)
        return;
    bind(api.keloObjectNew, "keloObjectNew");
    bind(api.keloObjectDelete, "keloObjectDelete");
    bind(api.keloObjectSave, "keloObjectSave");
    bind(api.keloObjectRestore, "keloObjectRestore");
    bind(api.keloObjectClone, "keloObjectClone");
    bind(api.keloObjectGetLong, "keloObjectGetLong");
    bind(api.keloObjectSetLong, "keloObjectSetLong");
    bind(api.keloObjectGetDouble, "keloObjectGetDouble");
    bind(api.keloObjectSetDouble, "keloObjectSetDouble");
    bind(api.keloObjectGetString, "keloObjectGetString");
    bind(api.keloObjectSetString, "keloObjectSetString");
    bind(api.keloObjectGetBool, "keloObjectGetBool");
    bind(api.keloObjectSetBool, "keloObjectSetBool");
    bind(api.keloObjectGetObject, "keloObjectGetObject");
    bind(api.keloObjectSetObject, "keloObjectSetObject");
    bind(api.keloObjectGetSize, "keloObjectGetSize");
    bind(api.keloObjectDebug, "keloObjectDebug");
    bind(api.keloObjectInfo, "keloObjectInfo");
    bind(api.keloObjectWarn, "keloObjectWarn");
    bind(api.keloObjectError, "keloObjectError");
    bind(api.keloProgressNew, "keloProgressNew");
    bind(api.keloProgress, "keloProgress");
    bind(api.keloKeepReference, "keloKeepReference");
    bind(api.keloTossReference, "keloTossReference");
}

void UnbindKeloApi() {
    api = KeloApi{};
    // keloapi runs the kernel that loaded this library: it is never unloaded
    // from under it, only forgotten.
    module = nullptr;
}

bool keloApiUsable() {
    return module != nullptr && api.keloKeepReference && api.keloTossReference &&
           api.keloObjectGetString && api.keloObjectError;
}

void setDllMessageSink(DllMessageSink newSink) {
    sink = std::move(newSink);
}

std::string DllMessageText(const std::string& message, double value) {
    char number[64];
    // A value too long for 64 characters, such as 1e70, fails to convert and shows as * in the
    // same column; 0 becomes 0.000 with five spaces in front.
    auto [end, error] =
        std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 3);
    std::string digits = error == std::errc() ? std::string(number, end) : std::string("*");
    if (digits.size() < 10)
        digits.insert(0, 10 - digits.size(), ' ');
    std::string text = message + digits;
    // The cut comes off the end, so a 250-character message keeps only the first 5 of its 10
    // number characters.
    if (text.size() > kMaxMessage)
        text.resize(kMaxMessage);
    return text;
}

void ShowDllMessage(const std::string& message, double value) {
    if (sink)
        sink(DllMessageText(message, value));
}

std::string GetKeloString(KeloHandle object, const char* name) {
    if (!api.keloObjectGetString || object == 0)
        return {};
    std::vector<char> buffer(kKeloStringBuffer, '\0');
    if (api.keloObjectGetString(object, name, nullptr, -1, buffer.data(), kKeloStringBuffer) <= 0)
        return {};
    // The text is read up to the first null, so a terminator in the last byte keeps that scan
    // inside the buffer even if it was filled completely.
    buffer.back() = '\0';
    std::string text(buffer.data());
    if (text.size() > kMaxKeloString)
        text.resize(kMaxKeloString);
    return text;
}

void reportError(KeloHandle object, const std::string& text) {
    if (api.keloObjectError && object != 0)
        api.keloObjectError(object, text.c_str());
}

void reportWarning(KeloHandle object, const std::string& text) {
    if (api.keloObjectWarn && object != 0)
        api.keloObjectWarn(object, text.c_str());
}

Progress::Progress(KeloHandle parent, const std::string& text) {
    if (api.keloProgressNew && parent != 0)
        object_ = api.keloProgressNew(parent, text.c_str());
}

// The delete goes through the table, so a Progress has to end before UnbindKeloApi; afterwards the
// entry is null and the object is not deleted.
Progress::~Progress() {
    if (object_ != 0 && api.keloObjectDelete)
        api.keloObjectDelete(object_);
}

bool Progress::goOn(double done, double total) {
    if (object_ == 0 || !api.keloProgress)
        return true;
    return api.keloProgress(object_, done, total) != 0;
}

} // namespace framework
