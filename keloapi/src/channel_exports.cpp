// Channel exports: open and create channels, move data blocks (straight to and
// from the caller's array; the transfer buffer only for blocks without one),
// bursts, histogram bins and scan/time conversion.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bridge.h"
#include "exports_common.h"
#include "perl_state.h"

using namespace keloapi;

namespace {
constexpr const char* kEnd = nullptr;
constexpr int kMaxBinIndices = 7;

// Bytes one block of `count` points takes: one value per point on a
// "HISTANDSEQ" channel, NumDims-1 values per point otherwise. -1 on failure.
int64_t blockSize(KeloHandle channel, int32_t count, int valueBytes, const char* exportName) {
    if (count < 0) {
        reportf("%s: a count of %d points was asked for.", exportName, int(count));
        return -1;
    }
    int32_t numDims = 0;
    if (!keloObjectGetLong(channel, "NumDims", nullptr, -1, &numDims))
        return -1;
    char* chanType = nullptr;
    if (!keloObjectGetNewString(channel, "ChanType", nullptr, -1, &chanType))
        return -1;
    bool oneValuePerPoint = std::strcmp(chanType, "HISTANDSEQ") == 0;
    keloObjectDeleteString(chanType);
    int64_t valuesPerPoint = oneValuePerPoint ? 1 : int64_t(numDims) - 1;
    if (valuesPerPoint < 0) {
        reportf("%s: the channel has %d dimensions.", exportName, int(numDims));
        return -1;
    }
    int64_t bytes = int64_t(count) * valuesPerPoint * valueBytes;
    if (bytes > INT32_MAX) {
        reportf("%s: a block of %d points is too large to transfer at once.", exportName,
                int(count));
        return -1;
    }
    return bytes;
}

// A block read or written by the translator in the caller's own array: the
// kernel gets the array's address as decimal text and answers the points done.
int32_t blockAtAddress(KeloHandle channel, const char* kernelMethod, const char* method,
                       int32_t count, const void* array, int valueBytes) {
    char address[32];
    std::snprintf(address, sizeof address, "%" PRIuPTR, reinterpret_cast<uintptr_t>(array));
    uint32_t points = 0;
    if (perl_eval_va(channel, nullptr, kernelMethod, "a", method, "L", count, "a", address, "L",
                     valueBytes, "OUT", "L", &points, kEnd) < 0)
        return 0;
    return int32_t(points);
}

int32_t getBlock(KeloHandle channel, int32_t count, void* buffer, int valueBytes,
                 const char* method) {
    if (!requireHandle(channel, method))
        return 0;
    // The translator writes into the caller's array: one copy of the values
    // instead of two, and one kernel call per block. The kernel checks the
    // block size against the channel's dimensions itself.
    if (buffer && count >= 0)
        return blockAtAddress(channel, "_get_data_at_address", method, count, buffer, valueBytes);
    int64_t bytes = blockSize(channel, count, valueBytes, method);
    if (bytes < 0)
        return 0;
    if (!buffer && bytes > 0) {
        reportf("%s: no buffer was given.", method);
        return 0;
    }
    uint32_t pointsRead = 0;
    // A zero-size block still asks the kernel, which answers the count.
    char scratch = 0;
    if (perl_eval_va(channel, nullptr, method, "L", count, "g", "OUT", "L", &pointsRead, "g",
                     buffer ? buffer : &scratch, int32_t(bytes), kEnd) < 0)
        return 0;
    return int32_t(pointsRead);
}

int32_t setBlock(KeloHandle channel, int32_t count, const void* data, int valueBytes,
                 const char* method) {
    if (!requireHandle(channel, method))
        return 0;
    // The translator reads the caller's array, as getBlock lets it write
    // there: no copy of the block into the kernel, one kernel call.
    if (data && count >= 0)
        return blockAtAddress(channel, "_set_data_at_address", method, count, data, valueBytes);
    int64_t bytes = blockSize(channel, count, valueBytes, method);
    if (bytes < 0)
        return 0;
    if (!data && bytes > 0) {
        reportf("%s: no data was given.", method);
        return 0;
    }
    uint32_t pointsWritten = 0;
    if (perl_eval_va(channel, nullptr, method, "L", count, "p", data, int32_t(bytes), "OUT", "L",
                     &pointsWritten, kEnd) < 0)
        return 0;
    return int32_t(pointsWritten);
}

// Seven indices, the caller's first n over zeros; false when n does not fit.
bool binAddress(const int32_t* indices, int32_t n, int32_t (&address)[kMaxBinIndices],
                const char* exportName) {
    if (n < 0 || n > kMaxBinIndices || (n > 0 && !indices)) {
        reportf("%s: %d bin indices were given; 0 to 7 fit.", exportName, int(n));
        return false;
    }
    for (int i = 0; i < kMaxBinIndices; ++i)
        address[i] = i < n ? indices[i] : 0;
    return true;
}

} // namespace

