// VeskTranslator's exports: the data-mode interface over Quf files. Each export
// checks its handle, buffers and counts, then hands the call to the open
// file's format code. A bad handle answers the failure value without a
// message; every other failure is reported once on the caller's Kelo object.
#define DATAMODE_BUILDING
#include "datamode.h"

#include "handle_table.h"
#include "keloapi.h"
#include "quf_file.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace {

// One open file: the Quf file model and the reference to the Kelo object that
// opened it, which its messages go to.
class TranslatorFile {
  public:
    // Takes its own reference to the caller's object and gives the Quf file a callback that sends
    // each message to it. The callback holds this and reads reference_ when it runs, so the object
    // must stay at one address for as long as quf_ lives.
    explicit TranslatorFile(KeloHandle caller)
        : reference_(keloKeepReference(caller)),
          quf_([this](const char* message) { keloObjectError(reference_, message); }) {}
    // A copy would carry a callback bound to the first object, and both destructors would toss the
    // same reference.
    TranslatorFile(const TranslatorFile&) = delete;
    TranslatorFile& operator=(const TranslatorFile&) = delete;
    // Closes explicitly because members are destroyed after this body ends: if the close were left
    // to quf_'s own destructor, its messages would go to a reference already tossed.
    ~TranslatorFile() {
        // The close may still report, so the reference goes last.
        if (quf_.isOpen())
            quf_.close(0);
        // Balances the keloKeepReference in the constructor, once per object, since copying is
        // disabled.
        keloTossReference(reference_);
    }

    quf::QufFile& quf() { return quf_; }
    // For failures found in this layer. They reach the same object as the messages that quf_
    // raises through its callback.
    void report(const char* message) { keloObjectError(reference_, message); }

  private:
    // Must stay declared before quf_. Members are initialised in declaration order, so the
    // reference is already set when quf_ is built with a callback that reads it.
    KeloHandle reference_;
    quf::QufFile quf_;
};

// 1024 open files, as the logger's readers allow. The table is never
// destroyed: files still open when the process ends belong to a caller that
// did not close them, and keloapi may be gone by then.
datamode::HandleTable<TranslatorFile, 1024>& openFiles =
    *new datamode::HandleTable<TranslatorFile, 1024>;

// Takes the name up to the first zero byte or up to length, whichever comes first, so both a
// padded buffer and an unterminated one work: "run.dat" followed by three zero bytes with length
// 10 gives the 7 characters "run.dat". The caller must have refused a null name and a negative
// length, which the size_t cast would turn into a huge bound.
std::string fileNameOf(const char* name, int32_t length) {
    return std::string(name, strnlen(name, size_t(length)));
}

// Runs operation on the file of handle h, or answers failure for a handle that
// names no open file. No exception leaves the library.
template <typename R, typename F>
R withFile(TranslatorHandle h, const char* exportName, R failure, F&& operation) {
    // R is deduced from the failure argument, not from the operation: a literal 0 or -1 makes it
    // int, and the false in CloseDataFile makes it bool. The operation's result is converted to
    // that type.
    TranslatorFile* file = openFiles.find(h);
    // A file that is in the table but reports itself not valid is treated like an unknown handle:
    // the failure value, no message, and the operation does not run.
    if (file == nullptr || !file->quf().isValid())
        return failure;
    try {
        // Passes the wrapper as well as the Quf file, so that an operation can report a bad
        // argument through the wrapper before it touches the file.
        return operation(*file, file->quf());
    } catch (const std::exception&) {
        std::string message = std::string(exportName) + "\n\nAllocation failed";
        // Most exports receive a handle and no caller, so the message goes to the object that
        // opened the file.
        file->report(message.c_str());
        return failure;
    }
}

// Refuses a buffer or count that cannot hold what the export is asked for.
bool badArgument(TranslatorFile& file, const char* exportName, bool bad) {
    // The caller works out the condition and passes in the result. It comes back unchanged, so an
    // export can test and report in one if statement and then return its own failure value, which
    // differs between exports (0 or -1).
    if (bad) {
        std::string message = std::string(exportName) + "\n\nInvalid buffer or count";
        file.report(message.c_str());
    }
    return bad;
}

