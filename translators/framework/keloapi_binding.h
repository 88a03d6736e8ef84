// The framework's binding to keloapi. The translators find keloapi by name when
// they are loaded instead of linking it, so a translator still loads (and
// answers its probes with "no") where keloapi is missing; every call below then
// fails cleanly instead of crashing.
#pragma once

#include "keloapi.h"

#include <cstdint>
#include <functional>
#include <string>

namespace framework {

// The keloapi exports the framework binds, each null until bound.
struct KeloApi {
    decltype(&::keloObjectNew) keloObjectNew = nullptr;
    decltype(&::keloObjectDelete) keloObjectDelete = nullptr;
    decltype(&::keloObjectSave) keloObjectSave = nullptr;
    decltype(&::keloObjectRestore) keloObjectRestore = nullptr;
    decltype(&::keloObjectClone) keloObjectClone = nullptr;
    decltype(&::keloObjectGetLong) keloObjectGetLong = nullptr;
    decltype(&::keloObjectSetLong) keloObjectSetLong = nullptr;
    decltype(&::keloObjectGetDouble) keloObjectGetDouble = nullptr;
    decltype(&::keloObjectSetDouble) keloObjectSetDouble = nullptr;
    decltype(&::keloObjectGetString) keloObjectGetString = nullptr;
    decltype(&::keloObjectSetString) keloObjectSetString = nullptr;
    decltype(&::keloObjectGetBool) keloObjectGetBool = nullptr;
    decltype(&::keloObjectSetBool) keloObjectSetBool = nullptr;
    decltype(&::keloObjectGetObject) keloObjectGetObject = nullptr;
    decltype(&::keloObjectSetObject) keloObjectSetObject = nullptr;
    decltype(&::keloObjectGetSize) keloObjectGetSize = nullptr;
    decltype(&::keloObjectDebug) keloObjectDebug = nullptr;
    decltype(&::keloObjectInfo) keloObjectInfo = nullptr;
    decltype(&::keloObjectWarn) keloObjectWarn = nullptr;
    decltype(&::keloObjectError) keloObjectError = nullptr;
    decltype(&::keloProgressNew) keloProgressNew = nullptr;
    decltype(&::keloProgress) keloProgress = nullptr;
    decltype(&::keloKeepReference) keloKeepReference = nullptr;
    decltype(&::keloTossReference) keloTossReference = nullptr;
};

// The library-wide binding (empty until BindKeloApi).
const KeloApi& keloApi();

// Loads keloapi by name (libkeloapi.so, found beside the translator through its
// RPATH) and binds the exports by name. A missing export leaves its entry empty
// and is announced with ShowDllMessage(name, 0). Without keloapi nothing is bound.
void BindKeloApi();
void UnbindKeloApi();
// True while keloapi is loaded and the exports every open and create needs are bound.
bool keloApiUsable();

// The messages that have no caller to go to (a missing export, all file slots
// taken, a failed close). Libraries never open dialogs: the text goes to the
// sink, which the export layer points at the Kelo object of the call in progress.
using DllMessageSink = std::function<void(const std::string&)>;
void setDllMessageSink(DllMessageSink sink);
// The message followed by value as a real number right-aligned in 10 characters
// with 3 decimals, at most 255 characters in all.
std::string DllMessageText(const std::string& message, double value);
void ShowDllMessage(const std::string& message, double value);

// The string property name of object (whole value, no attribute), at most 255
// characters; empty when it cannot be read.
std::string GetKeloString(KeloHandle object, const char* name);

// Reports text on object through keloObjectError (nothing without keloapi).
void reportError(KeloHandle object, const std::string& text);
// Reports text on object through keloObjectWarn: the work was done, with a caveat.
void reportWarning(KeloHandle object, const std::string& text);

// A progress object under a parent, deleted when this goes. One rule in every
// library: keloProgress answering 0 means cancel. Without a progress object
// (keloapi missing, or it could not be made) the work goes on.
class Progress {
  public:
    Progress(KeloHandle parent, const std::string& text);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    // Reports done of total; false when the user cancelled.
    bool goOn(double done, double total);

  private:
    KeloHandle object_ = 0;
};

} // namespace framework
