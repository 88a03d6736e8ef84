// Sequential reading: delivering values from the channel's window, moving on
// record by record, and converting stored values to engineering values.
#include "quf_file.h"

#include "convert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace quf {

// A channel of more than two dimensions holds one value per point for every dimension after the
// first, so 4 dimensions give 3 values. Other channels give 1. The result is therefore never 0 and
// callers may divide by it.
uint32_t QufFile::valuesPerPoint(const SCD& scd) const {
    return scd.header.numDimensions > 2 ? scd.header.numDimensions - 1u : 1u;
}

// Integer types are worked out in double as value * scale + offset: a kInt8 byte of 0xFF is -1,
// which with scale 0.5 and offset 10 gives 9.5. A type not listed gives 0 without a report, so
// getScaled checks the type before it calls this.
double QufFile::engineeringValue(const SCD& scd, const uint8_t* p) const {
    const ChannelHeaderBody& h = scd.header;
    switch (h.dataType) {
    case kFloat32: {
        float value = getF32(p);
        // The recorder marks a missing sample with NaN or infinity.
        return isNonFinite(value) ? 0.0 : value;
    }
    // Missing samples are turned into 0 for f32 alone; a NaN stored as f64 comes back as NaN.
    case kFloat64:
        return getF64(p);
    case kUInt8:
        return p[0] * double(h.scale) + h.offset;
    case kInt8:
        return int8_t(p[0]) * double(h.scale) + h.offset;
    case kUInt16:
        return getU16(p) * double(h.scale) + h.offset;
    case kInt16:
        return int16_t(getU16(p)) * double(h.scale) + h.offset;
    case kUInt32:
        return getU32(p) * double(h.scale) + h.offset;
    case kInt32:
        return int32_t(getU32(p)) * double(h.scale) + h.offset;
    default:
        return 0;
    }
}

// The quick way decodes both parts of the head from bytes that the stream lends. When the stream
// has none to lend, or the head fails a check, LoadSAAndPDI does the whole job and its result is
// returned.
int32_t QufFile::nextRecordHead(FCD& fcd, uint32_t offset, StandardArea& sa, PreData& pdi) {
    // A long read meets a record head every 2 KB: a seek and a copy of each
    // cost more than the checks. A head that is not in order (wrong position,
    // power failure, bad first point) goes the way that reports it.
    const uint8_t* bytes = nullptr;
    // Without fcd.scd, bytes stays null and LoadSAAndPDI is called, so the use of fcd.scd->total
    // further down needs no test of its own.
    if (fcd.scd && !(bytes = stream_->peekHeld(offset, kDataValuesStart)))
        bytes = stream_->peek(offset, kDataValuesStart);
    if (bytes == nullptr)
        return LoadSAAndPDI(&fcd, offset, sa, pdi);
    StandardArea head = StandardArea::decode(bytes);
    PreData values = PreData::decode(bytes + kStandardAreaBytes);
    // A total of -1, not yet counted, becomes 4294967295 here, so ordinary first points still pass
    // the check below.
    uint32_t total = static_cast<uint32_t>(fcd.scd->total);
    if (head.position != offset || !(values.firstPoint < total))
        return LoadSAAndPDI(&fcd, offset, sa, pdi);
    lastLoaded_ = offset;
    sa = head;
    pdi = values;
    return 1;
}

// True means that the step was taken, even if loading the values then failed; positionInvalid
// tells the two apart. False leaves the window and readPos as they were, so getScaled can hand the
// same m to PositionMe.
bool QufFile::advanceSequentially(FCD& fcd, uint32_t m) {
    // The common step of a sequential read: the window is used up and the
    // next values start the following record of a plain layout. Anything else
    // goes through PositionMe.
    SCD& scd = *fcd.scd;
    const CurrentRecord& current = scd.record;
    uint64_t next = uint64_t(scd.bufferFirst) + uint64_t(scd.readPos) + m;
    uint16_t mode = scd.dataMode();
    // The tests on next ask that the window is used up and that it ends where its record ends.
    // With a record and window of 500 values from 1000 and readPos 200, m = 300 gives 1500 and
    // passes, while m = 100 gives 1300 and is left to PositionMe. So is a window with unsaved
    // changes.
    if (scd.dataDirty || scd.recordHeaderDirty || isBurstMode(mode) || isRemoteMode(mode) ||
        isFrameMode(mode) || mode == 202 || current.sa.forward == 0 ||
        next != uint64_t(scd.bufferFirst) + scd.valuesInBuffer ||
        next != uint64_t(current.pdi.firstPoint) + current.pdi.count || int64_t(next) >= scd.total)
        return false;
    uint32_t offset = current.sa.forward;
    StandardArea sa;
    PreData pdi;
    // The following record must start exactly at next. A gap, an overlap or an empty record is
    // left to PositionMe.
    if (!nextRecordHead(fcd, offset, sa, pdi) || pdi.firstPoint != next || pdi.count == 0)
        return false;
    AddRecToDataList(fcd, offset, pdi.firstPoint, pdi.count);
    // A failed load has reported and left the channel at its end.
    scd.positionInvalid = !LoadDataBuffer(fcd, offset, &sa, &pdi);
    return true;
}