extern "C" {

KELOAPI_EXPORT KeloHandle keloChannelOpen(KeloHandle parent, const char* path,
                                          int32_t channelNumber) {
    return kernelNewObject(parent, "keloChannelOpen", "ObjectNew", "a", "PackageName", "a",
                           "KELO::Channel", "a", "FilePath", "a", path, "a", "ChanNum", "l",
                           channelNumber);
}

KELOAPI_EXPORT KeloHandle keloChannelCreate(KeloHandle parent, const char* dataModeType,
                                            int32_t numDims) {
    return kernelNewObject(parent, "keloChannelCreate", "ObjectNew", "a", "PackageName", "a",
                           "KELO::Channel", "a", "DataModeType", "a", dataModeType, "a", "NumDims",
                           "l", numDims);
}

KELOAPI_EXPORT int keloChannelDataSeek(KeloHandle channel, int32_t position, const char* mode) {
    return kernelAnswer(channel, "keloChannelDataSeek", "keloChannelDataSeek", "l", position, "a",
                        mode);
}

KELOAPI_EXPORT int keloChannelOutDataSeek(KeloHandle channel, int32_t position, const char* mode) {
    return kernelAnswer(channel, "keloChannelOutDataSeek", "keloChannelOutDataSeek", "l", position,
                        "a", mode);
}

KELOAPI_EXPORT int32_t keloChannelGetDataFloat(KeloHandle channel, int32_t count, float* buffer) {
    return getBlock(channel, count, buffer, 4, "keloChannelGetDataFloat");
}

KELOAPI_EXPORT int32_t keloChannelGetDataDouble(KeloHandle channel, int32_t count, double* buffer) {
    return getBlock(channel, count, buffer, 8, "keloChannelGetDataDouble");
}

KELOAPI_EXPORT int32_t keloChannelSetDataFloat(KeloHandle channel, int32_t count,
                                               const float* data) {
    return setBlock(channel, count, data, 4, "keloChannelSetDataFloat");
}

KELOAPI_EXPORT int32_t keloChannelSetDataDouble(KeloHandle channel, int32_t count,
                                                const double* data) {
    return setBlock(channel, count, data, 8, "keloChannelSetDataDouble");
}

KELOAPI_EXPORT int keloChannelWriteHeader(KeloHandle channel, const char* outputFile,
                                          const char* mode) {
    return kernelAnswer(channel, "keloChannelWriteHeader", "keloChannelWriteHeader", "a",
                        "OutputFile", "a", outputFile, "a", "Mode", "a", mode);
}

KELOAPI_EXPORT int keloChannelWriteNumPoints(KeloHandle channel) {
    return kernelAnswer(channel, "keloChannelWriteNumPoints", "keloChannelWriteNumPoints");
}

KELOAPI_EXPORT int32_t keloChannelAddBurst(KeloHandle channel, double base, int32_t numPoints,
                                           int32_t preTrigger) {
    if (!requireHandle(channel, "keloChannelAddBurst"))
        return 0;
    uint32_t answer = 0;
    int r = perl_eval_va(channel, nullptr, "keloChannelAddBurst", "d", base, "L", numPoints, "L",
                         preTrigger, "OUT", "L", &answer, kEnd);
    return r < 0 ? 0 : int32_t(answer);
}

KELOAPI_EXPORT int keloChannelGetBinValue(KeloHandle channel, double* value, const int32_t* indices,
                                          int32_t n) {
    if (!requireHandle(channel, "keloChannelGetBinValue"))
        return 0;
    int32_t a[kMaxBinIndices];
    if (!binAddress(indices, n, a, "keloChannelGetBinValue"))
        return 0;
    return perl_eval_va(channel, nullptr, "keloChannelGetBinValue", "l", a[0], "l", a[1], "l", a[2],
                        "l", a[3], "l", a[4], "l", a[5], "l", a[6], "OUT", "d", value, kEnd) < 0
               ? 0
               : 1;
}

KELOAPI_EXPORT int keloChannelGetNextBinValue(KeloHandle channel, double* value, int32_t* indices,
                                              int32_t n) {
    if (!requireHandle(channel, "keloChannelGetNextBinValue"))
        return 0;
    if (n < 0 || n > kMaxBinIndices || (n > 0 && !indices) || !value) {
        reportf("keloChannelGetNextBinValue: %d bin indices were asked for; 0 to 7 fit.", int(n));
        return 0;
    }
    double binValue = 0;
    int32_t a[kMaxBinIndices] = {};
    if (perl_eval_va(channel, nullptr, "keloChannelGetNextBinValue", "OUT", "d", &binValue, "l",
                     &a[0], "l", &a[1], "l", &a[2], "l", &a[3], "l", &a[4], "l", &a[5], "l", &a[6],
                     kEnd) < 0)
        return 0;
    for (int i = 0; i < n; ++i)
        indices[i] = a[i];
    *value = binValue;
    return binValue != 0 ? 1 : 0;
}

KELOAPI_EXPORT int keloChannelSetBinValue(KeloHandle channel, double value, const int32_t* indices,
                                          int32_t n) {
    if (!requireHandle(channel, "keloChannelSetBinValue"))
        return 0;
    int32_t a[kMaxBinIndices];
    if (!binAddress(indices, n, a, "keloChannelSetBinValue"))
        return 0;
    int32_t ok = 0;
    int r =
        perl_eval_va(channel, nullptr, "keloChannelSetBinValue", "d", value, "l", a[0], "l", a[1],
                     "l", a[2], "l", a[3], "l", a[4], "l", a[5], "l", a[6], "OUT", "b", &ok, kEnd);
    return r < 0 ? 0 : ok;
}

// The bins go to the kernel as one block of records (value, then n indices),
// so a whole histogram costs one kernel call instead of one per bin.
KELOAPI_EXPORT int keloChannelSetBinValues(KeloHandle channel, int32_t count, const double* values,
                                           const int32_t* indices, int32_t n) {
    if (!requireHandle(channel, "keloChannelSetBinValues"))
        return 0;
    const int64_t record = 8 + 4 * int64_t(n);
    if (n < 0 || n > kMaxBinIndices || count < 0 || count * record > INT32_MAX ||
        (count > 0 && (!values || (n > 0 && !indices)))) {
        reportf("keloChannelSetBinValues: %d bins of %d indices were given; 0 to 7 indices "
                "fit, and the values and indices must be there.",
                int(count), int(n));
        return 0;
    }
    std::string block(size_t(count * record), '\0');
    for (int32_t i = 0; i < count; ++i) {
        char* at = block.data() + i * record;
        std::memcpy(at, &values[i], 8);
        if (n > 0)
            std::memcpy(at + 8, indices + int64_t(i) * n, size_t(4 * n));
    }
    uint32_t written = 0;
    if (perl_eval_va(channel, nullptr, "keloChannelSetBinValues", "L", count, "L", n, "p",
                     block.data(), int32_t(block.size()), "OUT", "L", &written, kEnd) < 0)
        return 0;
    return written == uint32_t(count) ? 1 : 0;
}

// For the kernel only, not for engines: the bins of one keloChannelSetBinValues
// block (records of a double value and n int32 indices, as packed above) go to
// the translator's PutBinValue at putBinValue in one native loop, because a
// foreign call per bin from the kernel cost more than counting the channel.
// Indices past n are 0 and the translator is told used indices, as for a
// single bin. Answers the number of bins written before the first one the
// translator refused.
KELOAPI_EXPORT int32_t keloKernelPutBinValues(void* putBinValue, int32_t translatorHandle,
                                              int32_t count, int32_t n, int32_t used,
                                              const char* block) {
    using PutBinValue = int32_t (*)(int32_t, float, const int32_t*, int32_t);
    if (!putBinValue || !block || count < 0 || n < 0 || n > kMaxBinIndices)
        return 0;
    const auto put = reinterpret_cast<PutBinValue>(putBinValue);
    const int64_t record = 8 + 4 * int64_t(n);
    int32_t address[kMaxBinIndices] = {};
    for (int32_t i = 0; i < count; ++i) {
        const char* at = block + i * record;
        double value = 0;
        std::memcpy(&value, at, 8);
        std::memcpy(address, at + 8, size_t(4 * n));
        if (!put(translatorHandle, static_cast<float>(value), address, used))
            return i;
    }
    return count;
}

KELOAPI_EXPORT int keloChannelScanToTime(KeloHandle channel, int32_t n, const int32_t* scans,
                                         double* times, const char* mode) {
    if (!requireHandle(channel, "keloChannelScanToTime"))
        return 0;
    if (n < 0 || n > INT32_MAX / 8 || (n > 0 && (!scans || !times))) {
        reportf("keloChannelScanToTime: %d scans were given.", int(n));
        return 0;
    }
    double scratch = 0;
    return perl_eval_va(channel, nullptr, "keloChannelScanToTime", "L", n, "p", scans, n * 4, "a",
                        mode, "OUT", "g", times ? times : &scratch, n * 8, kEnd) < 0
               ? 0
               : 1;
}

KELOAPI_EXPORT int keloChannelTimeToScan(KeloHandle channel, int32_t n, const double* times,
                                         int32_t* scans, const char* mode) {
    if (!requireHandle(channel, "keloChannelTimeToScan"))
        return 0;
    if (n < 0 || n > INT32_MAX / 8 || (n > 0 && (!scans || !times))) {
        reportf("keloChannelTimeToScan: %d times were given.", int(n));
        return 0;
    }
    int32_t scratch = 0;
    return perl_eval_va(channel, nullptr, "keloChannelTimeToScan", "L", n, "p", times, n * 8, "a",
                        mode, "OUT", "g", scans ? scans : &scratch, n * 4, kEnd) < 0
               ? 0
               : 1;
}

} // extern "C"
