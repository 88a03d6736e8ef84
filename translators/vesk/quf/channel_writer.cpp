// Writing channels: creating a file, adding channels, the setters of a
// channel's description, automatic integer scaling, and the writing of channel
// headers, bin definitions and channel list records.
#include "quf_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace quf {

namespace {

// Edge tables beyond this many edges are refused: no histogram needs them, and
// a table is held in memory whole.
constexpr uint32_t kMaxEdges = 1u << 24;

// Gives each dimension made by PutNoOfDimensions a usable description before any setter has run:
// equal bins of width 1, with the count and base that Dimension itself starts with.
Dimension newDimension() {
    Dimension d;
    d.interval = 1.0f;
    d.label = "DummyLabel";
    d.units = "DummyUnits";
    d.binType = kEqualBins;
    return d;
}

} // namespace

// Starts an empty file and leaves it open for adding channels. Everything remembered of an earlier
// file is reset before SaveHeader, and writing_ is set only after the header is stored; if that
// fails, the stream is released so that the handle counts as free again.
int32_t QufFile::create(const std::string& name) {
    if (stream_) {
        report("OpenDataFile Handle is not free !");
        return 0;
    }
    name_ = name;
    if (!clsOpenQuf(name_, QufStream::Access::Create, false))
        return 0;
    header_ = newFileHeader();
    headerDirty_ = true;
    channels_.clear();
    fileKeywordOverlay_.clear();
    currentIndex_ = -1;
    // The file stays under its temporary name until its close: a header of
    // no channels is what an open of it would have read.
    if (!SaveHeader()) {
        stream_.reset();
        return 0;
    }
    writing_ = true;
    return 1;
}

// Adds a channel with the lowest free number, makes it the current one and returns that number, or
// -1 on failure. The list record is placed first, then linked in memory from its predecessor or
// the file header, and finally written by SaveChanList.
int32_t QufFile::AddLogicalChannel() {
    if (!stream_) {
        report("clsAddLogicalChannel\n\nHandle is Free");
        return -1;
    }
    // A failure before the channel has joined the list leaves no channel selected, so later
    // setters cannot change the previous one by mistake.
    currentIndex_ = -1;
    // The lowest number no channel bears, in one pass over the channels: a
    // search per candidate made each channel added cost the square of those
    // already there.
    std::vector<bool> taken(channels_.size() + 2, false);
    // With k channels, at least one of the numbers 1 to k + 1 is free, so k + 2 entries are enough
    // and the search below ends inside the vector. Channels 1, 2 and 9 give five entries; 9 is
    // ignored as too large and 3 is chosen.
    for (const auto& fcd : channels_)
        if (fcd->logicalNumber() < taken.size())
            taken[fcd->logicalNumber()] = true;
    uint32_t n = 1;
    while (taken[n])
        ++n;
    StandardArea sa;
    sa.type = kChannelListRecord;
    sa.logicalChannel = n;
    sa.length = kChannelListBytes;
    FCD* last = channels_.empty() ? nullptr : channels_.back().get();
    sa.backward = last ? last->sa.position : 0;
    // The record is written whole by SaveChanList below; the links to it are
    // written at close, after it.
    int64_t offset = AddNewRecord(sa, false);
    if (offset < 0)
        return -1;
    // The first channel is reached through the file header, each later one through the forward
    // pointer of the channel before it. Both links are set only after AddNewRecord has delivered a
    // position.
    if (last) {
        last->sa.forward = uint32_t(offset);
        last->dirty = true;
    } else {
        setHeaderWord(kHeaderFirstChannelAt, uint32_t(offset));
        headerDirty_ = true;
    }
    FCD* fcd = AddChannelToList(sa, newChannelListBody());
    currentIndex_ = int32_t(channels_.size()) - 1;
    fcd->scd = std::make_unique<SCD>();
    SCD& scd = *fcd->scd;
    scd.headerSA.logicalChannel = n;
    scd.headerSA.type = kChannelHeaderRecord;
    scd.header.dataType = kFloat32;
    scd.header.scale = 1.0f;
    // The header exists in memory alone so far, so it is marked as loaded, and as dirty to make
    // SaveChanHdr write it.
    scd.headerLoaded = true;
    scd.headerDirty = true;
    scd.autoScale = true;
    // Needed before the call below, since SaveChanList returns success without writing when the
    // record is not dirty.
    fcd->dirty = true;
    if (!SaveChanList(*fcd)) {
        report("AddLogicalChannel\n\nSaveChanList failed");
        return -1;
    }
    if (!AllocateMeABuffer(*fcd)) {
        report("AddLogicalChannel\n\nAllocateMeABuffer failed");
        return -1;
    }
    scd.header.plannedRecordLength = kPlannedRecordLength;
    return int32_t(n);
}

