// The channel model: selecting the current channel, the entry check of every
// channel operation, loading the channel header, and the getters over it.
#include "quf_file.h"

#include "bounded_copy.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace quf {

namespace {

// Tracks which channel is current and answers questions about it from its list record and header.
// Selecting a channel finds it by logical number and creates its SCD, which the other operations
// require. They enter through clsDoChecks, which returns the current channel only when it is
// usable and, on request, loads the header and allocates the data buffer on first need. List
// record fields such as names and runs need no header, while units, rates and ranges do. Rainflow
// channels take their point count and extremes from the residual stack instead of the header. An
// empty text or "N/A" in any case counts as no text.
bool isNotAvailable(const std::string& text) {
    return text.empty() || strcasecmp(text.c_str(), "N/A") == 0;
}

// 1 / interval rounded to float, with a fraction that ends in 0x001 or 0xFFF
// nudged by one unit, so that rates such as 1 / 0.001f come out as 1000.
float snappedRate(float interval) {
    // The caller must keep a zero interval out.
    float rate = static_cast<float>(1.0 / static_cast<double>(interval));
    uint32_t bits;
    std::memcpy(&bits, &rate, 4);
    // For 0.001f the quotient rounds to 999.99994, whose bits end in 0xFFF; adding one carries
    // into the higher bits and gives exactly 1000. The memcpy calls move the bits without breaking
    // the aliasing rules.
    uint32_t low = bits & 0xFFFu;
    if (low == 0x001u)
        bits -= 1;
    else if (low == 0xFFFu)
        bits += 1;
    std::memcpy(&rate, &bits, 4);
    return rate;
}

} // namespace

// Gives null without a report when nothing is selected, so selection can use it to test for a
// current channel.
FCD* QufFile::current() {
    if (currentIndex_ < 0 || currentIndex_ >= int32_t(channels_.size()))
        return nullptr;
    return channels_[currentIndex_].get();
}

// Dimension numbers start at 1. The check is against the dimensions actually loaded, so before the
// header is read every number gives null.
const Dimension* QufFile::dimension(const SCD& scd, int32_t number) const {
    if (number < 1 || number > int32_t(scd.dims.size()))
        return nullptr;
    return &scd.dims[number - 1];
}

// A non-null result promises an open stream, a valid current channel and its SCD, plus a loaded
// header or an allocated buffer if asked for. Callers that pass false for loadHeader must not rely
// on header fields. The checks run in this order because each one needs what the one before it
// established.
FCD* QufFile::clsDoChecks(const char* operationName, bool loadHeader, bool allocateBuffer) {
    if (!stream_) {
        report("%s\n\nHandle is Free !!", operationName);
        return nullptr;
    }
    if (channels_.empty()) {
        report("%s\n\nFCD pointer is NULL !!", operationName);
        return nullptr;
    }
    if (currentIndex_ < 0) {
        report("%s\n\nchannel not defined !!", operationName);
        return nullptr;
    }
    if (currentIndex_ >= int32_t(channels_.size())) {
        report("%s\n\nInvalid ListIndex value of %ld!\nChannels in file = %ld", operationName,
               long(currentIndex_), long(channels_.size()));
        return nullptr;
    }
    FCD* fcd = channels_[currentIndex_].get();
    if (!fcd->scd) {
        report("%s\n\npSCD == NULL (clsDoChecks) !!", operationName);
        return nullptr;
    }
    if (loadHeader && !fcd->scd->headerLoaded && !LoadChannelHeader(*fcd)) {
        report("%s\n\nLoad Channel Header failed !!", operationName);
        return nullptr;
    }
    // Only an empty buffer is allocated, so values already loaded or waiting to be saved survive
    // later calls.
    if (allocateBuffer && fcd->scd->buffer.empty() && !AllocateMeABuffer(*fcd)) {
        report("%s\n\nAllocate data buffer failed !!", operationName);
        return nullptr;
    }
    return fcd;
}

int32_t QufFile::AllocateMeABuffer(FCD& fcd) {
    if (!fcd.scd) {
        report("AllocateMeABuffer\n\npFC or pSCD == NULL");
        return 0;
    }
    fcd.scd->capacity = kDataBufferBytes;
    fcd.scd->buffer.assign(fcd.scd->capacity, 0);
    return 1;
}

