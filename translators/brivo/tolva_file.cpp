/*
 * Reads Tolva data files and keeps the channel state that the writing code also uses. Both ways of
 * opening end in openBody, which fixes the byte order from the header, creates the single channel,
 * reads the keywords and then sets the channel up as a histogram or a time history. Values then
 * pass through one buffer in the channel's TolvaBlockRecord: a time history loads one block at a
 * time, a histogram is loaded whole. CurrentPoint in the channel header is the shared cursor that
 * the sequential calls move on. When writing, NewChannel marks the header as pending and
 * CloseDataFile makes sure it and the keyword area reach the file.
 */
#include "tolva_file.h"

#include "byte_layouts.h"
#include "file_slots.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace brivo {

using byte_layouts::FloatFromFile;
using byte_layouts::FloatToFile;
using byte_layouts::Int16InFile;
using byte_layouts::loadLittle16;
using byte_layouts::storeLittle16;
using byte_layouts::storeLittle32;
using framework::ChannelHeader;

namespace {

// Where the texts of dimensions 1..3 lie in the header block.
struct DimensionTexts {
    // Byte offsets in the header. A units text has 28 characters kept in two pieces: the first 16
    // at unitsHead, the last 12 at unitsTail, directly after the 2-byte marker.
    int32_t marker, unitsTail, label, unitsHead;
};
constexpr DimensionTexts kTexts[3] = {
    {148, 150, 380, 448}, {134, 136, 356, 432}, {162, 164, 404, 464}};
constexpr int16_t kTextsPresent = -2;
// Values kept of a histogram at most: far beyond 128 x 128 bins written here.
constexpr int64_t kMaxHistogramValues = int64_t(1) << 24;

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}

std::string field(const unsigned char* bytes, size_t size) {
    return trimmed(std::string(reinterpret_cast<const char*>(bytes), size));
}

std::string upper(std::string text) {
    for (char& c : text)
        c = char(std::toupper((unsigned char)c));
    return text;
}

// Whole numbers in float fields, rounded halves to even; out-of-range or
// non-numbers give -1.
int32_t wholeNumber(float value) {
    // The upper limit stays below the int32_t maximum, so the cast cannot overflow. Callers treat
    // -1 as a bad header: 2.5 gives 2, 3.0e9 gives -1.
    if (!std::isfinite(value) || value < -1.0f || value > 2.0e9f)
        return -1;
    return int32_t(std::nearbyint(value));
}

// The extension of a file name, upper case.
std::string extensionOf(const std::string& name) {
    // Only the part after the last separator is searched, so a dot in a folder name is not taken
    // for an extension: "a.b/run" has none. At most three characters are kept.
    size_t separator = name.find_last_of(":\\/");
    std::string file = name.substr(separator == std::string::npos ? 0 : separator + 1);
    size_t dot = file.rfind('.');
    return dot == std::string::npos ? "" : upper(file.substr(dot + 1, 3));
}

} // namespace

// ---- Probe, open, close ---------------------------------------------------------------------

int32_t iflist_type::IsThisFileThisType(const std::string& name) {
    int32_t slot = framework::FileOpenRead(name);
    if (slot < 0)
        return 0;
    unsigned char words[6] = {};
    bool ours =
        framework::FileSize(slot) >= 1024 && framework::FileReadAt(slot, words, 6, 128) == 6;
    framework::FileClose(slot);
    if (!ours)
        return 0;
    // The bytes are compared singly because the byte order is not known yet: a 1 is stored as 1,0
    // on a PC and as 0,1 on a big-endian machine.
    bool little = words[0] == 1 && words[1] == 0 && words[4] == 0 && words[5] == 0;
    bool big = words[0] == 0 && words[1] == 1 && words[4] == 0 && words[5] == 0;
    return little || big ? 1 : 0;
}

iflist_type::~iflist_type() = default;

// Keeps the text for failure() as well as handing it to the base class.
void iflist_type::failWith(const std::string& text) {
    failure_ = text;
    fail(text);
}

int32_t iflist_type::OpenDataFile(KeloHandle caller, const std::string& name) {
    if (general_type::OpenDataFile(caller, name) == -1)
        return -1;
    return openBody(name);
}

int32_t iflist_type::openFile(const std::string& name) {
    return takeFileForReading(name) ? openBody(name) : -1;
}

int32_t iflist_type::createFile(const std::string& name) {
    return takeFileForWriting(name) ? 1 : -1;
}

