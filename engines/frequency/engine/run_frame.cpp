/*
 * Carries a run from its start to one of its ends and reads its parameters. StartProgress creates
 * the shared progress object, EngineProgressCallback reports through it, and ReportEngineError,
 * AbortEngineRun or EndEngineRun frees it. The readers that return an optional send their own
 * error, so a caller that gets nothing back only has to return.
 */
#include "run_frame.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

namespace morvath {

KeloHandle CurrentProgress = 0;

namespace {

using ReportClock = std::chrono::steady_clock;
// When the run last reported; empty before its first report.
std::optional<ReportClock::time_point> lastReport;

// Resetting to 0 makes a repeated call do nothing, which matters because StartProgress and every
// way of ending a run come through here.
void FreeProgress() {
    if (CurrentProgress != 0)
        keloObjectDelete(CurrentProgress);
    CurrentProgress = 0;
}

// One accepted text and the code it stands for; the order in a table carries no meaning.
struct CodeText {
    const char* text;
    int32_t code;
};

// Tells two failures apart: an unreadable parameter sends the message and gives readFailure, while
// a text not in the table gives notValid without any message, leaving the report to the caller.
int32_t ReadCode(KeloHandle analysis, const char* key, std::initializer_list<CodeText> table,
                 int32_t notValid, int32_t readFailure, const char* message) {
    char buffer[128] = {};
    if (!keloObjectGetString(analysis, key, nullptr, -1, buffer, sizeof buffer)) {
        ReportEngineError(analysis, message);
        return readFailure;
    }
    // Building a std::string makes this compare the characters, not the pointers. Case and spaces
    // must match exactly.
    for (const CodeText& entry : table)
        if (std::string(buffer) == entry.text)
            return entry.code;
    return notValid;
}

} // namespace

// The false turns into 0 in functions returning int32_t, so ResampleChannels can report and fail
// in one return.
bool ReportEngineError(KeloHandle analysis, const std::string& message) {
    FreeProgress();
    if (!message.empty())
        keloObjectError(analysis, message.c_str());
    return false;
}

bool AbortEngineRun() {
    FreeProgress();
    return false;
}

void EndEngineRun() {
    FreeProgress();
}

// Close the writer first, as ResampleChannels does. The result of the deletion is not tested,
// since there may be no file yet.
bool DiscardOutput(KeloHandle root, const std::string& file, bool append) {
    if (!append)
        keloObjectDeleteFile(root, file.c_str());
    return false;
}

void StartProgress(KeloHandle root, const char* title) {
    FreeProgress();
    CurrentProgress = keloProgressNew(root, title);
    // Without this, the first report of a new run could be held back by the time of the previous
    // run's last one.
    lastReport.reset();
}

int32_t EngineProgressCallback(double fraction) {
    // Each report is a round trip through the kernel to the program's
    // window, which lets its events run: one per interval keeps that small
    // beside the work while the bar moves and a cancel comes through. The
    // first report and the end always go.
    const auto now = ReportClock::now();
    if (lastReport && fraction < 1.0 && now - *lastReport < kReportInterval)
        return 1;
    lastReport = now;
    // Cut, not rounded: 0.12345 is sent as 1234 of 10000, and 0.99999 as 9999, so the bar is not
    // full before the end.
    const double done = std::trunc(fraction * 10000.0);
    return keloProgress(CurrentProgress, done, 10000.0) != 0 ? 1 : 0;
}

// An empty or unreadable list passes, as there is no channel to object to; GetChannelCount is what
// refuses it in RunResampling.
bool ChannelsAreSequential(KeloHandle analysis) {
    int32_t count = 0;
    if (!keloObjectGetSize(analysis, "Channels", nullptr, -1, &count))
        count = 0;
    for (int32_t i = 0; i < count; ++i) {
        KeloHandle channel = 0;
        if (!keloObjectGetObject(analysis, "Channels", nullptr, i, &channel) || channel == 0) {
            ReportEngineError(analysis, "Chanobject init error");
            return false;
        }
        // An unreadable type or dimension count counts as not sequential.
        if (ObjectText(channel, "ChanType") != "SEQUENTIAL")
            return false;
        int32_t dimensions = 0;
        if (!keloObjectGetSize(channel, "Dimensions", nullptr, -1, &dimensions) || dimensions != 2)
            return false;
    }
    return true;
}

// The optional keeps a stored 0 apart from a failed read.
std::optional<int32_t> GetLongParam(KeloHandle analysis, const char* key) {
    int32_t value = 0;
    if (keloObjectGetLong(analysis, key, nullptr, -1, &value))
        return value;
    char message[256];
    // A long key is cut to fit the buffer, and the text stays terminated.
    std::snprintf(message, sizeof message, "Cannot get param %s", key);
    ReportEngineError(analysis, message);
    return std::nullopt;
}

// The value is not checked for range or NaN; that is left to the caller, as in RunResampling.
std::optional<double> GetDoubleParam(KeloHandle analysis, const char* key) {
    double value = 0.0;
    if (keloObjectGetDouble(analysis, key, nullptr, -1, &value))
        return value;
    char message[256];
    std::snprintf(message, sizeof message, "Cannot get param %s", key);
    ReportEngineError(analysis, message);
    return std::nullopt;
}

int32_t WindowCodeOf(KeloHandle analysis) {
    return ReadCode(analysis, "Window",
                    {{"Uniform", 0}, {"Hanning", 1}, {"Hamming", 2}, {"FlatTop", 3}}, 4, 4,
                    "Cannot get Window");
}

int32_t SpectralUnitsCodeOf(KeloHandle analysis) {
    return ReadCode(analysis, "SpectralUnits",
                    {{"Linear", 0}, {"Power", 1}, {"PSD", 2}, {"ESD", 3}}, 4, 4,
                    "Cannot get SpectralUnits");
}

int32_t WeightingCodeOf(KeloHandle analysis) {
    return ReadCode(analysis, "Weighting", {{"None", 0}, {"A", 1}, {"B", 2}, {"C", 3}}, 4, 4,
                    "Cannot get Weighting");
}

// Negative codes differentiate and positive ones integrate, with the size giving how often. As -1
// is a real code here, failure has to be 3, outside -2 to 2.
int32_t IntDiffCodeOf(KeloHandle analysis) {
    return ReadCode(analysis, "IntDiff",
                    {{"Differentiate Twice", -2},
                     {"Differentiate Once", -1},
                     {"None", 0},
                     {"Integrate Once", 1},
                     {"Integrate Twice", 2}},
                    3, 3, "Cannot get IntDiff");
}

int32_t AverageCodeOf(KeloHandle analysis) {
    return ReadCode(analysis, "AverageType", {{"Stable", 0}, {"Peak Hold", 1}}, 3, 3,
                    "Cannot get AverageType");
}

// The one reader here whose two failures differ: 3 for an unknown text, 4 for a failed read.
int32_t FilterTypeCodeOf(KeloHandle analysis) {
    return ReadCode(analysis, "FilterType", {{"Butterworth", 0}, {"FIR", 1}, {"Custom", 2}}, 3, 4,
                    "Cannot get filtertype");
}

// The codes do not follow the table's order: "Band Pass" is 2 and "Band Stop" 3.
int32_t PassTypeCodeOf(KeloHandle analysis) {
    return ReadCode(analysis, "PassType",
                    {{"Low Pass", 0}, {"High Pass", 1}, {"Band Stop", 3}, {"Band Pass", 2}}, 4, 4,
                    "Cannot get passtype");
}

std::optional<std::string> GetOutputFile(KeloHandle analysis) {
    char* text = nullptr;
    if (!keloObjectGetNewString(analysis, "Output", nullptr, -1, &text) || text == nullptr) {
        ReportEngineError(analysis, "Cannot get output file");
        return std::nullopt;
    }
    // Copied first, because the kernel's string is released on the next line.
    std::string file(text);
    keloObjectDeleteString(text);
    return file;
}

std::optional<KeloHandle> GetRoot(KeloHandle analysis) {
    KeloHandle root = 0;
    if (!keloObjectGetObject(analysis, "KELO", nullptr, -1, &root) || root == 0) {
        ReportEngineError(analysis, "KeloContext");
        return std::nullopt;
    }
    return root;
}

std::optional<int32_t> GetChannelCount(KeloHandle analysis) {
    int32_t count = 0;
    if (!keloObjectGetSize(analysis, "Channels", nullptr, -1, &count)) {
        ReportEngineError(analysis, "Cannot get number of channels");
        return std::nullopt;
    }
    if (count <= 0) {
        ReportEngineError(analysis, "No channels to analyze");
        return std::nullopt;
    }
    return count;
}

// All or nothing: if one channel fails, the wrappers made so far are destroyed, but not the kernel
// channels, which they only borrow.
std::optional<std::vector<std::unique_ptr<KeloInputChannel>>>
WrapChannels(KeloHandle analysis, int32_t count, const char* message) {
    std::vector<std::unique_ptr<KeloInputChannel>> channels;
    for (int32_t i = 0; i < count; ++i) {
        KeloHandle channel = 0;
        if (!keloObjectGetObject(analysis, "Channels", nullptr, i, &channel) || channel == 0) {
            ReportEngineError(analysis, message);
            return std::nullopt;
        }
        channels.push_back(std::make_unique<KeloInputChannel>(channel));
    }
    return channels;
}

// The pointers keep the order of the input and are valid only while its wrappers live.
std::vector<TimeHistoryData*> Pointers(const std::vector<std::unique_ptr<KeloInputChannel>>& in) {
    std::vector<TimeHistoryData*> out;
    for (const auto& channel : in)
        out.push_back(channel.get());
    return out;
}

} // namespace morvath