// The fallback for modes that the list record does not settle: exactly two dimensions mean
// sequential, any other number a histogram. A header that cannot be loaded leaves the class
// unknown.
int32_t QufFile::classFromHeader(FCD& fcd) {
    if (!fcd.scd->headerLoaded && !LoadChannelHeader(fcd))
        return kClassUnknown;
    return fcd.scd->header.numDimensions == 2 ? kClassSequential : kClassHistogram;
}

// Does nothing for a channel that already has its SCD, so cached state survives when the channel
// is selected again.
int32_t QufFile::clsExpandFCD(FCD& fcd) {
    if (fcd.scd)
        return 1;
    // The SCD has to exist before the class is chosen, since the default case loads the header
    // into it.
    fcd.scd = std::make_unique<SCD>();
    switch (fcd.listDataMode()) {
    case 1:
    case 2:
    case 3:
    case 7:
    case 101:
    case 102:
    case 103:
        fcd.scd->channelClass = kClassSequential;
        break;
    case 4:
    case 104:
        fcd.scd->channelClass = kClassRainflow;
        break;
    case 5:
    case 6:
    case 8:
    case 105:
    case 106:
        fcd.scd->channelClass = kClassHistogram;
        break;
    case 150:
        fcd.scd->channelClass = kClassNoValues;
        break;
    default:
        // This is the only case that reads the file; the modes above are classed from the list
        // record alone. Expansion still succeeds if the class stays unknown.
        fcd.scd->channelClass = classFromHeader(fcd);
        break;
    }
    return 1;
}

int32_t QufFile::SetCurrentLogicalChannel(int32_t logicalNumber) {
    if (!stream_) {
        report("clsSetCurrentLogicalChannel\n\nHandle is Free");
        return 0;
    }
    FCD* fcd = current();
    // Both numbers are compared in 64 bits, so a stored number of 4294967295 does not match a
    // request for -1.
    if (fcd && int64_t(fcd->logicalNumber()) == logicalNumber) {
        if (!clsExpandFCD(*fcd)) {
            report("clsSetCurrentLogicalChannel\n\nclsExpandFCD failed");
            return 0;
        }
    } else {
        // The old selection is given up before the search. An unknown number therefore leaves no
        // channel current, and later operations fail in clsDoChecks until another is selected.
        currentIndex_ = -1;
        for (size_t i = 0; i < channels_.size(); ++i) {
            if (int64_t(channels_[i]->logicalNumber()) == logicalNumber) {
                currentIndex_ = int32_t(i);
                break;
            }
        }
        fcd = current();
        if (!fcd)
            return 0;
        if (!clsExpandFCD(*fcd)) {
            report("clsSetCurrentLogicalChannel\n\nclsExpandFCD failed II");
            return 0;
        }
    }
    if (!fcd->scd) {
        report("clsSetCurrentLogicalChannel\n\npSCD == NULL");
        return 0;
    }
    // Selecting a channel, again or anew, ends automatic scaling and the
    // choice of how its rainflow histogram is read.
    fcd->scd->autoScale = false;
    // The mode is read from the header's standard area, so it means nothing until the header is
    // loaded.
    if (fcd->scd->headerLoaded && isRainflowMode(fcd->scd->dataMode()))
        fcd->scd->histogramReadMode = 0;
    return 1;
}

