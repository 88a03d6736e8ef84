// The export layer of a framework translator: a table of open file objects of
// the library's format class, indexed by the translator handle, and one export
// per data-mode function that checks the handle (and the caller's buffers),
// then calls the object's operation of the same name.
//
// A library defines its format class (derived from general_type), then in its
// exports file:
//
//   #define DATAMODE_BUILDING
//   #include "export_layer.h"
//   struct Traits {
//       using Format = mylib::iflist_type;
//       static constexpr int32_t kHandles = 101;          // handles 0..100
//       static constexpr const char* kDescription = "...";
//   };
//   TZ_FRAMEWORK_EXPORTS(Traits)
//   TZ_FRAMEWORK_BUFFER_PUT_EXPORTS(Traits)   // unless the format has none
//   TZ_FRAMEWORK_LIBRARY_MAIN(Traits)
//
// and writes IsThisFileThisType and GetOutputCapabilities itself.
#pragma once

#include "datamode.h"
#include "file_slots.h"
#include "general_type.h"
#include "handle_table.h"
#include "keloapi_binding.h"

#include "bounded_copy.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace framework {

// GetKeloDllVersionString copies this text into the caller's buffer, so the libraries built on
// this layer give the same version string, while the description comes from each library's own
// Traits. The tab is part of the string, and a change here changes what callers receive.
inline constexpr const char* kVersionText = "v3.0.5\tOctober 26 2011";

// Messages without a caller of their own go to the object of the call in
// progress while it runs.
class CallerScope {
  public:
    // The handle is captured by value, so the sink needs neither this object nor the format object
    // to find its target. That lets close() destroy the format object while the scope still
    // stands. A scope is placed around one exported call at a time: building a second one replaces
    // the sink of the first.
    explicit CallerScope(KeloHandle caller) {
        setDllMessageSink([caller](const std::string& text) { reportError(caller, text); });
    }
    // The sink is cleared, not put back to an earlier one, so after an inner scope ends an outer
    // one would have no sink left. Clearing it on each way out, exceptions included, keeps a later
    // message from going to the caller of a call that has already returned.
    ~CallerScope() { setDllMessageSink(nullptr); }
    // A copy would clear the sink when it died, while the original scope was still in progress, so
    // copying is ruled out.
    CallerScope(const CallerScope&) = delete;
    CallerScope& operator=(const CallerScope&) = delete;
};

// IsThisFileThisType of a format: no name, or a probe that throws, is "not
// this type".
template <class Probe> int32_t probeFile(const char* fileName, Probe&& probe) {
    // The null test has to come first, because the second test reads the first character. Both
    // cases answer before the probe runs, so a probe can count on a name of at least one
    // character.
    if (fileName == nullptr || *fileName == '\0')
        return 0;
    try {
        // The probe's own answer goes back unchanged apart from the conversion to int32_t, so a
        // format may answer with more than 0 and 1.
        return probe(fileName);
    } catch (const std::exception&) {
        // The probe is asked about files of other formats too, where a throw while parsing is an
        // ordinary outcome. It is answered without a message to the user.
        return 0;
    }
}

// GetOutputCapabilities: the format's words into the caller's record.
inline void writeCapabilities(int32_t* record, const int32_t (&words)[DM_CAPABILITY_WORDS]) {
    // Without a record there is nowhere to write, and the function has no result to tell the
    // caller so.
    if (record == nullptr)
        return;
    // The array reference in the signature makes the compiler check that the format supplies
    // exactly DM_CAPABILITY_WORDS words. Nothing checks the caller's side: record must have room
    // for that many int32_t values, since the loop writes each of them.
    for (int i = 0; i < DM_CAPABILITY_WORDS; ++i)
        record[i] = words[i];
}

