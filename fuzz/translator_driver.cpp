/*
 * Loads one translator library with dlopen and puts a file through its exports, discarding nearly
 * all of what they return: the calls themselves are the exercise. drive probes and opens the file,
 * then walkChannel selects each channel and sends it to the bin, message or value readers
 * according to its type. An export the library lacks is replaced by a fallback value, so a partial
 * library still gets walked. The readers share the member buffers and the library's current
 * channel and position, so one driver serves one walk at a time. The free functions supply the
 * kernel object, the scratch folder and the input files.
 */
#include "translator_driver.h"

#include "keloapi.h"
#include "tzwin32.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fuzzing {

// Calls export `name` when the library has it (as the kernel does), else yields `none`.
#define DM_TRY(none, name, ...)                                                                    \
    (get<decltype(::name)>(#name) ? get<decltype(::name)>(#name)(__VA_ARGS__) : (none))

namespace {

// What one walk reads at most, so a file that truly holds millions of points
// still runs in milliseconds; every limit is far above the seed files.
constexpr int32_t kMaxChannels = 64;
constexpr int32_t kMaxValuesPerChannel = 1 << 16;
// Also the length of values_, so a full chunk exactly fills that buffer; the two must change
// together.
constexpr int32_t kChunk = 4096;
constexpr int32_t kMaxBinsPerAxis = 128;
constexpr int32_t kMaxCells = 1 << 12;
constexpr int32_t kMaxBursts = 64;
constexpr int32_t kMaxMessages = 4096;
constexpr int32_t kTextSize = 512;

int32_t dropMessage(void*, int32_t, const char*) {
    return 1;
}

} // namespace

// The initialiser runs once per process, so a failed start is remembered as 0 and not tried again.
// The handle is never deleted here and stays valid for later callers.
KeloHandle fuzzKernelCaller() {
    static KeloHandle root = [] {
        if (keloInit(1) != 1)
            return KeloHandle(0);
        KeloHandle object = keloObjectNew(0, "KELO");
        int32_t window = TzCreateTextWindow(&dropMessage, nullptr);
        // The window is attached only when both handles exist; without a window the object is
        // still returned.
        if (object != 0 && window != 0)
            keloObjectSetLong(object, "WinCallbackHandle", nullptr, -1, window);
        return object;
    }();
    return root;
}

const std::string& scratchFolder() {
    // Never destroyed: the exit handler that removes the folder still needs its name.
    // A fresh folder of mode 0700, not a predictable name another user may
    // have made first: the Ovix stream's server socket lives in it.
    static const std::string* folder = [] {
        // mkdtemp overwrites the XXXXXX in place, so the pattern must be a writable string and
        // holds the real folder name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "tzfuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        auto* name = new std::string(pattern);
        // Registered while the static is still being set, which works because the handler reads it
        // only at exit. The error_code overload keeps a failed removal from throwing out of the
        // handler. An abort skips exit handlers, so the folder then remains.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return name;
    }();
    return *folder;
}

// Replaces whatever the path held before. Failure to open or a short write aborts, so a walk does
// not go on with a missing or partial input. With size 0 the data pointer is not touched.
void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
}

// A failed load is only printed: library_ stays null, loaded() answers false and each lookup
// yields null. RTLD_LOCAL keeps this library's exports out of the global scope, where another
// translator's identical names could clash with them. floats_ holds 1024 pairs, the widest
// fast-plot window.
TranslatorDriver::TranslatorDriver(const std::string& libraryPath)
    : text_(65536), values_(kChunk), floats_(2 * 1024) {
    library_ = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_)
        std::fprintf(stderr, "cannot load %s: %s\n", libraryPath.c_str(), dlerror());
}

TranslatorDriver::~TranslatorDriver() {
    // The library stays loaded: its coverage counters must outlive the run.
}

void* TranslatorDriver::symbol(const char* name) const {
    return library_ ? dlsym(library_, name) : nullptr;
}

