/*
 * Delivers the raw bytes of one scan at a time from a group's data in one run. A caller positions
 * the reader, calls nextScan to advance and then sample to get pointers into the reader's buffer,
 * which the next load overwrites. RecordScanReader follows linked records of 256 scans and
 * remembers positions it has passed; BurstScanReader needs sortBursts first and then reads each
 * ring in chunks. In both, current_ is the scan number within the run, -1 before the first, and it
 * decides when new data is loaded.
 */
#include "scan_reader.h"

#include "numbers.h"

#include <algorithm>
#include <cstring>

namespace ovix {

namespace {

constexpr int64_t kScansPerRecord = 256;
// A compressed record is not looked for further than this past its start.
constexpr int64_t kLargestPosition = 16777216;
// A compressed record is at most 256 blocks of its group.
constexpr int kBlocksPerRecord = 256;
constexpr size_t kCompressedChunk = 65535;
// Burst rings are read in chunks of at most this many bytes (whole scans).
constexpr int64_t kBurstChunk = 20401;

} // namespace

// ---- Time history and peak-valley -----------------------------------------

RecordScanReader::RecordScanReader(const OvixFile& file, const Group& group, RunData& run)
    : ScanReader(file, group, run) {
    // For a plain group the buffer is exactly one record, because loadRecord reads buffer_.size()
    // bytes. A compressed group gets at least the full scan area, so its blocks can be gathered
    // before their total is known.
    size_t payload = size_t(kScansPerRecord) * size_t(group.scanLength);
    if (group.compressed)
        payload = std::max(payload, kCompressedScanArea);
    buffer_.assign(8 + payload, 0);
    // Spreads the 101 index entries over the run by rounding records / 100 up. With 250 records
    // the step is 3 records, or 768 scans, so entry 1 stands for scan 768. Entries other than the
    // first stay 0 until loadAndStep passes them.
    int64_t records = std::max<int64_t>(1, (run.records + 99) / 100);
    indexStep_ = records * kScansPerRecord;
    index_[0] = run.firstPosition;
    nextPosition_ = run.firstPosition;
}

// Follows the headers alone, without touching the buffer or current_. A record counts only if its
// first u32 equals the full record length, 8 bytes of header plus 256 scans; the second u32 is the
// position of the next, with 0 at the end. The source's offset is moved.
int32_t RecordScanReader::countRecords() const {
    int64_t length = 8 + kScansPerRecord * group_.scanLength;
    int64_t position = run_.firstPosition;
    int32_t count = 0;
    // A record count is a u16; a longer chain is a loop.
    while (count < 65535) {
        if (!file_.seekPosition(position))
            break;
        uint8_t head[8];
        if (file_.source()->read(head, 8) != 8 || int64_t(readU32(head)) != length)
            break;
        ++count;
        // Positions are u32: files of the test-control program run past the
        // unit's 16 MiB, so only the end of the file ends the chain.
        int64_t next = readU32(head + 4);
        if (next == 0 || next > file_.source()->size() + file_.base())
            break;
        position = next;
    }
    return count;
}

bool RecordScanReader::loadRecord(int64_t position) {
    if (group_.compressed)
        return loadCompressedRecord(position);
    ByteSource* source = file_.source();
    if (!source || !file_.seekPosition(position - file_.limitsOffset())) {
        file_.report("GetRecord Failed - Seek " + std::to_string(position));
        return false;
    }
    // A plain record must be complete; a partial one is refused as a whole.
    if (source->read(buffer_.data(), buffer_.size()) != buffer_.size()) {
        file_.report("Data Hdr Read Failed - Seek " + std::to_string(position));
        return false;
    }
    nextPosition_ = readU32(buffer_.data() + 4);
    scansHeld_ = kScansPerRecord;
    return true;
}

// Gathers one record from a stream in which blocks of several groups are interleaved. A block is
// an id byte, a length byte and that many data bytes; a zero id is a single filler byte. The
// group's own blocks are joined behind the 8 header bytes, where sample expects the scans, and the
// others are stepped over.
bool RecordScanReader::loadCompressedRecord(int64_t position) {
    ByteSource* source = file_.source();
    // The compressed stream is addressed without the base.
    int64_t start = position - file_.limitsOffset();
    if (!source || !source->seek(start)) {
        file_.report("GetRecord Failed - Seek " + std::to_string(position));
        return false;
    }
    std::fill(buffer_.begin(), buffer_.end(), 0);
    std::vector<uint8_t> chunk(kCompressedChunk, 0);
    size_t area = 0;
    int blocks = 0;
    int64_t chunkStart = start;
    size_t got = source->read(chunk.data(), chunk.size());
    size_t at = 0;
    while (blocks < kBlocksPerRecord && chunkStart + int64_t(at) - start < kLargestPosition) {
        // A block is used only when it lies wholly in the chunk. At 65530 with length 10 it would
        // end at 65542, past the 65535 bytes, so the chunk is read again from the block's own
        // start. A block has at most 257 bytes, so it then fits unless the data ends.
        bool fits = at < got && (chunk[at] == 0 || (at + 1 < got && at + 2 + chunk[at + 1] <= got));
        if (!fits) {
            if (got < chunk.size())
                break; // the end of the data
            chunkStart += int64_t(at);
            if (!source->seek(chunkStart))
                break;
            std::fill(chunk.begin(), chunk.end(), 0);
            got = source->read(chunk.data(), chunk.size());
            at = 0;
            continue;
        }
        uint8_t id = chunk[at];
        if (id == 0) {
            ++at;
            continue;
        }
        size_t length = chunk[at + 1];
        if (id == group_.id) {
            // Tested before the copy, since the buffer is only guaranteed to hold this much scan
            // data.
            if (area + length > kCompressedScanArea) {
                file_.report("compressed record of data group " + std::to_string(group_.number) +
                             " longer than " + std::to_string(kCompressedScanArea) + " bytes");
                return false;
            }
            std::memcpy(buffer_.data() + 8 + area, chunk.data() + at + 2, length);
            area += length;
            ++blocks;
        }
        at += 2 + length;
    }
    // The next record starts right behind the last block taken. The limits offset is added back
    // because the next load subtracts it again.
    nextPosition_ = chunkStart + int64_t(at) + file_.limitsOffset();
    // The scans past the bytes found are not in the file (the last record
    // of a run is short); they are refused, not read as zeros.
    scansHeld_ = group_.scanLength > 0 ? int64_t(area) / group_.scanLength : 0;
    // No block of the group before the data ends: the run holds no more
    // records (its header may claim thousands), and none is made of zeros.
    return blocks > 0;
}

// Loads the record that starts at scan current_, which must be a multiple of 256. Until the load,
// nextPosition_ is the position of this record, so it is put in the index first; afterwards it is
// that of the following one.
bool RecordScanReader::loadAndStep() {
    if (current_ >= missingFrom_) {
        forgetRecord();
        return false;
    }
    if (current_ % indexStep_ == 0 && current_ / indexStep_ < kIndexEntries)
        index_[size_t(current_ / indexStep_)] = nextPosition_;
    if (!loadRecord(nextPosition_)) {
        file_.report("SetupRecord Failed 2 - Seek " + std::to_string(nextPosition_));
        // The file ends before this record: it and every later one are
        // refused at once from now on, not looked for again point by point.
        missingFrom_ = current_;
        forgetRecord();
        return false;
    }
    return true;
}

void RecordScanReader::forgetRecord() {
    // The buffer holds no scan any more: reads start again from the first record.
    current_ = -1;
    nextPosition_ = run_.firstPosition;
}

// Within a record only the number moves. A short compressed record is not noticed here: sample
// returns null for the scans it lacks.
bool RecordScanReader::nextScan() {
    ++current_;
    if (current_ % kScansPerRecord == 0)
        return loadAndStep();
    return true;
}

bool RecordScanReader::positionToScan(int64_t scan) {
    if (scan <= 0) {
        current_ = -1;
        nextPosition_ = run_.firstPosition;
        return true;
    }
    if (scan == current_)
        return true;
    if (scan >= missingFrom_)
        return false;
    // Seeking stops one scan short, so that the following nextScan lands on scan.
    int64_t target = scan - 1;
    int64_t k = std::min<int64_t>(target / indexStep_, kIndexEntries - 1);
    // Entries not yet visited are 0, so the search falls back to the nearest known one; entry 0 is
    // set by the constructor and ends it.
    while (k > 0 && index_[size_t(k)] == 0)
        --k;
    // The index is used for a backward seek, or when its entry lies ahead of the current scan.
    // Otherwise walking on from here is shorter. With current_ at -1 the test holds even for entry
    // 0, so a first record is loaded.
    if (target < current_ || target - k * indexStep_ < target - current_) {
        current_ = k * indexStep_ - 1;
        nextPosition_ = index_[size_t(k)];
        if (!nextScan()) {
            file_.report("SetupNextScanFailed set");
            return false;
        }
    }
    // Each record must still be loaded, because its position is known only from the one before.
    // With target 1999 and current_ 1540, this moves to 1792 and stops, as 2048 is past the
    // target; the loop below then counts up to 1999 in the same record.
    while (current_ + kScansPerRecord < target) {
        // Whole records are passed over without visiting their scans.
        current_ = (current_ / kScansPerRecord) * kScansPerRecord + kScansPerRecord;
        if (!loadAndStep()) {
            file_.report("SetupNextRecordFailed " + std::to_string(nextPosition_));
            return false;
        }
    }
    while (current_ < target) {
        if (!nextScan()) {
            file_.report("SetupNextScanFailed");
            return false;
        }
    }
    return true;
}

const uint8_t* RecordScanReader::sample(int32_t offset, int32_t width) const {
    if (current_ < 0 || current_ % kScansPerRecord >= scansHeld_ || offset < 0 ||
        offset + width > group_.scanLength)
        return nullptr;
    // Scan 300 with 12-byte scans is number 44 of its record, so offset 2 lies at 8 + 44 * 12 + 2
    // = 538.
    size_t at = 8 + size_t(current_ % kScansPerRecord) * size_t(group_.scanLength) + size_t(offset);
    return at + size_t(width) <= buffer_.size() ? buffer_.data() + at : nullptr;
}

// ---- Bursts ------------------------------------------------------------------

BurstScanReader::BurstScanReader(const OvixFile& file, const Group& group, RunData& run)
    : ScanReader(file, group, run) {
    // The chunk is cut to whole scans, so that no scan straddles two chunks: 12-byte scans give
    // 1700 of them, or 20400 bytes.
    ringLength_ = int64_t(group.scansPerBurst) * group.scanLength;
    int64_t scansPerChunk = group.scanLength > 0 ? kBurstChunk / group.scanLength : 0;
    chunk_.assign(size_t(std::max<int64_t>(1, scansPerChunk * group.scanLength)), 0);
}

// A burst header has 16 bytes: the next position at 4, a 6-byte trigger counter at 8 and the write
// index at 14. The hop limit ends a chain of skipped headers that loops.
bool BurstScanReader::readHeaders(int64_t position, BurstHeader& header) {
    // Headers marked -1 are skipped; the ring read is that of the record used.
    for (int hops = 0; hops < 65536; ++hops) {
        ByteSource* source = file_.source();
        if (!source || !file_.seekPosition(position - file_.limitsOffset())) {
            file_.report("GetRecord Failed - Seek " + std::to_string(position));
            return false;
        }
        uint8_t head[16];
        size_t got = source->read(head, 16);
        if (got != 16) {
            file_.report("Data Hdr Read Failed " + std::to_string(position) + " BytesRead " +
                         std::to_string(got));
            return false;
        }
        header.nextPosition = readU32(head + 4);
        // Has the limits offset taken off but not the base, which seekPosition subtracts later.
        header.dataStart = position - file_.limitsOffset() + 16;
        if (readU32(head + 8) != 0xFFFFFFFFu) {
            header.triggerCounter = 0;
            for (int i = 5; i >= 0; --i)
                header.triggerCounter = (header.triggerCounter << 8) | head[8 + i];
            header.writeIndex = readU16(head + 14);
            return true;
        }
        if (header.nextPosition == 0)
            break;
        position = header.nextPosition;
    }
    file_.report("Data Hdr Read Failed 2 " + std::to_string(position));
    return false;
}

bool BurstScanReader::sortBursts() {
    run_.bursts.clear();
    double rate = file_.sampleRateReal(1);
    if (rate <= 0) {
        file_.report("Corrupt Data File: no sample rate");
        return false;
    }
    int64_t position = run_.firstPosition;
    // The record count bounds the walk, so a chain that loops still ends.
    while (int32_t(run_.bursts.size()) < run_.records) {
        BurstHeader header;
        if (!readHeaders(position, header)) {
            file_.report("Corrupt Data File DmBu.DMSortBurstsByTime SetupRecord");
            return false;
        }
        // The counter runs at the base rate, while pre-trigger scans are rateDivisor ticks apart.
        // At 1000 Hz, a counter of 5000 with 100 such scans and divisor 10 gives (5000 - 1000) /
        // 1000 = 4 seconds.
        double counter = double(header.triggerCounter);
        double span = double(group_.preTriggerScans) * double(group_.rateDivisor);
        // Undoes the arithmetic of readHeaders to store the position of the header actually used,
        // so loadBurst does not walk the skipped ones again.
        BurstEntry entry{(counter - span) / rate, header.dataStart - 16 + file_.limitsOffset()};
        // Equal times keep file order.
        auto later =
            std::upper_bound(run_.bursts.begin(), run_.bursts.end(), entry.startTime,
                             [](double t, const BurstEntry& e) { return t < e.startTime; });
        run_.bursts.insert(later, entry);
        if (header.nextPosition == 0)
            break;
        position = header.nextPosition;
    }
    return true;
}

bool BurstScanReader::fillChunk() {
    // end_ is the ring's last byte, inclusive. Once reading has passed it, the next chunk starts
    // at the ring's first byte; a chunk is shortened so as not to cross that end.
    if (end_ < readPosition_)
        readPosition_ = dataStart_;
    chunkLength_ = std::min<int64_t>(end_ - readPosition_ + 1, int64_t(chunk_.size()));
    ByteSource* source = file_.source();
    if (!source || !file_.seekPosition(readPosition_)) {
        file_.report("CmpBuf_read - Seek " + std::to_string(readPosition_));
        return false;
    }
    if (source->read(chunk_.data(), size_t(chunkLength_)) != size_t(chunkLength_)) {
        file_.report("CmpBuf_read - data failed " + std::to_string(readPosition_));
        return false;
    }
    readPosition_ += chunkLength_;
    return true;
}

bool BurstScanReader::loadBurst(size_t k) {
    int64_t length = group_.scansPerBurst;
    if (length == 0 || group_.scanLength == 0) {
        file_.report("1 BurstPoint=0");
        return false;
    }
    // Also refuses every burst when sortBursts has not filled the list.
    if (k >= run_.bursts.size())
        return false;
    BurstHeader header;
    if (!readHeaders(run_.bursts[k].position, header))
        return false;
    // The 1-based ring scan to read first. For a ring of 1000 with 100 pre-trigger scans, a write
    // index of 300 gives 601; 950 gives -49, which wraps to 951. Index 0 without pre-trigger scans
    // gives 1001 and is refused below.
    int64_t start = length - header.writeIndex + 1 - group_.preTriggerScans;
    if (start < 1)
        start += length;
    if (start < 1 || start > length) {
        file_.report("burst write index " + std::to_string(header.writeIndex) +
                     " outside its ring of " + std::to_string(length) + " scans");
        return false;
    }
    dataStart_ = header.dataStart;
    readPosition_ = (start - 1) * group_.scanLength + dataStart_;
    end_ = dataStart_ + ringLength_ - 1;
    // Must be reset for each burst, as it counts the bytes of this burst's earlier chunks.
    consumed_ = 0;
    if (!fillChunk()) {
        file_.report("CmpBuf_Read - failed");
        return false;
    }
    return true;
}

bool BurstScanReader::nextScan() {
    int64_t length = group_.scansPerBurst;
    if (length == 0)
        return false;
    ++current_;
    if (current_ % length == 0) {
        if (!loadBurst(size_t(current_ / length))) {
            file_.report("SetupRecord Failed 2 - Seek");
            return false;
        }
        return true;
    }
    // The scan's byte offset in the burst, made relative to the loaded chunk. One step can pass at
    // most one chunk end, so a single refill is enough; this is why positionToScan advances scan
    // by scan within a burst.
    int64_t at = (current_ % length) * group_.scanLength - consumed_;
    if (at >= chunkLength_) {
        consumed_ += chunkLength_;
        if (!fillChunk()) {
            file_.report("CmpBuf_Read - failed 2");
            return false;
        }
    }
    return true;
}

bool BurstScanReader::positionToScan(int64_t scan) {
    int64_t length = group_.scansPerBurst;
    if (length == 0) {
        file_.report("2 BurstPoint=0");
        return false;
    }
    if (scan <= 0) {
        current_ = -1;
        return true;
    }
    if (scan == current_)
        return true;
    int64_t target = scan - 1;
    // Bursts are reached through their time-ordered list, so a far or
    // backward seek loads the one burst it lands in.
    if (current_ < 0 || target < current_ || target / length != current_ / length) {
        // Set to just before the burst, so that nextScan sees a burst start and loads it. With
        // 1000 scans per burst, scan 2501 has target 2500: current_ becomes 1999, burst 2 is
        // loaded at scan 2000, and the loop below goes on to 2500.
        current_ = (target / length) * length - 1;
        if (!nextScan()) {
            file_.report("SetupNextRecordFailed-Scan# " + std::to_string(scan));
            return false;
        }
    }
    while (current_ < target) {
        if (!nextScan()) {
            file_.report("SetupNextScanFailed");
            return false;
        }
    }
    return true;
}

const uint8_t* BurstScanReader::sample(int32_t offset, int32_t width) const {
    if (current_ < 0 || group_.scansPerBurst == 0 || offset < 0 ||
        offset + width > group_.scanLength)
        return nullptr;
    int64_t at = (current_ % group_.scansPerBurst) * group_.scanLength - consumed_ + offset;
    // Only the loaded chunk can be read, so bytes before or behind it give null.
    if (at < 0 || at + width > chunkLength_)
        return nullptr;
    return chunk_.data() + at;
}

} // namespace ovix