// Holds static functions only; the state is the table, one for each Traits. open() and create()
// put a new Format into the table and hand out its index, call() and close() find the object again
// by that index, and close() takes it out. A handle is therefore good from a successful open() or
// create() until its close(), after which the same number may stand for another file.
template <typename Traits> class ExportLayer {
  public:
    using Format = typename Traits::Format;

    // Never destroyed: the library's unload closes what is still open, in
    // its own order (see TZ_FRAMEWORK_LIBRARY_MAIN).
    static datamode::HandleTable<Format, Traits::kHandles>& table() {
        // The table is built on first use and the static is a plain pointer, so no destructor is
        // registered for it. The unload function can then still walk the handles, whatever order
        // the static objects of the library are torn down in. With kHandles at 101 the walk covers
        // handles 0 to 100.
        static auto* theTable = new datamode::HandleTable<Format, Traits::kHandles>();
        return *theTable;
    }

    // Gives the format its own std::string, so it does not depend on how long the caller's buffer
    // lives. The copy runs to the NUL: "run1.dat" passed with a length of 4 still gives all eight
    // characters. Callers must therefore pass terminated text. A null name gives an empty string,
    // because building a std::string from a null pointer is undefined; open() and create() have
    // refused null before they get here.
    static std::string nameOf(const char* name, int32_t length) {
        if (name == nullptr)
            return {};
        // The name ends at its NUL; the length the caller gives is not trusted.
        return std::string(name);
    }

    // The object enters the table before its file is opened, so a refusal by the format has to
    // take it out again. The result is either a handle whose OpenDataFile succeeded or
    // DM_INVALID_HANDLE.
    static TranslatorHandle open(KeloHandle caller, const char* name, int32_t length,
                                 int32_t reserved) {
        // Built outside the try block, so the sink is still in place while the format works and
        // while the catch block reports. The caller comes from the argument, because no format
        // object exists yet that could be asked for it.
        CallerScope scope(caller);
        // Checked before anything is allocated, so a bad name never takes a place in the table. It
        // also lets the failure message further down build a string from name without another null
        // test.
        if (name == nullptr || *name == '\0') {
            reportError(caller, "OpenDataFile: no file name given");
            return DM_INVALID_HANDLE;
        }
        try {
            // Ownership moves into the table and only an index comes back. The object is made
            // inside the try block because its allocation or its constructor may throw.
            TranslatorHandle h = table().allocate(std::make_unique<Format>());
            // A negative index means the table did not take the object in. With kHandles at 101
            // and 101 files open, the next open ends here, before the format has seen the name.
            if (h < 0) {
                reportError(caller, "Failed to get free index");
                return DM_INVALID_HANDLE;
            }
            // The pointer is borrowed: the table owns the object, and the pointer is dead as soon
            // as release(h) has run.
            Format* file = table().find(h);
            // Only -1 counts as failure; any other value the format returns is taken as success
            // and the handle goes out to the caller.
            if (file->OpenDataFile(caller, nameOf(name, length)) == -1) {
                // The format says why, or nothing when the file is simply missing.
                if (!file->reportedFailure())
                    reportError(caller, "Cannot open the file " + std::string(name));
                // Release comes after the question to reportedFailure(), since it ends the
                // object's life: the returned unique_ptr is not kept, so the object is destroyed
                // in this statement. The index can then be given out again.
                table().release(h);
                return DM_INVALID_HANDLE;
            }
            return h;
        } catch (const std::exception& e) {
            // Callers come in through extern "C" exports and get a handle, not an exception, so a
            // standard exception is turned into a message and an invalid handle here.
            reportError(caller, std::string("OpenDataFile: ") + e.what());
            return DM_INVALID_HANDLE;
        }
    }

    // Follows the same path as open(), but a failure here may leave a partly made file behind, so
    // the object is told to discard before it goes. The reason for a failure comes from the file
    // slots, through a text kept per thread.
    static TranslatorHandle create(KeloHandle caller, const char* name, int32_t length) {
        CallerScope scope(caller);
        // An absent or empty name is refused without a message, unlike in open(); the invalid
        // handle is the whole answer. The same holds below when the table has no free index.
        if (name == nullptr || *name == '\0')
            return DM_INVALID_HANDLE;
        try {
            TranslatorHandle h = table().allocate(std::make_unique<Format>());
            if (h < 0)
                return DM_INVALID_HANDLE;
            // Taking the text also empties it, so calling this and ignoring the result is how it
            // is cleared. FileCreate clears it as well, but a format can fail before it gets that
            // far, and an old reason would then be added to the new message.
            TakeFileCreateFailure(); // one told before is not this file's
            // As with OpenDataFile, -1 is the one value that means failure.
            if (table().find(h)->CreateDataFile(caller, nameOf(name, length)) == -1) {
                // The file system's answer, where it was the file that could not be made.
                const std::string why = TakeFileCreateFailure();
                // The reason is added only when there is one. If no slot was free, the message for
                // a.dat reads "Cannot create the file a.dat: too many files are open"; if the
                // format refused for a reason of its own, it stops after the name.
                reportError(caller, "Cannot create the file " + std::string(name) +
                                        (why.empty() ? "" : ": " + why));
                // The object is kept in a local so that it outlives its place in the table for one
                // more call. close() would not do here: it runs CloseDataFile, the normal end of a
                // file, on an object whose creation failed.
                std::unique_ptr<Format> failed = table().release(h);
                // This must come before the end of the block, where the unique_ptr destroys the
                // object.
                failed->discard();
                return DM_INVALID_HANDLE;
            }
            return h;
        } catch (const std::exception& e) {
            reportError(caller, std::string("CreateDataFile: ") + e.what());
            return DM_INVALID_HANDLE;
        }
    }

    // A handle that names no open file is ignored. The unload function relies on this when it
    // calls close() for each index from 0 to kHandles - 1 whether it is in use or not, and a
    // second close of the same handle does nothing as long as the index has not been given out
    // again.
    static void close(TranslatorHandle h, int32_t flag) {
        Format* file = table().find(h);
        if (file == nullptr)
            return;
        // This has to follow the null test, because the caller is read from the object itself.
        CallerScope scope(file->caller());
        try {
            // The export returns void, so a standard exception has no result to travel in. It is
            // swallowed so that the release below still runs and the index does not stay taken.
            file->CloseDataFile(flag);
        } catch (const std::exception&) {
        }
        // The object is destroyed here, while scope is still alive, so a message sent during its
        // destruction still reaches the right caller.
        table().release(h);
    }

    // Runs operation on the file of h; failure for a handle that names no open
    // file, and for an operation that needs a current channel when there is none.
    template <typename R, typename F>
    static R call(TranslatorHandle h, R failure, bool needsChannel, F&& operation) {
        // The lookup is made afresh on each call and no pointer is kept between calls, so a handle
        // closed in the meantime gives the failure value instead of a stale object.
        Format* file = table().find(h);
        // The order matters: the channel question is put to the object only once it is known to
        // exist. Both cases return without a message, so the caller sees just the failure value.
        if (file == nullptr || (needsChannel && !file->hasCurrentChannel()))
            return failure;
        CallerScope scope(file->caller());
        try {
            // The result is converted to R, the type of the failure argument, which is why the
            // macros below pass int32_t(failure). Where an operation may itself return the failure
            // value, the caller cannot tell the two apart.
            return operation(*file);
        } catch (const std::exception& e) {
            // The object stays in the table after an exception: the file is still open under the
            // same handle, and the caller still has to close it.
            reportError(file->caller(), std::string("Translator error: ") + e.what());
            return failure;
        }
    }
};

} // namespace framework

