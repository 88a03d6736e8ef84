/*
 * Wraps the kernel's C calls for creating, reading, writing and saving objects so that callers can
 * work with strings and script values. The getters answer a zero handle with a default, while the
 * setters turn a script value into the kernel's type and return the kernel's result, or -1 when
 * the value is refused or clears the property. Saving checks first that the target is not one of
 * the object's own input files, then lets the kernel write, and words any failure for the user.
 * The root object in the shared context is the parent for temporary file names and carries the
 * flag raised while errors unwind.
 */
#include "objects/kelo_api.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <regex>
#include <vector>

#include "objects/object_context.h"
#include "objects/output_run.h"
#include "objects/write_targets.h"
#include "vbrt/conversions.h"
#include "vbrt/error.h"

namespace objects::modKELOapi {

namespace {

// An empty attribute goes to the kernel as a null pointer. Otherwise the pointer borrows the
// caller's string, so it is good only while that string lives, which holds for an argument used
// within one call.
const char* attribute(const std::string& attr) {
    return attr.empty() ? nullptr : attr.c_str();
}

// The result is -1 whatever the kernel answers, the same number a refused value gives, so a caller
// of the setters cannot tell the two apart.
int32_t clear(KeloHandle h, const std::string& prop, int32_t index) {
    keloObjectClear(h, prop.c_str(), nullptr, index);
    return -1;
}

// The run time's text rules, with the conversion error kept inside the setter.
template <class F> bool convert(F&& f) {
    // Only vb::Error becomes false; any other exception still passes through to the setter's
    // caller.
    try {
        f();
        return true;
    } catch (const vb::Error&) {
        return false;
    }
}

} // namespace

void DeleteObject(KeloHandle handle) {
    const KeloHandle root = context().root;
    // A script's error, End and stop travel as exceptions through the
    // frames whose variables go.
    const bool unwinding = std::uncaught_exceptions() > 0 && root != 0 && handle != 0;
    // The flag on the root is raised just before the delete and lowered just after it, so it is
    // set only for deletes made while an exception is in flight. The delete itself runs in either
    // case.
    if (unwinding)
        keloObjectSetLong(root, "ReleaseUnwinding", nullptr, -1, 1);
    keloObjectDelete(handle);
    if (unwinding)
        keloObjectSetLong(root, "ReleaseUnwinding", nullptr, -1, 0);
}

// The class name is passed on as given; keloObject::Create puts the "KELO::" prefix in front
// before it calls here.
KeloHandle NewObject(KeloHandle parent, const std::string& className) {
    return keloObjectNew(parent, className.c_str());
}

KeloHandle RestoreObject(KeloHandle parent, const std::string& fileName) {
    // A file that does not exist gives 0 without the kernel being asked, the same answer a caller
    // tests for after a failed restore.
    if (!shell().FileExists(fileName))
        return 0;
    return keloObjectRestore(parent, fileName.c_str());
}

namespace {

// The kernel's reason for a failed save of `fileName`:
// "Cannot write <fileName>: the disk is full" becomes "the disk is full".
std::string kernelSaveFailure(const std::string& fileName) {
    std::string text = KernelFailure();
    const std::string cannot = "Cannot write " + fileName + ": ";
    // Searching backwards from position 0 can match only at the very start, so the same words
    // later in the message are left alone.
    if (text.rfind(cannot, 0) == 0)
        text.erase(0, cannot.size());
    return text;
}

} // namespace

// Returns the last kernel failure without its source position and calling routine. With
// untoldOnly, a failure the kernel reports as already told gives an empty text, so it is not shown
// twice.
std::string KernelFailure(bool untoldOnly) {
    if (untoldOnly && keloLastFailureTold())
        return {};
    // The first call, with no buffer, asks only for the length. A negative answer counts as 0, and
    // one more character leaves room for the terminator; the second call fills the text and its
    // result trims it.
    std::string text(std::size_t(std::max(keloLastFailure(nullptr, 0), 0)) + 1, '\0');
    text.resize(std::size_t(keloLastFailure(text.data(), int32_t(text.size()))));
    static const std::regex place(R"((,? at \S+ line \d+\.?)?\s*$)");
    // Matches the routine at the start: "KELO::Object Save: bad name" becomes "bad name". Both
    // patterns are static so that they are built once.
    static const std::regex caller(R"(^KELO(::\w+)* \w+: )");
    text = std::regex_replace(text, place, "", std::regex_constants::format_first_only);
    return std::regex_replace(text, caller, "", std::regex_constants::format_first_only);
}

// Returns true only when the kernel reports the file written. A non-null reason receives the cause
// and also silences the kernel's own message, so whoever passes one has to tell the user.
bool SaveObjectReplacing(KeloHandle handle, const std::string& fileName, std::string* reason) {
    // An object saved over the file its own channels are read from would destroy them.
    if (std::string own = OwnInputReason(fileName, FilesOfChannels(handle), "its channels");
        !own.empty()) {
        if (reason)
            *reason = own;
        runs::noteUnwritten(fileName);
        return false;
    }
    // The kernel replaces the file itself, whole or not at all (a hidden
    // folder beside it, flushed, then renamed), so its reason names the
    // user's file, not a temporary of ours. A caller that takes the reason
    // tells it in its own words: keloapi does not write it out as well.
    const int wasQuiet = keloQuietFailures(reason != nullptr);
    const bool saved = keloObjectSave(handle, fileName.c_str()) == 1;
    // The earlier setting is put back instead of being switched off, so a caller that had already
    // silenced failures stays silent.
    keloQuietFailures(wasQuiet);
    if (!saved && reason)
        *reason = kernelSaveFailure(fileName);
    // Announced only after success, since after a failure the old file is still the one in place.
    if (saved)
        FileReplaced(fileName);
    return saved;
}

// "The map", "a.kelo" and "the disk is full" give "The map was not saved to a.kelo: the disk is
// full." The closing full stop is added here, so the reason must come without one. An empty file
// name or reason simply drops its part.
std::string NotSavedText(const std::string& what, const std::string& fileName,
                         const std::string& reason) {
    return what + " was not saved" + (fileName.empty() ? std::string() : " to " + fileName) +
           (reason.empty() ? "." : ": " + reason + ".");
}

bool SaveObjectTelling(KeloHandle handle, const std::string& fileName, const std::string& what) {
    std::string reason;
    // Passing a reason keeps the kernel quiet, which leaves the message box below as the one
    // report of the failure.
    if (SaveObjectReplacing(handle, fileName, &reason))
        return true;
    shell().MessageBox(NotSavedText(what, fileName, reason));
    return false;
}

std::string WindowsUserName() {
    // The login name of the process's user; "" when the system has none.
    std::vector<char> buffer(4096);
    passwd entry{}, *found = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested. The
    // name lies inside the local buffer and is copied into the returned string before the buffer
    // goes.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return "";
}

// Asks for the size first and then for the text. The default is returned for a zero handle, a
// failed read and also for a size of 0, so a caller that must tell an empty text from a missing
// one cannot do so here.
std::string GetPropString(KeloHandle handle, const std::string& prop, const std::string& attr,
                          int32_t index, const std::string& defaultText) {
    if (handle == 0)
        return defaultText;
    int32_t length = GetPropSize(handle, prop, attr, index);
    if (length <= 0)
        return defaultText;
    // Five characters beyond the reported size, all zero, leave room for a terminator, which the
    // cut below searches for.
    std::string buffer(std::size_t(length) + 5, '\0');
    if (keloObjectGetString(handle, prop.c_str(), attribute(attr), index, buffer.data(),
                            length + 5) == 0)
        return defaultText;
    buffer.resize(buffer.find('\0'));
    return buffer;
}

// A zero handle gives the default, but a failed read gives the no-value marker. Callers must test
// for that marker before they treat the result as a number.
vb::Variant GetPropLong(KeloHandle handle, const std::string& prop, const std::string& attr,
                        int32_t index, int32_t defaultValue) {
    if (handle == 0)
        return defaultValue;
    int32_t value = 0;
    if (keloObjectGetLong(handle, prop.c_str(), attribute(attr), index, &value) == 0)
        return vb::noValueMarker();
    return value;
}

vb::Variant GetPropBool(KeloHandle handle, const std::string& prop, const std::string& attr,
                        int32_t index, bool defaultValue) {
    if (handle == 0)
        return defaultValue;
    int32_t value = 0;
    if (keloObjectGetBool(handle, prop.c_str(), attribute(attr), index, &value) == 0)
        return vb::noValueMarker();
    // Any non-zero number counts as true, so both 1 and the -1 that SetPropBool writes read back
    // as true.
    return value != 0;
}

vb::Variant GetPropDouble(KeloHandle handle, const std::string& prop, const std::string& attr,
                          int32_t index, double defaultValue) {
    if (handle == 0)
        return defaultValue;
    double value = 0;
    if (keloObjectGetDouble(handle, prop.c_str(), attribute(attr), index, &value) == 0)
        return vb::noValueMarker();
    return value;
}

// A plain handle cannot carry the no-value marker, so here a failed read gives the default handle
// as well.
KeloHandle GetPropObject(KeloHandle handle, const std::string& prop, const std::string& attr,
                         int32_t index, KeloHandle defaultHandle) {
    if (handle == 0)
        return defaultHandle;
    KeloHandle value = 0;
    if (keloObjectGetObject(handle, prop.c_str(), attribute(attr), index, &value) == 0)
        return defaultHandle;
    return value;
}

// A failed query and a zero handle both give 0, so loops over the elements simply do not run.
int32_t GetPropSize(KeloHandle handle, const std::string& prop, const std::string& attr,
                    int32_t index) {
    if (handle == 0)
        return 0;
    int32_t size = 0;
    if (keloObjectGetSize(handle, prop.c_str(), attribute(attr), index, &size) == 0)
        return 0;
    return size;
}

bool HasProperty(KeloHandle handle, const std::string& prop) {
    // The kernel's list of property names is searched one by one with an exact, case-sensitive
    // comparison. Each name costs a size query and a read, so repeated calls on an object with
    // many properties add up.
    const int32_t n = GetPropSize(handle, "!_!AllProperties", "", -1);
    for (int32_t i = 0; i < n; ++i)
        if (GetPropString(handle, "!_!AllProperties", "", i, "") == prop)
            return true;
    return false;
}

namespace {

// A number from a script's value for a LONG or DOUBLE property: numbers are
// converted, an empty text or a Byte clears the property, anything else is
// refused (-1).
template <class T, class Convert, class Set>
int32_t setNumber(KeloHandle handle, const std::string& prop, int32_t index,
                  const vb::Variant& value, Convert toNumber, Set set) {
    T number = 0;
    switch (value.type()) {
    case vb::VarType::String:
        if (value.get<std::string>().empty())
            return clear(handle, prop, index);
        // Text that is not empty is treated like a number: "12" is converted, while text the
        // conversion raises an error for ends as -1 with the property untouched.
        [[fallthrough]];
    case vb::VarType::Integer:
    case vb::VarType::Long:
    case vb::VarType::Single:
    case vb::VarType::Double:
        if (!convert([&] { number = toNumber(value); }))
            return -1;
        return set(number);
    case vb::VarType::Byte:
        return clear(handle, prop, index);
    // Boolean and Empty values end here too, so they do not pass as numbers.
    default:
        return -1;
    }
}

} // namespace

int32_t SetPropLong(KeloHandle handle, const std::string& prop, const std::string& attr,
                    int32_t index, const vb::Variant& value) {
    // The conversion runs inside setNumber under its error guard, so a value CLng cannot take
    // gives -1 instead of an error in the script.
    return setNumber<int32_t>(
        handle, prop, index, value, [](const vb::Variant& v) { return vb::CLng(v); },
        [&](int32_t n) {
            return keloObjectSetLong(handle, prop.c_str(), attribute(attr), index, n);
        });
}

int32_t SetPropDouble(KeloHandle handle, const std::string& prop, const std::string& attr,
                      int32_t index, const vb::Variant& value) {
    return setNumber<double>(
        handle, prop, index, value, [](const vb::Variant& v) { return vb::CDbl(v); },
        [&](double n) {
            return keloObjectSetDouble(handle, prop.c_str(), attribute(attr), index, n);
        });
}

int32_t SetPropBool(KeloHandle handle, const std::string& prop, const std::string& attr,
                    int32_t index, const vb::Variant& value) {
    auto set = [&](bool b) {
        // True is written as -1, the script language's own number for it.
        return keloObjectSetBool(handle, prop.c_str(), attribute(attr), index, b ? -1 : 0);
    };
    switch (value.type()) {
    case vb::VarType::Integer:
    case vb::VarType::Long: {
        // Only 1 and 0 are taken from whole numbers; 2, for example, returns -1 and leaves the
        // property as it was.
        int32_t n = vb::CLng(value);
        if (n == 1)
            return set(true);
        if (n == 0)
            return set(false);
        return -1;
    }
    case vb::VarType::String: {
        const std::string& text = value.get<std::string>();
        if (text.empty())
            return clear(handle, prop, index);
        bool b = false;
        // Only the words count here, not numbers in text.
        if (!vb::IsNumeric(value) && convert([&] { b = vb::CBool(value); }))
            return set(b);
        return -1;
    }
    case vb::VarType::Boolean:
        return set(value.get<bool>());
    case vb::VarType::Byte:
        // Unlike the numeric setters, a Byte both clears the property and then writes False, and
        // the result is that of the write.
        clear(handle, prop, index);
        return set(false);
    default:
        return set(false); // Single, Double, Empty, Date, Currency, objects ...
    }
}

int32_t SetPropString(KeloHandle handle, const std::string& prop, const std::string& attr,
                      int32_t index, const std::string& text) {
    // The length travels with the text, so the kernel need not look for a terminator. An empty
    // text is written with length 0 and does not go through clear.
    return keloObjectSetString(handle, prop.c_str(), attribute(attr), index, text.data(),
                               int32_t(text.size()));
}

std::string NewTmpFileName() {
    std::string buffer(500, '\0');
    // The size given to the kernel must match the buffer above. The text is cut at its first zero,
    // and a failure gives an empty name.
    if (keloObjectGetTmpFile(context().root, buffer.data(), 500) == 0)
        return "";
    buffer.resize(buffer.find('\0'));
    return buffer;
}

int32_t CallObjectSub(KeloHandle handle, const std::string& sub) {
    // Lives until the function returns, so it spans the whole kernel call and ends even if an
    // exception leaves it.
    ProgressScope progress;
    return keloObjectCallSub(handle, sub.c_str());
}

} // namespace objects::modKELOapi