// Returns the number of values copied; 0 means that nothing was read and the caller has to move on
// in the usual way. The caller must first set readPos to the end of the window, or the check on
// next fails.
int32_t QufFile::readWholeRecords(FCD& fcd, float* out, int32_t want) {
    // Whole records of a float channel in the plain layout go straight into
    // the caller's values: one copy instead of two. The window is loaded
    // again afterwards for the value that follows, as PositionMe leaves it.
    SCD& scd = *fcd.scd;
    uint16_t mode = scd.dataMode();
    if (scd.header.dataType != kFloat32 || scd.dataDirty || scd.recordHeaderDirty ||
        isBurstMode(mode) || isRemoteMode(mode) || isFrameMode(mode) || mode == 202)
        return 0;
    uint64_t next = uint64_t(scd.bufferFirst) + uint64_t(scd.readPos);
    if (next != uint64_t(scd.bufferFirst) + scd.valuesInBuffer ||
        next != uint64_t(scd.record.pdi.firstPoint) + scd.record.pdi.count)
        return 0;
    // These copies follow the chain while scd still describes the old window. A break at any step
    // therefore leaves them on the last record that was copied completely.
    uint32_t offset = scd.currentRecordOffset;
    StandardArea sa = scd.record.sa;
    PreData pdi = scd.record.pdi;
    int32_t copied = 0;
    // Each record costs little more than its values: what every step checks
    // against is worked out once.
    const uint64_t stepLimit = chainLimit();
    const uint64_t spacing = dataListSpacing(scd);
    // The step limit ends the walk if damaged forward offsets lead round in a circle.
    for (uint64_t steps = 0; sa.forward != 0 && ++steps <= stepLimit;) {
        StandardArea nextSA;
        PreData nextPdi;
        if (!nextRecordHead(fcd, sa.forward, nextSA, nextPdi))
            break;
        uint64_t bytes = uint64_t(nextPdi.count) * 4;
        // A record is taken whole or not at all: it must continue at next, fit into what the
        // caller still wants, lie within its own stated length and end within the total. With want
        // = 1000 and records of 480 values, two are copied, and the last 40 values are left to the
        // window in getScaled.
        if (nextPdi.firstPoint != next || nextPdi.count == 0 ||
            nextPdi.count > uint32_t(want - copied) || bytes + kDataValuesStart > nextSA.length ||
            int64_t(next + nextPdi.count) > scd.total)
            break;
        uint32_t at = nextSA.position + kDataValuesStart;
        const uint8_t* stored = stream_->peekHeld(at, size_t(bytes));
        if (stored || (stored = stream_->peek(at, size_t(bytes)))) {
            storedFloatsTo(stored, out + copied, nextPdi.count);
        } else {
            // When the stream can lend no bytes, the stored values are read into the caller's
            // array and converted in place, so storedFloatsTo has to work with source and target
            // at the same address. A failed read breaks off before copied grows, so its values are
            // not counted.
            uint8_t* target = reinterpret_cast<uint8_t*>(out + copied);
            if (!readAt(at, target, size_t(bytes)))
                break;
            storedFloatsTo(target, out + copied, nextPdi.count);
        }
        copied += int32_t(nextPdi.count);
        next += nextPdi.count;
        offset = nextSA.position;
        sa = nextSA;
        pdi = nextPdi;
        if (!nearLastDataListEntry(scd, pdi.firstPoint, spacing))
            AddRecToDataList(fcd, offset, pdi.firstPoint, pdi.count);
    }
    // The copied values are returned even if this load or the move fails; getScaled then looks at
    // endOfData and positionInvalid before it goes on.
    if (copied > 0 && LoadDataBuffer(fcd, offset, &sa, &pdi)) {
        // Stands at the first value of the last record read; moving on to the
        // value after it finds the next record or the end of the data.
        PositionMe(fcd, int64_t(next), false);
    }
    return copied;
}

