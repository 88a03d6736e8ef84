// Writing values: converting engineering values to the stored type, cutting
// the value stream into data records, rewriting values in place, and padding
// histograms so that bins can be written in any order.
#include "quf_file.h"

#include "convert.h"

#include <algorithm>
#include <cmath>

namespace quf {

namespace {

// Stores values in a channel through one buffer, the window, which holds part of one data record
// from value bufferFirst on. The scaled Put calls check the channel and pass floats to
// PutScaledBuffer, which overwrites while there are values at readPos and hands the rest to
// appendValues. Appending asks prepareAppend for room, which may save the window, slide it along
// the record or start a new record. Changes stay in memory behind two dirty flags until
// SaveDataBuffer writes them, so whatever replaces the buffer has to save first. Histogram bins
// take the same path once the channel is padded to full size.
int32_t tensorValues(int32_t n, uint32_t k) {
    int64_t values = int64_t(n) * k;
    // The largest multiple of k within 65535, so a capped call still ends on a whole point: k = 4
    // gives 16383 * 4 = 65532 values.
    int64_t cap = (65535 / k) * k;
    return int32_t(std::min(values, cap));
}

} // namespace

// Returns 1 when the value was stored, else 0. A sequential channel with more than two dimensions
// is refused, because one value would fill just a part of a point.
int32_t QufFile::PutScaledValue(double value) {
    FCD* fcd = clsDoChecks("PutScaledValue", true, true);
    if (!fcd)
        return 0;
    SCD& scd = *fcd->scd;
    if (scd.channelClass == kClassSequential && scd.header.numDimensions > 2) {
        report("PutScaledValue\n\nCalled with Tensor Channel !\nReturning FALSE.");
        return 0;
    }
    // Converting a double outside float's range is undefined, so it is clamped first. NaN has no
    // place in a range and is passed on as NaN.
    float single = float(std::clamp(value, -kFloatLimit, kFloatLimit));
    if (std::isnan(value))
        single = float(value);
    if (scd.channelClass == kClassSequential)
        return PutScaledBuffer(*fcd, &single, 1) == 1 ? 1 : 0;
    if (scd.channelClass == kClassRainflow)
        return PutStackBuffer(*fcd, &single, 1) == 1 ? 1 : 0;
    return 0;
}

// For a tensor channel n and the result count points, not values, so the caller supplies n * k
// floats. One call takes at most 65535 values: with k = 3 and n = 30000 the 90000 values are cut
// to 65535 and the result is 21845, so a caller has to go on from the returned count.
int32_t QufFile::Put4ByteScaledBuffer(const float* values, int32_t n) {
    FCD* fcd = clsDoChecks("Put4ByteScaledBuffer", true, true);
    if (!fcd)
        return 0;
    SCD& scd = *fcd->scd;
    if (scd.channelClass == kClassSequential) {
        uint32_t k = valuesPerPoint(scd);
        if (k == 1)
            return PutScaledBuffer(*fcd, values, n);
        int32_t written = PutScaledBuffer(*fcd, values, tensorValues(n, k));
        return written < 0 ? -1 : written / int32_t(k);
    }
    if (scd.channelClass == kClassRainflow)
        return PutStackBuffer(*fcd, values, n);
    return 0;
}

// Puts the stored integer itself in the window, past the scale and offset; an overwrite therefore
// needs no conversion. Floating-point types are refused.
int32_t QufFile::PutUnscaledValue(int32_t raw) {
    FCD* fcd = clsDoChecks("PutUnscaledValue", true, true);
    if (!fcd)
        return 0;
    SCD& scd = *fcd->scd;
    uint16_t type = scd.header.dataType;
    if (!isIntegerType(type)) {
        report("PutUnscaledValue\n\nInvalid datatype for this function");
        return 0;
    }
    if (!scd.bufferLoaded())
        PositionMe(*fcd, 0, false);
    // Appending goes through the scaled path, so the raw number is first turned into its
    // engineering value: raw 4 with scale 0.5 and offset 10 is passed as 12.0. It stays a double
    // because a float cannot hold every 32-bit integer.
    if (scd.endOfData)
        return AddDoubleToEnd(*fcd, raw * double(scd.header.scale) + scd.header.offset);
    uint8_t* p = scd.buffer.data() + size_t(scd.readPos) * scd.valueBytes();
    // The narrower types keep the low bits of raw: 300 in an 8-bit channel is stored as 44.
    switch (type) {
    case kUInt8:
    case kInt8:
        p[0] = uint8_t(raw);
        break;
    case kUInt16:
    case kInt16:
        putU16(p, uint16_t(raw));
        break;
    case kInt32:
        putU32(p, uint32_t(raw));
        break;
    default:
        report("PutUnscaledValue\n\nInvalid Data type %hu set in Channel Header", type);
        return 0;
    }
    scd.dataDirty = true;
    PositionMe(*fcd, 1, true);
    return 1;
}

// Returns the number of values stored, which is below n when a step failed, or -1 without channel
// data. Starting at value 8 of a 10-value channel, 5 values split in two: the first pass
// overwrites 2 and moves to the end, the second appends the other 3.
int32_t QufFile::PutScaledBuffer(FCD& fcd, const float* values, int32_t n) {
    if (!fcd.scd) {
        report("PutScaledBuffer\n\npFC or pSCD == NULL");
        return -1;
    }
    SCD& scd = *fcd.scd;
    if (n <= 0 || values == nullptr)
        return 0;
    // A channel without data fails this and is left at its end.
    if (!scd.bufferLoaded())
        PositionMe(fcd, 0, false);
    int32_t written = 0;
    while (written < n) {
        // Nothing to overwrite at the read position: the values go on the end.
        if (scd.endOfData || scd.readPos >= int64_t(scd.valuesInBuffer))
            return written + appendValues(fcd, values + written, n - written);
        int32_t m = overwriteInBuffer(fcd, values + written, n - written);
        if (m == 0)
            return written;
        written += m;
        // A move that fails short of the end would put the next value on top
        // of the last one.
        if (!PositionMe(fcd, m, true) && !scd.endOfData)
            return written;
    }
    return n;
}

// Overwrites one run without moving the read position and returns its length, 0 on failure. The
// caller has made sure that n is positive and readPos lies below valuesInBuffer, so m starts at 1
// or more, as the clamp below requires.
int32_t QufFile::overwriteInBuffer(FCD& fcd, const float* values, int32_t n) {
    SCD& scd = *fcd.scd;
    uint32_t m = std::min<uint32_t>(uint32_t(n), scd.valuesInBuffer - uint32_t(scd.readPos));
    // A window may hold values beyond the header's count: the run stops at
    // the first of them, where the move after it fails.
    if (scd.total == -1)
        SetTotalPoints(fcd);
    // With total 100, bufferFirst 64 and readPos 30 the run is cut to 6 values. The lower bound of
    // 1 keeps a position at or past the total from looking like a failed store; the caller's move
    // then decides. A total that is still negative sets no limit.
    if (scd.total >= 0) {
        int64_t at = int64_t(scd.bufferFirst) + scd.readPos;
        m = uint32_t(std::clamp<int64_t>(scd.total - at, 1, m));
    }
    return storeAtReadPosition(fcd, values, m) ? int32_t(m) : 0;
}

// Converts n values into the window at readPos and marks the data dirty. Position and counts are
// left to the caller, since an overwrite changes no count while an append does.
template <typename T> bool QufFile::storeAtReadPosition(FCD& fcd, const T* values, uint32_t n) {
    SCD& scd = *fcd.scd;
    if (scd.buffer.empty()) {
        report("clsCopyInDatpoint\n\nDatBuffer == NULL");
        return false;
    }
    const ChannelHeaderBody& h = scd.header;
    uint32_t v = scd.valueBytes();
    // A negative readPos has to be caught before the cast, which would turn it into a huge number.
    // The sum is taken in 64 bits so that it cannot wrap and pass the size check.
    if (v == 0 || scd.readPos < 0 || (uint64_t(scd.readPos) + n) * v > scd.buffer.size()) {
        report("CopyInDataPoint\n\nInvalid Data type %hu set in Channel Header", h.dataType);
        return false;
    }
    if (isIntegerType(h.dataType) && h.scale == 0.0f) {
        report("Cannot export integer data !\n\nThe Scale value is zero !");
        return false;
    }
    if (!valuesToStored(h, values, n, scd.buffer.data() + size_t(scd.readPos) * v)) {
        report("CopyInDataPoint\n\nInvalid Data type %hu set in Channel Header", h.dataType);
        return false;
    }
    scd.dataDirty = true;
    return true;
}

// Brings the window that ends at the channel's last value into the buffer. Returns 1 at once when
// it is already there, and 0 when the end cannot be reached.
int32_t QufFile::loadLastWindowForAppend(FCD& fcd) {
    SCD& scd = *fcd.scd;
    // The record being written is not in the file yet and is always the last.
    if (scd.bufferLoaded() && scd.currentRecordOffset == 0)
        return 1;
    // A reference, not a copy: after LoadDataBuffer below it describes the last record, which the
    // computation of end relies on.
    const PreData& pdi = scd.record.pdi;
    if (scd.bufferLoaded() && scd.record.sa.forward == 0 &&
        uint64_t(scd.bufferFirst) + scd.valuesInBuffer == uint64_t(pdi.firstPoint) + pdi.count)
        return 1;
    // Loading another record reuses the buffer, so pending changes go out first.
    if (scd.dataDirty || scd.recordHeaderDirty)
        SaveDataBuffer(fcd);
    uint32_t last = fcd.lastData();
    // Without a stored last offset the chain is walked from its first record. The step count ends
    // the walk on a chain that loops back on itself.
    if (last == 0) {
        StandardArea sa;
        uint64_t steps = 0;
        for (uint32_t offset = fcd.firstData(); offset != 0; offset = sa.forward) {
            if (chainTooLong(++steps) || !LoadStandardArea(&fcd, offset, sa) || sa.position == 0)
                return 0;
            last = offset;
        }
    }
    if (!LoadDataBuffer(fcd, last))
        return 0;
    // A record can be longer than one window. With firstPoint 1000 and count 1500, end is 2500 and
    // the load is repeated for value 2499 until the window reaches it; the bound on tries stops a
    // load that makes no progress.
    uint64_t end = uint64_t(pdi.firstPoint) + pdi.count;
    for (uint64_t tries = 0; uint64_t(scd.bufferFirst) + scd.valuesInBuffer < end; ++tries)
        if (tries > pdi.count || !RepeatLoadBuffer(fcd, true, uint32_t(end - 1)))
            return 0;
    return 1;
}

// Makes the channel ready to take values at readPos and returns how many fit there before the
// window or the record is full; 0 means failure, already reported here or by the call that failed.
// Burst, remote and frame channels are refused.
uint32_t QufFile::prepareAppend(FCD& fcd) {
    SCD& scd = *fcd.scd;
    uint16_t mode = scd.dataMode();
    if (isBurstMode(mode)) {
        report("AddDoubleToEnd\n\nFunction failed !!\nThis channel is a burst");
        return 0;
    }
    // Values of PCM files lie outside their records; new records could not say where.
    if (isRemoteMode(mode) || isFrameMode(mode) || mode == 202) {
        report("AddDoubleToEnd\n\nFunction failed !!\nThis channel holds remote data");
        return 0;
    }
    uint32_t v = scd.valueBytes();
    if (v == 0) {
        report("CopyInDataPoint\n\nInvalid Data type %hu set in Channel Header",
               scd.header.dataType);
        return 0;
    }
    if (fcd.firstData() != 0 || scd.bufferLoaded()) {
        if (!loadLastWindowForAppend(fcd)) {
            report("AddDoubleToEnd\n\nFailed to find the end of the channel");
            return 0;
        }
        scd.readPos = scd.valuesInBuffer;
    } else {
        scd.bufferFirst = 0;
        scd.valuesInBuffer = 0;
        if (!CreateNewBuffer(fcd)) {
            report("clsAddDoubleToEnd\n\nclsCreateBuffer 1 failed");
            return 0;
        }
    }
    // Room in the buffer, and in the record by its length (fixed at its first save).
    uint32_t start = fcd.listDataMode() == 2 ? kBurstValuesStart : kDataValuesStart;
    // Both sizes are lambdas because the branches below may replace the record or move the window,
    // and the final room has to be computed from the new state. A length not beyond start counts
    // as no room, which keeps the unsigned subtraction from wrapping.
    auto recordRoom = [&]() -> uint64_t {
        const CurrentRecord& record = scd.record;
        return record.sa.length > start ? (record.sa.length - start) / v : 0;
    };
    auto inRecord = [&]() -> uint64_t {
        return uint64_t(scd.bufferFirst) - scd.record.pdi.firstPoint + uint64_t(scd.readPos);
    };
    uint64_t window = scd.capacity / v;
    // A record saved with 100 values has room for exactly 100, so the next append starts another
    // record even though the window has space left.
    if (inRecord() >= recordRoom()) {
        if (!CreateNewBuffer(fcd)) {
            report("clsAddDoubleToEnd\n\nclsCreateBuffer 2 failed");
            return 0;
        }
    } else if (uint64_t(scd.readPos) >= window) {
        // The record still has room but the window is full: in a record for 1500 values with a
        // 512-value window, the second window starts at 512. The save has to precede the change of
        // bufferFirst, from which SaveDataBuffer derives the place in the file.
        if (!SaveDataBuffer(fcd))
            return 0;
        scd.bufferFirst += scd.valuesInBuffer;
        scd.valuesInBuffer = 0;
        scd.readPos = 0;
        scd.bytesBeyond = 0;
    }
    uint64_t room = std::min(window - uint64_t(scd.readPos), recordRoom() - inRecord());
    return uint32_t(std::min<uint64_t>(room, UINT32_MAX));
}

// Appends in runs as long as prepareAppend allows and returns how many values were taken. With
// 512-value records, 1000 values for an empty channel go in as 512 and 488; the last run stays in
// the buffer until a later save.
template <typename T> int32_t QufFile::appendValues(FCD& fcd, const T* values, int32_t n) {
    SCD& scd = *fcd.scd;
    int32_t done = 0;
    while (done < n) {
        uint32_t m = std::min(prepareAppend(fcd), uint32_t(n - done));
        if (m == 0 || !storeAtReadPosition(fcd, values + done, m))
            return done;
        // Window, record and position advance together, and not before the store succeeded, so a
        // failed run leaves the counts as they were. valuesPlaced keeps the furthest end reached.
        scd.valuesInBuffer += m;
        scd.record.pdi.count += m;
        scd.readPos += m;
        scd.valuesPlaced =
            std::max<uint64_t>(scd.valuesPlaced, uint64_t(scd.bufferFirst) + uint64_t(scd.readPos));
        scd.recordHeaderDirty = true;
        // The channel stays at its end, so the next value is appended too.
        scd.endOfData = true;
        done += int32_t(m);
    }
    return done;
}

int32_t QufFile::AddDoubleToEnd(FCD& fcd, double value) {
    return appendValues(fcd, &value, 1) == 1 ? 1 : 0;
}

// Overwrites the value at the read position and, unlike AddDoubleToEnd, changes neither position
// nor counts.
int32_t QufFile::CopyInDataPoint(FCD& fcd, double value) {
    if (!fcd.scd) {
        report("CopyInDataPoint\n\npFC or pSCD == NULL");
        return 0;
    }
    return storeAtReadPosition(fcd, &value, 1) ? 1 : 0;
}

// Starts an empty record in memory behind the current one. It gets its place in the file at its
// first save, so until then currentRecordOffset is 0.
int32_t QufFile::CreateNewBuffer(FCD& fcd) {
    if (!fcd.scd) {
        report("CreateNewBuffer\n\npFC == NULL or pSCD == NULL");
        return 0;
    }
    SCD& scd = *fcd.scd;
    if (scd.buffer.empty()) {
        report("clsCreateNewBuffer\n\nDatBuffer == NULL");
        return 0;
    }
    // This comes before the new header is built: saving a new record sets currentRecordOffset,
    // which becomes the backward link below.
    if ((scd.dataDirty || scd.recordHeaderDirty) && !SaveDataBuffer(fcd))
        return 0;
    StandardArea sa;
    // A provisional length for a full buffer, which lets prepareAppend compute the room. The first
    // save replaces it with the length really used.
    sa.length = scd.capacity + kDataValuesStart + (fcd.listDataMode() == 2 ? kBurstInfoBytes : 0);
    sa.backward = scd.currentRecordOffset;
    sa.type = kDataRecord;
    sa.logicalChannel = fcd.logicalNumber();
    sa.keyWord = scd.dataMode();
    // The new window begins where the old one ended, so valuesInBuffer is added before it is
    // cleared.
    scd.bufferFirst += scd.valuesInBuffer;
    scd.valuesInBuffer = 0;
    scd.readPos = 0;
    scd.currentRecordOffset = 0;
    scd.bytesBeyond = 0;
    std::fill(scd.buffer.begin(), scd.buffer.end(), 0);
    scd.dataDirty = scd.recordHeaderDirty = true;
    scd.record = CurrentRecord{};
    scd.record.sa = sa;
    scd.record.pdi.firstPoint = scd.bufferFirst;
    scd.record.pdi.flags = scd.fromTo ? kRecordFromTo : 0;
    return 1;
}

// Writes the buffered record for the first time, with size bytes of values, and hooks it into the
// channel's chain. Its length is fixed here, with no spare room for later appends.
int32_t QufFile::writeNewDataRecord(FCD& fcd, uint32_t size) {
    SCD& scd = *fcd.scd;
    CurrentRecord& record = scd.record;
    bool burst = fcd.listDataMode() == 2;
    uint32_t start = burst ? kBurstValuesStart : kDataValuesStart;
    record.sa.length = size + start;
    record.sa.forward = 0;
    if (AddNewRecord(record.sa, false) < 0) {
        report("SaveDataBuffer\n\nclsAddNewRecord failed");
        return 0;
    }
    // The whole record is written before the chain links to it.
    std::vector<uint8_t> bytes(record.sa.length);
    record.sa.encode(bytes.data());
    record.pdi.encode(bytes.data() + kStandardAreaBytes);
    if (burst)
        record.burst.encode(bytes.data() + kDataValuesStart);
    std::copy_n(scd.buffer.begin(), size, bytes.begin() + start);
    // No seek comes before this write: it relies on AddNewRecord leaving the stream at the new
    // record's start.
    if (stream_->write(bytes.data(), bytes.size()) != bytes.size()) {
        report("SaveDataBuffer\n\nWrite data in Data record failed !\nStart of Data Record "
               "%ld\nOnly wrote %lu of %lu bytes",
               long(record.sa.position), 0ul, (unsigned long)bytes.size());
        return 0;
    }
    uint32_t offset = record.sa.position;
    // The predecessor's forward link is set on disk at once; a first record is instead noted in
    // the channel's list entry, which is marked dirty to be saved later.
    if (record.sa.backward != 0) {
        StandardArea previous;
        if (!LoadStandardArea(&fcd, record.sa.backward, previous) || previous.position == 0) {
            report("SaveDataBuffer\n\nUnable to load previous record");
            return 0;
        }
        previous.forward = offset;
        if (!SaveStandardArea(previous)) {
            report("SaveDataBuffer\n\nUnable to save previous record");
            return 0;
        }
    } else {
        fcd.setWord(kListFirstDataAt, offset);
    }
    fcd.setWord(kListLastDataAt, offset);
    fcd.dirty = true;
    scd.currentRecordOffset = offset;
    scd.bytesBeyond = 0;
    return 1;
}

// Writes what the dirty flags call for and returns 1, also when there is no buffer to save. A
// record without a file position is written whole; for one already in the file, header and values
// are rewritten separately. A failure returns before the flags are cleared, so the changes still
// count as unsaved.
int32_t QufFile::SaveDataBuffer(FCD& fcd) {
    if (!fcd.scd) {
        report("SaveDataBuffer\n\npFC == NULL || pSCD == NULL");
        return 0;
    }
    SCD& scd = *fcd.scd;
    if (!scd.headerLoaded || scd.buffer.empty())
        return 1;
    uint32_t v = scd.valueBytes();
    uint32_t size = v * scd.valuesInBuffer;
    // Too large a size is reported but does not stop the save; the writes below are limited to the
    // capacity.
    if (size > scd.capacity)
        report("SaveDataBuffer\n\nMore data than record can hold ?? \nData in bytes %ld "
               "\nBufferLength %ld",
               long(size), long(scd.capacity));
    CurrentRecord& record = scd.record;
    if (scd.recordHeaderDirty && record.sa.position == 0) {
        if (!writeNewDataRecord(fcd, std::min(size, scd.capacity)))
            return 0;
        scd.lastSavedRecord = scd.currentRecordOffset;
        scd.dataDirty = scd.recordHeaderDirty = false;
        return 1;
    }
    uint32_t offset = record.sa.position;
    uint16_t mode = scd.dataMode();
    if (scd.recordHeaderDirty) {
        StandardArea old;
        if (!LoadStandardArea(&fcd, offset, old) || old.position == 0) {
            report("SaveDataBuffer\n\nUnable to load old version of record");
            return 0;
        }
        uint32_t start = fcd.listDataMode() == 2 ? kBurstValuesStart : kDataValuesStart;
        // The record cannot grow in place, since other data may follow it in the file.
        if (old.length < size + start) {
            report("SaveDataBuffer\n\nTried to overwrite data record with a record bigger than "
                   "the original");
            return 0;
        }
        if (!SaveStandardArea(record.sa)) {
            report("SaveDataBuffer\n\nUnable to save current record header");
            return 0;
        }
        uint8_t pdi[kPreDataBytes];
        record.pdi.encode(pdi);
        if (!writeAt(offset + kStandardAreaBytes, pdi, sizeof pdi)) {
            report("SaveDataBuffer\n\nFailed to write Pre Data Info in record at %ld !!",
                   long(offset));
            return 0;
        }
        if (mode == 2) {
            uint8_t burst[kBurstInfoBytes];
            record.burst.encode(burst);
            if (!writeAt(offset + kDataValuesStart, burst, sizeof burst)) {
                report("SaveDataBuffer\n\nFailed to write Burst Info in record at %ld !!",
                       long(offset));
                return 0;
            }
        }
    }
    if (scd.dataDirty && size > 0) {
        if (isBurstMode(mode) && record.burst.circularStart != 0) {
            report("SaveDataBuffer\n\nThe Quf handler can only create new bursts, it cannot "
                   "overwrite old ones !");
            return 0;
        }
        if (isFrameMode(mode) || mode == 202) {
            report("SaveDataBuffer\n\nCannot write Frame Multiplexed data !!");
            return 0;
        }
        // The window's values go back where they were read from.
        uint64_t window = uint64_t(scd.bufferFirst - record.pdi.firstPoint) * v;
        uint64_t at;
        if (isRemoteMode(mode))
            at = uint64_t(record.remote.offset()) + window;
        else
            at = uint64_t(offset) + (mode == 2 ? kBurstValuesStart : kDataValuesStart) + window;
        if (at > UINT32_MAX ||
            stream_->seek(int64_t(at), QufStream::Origin::Begin) != int64_t(at)) {
            report("SaveDataBuffer\n\nSeek to write data at position %ld failed !\nStart of Data "
                   "Record %ld",
                   long(at), long(offset));
            return 0;
        }
        size_t wrote = stream_->write(scd.buffer.data(), std::min(size, scd.capacity));
        if (wrote != std::min(size, scd.capacity)) {
            report("SaveDataBuffer\n\nWrite data in Data record failed !\nStart of Data Record "
                   "%ld\nOnly wrote %lu of %lu bytes",
                   long(offset), (unsigned long)wrote, (unsigned long)size);
            return 0;
        }
    }
    scd.lastSavedRecord = offset;
    scd.dataDirty = scd.recordHeaderDirty = false;
    return 1;
}

// Appends zeros until the histogram has all its bins, saves, and moves to value 0. The bins per
// axis are its count plus two, so counts of 10 and 5 give 12 * 7 = 84; with 30 values present, 54
// are added.
int32_t QufFile::PadOutHistogram(FCD& fcd) {
    SCD& scd = *fcd.scd;
    uint64_t c = 1;
    for (uint32_t i = 0; i + 1 < scd.header.numDimensions && i < scd.dims.size(); ++i) {
        c *= uint64_t(scd.dims[i].count) + 2;
        // Stopping once the product passes 32 bits keeps the 64-bit product from wrapping in a
        // later step.
        if (c > UINT32_MAX)
            break;
    }
    if (c == 0 || c > UINT32_MAX) {
        report("PadOutHistogram\n\nTotalPts < 1l");
        return 0;
    }
    // Values exist from 0 up to the first that cannot be positioned; positions
    // that work form a prefix, so a binary search finds it.
    uint64_t lo = 0, hi = c;
    while (lo < hi) {
        uint64_t mid = lo + (hi - lo) / 2;
        if (PositionMe(fcd, int64_t(mid), false))
            lo = mid + 1;
        else
            hi = mid;
    }
    uint64_t missing = c - lo;
    if (missing > 0) {
        // The search may have ended on another position, so the first missing value is tried
        // again. This must fail and leave the channel at its end, or the zeros would overwrite
        // existing bins.
        if (PositionMe(fcd, int64_t(lo), false) || !scd.endOfData) {
            report("PadOutHistogram\n\nOnly wrote %lu of %lu", 0ul, (unsigned long)missing);
            return 0;
        }
        // These are engineering zeros, which pass through scale and offset like other values.
        std::vector<float> zeros(size_t(std::min<uint64_t>(missing, 16000)), 0.0f);
        uint64_t written = 0;
        while (written < missing) {
            int32_t piece = int32_t(std::min<uint64_t>(missing - written, zeros.size()));
            int32_t got = PutScaledBuffer(fcd, zeros.data(), piece);
            written += uint64_t(std::max(got, 0));
            if (got != piece) {
                report("PadOutHistogram\n\nOnly wrote %lu of %lu", (unsigned long)written,
                       (unsigned long)missing);
                return 0;
            }
        }
    }
    if (!SaveDataBuffer(fcd))
        return 0;
    return PositionMe(fcd, 0, false);
}

// Stores one bin, in any order of calls. A bin that cannot be positioned yet makes the channel pad
// itself to full size first, after which the bin is overwritten like an existing value.
int32_t QufFile::PutBinValue(float value, const int32_t* bins, int32_t binsLength) {
    FCD* fcd = clsDoChecks("PutBinValue", true, true);
    if (!fcd)
        return 0;
    SCD& scd = *fcd->scd;
    int32_t axes = scd.header.numDimensions - 1;
    if (bins == nullptr || binsLength < axes) {
        report("PutBinValue\n\nThe array in which the bins are defined is %ld big, \nBut there "
               "are %ld dimensions in the current channel",
               long(binsLength), long(axes));
        return 0;
    }
    // Used in the messages alone; an entry the caller did not give prints as 0.
    int32_t pair[2] = {binsLength > 0 ? bins[0] : 0, binsLength > 1 ? bins[1] : 0};
    int64_t index = PointNumfromBinNums(*fcd, bins);
    if (index < 0) {
        report("PutBinValue\n\nBins %ld %ld are outside the histogram", long(pair[0]),
               long(pair[1]));
        return 0;
    }
    if (!PositionMe(*fcd, index, false)) {
        if (!PadOutHistogram(*fcd)) {
            report("PutBinValue\n\nclsPadOutHistogram failed");
            return 0;
        }
        // Padding left the channel at value 0, so the bin has to be found again.
        if (!PositionMe(*fcd, index, false)) {
            long second = scd.dims.size() > 1 ? long(scd.dims[1].count) : 0;
            report("PutBinValue\n\nPositioning after padding channel failed\n\nBins %ld "
                   "%ld\nPos %ld\nHist Size %ld %ld\nTotal Size %ld",
                   long(pair[0]), long(pair[1]), long(index), long(scd.dims[0].count), second,
                   long(scd.total));
            return 0;
        }
    }
    if (PutScaledBuffer(*fcd, &value, 1) != 1) {
        report("PutBinValue\n\nPutScaledBuffer failed");
        return 0;
    }
    return 1;
}

} // namespace quf
