// MatlabTranslator's exports: a table of 256 open MAT files, each export a
// thin dispatch to the file object. Handles are checked (a bad one answers
// the failure value without a message), and setters need a current channel.
#define DATAMODE_BUILDING
#include "datamode.h"
#include "handle_table.h"
#include "matlab_file.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace {

using Table = datamode::HandleTable<matlab::MatlabFile, 256>;

// The table is made on first use and never deleted. A static object could be destroyed before
// libraryUnload runs; this pointer stays usable until then.
Table& table() {
    static Table* theTable = new Table;
    return *theTable;
}

matlab::MatlabFile* file(TranslatorHandle h) {
    return table().find(h);
}

// The file of h when it has a current channel, else null.
matlab::MatlabFile* channelFile(TranslatorHandle h) {
    matlab::MatlabFile* f = file(h);
    return f && f->CurrentChannelNumber() >= 1 ? f : nullptr;
}

// Builds the keyword for one axis: "DM_AxisUnits.Dim" and 2 give "DM_AxisUnits.Dim2". The
// dimension is not range-checked, so an odd number just names another keyword. Callers pass
// c_str() of the returned temporary, which lives until the end of the whole call expression.
std::string dimensionKey(const char* stem, int32_t dimension) {
    return std::string(stem) + std::to_string(dimension);
}

// Objects still open when the library goes are destroyed, so a file being
// written is closed and gets its name.
__attribute__((destructor)) void libraryUnload() {
    // Every slot is released without asking whether it is in use, so release has to accept empty
    // ones.
    for (int32_t h = 0; h < Table::kSize; ++h)
        table().release(h);
}

} // namespace

// Declares f in the calling function and returns from that function on a bad handle. Use it once,
// as the first statement of an export; after it f is not null. The second argument is the export's
// own failure value.
#define MATLAB_FILE(h, fail)                                                                       \
    matlab::MatlabFile* f = file(h);                                                               \
    if (f == nullptr)                                                                              \
        return fail;
// As MATLAB_FILE, but also returns when no channel is selected. Exports that set something on a
// channel start with this one, so the file object is not asked to change a channel that does not
// exist.
#define MATLAB_CHANNEL(h, fail)                                                                    \
    matlab::MatlabFile* f = channelFile(h);                                                        \
    if (f == nullptr)                                                                              \
        return fail;

namespace {

// A new file object in the table, kept when `start` (parse or create) works.
template <typename Start>
TranslatorHandle startFile(KeloHandle caller, const char* name, Start start) {
    // An empty name is refused before an object or a slot is taken.
    if (name == nullptr || *name == '\0')
        return DM_INVALID_HANDLE;
    // Why an open fails is told to the caller that asked.
    auto object =
        std::unique_ptr<matlab::MatlabFile>(new (std::nothrow) matlab::MatlabFile(caller));
    if (!object)
        return DM_INVALID_HANDLE;
    // The plain pointer is taken before the move, since object is empty afterwards. From then on
    // the table owns the file.
    matlab::MatlabFile* f = object.get();
    // The slot is taken before start runs. With all 256 slots in use the call ends here, and
    // CreateDataFile has not touched the file on disk.
    TranslatorHandle h = table().allocate(std::move(object));
    if (h < 0)
        return DM_INVALID_HANDLE;
    // A failed parse or create gives its slot back, so handles are not used up by files that never
    // opened.
    if (!start(*f)) {
        table().release(h);
        return DM_INVALID_HANDLE;
    }
    return h;
}

} // namespace