// Shared path of OpenDataFile and CreateDataFile. It reserves a handle first and opens the file
// inside that table entry afterwards, so a full table is noticed before a file is opened or
// created on disk. Each failure after the reservation gives the handle back. Messages from this
// function go straight to caller, since there may be no TranslatorFile to report through.
TranslatorHandle openOrCreate(KeloHandle caller, const char* fileName, int32_t fileNameLength,
                              bool create) {
    // The name put at the head of the messages, so that the caller sees the export it called and
    // not this helper.
    const char* routine = create ? "CreateDataFile" : "OpenDataFile";
    // Checked before anything is reserved, and needed by fileNameOf, which relies on a non-null
    // name and a length of 0 or more.
    if (fileName == nullptr || fileNameLength < 0) {
        std::string message = std::string(routine) + "\n\nInvalid file name";
        keloObjectError(caller, message.c_str());
        return DM_INVALID_HANDLE;
    }
    TranslatorHandle h;
    try {
        // Two different failures can come from here: an exception, reported just below as a failed
        // allocation, and a negative handle, reported further down as a full table.
        h = openFiles.allocate(std::make_unique<TranslatorFile>(caller));
    } catch (const std::exception&) {
        keloObjectError(caller, "allocHandle\n\nAllocation failed ");
        return DM_INVALID_HANDLE;
    }
    const std::string name = fileNameOf(fileName, fileNameLength);
    if (h < 0) {
        // The 1024 in this text is written out by hand and has to follow the size given to the
        // openFiles table.
        const std::string message = "Cannot open '" + name +
                                    "': too many files are open (1024 at most). Close files or "
                                    "windows you no longer need and try again.";
        keloObjectError(caller, message.c_str());
        return DM_INVALID_HANDLE;
    }
    bool opened = false;
    // Set when the Quf file says it ran out of files. The general message is then left out, which
    // keeps to one report per failure. If the open throws, this stays false and the general
    // message is sent.
    bool told = false;
    try {
        // The result of find is used without a null check because h came from allocate a few lines
        // above and has not been released since.
        quf::QufFile& quf = openFiles.find(h)->quf();
        opened = create ? quf.create(name) : quf.open(name);
        // Read here, while the entry still exists, and kept in a local because the release below
        // comes before the decision about the message.
        told = quf.outOfFiles();
    } catch (const std::exception&) {
        // Matters when the exception comes after opened was set, that is from outOfFiles: the open
        // then still counts as failed and the handle is released.
        opened = false;
    }
    if (!opened) {
        // Without this, each failed open would use up one of the 1024 entries, as the caller gets
        // DM_INVALID_HANDLE and has nothing to close.
        openFiles.release(h);
        if (told)
            return DM_INVALID_HANDLE;
        std::string message = std::string(routine) + "\n\nFailed to open file";
        keloObjectError(caller, message.c_str());
        return DM_INVALID_HANDLE;
    }
    return h;
}

} // namespace

// ---- Probe, open, create, close ----------------------------------------------------------

int32_t IsThisFileThisType(KeloHandle caller, const char* fileName, int32_t fileNameLength) {
    // Answers 0 without a message, unlike openOrCreate, which reports a bad name.
    if (fileName == nullptr || fileNameLength < 0)
        return 0;
    try {
        // The probe is a local object and never enters openFiles, so a probe needs no free entry
        // and works even when the table is full. If an exception is thrown, its destructor still
        // closes an open file and tosses the reference.
        TranslatorFile probe(caller);
        int32_t answer = probe.quf().open(fileNameOf(fileName, fileNameLength), true);
        // Runs whether or not the open succeeded. The answer was stored beforehand, so closing
        // cannot change it.
        probe.quf().close(-1);
        // Reduces whatever open answered to exactly 1 or 0.
        return answer ? 1 : 0;
    } catch (const std::exception&) {
        keloObjectError(caller, "IsThisFileThisType\n\nAllocation failed");
        return 0;
    }
}

// The last parameter is unnamed because nothing reads it: every value gives the same result.
TranslatorHandle OpenDataFile(KeloHandle caller, const char* fileName, int32_t fileNameLength,
                              int32_t) {
    return openOrCreate(caller, fileName, fileNameLength, false);
}