// A pointer argument the export writes through or reads from must be given.
#define TZ_FW_NONNULL(p) ((p) != nullptr)

// Defines one exported function that works without a current channel. The body is a statement that
// must return a value; it sees the object as f and the export's parameters by the names given
// after it. __VA_OPT__ adds the comma only when there are parameters, so AddLogicalChannel becomes
// a function of h alone. Commas in the body must stand inside parentheses, or the preprocessor
// splits it. Capturing by reference is sound because call() runs the lambda before the export
// returns.
#define TZ_FW_FILE(Traits, name, failure, body, ...)                                               \
    extern "C" DATAMODE_EXPORT int32_t name(TranslatorHandle h __VA_OPT__(, ) __VA_ARGS__) {       \
        return ::framework::ExportLayer<Traits>::call(                                             \
            h, int32_t(failure), false,                                                            \
            [&](typename ::framework::ExportLayer<Traits>::Format& f) -> int32_t { body; });       \
    }
// The same, but the export fails when no channel is current. SetCurrentLogicalChannel and
// AddLogicalChannel use the file form instead, since they must be callable before there is a
// current channel. Choose a failure value that cannot pass for a result: GetNumberOfPoints uses
// -1, because 0 would read as an empty channel. Pointer tests written in the body run after the
// handle and channel tests, and before the format's operation.
#define TZ_FW_CHANNEL(Traits, name, failure, body, ...)                                            \
    extern "C" DATAMODE_EXPORT int32_t name(TranslatorHandle h __VA_OPT__(, ) __VA_ARGS__) {       \
        return ::framework::ExportLayer<Traits>::call(                                             \
            h, int32_t(failure), true,                                                             \
            [&](typename ::framework::ExportLayer<Traits>::Format& f) -> int32_t { body; });       \
    }

