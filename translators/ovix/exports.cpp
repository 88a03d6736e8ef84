// OvixTranslator's exports: the read-only data-mode interface over Ovix
// files. Each export checks its handle, then hands the call to the open
// file's model. Handles are counted numbers (1, 2, ...), not reused while the
// library runs. A bad handle answers the failure value without a message;
// every other failure is reported once on the caller's Kelo object.
#define DATAMODE_BUILDING
#include "datamode.h"

#include "bounded_copy.h"
#include "channel.h"
#include "keloapi_binding.h"
#include "keywords.h"
#include "numbers.h"
#include "ovix_file.h"
#include "settings.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <strings.h>

using namespace ovix_exports;

namespace {

// One open file and the reference to the Kelo object that opened it.
class OpenFile {
  public:
    // reference_ is declared before model_ and so is set first; the model's error callback reads
    // it through this.
    explicit OpenFile(KeloHandle caller)
        : reference_(keepReference(caller)),
          model_([this](const std::string& text) { reportError(reference_, text); },
                 namingSettings()) {}
    ~OpenFile() { tossReference(reference_); }
    // The callback holds this object's address, so a copy or a move would leave it pointing at the
    // old object.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    ovix::OvixFile& model() { return model_; }
    // Before a selection this asks the model for channel -1; withChannel takes a null answer as no
    // channel selected.
    ovix::Channel* current() { return model_.channel(currentChannel); }
    int currentChannel = -1; // 0-based; -1 until one is selected

  private:
    KeloHandle reference_;
    ovix::OvixFile model_;
};

// The map owns the open files through pointers, so an OpenFile keeps its address while other
// handles come and go. Erasing an entry is what closes a file.
std::map<int32_t, std::unique_ptr<OpenFile>> openFiles;
int32_t lastHandle = 0;

// Looks up without operator[], which would add an empty entry for an unknown handle.
OpenFile* find(TranslatorHandle h) {
    auto it = openFiles.find(h);
    return it == openFiles.end() ? nullptr : it->second.get();
}

// Runs operation on the file of h, or answers failure for a handle that
// names no open file. No exception leaves the library.
template <typename R, typename F> R withFile(TranslatorHandle h, R failure, F&& operation) {
    // R comes from the failure value, which is the int 0 in the exports below, so whatever the
    // operation returns is converted to int.
    OpenFile* file = find(h);
    if (file == nullptr)
        return failure;
    try {
        return operation(*file);
    } catch (const std::exception& e) {
        file->model().report(std::string("OvixTranslator - ") + e.what());
        return failure;
    }
}

// As withFile, for the current channel; failure when none is selected.
template <typename R, typename F> R withChannel(TranslatorHandle h, R failure, F&& operation) {
    // The return type is spelled out because failure and the operation's result may differ in
    // type, which would stop the lambda's type from being deduced.
    return withFile(h, failure, [&](OpenFile& file) -> R {
        ovix::Channel* channel = file.current();
        if (channel == nullptr)
            return failure;
        return operation(file, *channel);
    });
}

// Answers 1 even when the text had to be cut, so an export can return this result directly as its
// success value.
int32_t copyText(char* buffer, int32_t size, const std::string& text) {
    datamode::copyBounded(buffer, size, text);
    return 1;
}

// A keyword list cut to the buffer ends with a whole entry.
int32_t copyList(char* buffer, int32_t size, const std::string& list) {
    // A list fits only when it is shorter than size, since the closing NUL needs a byte. A size
    // below 1 must leave here too, because size - 1 below would wrap round.
    if (size < 1 || list.size() < size_t(size))
        return copyText(buffer, size, list);
    // The separator may start at size - 1 at the latest, so the kept part has at most size - 1
    // characters. With "AA, BB, CC" and size 7 it is found at 6, and "AA, BB" and its NUL fill the
    // buffer exactly. When even the first entry is too long, the result is empty.
    size_t end = list.rfind(", ", size_t(size) - 1);
    return copyText(buffer, size, end == std::string::npos ? "" : list.substr(0, end));
}

// List keywords match without regard to case, and a null name matches none.
bool isListName(const char* name, const char* list) {
    return name != nullptr && ::strcasecmp(name, list) == 0;
}

// Tells a file by its first bytes, which the caller must supply in full. Either an opening id of
// 32 or 33 is followed by a known origin text at byte 3, or the file opens with a chain of ids: 2,
// then 3, then 1 or 9.
bool claimsOvix(const uint8_t* b) {
    uint16_t id = ovix::readU16(b);
    if (id == 32 || id == 33) {
        const char* origin = reinterpret_cast<const char*>(b + 3);
        if (std::strncmp(origin, "Ostrel 2", 8) == 0 || std::strncmp(origin, "OSTlive", 7) == 0)
            return true;
    }
    if (id != 2)
        return false;
    // The byte after an id counts itself and what follows it, so the next id lies that many bytes
    // after the current one's two. With b[2] = 10 the next id is at 12; with b[14] = 20 the one
    // after is at 34. The limits of 255 on i and j keep the highest byte read at 257, inside the
    // 281 the probe loads.
    size_t i = 2 + size_t(b[2]);
    if (i > 255 || ovix::readU16(b + i) != 3)
        return false;
    size_t j = i + 2 + size_t(b[i + 2]);
    if (j > 255)
        return false;
    // A value of 32 here marks a stretch of 23 bytes to step over before the last id: from 34 the
    // check moves on to 57. The limit has to be tested again after the step.
    if (b[j] == 32)
        j += 23;
    if (j > 255)
        return false;
    uint16_t next = ovix::readU16(b + j);
    return next == 1 || next == 9;
}

} // namespace