TranslatorHandle CreateDataFile(KeloHandle caller, const char* fileName, int32_t fileNameLength) {
    return openOrCreate(caller, fileName, fileNameLength, true);
}

// Closes the file with the caller's flag and then gives up the handle. The export returns nothing,
// so the bool serves to tell a finished close from a bad handle or an exception, and in those two
// cases the table is left as it was.
void CloseDataFile(TranslatorHandle h, int32_t flag) {
    bool valid = withFile(h, "CloseDataFile", false, [&](TranslatorFile&, quf::QufFile& q) {
        q.close(flag);
        return true;
    });
    // Done after withFile has returned, because inside the operation the references to the file in
    // this entry are still in use.
    if (valid)
        openFiles.release(h);
}

// Unlike CloseDataFile, this does not release the handle: the entry stays in the table, and
// ReOpenDataFile is called with the same handle.
int32_t CloseButSaveInfo(TranslatorHandle h) {
    return withFile(h, "CloseButSaveInfo", 0,
                    [](TranslatorFile&, quf::QufFile& q) { return q.clsCloseButSaveInfo(); });
}

int32_t FlushDataFile(TranslatorHandle h) {
    return withFile(h, "FlushDataFile", 0,
                    [](TranslatorFile&, quf::QufFile& q) { return q.clsFlush(); });
}

int32_t ReOpenDataFile(TranslatorHandle h) {
    return withFile(h, "ReOpenDataFile", 0,
                    [](TranslatorFile&, quf::QufFile& q) { return q.clsReOpenDataFile(); });
}

// Needs no open file. The caller must provide room for DM_CAPABILITY_WORDS 32-bit words, because
// all of them are copied and no size is passed. A null record is ignored without a message.
void GetOutputCapabilities(int32_t* record) {
    // The order of the words is the interface, since they are copied as one block. With a larger
    // DM_CAPABILITY_WORDS the added words would be 0; with fewer than ten the list would not
    // compile.
    static const int32_t capabilities[DM_CAPABILITY_WORDS] = {3, 7, 3, 1, 6, 0, 1, 0, 0, 1};
    if (record != nullptr)
        std::memcpy(record, capabilities, sizeof capabilities);
}

// ---- Channel model ----------------------------------------------------------------------------

int32_t GetNumberOfChannels(TranslatorHandle h) {
    // Fails with -1 rather than 0, so that a failure cannot be mistaken for a count of zero.
    return withFile(h, "GetNumberOfChannels", -1,
                    [](TranslatorFile&, quf::QufFile& q) { return q.GetNumberOfChannels(); });
}

// The channel number is not range-checked in this layer; it goes to the Quf file as given, and
// that answer is returned.
int32_t SetCurrentLogicalChannel(TranslatorHandle h, int32_t channel) {
    return withFile(h, "SetCurrentLogicalChannel", 0, [&](TranslatorFile&, quf::QufFile& q) {
        return q.SetCurrentLogicalChannel(channel);
    });
}

// A null name is reported and answers -1, the same value as a bad handle, so the return value
// alone does not tell the two apart.
int32_t GetChannelNumFromChannelName(TranslatorHandle h, const char* name) {
    return withFile(h, "GetChannelNumFromChannelName", -1, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "GetChannelNumFromChannelName", name == nullptr))
            return -1;
        return q.GetChannelNumFromChannelName(name);
    });
}