// Reads the standard area, the fixed body and then one block per dimension, all in sequence
// without a seek in between. Everything goes into locals first, so a failure part way leaves the
// SCD as it was and headerLoaded unchanged.
int32_t QufFile::LoadChannelHeader(FCD& fcd) {
    SCD& scd = *fcd.scd;
    uint32_t offset = fcd.headerOffset();
    StandardArea sa;
    if (!LoadStandardArea(&fcd, offset, sa) || sa.position == 0)
        return 0;
    uint8_t body[kChannelHeaderBodyBytes];
    if (stream_->read(body, sizeof body) != sizeof body) {
        report("LoadChannelHeader\n\nRead Channel Definition Record at %ld failed !", long(offset));
        return 0;
    }
    ChannelHeaderBody header = ChannelHeaderBody::decode(body);
    // The limits matter beyond this method: bins has kMaxDimensions entries, and the bin code
    // takes numDimensions - 1 as its number of axes, which must not be negative.
    if (header.numDimensions == 0 || header.numDimensions > kMaxDimensions) {
        report("LoadChannelHeader\n\nThe no. of Dimensions set in the Channel \nHeader is not "
               "valid !\nThe stored value is %hu.",
               header.numDimensions);
        return 0;
    }
    // The size of a value is derived from this code, so an unknown one is refused before anything
    // computes with it.
    if (!isValidDataType(header.dataType)) {
        report("LoadChannelHeader\n\nThe Data Type set in the Channel \nHeader is not valid "
               "!\nThe stored value is %hu.",
               header.dataType);
        return 0;
    }
    std::vector<Dimension> dims;
    for (uint16_t i = 0; i < header.numDimensions; ++i) {
        uint8_t bytes[kDimensionBytes];
        if (stream_->read(bytes, sizeof bytes) != sizeof bytes) {
            report("LoadChannelHeader\n\nFailed to load dimension %ld of %hu !\nStart of "
                   "Channel Header Record at %ld",
                   long(i + 1), header.numDimensions, long(offset));
            return 0;
        }
        dims.push_back(Dimension::decode(bytes));
    }
    // From here on nothing can fail, and the parts of the header are replaced together.
    scd.headerSA = sa;
    scd.header = header;
    scd.dims = std::move(dims);
    scd.headerLoaded = true;
    return 1;
}

int32_t QufFile::GetNumberOfChannels() {
    if (!stream_) {
        report("GetNumberOfChannels\n\nHandle is Free");
        return -1;
    }
    return int32_t(channels_.size());
}

int32_t QufFile::GetChannelName(char* buffer, int32_t length) {
    FCD* fcd = clsDoChecks("clsGetChannelName", false, false);
    if (!fcd)
        return 0;
    std::string name = fcd->name();
    if (isNotAvailable(name))
        return 0;
    datamode::copyBounded(buffer, length, name);
    return 1;
}

// Tries logical numbers 1, 2, 3 and so on up to the channel count and returns the first whose name
// matches, case included, within 512 characters. A number that cannot be selected, or a channel
// without a name, ends the search with -1.
int32_t QufFile::GetChannelNumFromChannelName(const char* name) {
    int32_t count = GetNumberOfChannels();
    if (count < 0 || name == nullptr)
        return -1;
    for (int32_t i = 1; i <= count; ++i) {
        // The search moves the current channel: a match stays selected afterwards, and a miss does
        // not bring back the earlier selection. Callers that need the old channel must select it
        // again.
        if (!SetCurrentLogicalChannel(i))
            break;
        FCD* fcd = clsDoChecks("clsGetChannelName", false, false);
        if (!fcd)
            break;
        std::string channelName = fcd->name();
        if (isNotAvailable(channelName))
            break;
        if (std::strncmp(name, channelName.c_str(), 512) == 0)
            return i;
    }
    return -1;
}

// The class was fixed when the channel was first selected, so no header is needed here.
int32_t QufFile::GetChannelType() {
    FCD* fcd = clsDoChecks("GetChannelType", false, false);
    return fcd ? fcd->scd->channelClass : -1;
}

int32_t QufFile::GetCurrentDataMode() {
    FCD* fcd = clsDoChecks("GetCurrentDataMode", false, false);
    // A stored mode number of 0 means none was set and is answered with -1, the same as a failure.
    if (!fcd || fcd->dataModeNumber() == 0)
        return -1;
    return fcd->dataModeNumber();
}

int32_t QufFile::GetCurrentDataModeType(char* buffer, int32_t length) {
    FCD* fcd = clsDoChecks("GetCurrentDataModeType", false, false);
    if (!fcd)
        return 0;
    std::string type = fcd->dataModeType();
    if (isNotAvailable(type))
        return 0;
    datamode::copyBounded(buffer, length, type);
    return 1;
}