// A file the probe rejects is still opened when force is set, which takes the open path through
// input it would otherwise not see. Returns 0 when the file is passed over or does not open.
int32_t TranslatorDriver::drive(KeloHandle caller, const std::string& path, bool force) {
    int32_t length = int32_t(path.size());
    int32_t claims = DM_TRY(0, IsThisFileThisType, caller, path.c_str(), length);
    if (!claims && !force)
        return 0;
    TranslatorHandle h = DM_TRY(-1, OpenDataFile, caller, path.c_str(), length, 0);
    if (h == DM_INVALID_HANDLE)
        return 0;
    char text[kTextSize];
    int32_t date[DM_DATE_TIME_WORDS];
    DM_TRY(0, GetTestTitle, h, text, kTextSize);
    DM_TRY(0, GetOperator, h, text, kTextSize);
    DM_TRY(0, GetTitle, h, text, kTextSize);
    DM_TRY(0, GetTestDateTime, h, date);
    readKeywords(h, true);
    int32_t channels = DM_TRY(0, GetNumberOfChannels, h);
    // Channels count from 1, so a zero or negative count skips the loop.
    for (int32_t c = 1; c <= std::min(channels, kMaxChannels); ++c)
        walkChannel(h, c);
    // Channels out of range are refused, not read.
    DM_TRY(0, SetCurrentLogicalChannel, h, 0);
    DM_TRY(0, SetCurrentLogicalChannel, h, channels + 1);
    DM_TRY(0, GetChannelNumFromChannelName, h, "");
    // Called through its pointer instead of DM_TRY, so no fallback value has to match its return
    // type.
    if (auto close = get<decltype(::CloseDataFile)>("CloseDataFile"))
        close(h, 0);
    return 1;
}

// The selection must come first: the calls below pass only the file handle and rely on the
// library's current channel. A refused selection ends the walk of this channel.
void TranslatorDriver::walkChannel(TranslatorHandle h, int32_t channel) {
    if (!DM_TRY(0, SetCurrentLogicalChannel, h, channel))
        return;
    char text[kTextSize];
    float a = 0, b = 0;
    int32_t run = 0, physical = 0;
    DM_TRY(0, GetChannelName, h, text, kTextSize);
    DM_TRY(0, GetChannelNumFromChannelName, h, text);
    int32_t type = DM_TRY(0, GetChannelType, h);
    DM_TRY(0, GetCurrentDataMode, h);
    DM_TRY(0, GetCurrentDataModeType, h, text, kTextSize);
    DM_TRY(0, GetCurrentRunAndPhysicalChannel, h, &run, &physical);
    int32_t dimensions = DM_TRY(0, GetNoOfDimensions, h);
    // Goes one past each end on purpose: 2 dimensions give d = 0, 1, 2, 3, and 20 are cut to 8,
    // giving 0 to 9.
    for (int32_t d = 0; d <= std::min(dimensions, 8) + 1; ++d) {
        DM_TRY(0, GetUnits, h, d, text, kTextSize);
        DM_TRY(0, GetLabels, h, d, text, kTextSize);
    }
    int32_t points = DM_TRY(0, GetNumberOfPoints, h);
    DM_TRY(0, GetSampleRate, h, &a);
    DM_TRY(0, GetBaseTime, h, &a);
    DM_TRY(0, GetAbsoluteMaxMin, h, &a, &b);
    DM_TRY(0, GetUserDefinedMaxMin, h, &a, &b);
    DM_TRY(0, GetOffsetAndScale, h, &a, &b);
    DM_TRY(0, GetChannelBits, h);
    readKeywords(h, false);
    if (type == DM_CHANNEL_HISTOGRAM || type == DM_CHANNEL_RAINFLOW) {
        readBins(h, dimensions);
    } else if (type == DM_CHANNEL_MESSAGE) {
        readMessages(h);
    } else {
        readBursts(h);
        readValues(h, points);
        readFastPlot(h, points);
        DM_TRY(0, EvaluateAbsoluteMaxMin, h);
    }
}