// Wraps a getter that fills a text buffer. It uses h, buffer and size from the function around it,
// so these parameters must keep their names, and call may use q, which exists only inside the
// lambda. As call is pasted in after the check, it is not evaluated when the buffer is refused. A
// size of 1 passes; 0 or less is refused.
#define TEXT_GETTER(exportName, call)                                                              \
    withFile(h, #exportName, 0, [&](TranslatorFile& f, quf::QufFile& q) {                          \
        if (badArgument(f, #exportName, buffer == nullptr || size < 1))                            \
            return 0;                                                                              \
        return call;                                                                               \
    })

int32_t GetChannelName(TranslatorHandle h, char* buffer, int32_t size) {
    return TEXT_GETTER(GetChannelName, q.GetChannelName(buffer, size));
}

// The failure value is -1, which leaves 0 free as an answer from the Quf file.
int32_t GetChannelType(TranslatorHandle h) {
    return withFile(h, "GetChannelType", -1,
                    [](TranslatorFile&, quf::QufFile& q) { return q.GetChannelType(); });
}

int32_t GetCurrentDataMode(TranslatorHandle h) {
    return withFile(h, "GetCurrentDataMode", -1,
                    [](TranslatorFile&, quf::QufFile& q) { return q.GetCurrentDataMode(); });
}

int32_t GetCurrentDataModeType(TranslatorHandle h, char* buffer, int32_t size) {
    return TEXT_GETTER(GetCurrentDataModeType, q.GetCurrentDataModeType(buffer, size));
}

// Only a null record can be caught here. No length is passed, so the caller has to know how large
// the record is. In these lambdas both returns must deduce the same type, so the Quf file's method
// has to return int, like the literal 0.
int32_t GetTestDateTime(TranslatorHandle h, int32_t* record) {
    return withFile(h, "GetTestDateTime", 0, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "GetTestDateTime", record == nullptr))
            return 0;
        return q.GetTestDateTime(record);
    });
}

int32_t GetNoOfDimensions(TranslatorHandle h) {
    return withFile(h, "GetNoOfDimensions", -1,
                    [](TranslatorFile&, quf::QufFile& q) { return q.GetNoOfDimensions(); });
}

// The dimension is passed on unchecked; the macro tests just the buffer and its size.
int32_t GetUnits(TranslatorHandle h, int32_t dimension, char* buffer, int32_t size) {
    return TEXT_GETTER(GetUnits, q.GetUnits(dimension, buffer, size));
}

int32_t GetLabels(TranslatorHandle h, int32_t dimension, char* buffer, int32_t size) {
    return TEXT_GETTER(GetLabels, q.GetLabels(dimension, buffer, size));
}

int32_t GetNumberOfPoints(TranslatorHandle h) {
    return withFile(h, "GetNumberOfPoints", -1,
                    [](TranslatorFile&, quf::QufFile& q) { return q.GetNumberOfPoints(); });
}

// The rate comes back through the pointer, and the return value tells how the call went. The other
// getters with pointer results work the same way.
int32_t GetSampleRate(TranslatorHandle h, float* rate) {
    return withFile(h, "GetSampleRate", 0, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "GetSampleRate", rate == nullptr))
            return 0;
        return q.GetSampleRate(rate);
    });
}

int32_t GetBaseTime(TranslatorHandle h, float* base) {
    return withFile(h, "GetBaseTime", 0, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "GetBaseTime", base == nullptr))
            return 0;
        return q.GetBaseTime(base);
    });
}

// Both pointers are required: a caller that wants one of the two values must still give room for
// the other, or the call is refused and neither is fetched.
int32_t GetAbsoluteMaxMin(TranslatorHandle h, float* max, float* min) {
    return withFile(h, "GetAbsoluteMaxMin", 0, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "GetAbsoluteMaxMin", max == nullptr || min == nullptr))
            return 0;
        return q.GetAbsoluteMaxMin(max, min);
    });
}

int32_t GetUserDefinedMaxMin(TranslatorHandle h, float* max, float* min) {
    return withFile(h, "GetUserDefinedMaxMin", 0, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "GetUserDefinedMaxMin", max == nullptr || min == nullptr))
            return 0;
        return q.GetUserDefinedMaxMin(max, min);
    });
}

// The arguments run scale first, then offset, the reverse of the name. Both are float pointers, so
// the compiler would not notice a swap.
int32_t GetOffsetAndScale(TranslatorHandle h, float* scale, float* offset) {
    return withFile(h, "GetOffsetAndScale", 0, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "GetOffsetAndScale", scale == nullptr || offset == nullptr))
            return 0;
        return q.GetOffsetAndScale(scale, offset);
    });
}

int32_t GetBinsInDimension(TranslatorHandle h, int32_t dimension) {
    return withFile(h, "GetBinsInDimension", -1, [&](TranslatorFile&, quf::QufFile& q) {
        return q.GetBinsInDimension(dimension);
    });
}

