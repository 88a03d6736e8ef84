// QuvTranslator's exports: the reading half of the data-mode interface, and
// the message-channel functions, over the Quv reader model. Each export checks
// its handle, buffers and counts, then answers from the reader. A bad handle
// answers the failure value without a message.
#define DATAMODE_BUILDING
#include "datamode.h"

#include "answers.h"
#include "bounded_copy.h"
#include "handle_table.h"
#include "keloapi.h"
#include "quv_reader.h"

#include <cstring>
#include <exception>

using namespace quvreader;

namespace {

// The library's one libquv context, for as long as the library is loaded.
struct LibraryContext {
    // Made when the library's static objects are initialised and given back when they are
    // destroyed. The reader code gets it through context().
    quv_handle handle = quv_context_new();
    ~LibraryContext() { quv_context_done(handle); }
} library;

// Open files by handle. The table bounds the number of open files, as the
// other translators' do, so a handle is checked instead of followed. Never
// destroyed: files still open when the library is unloaded are not closed.
using OpenFiles = datamode::HandleTable<QuvFileReader, 1024>;
OpenFiles& openFiles = *new OpenFiles;

// Runs operation on the file of h, or answers failure for a handle that names
// no open file. No exception leaves the library.
template <typename R, typename F> R withFile(TranslatorHandle h, R failure, F&& operation) {
    // The type of failure fixes R, so a caller passing -1 needs an operation that returns int32_t.
    // Each export picks its own value, for example -1 where 0 is a valid count.
    QuvFileReader* file = openFiles.find(h);
    if (!file)
        return failure;
    try {
        return operation(*file);
    } catch (const std::exception&) {
        return failure;
    }
}

// The same on the current channel (a file always has one while it has channels).
template <typename R, typename F> R withChannel(TranslatorHandle h, R failure, F&& operation) {
    // Going through withFile gives channel operations the same handle check and the same catch.
    // The empty test must come before file.channel(), which has nothing to refer to in a file
    // without channels.
    return withFile(h, failure, [&](QuvFileReader& file) -> R {
        if (file.channels.empty())
            return failure;
        return operation(file.channel());
    });
}

// Length 0 is refused as well, since it leaves no room even for the terminator of an empty text.
bool textBuffer(const char* buffer, int32_t length) {
    return buffer != nullptr && length > 0;
}

} // namespace

namespace quvreader {
quv_handle context() {
    return library.handle;
}
} // namespace quvreader