// Both exports are called through the type of GetKeyWord, so their signatures must agree.
void TranslatorDriver::readKeywords(TranslatorHandle h, bool general) {
    auto getter = get<decltype(::GetKeyWord)>(general ? "GetKeyWordGeneral" : "GetKeyWord");
    if (!getter)
        return;
    std::vector<char>& list = text_;
    // The first NUL makes the list empty if the getter writes nothing; the last one, beyond the
    // size passed below, ends a list that fills the buffer unterminated.
    list.front() = list.back() = '\0';
    if (!getter(h, general ? DM_ALLFILEKEYWORDS : DM_ALLCHANNELKEYWORDS, list.data(),
                int32_t(list.size() - 1)))
        return;
    // "KEY1=name,KEY2=name": each name is asked for in turn.
    std::string_view rest(list.data());
    char value[kTextSize];
    while (!rest.empty()) {
        // For "KEY1=FileName,KEY2=ChanName" the comma is at 13 and the equals sign at 4, so
        // FileName is asked for and KEY2=ChanName remains. The last entry has no comma and ends
        // the loop; an entry without an equals sign is skipped.
        size_t comma = rest.find(',');
        std::string_view entry = rest.substr(0, comma);
        size_t equals = entry.find('=');
        if (equals != std::string_view::npos) {
            std::string name(entry.substr(equals + 1));
            getter(h, name.c_str(), value, kTextSize);
            // The same key again with room for a single byte, to exercise truncation.
            getter(h, name.c_str(), value, 1);
        }
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    // Asked for whether or not the list named them.
    for (const char* name : {DM_KEY_FileName, DM_KEY_ChanName, DM_KEY_NumPoints, DM_KEY_SampleRate,
                             DM_KEY_NumBins, DM_KEY_AxisUnits ".Dim2", DM_KEY_RunDate})
        getter(h, name, value, kTextSize);
}

void TranslatorDriver::readValues(TranslatorHandle h, int32_t points) {
    std::vector<double>& values = values_;
    std::vector<float>& floats = floats_;
    double one = 0;
    int32_t raw = 0;
    if (DM_TRY(0, PositionPointInChannel, h, 0, DM_POSITION_ABSOLUTE)) {
        int32_t read = 0;
        // Sequential reads across the whole channel, until the reader says the data ended.
        while (read < std::min(points, kMaxValuesPerChannel)) {
            int32_t count = std::min(kChunk, points - read);
            if (!DM_TRY(0, Get8ByteScaledBuffer, h, values.data(), count))
                break;
            read += count;
        }
    }
    // Widened to 64 bits so that n - 1 and n + 1 cannot overflow; for n = INT32_MAX, n + 1 is
    // clamped back to INT32_MAX below.
    const int64_t n = points;
    for (int64_t at : {int64_t(0), n / 2, n - 1, n, n + 1, int64_t(-1), int64_t(INT32_MAX),
                       int64_t(INT32_MIN)}) {
        // The count may itself be the largest or smallest int32.
        auto p = int32_t(std::clamp<int64_t>(at, INT32_MIN, INT32_MAX));
        if (!DM_TRY(0, PositionPointInChannel, h, p, DM_POSITION_ABSOLUTE))
            continue;
        DM_TRY(0, GetScaledValue, h, &one);
        DM_TRY(0, GetUnscaledValue, h, &raw);
        DM_TRY(0, IsDiscontinuity, h);
        DM_TRY(0, Get4ByteScaledBuffer, h, floats.data(), 16);
        DM_TRY(0, Get4ByteUnscaledBuffer, h, floats.data(), 16);
    }
    if (DM_TRY(0, PositionPointInChannel, h, 0, DM_POSITION_ABSOLUTE)) {
        DM_TRY(0, PositionPointInChannel, h, points / 3, DM_POSITION_RELATIVE);
        DM_TRY(0, Get8ByteScaledBuffer, h, values.data(), 64);
        // Relative jumps of extreme size, made after moving into the channel, so that position
        // plus offset can leave the 32-bit range.
        DM_TRY(0, PositionPointInChannel, h, INT32_MAX, DM_POSITION_RELATIVE);
        DM_TRY(0, PositionPointInChannel, h, INT32_MIN, DM_POSITION_RELATIVE);
    }
}

void TranslatorDriver::readFastPlot(TranslatorHandle h, int32_t points) {
    float rate = 0, base = 0;
    DM_TRY(0, GetSampleRate, h, &rate);
    DM_TRY(0, GetBaseTime, h, &base);
    // Points divided by rate give the length in time: 10000 points at rate 1000 span 10. A zero,
    // negative, NaN or infinite rate falls back to the point count.
    double span = rate > 0 && std::isfinite(rate) ? double(points) / rate : double(points);
    std::vector<float>& pairs = floats_;
    struct Window {
        double start, end;
        int32_t pairs;
    };
    const Window windows[] = {
        {base, base + span, 400}, // the whole channel, as a plot first shows it
        {0, 1000, 100},           // a fixed window from zero
        {-1e9, 1e9, 50},          // a window far wider than the data
        {base + span / 3, base + span / 2, 1024},
        {base + span * 2, base + span * 3, 10}, // after the data
    };
    for (const Window& w : windows) {
        if (!DM_TRY(0, OpenFastPlot, h, float(w.start), float(w.end), w.pairs))
            continue;
        // Two floats per pair: the 1024-pair window needs all 2048 of floats_, so a larger window
        // needs a larger buffer.
        DM_TRY(0, GetScaledFastPlotBuffer, h, pairs.data(), 2 * w.pairs);
        if (auto close = get<decltype(::CloseFastPlot)>("CloseFastPlot"))
            close(h);
    }
}

void TranslatorDriver::readBins(TranslatorHandle h, int32_t dimensions) {
    for (int32_t mode :
         {DM_HISTOGRAM_COUNTS_AND_RESIDUE, DM_HISTOGRAM_COUNTS_ONLY, DM_HISTOGRAM_RESIDUE_ONLY}) {
        DM_TRY(0, SetHistogramReadMode, h, mode);
        int32_t bins[3] = {0, 0, 0};
        // One dimension is the bin's value, so 3 dimensions mean 2 axes. The clamp keeps at least
        // one axis and no more than bins and index can hold.
        int32_t axes = std::clamp(dimensions - 1, 1, 3);
        float position = 0, value = 0;
        for (int32_t d = 1; d <= axes; ++d) {
            bins[d - 1] = DM_TRY(0, GetBinsInDimension, h, d);
            // For 10 bins this asks for -1 to 11, so -1, 0 and 11 fall outside.
            for (int32_t bin = -1; bin <= std::min(bins[d - 1], kMaxBinsPerAxis) + 1; ++bin)
                for (int32_t which : {DM_BIN_LOWER, DM_BIN_CENTRE, DM_BIN_UPPER})
                    DM_TRY(0, GetBinPosition, h, bin, d, which, &position);
        }
        // Every cell of the first two axes (bins are counted from 1), and a few outside.
        int32_t rows = std::clamp(bins[0], 0, kMaxBinsPerAxis);
        int32_t columns = axes >= 2 ? std::clamp(bins[1], 0, kMaxBinsPerAxis) : 1;
        int32_t cells = 0;
        // Both loops test the cell limit, since leaving the inner one alone would not stop the
        // rows. With 128 bins on both axes the grid is 130 by 130, and the walk stops at 4096
        // cells, within row 31.
        for (int32_t i = 0; i <= rows + 1 && cells < kMaxCells; ++i)
            for (int32_t j = 0; j <= columns + 1 && cells < kMaxCells; ++j, ++cells) {
                int32_t index[3] = {i, j, 1};
                DM_TRY(0, GetBinValue, h, &value, index, axes);
            }
        int32_t index[3] = {0, 0, 0};
        // Bounded because the end is otherwise known only from the library answering 0.
        for (int32_t n = 0; n < kMaxCells; ++n)
            if (!DM_TRY(0, GetNextBinValue, h, &value, index, axes))
                break;
        DM_TRY(0, StackOverflow, h);
    }
}

void TranslatorDriver::readBursts(TranslatorHandle h) {
    int32_t bursts = DM_TRY(0, GetNumBursts, h);
    double base = 0;
    // Three bursts give b = 0 to 4, which covers both edges of the range.
    for (int32_t b = 0; b <= std::min(bursts, kMaxBursts) + 1; ++b) {
        DM_TRY(0, GetBurstBase, h, b, &base);
        DM_TRY(0, GetBurstPoints, h, b);
        DM_TRY(0, GetBurstPreTriggerLength, h, b);
    }
}

void TranslatorDriver::readMessages(TranslatorHandle h) {
    double time = 0;
    int32_t size = 0;
    std::vector<char>& data = text_;
    // A time far before any data, to start at the first message.
    if (!DM_TRY(0, PositionPointInMessageChannel, h, 0, -1e30))
        return;
    for (int32_t n = 0; n < kMaxMessages; ++n) {
        if (!DM_TRY(0, GetMessageInfo, h, &time, &size))
            break;
        DM_TRY(0, GetMessageData, h, data.data(), int32_t(data.size()));
        // Repeats the read with a one-byte buffer, before advancing, so it concerns the same
        // message.
        DM_TRY(0, GetMessageData, h, data.data(), 1);
        if (!DM_TRY(0, MessageAdvance, h, 1))
            break;
    }
    // Steps backwards from where the loop stopped, then seeks to a time far after any data.
    DM_TRY(0, MessageAdvance, h, -3);
    DM_TRY(0, PositionPointInMessageChannel, h, 1, 1e30);
}

} // namespace fuzzing