float iflist_type::fileFloat(const unsigned char* bytes) const {
    return FloatFromFile(int16_t(ByteLayout), bytes);
}

// FloatToFile already arranges the bytes for the layout as a little-endian word, so storeLittle32
// is right for each layout.
void iflist_type::storeFloat(unsigned char* bytes, float value) const {
    storeLittle32(bytes, FloatToFile(int16_t(ByteLayout), value));
}

// Expects FileSlot to be open already. Returns 1, or -1 after failWith has recorded the reason.
int32_t iflist_type::openBody(const std::string& name) {
    Writing = false;
    Header.assign(kBlockBytes, 0);
    if (framework::FileReadAt(FileSlot, Header.data(), kBlockBytes, 0) != kBlockBytes) {
        failWith("The Tolva file " + name + " has no whole header block");
        return -1;
    }
    // Must come before the first fileFloat, which decodes by ByteLayout. A big-endian 1 loads here
    // as 256 and so selects the UNIX layout.
    ByteLayout = loadLittle16(&Header[128]) == 1 ? byte_layouts::kDos : byte_layouts::kUnix;
    AssignKeyWordGeneral("DFT", ByteLayout == byte_layouts::kDos ? "Tolva Data File (DOS)"
                                                                 : "Tolva Data File (UNIX)");
    FormatRecords.clear();
    int32_t values = wholeNumber(fileFloat(&Header[0]));
    Bins1 = wholeNumber(fileFloat(&Header[48]));
    FirstEdge1 = fileFloat(&Header[8]);
    FirstEdge2 = fileFloat(&Header[52]);
    Width1 = fileFloat(&Header[12]);
    Width2 = fileFloat(&Header[56]);
    // The values must lie in the file (a last block may be short).
    int64_t held = (framework::FileSize(FileSlot) - kBlockBytes) / 4;
    // One block of slack is allowed: a file of 1024 bytes holds 128 values, and a count of up to
    // 256 passes. A count that wholeNumber turned into -1 fails here. The histogram limits keep
    // the whole-histogram buffer bounded and make Rows at least 1.
    if (values < 0 || Bins1 < 0 || values > held + kValuesPerBlock ||
        (Bins1 > 0 && (values > kMaxHistogramValues || Bins1 > values))) {
        failWith("The header of the Tolva file " + name + " gives " + std::to_string(values) +
                 " values but the file does not hold them");
        return -1;
    }
    // NewChannel resets the channel to its defaults and replaces its record, so it has to run
    // before the keywords and header fields are stored and before record() is taken.
    NewChannel(1);
    SetCurrentLogicalChannel(1);
    Writing = false;
    HeaderPending = false;
    ChannelHeader& c = *CurrentChan;
    int32_t keywordBlocks = wholeNumber(fileFloat(&Header[64]));
    // Keywords come before the channel type is settled, because a histogram-type keyword may set
    // DataModeType, and the test for the default below must see that.
    if (keywordBlocks > 1 && !readKeywords(values, keywordBlocks))
        return -1;
    TolvaBlockRecord& r = *record();
    if (Bins1 > 0) {
        c.ChannelType = DM_CHANNEL_HISTOGRAM;
        if (c.DataModeType == DM_TYPE_TIMHIS)
            c.DataModeType = "HIST";
        // A remainder is dropped: 1000 values with 128 bins give 7 rows, and 896 values are used.
        // One row means a one-dimensional histogram, for which NumDims is 2.
        Rows = values / Bins1;
        c.NumDims = Rows == 1 ? 2 : 3;
        c.BinsInDimension[0] = Bins1;
        c.BinsInDimension[1] = Rows;
        // n bins have n + 1 edges, all worked out from the first edge and the width: with first
        // edge 10 and width 0.5, edge 3 is 11.
        for (int32_t i = 1; i <= std::min(Bins1 + 1, framework::kMaxBinEdges); ++i)
            c.setBinEdge(1, i, float(i - 1) * Width1 + FirstEdge1);
        for (int32_t i = 1; i <= std::min(Rows + 1, framework::kMaxBinEdges); ++i)
            c.setBinEdge(2, i, float(i - 1) * Width2 + FirstEdge2);
        int32_t total = Bins1 * Rows;
        r.ValuesPerBlock = 4096;
        // For a histogram the block is the whole set of bins, so PositionPointInChannel loads it
        // in a single read as block 0.
        r.BlockBytes = 4 * total;
        r.Buffer.assign(size_t(r.BlockBytes), 0);
        // The file extension decides here, whatever DataModeType the keywords left.
        if (extensionOf(name) == "CYH") {
            AssignKeyWord("DM_HistType", "RF_RangeMean");
            c.DataModeType = DM_TYPE_RANFLW;
        }
        c.NumPoints = total;
    } else {
        r.ValuesPerBlock = kValuesPerBlock;
        r.BlockBytes = kBlockBytes;
        r.Buffer.assign(kBlockBytes, 0);
        c.BaseTime = fileFloat(&Header[8]);
        c.NumDims = 2;
        c.ChannelType = DM_CHANNEL_SEQUENCE;
        c.NumPoints = values;
    }
    c.SampleRate = fileFloat(&Header[4]);
    for (int32_t d = 0; d < 3; ++d) {
        const DimensionTexts& t = kTexts[d];
        // The marker is a 16-bit integer in the file's byte order, so it is converted before the
        // comparison. Without it the dimension keeps its empty texts.
        if (Int16InFile(int16_t(ByteLayout), loadLittle16(&Header[size_t(t.marker)])) !=
            kTextsPresent)
            continue;
        std::string units =
            std::string(reinterpret_cast<const char*>(&Header[size_t(t.unitsHead)]), 16) +
            std::string(reinterpret_cast<const char*>(&Header[size_t(t.unitsTail)]), 12);
        // The text ends at the first zero byte, if there is one, and only then are trailing blanks
        // removed.
        c.Units[size_t(d)] = framework::cutText(trimmed(units.substr(0, units.find('\0'))), 40);
        c.Labels[size_t(d)] = field(&Header[size_t(t.label)], 24);
    }
    // Only zero or not zero matters, which is the same in both byte orders, so no conversion is
    // needed.
    if (loadLittle16(&Header[180]) != 0) {
        c.AbsMax = fileFloat(&Header[32]);
        c.AbsMin = fileFloat(&Header[36]);
        c.AbsKnown = true;
    }
    return 1;
}