int32_t GetChannelBits(TranslatorHandle h) {
    return withFile(h, "GetChannelBits", -1,
                    [](TranslatorFile&, quf::QufFile& q) { return q.GetChannelBits(); });
}

// As with the extremes, one null pointer refuses the whole call, so there is no result with just
// one half filled.
int32_t GetCurrentRunAndPhysicalChannel(TranslatorHandle h, int32_t* run, int32_t* physical) {
    return withFile(h, "GetCurrentRunAndPhysicalChannel", 0,
                    [&](TranslatorFile& f, quf::QufFile& q) {
                        if (badArgument(f, "GetCurrentRunAndPhysicalChannel",
                                        run == nullptr || physical == nullptr))
                            return 0;
                        return q.GetCurrentRunAndPhysicalChannel(run, physical);
                    });
}

// ---- Values -------------------------------------------------------------------------------------

int32_t PositionPointInChannel(TranslatorHandle h, int32_t point, int32_t mode) {
    return withFile(h, "PositionPointInChannel", 0, [&](TranslatorFile&, quf::QufFile& q) {
        return q.PositionPointInChannel(point, mode);
    });
}

int32_t GetScaledValue(TranslatorHandle h, double* value) {
    return withFile(h, "GetScaledValue", 0, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "GetScaledValue", value == nullptr))
            return 0;
        return q.GetScaledValue(value);
    });
}

int32_t GetUnscaledValue(TranslatorHandle h, int32_t* value) {
    return withFile(h, "GetUnscaledValue", 0, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "GetUnscaledValue", value == nullptr))
            return 0;
        return q.GetUnscaledValue(value);
    });
}

// A null buffer is allowed when count is 0: with count 0 and no buffer both halves of the test are
// false and the call goes on, while count 5 with no buffer, or count -1 with any buffer, is
// reported and answers -1. The buffer must hold count elements, not bytes.
int32_t Get4ByteScaledBuffer(TranslatorHandle h, float* buffer, int32_t count) {
    return withFile(h, "Get4ByteScaledBuffer", -1, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "Get4ByteScaledBuffer", count < 0 || (count > 0 && buffer == nullptr)))
            return -1;
        return q.Get4ByteScaledBuffer(buffer, count);
    });
}

// Same rule as the 4-byte form, but the elements are doubles, so the same count needs twice the
// memory.
int32_t Get8ByteScaledBuffer(TranslatorHandle h, double* buffer, int32_t count) {
    return withFile(h, "Get8ByteScaledBuffer", -1, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "Get8ByteScaledBuffer", count < 0 || (count > 0 && buffer == nullptr)))
            return -1;
        return q.Get8ByteScaledBuffer(buffer, count);
    });
}

int32_t PutScaledValue(TranslatorHandle h, double value) {
    return withFile(h, "PutScaledValue", 0,
                    [&](TranslatorFile&, quf::QufFile& q) { return q.PutScaledValue(value); });
}

int32_t PutUnscaledValue(TranslatorHandle h, int32_t value) {
    return withFile(h, "PutUnscaledValue", 0,
                    [&](TranslatorFile&, quf::QufFile& q) { return q.PutUnscaledValue(value); });
}

// Applies the rule of the reading calls to a source buffer: a count of 0 passes without a buffer,
// and a refused call answers -1, so it stays apart from a result of 0.
int32_t Put4ByteScaledBuffer(TranslatorHandle h, const float* buffer, int32_t count) {
    return withFile(h, "Put4ByteScaledBuffer", -1, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "Put4ByteScaledBuffer", count < 0 || (count > 0 && buffer == nullptr)))
            return -1;
        return q.Put4ByteScaledBuffer(buffer, count);
    });
}

// ---- Bursts
// --------------------------------------------------------------------------------------

int32_t GetNumBursts(TranslatorHandle h) {
    return withFile(h, "GetNumBursts", 0,
                    [](TranslatorFile&, quf::QufFile& q) { return q.GetNumBursts(); });
}

