// modKELOapi: typed property access to Kelo objects for every class of the
// program. Reads never raise: a failed read gives its default, or
// vb::noValueMarker() for the typed getters. Setters answer the export's
// result when they set something, -1 otherwise; any Byte value (the marker)
// and the empty text clear the property instead. An empty attribute is the
// null attribute (the value itself); index -1 is the whole value.
#pragma once

#include <cstdint>
#include <string>

#include "keloapi.h"
#include "vbrt/variant.h"

namespace objects::modKELOapi {

// Deletes an owned handle. While a script unwinds from an error, End or a
// stop (its variables let go on the way out), the kernel hears so: a file
// whose last channel goes then is left for the run's end to drop.
void DeleteObject(KeloHandle handle);
KeloHandle NewObject(KeloHandle parent, const std::string& className);
// 0 without a kernel call when the file does not exist.
KeloHandle RestoreObject(KeloHandle parent, const std::string& fileName);
// Saves an object to a file written beside it first, so a failure leaves the
// old file whole; false then, with the cause in *reason (the kernel's, told
// of `fileName`, when its own save failed).
bool SaveObjectReplacing(KeloHandle handle, const std::string& fileName,
                         std::string* reason = nullptr);
// What the user reads of a save that wrote no file: "<what> was not saved to
// <fileName>: <reason>."
std::string NotSavedText(const std::string& what, const std::string& fileName,
                         const std::string& reason);
// SaveObjectReplacing to the user's file; a file not written is told in a
// box (on the console in a quiet run). `what` names the object ("The material").
bool SaveObjectTelling(KeloHandle handle, const std::string& fileName, const std::string& what);
std::string WindowsUserName();

std::string GetPropString(KeloHandle handle, const std::string& prop, const std::string& attr,
                          int32_t index, const std::string& defaultText);
vb::Variant GetPropLong(KeloHandle handle, const std::string& prop, const std::string& attr,
                        int32_t index, int32_t defaultValue);
vb::Variant GetPropBool(KeloHandle handle, const std::string& prop, const std::string& attr,
                        int32_t index, bool defaultValue);
vb::Variant GetPropDouble(KeloHandle handle, const std::string& prop, const std::string& attr,
                          int32_t index, double defaultValue);
// A borrowed handle; the default when the read fails.
KeloHandle GetPropObject(KeloHandle handle, const std::string& prop, const std::string& attr,
                         int32_t index, KeloHandle defaultHandle);
int32_t GetPropSize(KeloHandle handle, const std::string& prop, const std::string& attr,
                    int32_t index);
// Whether the object's class offers `prop`, asked without a kernel message.
bool HasProperty(KeloHandle handle, const std::string& prop);

int32_t SetPropLong(KeloHandle handle, const std::string& prop, const std::string& attr,
                    int32_t index, const vb::Variant& value);
int32_t SetPropBool(KeloHandle handle, const std::string& prop, const std::string& attr,
                    int32_t index, const vb::Variant& value);
int32_t SetPropDouble(KeloHandle handle, const std::string& prop, const std::string& attr,
                      int32_t index, const vb::Variant& value);
// keloObjectSetString with the text's length (so embedded NULs survive).
int32_t SetPropString(KeloHandle handle, const std::string& prop, const std::string& attr,
                      int32_t index, const std::string& text);

// A new temporary file name from the root object; "" on failure.
std::string NewTmpFileName();
// Runs a sub with the progress display open for the whole run.
int32_t CallObjectSub(KeloHandle handle, const std::string& sub);

// While it lives, the kernel's failures are kept for KernelFailure instead
// of going to the console as the kernel's own lines: for callers that tell
// them in the program's words.
class KernelFailuresKept {
  public:
    KernelFailuresKept() : was_(keloQuietFailures(1)) {}
    ~KernelFailuresKept() { keloQuietFailures(was_); }
    KernelFailuresKept(const KernelFailuresKept&) = delete;
    KernelFailuresKept& operator=(const KernelFailuresKept&) = delete;

  private:
    int was_;
};

// Why the last kernel call failed, as words for the user: without the
// class and method it names first ("KELO::Analysis::WriteFile
// keloObjectRunEngine: ") and the place in Perl's code it may end with.
// Empty when the call went through, or when `untoldOnly` and the kernel
// told the failure itself.
std::string KernelFailure(bool untoldOnly = false);

} // namespace objects::modKELOapi