// Returns the number of values delivered, 0 if none were asked for or none remain, and -1 if the
// channel is not ready to read. The state is checked before n and out, so a channel in a bad state
// gives -1 even for a request of nothing.
template <typename T> int32_t QufFile::getScaled(FCD& fcd, T* out, int32_t n, const char* prefix) {
    SCD& scd = *fcd.scd;
    if (scd.buffer.empty()) {
        report("%s\n\nDataBuffer == NULL", prefix);
        return -1;
    }
    if (scd.readPos < 0 || scd.readPos >= int64_t(scd.valuesInBuffer)) {
        report("%s\n\nCurrentPos in buffer is invalid", prefix);
        return -1;
    }
    if (!scd.headerLoaded) {
        report("%s\n\nChannel definition not loaded", prefix);
        return -1;
    }
    // Standing at the end of the data is an ordinary outcome, so it gives -1 without a report.
    if (scd.endOfData)
        return -1;
    if (scd.positionInvalid) {
        report("%s\n\nFile position is invalid", prefix);
        return -1;
    }
    if (!isValidDataType(scd.header.dataType)) {
        report("%s\n\nInvalid Data type %hu set in Channel Header", prefix, scd.header.dataType);
        return -1;
    }
    if (n <= 0 || out == nullptr)
        return 0;
    // With total 1000, bufferFirst 512 and readPos 88, 400 values remain and a larger n is cut to
    // 400. With 65535 or more remaining n is kept, and the loop stops when the data ends.
    int64_t remaining = scd.total - scd.bufferFirst - scd.readPos;
    if (remaining < 65535 && remaining < n)
        n = int32_t(std::max<int64_t>(remaining, 0));
    if (n == 0)
        return 0;
    uint32_t v = scd.valueBytes();
    int32_t delivered = 0;
    while (delivered < n) {
        uint32_t m =
            std::min<uint32_t>(uint32_t(scd.valuesInBuffer - scd.readPos), uint32_t(n - delivered));
        const uint8_t* p = scd.buffer.data() + size_t(scd.readPos) * v;
        T* o = out + delivered;
        if (scd.header.dataType == kFloat32) {
            storedFloatsTo(p, o, m);
        } else {
            for (uint32_t i = 0; i < m; ++i)
                o[i] = T(engineeringValue(scd, p + size_t(i) * v));
        }
        delivered += int32_t(m);
        // Only the float version can take whole records directly, because readWholeRecords writes
        // floats.
        if constexpr (std::is_same_v<T, float>) {
            if (delivered < n && scd.readPos + m == scd.valuesInBuffer) {
                // The window is used up: whole records may follow directly.
                scd.readPos += m;
                int32_t copied = readWholeRecords(fcd, out + delivered, n - delivered);
                if (copied > 0) {
                    delivered += copied;
                    // readWholeRecords has already moved to the value that follows, so the move at
                    // the end of the loop must be skipped; but the window may be read again only
                    // if that move found a value.
                    if (scd.endOfData || scd.positionInvalid)
                        break;
                    continue;
                }
                // The step back is needed because advanceSequentially and PositionMe both add m to
                // readPos themselves.
                scd.readPos -= m;
            }
        }
        // The move is also made after the last value asked for, so the next call starts on the
        // value that follows.
        if (!(advanceSequentially(fcd, m) || PositionMe(fcd, m, true)) || scd.endOfData)
            break;
    }
    return delivered;
}

int32_t QufFile::GetScaledBuffer(FCD& fcd, float* out, int32_t n) {
    if (!fcd.scd) {
        report("clsGetScaledBuffer\n\npFC or pSCD == NULL");
        return -1;
    }
    return getScaled(fcd, out, n, "clsGetScaledBuffer");
}

int32_t QufFile::GetScaledDoubleBuffer(FCD& fcd, double* out, int32_t n) {
    if (!fcd.scd) {
        report("clsGetScaledDoubleBuffer\n\npFC or pSCD == NULL");
        return -1;
    }
    return getScaled(fcd, out, n, "clsGetScaledDoubleBuffer");
}

// Mode 1 moves relative to the current position, any other mode counts from the start. PositionMe
// counts values, so points of a sequential channel are multiplied first: point 10 of a channel
// with 3 values per point is value 30.
int32_t QufFile::PositionPointInChannel(int32_t point, int32_t mode) {
    FCD* fcd = clsDoChecks("PositionPointInChannel", true, true);
    if (!fcd)
        return 0;
    SCD& scd = *fcd->scd;
    if (scd.channelClass == kClassRainflow)
        return positionStack(*fcd, point, mode);
    int64_t index = point;
    if (scd.channelClass == kClassSequential)
        index *= valuesPerPoint(scd);
    return PositionMe(*fcd, index, mode == 1);
}