int32_t QufFile::PutChannelName(const char* name) {
    // Setters passing true as the second argument go on to use fcd->scd without a test of their
    // own; those passing false, like this one, touch the list record's body. The former mark
    // headerDirty and the latter dirty, as the two records are saved separately.
    FCD* fcd = clsDoChecks("clsPutChannelName", false, false);
    if (!fcd || name == nullptr)
        return 0;
    putText(fcd->body.data() + kListNameAt, kListNameBytes, name, kListNameBytes - 1);
    fcd->dirty = true;
    return 1;
}

// Sets the class and derives the data mode from it: 7 for sequential, 8 for histogram, 4 for
// rainflow, while another type keeps the present mode. Histogram and rainflow channels, and
// sequential ones with more than two dimensions, are switched to kFloat32.
int32_t QufFile::PutChannelType(int32_t type) {
    FCD* fcd = clsDoChecks("PutChannelType", true, false);
    if (!fcd)
        return 0;
    SCD& scd = *fcd->scd;
    uint16_t mode = scd.dataMode();
    if (type == kClassSequential) {
        mode = 7;
        if (scd.header.numDimensions > 2)
            scd.header.dataType = kFloat32;
    } else if (type == kClassHistogram) {
        mode = 8;
        scd.header.dataType = kFloat32;
    } else if (type == kClassRainflow) {
        mode = 4;
        scd.header.dataType = kFloat32;
    }
    scd.channelClass = type;
    // The mode is held in the standard areas of both the header and the list record, so both are
    // changed together and both records become dirty.
    scd.headerSA.keyWord = mode;
    fcd->sa.keyWord = mode;
    // The total is reset to -1 wherever the class, the dimensions or a count changes, so that none
    // from the former layout is kept.
    scd.total = -1;
    scd.headerDirty = true;
    fcd->dirty = true;
    return 1;
}

int32_t QufFile::PutCurrentDataMode(int32_t number) {
    FCD* fcd = clsDoChecks("PutCurrentDataMode", false, false);
    if (!fcd)
        return 0;
    // This word lies in the list record's body and is separate from the mode that PutChannelType
    // puts into the standard areas.
    putU16(fcd->body.data() + kListDataModeNumberAt, uint16_t(number));
    fcd->dirty = true;
    return 1;
}

int32_t QufFile::PutCurrentDataModeType(const char* text) {
    FCD* fcd = clsDoChecks("PutCurrentDataModeType", false, false);
    if (!fcd || text == nullptr)
        return 0;
    putText(fcd->body.data() + kListDataModeTypeAt, kListDataModeTypeBytes, text,
            kListDataModeTypeBytes - 1);
    fcd->dirty = true;
    return 1;
}

int32_t QufFile::PutTestDateTime(const int32_t* record) {
    FCD* fcd = clsDoChecks("PutTestDateTime", true, false);
    if (!fcd || record == nullptr)
        return 0;
    // The caller must pass at least six integers; each is narrowed to 16 bits.
    for (int i = 0; i < 6; ++i)
        fcd->scd->header.dateTime[i] = uint16_t(record[i]);
    fcd->scd->headerDirty = true;
    return 1;
}

int32_t QufFile::PutNoOfDimensions(int32_t n) {
    FCD* fcd = clsDoChecks("PutNoOfDimensions", true, false);
    // A header without dimensions could not be read back.
    if (!fcd || n < 1 || n > kMaxDimensions)
        return 0;
    SCD& scd = *fcd->scd;
    // Replaces all dimensions and empties every bin table, even if n is unchanged. Units, labels,
    // counts, sample rate, base and bin edges therefore have to be put after this call.
    scd.dims.assign(size_t(n), newDimension());
    for (BinTable& table : scd.bins)
        table = BinTable{};
    scd.header.numDimensions = uint16_t(n);
    if (scd.channelClass == kClassSequential && n > 2)
        scd.headerSA.keyWord = 7;
    scd.total = -1;
    scd.headerDirty = true;
    return 1;
}

int32_t QufFile::PutUnits(int32_t number, const char* text) {
    FCD* fcd = clsDoChecks("PutUnits", true, false);
    if (!fcd || text == nullptr)
        return 0;
    if (number < 1 || number > int32_t(fcd->scd->dims.size())) {
        report("clsPutUnits\n\nChanHdrDims == NULL or DimNo is invalid");
        return 0;
    }
    // Dimension numbers start at 1 while the vector starts at 0. Text longer than 32 bytes is cut.
    fcd->scd->dims[number - 1].units = std::string(text).substr(0, 32);
    fcd->scd->headerDirty = true;
    return 1;
}