extern "C" {

DATAMODE_EXPORT int32_t IsThisFileThisType(KeloHandle caller, const char* fileName,
                                           int32_t fileNameLength) {
    // The settings are read before the name is checked, so even a probe without a name triggers
    // this.
    readSettingsOnce(caller);
    if (fileName == nullptr || fileName[0] == '\0')
        return 0;
    std::FILE* f = std::fopen(fileName, "rb");
    if (f == nullptr)
        return 0;
    uint8_t bytes[281];
    size_t got = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    // A file shorter than 281 bytes is never claimed, because claimsOvix reads without checking a
    // length. A probe that fails answers 0 and reports nothing.
    return got == sizeof bytes && claimsOvix(bytes) ? 1 : 0;
}

DATAMODE_EXPORT TranslatorHandle OpenDataFile(KeloHandle caller, const char* fileName,
                                              int32_t fileNameLength, int32_t reserved) {
    if (fileName == nullptr || fileNameLength < 0) {
        reportError(caller, "OvixTranslator - Could Not Open File: no file name");
        return DM_INVALID_HANDLE;
    }
    // The search starts after the last handle given out and tries at most 101 numbers. From 0 the
    // first handle is 1; after INT32_MAX the count starts at 1 again, and numbers still open are
    // passed over.
    int32_t handle = lastHandle;
    bool found = false;
    for (int tries = 0; tries < 101 && !found; ++tries) {
        handle = handle < 1 || handle == INT32_MAX ? 1 : handle + 1;
        found = openFiles.count(handle) == 0;
    }
    if (!found) {
        reportError(caller, "OvixTranslator - Can not Open file - out of Handles");
        return DM_INVALID_HANDLE;
    }
    try {
        auto file = std::make_unique<OpenFile>(caller);
        // The name ends at its first NUL or at fileNameLength, whichever comes first, so it need
        // not be terminated.
        std::string path(fileName, strnlen(fileName, size_t(fileNameLength)));
        // Leaving here destroys the new OpenFile, which gives back its reference to the caller.
        if (!file->model().open(path))
            return DM_INVALID_HANDLE;
        // The count moves on only after a successful open, so a failed one uses up no handle.
        lastHandle = handle;
        openFiles[handle] = std::move(file);
        return handle;
    } catch (const std::exception& e) {
        reportError(caller, std::string("OvixTranslator - Could Not Open File: ") + e.what());
        return DM_INVALID_HANDLE;
    }
}

// Destroys the model and gives back the Kelo reference. An unknown or already closed handle is
// ignored, and flag has no effect.
DATAMODE_EXPORT void CloseDataFile(TranslatorHandle h, int32_t flag) {
    openFiles.erase(h);
}

// Only the source is closed: the entry, its handle and the selected channel stay, so
// ReOpenDataFile can go on with the same handle.
DATAMODE_EXPORT int32_t CloseButSaveInfo(TranslatorHandle h) {
    return withFile(h, 0, [](OpenFile& file) {
        file.model().closeSource();
        return 1;
    });
}

DATAMODE_EXPORT int32_t ReOpenDataFile(TranslatorHandle h) {
    return withFile(h, 0, [](OpenFile& file) { return file.model().reopen() ? 1 : 0; });
}

DATAMODE_EXPORT int32_t GetNumberOfChannels(TranslatorHandle h) {
    return withFile(h, 0, [](OpenFile& file) { return file.model().channelCount(); });
}

// Callers count channels from 1, the model from 0: channel 1 is stored as 0. A number out of range
// answers 0 and leaves the earlier selection in place.
DATAMODE_EXPORT int32_t SetCurrentLogicalChannel(TranslatorHandle h, int32_t channel) {
    return withFile(h, 0, [&](OpenFile& file) {
        if (channel < 1 || channel > file.model().channelCount())
            return 0;
        file.currentChannel = channel - 1;
        return 1;
    });
}

// The mode is stored on the group, so it holds for whichever channels share that group. It is
// narrowed to 16 bits and not checked against a range.
DATAMODE_EXPORT int32_t SetHistogramReadMode(TranslatorHandle h, int32_t mode) {
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        c.group().readMode = int16_t(mode);
        return 1;
    });
}

