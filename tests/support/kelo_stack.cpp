/*
 * Drives keloapi around one root handle shared by the process: startKernel sets it, and the
 * helpers that make channels, lists or analyses pass it on, so they need a started kernel. Samples
 * go out through newHistory, a header write and writeFloats, and come back through addFile and
 * readFloats once the output files are closed. Helpers given a Check report a failed step to it
 * and carry on, while the benchmark helpers fold their steps into one bool or handle.
 */
#include "kelo_stack.h"

#include <algorithm>

namespace kelo_stack {
namespace {
KeloHandle rootHandle = 0;
}

void ignore(bool, const std::string&) {}

bool startKernel() {
    if (keloInit(1) != 1)
        return false;
    rootHandle = keloObjectNew(0, "KELO");
    return rootHandle != 0;
}

void stopKernel() {
    // The root is deleted while the kernel still runs, and zeroed so that root() hands out no
    // stale handle.
    keloObjectDelete(rootHandle);
    rootHandle = 0;
    keloDestroy();
}

KeloHandle root() {
    return rootHandle;
}

KeloHandle newHistory(const std::string& name, double sampleRate, const Check& check) {
    KeloHandle channel = keloChannelCreate(rootHandle, "TIMHIS", 2);
    check(channel != 0, "keloChannelCreate");
    // Index -1 goes with keys used as a single value; list keys such as "Dimensions" and
    // "Channels" take an element number.
    check(keloObjectSetCString(channel, "ChanName", nullptr, -1, name.c_str()) == 1, "ChanName");
    check(keloObjectSetDouble(channel, "SampleRate", nullptr, -1, sampleRate) == 1, "SampleRate");
    return channel;
}

bool writeFloats(KeloHandle channel, const std::vector<float>& values, int32_t block) {
    bool whole = true;
    // Ten values with block 4 go out as 4, 4 and 2. The block must be above zero or the loop would
    // not advance; an empty vector writes nothing and counts as whole.
    for (std::size_t at = 0; at < values.size(); at += std::size_t(block)) {
        const auto count =
            static_cast<int32_t>(std::min<std::size_t>(std::size_t(block), values.size() - at));
        // The call stands left of &&, so later blocks are still offered after one was refused.
        whole = keloChannelSetDataFloat(channel, count, values.data() + at) == count && whole;
    }
    return whole;
}

KeloHandle dimension(KeloHandle channel, int32_t d, const Check& check) {
    KeloHandle dim = 0;
    check(keloObjectGetObject(channel, "Dimensions", nullptr, d, &dim) == 1, "Dimensions");
    return dim;
}

std::vector<KeloHandle> addFile(const std::string& file, KeloHandle& list, const Check& check) {
    // Set before any check, so the caller has a list to delete even when adding the file fails.
    list = keloObjectNew(rootHandle, "KELO::ChannelsList");
    check(keloObjectSetCString(list, "FileToAdd", nullptr, -1, file.c_str()) == 1, "FileToAdd");
    check(keloObjectCallSub(list, "AddFile") == 1, "AddFile " + file);
    int32_t count = 0;
    check(keloObjectGetSize(list, "Channels", nullptr, -1, &count) == 1, "Channels size");
    std::vector<KeloHandle> channels;
    for (int32_t i = 0; i < count; ++i) {
        KeloHandle c = 0;
        check(keloObjectGetObject(list, "Channels", nullptr, i, &c) == 1, "Channels");
        // Kept even if the lookup failed, so positions here match the list's own indexes.
        channels.push_back(c);
    }
    return channels;
}

bool writeHistoryFile(const std::string& file, const std::string& name, double sampleRate,
                      const std::vector<float>& values, int32_t block) {
    KeloHandle channel = newHistory(name, sampleRate, ignore);
    // The && keeps data from being written to a channel whose header failed; the channel is
    // deleted either way.
    const bool ok = keloChannelWriteHeader(channel, file.c_str(), "WRITE") == 1 &&
                    writeFloats(channel, values, block);
    keloObjectDelete(channel);
    return ok;
}

KeloHandle firstChannel(const std::string& file, KeloHandle& list) {
    bool listed = true;
    // Once one step fails, listed stays false whatever later steps report.
    const std::vector<KeloHandle> channels =
        addFile(file, list, [&](bool passed, const std::string&) { listed = listed && passed; });
    return listed && !channels.empty() ? channels.front() : 0;
}

KeloHandle startWithHistory(const std::string& file, const std::string& name, double sampleRate,
                            const std::vector<float>& values, int32_t block, KeloHandle& list) {
    // The steps run in this order and stop at the first failure, in which case list is left as the
    // caller passed it.
    if (!startKernel() || !writeHistoryFile(file, name, sampleRate, values, block) ||
        keloObjectCallSub(rootHandle, "CloseOutputFiles") != 1)
        return 0;
    return firstChannel(file, list);
}

void stopWithList(KeloHandle list) {
    // The list goes first, since deleting it and closing the files both need the running kernel.
    keloObjectDelete(list);
    keloObjectCallSub(rootHandle, "CloseOutputFiles");
    stopKernel();
}

int64_t readFloats(KeloHandle channel, std::vector<float>& block, std::vector<float>* kept) {
    if (keloChannelDataSeek(channel, 0, "POSITION_ABSOLUTE") != 1)
        return -1;
    int64_t total = 0;
    // Any answer of zero or less ends the loop, so a failed read shows only as a smaller total.
    // The block must not be empty, as its size is the count asked for.
    for (int32_t got; (got = keloChannelGetDataFloat(channel, static_cast<int32_t>(block.size()),
                                                     block.data())) > 0;) {
        total += got;
        // Only the first got samples are new; after a short read the rest of the block is left
        // from the read before.
        if (kept)
            kept->insert(kept->end(), block.begin(), block.begin() + got);
    }
    return total;
}

KeloHandle newAnalysis(const std::string& type, const std::vector<KeloHandle>& channels,
                       const char* output, const Check& check) {
    KeloHandle a = keloObjectNew(rootHandle, type.c_str());
    check(a != 0, type);
    for (std::size_t i = 0; i < channels.size(); ++i)
        check(keloObjectSetObject(a, "Channels", nullptr, static_cast<int32_t>(i), channels[i]) ==
                  1,
              "Channels");
    if (output)
        check(keloObjectSetCString(a, "Output", nullptr, -1, output) == 1, "Output");
    return a;
}

int runEngine(KeloHandle analysis) {
    return keloObjectCallSub(analysis, "keloObjectRunEngine");
}

int32_t number(KeloHandle object, const char* name, int32_t index, const Check& check) {
    int32_t value = -12345;
    check(keloObjectGetLong(object, name, nullptr, index, &value) == 1, name);
    return value;
}

double real(KeloHandle object, const char* name, int32_t index, const Check& check) {
    double value = -12345;
    check(keloObjectGetDouble(object, name, nullptr, index, &value) == 1, name);
    return value;
}

std::string text(KeloHandle object, const char* name, int32_t index, const Check& check) {
    char* value = nullptr;
    check(keloObjectGetNewString(object, name, nullptr, index, &value) == 1, name);
    if (value == nullptr)
        return "";
    std::string out(value);
    // The string came from keloapi and goes back to it, after its text was copied.
    keloObjectDeleteString(value);
    return out;
}

std::string keyword(KeloHandle channel, const char* key, const Check& check) {
    KeloHandle keywords = 0;
    check(keloObjectGetObject(channel, "AllChannelKeywords", nullptr, -1, &keywords) == 1,
          "AllChannelKeywords");
    // Runs even when the lookup above failed, so check may hear of two failures for one keyword.
    return text(keywords, key, -1, check);
}

} // namespace kelo_stack
