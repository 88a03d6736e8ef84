// What every Morvath export shares: the progress object of the run, the error
// and stop paths, the parameter readers and the channel wrappers.
#pragma once

#include "kelo_input_channel.h"
#include "kelo_output_writer.h"

#include <keloapi.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morvath {

// The progress object of the run in progress (owned), 0 between runs. Two
// runs of this library must never overlap.
extern KeloHandle CurrentProgress;

// Frees CurrentProgress, sends the text (when not empty) as an error on the
// analysis object, returns false.
bool ReportEngineError(KeloHandle analysis, const std::string& message);
// Frees CurrentProgress and reports nothing (the user asked to stop).
bool AbortEngineRun();
// Frees CurrentProgress at the normal end of a run.
void EndEngineRun();
// Deletes the output file of a run that ended early after it began writing,
// unless the run appends to an existing file: a half-written file must not be
// taken for a result. Returns false, for the caller's return.
bool DiscardOutput(KeloHandle root, const std::string& file, bool append);
// The least time between two progress reports of a run.
inline constexpr std::chrono::milliseconds kReportInterval{20};
// Creates CurrentProgress on the root object.
void StartProgress(KeloHandle root, const char* title);
// The progress callback every calculator gets: done/total in 1/10000, sent
// to the kernel at most once per kReportInterval (the first and the last
// report always); nonzero = go on.
int32_t EngineProgressCallback(double fraction);

// True when every channel is a plain time history of exactly two dimensions.
bool ChannelsAreSequential(KeloHandle analysis);

// Each sends "Cannot get param <key>" on failure and answers nothing.
std::optional<int32_t> GetLongParam(KeloHandle analysis, const char* key);
std::optional<double> GetDoubleParam(KeloHandle analysis, const char* key);

// The enumerated parameters, read as text and matched exactly; a failed read
// sends the set's own message and gives the failure code.
int32_t WindowCodeOf(KeloHandle analysis);        // not valid: 4
int32_t SpectralUnitsCodeOf(KeloHandle analysis); // not valid: 4
int32_t WeightingCodeOf(KeloHandle analysis);     // not valid: 4
int32_t IntDiffCodeOf(KeloHandle analysis);       // not valid: 3
int32_t AverageCodeOf(KeloHandle analysis);       // not valid: 3
int32_t FilterTypeCodeOf(KeloHandle analysis);    // not valid: 3, read failure 4
int32_t PassTypeCodeOf(KeloHandle analysis);      // not valid: 4

// The "Output" text; sends "Cannot get output file" when unreadable.
std::optional<std::string> GetOutputFile(KeloHandle analysis);
// The "KELO" root object (borrowed); sends "KeloContext" when missing.
std::optional<KeloHandle> GetRoot(KeloHandle analysis);
// The size of "Channels"; sends "Cannot get number of channels" when
// unreadable and refuses an empty list.
std::optional<int32_t> GetChannelCount(KeloHandle analysis);

// Wraps "Channels"[0 .. count-1]; a channel that cannot be had ends the run
// with the given message (an unreadable channel is never read through).
std::optional<std::vector<std::unique_ptr<KeloInputChannel>>>
WrapChannels(KeloHandle analysis, int32_t count, const char* message);

std::vector<TimeHistoryData*> Pointers(const std::vector<std::unique_ptr<KeloInputChannel>>& in);

} // namespace morvath
