// The values of one data record: where they lie for each layout (in the
// record, remote, frame-multiplexed, circular), and loading them window by
// window into the channel's buffer.
#include "quf_file.h"

#include <algorithm>

namespace quf {

// Where reading index j of a record lies. Values are stored in the record
// itself, in the PCM area (remote), interleaved in frames, or circularly.
struct QufFile::RecordLayout {
    uint32_t v = 0;     // bytes per value
    uint32_t count = 0; // values in the record, in reading order
    uint32_t ring = 0;  // circular records: slots; 0 = stored in order
    // Slot that holds reading index 0 of a circular record. The slots from here to the end of the
    // ring come first in reading order, then those from slot 0.
    uint32_t circularStart = 0;
    uint64_t base = 0; // file position of stored value 0
    bool frame = false;
    // Frames repeat every frameLength bytes, and this channel owns chunk bytes of each, starting
    // chunkOffset bytes into the frame. With base 100, chunk 4, chunkOffset 8 and frameLength 20,
    // the channel's bytes lie at 108 to 111, 128 to 131 and so on.
    uint32_t chunk = 0, chunkOffset = 0, frameLength = 0;

    // Reading index where a circular record wraps to its first slot.
    uint32_t wrap() const {
        // With 10 slots, circularStart 7 and count 10 the result is 3: indices 0 to 2 lie in slots
        // 7 to 9, and index 3 is in slot 0. A record that does not wrap gives count, so callers
        // can use the result as a limit without asking which kind they have.
        return ring && circularStart ? std::min(count, ring - circularStart) : count;
    }
};

// Decodes the descriptors that precede the values, in their stored order: burst information,
// remote descriptor, frame descriptor. The position moves past each one present, so the order of
// the blocks matters. Fills only the matching parts of the record; sa and pdi are the caller's to
// supply. recordLayout() depends on what is decoded here.
bool QufFile::readBurstInfoAndRemote(FCD& fcd, uint32_t offset, CurrentRecord& record,
                                     const char* routine) {
    uint16_t mode = fcd.scd->dataMode();
    uint64_t at = uint64_t(offset) + kDataValuesStart;
    if (isBurstMode(mode)) {
        uint8_t bytes[kBurstInfoBytes];
        size_t got = readAt(uint32_t(at), bytes, sizeof bytes) ? sizeof bytes : 0;
        if (got != sizeof bytes) {
            report("%s\n\nCould not read Pre Data burst information !\nRead %lu of %lu\nStart "
                   "of Data Record at %ld",
                   routine, 0ul, (unsigned long)kBurstInfoBytes, long(offset));
            return false;
        }
        record.burst = BurstInfo::decode(bytes);
        at += kBurstInfoBytes;
    }
    // Frame modes need the remote descriptor too, because recordLayout() takes the base of the
    // frames from it.
    if (isRemoteMode(mode) || isFrameMode(mode)) {
        uint8_t bytes[kRemoteBytes];
        if (!readAt(uint32_t(at), bytes, sizeof bytes)) {
            report("%s\n\nSeek or read of PCMCIA remote record failed !\nOffset to record "
                   "%ld\nStart of Data Record at %ld",
                   routine, long(at), long(offset));
            return false;
        }
        record.remote = RemoteDescriptor::decode(bytes);
        at += kRemoteBytes;
        if (isFrameMode(mode)) {
            uint8_t frame[kFrameBytes];
            if (!readAt(uint32_t(at), frame, sizeof frame)) {
                report("Frame Multiplexed failed in cls%s().", routine);
                return false;
            }
            record.frame = FrameDescriptor::decode(frame);
        }
    }
    return true;
}

// Works out the layout from descriptors already in the record, without reading the file, and
// rejects those that would lead readRecordValues() astray. After false the layout may be half
// filled and must not be used.
bool QufFile::recordLayout(FCD& fcd, uint32_t offset, const CurrentRecord& record,
                           RecordLayout& layout, const char* routine) {
    const SCD& scd = *fcd.scd;
    uint16_t mode = scd.dataMode();
    layout = RecordLayout{};
    layout.v = scd.valueBytes();
    layout.count = record.pdi.count;
    uint64_t length = record.sa.length;
    if (isFrameMode(mode)) {
        layout.frame = true;
        layout.base = record.remote.offset();
        layout.chunk = record.frame.chunkLength();
        layout.chunkOffset = record.frame.chunkOffset();
        layout.frameLength = record.frame.frameLength();
        // readRecordValues() divides by chunk, and a frameLength of 0 would place every chunk at
        // the same position.
        if (layout.chunk == 0 || layout.frameLength == 0) {
            report("Frame Multiplexed failed in cls%s().", routine);
            return false;
        }
        return true;
    }
    uint64_t start = kDataValuesStart;
    if (mode == 2) {
        start = kBurstValuesStart;
        layout.base = uint64_t(offset) + start;
    } else if (mode == 102) {
        // Here start only takes the header bytes off the record length when the slots are counted;
        // the values themselves begin at the remote offset.
        start = kRemoteBurstHeaderBytes;
        layout.base = record.remote.offset();
    } else if (isRemoteMode(mode)) {
        layout.base = record.remote.offset();
    } else {
        layout.base = uint64_t(offset) + start;
    }
    if (isBurstMode(mode)) {
        // The slot count comes from the space in the record, not from the number of values: 1000
        // bytes after the header with 2-byte values make 500 slots. A length no greater than start
        // gives 0 instead of wrapping round to a huge number.
        layout.ring = length > start ? uint32_t((length - start) / layout.v) : 0;
        layout.circularStart = record.burst.circularStart;
        // Keeps the start inside the ring and gives each reading index a slot of its own. With no
        // slots, only an empty record that starts at 0 passes.
        if ((layout.circularStart != 0 && layout.circularStart >= layout.ring) ||
            layout.count > layout.ring) {
            report("%s\n\nPointer to start of burst pre trigger invalid !\nStart Of Pretrigger "
                   "offset %ld \nStart of Data Record at %ld",
                   routine, long(layout.circularStart), long(offset));
            return false;
        }
    } else if (!isRemoteMode(mode)) {
        // Values stored in the record must lie within it.
        uint64_t bytes = uint64_t(layout.count) * layout.v;
        // The length counts the header as well, hence the added start. Remote values lie outside
        // the record, so its length says nothing about them and they skip this test.
        if (bytes + start > length) {
            report("%s\n\nCould not read data in record !, Read %lu of %ld, Bytes of data in "
                   "record = %ld, Record Length %ld, Start of Record at %ld",
                   routine, 0ul, long(bytes), long(length > start ? length - start : 0),
                   long(length), long(offset));
            return false;
        }
    }
    return true;
}

// Copies values j to j + count - 1 to out in reading order, whatever their order in the file. The
// caller keeps the range within layout.count and provides count * v bytes. After false, out may be
// partly written.
bool QufFile::readRecordValues(const RecordLayout& layout, uint32_t j, uint32_t count, uint8_t* out,
                               const char* routine) {
    uint32_t v = layout.v;
    if (layout.frame) {
        // Counts in bytes of this channel's data rather than in values, so a value split between
        // two frames is joined correctly.
        uint64_t k = uint64_t(j) * v, end = k + uint64_t(count) * v;
        while (k < end) {
            uint64_t within = k % layout.chunk;
            uint64_t at =
                layout.base + layout.chunkOffset + (k / layout.chunk) * layout.frameLength + within;
            // Stops at the end of the chunk. With base 100, chunk 4, chunkOffset 8 and frameLength
            // 20, byte 6 is byte 2 of the second chunk: it is read at 130, and at most 2 bytes are
            // taken before moving to the next frame.
            uint64_t take = std::min<uint64_t>(layout.chunk - within, end - k);
            // readAt() takes a 32-bit position; a larger one would be cut off by the cast and read
            // from the wrong place.
            if (at > UINT32_MAX || !readAt(uint32_t(at), out, size_t(take))) {
                report("Frame Multiplexed read failed in %s().", routine);
                return false;
            }
            out += take;
            k += take;
        }
        return true;
    }
    while (count > 0) {
        // The sum is made in 64 bits so that it cannot overflow before the remainder is taken.
        uint32_t slot =
            layout.ring ? uint32_t((uint64_t(layout.circularStart) + j) % layout.ring) : j;
        // A run ends at the last slot. With 10 slots, circularStart 7, j 2 and count 5, the first
        // pass reads one value from slot 9 and the second reads four from slot 0.
        uint32_t run = layout.ring ? std::min(count, layout.ring - slot) : count;
        uint64_t at = layout.base + uint64_t(slot) * v;
        if (at > UINT32_MAX || !readAt(uint32_t(at), out, size_t(run) * v))
            return false;
        out += size_t(run) * v;
        j += run;
        count -= run;
    }
    return true;
}

// Loads n values from reading index j0 of the record that LoadDataBuffer() made current. The range
// must lie within the record and fit the buffer. The position fields change only once the read has
// succeeded.
bool QufFile::loadWindow(FCD& fcd, uint32_t j0, uint32_t n) {
    SCD& scd = *fcd.scd;
    RecordLayout layout;
    if (!recordLayout(fcd, scd.currentRecordOffset, scd.record, layout, "LoadDataBuffer"))
        return false;
    if (n > 0 && !readRecordValues(layout, j0, n, scd.buffer.data(), "clsRepeatLoadBuffer")) {
        report("RepeatLoadBuffer\n\nLoad data at position %ld failed !",
               long(layout.base + uint64_t(j0) * layout.v));
        return false;
    }
    scd.valuesInBuffer = n;
    scd.readPos = 0;
    // bufferFirst is in the channel's numbering, not the record's; RepeatLoadBuffer() subtracts
    // firstPoint to get the reading index back.
    scd.bufferFirst = scd.record.pdi.firstPoint + j0;
    // Bytes of the record after this window: 1000 values of 2 bytes, with 300 loaded from index
    // 200, leave 1000 bytes.
    scd.bytesBeyond = (layout.count - j0 - n) * layout.v;
    return true;
}

// Makes the record at offset the current one and loads its first window. The known headers are
// used only when both are given; otherwise they are read from the file. Returns 1 on success, 0 on
// failure.
int32_t QufFile::LoadDataBuffer(FCD& fcd, uint32_t offset, const StandardArea* knownSA,
                                const PreData* knownPdi) {
    if (!fcd.scd) {
        report("LoadDataBuffer\n\npFC == NULL or pSCD == NULL");
        return 0;
    }
    SCD& scd = *fcd.scd;
    if (scd.buffer.empty()) {
        report("LoadDataBuffer\n\nDataBuffer == NULL");
        return 0;
    }
    // Set first, so that each failure below leaves the channel marked as having nothing to read.
    scd.readPos = -1;
    scd.endOfData = true;
    uint16_t mode = scd.dataMode();
    if (mode == 202) {
        report("LoadDataBuffer failing\n\nCannot read Frame Multiplexed burst data !!");
        return 0;
    }
    // Built apart from scd.record, which is replaced only after the descriptors and the layout
    // have been accepted.
    CurrentRecord record;
    if (knownSA && knownPdi) {
        record.sa = *knownSA;
        record.pdi = *knownPdi;
    } else if (!LoadSAAndPDI(&fcd, offset, record.sa, record.pdi)) {
        return 0;
    }
    if (!readBurstInfoAndRemote(fcd, offset, record, "LoadDataBuffer"))
        return 0;
    RecordLayout layout;
    if (!recordLayout(fcd, offset, record, layout, "LoadDataBuffer"))
        return 0;
    uint32_t w = scd.capacity / layout.v;
    // The first window also stops at the wrap, which is where RepeatLoadBuffer() expects a burst
    // window to end.
    uint32_t n = std::min({w, layout.count, layout.wrap()});
    scd.record = record;
    scd.currentRecordOffset = offset;
    if (n > 0 && !readRecordValues(layout, 0, n, scd.buffer.data(), "clsRepeatLoadBuffer")) {
        // Offset 0 means no current record, so RepeatLoadBuffer() refuses to go on from a record
        // whose values could not be read.
        scd.currentRecordOffset = 0;
        report("LoadDataBuffer\n\nCould not read data in record !, Read %lu of %ld, Bytes of "
               "data in record = %ld, Record Length %ld, Start of Record at %ld",
               0ul, long(n * layout.v), long(uint64_t(layout.count) * layout.v),
               long(record.sa.length), long(offset));
        return 0;
    }
    scd.valuesInBuffer = n;
    scd.bufferFirst = record.pdi.firstPoint;
    scd.readPos = 0;
    scd.bytesBeyond = (layout.count - n) * layout.v;
    scd.endOfData = false;
    scd.dataDirty = scd.recordHeaderDirty = false;
    scd.lastSavedRecord = offset;
    return 1;
}

// Moves the window within the current record. Outside burst modes, a is a value number in the
// channel's numbering and forward is ignored; in burst modes forward chooses the direction and a
// is ignored. Running off either end returns 0 without a report. fcd.scd must be set.
int32_t QufFile::RepeatLoadBuffer(FCD& fcd, bool forward, uint32_t a) {
    SCD& scd = *fcd.scd;
    uint16_t mode = scd.dataMode();
    if (mode == 202) {
        report("RepeatLoadBuffer failing\n\nCannot read Frame Multiplexed burst data !!");
        return 0;
    }
    if (scd.currentRecordOffset == 0) {
        report("RepeatLoadBuffer\n\nDataPtr uninitialised");
        return 0;
    }
    if (scd.buffer.empty()) {
        report("clsRepeatLoadBuffer\n\nDatBuffer == NULL");
        return 0;
    }
    RecordLayout layout;
    if (!recordLayout(fcd, scd.currentRecordOffset, scd.record, layout, "LoadDataBuffer"))
        return 0;
    uint32_t w = scd.capacity / layout.v;
    const PreData& pdi = scd.record.pdi;
    uint32_t count = pdi.count;
    uint32_t j0, j1;
    if (!isBurstMode(mode)) {
        // Windows start at multiples of the window size counted from value 0,
        // never before the record's first value.
        if (a < pdi.firstPoint)
            return 0;
        // With w 100 and firstPoint 250, a 430 gives start 400 and j0 150, while a 270 gives start
        // 250 and j0 0.
        uint32_t start = std::max(pdi.firstPoint, (a / w) * w);
        j0 = start - pdi.firstPoint;
        if (j0 >= count)
            return 0;
        j1 = uint32_t(std::min<uint64_t>(uint64_t(j0) + w, count));
    } else {
        // Bursts move one window at a time in reading order; a window never
        // spans the place where a circular record wraps.
        uint32_t wrap = layout.wrap();
        uint32_t current = scd.bufferFirst - pdi.firstPoint;
        if (forward) {
            j0 = current + scd.valuesInBuffer;
            if (j0 >= count)
                return 0;
            // With count 10, wrap 3 and w 4, going forward yields the windows 0 to 2, 3 to 6 and 7
            // to 9.
            uint32_t limit = j0 < wrap ? wrap : count;
            j1 = uint32_t(std::min<uint64_t>(uint64_t(j0) + w, limit));
        } else {
            j1 = current;
            if (j1 == 0)
                return 0;
            uint32_t limit = j1 > wrap ? wrap : 0;
            // Signed, because j1 - w may fall below zero. With wrap 3 and w 4, going back from
            // index 7 gives 3 to 6, and from index 3 gives 0 to 2.
            j0 = uint32_t(std::max<int64_t>({int64_t(j1) - w, 0, int64_t(limit)}));
        }
    }
    return loadWindow(fcd, j0, j1 - j0) ? 1 : 0;
}

// Returns all values of a record in reading order and leaves the channel's buffer, window and
// current record alone. An empty vector is a record without values; nullopt is a failure.
std::optional<std::vector<uint8_t>> QufFile::LoadWholeDataBuffer(FCD& fcd, uint32_t offset,
                                                                 const StandardArea& sa,
                                                                 const PreData& pdi) {
    if (!fcd.scd) {
        report("LoadWholeDataBuffer\n\npFC == NULL or pSCD == NULL");
        return std::nullopt;
    }
    if (fcd.scd->dataMode() == 202) {
        report("LoadWholeDataBuffer failing\n\nCannot read Frame Multiplexed burst data !!");
        return std::nullopt;
    }
    CurrentRecord record;
    record.sa = sa;
    record.pdi = pdi;
    if (!readBurstInfoAndRemote(fcd, offset, record, "LoadWholeDataBuffer"))
        return std::nullopt;
    RecordLayout layout;
    if (!recordLayout(fcd, offset, record, layout, "LoadWholeDataBuffer"))
        return std::nullopt;
    uint64_t bytes = uint64_t(layout.count) * layout.v;
    // No record holds more values than the file has bytes.
    if (bytes > stream_->size()) {
        report("LoadWholeDataBuffer\n\nCould not read data in record !\nRequested to read "
               "%lu\nRecord Length %ld\nStart of Record at %ld",
               (unsigned long)bytes, long(sa.length), long(offset));
        return std::nullopt;
    }
    std::vector<uint8_t> values(static_cast<size_t>(bytes));
    if (!readRecordValues(layout, 0, layout.count, values.data(), "clsLoadWholeDataBuffer")) {
        report("LoadWholeDataBuffer\n\nCould not read data in record !\nRequested to read "
               "%lu\nRecord Length %ld\nStart of Record at %ld",
               (unsigned long)bytes, long(sa.length), long(offset));
        return std::nullopt;
    }
    return values;
}

} // namespace quf