int32_t GetBurstBase(TranslatorHandle h, int32_t burst, double* base) {
    return withFile(h, "GetBurstBase", 0, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "GetBurstBase", base == nullptr))
            return 0;
        return q.GetBurstBase(burst, base);
    });
}

int32_t GetBurstPoints(TranslatorHandle h, int32_t burst) {
    return withFile(h, "GetBurstPoints", 0,
                    [&](TranslatorFile&, quf::QufFile& q) { return q.GetBurstPoints(burst); });
}

// Uses -1 for failure, unlike GetBurstPoints next to it, so a length of 0 remains a distinct
// answer.
int32_t GetBurstPreTriggerLength(TranslatorHandle h, int32_t burst) {
    return withFile(h, "GetBurstPreTriggerLength", -1, [&](TranslatorFile&, quf::QufFile& q) {
        return q.GetBurstPreTriggerLength(burst);
    });
}

int32_t IsDiscontinuity(TranslatorHandle h) {
    return withFile(h, "IsDiscontinuity", 0,
                    [](TranslatorFile&, quf::QufFile& q) { return q.IsDiscontinuity(); });
}

// Base, points and preTriggerLength are not tested here, not even for negative values; the Quf
// file gets them as they come.
int32_t AddBurst(TranslatorHandle h, double base, int32_t points, int32_t preTriggerLength) {
    return withFile(h, "AddBurst", -1, [&](TranslatorFile&, quf::QufFile& q) {
        return q.AddBurst(base, points, preTriggerLength);
    });
}

// ---- Histograms
// ----------------------------------------------------------------------------------

int32_t GetBinPosition(TranslatorHandle h, int32_t bin, int32_t dimension, int32_t which,
                       float* position) {
    return withFile(h, "GetBinPosition", 0, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "GetBinPosition", position == nullptr))
            return 0;
        return q.GetBinPosition(bin, dimension, which, position);
    });
}

// indices must hold n entries. With n equal to 0 a null indices is accepted; with n equal to 2 it
// is refused, and so is a negative n. Whether n suits the histogram is left to the Quf file.
int32_t GetBinValue(TranslatorHandle h, float* value, const int32_t* indices, int32_t n) {
    return withFile(h, "GetBinValue", 0, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "GetBinValue", value == nullptr || n < 0 || (n > 0 && !indices)))
            return 0;
        return q.GetBinValue(value, indices, n);
    });
}

// indices is not const here, in contrast to GetBinValue: the Quf file gets a writable array, so a
// caller must not pass one it needs unchanged.
int32_t GetNextBinValue(TranslatorHandle h, float* value, int32_t* indices, int32_t n) {
    return withFile(h, "GetNextBinValue", 0, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "GetNextBinValue", value == nullptr || n < 0 || (n > 0 && !indices)))
            return 0;
        return q.GetNextBinValue(value, indices, n);
    });
}

int32_t SetHistogramReadMode(TranslatorHandle h, int32_t mode) {
    return withFile(h, "SetHistogramReadMode", 0,
                    [&](TranslatorFile&, quf::QufFile& q) { return q.SetHistogramReadMode(mode); });
}

int32_t StackOverflow(TranslatorHandle h) {
    return withFile(h, "StackOverflow", 0,
                    [](TranslatorFile&, quf::QufFile& q) { return q.StackOverflow(); });
}

// The value is passed directly, so the check covers only n and indices, by the same rule as
// GetBinValue.
int32_t PutBinValue(TranslatorHandle h, float value, const int32_t* indices, int32_t n) {
    return withFile(h, "PutBinValue", 0, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "PutBinValue", n < 0 || (n > 0 && indices == nullptr)))
            return 0;
        return q.PutBinValue(value, indices, n);
    });
}

// ---- Record extremes and fast plot -------------------------------------------------------------

int32_t EvaluateAbsoluteMaxMin(TranslatorHandle h) {
    return withFile(h, "EvaluateAbsoluteMaxMin", 0,
                    [](TranslatorFile&, quf::QufFile& q) { return q.EvaluateAbsoluteMaxMin(); });
}