int32_t QufFile::GetScaledValue(double* value) {
    FCD* fcd = clsDoChecks("GetScaledValue", true, true);
    if (!fcd || value == nullptr)
        return 0;
    SCD& scd = *fcd->scd;
    if (scd.channelClass == kClassSequential) {
        // One double cannot hold a point of several values, so such a channel is refused before
        // anything is read.
        if (scd.header.numDimensions > 2) {
            report("clsGetScaledValue\n\nCall to GetScaledValue for Tensor Channel !\nReturning "
                   "FALSE.");
            return 0;
        }
        return GetScaledDoubleBuffer(*fcd, value, 1) == 1 ? 1 : 0;
    }
    if (scd.channelClass == kClassRainflow) {
        float stackValue;
        if (GetStackBuffer(*fcd, &stackValue, 1) != 1)
            return 0;
        *value = stackValue;
        return 1;
    }
    return 0;
}

// Delivers the stored integer without scale or offset and then moves on by one value. Types
// outside the switch, kUInt32 and the floats among them, are reported and leave both the output
// and the position alone.
int32_t QufFile::GetUnscaledValue(int32_t* value) {
    FCD* fcd = clsDoChecks("GetUnscaledValue", true, true);
    if (!fcd || value == nullptr)
        return 0;
    SCD& scd = *fcd->scd;
    if (!scd.headerLoaded) {
        report("clsGetUnscaledValue\n\nChannel definition not loaded");
        return 0;
    }
    if (scd.endOfData) {
        report("clsGetUnscaledValue\n\nEnd of file reached");
        return 0;
    }
    if (!scd.bufferLoaded() && !PositionMe(*fcd, 0, false))
        return 0;
    if (scd.positionInvalid) {
        report("clsGetUnscaledValue\n\nFile position is invalid");
        return 0;
    }
    const uint8_t* p = scd.buffer.data() + size_t(scd.readPos) * scd.valueBytes();
    switch (scd.header.dataType) {
    case kUInt8:
        *value = p[0];
        break;
    case kInt8:
        *value = int8_t(p[0]);
        break;
    case kUInt16:
        *value = getU16(p);
        break;
    case kInt16:
        *value = int16_t(getU16(p));
        break;
    case kInt32:
        *value = int32_t(getU32(p));
        break;
    default:
        report("GetUnscaledValue\n\nInvalid Data type %hu set in Channel Header",
               scd.header.dataType);
        return 0;
    }
    // The result is not looked at: the value has been delivered even if no other follows it.
    PositionMe(*fcd, 1, true);
    return 1;
}

namespace {

// Values asked for a tensor channel: n points of k values, kept below the
// 65535 values that one read delivers.
int32_t tensorValues(int32_t n, uint32_t k) {
    int64_t values = int64_t(n) * k;
    // The cap is the largest multiple of k up to 65535, so a read ends on a whole point: k = 6
    // gives 10922 * 6 = 65532.
    int64_t cap = (65535 / k) * k;
    return int32_t(std::min(values, cap));
}

} // namespace

int32_t QufFile::Get4ByteScaledBuffer(float* values, int32_t n) {
    FCD* fcd = clsDoChecks("Get4ByteScaledBuffer", true, true);
    if (!fcd)
        return -1;
    SCD& scd = *fcd->scd;
    if (scd.channelClass == kClassSequential) {
        uint32_t k = valuesPerPoint(scd);
        if (k == 1)
            return GetScaledBuffer(*fcd, values, n);
        int32_t got = GetScaledBuffer(*fcd, values, tensorValues(n, k));
        // The result counts points, not values. A failure is passed on separately because -1 / 3
        // would give 0 and look like an empty read.
        return got < 0 ? -1 : got / int32_t(k);
    }
    if (scd.channelClass == kClassRainflow)
        return GetStackBuffer(*fcd, values, n);
    return -1;
}

int32_t QufFile::Get8ByteScaledBuffer(double* values, int32_t n) {
    FCD* fcd = clsDoChecks("Get8ByteScaledBuffer", true, true);
    if (!fcd)
        return -1;
    SCD& scd = *fcd->scd;
    if (scd.channelClass == kClassSequential) {
        uint32_t k = valuesPerPoint(scd);
        if (k == 1)
            return GetScaledDoubleBuffer(*fcd, values, n);
        int32_t got = GetScaledDoubleBuffer(*fcd, values, tensorValues(n, k));
        return got < 0 ? -1 : got / int32_t(k);
    }
    if (scd.channelClass == kClassRainflow) {
        if (n <= 0 || values == nullptr)
            return 0;
        // GetStackBuffer delivers floats, so they go through a buffer of their own. Its size is
        // limited by kMaxStackCount, so a huge n does not cause a huge allocation.
        std::vector<float> stack(size_t(std::min(n, kMaxStackCount + 1)));
        int32_t got = GetStackBuffer(*fcd, stack.data(), int32_t(stack.size()));
        for (int32_t i = 0; i < got; ++i)
            values[i] = stack[i];
        return got;
    }
    return -1;
}

} // namespace quf