// Walks the keyword groups, each a directory block followed by up to 48 records in 12 blocks.
// Returns false, with the failure recorded, when a directory or a record in use cannot be read
// whole.
bool iflist_type::readKeywords(int32_t values, int32_t keywordBlocks) {
    int32_t groups = (keywordBlocks - 1) / kBlocksPerGroup + 1;
    // Blocks count from 1, with the header as block 1 and the data from block 2. For 300 values
    // the data fill blocks 2 to 4 and the directory is block 5. With no values the result is 3,
    // the same place WriteFooter uses.
    int64_t block = (values - 1) / kValuesPerBlock + 3;
    int64_t size = framework::FileSize(FileSlot);
    for (int32_t g = 0; g < groups && block > 0; ++g) {
        int64_t at = (block - 1) * kBlockBytes;
        unsigned char directory[kBlockBytes];
        if (framework::FileReadAt(FileSlot, directory, kBlockBytes, at) != kBlockBytes) {
            failWith("The keyword area of " + FileName + " is cut short");
            return false;
        }
        int64_t next = int32_t(byte_layouts::loadLittle32(&directory[500]));
        int64_t record = at + kBlockBytes;
        for (int32_t k = 0; k < kEntriesPerGroup; ++k) {
            // A directory entry is an 8-byte name and a 16-bit number; zero marks it unused.
            // Unused entries have no record, so the record position advances only for used ones.
            if (loadLittle16(&directory[10 * k + 8]) == 0)
                continue;
            unsigned char bytes[kRecordBytes];
            if (record + kRecordBytes > size ||
                framework::FileReadAt(FileSlot, bytes, kRecordBytes, record) != kRecordBytes) {
                failWith("The keyword area of " + FileName + " is cut short");
                return false;
            }
            record += kRecordBytes;
            std::string name = field(bytes, 8);
            // Trailing blanks are already gone, so only blanks inside the name become underscores.
            std::replace(name.begin(), name.end(), ' ', '_');
            std::string value = field(bytes + 8, kRecordBytes - 8);
            if (name.empty())
                continue;
            // Names are stored in 8 characters, which cuts "DM_HistType" to "DM_HistT"; the full
            // name is restored here. The three rainflow kinds also set the data mode type.
            if (framework::equalsIgnoringCase(name, "DM_HistT")) {
                name = "DM_HistType";
                for (const char* kind : {"RF_RangeOnly", "RF_RangeMean", "RF_ToFrom"})
                    if (framework::equalsIgnoringCase(value, kind))
                        CurrentChan->DataModeType = DM_TYPE_RANFLW;
            }
            if (name == "KELOCHAN")
                CurrentChan->ChanName = framework::cutText(value, 255);
            AssignKeyWord(name, value);
        }
        // A next group must lie further on, so that a bad number cannot loop.
        if (next <= block)
            break;
        block = next;
    }
    return true;
}

