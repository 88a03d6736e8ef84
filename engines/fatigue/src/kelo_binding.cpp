/*
 * Binds the engine to keloapi at run time and wraps its calls. BindKeloApi fills the table `api`,
 * through which the accessors, messages, progress and ReadPointTable work, so it has to succeed
 * before they are used; UnbindKeloApi empties it again. The accessors turn a failed read into a
 * default instead of an error: 0, false, an empty text or the undefined value. Binding clears
 * `root`, so a run sets it afterwards, and progress objects and point tables are opened on it.
 */
#include "kelo_binding.h"
#include "number_format.h"

#include <dlfcn.h>

#include <cmath>
#include <filesystem>

namespace fatigue::kelo {

Api api;
KeloHandle messageTarget = 0;
KeloHandle root = 0;

namespace {

void* library = nullptr;
KeloHandle progress = 0;
// 200 lies outside the usual 0 to 100, so the first update of a run counts as a change and is
// passed on.
int32_t lastPercentage = 200;
std::string undefinedList;

// The host has loaded keloapi already, so the plain name finds it; beside this
// library is where the install layout puts it otherwise.
void* LoadKeloApi() {
    // For a library already in the process dlopen returns the same handle and raises its reference
    // count; the dlclose in UnbindKeloApi gives that count back.
    if (void* handle = dlopen("libkeloapi.so", RTLD_NOW | RTLD_GLOBAL))
        return handle;
    Dl_info info;
    // The address of this function tells dladdr which loaded file holds the engine. An engine at
    // /opt/x/engine.so thus leads to /opt/x/libkeloapi.so.
    if (dladdr(reinterpret_cast<void*>(&LoadKeloApi), &info) && info.dli_fname) {
        std::filesystem::path beside =
            std::filesystem::path(info.dli_fname).parent_path() / "libkeloapi.so";
        return dlopen(beside.c_str(), RTLD_NOW | RTLD_GLOBAL);
    }
    return nullptr;
}

// Takes the function type from the slot itself, so each pointer gets the signature declared in
// keloapi.h. A failed lookup is noted and the binding goes on, so one run reports all missing
// names.
template <class Function>
void Look(Function& slot, const char* name, std::vector<std::string>& missing) {
    slot = reinterpret_cast<Function>(GetProcOrReport(library, name));
    if (!slot)
        missing.push_back(name);
}

} // namespace

void* GetProcOrReport(void* library, const char* name) {
    // On Linux a null handle means RTLD_DEFAULT, a search of the whole process, so a null library
    // is kept away from dlsym and counts as a missing entry.
    void* entry = library ? dlsym(library, name) : nullptr;
    if (!entry)
        ShowMessage(name, "Bad Proc");
    return entry;
}

bool BindKeloApi(KeloHandle analysis) {
    // Set before the lookups, because ShowMessage reports on this object and stays silent without
    // it.
    messageTarget = analysis;
    root = 0;
    api = Api{};
    library = LoadKeloApi();
    if (!library)
        return false;
    // The error entry first, so that a missing name can be reported.
    api.ObjectError =
        reinterpret_cast<decltype(api.ObjectError)>(dlsym(library, "keloObjectError"));
    std::vector<std::string> missing;
    Look(api.ObjectNew, "keloObjectNew", missing);
    Look(api.ObjectDelete, "keloObjectDelete", missing);
    Look(api.ObjectSave, "keloObjectSave", missing);
    Look(api.ObjectRestore, "keloObjectRestore", missing);
    Look(api.ObjectClone, "keloObjectClone", missing);
    Look(api.ObjectGetLong, "keloObjectGetLong", missing);
    Look(api.ObjectSetLong, "keloObjectSetLong", missing);
    Look(api.ObjectGetDouble, "keloObjectGetDouble", missing);
    Look(api.ObjectSetDouble, "keloObjectSetDouble", missing);
    Look(api.ObjectGetString, "keloObjectGetString", missing);
    Look(api.ObjectSetString, "keloObjectSetString", missing);
    Look(api.ObjectGetBool, "keloObjectGetBool", missing);
    Look(api.ObjectSetBool, "keloObjectSetBool", missing);
    Look(api.ObjectGetObject, "keloObjectGetObject", missing);
    Look(api.ObjectSetObject, "keloObjectSetObject", missing);
    Look(api.ObjectGetSize, "keloObjectGetSize", missing);
    Look(api.ObjectDebug, "keloObjectDebug", missing);
    Look(api.ObjectInfo, "keloObjectInfo", missing);
    Look(api.ObjectWarn, "keloObjectWarn", missing);
    Look(api.ObjectError, "keloObjectError", missing);
    Look(api.ProgressNew, "keloProgressNew", missing);
    Look(api.Progress, "keloProgress", missing);
    Look(api.ChannelOpen, "keloChannelOpen", missing);
    Look(api.ChannelCreate, "keloChannelCreate", missing);
    Look(api.ChannelDataSeek, "keloChannelDataSeek", missing);
    Look(api.ChannelGetDataFloat, "keloChannelGetDataFloat", missing);
    Look(api.ChannelAddBurst, "keloChannelAddBurst", missing);
    Look(api.ChannelWriteHeader, "keloChannelWriteHeader", missing);
    Look(api.ChannelSetDataFloat, "keloChannelSetDataFloat", missing);
    Look(api.ChannelGetBinValue, "keloChannelGetBinValue", missing);
    Look(api.ChannelGetNextBinValue, "keloChannelGetNextBinValue", missing);
    Look(api.ChannelSetBinValue, "keloChannelSetBinValue", missing);
    Look(api.ChannelScanToTime, "keloChannelScanToTime", missing);
    Look(api.ChannelTimeToScan, "keloChannelTimeToScan", missing);
    Look(api.KeepReference, "keloKeepReference", missing);
    Look(api.TossReference, "keloTossReference", missing);
    // Any missing entry fails the run before an analysis starts, so no call
    // can go through a null entry.
    return missing.empty();
}

void UnbindKeloApi() {
    // The library and the table go together, since entries kept after dlclose could point into
    // unmapped code. The progress handle is only forgotten, so ProgressEnd has to run before this
    // to delete it. An OwnedHandle that outlives this call finds a null ObjectDelete and leaves
    // its object alone.
    if (library)
        dlclose(library);
    library = nullptr;
    api = Api{};
    root = 0;
    messageTarget = 0;
    progress = 0;
}

int32_t GetLongValue(KeloHandle object, const char* name, int32_t index) {
    int32_t value = 0;
    // Only a result above 0 counts as success. A failed read gives 0, which the caller cannot tell
    // from a stored 0.
    return api.ObjectGetLong(object, name, nullptr, index, &value) > 0 ? value : 0;
}

int32_t GetLimitsLongValue(KeloHandle object, const char* name, int32_t index) {
    int32_t value = 0;
    return api.ObjectGetLong(object, name, "Limits", index, &value) > 0 ? value : 0;
}

double GetDoubleValue(KeloHandle object, const char* name, int32_t index) {
    double value = 0;
    // A missing number must not read as 0, which can be a real value; NoteIfUndefined and the
    // callers' own defaults depend on the difference.
    return api.ObjectGetDouble(object, name, nullptr, index, &value) > 0 ? value : kUndefinedValue;
}

bool GetBoolValue(KeloHandle object, const char* name, int32_t index) {
    int32_t value = 0;
    return api.ObjectGetBool(object, name, nullptr, index, &value) > 0 && value != 0;
}

namespace {
// A text of any length: its size first, then the text.
bool ReadText(KeloHandle object, const char* name, const char* attribute, int32_t index,
              std::string& text) {
    int32_t size = 0;
    // Without a usable size the text gets room for 9999 characters. The extra byte below holds the
    // final NUL, so even a size of 0 gives a valid buffer.
    if (api.ObjectGetSize(object, name, attribute, index, &size) <= 0 || size < 0)
        size = 9999;
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    if (api.ObjectGetString(object, name, attribute, index, buffer.data(),
                            static_cast<int32_t>(buffer.size())) <= 0)
        return false;
    // Copies up to the first NUL, so the unused rest of the buffer does not become part of the
    // text.
    text.assign(buffer.data());
    return true;
}
} // namespace

std::string GetStringValue(KeloHandle object, const char* name, int32_t index) {
    std::string text;
    return ReadText(object, name, nullptr, index, text) ? text : std::string();
}

KeloHandle GetObjectValue(KeloHandle object, const char* name, int32_t index) {
    KeloHandle value = 0;
    return api.ObjectGetObject(object, name, nullptr, index, &value) > 0 ? value : 0;
}

int32_t GetCountValue(KeloHandle object, const char* name, int32_t index) {
    int32_t count = 0;
    return api.ObjectGetSize(object, name, nullptr, index, &count) != 0 ? count : 0;
}

bool SetLongValue(KeloHandle object, const char* name, int32_t index, int32_t value) {
    return api.ObjectSetLong(object, name, nullptr, index, value) > 0;
}

bool SetDoubleValue(KeloHandle object, const char* name, int32_t index, double value) {
    return api.ObjectSetDouble(object, name, nullptr, index, value) > 0;
}

bool SetTextValue(KeloHandle object, const char* name, int32_t index, const std::string& text) {
    // A length of 0 would mean "up to the NUL"; an empty text is passed as such.
    return api.ObjectSetString(object, name, nullptr, index, text.c_str(),
                               static_cast<int32_t>(text.size())) > 0;
}

bool SetChannelKeyword(KeloHandle channel, const char* key, const std::string& text) {
    // Keywords are properties of an object of their own; a channel without it makes the call
    // return false.
    KeloHandle keywords = GetObjectValue(channel, "AllChannelKeywords", -1);
    return keywords && SetTextValue(keywords, key, -1, text);
}

int32_t GetLimitIndex(KeloHandle object, const char* name, int32_t index) {
    std::string value;
    if (!ReadText(object, name, nullptr, index, value))
        return 0;
    int32_t count = 0;
    if (api.ObjectGetSize(object, name, "Limits", -1, &count) <= 0 || count <= 0)
        return 0;
    auto lower = [](std::string s) {
        // Folds only A to Z, which keeps the comparison independent of the locale.
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    const std::string wanted = lower(value);
    int32_t found = 0;
    for (int32_t k = 0; k < count; ++k) {
        std::string entry;
        // One unreadable entry ends the search with 0, even after an earlier match.
        if (!ReadText(object, name, "Limits", k, entry))
            return 0;
        // The loop runs on after a match. With the limits "Low", "High", "HIGH" the value "high"
        // gives 3; k + 1 keeps 0 free for "not found".
        if (lower(entry) == wanted)
            found = k + 1;
    }
    return found;
}

std::string KeloInstallDirText() {
    return root ? GetStringValue(root, "KELOInstallDir") : "";
}
std::string AppDataDirText() {
    return root ? GetStringValue(root, "AppDataDir") : "";
}

void ClearUndefinedList() {
    undefinedList.clear();
}

void NoteIfUndefined(const char* name, double value) {
    if (IsUndefined(value))
        undefinedList += std::string(name) + " is undefined\n";
}

bool ShowUndefinedList() {
    // The list is kept after reporting, so ClearUndefinedList has to come before the parameters of
    // the next check are noted.
    if (undefinedList.empty())
        return true;
    std::string text = undefinedList;
    text.pop_back(); // the last line break
    ShowMessage(text, "ERROR");
    return false;
}

void ShowMessage(const std::string& text, const std::string& caption) {
    // Also reached while binding, when the error entry itself may be the one that is missing; the
    // text is then dropped.
    if (!api.ObjectError || !messageTarget)
        return;
    std::string message = caption.empty() ? text : caption + ": " + text;
    api.ObjectError(messageTarget, message.c_str());
}

void ShowNumberMessage(const std::string& text, const std::string& caption, double number) {
    std::string value = NumberText(10, 3, number);
    // Pads on the left to 10 characters, so "1.000" gets five spaces in front; a longer number
    // stays whole.
    if (value.size() < 10)
        value.insert(0, 10 - value.size(), ' ');
    ShowMessage(text + value, caption);
}

void ProgressStart(const std::string& title) {
    ProgressEnd(); // one progress object at a time
    lastPercentage = 200;
    // Without a root there is no progress object, and the other progress functions then skip the
    // kernel while the computation carries on.
    if (root)
        progress = api.ProgressNew(root, title.c_str());
}

void ProgressText(const std::string& text) {
    if (progress)
        api.ObjectSetString(progress, "ProgressText", nullptr, -1, text.c_str(),
                            static_cast<int32_t>(text.size()));
}

int32_t ProgressUpdate(double done, double total) {
    // Avoids dividing by zero; 1 tells the caller to continue.
    if (total == 0)
        return 1;
    float ratio = static_cast<float>(done / total * 100);
    int32_t percentage = static_cast<int32_t>(std::nearbyint(ratio));
    // With a total of 10000, 1234 and 1249 both round to 12 and only the first is sent; 1251
    // rounds to 13 and is sent again. A stop by the user is therefore noticed only when the
    // percentage changes.
    if (percentage == lastPercentage)
        return 1;
    lastPercentage = percentage;
    // 0 from the kernel: the user asked to stop.
    if (progress && api.Progress(progress, std::min(done, total), total) == 0)
        return 0;
    return 1;
}

void ProgressEnd() {
    if (!progress)
        return;
    ProgressText("");
    api.Progress(progress, 0, 100);
    api.ObjectDelete(progress);
    progress = 0;
}

bool ReadPointTable(const std::string& path, std::vector<float>& x, std::vector<float>& y) {
    // Both channels are opened from the same path, and their owners delete the handles on each
    // early return. The number in the error message is the channel that failed.
    OwnedHandle first(api.ChannelOpen(root, path.c_str(), 1));
    if (!first.Get()) {
        ShowNumberMessage("Cannot open " + path, "", 1);
        return false;
    }
    int32_t n = GetLongValue(first.Get(), "NumPoints");
    if (GetStringValue(first.Get(), "ChanType") != "SEQUENTIAL" ||
        GetLongValue(first.Get(), "NumChans") != 2)
        return false;
    OwnedHandle second(api.ChannelOpen(root, path.c_str(), 2));
    if (!second.Get()) {
        ShowNumberMessage("Cannot open " + path, "", 2);
        return false;
    }
    // Points are paired by position, so both channels must hold the same number of them.
    if (GetLongValue(second.Get(), "NumPoints") != n ||
        GetStringValue(second.Get(), "ChanType") != "SEQUENTIAL")
        return false;
    // A file without points gives two empty vectors and still succeeds. After a failed read below,
    // the vectors may hold zeros or partial data, so they count only when the result is true.
    x.assign(n > 0 ? n : 0, 0.0f);
    y.assign(n > 0 ? n : 0, 0.0f);
    if (n > 0) {
        api.ChannelDataSeek(first.Get(), 0, "POSITION_ABSOLUTE");
        api.ChannelDataSeek(second.Get(), 0, "POSITION_ABSOLUTE");
        // Whole blocks: a point is one float in each two-dimensional channel.
        if (api.ChannelGetDataFloat(first.Get(), n, x.data()) != n ||
            api.ChannelGetDataFloat(second.Get(), n, y.data()) != n)
            return false;
    }
    return true;
}

} // namespace fatigue::kelo