int32_t QufFile::GetTestDateTime(int32_t* record) {
    FCD* fcd = clsDoChecks("GetTestDateTime", true, false);
    if (!fcd || record == nullptr)
        return 0;
    const auto& dateTime = fcd->scd->header.dateTime;
    // Six zero fields mean that no date was stored; the caller's record is then left untouched.
    bool set = false;
    for (uint16_t field : dateTime)
        set = set || field != 0;
    if (!set)
        return 0;
    for (int i = 0; i < 6; ++i)
        record[i] = dateTime[i];
    return 1;
}

int32_t QufFile::GetNoOfDimensions() {
    FCD* fcd = clsDoChecks("clsGetNoOfDimensions", true, false);
    return fcd ? fcd->scd->header.numDimensions : -1;
}

int32_t QufFile::GetUnits(int32_t number, char* buffer, int32_t length) {
    FCD* fcd = clsDoChecks("GetUnits", true, false);
    if (!fcd)
        return 0;
    const Dimension* dim = dimension(*fcd->scd, number);
    if (!dim) {
        report("clsGetUnits\n\nInvalid Dimension");
        return 0;
    }
    datamode::copyBounded(buffer, length, dim->units);
    return 1;
}

int32_t QufFile::GetLabels(int32_t number, char* buffer, int32_t length) {
    FCD* fcd = clsDoChecks("GetLabels", true, false);
    if (!fcd)
        return 0;
    const Dimension* dim = dimension(*fcd->scd, number);
    if (!dim) {
        report("clsGetLabel\n\nInvalid Dimension");
        return 0;
    }
    datamode::copyBounded(buffer, length, dim->label);
    return 1;
}

int32_t QufFile::GetNumberOfPoints() {
    FCD* fcd = clsDoChecks("GetNumberOfPoints", true, false);
    if (!fcd)
        return -1;
    SCD& scd = *fcd->scd;
    // A rainflow channel's points are the entries of its residual stack, which is loaded here if
    // necessary.
    if (scd.channelClass == kClassRainflow)
        return LoadRainflowStack(*fcd) ? int32_t(scd.stack.size()) : -1;
    if (scd.dims.empty()) {
        report("GetNumberOfPoints\n\nDimension 1 is not defined");
        return -1;
    }
    // A stored count above 2147483647 turns negative in this conversion and is refused below.
    int32_t count = int32_t(scd.dims[0].count);
    if (count < 0) {
        report("GetNumberOfPoints\n\nInvalid number of points %ld in header", long(count));
        return -1;
    }
    return count;
}

int32_t QufFile::GetSampleRate(float* rate) {
    FCD* fcd = clsDoChecks("GetSampleRate", true, false);
    if (!fcd || rate == nullptr)
        return 0;
    const SCD& scd = *fcd->scd;
    if (scd.dims.empty() && scd.channelClass != kClassRainflow) {
        report("GetSampleRate\n\nDimension 1 is not defined");
        return 0;
    }
    // Rainflow channels have no time axis to take a rate from and answer 1. An interval of 0 does
    // too, which also avoids dividing by it.
    float interval = scd.dims.empty() ? 0.0f : scd.dims[0].interval;
    *rate = (scd.channelClass == kClassRainflow || interval == 0.0f) ? 1.0f : snappedRate(interval);
    return 1;
}

// Unlike most getters here, this one sets the output to 0 on failure whenever there is one to set.
int32_t QufFile::GetBaseTime(float* base) {
    FCD* fcd = clsDoChecks("GetBaseTime", true, false);
    if (!fcd) {
        if (base)
            *base = 0;
        return 0;
    }
    if (base == nullptr)
        return 0;
    if (fcd->scd->dims.empty() && fcd->scd->channelClass != kClassRainflow) {
        report("GetBaseTime\n\nDimension 1 is not defined");
        *base = 0;
        return 0;
    }
    *base = fcd->scd->channelClass == kClassRainflow ? 1.0f : fcd->scd->dims[0].base;
    return 1;
}