extern "C" {

// Tries a full parse on an object that never enters the table, so a probe takes no handle and
// works when the table is full. Error reporting is turned off because a file of another format is
// an ordinary answer here, not something to tell the user.
DATAMODE_EXPORT int32_t IsThisFileThisType(KeloHandle caller, const char* name, int32_t length) {
    if (name == nullptr || *name == '\0')
        return 0;
    auto probe = std::make_unique<matlab::MatlabFile>(KeloHandle(0));
    probe->SetErrorReporting(0);
    int32_t parsed = probe->Parse(name);
    probe->CloseFile();
    // A file that Parse refuses still counts as this type when pastLimit() holds. The flag is read
    // after CloseFile, so closing must not reset it.
    return parsed || probe->pastLimit() ? 1 : 0;
}

// The length and reserved arguments are not used; the name is taken as a null-terminated string.
DATAMODE_EXPORT TranslatorHandle OpenDataFile(KeloHandle caller, const char* name, int32_t length,
                                              int32_t reserved) {
    return startFile(caller, name, [&](matlab::MatlabFile& f) { return bool(f.Parse(name)); });
}

// Shares startFile with OpenDataFile and differs only in the start step, so both refuse empty
// names and a full table in the same way.
DATAMODE_EXPORT TranslatorHandle CreateDataFile(KeloHandle caller, const char* name,
                                                int32_t length) {
    return startFile(caller, name, [&](matlab::MatlabFile& f) { return bool(f.CreateFile(name)); });
}

// Closes first and then frees the slot, after which the number may be given to another file. The
// export returns nothing, so the result of CloseFile is dropped here. A bad handle does nothing.
DATAMODE_EXPORT void CloseDataFile(TranslatorHandle h, int32_t flag) {
    if (file(h) == nullptr)
        return;
    file(h)->CloseFile();
    table().release(h);
}

// Unlike CloseDataFile this keeps the object in the table, so the same handle can be passed to
// ReOpenDataFile later.
DATAMODE_EXPORT int32_t CloseButSaveInfo(TranslatorHandle h) {
    MATLAB_FILE(h, 0)
    return f->CloseButSaveInfo();
}

DATAMODE_EXPORT int32_t ReOpenDataFile(TranslatorHandle h) {
    MATLAB_FILE(h, 0)
    return f->ReOpen();
}

// Needs no handle, as the words are the same for every file. The caller's record must have room
// for DM_CAPABILITY_WORDS values.
DATAMODE_EXPORT void GetOutputCapabilities(int32_t* record) {
    if (record == nullptr)
        return;
    const int32_t words[DM_CAPABILITY_WORDS] = {1, 1, 0, 0, 0, 0, 0, 256, 0, 1};
    for (int i = 0; i < DM_CAPABILITY_WORDS; ++i)
        record[i] = words[i];
}

DATAMODE_EXPORT int32_t GetNumberOfChannels(TranslatorHandle h) {
    MATLAB_FILE(h, 0)
    return f->ChannelCount();
}

// Selects the channel that later calls on this handle work on. The selection belongs to the file
// object, so two open handles do not disturb each other.
DATAMODE_EXPORT int32_t SetCurrentLogicalChannel(TranslatorHandle h, int32_t number) {
    MATLAB_FILE(h, 0)
    return f->SelectChannel(number);
}

// The title is a file keyword, so GetKeyWordGeneral with "DM_TestTitle" reads the same value and
// no channel need be selected.
DATAMODE_EXPORT int32_t GetTestTitle(TranslatorHandle h, char* buffer, int32_t size) {
    MATLAB_FILE(h, 0)
    return f->GetFileKeyword("DM_TestTitle", buffer, size);
}

DATAMODE_EXPORT int32_t GetOperator(TranslatorHandle h, char* buffer, int32_t size) {
    MATLAB_FILE(h, 0)
    return f->GetFileKeyword("DM_Operator", buffer, size);
}

DATAMODE_EXPORT int32_t GetTestDateTime(TranslatorHandle h, int32_t* record) {
    MATLAB_FILE(h, 0)
    return record ? f->GetTestDateTime(record) : 0;
}

// Reads the keyword that PutChannelName stores, so the name can also be reached through GetKeyWord
// and PutKeyWord.
DATAMODE_EXPORT int32_t GetChannelName(TranslatorHandle h, char* buffer, int32_t size) {
    MATLAB_CHANNEL(h, 0)
    return f->GetChannelKeyword("DM_ChanName", buffer, size);
}

DATAMODE_EXPORT int32_t GetCurrentDataModeType(TranslatorHandle h, char* buffer, int32_t size) {
    MATLAB_CHANNEL(h, 0)
    return f->GetChannelKeyword("DM_DataModeType", buffer, size);
}

// For dimension 1 this reads the channel keyword "DM_AxisUnits.Dim1", the one PutUnits writes for
// the same dimension.
DATAMODE_EXPORT int32_t GetUnits(TranslatorHandle h, int32_t dimension, char* buffer,
                                 int32_t size) {
    MATLAB_CHANNEL(h, 0)
    return f->GetChannelKeyword(dimensionKey("DM_AxisUnits.Dim", dimension).c_str(), buffer, size);
}

DATAMODE_EXPORT int32_t GetLabels(TranslatorHandle h, int32_t dimension, char* buffer,
                                  int32_t size) {
    MATLAB_CHANNEL(h, 0)
    return f->GetChannelKeyword(dimensionKey("DM_AxisLabel.Dim", dimension).c_str(), buffer, size);
}

DATAMODE_EXPORT int32_t GetKeyWord(TranslatorHandle h, const char* name, char* buffer,
                                   int32_t size) {
    MATLAB_CHANNEL(h, 0)
    return name ? f->GetChannelKeyword(name, buffer, size) : 0;
}

DATAMODE_EXPORT int32_t GetKeyWordGeneral(TranslatorHandle h, const char* name, char* buffer,
                                          int32_t size) {
    MATLAB_FILE(h, 0)
    return name ? f->GetFileKeyword(name, buffer, size) : 0;
}

// Only the handle is checked in this group of getters; what is answered with no channel selected
// is left to the file object.
DATAMODE_EXPORT int32_t GetChannelType(TranslatorHandle h) {
    MATLAB_FILE(h, 0)
    return f->ChannelType();
}

DATAMODE_EXPORT int32_t GetCurrentDataMode(TranslatorHandle h) {
    MATLAB_FILE(h, 0)
    return f->DataMode();
}

DATAMODE_EXPORT int32_t GetNoOfDimensions(TranslatorHandle h) {
    MATLAB_FILE(h, 0)
    return f->Dimensions();
}

DATAMODE_EXPORT int32_t GetChannelBits(TranslatorHandle h) {
    MATLAB_FILE(h, 0)
    return f->Bits();
}

DATAMODE_EXPORT int32_t GetNumberOfPoints(TranslatorHandle h) {
    MATLAB_FILE(h, 0)
    return f->Points();
}

DATAMODE_EXPORT int32_t GetSampleRate(TranslatorHandle h, float* rate) {
    MATLAB_FILE(h, 0)
    return rate ? f->GetSampleRate(rate) : 0;
}

DATAMODE_EXPORT int32_t GetBaseTime(TranslatorHandle h, float* time) {
    MATLAB_FILE(h, 0)
    return time ? f->GetBaseTime(time) : 0;
}

// Both pointers are required; with either one null neither value is stored.
DATAMODE_EXPORT int32_t GetCurrentRunAndPhysicalChannel(TranslatorHandle h, int32_t* run,
                                                        int32_t* physical) {
    MATLAB_FILE(h, 0)
    return run && physical ? f->GetRunAndPhysical(run, physical) : 0;
}

// Values are delivered scaled: the scaling of a MAT channel is never known.
DATAMODE_EXPORT int32_t GetOffsetAndScale(TranslatorHandle h, float* first, float* second) {
    return 0;
}

DATAMODE_EXPORT int32_t GetAbsoluteMaxMin(TranslatorHandle h, float* maximum, float* minimum) {
    MATLAB_FILE(h, 0)
    return maximum && minimum ? f->GetAbsoluteMaxMin(maximum, minimum) : 0;
}

DATAMODE_EXPORT int32_t GetUserDefinedMaxMin(TranslatorHandle h, float* maximum, float* minimum) {
    MATLAB_FILE(h, 0)
    return maximum && minimum ? f->GetUserMaxMin(maximum, minimum) : 0;
}

// Answers 0 for any handle, without looking it up.
DATAMODE_EXPORT int32_t EvaluateAbsoluteMaxMin(TranslatorHandle h) {
    return 0;
}

DATAMODE_EXPORT int32_t PositionPointInChannel(TranslatorHandle h, int32_t point, int32_t mode) {
    MATLAB_FILE(h, 0)
    return f->Position(point, mode);
}

// A null buffer or a count of zero or less is answered with 0 before the file object is asked to
// read.
DATAMODE_EXPORT int32_t Get4ByteScaledBuffer(TranslatorHandle h, float* buffer, int32_t count) {
    MATLAB_FILE(h, 0)
    return buffer && count > 0 ? f->ReadScaled(buffer, count) : 0;
}

// First half of a fast plot: it fixes the stretch of the current channel, and
// GetScaledFastPlotBuffer then fills the caller's buffer from it.
DATAMODE_EXPORT int32_t OpenFastPlot(TranslatorHandle h, float start, float end, int32_t pairs) {
    MATLAB_FILE(h, 0)
    return f->OpenFastPlot(start, end, pairs);
}

// The count is in floats, and each pair takes two: a count of 100 leaves room for 50 maximum and
// minimum pairs.
DATAMODE_EXPORT int32_t GetScaledFastPlotBuffer(TranslatorHandle h, float* buffer, int32_t count) {
    MATLAB_FILE(h, 0)
    return buffer ? f->FastPlotBuffer(buffer, count) : 0;
}

// No work is needed, because opening a fast plot leaves nothing here that has to be released.
DATAMODE_EXPORT void CloseFastPlot(TranslatorHandle h) {}

// A bad handle answers -1 here and not 0, as the conformance profile for this translator expects.
DATAMODE_EXPORT int32_t AddLogicalChannel(TranslatorHandle h) {
    MATLAB_FILE(h, -1)
    return f->AddChannel();
}

DATAMODE_EXPORT int32_t PutChannelName(TranslatorHandle h, const char* text) {
    MATLAB_CHANNEL(h, 0)
    return text ? f->PutChannelKeyword("DM_ChanName", text) : 0;
}

DATAMODE_EXPORT int32_t PutCurrentDataModeType(TranslatorHandle h, const char* text) {
    MATLAB_CHANNEL(h, 0)
    return text ? f->PutChannelKeyword("DM_DataModeType", text) : 0;
}

DATAMODE_EXPORT int32_t PutUnits(TranslatorHandle h, int32_t dimension, const char* text) {
    MATLAB_CHANNEL(h, 0)
    return text ? f->PutChannelKeyword(dimensionKey("DM_AxisUnits.Dim", dimension).c_str(), text)
                : 0;
}

DATAMODE_EXPORT int32_t PutLabels(TranslatorHandle h, int32_t dimension, const char* text) {
    MATLAB_CHANNEL(h, 0)
    return text ? f->PutChannelKeyword(dimensionKey("DM_AxisLabel.Dim", dimension).c_str(), text)
                : 0;
}

// Only the name must be given. A null value is passed on to the file object, unlike in
// PutChannelName, PutUnits and PutLabels, which refuse null text.
DATAMODE_EXPORT int32_t PutKeyWord(TranslatorHandle h, const char* name, const char* value) {
    MATLAB_CHANNEL(h, 0)
    return name ? f->PutChannelKeyword(name, value) : 0;
}

// File keywords belong to no channel, so this works before the first AddLogicalChannel.
DATAMODE_EXPORT int32_t PutKeyWordGeneral(TranslatorHandle h, const char* name, const char* value) {
    MATLAB_FILE(h, 0)
    return name ? f->PutFileKeyword(name, value) : 0;
}

DATAMODE_EXPORT int32_t PutChannelType(TranslatorHandle h, int32_t type) {
    MATLAB_CHANNEL(h, 0)
    return f->PutChannelType(type);
}

DATAMODE_EXPORT int32_t PutCurrentDataMode(TranslatorHandle h, int32_t mode) {
    MATLAB_CHANNEL(h, 0)
    return f->PutDataMode(mode);
}

DATAMODE_EXPORT int32_t PutCurrentRunAndPhysicalChannel(TranslatorHandle h, int32_t run,
                                                        int32_t physical) {
    MATLAB_CHANNEL(h, 0)
    return f->PutRunAndPhysical(run, physical);
}

// The date belongs to the whole file, so this setter checks the handle alone, unlike the channel
// setters around it.
DATAMODE_EXPORT int32_t PutTestDateTime(TranslatorHandle h, const int32_t* record) {
    MATLAB_FILE(h, 0)
    return record ? f->PutTestDateTime(record) : 0;
}

DATAMODE_EXPORT int32_t PutNoOfDimensions(TranslatorHandle h, int32_t n) {
    MATLAB_CHANNEL(h, 0)
    return f->PutDimensions(n);
}

DATAMODE_EXPORT int32_t PutChannelBits(TranslatorHandle h, int32_t bits) {
    MATLAB_CHANNEL(h, 0)
    return f->PutBits(bits);
}

DATAMODE_EXPORT int32_t PutNumberOfPoints(TranslatorHandle h, int32_t n) {
    MATLAB_CHANNEL(h, 0)
    return f->PutPoints(n);
}

DATAMODE_EXPORT int32_t PutSampleRate(TranslatorHandle h, float rate) {
    MATLAB_CHANNEL(h, 0)
    return f->PutSampleRate(rate);
}

DATAMODE_EXPORT int32_t PutBaseTime(TranslatorHandle h, float time) {
    MATLAB_CHANNEL(h, 0)
    return f->PutBaseTime(time);
}

DATAMODE_EXPORT int32_t PutAbsoluteMaxMin(TranslatorHandle h, float maximum, float minimum) {
    MATLAB_CHANNEL(h, 0)
    return f->PutAbsoluteMaxMin(maximum, minimum);
}

DATAMODE_EXPORT int32_t PutUserDefinedMaxMin(TranslatorHandle h, float maximum, float minimum) {
    MATLAB_CHANNEL(h, 0)
    return f->PutUserMaxMin(maximum, minimum);
}

DATAMODE_EXPORT int32_t PutOffsetAndScale(TranslatorHandle h, float first, float second) {
    MATLAB_CHANNEL(h, 0)
    return f->PutScaling(first, second);
}

// Needs a current channel as well as a buffer and a positive count, whereas the matching read
// checks only the handle first.
DATAMODE_EXPORT int32_t Put4ByteScaledBuffer(TranslatorHandle h, const float* buffer,
                                             int32_t count) {
    MATLAB_CHANNEL(h, 0)
    return buffer && count > 0 ? f->WriteScaled(buffer, count) : 0;
}

} // extern "C"
