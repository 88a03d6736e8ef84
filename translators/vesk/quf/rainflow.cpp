// The parts of a histogram that its counts do not hold: the rainflow residue
// (turning points not yet closed into cycles) and the unfinished
// peak-valley cycle, and the residue's own values.
#include "quf_file.h"

#include "convert.h"

#include <algorithm>
#include <cmath>

namespace quf {

namespace {

// Clamps to the range of ±kFloatLimit, so that a difference or mean worked out in double can then
// be narrowed to float.
double limited(double value) {
    return std::clamp(value, -kFloatLimit, kFloatLimit);
}

} // namespace
// Reads the flag from whatever record is in the buffer, so the caller must have positioned the
// channel at point 0 first. Both callers here do so with PositionMe(fcd, 0, false).
bool QufFile::firstRecordIsFromTo(FCD& fcd) {
    return (fcd.scd->record.pdi.flags & kRecordFromTo) != 0;
}

uint32_t QufFile::firstRecordFlags(FCD& fcd) {
    // The record in the buffer may hold flags not yet saved.
    SCD& scd = *fcd.scd;
    if (fcd.firstData() == 0)
        return 0;
    if (scd.bufferLoaded() && scd.currentRecordOffset == fcd.firstData())
        return scd.record.pdi.flags;
    // The buffer holds another record, so the flags come from the file without disturbing the
    // buffer. A record that cannot be loaded gives 0, the same answer as a record with no flags
    // set.
    StandardArea sa;
    PreData pdi;
    return LoadSAAndPDI(&fcd, fcd.firstData(), sa, pdi) ? pdi.flags : 0;
}

// Fills scd.stack once per channel and returns 1 if it is already loaded. A channel without a
// stack record, or with a count of zero, also succeeds: its stack is empty and stackPos stays -1.
int32_t QufFile::LoadRainflowStack(FCD& fcd) {
    SCD& scd = *fcd.scd;
    uint16_t mode = channelMode(fcd);
    if (!isRainflowMode(mode)) {
        report("LoadRainflowStack\n\nNot rainflow - returning FALSE");
        return 0;
    }
    if (scd.stackLoaded)
        return 1;
    // Set before anything is read, so a load that fails is reported once; later calls return 1
    // with the empty stack.
    scd.stackLoaded = true;
    scd.stack.clear();
    // A position of -1 means there is no current value: GetStackBuffer and PutStackBuffer then
    // return -1.
    scd.stackPos = -1;
    scd.stackDirty = false;
    scd.stackOverflow = false;
    scd.stackFlags = 0;
    uint32_t offset = fcd.stackRecord();
    if (offset == 0)
        return 1;
    StandardArea sa;
    PreData pdi;
    if (!LoadSAAndPDI(&fcd, offset, sa, pdi)) {
        report("LoadRainflowStack\n\nNo stack - returning FALSE");
        return 0;
    }
    // The count comes from the file, so it is checked before it sizes the buffer below.
    if (pdi.count > uint32_t(kMaxStackCount)) {
        report("LoadRainflowStack\n\nRainflow stack is too big\nSize %ld.\n\nThe plotted "
               "rainflow will not include the unclosed cycles.",
               long(pdi.count));
        return 0;
    }
    scd.stackFlags = pdi.flags;
    scd.stackOverflow = (pdi.flags & kRecordStackOverflow) != 0;
    if (pdi.count == 0)
        return 1;
    uint32_t at = offset + kDataValuesStart;
    // In mode 104 the record holds a descriptor where the values would be, and the values start at
    // the offset that descriptor gives.
    if (mode == 104) {
        uint8_t bytes[kRemoteBytes];
        if (!readAt(at, bytes, sizeof bytes)) {
            report("clsLoadRainFlowStack failed to load remote struct.");
            return 0;
        }
        at = RemoteDescriptor::decode(bytes).offset();
        if (stream_->seek(at, QufStream::Origin::Begin) != int64_t(at)) {
            report("clsLoadRainFlowStack failed to seek to start of remote data.");
            return 0;
        }
    }
    std::vector<uint8_t> bytes(size_t(pdi.count) * 4);
    if (!readAt(at, bytes.data(), bytes.size())) {
        report("LoadRainflowStack\n\nRead 1 failed");
        return 0;
    }
    // The stack is sized only after the whole read succeeded, so a failed read leaves it empty
    // rather than partly filled.
    scd.stack.resize(pdi.count);
    for (size_t i = 0; i < scd.stack.size(); ++i)
        scd.stack[i] = getF32(bytes.data() + 4 * i);
    scd.stackPos = 0;
    return 1;
}

// Turns the residue into closed cycles, kept as bin pairs in scd.cycles. LoadRainflowStack must
// have run first. The result is kept until PutStackBuffer changes a value and clears
// cyclesEvaluated.
int32_t QufFile::EvaluateRainflowStack(FCD& fcd) {
    SCD& scd = *fcd.scd;
    if (!isRainflowMode(channelMode(fcd)) || !scd.stackLoaded)
        return 0;
    if (scd.cyclesEvaluated)
        return 1;
    scd.cyclesEvaluated = true;
    scd.cycles.clear();
    if (scd.stack.empty())
        return 1;
    // Brings the first data record into the buffer, because firstRecordIsFromTo reads its flag
    // from there.
    if (!PositionMe(fcd, 0, false)) {
        report("EvaluateRainflowStack\n\nclsPositionMe failed");
        return 0;
    }
    bool fromTo = firstRecordIsFromTo(fcd);
    bool oneAxis = scd.header.numDimensions <= 2;

    // A closed sequence: start at the largest value and end with it again.
    const std::vector<float>& stack = scd.stack;
    // Rotating the residue to its maximum lets every range close. For {2, 5, 1, 4}, top is 1 and
    // the sequence becomes 5, 1, 4, 2, 5.
    size_t top = size_t(std::max_element(stack.begin(), stack.end()) - stack.begin());
    std::vector<float> sequence(stack.begin() + top, stack.end());
    sequence.insert(sequence.end(), stack.begin(), stack.begin() + top);
    sequence.push_back(stack[top]);

    // Turning points, expecting a fall after the maximum.
    std::vector<float> points{sequence.front()};
    bool falling = true;
    for (size_t i = 1; i + 1 < sequence.size(); ++i) {
        float value = sequence[i], next = sequence[i + 1];
        // Both comparisons are strict, so a run of equal values gives one turning point: in 5, 3,
        // 3, 4 the first 3 is passed over and the second is kept.
        if ((falling && next > value) || (!falling && next < value)) {
            points.push_back(value);
            falling = !falling;
        }
    }
    points.push_back(sequence.back());

    std::vector<float> open;
    for (float point : points) {
        open.push_back(point);
        while (open.size() >= 3) {
            size_t t = open.size() - 1;
            double x = limited(std::fabs(double(open[t]) - open[t - 1]));
            double y = limited(std::fabs(double(open[t - 1]) - open[t - 2]));
            // The earlier range y closes once the newest range x is at least as large. With points
            // 5, 1, 4, 2, 5 the last 5 first closes 4 to 2 (x = 3, y = 2), then 5 to 1 (x = 4, y =
            // 4). That second cycle needs equality to count as closing.
            if (x < y)
                break;
            float cycle[2];
            if (oneAxis) {
                cycle[0] = float(y);
                cycle[1] = 0;
            } else if (fromTo) {
                // From-to histograms keep the direction of the cycle, so the start and end go in
                // unsorted; the other layouts use the range, with the mean as second axis.
                cycle[0] = open[t - 2];
                cycle[1] = open[t - 1];
            } else {
                cycle[0] = float(y);
                cycle[1] = float(limited((double(open[t - 1]) + open[t - 2]) / 2));
            }
            std::array<int32_t, 2> bins;
            if (!GetBinForCycle(fcd, cycle, bins)) {
                report("EvaluateRainflowStack\n\nclsGetBinForCycle failed");
                return 0;
            }
            scd.cycles.push_back(bins);
            // Removes both ends of the closed cycle but keeps the newest point, which the loop
            // then compares with the range before it.
            open.erase(open.begin() + long(t - 2), open.begin() + long(t));
        }
    }
    return 1;
}

// Finds the unfinished cycle as two floats directly behind the values of the last data record, and
// stores its bins in pvBins. A return of 1 does not mean there is a cycle: pvPresent tells that.
int32_t QufFile::LoadPVExtraCycles(FCD& fcd) {
    SCD& scd = *fcd.scd;
    uint16_t mode = channelMode(fcd);
    if (!isPeakValleyMode(mode))
        return 0;
    if (scd.pvLoaded)
        return 1;
    scd.pvLoaded = true;
    scd.pvPresent = false;
    if (scd.total == -1)
        SetTotalPoints(fcd);
    // Positioning at the last point loads the last record, whose count and offset are used below.
    if (scd.total < 1 || !PositionMe(fcd, scd.total - 1, false)) {
        report("LoadPVExtraCycle\n\nCould not position to load last cycle at %ld",
               long(scd.total - 2));
        return 0;
    }
    const CurrentRecord& record = scd.record;
    uint32_t offset = scd.currentRecordOffset;
    // Kept in 64 bits so that the sum with the offset cannot wrap before it is checked against
    // UINT32_MAX.
    uint64_t valueBytes = uint64_t(record.pdi.count) * scd.valueBytes();
    uint64_t at;
    if (mode == 105) {
        uint8_t bytes[kRemoteBytes];
        if (!readAt(offset + kDataValuesStart, bytes, sizeof bytes)) {
            report("clsLoadPVExtraCycles failed to load remote struct.");
            return 0;
        }
        at = RemoteDescriptor::decode(bytes).offset() + valueBytes;
    } else {
        // A last record without room for the extra cycle has none.
        if (record.sa.length < valueBytes + kDataValuesStart + 8) {
            PositionMe(fcd, 0, false);
            return 1;
        }
        at = offset + kDataValuesStart + valueBytes;
    }
    uint8_t bytes[8];
    if (at > UINT32_MAX || stream_->seek(int64_t(at), QufStream::Origin::Begin) != int64_t(at)) {
        if (mode == 105)
            report("clsLoadPVExtraCycles failed to seek to start of remote data.");
        else
            report("LoadPVExtraCycles\n\nSeek to read extra PV cycles failed\nPosition %ld",
                   long(at));
        return 0;
    }
    if (stream_->read(bytes, 8) != 8) {
        report("LoadPVExtraCycles\n\nUnable to read in extra PV cycle");
        return 0;
    }
    float a = getF32(bytes), b = getF32(bytes + 4);
    // Back to the first point, both to leave the channel rewound and to put the first record in
    // the buffer for firstRecordIsFromTo.
    PositionMe(fcd, 0, false);
    // Two values above 1e20 mark an empty slot, which is a success without a cycle.
    if (a > 1e20f && b > 1e20f)
        return 1;
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    if (!(a >= -1e20f && a <= 1e20f && b >= -1e20f && b <= 1e20f)) {
        report("LoadPVCycle\n\nPV Cycle is not valid");
        return 0;
    }
    float cycle[2];
    if (scd.header.numDimensions <= 2) {
        cycle[0] = std::fabs(a - b);
        cycle[1] = 0;
    } else if (firstRecordIsFromTo(fcd)) {
        cycle[0] = a;
        cycle[1] = b;
    } else {
        // Range and mean: a = 3 and b = -1 give 4 and 1.
        cycle[0] = std::fabs(a - b);
        cycle[1] = (a + b) / 2;
    }
    if (!GetBinForCycle(fcd, cycle, scd.pvBins))
        return 0;
    scd.pvPresent = true;
    return 1;
}

// Moves to value a, or by a from the current position when mode is 1 and there is one. With five
// values and stackPos 2, a step of 2 lands on 4; a step of 3 gives 5, which is outside, so
// stackPos becomes -1 and the result is 0.
int32_t QufFile::positionStack(FCD& fcd, int32_t a, int32_t mode) {
    SCD& scd = *fcd.scd;
    if (!LoadRainflowStack(fcd)) {
        report("PositionPointInChannel\n\nLoad Rainflow stack failed");
        return 0;
    }
    int64_t target = a;
    if (mode == 1 && scd.stackPos >= 0)
        target += scd.stackPos;
    bool inside = target >= 0 && target < int64_t(scd.stack.size());
    scd.stackPos = inside ? target : -1;
    // Rewinding the stack rewinds the counts too, when there are any.
    if (a == 0 && mode == 0 && fcd.firstData() != 0 && !PositionMe(fcd, 0, false))
        return 0;
    // Target 0 succeeds even on an empty stack, though stackPos is then -1.
    return inside || target == 0 ? 1 : 0;
}

// Copies up to n values from stackPos and moves past them. Reading five values three at a time
// returns 3, then 2, then -1, as reaching the end clears the position.
int32_t QufFile::GetStackBuffer(FCD& fcd, float* out, int32_t n) {
    if (!fcd.scd) {
        report("GetStackBuffer\n\npFC or pSCD == NULL");
        return -1;
    }
    SCD& scd = *fcd.scd;
    if (scd.stackPos < 0)
        return -1;
    if (n <= 0 || out == nullptr)
        return 0;
    int64_t m = std::min<int64_t>(n, int64_t(scd.stack.size()) - scd.stackPos);
    std::copy_n(scd.stack.begin() + scd.stackPos, m, out);
    scd.stackPos += m;
    if (scd.stackPos >= int64_t(scd.stack.size()))
        scd.stackPos = -1;
    return int32_t(m);
}

// Overwrites values from stackPos on and never lengthens the stack: input beyond its end is left
// out, and the return value tells how many were taken.
int32_t QufFile::PutStackBuffer(FCD& fcd, const float* in, int32_t n) {
    if (!fcd.scd) {
        report("PutStackBuffer\n\npFC or pSCD == NULL");
        return -1;
    }
    SCD& scd = *fcd.scd;
    if (scd.stackPos < 0)
        return -1;
    if (n <= 0 || in == nullptr)
        return 0;
    int64_t m = std::min<int64_t>(n, int64_t(scd.stack.size()) - scd.stackPos);
    std::copy_n(in, m, scd.stack.begin() + scd.stackPos);
    scd.stackDirty = true;
    // The cycles were derived from the old values, so the next EvaluateRainflowStack must work
    // them out again.
    scd.cyclesEvaluated = false;
    scd.stackPos += m;
    if (scd.stackPos >= int64_t(scd.stack.size()))
        scd.stackPos = -1;
    return int32_t(m);
}

// Returns 0 both on failure and when there is nothing to save. On failure stackDirty stays set, so
// the values still count as unsaved.
int32_t QufFile::SaveRFStack(FCD& fcd) {
    SCD& scd = *fcd.scd;
    uint16_t mode = channelMode(fcd);
    if (!scd.stackLoaded || !scd.stackDirty || !isRainflowMode(mode))
        return 0;
    if (mode == 104) {
        // The residue of a PCM file lies in its remote area, which is never written.
        report("SaveRFStack\n\nCannot save a remote Rainflow stack");
        return 0;
    }
    uint32_t count = uint32_t(scd.stack.size());
    uint32_t size = kDataValuesStart + 4 * count;
    std::vector<uint8_t> bytes(size);
    PreData pdi;
    pdi.count = count;
    uint32_t offset = fcd.stackRecord();
    StandardArea sa;
    PreData old;
    // The existing record is reused only if its length has room for the new size; otherwise a new
    // one is appended.
    bool inPlace = offset != 0 && LoadSAAndPDI(&fcd, offset, sa, old) && sa.length >= size;
    pdi.flags = inPlace ? scd.stackFlags : 0;
    pdi.encode(bytes.data() + kStandardAreaBytes);
    for (uint32_t i = 0; i < count; ++i)
        putF32(bytes.data() + kDataValuesStart + 4 * i, scd.stack[i]);
    if (inPlace) {
        // Writing starts behind the standard area, so the record keeps its length and links.
        if (stream_->seek(offset + kStandardAreaBytes, QufStream::Origin::Begin) !=
            int64_t(offset) + kStandardAreaBytes) {
            report("SaveRFStack\n\nFailed to move to pos %ld to save Rainflow stack!",
                   long(offset + kStandardAreaBytes));
            return 0;
        }
        if (stream_->write(bytes.data() + kStandardAreaBytes, size - kStandardAreaBytes) !=
            size - kStandardAreaBytes) {
            report("SaveRFStack\n\nFailed to save Rainflow stack record at %ld !!", long(offset));
            return 0;
        }
    } else {
        // The record is complete in the file before the channel list links it.
        StandardArea record;
        record.type = kRainflowStackRecord;
        record.logicalChannel = fcd.logicalNumber();
        record.keyWord = mode;
        record.length = size;
        // With false, AddNewRecord writes nothing: it sets record.position and leaves the stream
        // at the end of the file. The encode must therefore come after it, and the write below
        // needs no seek.
        int64_t at = AddNewRecord(record, false);
        if (at < 0)
            return 0;
        record.encode(bytes.data());
        if (stream_->write(bytes.data(), size) != size) {
            report("SaveRFStack\n\nFailed to save Rainflow stack record at %ld !!", long(at));
            return 0;
        }
        fcd.setWord(kListStackAt, uint32_t(at));
        // The link is so far only in memory; flushChannel saves the channel list after the stack
        // because of this flag.
        fcd.dirty = true;
        scd.stackFlags = 0;
    }
    scd.stackDirty = false;
    return 1;
}

} // namespace quf