int32_t QufFile::GetAbsoluteMaxMin(float* maximum, float* minimum) {
    FCD* fcd = clsDoChecks("GetAbsoluteMaxMin", true, false);
    if (!fcd || maximum == nullptr || minimum == nullptr)
        return 0;
    SCD& scd = *fcd->scd;
    // The results are collected in locals, so neither output changes unless both values are good.
    float hi, lo;
    if (scd.channelClass == kClassRainflow) {
        if (!LoadRainflowStack(*fcd) || scd.stack.empty())
            return 0;
        hi = lo = scd.stack[0];
        for (float v : scd.stack) {
            hi = std::max(hi, v);
            lo = std::min(lo, v);
        }
    } else {
        // Without this flag the header's extremes were never filled in, so there is no answer and
        // no report.
        if (!(scd.header.flags & kHeaderRangeValid))
            return 0;
        hi = scd.header.maximum;
        lo = scd.header.minimum;
        if (lo > hi) {
            report("GetAbsoluteMaxMin\n\nInvalid max and min in header !\nMinimum > Maximum");
            return 0;
        }
        // The order check above lets a NaN through, because comparing with one is false; this
        // check catches it.
        if (isNonFinite(hi) || isNonFinite(lo)) {
            report("GetAbsoluteMaxMin\n\nEither max or min NAN or infinite");
            return 0;
        }
    }
    *maximum = hi;
    *minimum = lo;
    return 1;
}

int32_t QufFile::GetUserDefinedMaxMin(float* maximum, float* minimum) {
    FCD* fcd = clsDoChecks("clsGetUserDefinedMaxMin", true, false);
    if (!fcd || maximum == nullptr || minimum == nullptr)
        return 0;
    const SCD& scd = *fcd->scd;
    // The user's range is separate from the measured one and has its own flag. Rainflow channels
    // do not offer one.
    if (!(scd.header.flags & kHeaderUserRangeValid) || scd.channelClass == kClassRainflow)
        return 0;
    if (isNonFinite(scd.header.userMaximum) || isNonFinite(scd.header.userMinimum)) {
        report("GetUserDefinedMaxMin\n\nEither max or min NAN or infinite");
        return 0;
    }
    *maximum = scd.header.userMaximum;
    *minimum = scd.header.userMinimum;
    return 1;
}

int32_t QufFile::GetOffsetAndScale(float* scale, float* offset) {
    FCD* fcd = clsDoChecks("GetOffsetAndScale", true, false);
    if (!fcd || scale == nullptr || offset == nullptr)
        return 0;
    *scale = fcd->scd->header.scale;
    *offset = fcd->scd->header.offset;
    return 1;
}

// The answer is the number of bins, not of edges: an axis with 10 bins has 11 edges.
int32_t QufFile::GetBinsInDimension(int32_t number) {
    FCD* fcd = clsDoChecks("GetBinsInDimension", true, false);
    if (!fcd)
        return -1;
    const Dimension* dim = dimension(*fcd->scd, number);
    if (!dim) {
        report("GetBinsInDimension\n\nRequested dimension %ld out of valid dimension range "
               "1-%hu",
               long(number), fcd->scd->header.numDimensions);
        return -1;
    }
    return int32_t(dim->count);
}

// Returns the header's data type code as stored, not a number of bits; valueBytes() turns the same
// code into a size.
int32_t QufFile::GetChannelBits() {
    FCD* fcd = clsDoChecks("GetChannelBits", true, false);
    return fcd ? fcd->scd->header.dataType : -1;
}

// A stored run of 0 is answered as 1. The physical channel is not part of the list record fields
// read here but comes from a keyword, parsed as decimal, with -1 if the keyword cannot be read.
int32_t QufFile::GetCurrentRunAndPhysicalChannel(int32_t* run, int32_t* physical) {
    FCD* fcd = clsDoChecks("GetCurrentRunAndPhysicalChannel", false, false);
    if (!fcd || run == nullptr || physical == nullptr)
        return 0;
    *run = fcd->run() == 0 ? 1 : fcd->run();
    char text[51];
    if (GetKeyWord("DM_PhysicalChan", text, sizeof text))
        *physical = int32_t(std::strtol(text, nullptr, 10));
    else
        *physical = -1;
    return 1;
}

} // namespace quf