int32_t QufFile::PutLabels(int32_t number, const char* text) {
    FCD* fcd = clsDoChecks("clsPutLabels", true, false);
    if (!fcd || text == nullptr)
        return 0;
    if (number < 1 || number > int32_t(fcd->scd->dims.size())) {
        report("clsPutLabels\n\nChanHdrDims == NULL or DimNo is invalid");
        return 0;
    }
    fcd->scd->dims[number - 1].label = std::string(text).substr(0, 32);
    fcd->scd->headerDirty = true;
    return 1;
}

// Gives a rainflow channel a stack of n values. The stored stack is loaded first, so that a resize
// keeps its leading values: going from 3 to 5 appends two zeros, going back drops the tail. The
// position and the evaluated cycles are reset even when the size stays the same.
int32_t QufFile::setStackSize(FCD& fcd, int32_t n) {
    if (n < 1 || n > kMaxStackCount) {
        report("PutNumberOfPoints\n\nFor HISTANDSEQ channel tried to set \nan inavlid no. of "
               "points %ld\nIt should be > 0 and < 16384",
               long(n));
        return 0;
    }
    if (!LoadRainflowStack(fcd))
        return 0;
    SCD& scd = *fcd.scd;
    if (size_t(n) != scd.stack.size()) {
        scd.stackDirty = true;
        scd.stack.resize(size_t(n), 0.0f);
    }
    scd.stackPos = 0;
    scd.cyclesEvaluated = false;
    scd.cycles.clear();
    return 1;
}

// For a rainflow channel n is the size of the stack, for a sequential one the count of its first
// dimension, where 0 is allowed. Other classes are refused.
int32_t QufFile::PutNumberOfPoints(int32_t n) {
    FCD* fcd = clsDoChecks("PutNoOfPoints", true, false);
    if (!fcd)
        return 0;
    SCD& scd = *fcd->scd;
    if (scd.channelClass == kClassRainflow)
        return setStackSize(*fcd, n);
    if (scd.channelClass != kClassSequential || n < 0)
        return 0;
    if (scd.dims.empty()) {
        report("PutNumberOfPoints\n\nDimension 0 in header is NULL");
        return 0;
    }
    // Checked before the count is stored, so a refused number leaves the channel as it was.
    if (writing_ && !layoutFits(*fcd, uint32_t(n)))
        return 0;
    scd.dims[0].count = uint32_t(n);
    scd.total = -1;
    scd.headerDirty = true;
    return 1;
}

bool QufFile::layoutFits(const FCD& changed, uint32_t points) {
    // A lower bound: the file as it is, and the bytes of the values still to
    // come, without the records' heads (bursts place them otherwise).
    uint64_t needed = stream_->size();
    for (const auto& fcd : channels_) {
        const SCD* scd = fcd->scd.get();
        if (!scd || scd->channelClass != kClassSequential || scd->dims.empty())
            continue;
        // The channel being changed is counted with its proposed points, the others with their
        // present ones. The sums are 64-bit because the product may pass 32 bits: 2,000,000,000
        // points of one 4-byte value need 8,000,000,000 bytes.
        uint64_t count = fcd.get() == &changed ? points : scd->dims[0].count;
        uint64_t values = count * valuesPerPoint(*scd);
        // Values already placed are part of the stream's size, so just the rest is added: 1000
        // values with 400 placed add 600 times the value width. The test also keeps the unsigned
        // subtraction from wrapping.
        if (values > scd->valuesPlaced)
            needed += (values - scd->valuesPlaced) * scd->valueBytes();
    }
    if (needed <= UINT32_MAX)
        return true;
    report("Cannot write %s: its channels need at least %llu bytes and a Quf file holds at most "
           "4 GiB (4294967295 bytes) as its records are placed by 32-bit positions.",
           name_.c_str(), static_cast<unsigned long long>(needed));
    return false;
}

int32_t QufFile::PutSampleRate(float rate) {
    FCD* fcd = clsDoChecks("PutSampleRate", true, false);
    if (!fcd)
        return 0;
    SCD& scd = *fcd->scd;
    if (scd.channelClass != kClassSequential || scd.dims.empty())
        return 0;
    if (rate == 0.0f) {
        report("PutSampleRate\n\nTried to put a zero sample rate to channel");
        return 0;
    }
    // The header stores the spacing of the points, not the rate: 200 points per second become
    // 0.005. A zero rate is turned away above because it has no finite spacing.
    scd.dims[0].interval = 1.0f / rate;
    scd.headerDirty = true;
    return 1;
}