DATAMODE_EXPORT int32_t GetChannelType(TranslatorHandle h) {
    return withChannel(h, 0, [](OpenFile&, ovix::Channel& c) { return c.channelType(); });
}

DATAMODE_EXPORT int32_t GetCurrentDataMode(TranslatorHandle h) {
    return withChannel(h, 0, [](OpenFile&, ovix::Channel& c) { return c.group().number; });
}

DATAMODE_EXPORT int32_t GetNoOfDimensions(TranslatorHandle h) {
    return withChannel(h, 0, [](OpenFile&, ovix::Channel& c) { return c.dimensions(); });
}

DATAMODE_EXPORT int32_t GetNumberOfPoints(TranslatorHandle h) {
    return withChannel(h, 0, [](OpenFile&, ovix::Channel& c) { return c.numberOfPoints(); });
}

DATAMODE_EXPORT int32_t GetCurrentDataModeType(TranslatorHandle h, char* buffer, int32_t size) {
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        return copyText(buffer, size, c.dataModeType());
    });
}

DATAMODE_EXPORT int32_t GetCurrentRunAndPhysicalChannel(TranslatorHandle h, int32_t* run,
                                                        int32_t* physicalChannel) {
    // Both pointers are required; if either is null, neither value is written.
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        if (run == nullptr || physicalChannel == nullptr)
            return 0;
        *run = c.reportedRun();
        *physicalChannel = c.channelNumber();
        return 1;
    });
}

DATAMODE_EXPORT int32_t GetChannelName(TranslatorHandle h, char* buffer, int32_t size) {
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        std::string name = c.name();
        // A channel without a name empties the buffer and answers 0, so the caller never sees old
        // text.
        if (name.empty()) {
            copyText(buffer, size, "");
            return 0;
        }
        return copyText(buffer, size, name);
    });
}

DATAMODE_EXPORT int32_t GetUnits(TranslatorHandle h, int32_t dimension, char* buffer,
                                 int32_t size) {
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        return copyText(buffer, size, c.units(dimension));
    });
}

DATAMODE_EXPORT int32_t GetLabels(TranslatorHandle h, int32_t dimension, char* buffer,
                                  int32_t size) {
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        return copyText(buffer, size, c.labels(dimension));
    });
}

DATAMODE_EXPORT int32_t GetSampleRate(TranslatorHandle h, float* rate) {
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        // The value goes through a local, so the caller's variable stays as it was on failure. The
        // other exports with output pointers keep to the same rule.
        float value = 0;
        if (rate == nullptr || !c.sampleRate(value))
            return 0;
        *rate = value;
        return 1;
    });
}

