// The engine's only way to the Kelo objects: keloapi loaded by name at each
// export call and looked up by name, never linked, so nothing of it is held
// between calls. Also the typed property accessors with the engine's
// missing-value rule (a missing double reads as 1e50), progress, messages,
// the list of undefined parameters and the two-channel point tables.
// Module-level state: one analysis runs at a time.
#pragma once

#include "keloapi.h"
#include "progress_sink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fatigue::kelo {

// The 36 entry points, null until bound.
struct Api {
    decltype(&::keloObjectNew) ObjectNew = nullptr;
    decltype(&::keloObjectDelete) ObjectDelete = nullptr;
    decltype(&::keloObjectSave) ObjectSave = nullptr;
    decltype(&::keloObjectRestore) ObjectRestore = nullptr;
    decltype(&::keloObjectClone) ObjectClone = nullptr;
    decltype(&::keloObjectGetLong) ObjectGetLong = nullptr;
    decltype(&::keloObjectSetLong) ObjectSetLong = nullptr;
    decltype(&::keloObjectGetDouble) ObjectGetDouble = nullptr;
    decltype(&::keloObjectSetDouble) ObjectSetDouble = nullptr;
    decltype(&::keloObjectGetString) ObjectGetString = nullptr;
    decltype(&::keloObjectSetString) ObjectSetString = nullptr;
    decltype(&::keloObjectGetBool) ObjectGetBool = nullptr;
    decltype(&::keloObjectSetBool) ObjectSetBool = nullptr;
    decltype(&::keloObjectGetObject) ObjectGetObject = nullptr;
    decltype(&::keloObjectSetObject) ObjectSetObject = nullptr;
    decltype(&::keloObjectGetSize) ObjectGetSize = nullptr;
    decltype(&::keloObjectDebug) ObjectDebug = nullptr;
    decltype(&::keloObjectInfo) ObjectInfo = nullptr;
    decltype(&::keloObjectWarn) ObjectWarn = nullptr;
    decltype(&::keloObjectError) ObjectError = nullptr;
    decltype(&::keloProgressNew) ProgressNew = nullptr;
    decltype(&::keloProgress) Progress = nullptr;
    decltype(&::keloChannelOpen) ChannelOpen = nullptr;
    decltype(&::keloChannelCreate) ChannelCreate = nullptr;
    decltype(&::keloChannelDataSeek) ChannelDataSeek = nullptr;
    decltype(&::keloChannelGetDataFloat) ChannelGetDataFloat = nullptr;
    decltype(&::keloChannelAddBurst) ChannelAddBurst = nullptr;
    decltype(&::keloChannelWriteHeader) ChannelWriteHeader = nullptr;
    decltype(&::keloChannelSetDataFloat) ChannelSetDataFloat = nullptr;
    decltype(&::keloChannelGetBinValue) ChannelGetBinValue = nullptr;
    decltype(&::keloChannelGetNextBinValue) ChannelGetNextBinValue = nullptr;
    decltype(&::keloChannelSetBinValue) ChannelSetBinValue = nullptr;
    decltype(&::keloChannelScanToTime) ChannelScanToTime = nullptr;
    decltype(&::keloChannelTimeToScan) ChannelTimeToScan = nullptr;
    decltype(&::keloKeepReference) KeepReference = nullptr;
    decltype(&::keloTossReference) TossReference = nullptr;
};
extern Api api;

// Loads keloapi and looks up every entry point; false when the library cannot
// be loaded or an entry point the engine calls is missing (each missing name
// is reported once, as "Bad Proc").
bool BindKeloApi(KeloHandle analysis);
// The entry point of that name in the library; null, reported as "Bad Proc"
// with the name as its text, when the library has none.
void* GetProcOrReport(void* library, const char* name);
void UnbindKeloApi();

// The analysis of the current run: messages are reported on it.
extern KeloHandle messageTarget;
// The root object of the current run (borrowed).
extern KeloHandle root;

int32_t GetLongValue(KeloHandle object, const char* name, int32_t index = -1);
int32_t GetLimitsLongValue(KeloHandle object, const char* name, int32_t index);
double GetDoubleValue(KeloHandle object, const char* name, int32_t index = -1);
bool GetBoolValue(KeloHandle object, const char* name, int32_t index = -1);
std::string GetStringValue(KeloHandle object, const char* name, int32_t index = -1);
KeloHandle GetObjectValue(KeloHandle object, const char* name, int32_t index = -1);
int32_t GetCountValue(KeloHandle object, const char* name, int32_t index = -1);
bool SetLongValue(KeloHandle object, const char* name, int32_t index, int32_t value);
bool SetDoubleValue(KeloHandle object, const char* name, int32_t index, double value);
bool SetTextValue(KeloHandle object, const char* name, int32_t index, const std::string& text);
bool SetChannelKeyword(KeloHandle channel, const char* key, const std::string& text);
// 1-based position of the property's text in its "Limits" list (case of a-z
// ignored, the last match wins); 0 when not found or unreadable.
int32_t GetLimitIndex(KeloHandle object, const char* name, int32_t index = -1);

std::string KeloInstallDirText();
std::string AppDataDirText();

void ClearUndefinedList();
void NoteIfUndefined(const char* name, double value);
// True when nothing is undefined; otherwise reports the list as an error.
bool ShowUndefinedList();

// Reports a text the engine would have shown in a box: errors go to the
// analysis object's Error method, the caption leading the text.
void ShowMessage(const std::string& text, const std::string& caption);
void ShowNumberMessage(const std::string& text, const std::string& caption, double number);

void ProgressStart(const std::string& title);
void ProgressText(const std::string& text);
// Reports at most once per whole percent; 0 when the user asked to stop.
int32_t ProgressUpdate(double done, double total);
void ProgressEnd();

// Progress of the core computations, forwarded to the run's progress object;
// a stop asked for there ends the counting and fails the run.
class RunProgress : public ProgressSink {
  public:
    void Text(const std::string& text) override { ProgressText(text); }
    void Update(double done, double total) override {
        if (ProgressUpdate(done, total) == 0)
            cancelled_ = true;
    }
    bool Cancelled() const override { return cancelled_; }

  private:
    bool cancelled_ = false;
};

// Reads a data file whose channel 1 holds x and channel 2 the matching y.
bool ReadPointTable(const std::string& path, std::vector<float>& x, std::vector<float>& y);

// Owns a handle that the engine created or opened: deleted on every path.
class OwnedHandle {
  public:
    explicit OwnedHandle(KeloHandle handle = 0) : handle_(handle) {}
    ~OwnedHandle() { Reset(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    KeloHandle Get() const { return handle_; }
    void Reset(KeloHandle handle = 0) {
        if (handle_ && api.ObjectDelete)
            api.ObjectDelete(handle_);
        handle_ = handle;
    }

  private:
    KeloHandle handle_;
};

} // namespace fatigue::kelo
