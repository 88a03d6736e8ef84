// The data kinds besides time histories: peak-valley sequences and the three
// histogram kinds (1D, 2D and MD). All are read only.
#include "mdas_file.h"

#include "byte_layouts.h"
#include "file_slots.h"

#include <algorithm>
#include <map>

namespace mdas {

using byte_layouts::loadLittle16;
using byte_layouts::loadLittle32;
using byte_layouts::loadLittleFloat;
using framework::ChannelHeader;

namespace {

// The counts of a 1D or 2D file begin at this byte. The header before them takes 60 + 20 * n bytes
// for n channels, which is why readHistogramArrays refuses a header that would reach past it: 32
// channels need 700 bytes, 48 need 1020, 49 would not fit.
constexpr int32_t kHistogramStart = 1024;
// The descriptor table fills the file up to here: 32 descriptors of 14 bytes are 448 bytes, and
// the first histogram's counts follow at once.
constexpr int32_t kMdStart = 448;
constexpr int32_t kMdDescriptors = 32;
// The counts of an MD histogram at most (bins of up to three axes).
constexpr int64_t kMaxMdBins = int64_t(1) << 24;
// The count range of an unscaled channel: full scale less a margin.
constexpr float kCountRange = 32752.0f;

} // namespace

// The bins cover the range widened by 2.35625 % about its centre.
void iflist_type::histogramEdges(ChannelHeader& c, int32_t dimension, int32_t bins, float min,
                                 float max) {
    // Half of the widening goes to each side. For 0 to 100 in 32 bins the span is 102.35625, the
    // first edge -1.178125 and the last 101.178125. The sums stay in double, so each edge is
    // rounded to float once and no error builds up from bin to bin.
    double range = double(max) - double(min), span = range * 1.0235625;
    double width = span / double(bins);
    double first = double(min) - (span - range) * 0.5;
    // A histogram of n bins has n + 1 edges, numbered from 1; bin i lies between edges i and i +
    // 1, which is what GetBinPosition relies on.
    for (int32_t i = 1; i <= bins + 1; ++i)
        c.setBinEdge(dimension, i, float(double(i - 1) * width + first));
}

// ---- Peak-valley sequences ------------------------------------------------------------------

bool iflist_type::readWord(int64_t position, uint16_t& word) {
    // The end tested is that of the words, not of the file, so the trailer is never taken for
    // data. The open-ended search in getPeakValley stops only because this returns false.
    if (position < DataStart || position + 2 > PvDataEnd)
        return false;
    // Words are read through a window of the file, not one call each.
    constexpr int64_t kWindow = 8192;
    // The window belongs to the file, not to a channel: channels read in turn at distant positions
    // each cause it to be loaded again.
    if (WordCacheStart < 0 || position < WordCacheStart ||
        position + 2 > WordCacheStart + int64_t(WordCache.size())) {
        // Near the end the window is cut to the words that are left, so a full read is always
        // expected and a shorter one is a failure.
        WordCache.resize(size_t(std::min(kWindow, PvDataEnd - position)));
        if (framework::FileReadAt(FileSlot, WordCache.data(), int64_t(WordCache.size()),
                                  position) != int64_t(WordCache.size())) {
            // The buffer may be partly overwritten by now; without this the next call could take
            // its bytes for the old window.
            WordCacheStart = -1;
            return false;
        }
        WordCacheStart = position;
    }
    word = uint16_t(loadLittle16(&WordCache[size_t(position - WordCacheStart)]));
    return true;
}

// Finds where words and trailer lie, counts each channel's points by one pass over all the words,
// takes the ranges from the trailer and sets each channel's record to the start of the data.
// PvDataEnd, set here, is the bound every later readWord works within.
bool iflist_type::ReadPVHeader() {
    if (!readCalibration())
        return false;
    // The record count includes the six records of the trailer. With 106 records of 4 channels
    // there are 400 words, so 800 bytes of data and then a trailer of 48 bytes.
    int64_t words = std::max<int64_t>(RecordCount - 6, 0) * FileChannels;
    PvDataEnd = DataStart + 2 * words;
    int64_t trailer = 6 * 2 * int64_t(FileChannels);
    // This comes before the words are read into memory, so a record count far beyond the file ends
    // in a message and not in a huge buffer.
    if (framework::FileSize(FileSlot) < PvDataEnd + trailer) {
        failWith("The peak-valley file " + FileName + " is shorter than its ID file says");
        return false;
    }
    // Words name their channel by its number in the file.
    std::map<int32_t, ChannelHeader*> byNumber;
    for (int32_t l = 1; l <= NumChannels(); ++l) {
        ChannelHeader& h = channel(l);
        h.DataModeType = DM_TYPE_PEKVAL;
        h.DataMode = l;
        h.NumPoints = 0;
        byNumber[h.PhysicalChannel] = &h;
    }
    std::vector<unsigned char> data(size_t(2 * words));
    if (framework::FileReadAt(FileSlot, data.data(), int64_t(data.size()), DataStart) !=
        int64_t(data.size())) {
        failWith("The peak-valley data of " + FileName + " cannot be read");
        return false;
    }
    for (int64_t i = 0; i < words; ++i) {
        // The low five bits of a word are the channel number less one: 0x1F43 holds 3 and belongs
        // to channel 4. Words of a channel that was not kept find no entry and are passed over.
        auto found = byNumber.find((loadLittle16(&data[size_t(2 * i)]) & 31) + 1);
        if (found != byNumber.end())
            ++found->second->NumPoints;
    }
    std::vector<unsigned char> arrays(static_cast<size_t>(trailer));
    if (framework::FileReadAt(FileSlot, arrays.data(), trailer, PvDataEnd) != trailer) {
        failWith("The peak-valley trailer of " + FileName + " cannot be read");
        return false;
    }
    // The trailer is six rows of one 16-bit count per file channel. The first row gives the maxima
    // and the fourth the minima, hence the offset of three rows; the column is the channel's
    // number in the file, not its place among those kept.
    for (int32_t l = 1; l <= NumChannels(); ++l) {
        ChannelHeader& h = channel(l);
        size_t at = size_t(2 * (h.PhysicalChannel - 1));
        float maxCounts = loadLittle16(&arrays[at]);
        float minCounts = loadLittle16(&arrays[size_t(3 * 2 * FileChannels) + at]);
        h.UserMax = maxCounts * h.Scale + h.Offset;
        h.UserMin = minCounts * h.Scale + h.Offset;
        h.UserSet = false;
        h.SampleRate = 1.0f;
        MdasBlockRecord& r = *record(l);
        // The step spreads the index over the channel: 1000 points give a step of 62 and entries
        // for points 0, 62 and so on to 992. Below 32 points the step is 1, so 31 points have more
        // multiples than the 17 entries, and those who fill the index must check its size.
        r.PvStep = std::max(h.NumPoints / 16, 1);
        // Zero marks an entry not known yet. Entries fill in as reads and positionings pass their
        // points; only the first is known from the start.
        r.PvIndex.fill(0);
        r.PvIndex[0] = DataStart;
        r.PvPosition = DataStart;
    }
    return true;
}

// Searches on from PvPosition for the channel's next word, passing over those of other channels,
// and returns 0 at the last point or when no word can be read. The position and the point number
// move together, so reads in sequence need no positioning between them.
int32_t iflist_type::getPeakValley(double* value) {
    ChannelHeader& c = *CurrentChan;
    MdasBlockRecord* r = currentRecord();
    if (r == nullptr || c.CurrentPoint >= c.NumPoints)
        return 0;
    uint16_t word = 0;
    int64_t at = r->PvPosition;
    for (;; at += 2) {
        if (!readWord(at, word))
            return 0;
        if ((word & 31) + 1 == c.PhysicalChannel)
            break;
    }
    int32_t k = c.CurrentPoint / r->PvStep;
    if (c.CurrentPoint % r->PvStep == 0 && k < kPvIndexEntries)
        r->PvIndex[size_t(k)] = at;
    *value = double(word & 0xFFE0) * c.Scale + c.Offset;
    r->PvPosition = at + 2;
    ++c.CurrentPoint;
    return 1;
}

int32_t iflist_type::positionPeakValley(int32_t point) {
    ChannelHeader& c = *CurrentChan;
    MdasBlockRecord& r = *currentRecord();
    // The point just after the last is accepted as a position; a read from there returns 0.
    if (point > c.NumPoints)
        return 0;
    // Start from the nearest known position at or below the point.
    int32_t k = std::min(point / r.PvStep, kPvIndexEntries - 1);
    // Entries not filled yet are stepped over downwards. Entry 0 is the start of the data, so the
    // search always has somewhere to begin.
    while (k > 0 && r.PvIndex[size_t(k)] == 0)
        --k;
    int64_t at = r.PvIndex[size_t(k)];
    int32_t reached = k * r.PvStep;
    uint16_t word = 0;
    // Here reached is the number of the point that the channel's next word will be. With a step of
    // 20, point 50 starts from entry 2, if known, at point 40 and passes ten of the channel's
    // words. A failed read returns before PvPosition and CurrentPoint are changed, so the old
    // position still holds.
    while (reached < point) {
        if (!readWord(at, word))
            return 0;
        if ((word & 31) + 1 == c.PhysicalChannel) {
            int32_t entry = reached / r.PvStep;
            if (reached % r.PvStep == 0 && entry < kPvIndexEntries)
                r.PvIndex[size_t(entry)] = at;
            ++reached;
        }
        at += 2;
    }
    // This may be a word of another channel, since the loop stops right after the word of the
    // point before; getPeakValley searches on from here.
    r.PvPosition = at;
    c.CurrentPoint = point;
    return 1;
}

// ---- 1D and 2D histograms -------------------------------------------------------------------

// The header block and the per-channel arrays of a 1D or 2D file; each kept
// channel becomes a histogram of bins bins over its range.
bool iflist_type::readHistogramArrays(int32_t bins, int32_t points) {
    int32_t n = FileChannels;
    std::vector<unsigned char> head(size_t(60 + 20 * n));
    if (60 + 20 * n > kHistogramStart ||
        framework::FileReadAt(FileSlot, head.data(), int64_t(head.size()), 0) !=
            int64_t(head.size())) {
        failWith("The histogram header of " + FileName + " cannot be read");
        return false;
    }
    const unsigned char* arrays = &head[60];
    // The arrays are stored one after another, not channel by channel: zero counts, calibration
    // counts, calibration values, minima, maxima. With 4 channels they begin at bytes 60, 68, 76,
    // 92 and 108. This must run before removeUncalibrated, while channel c is still number c of
    // the file.
    for (int32_t c = 1; c <= n; ++c) {
        Calibration& cal = Calibrations[size_t(c - 1)];
        cal.ZeroCounts = loadLittle16(&arrays[2 * (c - 1)]);
        cal.CalCounts = loadLittle16(&arrays[2 * n + 2 * (c - 1)]);
        cal.CalValue = loadLittleFloat(&arrays[4 * n + 4 * (c - 1)]);
        channel(c).AbsMin = loadLittleFloat(&arrays[8 * n + 4 * (c - 1)]);
        channel(c).AbsMax = loadLittleFloat(&arrays[12 * n + 4 * (c - 1)]);
    }
    int16_t firstBins = loadLittle16(&head[10]);
    DataStart = kHistogramStart;
    removeUncalibrated();
    for (int32_t c = 1; c <= NumChannels(); ++c) {
        ChannelHeader& h = channel(c);
        h.ChannelType = DM_CHANNEL_HISTOGRAM;
        h.BinsInDimension[0] = bins == 256 ? firstBins : bins;
        h.NumPoints = points;
        h.DataModeType = DM_TYPE_TIMLEV;
        // The measured quantity moves from the second axis to the first, as counts now take the
        // second. Each copy must come before its source is overwritten.
        h.Labels[0] = h.Labels[1];
        h.Labels[1] = "Counts";
        h.Units[0] = h.Units[1];
        h.Units[1].clear();
        h.DataMode = 1;
        if (Scaled) {
            histogramEdges(h, 1, bins, h.UserMin, h.UserMax);
        } else {
            // The edges below need the channel's scale and offset. With a scale of 0.01 and no
            // offset the range becomes -327.52 to 327.52 before it is widened.
            if (!computeScale(h))
                return false;
            float min = -kCountRange * h.Scale + h.Offset;
            histogramEdges(h, 1, bins, min, min + h.Scale * kCountRange * 2);
        }
    }
    return true;
}

bool iflist_type::Read1DHeader() {
    if (!readHistogramArrays(256, 256))
        return false;
    // Each channel has 256 counts of 4 bytes, placed by its number in the file, so the blocks of
    // channels left out are skipped: channel 3 begins at 1024 + 2 * 1024 = 3072.
    for (int32_t c = 1; c <= NumChannels(); ++c)
        channel(c).DataPosition = kHistogramStart + int64_t(channel(c).PhysicalChannel - 1) * 1024;
    // All channels share this one record and buffer. GetNextBinValue passes the channel number as
    // the block number, which tells loadBlock whose counts are wanted.
    MdasBlockRecord& r = *record(1);
    r.ScansPerBlock = 256;
    r.BytesPerScan = int16_t(2 * NumChannels());
    r.BlockBytes = 1024;
    r.Buffer.assign(1024, 0);
    return true;
}

bool iflist_type::Read2DHeader() {
    if (!readHistogramArrays(32, 1024))
        return false;
    // Channels pair up; an odd one out is dropped.
    int32_t pairs = NumChannels() / 2;
    std::vector<std::unique_ptr<ChannelHeader>> paired;
    for (int32_t j = 1; j <= pairs; ++j) {
        // The first channel of a pair is moved out and becomes the histogram; the second stays in
        // Channels, which keeps it alive while its label, unit and edges are copied.
        std::unique_ptr<ChannelHeader> h = std::move(Channels[size_t(2 * j - 2)]);
        const ChannelHeader& second = *Channels[size_t(2 * j - 1)];
        h->NumDims = 3;
        h->BinsInDimension[0] = h->BinsInDimension[1] = 32;
        // The second channel's label is at index 0, because readHistogramArrays has already moved
        // it there.
        h->Labels[1] = second.Labels[0];
        h->Labels[2] = "Counts";
        h->Units[1] = second.Units[0];
        h->Units[2].clear();
        for (int32_t i = 1; i <= 33; ++i)
            h->setBinEdge(2, i, second.binEdge(1, i));
        h->DataPosition = kHistogramStart + int64_t(j - 1) * 4096;
        paired.push_back(std::move(h));
    }
    Channels = std::move(paired);
    // The assignment above destroyed the channels that were not moved, and CurrentChan may have
    // pointed to one of them. It is cleared before a channel is chosen anew.
    CurrentChannel = 0;
    CurrentChan = nullptr;
    if (pairs > 0)
        SetCurrentLogicalChannel(1);
    MdasBlockRecord& r = *record(1);
    r.ScansPerBlock = 1024;
    r.BlockBytes = 4096;
    r.Buffer.assign(4096, 0);
    return true;
}

// ---- MD histograms --------------------------------------------------------------------------

bool iflist_type::ReadMDHeader() {
    int32_t n = NumChannels();
    std::vector<unsigned char> table(static_cast<size_t>(kMdStart));
    if (framework::FileReadAt(FileSlot, table.data(), kMdStart, 0) != kMdStart) {
        failWith("The descriptors of " + FileName + " cannot be read");
        return false;
    }
    DataStart = kMdStart;
    int64_t next = kMdStart;
    std::vector<std::unique_ptr<ChannelHeader>> built;
    std::vector<std::unique_ptr<framework::FormatRecord>> records;
    for (int32_t d = 0; d < kMdDescriptors; ++d) {
        const unsigned char* words = &table[size_t(14 * d)];
        int32_t k = loadLittle16(words);
        // An empty descriptor is skipped and takes no number, so channels, data modes and records
        // stay numbered without gaps.
        if (k <= 0)
            continue;
        if (k > 3) {
            failWith("An MD descriptor of " + FileName + " has " + std::to_string(k) + " axes");
            return false;
        }
        int32_t number = int32_t(built.size()) + 1;
        auto h = std::make_unique<ChannelHeader>();
        h->ChanName = "MD_" + std::to_string(number);
        h->DataPosition = next;
        h->NumDims = k + 1;
        h->ChannelType = DM_CHANNEL_HISTOGRAM;
        h->DataModeType = DM_TYPE_TIMLEV;
        h->DataMode = number;
        h->PhysicalChannel = number;
        h->Labels = {};
        h->Units = {};
        h->Labels[size_t(k)] = "Counts";
        int64_t points = 1;
        for (int32_t axis = 1; axis <= k; ++axis) {
            // A descriptor is the axis count and then a channel and a bin count for each axis, 16
            // bits each: bytes 2 and 4 for the first axis, 6 and 8 for the second, 10 and 12 for
            // the third.
            int32_t idChannel = loadLittle16(words + 4 * axis - 2);
            int32_t bins = loadLittle16(words + 4 * axis);
            // The channel an axis counts must be one of the ID file.
            if (idChannel < 1 || idChannel > n || bins < 1 || bins >= framework::kMaxBinEdges - 1) {
                failWith("An MD descriptor of " + FileName + " names channel " +
                         std::to_string(idChannel) + " with " + std::to_string(bins) + " bins");
                return false;
            }
            const ChannelHeader& source = channel(idChannel);
            h->BinsInDimension[size_t(axis - 1)] = bins;
            h->Labels[size_t(axis - 1)] = framework::cutText(source.Labels[1], 40);
            h->Units[size_t(axis - 1)] = framework::cutText(source.Units[1], 40);
            histogramEdges(*h, axis, bins, source.UserMin, source.UserMax);
            points *= bins;
        }
        // Three 16-bit bin counts multiply without overflow in 64 bits; the limit then lets the
        // product fit the 32-bit NumPoints.
        if (points > kMaxMdBins) {
            failWith("An MD histogram of " + FileName + " is too large");
            return false;
        }
        h->NumPoints = int32_t(points);
        // The histograms follow each other without gaps, so each position depends on the sizes
        // before it: 32 by 32 bins at 448 put the next at 4544.
        next += points * 4;
        auto r = std::make_unique<MdasBlockRecord>();
        r->ScansPerBlock = 1024;
        r->BytesPerScan = 1;
        r->BlockBytes = 4096;
        r->DataPosition = h->DataPosition;
        r->Buffer.assign(4096, 0);
        built.push_back(std::move(h));
        records.push_back(std::move(r));
    }
    // The ID channels only served to describe the axes.
    Channels = std::move(built);
    FormatRecords = std::move(records);
    CurrentChannel = 0;
    CurrentChan = nullptr;
    CurrentFormatRecord = FormatRecords.empty() ? nullptr : FormatRecords[0].get();
    if (NumChannels() > 0)
        SetCurrentLogicalChannel(1);
    return true;
}

// ---- Bins -------------------------------------------------------------------------------------

int32_t iflist_type::GetBinPosition(int32_t bin, int32_t dimension, int32_t which,
                                    float* position) {
    // Bins and dimensions count from 1, as GetNextBinValue returns its indices. A which of 0 gives
    // the lower edge, 1 the middle and any other value the upper edge.
    const ChannelHeader& c = *CurrentChan;
    float lower = c.binEdge(dimension, bin), upper = c.binEdge(dimension, bin + 1);
    *position = which == 0 ? lower : which == 1 ? (lower + upper) * 0.5f : upper;
    return 1;
}

// Gives the next bin with a count above zero, starting at CurrentPoint, and its index along each
// axis. Empty bins are skipped, so a caller takes any bin not reported as empty. The result 0
// means either the end of the histogram or a failed read.
int32_t iflist_type::GetNextBinValue(float* value, int32_t* indices, int32_t n) {
    ChannelHeader& c = *CurrentChan;
    MdasBlockRecord* r = currentRecord();
    if (r == nullptr || (DataKind != k1D && DataKind != k2D && DataKind != kMD))
        return 0;
    int32_t count = 0, bin = 0;
    do {
        if (c.CurrentPoint >= c.NumPoints)
            return 0;
        bin = c.CurrentPoint;
        unsigned char bytes[4];
        if (DataKind == kMD) {
            if (framework::FileReadAt(FileSlot, bytes, 4, c.DataPosition + 4 * int64_t(bin)) != 4)
                return 0;
        } else {
            if (!loadBlock(*r, CurrentChannel, c.DataPosition) ||
                4 * (bin + 1) > int32_t(r->Buffer.size()))
                return 0;
            std::copy_n(&r->Buffer[size_t(4 * bin)], 4, bytes);
        }
        count = int32_t(loadLittle32(bytes));
        // The point moves on before the count is tested, so empty bins are left behind and the
        // next call starts after the bin returned.
        ++c.CurrentPoint;
    } while (count <= 0);
    *value = float(count);
    // An axis without bins counts as one, which keeps the divisions below from dividing by zero.
    int32_t b1 = std::max(c.bins(1), 1), b2 = std::max(c.bins(2), 1);
    int32_t at[3] = {bin, 0, 0};
    // The first axis varies fastest. With 32 bins on it, bin 70 is 2 * 32 + 6 and gives indices 7
    // and 3. On three axes of which the first two have 4 and 5 bins, bin 33 is 1 * 20 + 3 * 4 + 1
    // and gives 2, 4 and 2.
    if (c.NumDims == 3) {
        at[1] = bin / b1;
        at[0] = bin - at[1] * b1;
    } else if (c.NumDims == 4) {
        at[2] = bin / (b1 * b2);
        at[1] = bin / b1 - at[2] * b2;
        at[0] = bin - at[2] * b1 * b2 - at[1] * b1;
    }
    // The last dimension is the count itself and has no index; no more than n indices are written,
    // whatever the histogram has.
    for (int32_t i = 0; i < std::min(n, c.NumDims - 1); ++i)
        indices[i] = at[i] + 1;
    return 1;
}

} // namespace mdas