// Needs an open file but no selected channel; the base time is 0 for every file.
DATAMODE_EXPORT int32_t GetBaseTime(TranslatorHandle h, float* base) {
    return withFile(h, 0, [&](OpenFile&) {
        if (base == nullptr)
            return 0;
        *base = 0.0f;
        return 1;
    });
}

DATAMODE_EXPORT int32_t GetAbsoluteMaxMin(TranslatorHandle h, float* max, float* min) {
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        // absoluteKnown decides whether there are extremes to give; PutAbsoluteMaxMin sets it.
        if (!c.absoluteKnown || max == nullptr || min == nullptr)
            return 0;
        *max = c.absoluteMax;
        *min = c.absoluteMin;
        return 1;
    });
}

// The extremes are kept in the channel in memory, for later GetAbsoluteMaxMin calls on this
// handle.
DATAMODE_EXPORT int32_t PutAbsoluteMaxMin(TranslatorHandle h, float max, float min) {
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        c.absoluteMax = max;
        c.absoluteMin = min;
        c.absoluteKnown = true;
        return 1;
    });
}

DATAMODE_EXPORT int32_t EvaluateAbsoluteMaxMin(TranslatorHandle h) {
    return withFile(h, 0, [](OpenFile&) { return 1; });
}

DATAMODE_EXPORT int32_t GetUserDefinedMaxMin(TranslatorHandle h, float* max, float* min) {
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        float high = 0, low = 0;
        if (max == nullptr || min == nullptr || !c.userMaxMin(high, low))
            return 0;
        *max = high;
        *min = low;
        return 1;
    });
}

// This export and the next two answer 0 whatever the handle, and the pointers here are not
// written.
DATAMODE_EXPORT int32_t GetOffsetAndScale(TranslatorHandle, float*, float*) {
    return 0;
}
DATAMODE_EXPORT int32_t GetChannelBits(TranslatorHandle) {
    return 0;
}
DATAMODE_EXPORT int32_t StackOverflow(TranslatorHandle) {
    return 0;
}

DATAMODE_EXPORT int32_t GetBinsInDimension(TranslatorHandle h, int32_t dimension) {
    return withChannel(h, 0,
                       [&](OpenFile&, ovix::Channel& c) { return c.binsInDimension(dimension); });
}

DATAMODE_EXPORT int32_t GetBinPosition(TranslatorHandle h, int32_t bin, int32_t dimension,
                                       int32_t which, float* position) {
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        float value = 0;
        if (position == nullptr || !c.binPosition(bin, dimension, which, value))
            return 0;
        *position = value;
        return 1;
    });
}

// Sets where the next value is read; mode is not used.
DATAMODE_EXPORT int32_t PositionPointInChannel(TranslatorHandle h, int32_t point, int32_t mode) {
    return withChannel(h, 0,
                       [&](OpenFile&, ovix::Channel& c) { return c.positionPoint(point) ? 1 : 0; });
}

DATAMODE_EXPORT int32_t GetScaledValue(TranslatorHandle h, double* value) {
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        double v = 0;
        if (value == nullptr || !c.scaledValue(v))
            return 0;
        *value = v;
        return 1;
    });
}

// Each scaledValue call moves on by one point, so the buffer continues from the current position.
// The result is the number of values stored: with 10 points left and a count of 256 it is 10, and
// the rest of the buffer is untouched.
DATAMODE_EXPORT int32_t Get4ByteScaledBuffer(TranslatorHandle h, float* buffer, int32_t count) {
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        if (buffer == nullptr || count < 0)
            return 0;
        int32_t done = 0;
        for (int32_t i = 0; i < count; ++i) {
            double v = 0;
            if (!c.scaledValue(v))
                break; // past the end every further call fails too
            buffer[i] = float(v);
            ++done;
        }
        return done;
    });
}

// Works like Get4ByteScaledBuffer, but the buffer must have room for count 32-bit integers.
DATAMODE_EXPORT int32_t Get4ByteUnscaledBuffer(TranslatorHandle h, void* buffer, int32_t count) {
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        if (buffer == nullptr || count < 0)
            return 0;
        auto* out = static_cast<int32_t*>(buffer);
        int32_t done = 0;
        for (int32_t i = 0; i < count; ++i) {
            int32_t v = 0;
            if (!c.unscaledValue(v))
                break;
            out[i] = v;
            ++done;
        }
        return done;
    });
}