// The exports every framework translator has.
#define TZ_FRAMEWORK_EXPORTS(Traits)                                                               \
    extern "C" DATAMODE_EXPORT TranslatorHandle OpenDataFile(                                      \
        KeloHandle caller, const char* fileName, int32_t fileNameLength, int32_t reserved) {       \
        return ::framework::ExportLayer<Traits>::open(caller, fileName, fileNameLength, reserved); \
    }                                                                                              \
    extern "C" DATAMODE_EXPORT TranslatorHandle CreateDataFile(                                    \
        KeloHandle caller, const char* fileName, int32_t fileNameLength) {                         \
        return ::framework::ExportLayer<Traits>::create(caller, fileName, fileNameLength);         \
    }                                                                                              \
    extern "C" DATAMODE_EXPORT void CloseDataFile(TranslatorHandle h, int32_t flag) {              \
        ::framework::ExportLayer<Traits>::close(h, flag);                                          \
    }                                                                                              \
    TZ_FW_FILE(Traits, CloseButSaveInfo, 0, return f.CloseButSaveInfo())                           \
    TZ_FW_FILE(Traits, ReOpenDataFile, 0, return f.ReOpenDataFile())                               \
    TZ_FW_FILE(Traits, GetNumberOfChannels, 0, return f.GetNumberOfChannels())                     \
    TZ_FW_FILE(Traits, SetCurrentLogicalChannel, 0, return f.SetCurrentLogicalChannel(n),          \
               int32_t n)                                                                          \
    TZ_FW_FILE(Traits, AddLogicalChannel, -1, return f.AddLogicalChannel())                        \
    TZ_FW_FILE(Traits, GetTestTitle, 0, return TZ_FW_NONNULL(b) ? f.GetTestTitle(b, size) : 0,     \
               char* b, int32_t size)                                                              \
    TZ_FW_FILE(Traits, GetOperator, 0, return TZ_FW_NONNULL(b) ? f.GetOperator(b, size) : 0,       \
               char* b, int32_t size)                                                              \
    TZ_FW_FILE(Traits, GetTestDateTime, 0, return TZ_FW_NONNULL(r) ? f.GetTestDateTime(r) : 0,     \
               int32_t * r)                                                                        \
    TZ_FW_FILE(Traits, GetTitle, 0, return TZ_FW_NONNULL(b) ? f.GetTitle(b, size) : 0, char* b,    \
               int32_t size)                                                                       \
    TZ_FW_FILE(Traits, PutTestTitle, 0, return TZ_FW_NONNULL(t) ? f.PutTestTitle(t) : 0,           \
               const char* t)                                                                      \
    TZ_FW_FILE(Traits, PutOperator, 0, return TZ_FW_NONNULL(t) ? f.PutOperator(t) : 0,             \
               const char* t)                                                                      \
    TZ_FW_FILE(Traits, PutTitle, 0, return TZ_FW_NONNULL(t) ? f.PutTitle(t) : 0, const char* t)    \
    TZ_FW_FILE(Traits, PutTestDateTime, 0, return f.PutTestDateTime(r), const int32_t* r)          \
    TZ_FW_CHANNEL(Traits, GetChannelName, 0,                                                       \
                  return TZ_FW_NONNULL(b) ? f.GetChannelName(b, size) : 0, char* b, int32_t size)  \
    TZ_FW_CHANNEL(Traits, PutChannelName, 0, return TZ_FW_NONNULL(t) ? f.PutChannelName(t) : 0,    \
                  const char* t)                                                                   \
    TZ_FW_CHANNEL(Traits, GetChannelType, -1, return f.GetChannelType())                           \
    TZ_FW_CHANNEL(Traits, PutChannelType, 0, return f.PutChannelType(code), int32_t code)          \
    TZ_FW_CHANNEL(Traits, GetCurrentDataMode, -1, return f.GetCurrentDataMode())                   \
    TZ_FW_CHANNEL(Traits, PutCurrentDataMode, 0, return f.PutCurrentDataMode(n), int32_t n)        \
    TZ_FW_CHANNEL(Traits, GetCurrentDataModeType, 0,                                               \
                  return TZ_FW_NONNULL(b) ? f.GetCurrentDataModeType(b, size) : 0, char* b,        \
                  int32_t size)                                                                    \
    TZ_FW_CHANNEL(Traits, PutCurrentDataModeType, 0,                                               \
                  return TZ_FW_NONNULL(t) ? f.PutCurrentDataModeType(t) : 0, const char* t)        \
    TZ_FW_CHANNEL(                                                                                 \
        Traits, GetCurrentRunAndPhysicalChannel, 0,                                                \
        return TZ_FW_NONNULL(r) && TZ_FW_NONNULL(p) ? f.GetCurrentRunAndPhysicalChannel(r, p) : 0, \
        int32_t * r, int32_t * p)                                                                  \
    TZ_FW_CHANNEL(Traits, PutCurrentRunAndPhysicalChannel, 0,                                      \
                  return f.PutCurrentRunAndPhysicalChannel(r, p), int32_t r, int32_t p)            \
    TZ_FW_CHANNEL(Traits, GetNoOfDimensions, -1, return f.GetNoOfDimensions())                     \
    TZ_FW_CHANNEL(Traits, PutNoOfDimensions, 0, return f.PutNoOfDimensions(n), int32_t n)          \
    TZ_FW_CHANNEL(Traits, GetUnits, 0, return TZ_FW_NONNULL(b) ? f.GetUnits(d, b, size) : 0,       \
                  int32_t d, char* b, int32_t size)                                                \
    TZ_FW_CHANNEL(Traits, PutUnits, 0, return TZ_FW_NONNULL(t) ? f.PutUnits(d, t) : 0, int32_t d,  \
                  const char* t)                                                                   \
    TZ_FW_CHANNEL(Traits, GetLabels, 0, return TZ_FW_NONNULL(b) ? f.GetLabels(d, b, size) : 0,     \
                  int32_t d, char* b, int32_t size)                                                \
    TZ_FW_CHANNEL(Traits, PutLabels, 0, return TZ_FW_NONNULL(t) ? f.PutLabels(d, t) : 0,           \
                  int32_t d, const char* t)                                                        \
    TZ_FW_CHANNEL(Traits, GetNumberOfPoints, -1, return f.GetNumberOfPoints())                     \
    TZ_FW_CHANNEL(Traits, PutNumberOfPoints, 0, return f.PutNumberOfPoints(n), int32_t n)          \
    TZ_FW_CHANNEL(Traits, GetSampleRate, 0, return TZ_FW_NONNULL(r) ? f.GetSampleRate(r) : 0,      \
                  float* r)                                                                        \
    TZ_FW_CHANNEL(Traits, PutSampleRate, 0, return f.PutSampleRate(r), float r)                    \
    TZ_FW_CHANNEL(Traits, GetBaseTime, 0, return TZ_FW_NONNULL(b) ? f.GetBaseTime(b) : 0,          \
                  float* b)                                                                        \
    TZ_FW_CHANNEL(Traits, PutBaseTime, 0, return f.PutBaseTime(b), float b)                        \
    TZ_FW_CHANNEL(Traits, GetAbsoluteMaxMin, 0,                                                    \
                  return TZ_FW_NONNULL(mx) && TZ_FW_NONNULL(mn) ? f.GetAbsoluteMaxMin(mx, mn) : 0, \
                  float* mx, float* mn)                                                            \
    TZ_FW_CHANNEL(Traits, PutAbsoluteMaxMin, 0, return f.PutAbsoluteMaxMin(mx, mn), float mx,      \
                  float mn)                                                                        \
    TZ_FW_CHANNEL(Traits, GetUserDefinedMaxMin, 0,                                                 \
                  return TZ_FW_NONNULL(mx) && TZ_FW_NONNULL(mn) ? f.GetUserDefinedMaxMin(mx, mn)   \
                                                                : 0,                               \
                  float* mx, float* mn)                                                            \
    TZ_FW_CHANNEL(Traits, PutUserDefinedMaxMin, 0, return f.PutUserDefinedMaxMin(mx, mn),          \
                  float mx, float mn)                                                              \
    TZ_FW_CHANNEL(Traits, GetOffsetAndScale, 0,                                                    \
                  return TZ_FW_NONNULL(s) && TZ_FW_NONNULL(o) ? f.GetOffsetAndScale(s, o) : 0,     \
                  float* s, float* o)                                                              \
    TZ_FW_CHANNEL(Traits, PutOffsetAndScale, 0, return f.PutOffsetAndScale(s, o), float s,         \
                  float o)                                                                         \
    TZ_FW_CHANNEL(Traits, GetChannelBits, -1, return f.GetChannelBits())                           \
    TZ_FW_CHANNEL(Traits, PutChannelBits, 0, return f.PutChannelBits(code), int32_t code)          \
    TZ_FW_CHANNEL(Traits, PositionPointInChannel, 0,                                               \
                  return point < 0 ? 0 : f.PositionPointInChannel(point, mode), int32_t point,     \
                  int32_t mode)                                                                    \
    TZ_FW_CHANNEL(Traits, GetScaledValue, 0, return TZ_FW_NONNULL(v) ? f.GetScaledValue(v) : 0,    \
                  double* v)                                                                       \
    TZ_FW_CHANNEL(Traits, Get4ByteScaledBuffer, 0,                                                 \
                  return TZ_FW_NONNULL(b) && n > 0 ? f.Get4ByteScaledBuffer(b, n) : 0, float* b,   \
                  int32_t n)                                                                       \
    TZ_FW_CHANNEL(Traits, Get8ByteScaledBuffer, 0,                                                 \
                  return TZ_FW_NONNULL(b) && n > 0 ? f.Get8ByteScaledBuffer(b, n) : 0, double* b,  \
                  int32_t n)                                                                       \
    TZ_FW_CHANNEL(Traits, GetUnscaledValue, 0, return f.GetUnscaledValue(v), int32_t * v)          \
    TZ_FW_CHANNEL(Traits, PutUnscaledValue, 0, return f.PutUnscaledValue(v), int32_t v)            \
    TZ_FW_CHANNEL(Traits, IsDiscontinuity, 0, return f.IsDiscontinuity())                          \
    TZ_FW_CHANNEL(Traits, PutScaledValue, 0, return f.PutScaledValue(v), double v)                 \
    TZ_FW_CHANNEL(Traits, GetBinsInDimension, -1, return f.GetBinsInDimension(d), int32_t d)       \
    TZ_FW_CHANNEL(Traits, PutBinsInDimension, 0, return f.PutBinsInDimension(d, n), int32_t d,     \
                  int32_t n)                                                                       \
    TZ_FW_CHANNEL(Traits, GetBinPosition, 0,                                                       \
                  return TZ_FW_NONNULL(p) ? f.GetBinPosition(bin, d, which, p) : 0, int32_t bin,   \
                  int32_t d, int32_t which, float* p)                                              \
    TZ_FW_CHANNEL(Traits, PutBinPosition, 0, return f.PutBinPosition(bin, d, which, p),            \
                  int32_t bin, int32_t d, int32_t which, float p)                                  \
    TZ_FW_CHANNEL(Traits, GetBinValue, 0,                                                          \
                  return TZ_FW_NONNULL(v) && TZ_FW_NONNULL(i) ? f.GetBinValue(v, i, n) : 0,        \
                  float* v, const int32_t* i, int32_t n)                                           \
    TZ_FW_CHANNEL(Traits, PutBinValue, 0,                                                          \
                  return TZ_FW_NONNULL(i) && n > 0 ? f.PutBinValue(v, i, n) : 0, float v,          \
                  const int32_t* i, int32_t n)                                                     \
    TZ_FW_CHANNEL(                                                                                 \
        Traits, GetNextBinValue, 0,                                                                \
        return TZ_FW_NONNULL(v) && TZ_FW_NONNULL(i) && n > 0 ? f.GetNextBinValue(v, i, n) : 0,     \
        float* v, int32_t* i, int32_t n)                                                           \
    TZ_FW_FILE(Traits, SetHistogramReadMode, 0, return f.SetHistogramReadMode(mode), int32_t mode) \
    TZ_FW_CHANNEL(Traits, StackOverflow, 0, return f.StackOverflow())                              \
    TZ_FW_CHANNEL(Traits, GetNumBursts, 0, return f.GetNumBursts())                                \
    TZ_FW_CHANNEL(Traits, GetBurstBase, 0,                                                         \
                  return TZ_FW_NONNULL(base) ? f.GetBurstBase(b, base) : 0, int32_t b,             \
                  double* base)                                                                    \
    TZ_FW_CHANNEL(Traits, GetBurstPoints, 0, return f.GetBurstPoints(b), int32_t b)                \
    TZ_FW_CHANNEL(Traits, GetBurstPreTriggerLength, 0, return f.GetBurstPreTriggerLength(b),       \
                  int32_t b)                                                                       \
    TZ_FW_CHANNEL(Traits, AddBurst, 0, return f.AddBurst(base, points, pre), double base,          \
                  int32_t points, int32_t pre)                                                     \
    TZ_FW_CHANNEL(Traits, OpenFastPlot, 0, return f.OpenFastPlot(x0, x1, pairs), float x0,         \
                  float x1, int32_t pairs)                                                         \
    TZ_FW_CHANNEL(Traits, GetScaledFastPlotBuffer, 0,                                              \
                  return TZ_FW_NONNULL(b) ? f.GetScaledFastPlotBuffer(b, size) : 0, float* b,      \
                  int32_t size)                                                                    \
    extern "C" DATAMODE_EXPORT void CloseFastPlot(TranslatorHandle h) {                            \
        ::framework::ExportLayer<Traits>::call(h, 0, true, [](auto& f) {                           \
            f.CloseFastPlot();                                                                     \
            return 0;                                                                              \
        });                                                                                        \
    }                                                                                              \
    TZ_FW_CHANNEL(Traits, GetKeyWord, 0,                                                           \
                  return TZ_FW_NONNULL(n) && TZ_FW_NONNULL(b) ? f.GetKeyWord(n, b, size) : 0,      \
                  const char* n, char* b, int32_t size)                                            \
    TZ_FW_FILE(Traits, GetKeyWordGeneral, 0,                                                       \
               return TZ_FW_NONNULL(n) && TZ_FW_NONNULL(b) ? f.GetKeyWordGeneral(n, b, size) : 0,  \
               const char* n, char* b, int32_t size)                                               \
    TZ_FW_CHANNEL(Traits, PutKeyWord, 0,                                                           \
                  return TZ_FW_NONNULL(n) && TZ_FW_NONNULL(v) ? f.PutKeyWord(n, v) : 0,            \
                  const char* n, const char* v)                                                    \
    TZ_FW_FILE(Traits, PutKeyWordGeneral, 0,                                                       \
               return TZ_FW_NONNULL(n) && TZ_FW_NONNULL(v) ? f.PutKeyWordGeneral(n, v) : 0,        \
               const char* n, const char* v)                                                       \
    extern "C" DATAMODE_EXPORT int32_t GetKeloDllVersionString(char* buffer, int32_t size) {       \
        return ::datamode::copyBounded(buffer, size, ::framework::kVersionText) > 0 ? 1 : 0;       \
    }                                                                                              \
    extern "C" DATAMODE_EXPORT int32_t GetKeloDllDescriptionString(char* buffer, int32_t size) {   \
        return ::datamode::copyBounded(buffer, size, Traits::kDescription) > 0 ? 1 : 0;            \
    }