// The order matters: the header must exist before CloseOutData completes it, and the base class's
// close comes after all writing. If the header cannot be written, the data and keywords are not
// attempted.
void iflist_type::CloseDataFile(int32_t flag) {
    if (Writing && NumChannels() >= 1) {
        // A file closed before any value still gets its header and keywords.
        SetCurrentLogicalChannel(1);
        if (HeaderPending && WriteHeader())
            HeaderPending = false;
        if (!HeaderPending)
            CloseOutData();
    }
    general_type::CloseDataFile(flag);
}

// ---- Channels -------------------------------------------------------------------------------

void iflist_type::NewChannel(int32_t n) {
    general_type::NewChannel(n);
    if (n < 1 || n > NumChannels() || !Channels[size_t(n - 1)])
        return;
    // FormatRecords runs parallel to Channels, with channel n at index n - 1. Replacing an entry
    // destroys the old record, so pointers from an earlier record() call become invalid.
    if (FormatRecords.size() < size_t(n))
        FormatRecords.resize(size_t(n));
    FormatRecords[size_t(n - 1)] = std::make_unique<TolvaBlockRecord>();
    ChannelHeader& c = channel(n);
    c.ChanName.clear();
    // record() finds the channel's block record through this number, so it must stay equal to n.
    c.DataMode = n;
    c.DataModeType = DM_TYPE_TIMHIS;
    c.Units = {};
    c.Labels = {};
    c.BinsInDimension = {};
    c.ChannelType = DM_CHANNEL_SEQUENCE;
    c.NumDims = 2;
    c.SampleRate = 1.0f;
    c.BaseTime = 0.0f;
    c.CurrentPoint = 0;
    c.NumPoints = 0;
    c.AbsMax = c.UserMax = 1.0f;
    c.AbsMin = c.UserMin = -1.0f;
    c.AbsKnown = c.UserSet = false;
    c.WorkBlock.clear();
    // A channel added after the header was written must not write it again
    // (that would start the data over).
    if (Writing && !HeaderWritten)
        HeaderPending = true;
}

int32_t iflist_type::AddLogicalChannel() {
    // A file holds one channel: a second one's values would land on the
    // first's, so it is refused and the file keeps the first whole.
    if (Writing && NumChannels() >= 1)
        return -1;
    return general_type::AddLogicalChannel();
}

// Returns nullptr if there is no current channel or no entry for it. The cast holds because
// NewChannel stores a TolvaBlockRecord in the slot.
TolvaBlockRecord* iflist_type::record() {
    int32_t n = CurrentChan ? CurrentChan->DataMode : 0;
    if (n < 1 || size_t(n) > FormatRecords.size())
        return nullptr;
    return static_cast<TolvaBlockRecord*>(FormatRecords[size_t(n - 1)].get());
}

bool iflist_type::isHistogram() const {
    return CurrentChan->ChannelType == DM_CHANNEL_HISTOGRAM ||
           CurrentChan->ChannelType == DM_CHANNEL_RAINFLOW;
}

// Files are written in one layout, the PC one, which the header names: a
// layout asked for here cannot change that.
int32_t iflist_type::PutChannelBits(int32_t code) {
    return 1;
}

// Zero bins are accepted here, but WriteHeader refuses a histogram whose bin counts are still
// below 1.
int32_t iflist_type::PutBinsInDimension(int32_t dimension, int32_t bins) {
    if (bins < 0 || bins > kMaxPutBins || dimension < 1 ||
        dimension > framework::kMaxBinnedDimensions)
        return 0;
    CurrentChan->BinsInDimension[size_t(dimension - 1)] = bins;
    return 1;
}

// Neighbouring bins share an edge, so an upper edge is stored only for the last bin: with 4 bins,
// the upper edge of bin 4 becomes edge 5. Other positions are ignored and still return 1, and the
// bin count must be set beforehand.
int32_t iflist_type::PutBinPosition(int32_t bin, int32_t dimension, int32_t which, float position) {
    ChannelHeader& c = *CurrentChan;
    if (which == 0)
        c.setBinEdge(dimension, bin, position);
    else if (which == 2 && bin == c.bins(dimension))
        c.setBinEdge(dimension, bin + 1, position);
    return 1;
}

