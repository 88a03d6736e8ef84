// The in-memory image of a Quf file's channels: one FCD per channel list
// record, and the SCD of details that a channel gets when it is first selected.
#pragma once

#include "layout.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quf {

// Channel classes (the channel type codes that GetChannelType answers).
inline constexpr int32_t kClassUnknown = -1;
inline constexpr int32_t kClassSequential = 1;
inline constexpr int32_t kClassHistogram = 2;
inline constexpr int32_t kClassRainflow = 3; // histogram plus its residual stack
inline constexpr int32_t kClassNoValues = 4;

// Bin edges of one bin axis: edge 0 is the lower edge of bin 1, edge k the
// upper edge of bin k.
struct BinTable {
    bool dirty = false;
    std::vector<float> edges;
    std::vector<uint8_t> defined;
    // Running maximum of edges 1.., built on demand for bin searches and
    // dropped whenever an edge changes.
    std::vector<float> runningMaximum;
    size_t size() const { return edges.size(); }
};

struct Burst {
    int32_t points = 0;
    int32_t pretrigger = 0;
    double start = 0;
    double end = 0;
};

// A data record visited while walking a chain, so that later searches can
// start near their target.
struct DataListEntry {
    uint32_t offset = 0;
    uint32_t first = 0;
    uint32_t last = 0;
};

struct FastPlotState {
    bool open = false;
    float x0 = 0;
    float x1 = 0;
    uint32_t pairs = 0;
    uint32_t recordsPerPair = 0; // 0: values-per-pair mode
    uint32_t valuesPerPair = 0;  // or values per record when recordsPerPair > 0
    uint32_t recordsSpanned = 0;
};

// The data record that the buffer belongs to.
struct CurrentRecord {
    StandardArea sa;
    PreData pdi;
    BurstInfo burst;
    RemoteDescriptor remote;
    FrameDescriptor frame;
};

struct SCD {
    int32_t channelClass = kClassUnknown;

    // Channel header record.
    bool headerLoaded = false;
    StandardArea headerSA;
    ChannelHeaderBody header;
    std::vector<Dimension> dims;
    bool headerDirty = false;

    // Data buffer and reading state. The buffer holds a window of the current
    // record's values in reading order.
    CurrentRecord record;
    std::vector<uint8_t> buffer;
    uint32_t capacity = kDataBufferBytes;
    uint32_t valuesInBuffer = 0;
    int64_t readPos = -1; // -1: nothing loaded
    uint32_t bufferFirst = 0;
    uint32_t bytesBeyond = 0;
    bool dataDirty = false;
    bool recordHeaderDirty = false;
    bool endOfData = false;
    bool positionInvalid = false;
    int64_t total = -1; // -1: not computed
    uint32_t currentRecordOffset = 0;
    uint32_t lastSavedRecord = 0;
    std::vector<DataListEntry> dataList;
    // Where the last record looked up stood in dataList: a read going through
    // the channel again finds its place there without a search.
    size_t dataListCursor = 0;

    std::array<BinTable, kMaxDimensions> bins;

    bool burstsLoaded = false;
    std::vector<Burst> bursts;

    // Rainflow residue and peak-valley extra cycle.
    int32_t histogramReadMode = 0;
    bool stackLoaded = false;
    bool stackOverflow = false;
    bool stackDirty = false;
    uint32_t stackFlags = 0;
    int64_t stackPos = -1;
    std::vector<float> stack;
    bool cyclesEvaluated = false;
    std::vector<std::array<int32_t, 2>> cycles;
    bool pvLoaded = false;
    bool pvPresent = false;
    std::array<int32_t, 2> pvBins{};

    // Writing.
    bool autoScale = false;
    bool fromTo = false;
    bool scaleZero = false;
    // Values of the channel already in the file or its buffer, counted to
    // the furthest: a size check counts only those still to come.
    uint64_t valuesPlaced = 0;

    FastPlotState fastPlot;

    // Record extremes found while reading a file that is not being written:
    // they stay in memory (record offset, maximum, minimum).
    std::vector<std::pair<uint32_t, std::pair<float, float>>> extremesCache;

    uint32_t valueBytes() const { return bytesPerValue(header.dataType); }
    uint16_t dataMode() const { return headerSA.keyWord; }
    bool bufferLoaded() const { return readPos >= 0; }
};

struct FCD {
    bool dirty = false;
    StandardArea sa;
    ChannelListBody body{};
    std::unique_ptr<SCD> scd;
    // Keywords derived while reading a file that is not being written.
    std::vector<std::pair<std::string, std::string>> keywordOverlay;

    uint32_t logicalNumber() const { return sa.logicalChannel; }
    uint16_t listDataMode() const { return sa.keyWord; }
    uint32_t word(uint32_t at) const { return getU32(body.data() + at); }
    void setWord(uint32_t at, uint32_t value) { putU32(body.data() + at, value); }
    uint32_t headerOffset() const { return word(kListHeaderAt); }
    uint32_t firstData() const { return word(kListFirstDataAt); }
    uint32_t firstKeyword() const { return word(kListFirstKeywordAt); }
    uint32_t lastData() const { return word(kListLastDataAt); }
    uint32_t stackRecord() const { return word(kListStackAt); }
    std::string name() const { return getText(body.data() + kListNameAt, kListNameBytes); }
    std::string dataModeType() const {
        return getText(body.data() + kListDataModeTypeAt, kListDataModeTypeBytes);
    }
    uint16_t run() const { return getU16(body.data() + kListRunAt); }
    uint16_t dataModeNumber() const { return getU16(body.data() + kListDataModeNumberAt); }
};

} // namespace quf