extern "C" {

// Answers 1 or 0 and opens no handle. A null name stops at the first operand and does not reach
// the library.
DATAMODE_EXPORT int32_t IsThisFileThisType(KeloHandle, const char* fileName, int32_t) {
    return fileName && quv_file_is_quv(context(), fileName) ? 1 : 0;
}

// Opens a reader, then hands its ownership to the table, whose handle is what the caller keeps.
// Every failure answers DM_INVALID_HANDLE.
DATAMODE_EXPORT TranslatorHandle OpenDataFile(KeloHandle caller, const char* fileName,
                                              int32_t length, int32_t) {
    if (!fileName || length < 0) {
        keloObjectError(caller, "OpenDataFile\n\nInvalid file name");
        return DM_INVALID_HANDLE;
    }
    // The name ends at its terminator or after length bytes, whichever comes first, so it need not
    // be terminated. The allocations in here may throw, and that must not cross the C interface.
    try {
        std::unique_ptr<QuvFileReader> reader =
            openReader(caller, std::string(fileName, strnlen(fileName, size_t(length))));
        if (!reader)
            return DM_INVALID_HANDLE;
        // Copied out first, because reader is empty after the move and the message for a full
        // table still needs it.
        KeloHandle reference = reader->reference;
        TranslatorHandle h = openFiles.allocate(std::move(reader));
        if (h < 0)
            keloObjectError(reference, "OpenDataFile\n\nToo many files open.");
        return h < 0 ? DM_INVALID_HANDLE : h;
    } catch (const std::exception&) {
        keloObjectError(caller, "OpenDataFile\n\nAllocation failed");
        return DM_INVALID_HANDLE;
    }
}

DATAMODE_EXPORT void CloseDataFile(TranslatorHandle h, int32_t) {
    openFiles.release(h);
}

// All words zero means no output capability is claimed. The caller's record must hold
// DM_CAPABILITY_WORDS values.
DATAMODE_EXPORT void GetOutputCapabilities(int32_t* record) {
    if (record)
        std::fill(record, record + DM_CAPABILITY_WORDS, 0);
}

// A file without channels answers 0, while -1 stands for a bad handle.
DATAMODE_EXPORT int32_t GetNumberOfChannels(TranslatorHandle h) {
    return withFile(h, -1, [](QuvFileReader& f) { return int32_t(f.channels.size()); });
}

// Callers count channels from 1 and current counts from 0, so channel 3 sets current to 2. A
// number out of range leaves the current channel as it was.
DATAMODE_EXPORT int32_t SetCurrentLogicalChannel(TranslatorHandle h, int32_t channel) {
    return withFile(h, 0, [&](QuvFileReader& f) -> int32_t {
        if (channel < 1 || channel > int32_t(f.channels.size()))
            return 0;
        // Choosing the current channel again succeeds without leave(), so the channel is left
        // undisturbed.
        if (channel - 1 == f.current)
            return 1;
        // Must come before current changes, or leave() would go to the new channel instead of the
        // old one.
        f.channel().leave();
        f.current = channel - 1;
        return 1;
    });
}

// A channel with no name or an empty one answers 0 and leaves the buffer untouched.
DATAMODE_EXPORT int32_t GetChannelName(TranslatorHandle h, char* buffer, int32_t length) {
    if (!textBuffer(buffer, length))
        return 0;
    return withChannel(h, 0, [&](QuvChannelReader& c) -> int32_t {
        const char* name = c.name ? quv_string_text(c.name.get()) : nullptr;
        if (!name || !*name)
            return 0;
        datamode::copyBounded(buffer, length, name);
        return 1;
    });
}

DATAMODE_EXPORT int32_t GetChannelType(TranslatorHandle h) {
    return withChannel(h, -1, [](QuvChannelReader& c) { return c.type; });
}

DATAMODE_EXPORT int32_t GetNoOfDimensions(TranslatorHandle h) {
    return withChannel(h, -1, [](QuvChannelReader& c) { return c.reportedDimensions; });
}

// Answers -1 for every handle, valid or not. The mode is told as text by GetCurrentDataModeType.
DATAMODE_EXPORT int32_t GetCurrentDataMode(TranslatorHandle) {
    return -1;
}

// A channel without the mode keyword answers 0 with the buffer unchanged.
DATAMODE_EXPORT int32_t GetCurrentDataModeType(TranslatorHandle h, char* buffer, int32_t length) {
    if (!textBuffer(buffer, length))
        return 0;
    return withChannel(
        h, 0, [&](QuvChannelReader& c) { return int32_t(dataModeType(c, buffer, length)); });
}

// Either pointer may be null when the caller wants one of the two. The physical channel is
// reported as -1, and the run as 0 when the file gives no usable test count.
DATAMODE_EXPORT int32_t GetCurrentRunAndPhysicalChannel(TranslatorHandle h, int32_t* run,
                                                        int32_t* physical) {
    return withChannel(h, 0, [&](QuvChannelReader& c) {
        if (run)
            *run = runNumber(c);
        if (physical)
            *physical = -1;
        return 1;
    });
}

// GetLabels takes the same path with another key, so the mapping from dimension to keyword lives
// in dimensionText alone.
DATAMODE_EXPORT int32_t GetUnits(TranslatorHandle h, int32_t dimension, char* buffer,
                                 int32_t length) {
    if (!textBuffer(buffer, length))
        return 0;
    return withChannel(h, 0, [&](QuvChannelReader& c) {
        return int32_t(dimensionText(c, dimension, "core:units", buffer, length));
    });
}

DATAMODE_EXPORT int32_t GetLabels(TranslatorHandle h, int32_t dimension, char* buffer,
                                  int32_t length) {
    if (!textBuffer(buffer, length))
        return 0;
    return withChannel(h, 0, [&](QuvChannelReader& c) {
        return int32_t(dimensionText(c, dimension, "core:label", buffer, length));
    });
}

// Here -1 means no channel, and 0 is a channel without points.
DATAMODE_EXPORT int32_t GetNumberOfPoints(TranslatorHandle h) {
    return withChannel(h, -1, [](QuvChannelReader& c) { return numberOfPoints(c); });
}

DATAMODE_EXPORT int32_t GetSampleRate(TranslatorHandle h, float* rate) {
    if (!rate)
        return 0;
    return withChannel(h, 0, [&](QuvChannelReader& c) { return int32_t(sampleRate(c, rate)); });
}

// The base time is zero for every channel, but the call still goes through withChannel so that a
// bad handle answers 0 and leaves time unwritten.
DATAMODE_EXPORT int32_t GetBaseTime(TranslatorHandle h, float* time) {
    if (!time)
        return 0;
    return withChannel(h, 0, [&](QuvChannelReader&) {
        *time = 0.0f;
        return 1;
    });
}

// The same answer for every channel, whichever of the two buffer functions the caller then reads
// with.
DATAMODE_EXPORT int32_t GetChannelBits(TranslatorHandle h) {
    return withChannel(h, -1, [](QuvChannelReader&) { return int32_t(DM_BITS_FLOAT32); });
}

// Values are delivered scaled.
DATAMODE_EXPORT int32_t GetOffsetAndScale(TranslatorHandle, float*, float*) {
    return 0;
}

// The two values count only when the answer is 1: minimum may already be written when the maximum
// turns out to be missing.
DATAMODE_EXPORT int32_t GetUserDefinedMaxMin(TranslatorHandle h, float* maximum, float* minimum) {
    if (!maximum || !minimum)
        return 0;
    return withChannel(
        h, 0, [&](QuvChannelReader& c) { return int32_t(userRange(c, maximum, minimum)); });
}

// The record must hold six values: year, month, day, hour, minute, second. It is written only on
// success.
DATAMODE_EXPORT int32_t GetTestDateTime(TranslatorHandle h, int32_t* record) {
    if (!record)
        return 0;
    return withChannel(h, 0, [&](QuvChannelReader& c) { return int32_t(testDateTime(c, record)); });
}

// Looks in the file's own keywords and so works for a file without channels, unlike GetKeyWord,
// which asks the current channel.
DATAMODE_EXPORT int32_t GetKeyWordGeneral(TranslatorHandle h, const char* name, char* buffer,
                                          int32_t length) {
    if (!name || !textBuffer(buffer, length))
        return 0;
    return withFile(h, 0, [&](QuvFileReader& f) {
        return int32_t(f.fileKeywords.lookup(name, buffer, length));
    });
}

DATAMODE_EXPORT int32_t GetKeyWord(TranslatorHandle h, const char* name, char* buffer,
                                   int32_t length) {
    if (!name || !textBuffer(buffer, length))
        return 0;
    return withChannel(h, 0, [&](QuvChannelReader& c) {
        return int32_t(c.keywords.lookup(name, buffer, length));
    });
}

// Mode 0 takes point as an absolute position. Any other mode adds it to the channel's current
// position.
DATAMODE_EXPORT int32_t PositionPointInChannel(TranslatorHandle h, int32_t point, int32_t mode) {
    return withChannel(h, 0,
                       [&](QuvChannelReader& c) { return int32_t(positionPoint(c, point, mode)); });
}

// A null buffer or a negative count answers -1 for any handle. A count of 0 goes on to read. The 4
// is the size in bytes of one value and must match the buffer's type.
DATAMODE_EXPORT int32_t Get4ByteScaledBuffer(TranslatorHandle h, float* buffer, int32_t count) {
    if (!buffer || count < 0)
        return withFile(h, -1, [](QuvFileReader&) { return -1; });
    return withChannel(h, -1, [&](QuvChannelReader& c) { return read(c, count, 4, buffer); });
}

DATAMODE_EXPORT int32_t Get8ByteScaledBuffer(TranslatorHandle h, double* buffer, int32_t count) {
    if (!buffer || count < 0)
        return withFile(h, -1, [](QuvFileReader&) { return -1; });
    return withChannel(h, -1, [&](QuvChannelReader& c) { return read(c, count, 8, buffer); });
}

// Reads one point as a double. Anything but exactly one point read, such as the end of the data or
// an error, answers 0.
DATAMODE_EXPORT int32_t GetScaledValue(TranslatorHandle h, double* value) {
    if (!value)
        return 0;
    return withChannel(h, 0,
                       [&](QuvChannelReader& c) { return int32_t(read(c, 1, 8, value) == 1); });
}

DATAMODE_EXPORT int32_t GetNumBursts(TranslatorHandle h) {
    return withChannel(h, 0, [](QuvChannelReader& c) {
        if (!c.burst)
            return 0;
        // The list is built on demand, so this must run before its size is taken.
        buildBursts(c);
        return int32_t(c.bursts.size());
    });
}

namespace {

// The burst numbered from 1, or null when the channel has no such burst.
const QuvBurst* burstAt(QuvChannelReader& c, int32_t burst) {
    if (!c.burst)
        return nullptr;
    buildBursts(c);
    // The lower bound matters for 0: it would pass the size test, and size_t(0) - 1 would wrap to
    // a huge index.
    if (burst < 1 || size_t(burst) > c.bursts.size())
        return nullptr;
    return &c.bursts[size_t(burst) - 1];
}

} // namespace

DATAMODE_EXPORT int32_t GetBurstBase(TranslatorHandle h, int32_t burst, double* base) {
    if (!base)
        return 0;
    return withChannel(h, 0, [&](QuvChannelReader& c) {
        const QuvBurst* b = burstAt(c, burst);
        if (!b)
            return 0;
        *base = b->base;
        return 1;
    });
}

DATAMODE_EXPORT int32_t GetBurstPoints(TranslatorHandle h, int32_t burst) {
    return withChannel(h, 0, [&](QuvChannelReader& c) {
        const QuvBurst* b = burstAt(c, burst);
        // The range is tested while the value is still a double, since casting one that does not
        // fit int32_t is undefined. NaN fails both comparisons and answers 0, and a fraction is
        // cut, so 2.9 gives 2.
        double points = b ? b->points : 0;
        return points >= 0 && points <= double(INT32_MAX) ? int32_t(points) : 0;
    });
}

DATAMODE_EXPORT int32_t GetBurstPreTriggerLength(TranslatorHandle h, int32_t burst) {
    return withChannel(h, 0, [&](QuvChannelReader& c) {
        const QuvBurst* b = burstAt(c, burst);
        // A length the file gives as no whole count of points fits answers 0.
        double length = b ? b->preTriggerLength : 0;
        return length >= 0 && length <= double(INT32_MAX) ? int32_t(length) : 0;
    });
}

// Dimensions count from 1. A channel that is no histogram answers 0, and -1 means there is no
// channel.
DATAMODE_EXPORT int32_t GetBinsInDimension(TranslatorHandle h, int32_t dimension) {
    return withChannel(h, -1, [&](QuvChannelReader& c) { return binsInDimension(c, dimension); });
}

// Also moves the channel's position to just after the bin read, so a following GetNextBinValue
// goes on from there.
DATAMODE_EXPORT int32_t GetBinValue(TranslatorHandle h, float* value, const int32_t* indices,
                                    int32_t count) {
    if (!value || !indices)
        return 0;
    return withChannel(
        h, 0, [&](QuvChannelReader& c) { return int32_t(binValue(c, value, indices, count)); });
}

// Steps through the nonzero bins from the channel's position. PositionPointInChannel with point 0
// and mode 0 starts the walk again.
DATAMODE_EXPORT int32_t GetNextBinValue(TranslatorHandle h, float* value, int32_t* indices,
                                        int32_t count) {
    if (!value || !indices)
        return 0;
    return withChannel(
        h, 0, [&](QuvChannelReader& c) { return int32_t(nextBinValue(c, value, indices, count)); });
}

// Kind 0 asks for the lower edge of the bin, 1 for its middle and 2 for its upper edge.
DATAMODE_EXPORT int32_t GetBinPosition(TranslatorHandle h, int32_t bin, int32_t dimension,
                                       int32_t kind, float* position) {
    if (!position)
        return 0;
    return withChannel(h, 0, [&](QuvChannelReader& c) {
        return int32_t(binPosition(c, bin, dimension, kind, position));
    });
}

// The mode is accepted and ignored. The answer only tells whether the handle names an open file.
DATAMODE_EXPORT int32_t SetHistogramReadMode(TranslatorHandle h, int32_t) {
    return withFile(h, 0, [](QuvFileReader&) { return 1; });
}

DATAMODE_EXPORT int32_t StackOverflow(TranslatorHandle) {
    return 0;
}

DATAMODE_EXPORT int32_t PositionPointInMessageChannel(TranslatorHandle h, int32_t mode,
                                                      double time) {
    return withChannel(
        h, 0, [&](QuvChannelReader& c) { return int32_t(positionMessage(c, mode, time)); });
}

DATAMODE_EXPORT int32_t GetMessageInfo(TranslatorHandle h, double* time, int32_t* size) {
    if (!time || !size)
        return 0;
    return withChannel(h, 0,
                       [&](QuvChannelReader& c) { return int32_t(messageInfo(c, time, size)); });
}

// A length of 0 is let through to messageData, unlike the text exports, which need room for a
// terminator.
DATAMODE_EXPORT int32_t GetMessageData(TranslatorHandle h, char* buffer, int32_t length) {
    if (!buffer || length < 0)
        return 0;
    return withChannel(
        h, 0, [&](QuvChannelReader& c) { return int32_t(messageData(c, buffer, length)); });
}

// Passes on messageAdvance's own number, not a yes or no. A handle without a channel answers 0.
DATAMODE_EXPORT int32_t MessageAdvance(TranslatorHandle h, int32_t steps) {
    return withChannel(h, 0, [&](QuvChannelReader& c) { return messageAdvance(c, steps); });
}

} // extern "C"