int32_t iflist_type::GetBinPosition(int32_t bin, int32_t dimension, int32_t which,
                                    float* position) {
    const ChannelHeader& c = *CurrentChan;
    if (bin < 1 || bin > c.bins(dimension))
        return 0;
    // The middle is worked out from the two edges, as no centre is stored.
    float lower = c.binEdge(dimension, bin), upper = c.binEdge(dimension, bin + 1);
    *position = which == 0 ? lower : which == 1 ? (lower + upper) * 0.5f : upper;
    return 1;
}

// ---- Reading --------------------------------------------------------------------------------

int32_t iflist_type::PositionPointInChannel(int32_t point, int32_t mode) {
    TolvaBlockRecord* r = record();
    if (r == nullptr || r->Buffer.empty())
        return 0;
    if (Writing) {
        CurrentChan->CurrentPoint = point;
        return 1;
    }
    // Point 300 of a time history lies in block 2, which starts at byte 1536.
    int32_t block = isHistogram() ? 0 : point / kValuesPerBlock;
    if (r->LoadedBlock != block) {
        std::fill(r->Buffer.begin(), r->Buffer.end(), 0);
        int64_t at = kBlockBytes + int64_t(block) * r->BlockBytes;
        int64_t got = framework::FileReadAt(FileSlot, r->Buffer.data(), r->BlockBytes, at);
        // A time history's last block may be short, but a histogram must be complete. On failure
        // the buffer no longer holds the old block, so LoadedBlock becomes -1 and the next call
        // reads again.
        if (got <= 0 || (isHistogram() && got < r->BlockBytes)) {
            r->LoadedBlock = -1;
            return 0;
        }
        r->LoadedBlock = block;
        r->ValidBytes = got;
    }
    CurrentChan->CurrentPoint = point;
    return 1;
}

int32_t iflist_type::GetScaledValue(double* value) {
    ChannelHeader& c = *CurrentChan;
    int32_t point = c.CurrentPoint;
    // The cursor is left alone on failure and moves on by one only after a value was delivered.
    if (point >= c.NumPoints || !PositionPointInChannel(point, 0))
        return 0;
    const TolvaBlockRecord& r = *record();
    int64_t at = 4 * int64_t(isHistogram() ? point : point % kValuesPerBlock);
    // If the file holds 100 bytes of this block, the value at index 24 is the last one readable.
    if (at + 4 > r.ValidBytes)
        return 0; // the file ends before the point
    *value = fileFloat(&r.Buffer[size_t(at)]);
    c.CurrentPoint = point + 1;
    return 1;
}

// Reads the bin directly from the file, leaving both the buffer and the cursor as they are.
int32_t iflist_type::GetBinValue(float* value, const int32_t* indices, int32_t n) {
    const ChannelHeader& c = *CurrentChan;
    int32_t i1 = indices[0], i2 = n >= 2 && c.NumDims > 2 ? indices[1] : 1;
    if (!isHistogram() || i1 < 1 || i1 > Bins1 || i2 < 1 || i2 > std::max(Rows, 1))
        return 0;
    // The first dimension runs fastest: with 64 bins, indices 3 and 2 give value 66, at byte 776.
    int64_t b = int64_t(i2 - 1) * Bins1 + i1 - 1;
    unsigned char bytes[4];
    if (framework::FileReadAt(FileSlot, bytes, 4, kBlockBytes + 4 * b) != 4)
        return 0;
    *value = fileFloat(bytes);
    return 1;
}

// Delivers the next bin above zero from the cursor on, so repeated calls list the filled bins; 0
// means none is left.
int32_t iflist_type::GetNextBinValue(float* value, int32_t* indices, int32_t n) {
    ChannelHeader& c = *CurrentChan;
    TolvaBlockRecord* r = record();
    if (r == nullptr || !isHistogram() || Bins1 < 1)
        return 0;
    if (r->LoadedBlock != 0 && !PositionPointInChannel(c.CurrentPoint, 0))
        return 0;
    while (c.CurrentPoint < c.NumPoints) {
        int32_t point = c.CurrentPoint++;
        float v = fileFloat(&r->Buffer[size_t(4 * point)]);
        if (v > 0) {
            // Turns the point back into indices: with 64 bins, point 66 is bin 3 of row 2.
            int32_t i2 = point / Bins1 + 1;
            *value = v;
            indices[0] = point - (i2 - 1) * Bins1 + 1;
            if (n >= 2)
                indices[1] = i2;
            return 1;
        }
    }
    return 0;
}

} // namespace brivo
