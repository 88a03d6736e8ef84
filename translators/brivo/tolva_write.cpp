// Writing a Tolva file: the header at the first value, the data blocks as
// they fill, the keyword area at close.
#include "tolva_file.h"

#include "byte_layouts.h"
#include "file_slots.h"

#include <algorithm>
#include <cstring>

namespace brivo {

using byte_layouts::storeLittle16;
using byte_layouts::storeLittle32;
using framework::ChannelHeader;

namespace {

// The result has exactly width characters: longer text is cut, shorter text is filled with blanks.
std::string padded(std::string_view text, size_t width) {
    std::string out(text.substr(0, std::min(text.size(), width)));
    out.resize(width, ' ');
    return out;
}

// Does not check the size, so the text must fit in the block after at.
void putText(std::vector<unsigned char>& block, size_t at, const std::string& text) {
    std::memcpy(&block[at], text.data(), text.size());
}

// Blocks of the keyword area for k records: the directory blocks and the
// records, four to a block.
int32_t keywordBlocks(int32_t k) {
    // k must be at least 1. For 50 records there are 2 directory blocks and 13 record blocks, 15
    // in all.
    return ((k - 1) / kEntriesPerGroup + 1) + ((k - 1) / 4 + 1);
}

// For example, 300 rounded up to a multiple of 128 is 384.
int32_t roundedUp(int32_t n, int32_t to) {
    return (n + to - 1) / to * to;
}

} // namespace

// Leaves the file position just after the bytes written, which WriteFooter relies on for its
// padding.
bool iflist_type::writeAt(int64_t position, const void* bytes, int64_t count) {
    return framework::FileSeek(FileSlot, position) == position &&
           framework::FileWrite(FileSlot, bytes, count) == count;
}

// Used for time histories; a histogram never sets Dirty. The block goes out at its full 512 bytes,
// so samples not yet put are stored as they stand in the buffer, zero if the file had none.
bool iflist_type::flushBlock(TolvaBlockRecord& r) {
    if (!r.Dirty || r.LoadedBlock < 0)
        return true;
    r.Dirty = false;
    return writeAt(kBlockBytes + int64_t(r.LoadedBlock) * kBlockBytes, r.Buffer.data(),
                   kBlockBytes);
}

// Builds the header and prepares the buffer at the first value put, or at close if there was none.
// It sets Written and LoadedBlock back, so calling it again would start the data over. The point
// count and the keyword block count are provisional, and CloseOutData stores the final ones.
bool iflist_type::WriteHeader() {
    SetCurrentLogicalChannel(1);
    ChannelHeader& c = *CurrentChan;
    TolvaBlockRecord& r = *record();
    // Must precede each storeFloat, which encodes by ByteLayout.
    ByteLayout = byte_layouts::kDos;
    Header.assign(kBlockBytes, 0);
    // Marks the texts of dimensions 1 and 2 as present. The third marker stays 0, so openBody
    // skips that dimension.
    storeLittle16(&Header[148], -2);
    storeLittle16(&Header[134], -2);
    for (int32_t d = 0; d < 2; ++d) {
        std::string units = padded(c.Units[size_t(d)], 28);
        int32_t head = d == 0 ? 448 : 432, tail = d == 0 ? 150 : 136;
        putText(Header, size_t(head), units.substr(0, 16));
        putText(Header, size_t(tail), units.substr(16));
        putText(Header, d == 0 ? 380 : 356, padded(c.Labels[size_t(d)], 24));
    }
    storeLittle16(&Header[128], 1);
    // One is added for the KELOCHAN record, which WriteFooter puts in front of the channel's own
    // keywords.
    storeFloat(&Header[64], float(keywordBlocks(int32_t(c.Keywords.size()) + 1)));
    storeFloat(&Header[4], c.SampleRate);
    storeFloat(&Header[32], c.AbsMax);
    storeFloat(&Header[36], c.AbsMin);
    storeLittle16(&Header[180], 1);
    Written = 0;
    r.LoadedBlock = -1;
    if (!isHistogram()) {
        r.ValuesPerBlock = kValuesPerBlock;
        r.BlockBytes = kBlockBytes;
        r.Buffer.assign(kBlockBytes, 0);
        storeFloat(&Header[0], float(c.NumPoints));
        storeFloat(&Header[8], c.BaseTime);
    } else {
        // A one-dimensional histogram is handled as a single row, so the products with Rows hold
        // for both kinds.
        if (c.NumDims <= 2)
            c.BinsInDimension[1] = 1;
        Bins1 = c.bins(1);
        Rows = c.bins(2);
        // The header stays pending after this refusal, so a later put tries again once the bins
        // are given.
        if (Bins1 < 1 || Rows < 1)
            return false;
        FirstEdge1 = c.binEdge(1, 1);
        FirstEdge2 = c.binEdge(2, 1);
        // The file holds only a first edge and one width for each dimension, so uneven edges are
        // averaged: 0, 1, 4 give width 2 and are read back as 0, 2, 4.
        Width1 = (c.binEdge(1, Bins1 + 1) - FirstEdge1) / float(Bins1);
        Width2 = (c.binEdge(2, Rows + 1) - FirstEdge2) / float(Rows);
        int32_t total = Bins1 * Rows;
        // Whole blocks of bins: the keyword area starts on the next block.
        r.ValuesPerBlock = 4096;
        // 300 bins take 384 values, or 1536 bytes. The bins stay in this buffer until CloseOutData
        // writes them.
        r.BlockBytes = 4 * roundedUp(total, kValuesPerBlock);
        r.Buffer.assign(size_t(r.BlockBytes), 0);
        r.LoadedBlock = 0;
        storeFloat(&Header[48], float(Bins1));
        storeFloat(&Header[0], float(total));
        storeFloat(&Header[8], FirstEdge1);
        storeFloat(&Header[52], FirstEdge2);
        storeFloat(&Header[12], Width1);
        storeFloat(&Header[56], Width2);
    }
    HeaderWritten = true;
    return writeAt(0, Header.data(), kBlockBytes);
}

// Stores the value at the cursor and moves on by one. Histogram bins only go to memory, while time
// history values reach the file block by block.
int32_t iflist_type::PutScaledValue(double value) {
    // A file holds one channel: values of any other would land on its data.
    if (!Writing || CurrentChannel != 1)
        return 0;
    if (HeaderPending) {
        if (!WriteHeader())
            return 0;
        HeaderPending = false;
    }
    ChannelHeader& c = *CurrentChan;
    TolvaBlockRecord& r = *record();
    if (isHistogram()) {
        int32_t point = c.CurrentPoint;
        if (point < 0 || 4 * int64_t(point) >= r.BlockBytes)
            return 0;
        storeFloat(&r.Buffer[size_t(4 * point)], float(value));
        c.CurrentPoint = point + 1;
        Written = std::max(Written, c.CurrentPoint);
        return 1;
    }
    int32_t point = c.CurrentPoint;
    int32_t block = point / kValuesPerBlock;
    // Each block is written at its own place; a point back in a block
    // already written starts from what the file holds.
    if (r.LoadedBlock != block) {
        // The old block must be saved before the buffer is cleared, or its values would be lost.
        if (!flushBlock(r))
            return 0;
        std::fill(r.Buffer.begin(), r.Buffer.end(), 0);
        // The result is not checked: a block the file does not hold yet simply starts as zeros.
        framework::FileReadAt(FileSlot, r.Buffer.data(), kBlockBytes,
                              kBlockBytes + int64_t(block) * kBlockBytes);
        r.LoadedBlock = block;
    }
    storeFloat(&r.Buffer[size_t(4 * (point % kValuesPerBlock))], float(value));
    r.Dirty = true;
    c.CurrentPoint = point + 1;
    // Going back to rewrite earlier points does not lower the count.
    Written = std::max(Written, c.CurrentPoint);
    // A full block is written at once: point 127 completes block 0. It stays loaded but no longer
    // dirty, so point 128 just moves to the next block.
    if (point % kValuesPerBlock == kValuesPerBlock - 1 && !flushBlock(r))
        return 0;
    return 1;
}

int32_t iflist_type::PutBinValue(float value, const int32_t* indices, int32_t n) {
    if (!Writing || CurrentChannel != 1)
        return 0;
    if (HeaderPending) {
        if (!WriteHeader())
            return 0;
        HeaderPending = false;
    }
    ChannelHeader& c = *CurrentChan;
    if (!isHistogram())
        return 0;
    // A two-dimensional histogram given only one index gets row 0, which the range check refuses.
    int32_t i1 = indices[0], i2 = c.NumDims <= 2 ? 1 : n >= 2 ? indices[1] : 0;
    if (i1 < 1 || i1 > Bins1 || i2 < 1 || i2 > Rows)
        return 0;
    int32_t b = Bins1 * (i2 - 1) + i1 - 1;
    // The cursor stays on this bin, unlike in PutScaledValue, which moves past it.
    c.CurrentPoint = b;
    storeFloat(&record()->Buffer[size_t(4 * b)], value);
    Written = std::max(Written, Bins1 * Rows);
    return 1;
}

// Finishes the file in a fixed order: data, then the keyword area, whose place depends on
// NumPoints, then the header again with the final counts. Later steps run even when an earlier one
// failed, and the result tells whether all succeeded.
bool iflist_type::CloseOutData() {
    ChannelHeader& c = *CurrentChan;
    TolvaBlockRecord& r = *record();
    bool ok = true;
    if (isHistogram()) {
        ok = writeAt(kBlockBytes, r.Buffer.data(), r.BlockBytes);
        // The keyword area follows the bins.
        c.NumPoints = Bins1 * Rows;
    } else {
        // The points are those written: the keyword area follows the last
        // block of data.
        ok = flushBlock(r);
        c.NumPoints = Written;
        storeFloat(&Header[0], float(c.NumPoints));
    }
    // WriteFooter stands first so that a data failure does not skip it.
    ok = WriteFooter() && ok;
    storeFloat(&Header[64], float(keywordBlocks(int32_t(c.Keywords.size()) + 1)));
    return writeAt(0, Header.data(), kBlockBytes) && ok;
}

bool iflist_type::WriteFooter() {
    const ChannelHeader& c = *CurrentChan;
    std::vector<framework::KeywordEntry> keywords;
    keywords.push_back({"KELOCHAN", c.ChanName});
    for (const framework::KeywordEntry& e : c.Keywords.entries())
        keywords.push_back(e);
    int32_t total = int32_t(keywords.size());
    // Must match the formula in readKeywords, or the keywords would not be found. For 300 points
    // the directory is block 5, at byte 2048; an empty channel counts as one point, which leaves
    // block 2 free.
    int64_t block = int64_t(std::max(c.NumPoints, 1) - 1) / kValuesPerBlock + 3;
    int64_t at = (block - 1) * kBlockBytes;
    // Each pass writes one group: 50 keywords make a group of 48 and a group of 2.
    for (int32_t first = 0; first < total; first += kEntriesPerGroup) {
        int32_t count = std::min(kEntriesPerGroup, total - first);
        std::vector<unsigned char> directory(kBlockBytes, 0);
        for (int32_t k = 0; k < kEntriesPerGroup; ++k)
            putText(directory, size_t(10 * k), std::string(8, ' '));
        std::vector<unsigned char> records(size_t(count * kRecordBytes), ' ');
        for (int32_t k = 0; k < count; ++k) {
            const framework::KeywordEntry& e = keywords[size_t(first + k)];
            putText(directory, size_t(10 * k), padded(e.Name, 8));
            // The number starts at 1 and runs on through the groups, so the second group begins
            // with 49. It must not be 0, because readKeywords takes that as an unused entry.
            storeLittle16(&directory[size_t(10 * k + 8)], int16_t(first + k + 1));
            putText(records, size_t(k * kRecordBytes), padded(e.Name, 8));
            // Values are cut to 120 characters, names to 8.
            putText(records, size_t(k * kRecordBytes + 8), padded(e.Value, kRecordBytes - 8));
        }
        // Only a group with a successor gets a link. In the last one the field stays 0, which ends
        // the loop in readKeywords. A full group takes 13 blocks, one directory and twelve of
        // records.
        if (first + count < total)
            storeLittle32(&directory[500], uint32_t(block + kBlocksPerGroup));
        storeLittle16(&directory[504], -1);
        if (!writeAt(at, directory.data(), kBlockBytes) ||
            !writeAt(at + kBlockBytes, records.data(), int64_t(records.size())))
            return false;
        block += kBlocksPerGroup;
        at = (block - 1) * kBlockBytes;
    }
    // The last group ends on a whole block of records.
    int32_t padding = (4 - total % 4) % 4;
    std::vector<unsigned char> zeros(size_t(padding * kRecordBytes), 0);
    // No seek is needed, as the position is still right after the last records. With 50 keywords,
    // two empty records of 128 bytes complete the block.
    return padding == 0 || framework::FileWrite(FileSlot, zeros.data(), int64_t(zeros.size())) ==
                               int64_t(zeros.size());
}

} // namespace brivo