// The buffer puts (every framework translator but one has them).
#define TZ_FRAMEWORK_BUFFER_PUT_EXPORTS(Traits)                                                    \
    TZ_FW_CHANNEL(Traits, Put4ByteScaledBuffer, 0,                                                 \
                  return TZ_FW_NONNULL(b) && n > 0 ? f.Put4ByteScaledBuffer(b, n) : 0,             \
                  const float* b, int32_t n)                                                       \
    TZ_FW_CHANNEL(Traits, Put8ByteScaledBuffer, 0,                                                 \
                  return TZ_FW_NONNULL(b) && n > 0 ? f.Put8ByteScaledBuffer(b, n) : 0,             \
                  const double* b, int32_t n)

// The library entry: binds keloapi when the library is loaded. Objects still
// open at unload are closed, so a file being written keeps what it has.
#define TZ_FRAMEWORK_LIBRARY_MAIN(Traits)                                                          \
    __attribute__((constructor)) static void tzFrameworkLibraryLoad() {                            \
        ::framework::BindKeloApi();                                                                \
    }                                                                                              \
    __attribute__((destructor)) static void tzFrameworkLibraryUnload() {                           \
        /* The kernel may be gone by now: nothing more is asked of it. */                          \
        ::framework::UnbindKeloApi();                                                              \
        for (int32_t h = 0; h < Traits::kHandles; ++h)                                             \
            ::framework::ExportLayer<Traits>::close(h, 0);                                         \
    }
