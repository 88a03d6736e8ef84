// The steps every full-stack test and benchmark takes through keloapi, as the
// program takes them: start the kernel once, write a time history to a Quf
// file, list a file's channels with AddFile, read a channel back, and make and
// run an analysis object. Free of any test framework, so the benchmarks use
// it too; each step that can fail tells its caller through a Check.
#pragma once

#include <keloapi.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelo_stack {

// Told of every answer of keloapi a helper looks at: whether it was the one
// expected, and which call or key gave it.
using Check = std::function<void(bool passed, const std::string& call)>;

// For callers that look only at the final result (the benchmarks).
void ignore(bool passed, const std::string& call);

// Starts the staged kernel and makes the root "KELO" object; false if either failed.
bool startKernel();
// Deletes the root object and stops the kernel.
void stopKernel();
// The root object made by startKernel (0 before it and after stopKernel).
KeloHandle root();

// A new two-dimensional "TIMHIS" channel with its name and sample rate set;
// the caller writes its header and data, then deletes it.
KeloHandle newHistory(const std::string& name, double sampleRate, const Check& check);
// Writes the values to a channel whose header is written, in blocks of at
// most block samples; false if any block was not taken whole.
bool writeFloats(KeloHandle channel, const std::vector<float>& values, int32_t block);
// Dimension d of a channel (0 is the x axis), borrowed from the channel.
KeloHandle dimension(KeloHandle channel, int32_t d, const Check& check);

// A new "KELO::ChannelsList" holding the file, stored in list (the caller
// deletes it after the channels), and its channels (borrowed from the list).
std::vector<KeloHandle> addFile(const std::string& file, KeloHandle& list, const Check& check);

// For the benchmarks, which need all to work or nothing: values written as
// the one channel of a new file / the first channel of a file (0 if any step
// failed), listed as addFile does.
bool writeHistoryFile(const std::string& file, const std::string& name, double sampleRate,
                      const std::vector<float>& values, int32_t block);
KeloHandle firstChannel(const std::string& file, KeloHandle& list);
// The kernel started, then values written as above, the output files closed
// and the file listed: its first channel, or 0 if any step failed.
KeloHandle startWithHistory(const std::string& file, const std::string& name, double sampleRate,
                            const std::vector<float>& values, int32_t block, KeloHandle& list);
// Deletes the list, closes the output files and stops the kernel.
void stopWithList(KeloHandle list);

// Reads the channel from its start in blocks of block.size() float samples,
// appending them to kept unless it is null; the number read, or -1 if the
// seek to the start failed.
int64_t readFloats(KeloHandle channel, std::vector<float>& block, std::vector<float>* kept);

// A new analysis object of the full type name (the caller deletes it) with
// its input channels and, unless output is null, its output file set.
KeloHandle newAnalysis(const std::string& type, const std::vector<KeloHandle>& channels,
                       const char* output, const Check& check);
// Runs the object's engine as the program does; the answer of the call.
int runEngine(KeloHandle analysis);

// Values of an object's keys; -12345 where the key could not be read.
int32_t number(KeloHandle object, const char* name, int32_t index, const Check& check);
double real(KeloHandle object, const char* name, int32_t index, const Check& check);
// A string key read with keloObjectGetNewString.
std::string text(KeloHandle object, const char* name, int32_t index, const Check& check);
// A key of the channel's "AllChannelKeywords" object.
std::string keyword(KeloHandle channel, const char* key, const Check& check);

} // namespace kelo_stack