int32_t QufFile::PutBaseTime(float base) {
    FCD* fcd = clsDoChecks("clsPutBaseTime", true, false);
    if (!fcd)
        return 0;
    if (fcd->scd->dims.empty()) {
        report("clsPutBaseTime\n\nDimension 0 in header is NULL or not sequential");
        return 0;
    }
    // If the first dimension has a dirty bin table, UpdateBinInfo may replace this base with one
    // fitted to the edges when the header is saved.
    fcd->scd->dims[0].base = base;
    fcd->scd->headerDirty = true;
    return 1;
}

// Chooses scale and offset so that the declared range of the values fills most of the integer
// type's range. It does nothing for other types, without a valid range, or while data is dirty.
// PutAbsoluteMaxMin and PutChannelBits both call it, so range and type may be put in either order.
void QufFile::automaticScaling(FCD& fcd) {
    SCD& scd = *fcd.scd;
    ChannelHeaderBody& h = scd.header;
    if (scd.dataDirty || !scd.autoScale || !isIntegerType(h.dataType) ||
        !(h.flags & kHeaderRangeValid))
        return;
    // The stored range of each type that the range of the values maps onto,
    // leaving room at both ends.
    double lo, hi;
    switch (h.dataType) {
    case kUInt8:
        lo = 25, hi = 225;
        break;
    case kUInt16:
        lo = 10000, hi = 50000;
        break;
    case kUInt32:
        lo = 100000000, hi = 4100000000.0;
        break;
    case kInt8:
        lo = -100, hi = 100;
        break;
    case kInt16:
        lo = -20000, hi = 20000;
        break;
    default:
        lo = -2000000000, hi = 2000000000;
        break;
    }
    // Values are stored as (value - offset) / scale. For kUInt8 and a range of 0 to 100 the scale
    // is 100 / 200 = 0.5 and the offset 100 - 225 * 0.5 = -12.5, so 0 is stored as 25 and 100 as
    // 225. Values from -12.5 to 115 still fit into 0 to 255 without being limited.
    double scale = (double(h.maximum) - h.minimum) / (hi - lo);
    h.scale = float(scale);
    h.offset = float(h.maximum - hi * scale);
    scd.headerDirty = true;
}

int32_t QufFile::PutAbsoluteMaxMin(float maximum, float minimum) {
    FCD* fcd = clsDoChecks("clsPutAbsoluteMaxMin", true, false);
    if (!fcd)
        return 0;
    ChannelHeaderBody& h = fcd->scd->header;
    h.maximum = maximum;
    h.minimum = minimum;
    // The flag must be set before automaticScaling is called, which returns at once without it.
    h.flags |= kHeaderRangeValid;
    fcd->scd->headerDirty = true;
    automaticScaling(*fcd);
    return 1;
}

int32_t QufFile::PutUserDefinedMaxMin(float maximum, float minimum) {
    FCD* fcd = clsDoChecks("clsPutUserDefinedMaxMin", true, false);
    if (!fcd)
        return 0;
    ChannelHeaderBody& h = fcd->scd->header;
    h.userMaximum = maximum;
    h.userMinimum = minimum;
    // This range has its own fields and flag, and putting it leaves scale and offset alone.
    h.flags |= kHeaderUserRangeValid;
    fcd->scd->headerDirty = true;
    return 1;
}

int32_t QufFile::PutOffsetAndScale(float scale, float offset) {
    FCD* fcd = clsDoChecks("PutOffsetAndScale", true, false);
    if (!fcd)
        return 0;
    SCD& scd = *fcd->scd;
    // autoScale is left as it is, so a later PutAbsoluteMaxMin or PutChannelBits can replace these
    // two values; an explicit scale belongs after them.
    scd.header.scale = scale;
    scd.header.offset = offset;
    scd.headerDirty = true;
    // Integer values are divided by the scale when stored, so zero is reported and remembered in
    // scaleZero. The header already holds it by then; a later call with a nonzero scale clears the
    // mark.
    if (scale == 0.0f) {
        report("Cannot export integer data ! The Scale value is zero !");
        scd.scaleZero = true;
        return 0;
    }
    scd.scaleZero = false;
    return 1;
}

int32_t QufFile::PutBinsInDimension(int32_t number, int32_t count) {
    FCD* fcd = clsDoChecks("clsPutBinsInDimension", true, false);
    if (!fcd)
        return 0;
    SCD& scd = *fcd->scd;
    if (number < 1 || number > 6 || number > int32_t(scd.dims.size()) || count < 0) {
        report("PutBinsInDimension\n\nDimension %ld in header is NULL or invalid", long(number));
        return 0;
    }
    // A bin table already begun is not resized here; UpdateBinInfo cuts a dirty one to the new
    // count when the header is saved.
    scd.dims[number - 1].count = uint32_t(count);
    scd.total = -1;
    scd.headerDirty = true;
    return 1;
}