// The plot belongs to the open file: GetScaledFastPlotBuffer and CloseFastPlot get nothing but the
// handle to find it by. Failure is -1, so 0 can be told from it.
int32_t OpenFastPlot(TranslatorHandle h, float xStart, float xEnd, int32_t pairs) {
    return withFile(h, "OpenFastPlot", -1, [&](TranslatorFile&, quf::QufFile& q) {
        return q.OpenFastPlot(xStart, xEnd, pairs);
    });
}

// A size of 0 passes, but a null buffer is refused even then, which is stricter than
// Get4ByteScaledBuffer.
int32_t GetScaledFastPlotBuffer(TranslatorHandle h, float* buffer, int32_t size) {
    return withFile(h, "GetScaledFastPlotBuffer", 0, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "GetScaledFastPlotBuffer", buffer == nullptr || size < 0))
            return 0;
        return q.GetScaledFastPlotBuffer(buffer, size);
    });
}

// There is no result to return, yet withFile needs a failure value to deduce its type from and an
// operation that yields something convertible to it. Hence the two zeros, which are discarded.
void CloseFastPlot(TranslatorHandle h) {
    withFile(h, "CloseFastPlot", 0, [](TranslatorFile&, quf::QufFile& q) {
        q.CloseFastPlot();
        return 0;
    });
}

// ---- Keywords
// -------------------------------------------------------------------------------------

int32_t GetKeyWord(TranslatorHandle h, const char* name, char* buffer, int32_t size) {
    return withFile(h, "GetKeyWord", 0, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "GetKeyWord", name == nullptr || buffer == nullptr || size < 1))
            return 0;
        return q.GetKeyWord(name, buffer, size);
    });
}

int32_t GetKeyWordGeneral(TranslatorHandle h, const char* name, char* buffer, int32_t size) {
    return withFile(h, "GetKeyWordGeneral", 0, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "GetKeyWordGeneral", name == nullptr || buffer == nullptr || size < 1))
            return 0;
        return q.GetKeyWordGeneral(name, buffer, size);
    });
}

// Only null is refused; an empty name or value is passed on to the Quf file.
int32_t PutKeyWord(TranslatorHandle h, const char* name, const char* value) {
    return withFile(h, "PutKeyWord", 0, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "PutKeyWord", name == nullptr || value == nullptr))
            return 0;
        return q.PutKeyWord(name, value);
    });
}

int32_t PutKeyWordGeneral(TranslatorHandle h, const char* name, const char* value) {
    return withFile(h, "PutKeyWordGeneral", 0, [&](TranslatorFile& f, quf::QufFile& q) {
        if (badArgument(f, "PutKeyWordGeneral", name == nullptr || value == nullptr))
            return 0;
        return q.PutKeyWordGeneral(name, value);
    });
}

// ---- Writing channels
// -------------------------------------------------------------------------------

int32_t AddLogicalChannel(TranslatorHandle h) {
    return withFile(h, "AddLogicalChannel", -1,
                    [](TranslatorFile&, quf::QufFile& q) { return q.AddLogicalChannel(); });
}