DATAMODE_EXPORT int32_t GetBinValue(TranslatorHandle h, float* value, const int32_t* indices,
                                    int32_t n) {
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        float v = 0;
        if (value == nullptr || !c.binValue(indices, n, v))
            return 0;
        *value = v;
        return 1;
    });
}

// indices is written as well as passed in, so unlike in GetBinValue it may not be const, and null
// is refused here.
DATAMODE_EXPORT int32_t GetNextBinValue(TranslatorHandle h, float* value, int32_t* indices,
                                        int32_t n) {
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        float v = 0;
        if (value == nullptr || indices == nullptr || !c.nextBinValue(indices, n, v))
            return 0;
        *value = v;
        return 1;
    });
}

DATAMODE_EXPORT int32_t GetNumBursts(TranslatorHandle h) {
    return withChannel(h, 0, [](OpenFile&, ovix::Channel& c) { return c.numBursts(); });
}

DATAMODE_EXPORT int32_t GetBurstBase(TranslatorHandle h, int32_t burst, double* base) {
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        double v = 0;
        if (base == nullptr || !c.burstBase(burst, v))
            return 0;
        *base = v;
        return 1;
    });
}

// Bursts are numbered from 1, so 0 and numBursts() + 1 both answer 0. The length is asked for
// without a burst number, so it is the same for all bursts of a channel.
DATAMODE_EXPORT int32_t GetBurstPoints(TranslatorHandle h, int32_t burst) {
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        return burst >= 1 && burst <= c.numBursts() ? c.burstPoints() : 0;
    });
}

DATAMODE_EXPORT int32_t GetBurstPreTriggerLength(TranslatorHandle h, int32_t burst) {
    return withChannel(h, 0, [&](OpenFile&, ovix::Channel& c) {
        return burst >= 1 && burst <= c.numBursts() ? c.burstPreTriggerLength() : 0;
    });
}

DATAMODE_EXPORT int32_t GetTestDateTime(TranslatorHandle h, int32_t* record) {
    return withFile(h, 0, [&](OpenFile& file) {
        if (record == nullptr)
            return 0;
        // No length is passed along, so the caller's array must hold the whole record.
        ovix::testDateTime(file.model().header().dateTime, record);
        return 1;
    });
}

DATAMODE_EXPORT int32_t GetKeyWord(TranslatorHandle h, const char* name, char* buffer,
                                   int32_t size) {
    return withChannel(h, 0, [&](OpenFile& file, ovix::Channel& c) {
        std::string value;
        // A null name counts as unknown. Unlike GetKeyWordGeneral, which leaves the buffer alone
        // in that case, this export empties it.
        bool known = name != nullptr && ovix::channelKeyword(file.model(), c, name, value);
        if (known && isListName(name, DM_ALLCHANNELKEYWORDS))
            copyList(buffer, size, value);
        else
            copyText(buffer, size, known ? value : "");
        return known ? 1 : 0;
    });
}

DATAMODE_EXPORT int32_t GetKeyWordGeneral(TranslatorHandle h, const char* name, char* buffer,
                                          int32_t size) {
    return withFile(h, 0, [&](OpenFile& file) {
        std::string value;
        if (name == nullptr || !ovix::fileKeyword(file.model(), name, value))
            return 0;
        // Only the list of keywords is cut at a separator; an ordinary value may contain ", "
        // itself and goes through copyText.
        if (isListName(name, DM_ALLFILEKEYWORDS))
            return copyList(buffer, size, value);
        return copyText(buffer, size, value);
    });
}

// Takes no handle, so it can be called before a file is open.
DATAMODE_EXPORT int32_t GetKeloDllVersionString(char* buffer, int32_t size) {
    return copyText(buffer, size, "v3.0.5\tOctober 26 2011");
}

DATAMODE_EXPORT int32_t GetKeloDllDescriptionString(char* buffer, int32_t size) {
    return copyText(buffer, size, "Kavro Ovix File Interface DLL");
}

} // extern "C"