// Enters one edge of a bin, kind 0 being the lower and kind 2 the upper one. Neighbouring bins
// share an edge, so the later entry for it wins. The caller must have checked the dimension number
// and made sure that fcd.scd is set.
int32_t QufFile::AddBinDefinitionOnEntry(FCD& fcd, int32_t bin, int32_t number, int32_t kind,
                                         float value) {
    if (kind != 0 && kind != 2)
        return 0;
    SCD& scd = *fcd.scd;
    BinTable& table = scd.bins[number - 1];
    uint32_t count = scd.dims[number - 1].count;
    if (table.edges.empty()) {
        // n bins have n + 1 edges, so a count of 10 gives 11; without a count, room is made for
        // 256 bins. The size is fixed at the first entry, which is why PutBinsInDimension should
        // come first.
        uint64_t edges = count == 0 ? 257 : uint64_t(count) + 1;
        if (edges > kMaxEdges) {
            report("AddBinDefinitionOnEntry\n\nBin %ld is out of range 0 to %ld", long(bin),
                   long(kMaxEdges));
            return 0;
        }
        table.edges.assign(size_t(edges), 0.0f);
        table.defined.assign(size_t(edges), 0);
    }
    int64_t e = int64_t(table.size());
    if (bin < 0 || bin >= e || (kind == 0 && bin == 0)) {
        report("AddBinDefinitionOnEntry\n\nBin %ld is out of range 0 to %ld", long(bin), long(e));
        return 0;
    }
    // Bins count from 1 and edges from 0: bin 3 lies between edges 2 and 3, so kind 0 writes edge
    // 2 and kind 2 writes edge 3. Bin 0 has no lower edge, but its upper edge is the start of bin
    // 1.
    size_t edge = size_t(kind == 0 ? bin - 1 : bin);
    table.edges[edge] = value;
    table.defined[edge] = 1;
    table.runningMaximum.clear();
    table.dirty = true;
    // SaveChanHdr looks at the tables only when the header is dirty, so marking the table alone
    // would not get the edge saved.
    scd.headerDirty = true;
    return 1;
}

int32_t QufFile::PutBinPosition(int32_t bin, int32_t number, int32_t kind, float value) {
    FCD* fcd = clsDoChecks("clsPutBinPosition", true, false);
    if (!fcd)
        return 0;
    if (number < 1 || number > 6 || number > int32_t(fcd->scd->dims.size())) {
        report("clsPutBinPosition\n\nDimension %ld in header is NULL or invalid", long(number));
        return 0;
    }
    return AddBinDefinitionOnEntry(*fcd, bin, number, kind, value);
}

int32_t QufFile::PutChannelBits(int32_t code) {
    FCD* fcd = clsDoChecks("PutChannelBits", true, false);
    if (!fcd)
        return 0;
    SCD& scd = *fcd->scd;
    // These channels keep their present type: the request is ignored but reported as success.
    if (scd.channelClass == kClassHistogram ||
        (scd.channelClass == kClassSequential && scd.header.numDimensions > 2))
        return 1;
    // The range is tested before the cast, as a code such as 65537 would otherwise be narrowed to
    // 1 and judged as that.
    if (code < 0 || code > 0xFFFF || !isValidDataType(uint16_t(code)))
        return 0;
    // Values already stored keep the width they were written with.
    if (code != scd.header.dataType && (fcd->firstData() != 0 || scd.valuesInBuffer > 0)) {
        report("PutChannelBits\n\nThe channel already holds values");
        return 0;
    }
    scd.header.dataType = uint16_t(code);
    scd.headerDirty = true;
    automaticScaling(*fcd);
    return 1;
}

int32_t QufFile::PutCurrentRunAndPhysicalChannel(int32_t run, int32_t physical) {
    FCD* fcd = clsDoChecks("PutCurrentRunAndPhysicalChannel", false, false);
    if (!fcd)
        return 0;
    putU16(fcd->body.data() + kListRunAt, uint16_t(run));
    fcd->dirty = true;
    // -1 means that no physical channel is given and its keyword is left alone. Otherwise the
    // result is that of PutKeyWord, so the run number is already set in memory even if this call
    // returns a failure.
    if (physical == -1)
        return 1;
    char text[16];
    std::snprintf(text, sizeof text, "%ld", long(physical));
    return PutKeyWord("DM_PhysicalChan", text);
}

} // namespace quf