// The setting counterpart of TEXT_GETTER. It needs h in the function around it, and text names the
// pointer to test for null. No length is passed, so the Quf file has to find the end of the data
// by itself.
#define TEXT_SETTER(exportName, text, call)                                                        \
    withFile(h, #exportName, 0, [&](TranslatorFile& f, quf::QufFile& q) {                          \
        if (badArgument(f, #exportName, text == nullptr))                                          \
            return 0;                                                                              \
        return call;                                                                               \
    })

int32_t PutChannelName(TranslatorHandle h, const char* name) {
    return TEXT_SETTER(PutChannelName, name, q.PutChannelName(name));
}

int32_t PutChannelType(TranslatorHandle h, int32_t code) {
    return withFile(h, "PutChannelType", 0,
                    [&](TranslatorFile&, quf::QufFile& q) { return q.PutChannelType(code); });
}

// One of the few setters here that answers -1 on failure instead of 0.
int32_t PutCurrentDataMode(TranslatorHandle h, int32_t number) {
    return withFile(h, "PutCurrentDataMode", -1,
                    [&](TranslatorFile&, quf::QufFile& q) { return q.PutCurrentDataMode(number); });
}

int32_t PutCurrentDataModeType(TranslatorHandle h, const char* text) {
    return TEXT_SETTER(PutCurrentDataModeType, text, q.PutCurrentDataModeType(text));
}

// The data is a record of 32-bit words and not text. The macro still fits, because all it does
// with the pointer is compare it with null.
int32_t PutTestDateTime(TranslatorHandle h, const int32_t* record) {
    return TEXT_SETTER(PutTestDateTime, record, q.PutTestDateTime(record));
}

int32_t PutNoOfDimensions(TranslatorHandle h, int32_t n) {
    return withFile(h, "PutNoOfDimensions", 0,
                    [&](TranslatorFile&, quf::QufFile& q) { return q.PutNoOfDimensions(n); });
}

int32_t PutUnits(TranslatorHandle h, int32_t dimension, const char* text) {
    return TEXT_SETTER(PutUnits, text, q.PutUnits(dimension, text));
}

int32_t PutLabels(TranslatorHandle h, int32_t dimension, const char* text) {
    return TEXT_SETTER(PutLabels, text, q.PutLabels(dimension, text));
}

int32_t PutNumberOfPoints(TranslatorHandle h, int32_t n) {
    return withFile(h, "PutNumberOfPoints", 0,
                    [&](TranslatorFile&, quf::QufFile& q) { return q.PutNumberOfPoints(n); });
}

int32_t PutSampleRate(TranslatorHandle h, float rate) {
    return withFile(h, "PutSampleRate", 0,
                    [&](TranslatorFile&, quf::QufFile& q) { return q.PutSampleRate(rate); });
}

int32_t PutBaseTime(TranslatorHandle h, float base) {
    return withFile(h, "PutBaseTime", 0,
                    [&](TranslatorFile&, quf::QufFile& q) { return q.PutBaseTime(base); });
}

int32_t PutAbsoluteMaxMin(TranslatorHandle h, float max, float min) {
    return withFile(h, "PutAbsoluteMaxMin", 0, [&](TranslatorFile&, quf::QufFile& q) {
        return q.PutAbsoluteMaxMin(max, min);
    });
}

int32_t PutUserDefinedMaxMin(TranslatorHandle h, float max, float min) {
    return withFile(h, "PutUserDefinedMaxMin", 0, [&](TranslatorFile&, quf::QufFile& q) {
        return q.PutUserDefinedMaxMin(max, min);
    });
}

// Takes scale before offset, in the same order as GetOffsetAndScale and again the reverse of the
// name.
int32_t PutOffsetAndScale(TranslatorHandle h, float scale, float offset) {
    return withFile(h, "PutOffsetAndScale", 0, [&](TranslatorFile&, quf::QufFile& q) {
        return q.PutOffsetAndScale(scale, offset);
    });
}

// Neither number is range-checked here, so a negative bin count also reaches the Quf file.
int32_t PutBinsInDimension(TranslatorHandle h, int32_t dimension, int32_t bins) {
    return withFile(h, "PutBinsInDimension", 0, [&](TranslatorFile&, quf::QufFile& q) {
        return q.PutBinsInDimension(dimension, bins);
    });
}

// Uses the argument order of GetBinPosition, with the position passed by value, so no pointer
// check is needed.
int32_t PutBinPosition(TranslatorHandle h, int32_t bin, int32_t dimension, int32_t which,
                       float position) {
    return withFile(h, "PutBinPosition", 0, [&](TranslatorFile&, quf::QufFile& q) {
        return q.PutBinPosition(bin, dimension, which, position);
    });
}

int32_t PutChannelBits(TranslatorHandle h, int32_t code) {
    return withFile(h, "PutChannelBits", 0,
                    [&](TranslatorFile&, quf::QufFile& q) { return q.PutChannelBits(code); });
}

// The values go in directly, where GetCurrentRunAndPhysicalChannel needs two pointers, so a
// failure message from this layer can come only from an exception.
int32_t PutCurrentRunAndPhysicalChannel(TranslatorHandle h, int32_t run, int32_t physical) {
    return withFile(h, "PutCurrentRunAndPhysicalChannel", 0, [&](TranslatorFile&, quf::QufFile& q) {
        return q.PutCurrentRunAndPhysicalChannel(run, physical);
    });
}
