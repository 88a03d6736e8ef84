// Bursts: channels recorded only around trigger events, one data record per
// burst, each with its own start, length and pretrigger.
#include "quf_file.h"

#include <algorithm>
#include <cmath>

namespace quf {

// Keeps a list of a channel's bursts, answers questions about them by 1-based index, and appends
// new ones. The list is built by walking the chain of data records and then stays in scd.bursts,
// guarded by burstsLoaded. Appending writes a complete zero-filled record, links it behind the
// last one, extends the list and points the data buffer at the new record. Lengths and pretriggers
// count values in the file but points in the list, with valuesPerPoint converting between them.
int32_t QufFile::EvaluateBurstInfo(FCD& fcd) {
    if (!fcd.scd) {
        report("EvaluateBurstInfo\n\npFC == NULL or pSCD == NULL");
        return 0;
    }
    SCD& scd = *fcd.scd;
    if (!isBurstMode(scd.dataMode())) {
        report("EvaluateBurstInfo\n\nNot a burst");
        return 0;
    }
    if (scd.burstsLoaded)
        return 1;
    scd.bursts.clear();
    if (scd.total == -1)
        SetTotalPoints(fcd);
    // A channel without data counts as loaded with an empty list, so it is not evaluated again on
    // the next question.
    if (scd.total == -1 || fcd.firstData() == 0 || scd.dims.empty()) {
        scd.burstsLoaded = true;
        return 1;
    }
    scd.burstsLoaded = true;
    uint32_t k = valuesPerPoint(scd);
    double interval = scd.dims[0].interval, base = scd.dims[0].base;
    uint64_t walked = 0, steps = 0;
    for (uint32_t offset = fcd.firstData(); offset != 0;) {
        StandardArea sa;
        PreData pdi;
        uint8_t bytes[kBurstInfoBytes];
        // The step count stops a chain that loops back on itself. The burst details are read
        // without a seek, straight after the standard area and PreData.
        if (chainTooLong(++steps) || !LoadSAAndPDI(&fcd, offset, sa, pdi) ||
            stream_->read(bytes, sizeof bytes) != sizeof bytes) {
            // A partial list is dropped and the flag cleared, so the next call walks the chain
            // afresh.
            scd.burstsLoaded = false;
            scd.bursts.clear();
            return 0;
        }
        BurstInfo info = BurstInfo::decode(bytes);
        // A record without values gets no entry, so the index counts only bursts that hold data.
        if (pdi.count > 0) {
            Burst burst;
            burst.points = int32_t(pdi.count / k);
            burst.pretrigger = int32_t(info.pretrigger / k);
            burst.start = info.startIndex * interval + base;
            // The end is the time of the last point, not one interval past it. With interval 0.5
            // and base 5, a start index of 100 gives 55, and 300 points end at 55 + 299 * 0.5 =
            // 204.5.
            burst.end = burst.start + (burst.points - 1) * interval;
            scd.bursts.push_back(burst);
        }
        walked += uint64_t(pdi.count);
        if (walked >= uint64_t(scd.total))
            break;
        offset = sa.forward;
    }
    return 1;
}

int32_t QufFile::GetNumBursts() {
    FCD* fcd = clsDoChecks("GetNumBursts", true, false);
    // Asking a channel that is not a burst channel is a question, not an error.
    if (!fcd || !isBurstMode(fcd->scd->dataMode()))
        return -1;
    // A burst channel without bursts answers 0; -1 means a failure or another kind of channel.
    return EvaluateBurstInfo(*fcd) ? int32_t(fcd->scd->bursts.size()) : -1;
}

int32_t QufFile::GetBurstBase(int32_t index, double* base) {
    FCD* fcd = clsDoChecks("GetBurstBase", true, false);
    if (base)
        *base = 0;
    if (!fcd || base == nullptr || !EvaluateBurstInfo(*fcd))
        return 0;
    const auto& bursts = fcd->scd->bursts;
    if (index < 1 || index > int32_t(bursts.size()))
        return 0;
    *base = bursts[index - 1].start;
    return 1;
}

int32_t QufFile::GetBurstPoints(int32_t index) {
    FCD* fcd = clsDoChecks("GetBurstPoints", true, false);
    if (!fcd || !EvaluateBurstInfo(*fcd))
        return -1;
    const auto& bursts = fcd->scd->bursts;
    if (index < 1 || index > int32_t(bursts.size()))
        return -1;
    return bursts[index - 1].points;
}

int32_t QufFile::GetBurstPreTriggerLength(int32_t index) {
    FCD* fcd = clsDoChecks("GetBurstPreTriggerLength", true, false);
    if (!fcd || !EvaluateBurstInfo(*fcd))
        return -1;
    const auto& bursts = fcd->scd->bursts;
    if (index < 1 || index > int32_t(bursts.size()))
        return -1;
    return bursts[index - 1].pretrigger;
}

// Answers 1 when the next value to be read is the first of its burst, so that a reader can tell
// where time jumps.
int32_t QufFile::IsDiscontinuity() {
    FCD* fcd = clsDoChecks("IsDiscontinuity", true, true);
    if (!fcd)
        return 0;
    SCD& scd = *fcd->scd;
    if (scd.endOfData || !isBurstMode(scd.dataMode()))
        return 0;
    if (!scd.bufferLoaded() && !PositionMe(*fcd, 0, false))
        return 0;
    // A long burst passes through the buffer in several windows, and each may start with readPos
    // 0. Only the first window also begins at the record's own first value: for a record starting
    // at 1000, a window starting at 1500 is no discontinuity.
    return scd.readPos == 0 && scd.bufferFirst == scd.record.pdi.firstPoint ? 1 : 0;
}

// Returns the new burst's 1-based number, -1 when the request is refused or a step fails, and 0
// when writing the blank record fails. The order matters: the old buffer is saved first, the new
// record is written next, and the links to it come last.
int32_t QufFile::AddBurst(double startTime, int32_t points, int32_t pretrigger) {
    FCD* fcd = clsDoChecks("AddBurst", true, true);
    if (!fcd)
        return -1;
    SCD& scd = *fcd->scd;
    uint32_t k = valuesPerPoint(scd);
    uint32_t v = scd.valueBytes();
    // The product is taken in 64 bits so that the length check below sees the true size; a
    // negative count is held at 0 here and refused there.
    uint64_t values = uint64_t(std::max(points, 0)) * k;
    uint64_t length = values * v + kBurstValuesStart;
    if (points < 0 || pretrigger < 0 || length > UINT32_MAX || scd.dims.empty()) {
        report("AddBurst\n\nInvalid burst of %ld points", long(points));
        return -1;
    }
    // Values still in the buffer belong to the previous burst (or, on a
    // channel that is no burst channel, make it one with data).
    if ((scd.dataDirty || scd.recordHeaderDirty) && !SaveDataBuffer(*fcd))
        return -1;
    bool first = fcd->firstData() == 0;
    if (!first) {
        if (scd.dataMode() != 2 || fcd->listDataMode() != 2) {
            report("AddBurst\n\nA request to add a burst to a non burst channel has been "
                   "recived !");
            return -1;
        }
        // The list must be complete before the new burst is added at its end, since its size
        // becomes the returned number.
        if (!EvaluateBurstInfo(*fcd)) {
            report("AddBurst\n\nEvaluateBurstInfo failed !");
            return -1;
        }
    }

    // The neighbour the new burst follows: the last record of the chain.
    uint32_t neighbour = 0;
    PreData neighbourPdi;
    if (!first) {
        StandardArea sa;
        // If the buffer already belongs to the last record, its copy in memory serves and nothing
        // is read.
        if (scd.bufferLoaded() && scd.currentRecordOffset != 0 && scd.record.sa.forward == 0) {
            neighbour = scd.currentRecordOffset;
            neighbourPdi = scd.record.pdi;
        } else {
            uint32_t offset = fcd->lastData();
            // The stored last offset is used only if its record loads and has no successor;
            // otherwise the chain is walked from the first record.
            if (offset == 0 || !LoadSAAndPDI(fcd, offset, sa, neighbourPdi) || sa.forward != 0) {
                offset = fcd->firstData();
                uint64_t steps = 0;
                for (;;) {
                    if (chainTooLong(++steps) || !LoadSAAndPDI(fcd, offset, sa, neighbourPdi)) {
                        report(steps == 1 ? "AddBurst\n\nCould not load SA for first data buffer"
                                          : "AddBurst\n\nCould not load SA for next data buffer");
                        return -1;
                    }
                    if (sa.forward == 0)
                        break;
                    offset = sa.forward;
                }
            }
            neighbour = offset;
        }
    }

    // Points are numbered across the whole chain in u32.
    uint64_t firstPoint = first ? 0 : uint64_t(neighbourPdi.firstPoint) + neighbourPdi.count;
    if (firstPoint + values > UINT32_MAX) {
        report("AddBurst\n\nInvalid burst of %ld points", long(points));
        return -1;
    }

    CurrentRecord record;
    record.sa.type = kDataRecord;
    record.sa.logicalChannel = fcd->logicalNumber();
    record.sa.keyWord = 2;
    record.sa.length = uint32_t(length);
    // Chains are doubly linked, bursts too.
    record.sa.backward = neighbour;
    int64_t at = AddNewRecord(record.sa, false);
    if (at < 0)
        return -1;
    uint32_t offset = uint32_t(at);
    record.pdi.firstPoint = uint32_t(firstPoint);
    record.pdi.count = uint32_t(values);
    record.burst.pretrigger = uint32_t(pretrigger) * k;
    double interval = scd.dims[0].interval;
    // The start time is stored as a whole number of intervals, rounded half up: with base 5 and
    // interval 0.5, a start of 55.3 gives 100.6 and is stored as 101. A time before the base
    // becomes 0, as does any time when the interval is 0.
    double index = interval != 0 ? (startTime - scd.dims[0].base) / interval : 0;
    double whole = std::floor(index);
    index = index - whole >= 0.5 ? whole + 1 : whole;
    record.burst.startIndex = uint32_t(std::clamp(index, 0.0, 4294967295.0));

    // The whole burst, zero values included, is in the file before anything
    // links to it.
    std::vector<uint8_t> head(kBurstValuesStart);
    record.sa.encode(head.data());
    record.pdi.encode(head.data() + kStandardAreaBytes);
    record.burst.encode(head.data() + kDataValuesStart);
    if (stream_->seek(at, QufStream::Origin::Begin) != at) {
        report("AddBurst\n\nCould not seek to prewrite burst");
        return -1;
    }
    if (stream_->write(head.data(), head.size()) != head.size()) {
        report("AddBurst\n\nCould not prewrite burst (II)");
        return 0;
    }
    // The zeros go out in blocks of at most 65530 bytes, so a huge burst needs no buffer of its
    // own size. A burst of no points writes none.
    std::vector<uint8_t> zeros(size_t(std::min<uint64_t>(values * v, 65530)), 0);
    for (uint64_t left = values * v; left > 0;) {
        size_t piece = size_t(std::min<uint64_t>(left, zeros.size()));
        if (stream_->write(zeros.data(), piece) != piece) {
            report("AddBurst\n\nCould not prewrite burst (II)");
            return 0;
        }
        left -= piece;
    }

    if (first) {
        // The first burst turns the channel into a burst channel. Header and list record both take
        // mode 2, which later calls require of the two.
        scd.headerSA.keyWord = 2;
        fcd->sa.keyWord = 2;
        scd.headerDirty = true;
        fcd->setWord(kListFirstDataAt, offset);
        scd.bursts.clear();
        scd.burstsLoaded = true;
    } else if (neighbour == scd.currentRecordOffset && scd.bufferLoaded()) {
        // The neighbour is the record in the buffer, so its copy in memory has to change too;
        // otherwise a later save of it would write the old forward link back.
        scd.record.sa.forward = offset;
        if (!SaveStandardArea(scd.record.sa))
            return -1;
    } else {
        StandardArea sa;
        if (!LoadStandardArea(fcd, neighbour, sa) || sa.position == 0) {
            report("AddBurst\n\nCould not load SA for next data buffer");
            return -1;
        }
        sa.forward = offset;
        if (!SaveStandardArea(sa))
            return -1;
    }
    fcd->setWord(kListLastDataAt, offset);
    fcd->dirty = true;
    // The channel's points cover every burst: its values are positioned
    // within them while they are written, and readers find the bursts by
    // them. A larger count that the caller put stays.
    uint64_t end = (firstPoint + values + k - 1) / k;
    if (end > scd.dims[0].count) {
        scd.dims[0].count = uint32_t(end);
        scd.headerDirty = true;
    }
    // The cached total is out of date now and is marked as not computed.
    scd.total = -1;
    scd.valuesPlaced = std::max(scd.valuesPlaced, firstPoint + values);

    // The buffer now receives the burst's values, which overwrite the zeros.
    uint32_t window = scd.capacity / v;
    scd.record = record;
    scd.currentRecordOffset = offset;
    scd.bufferFirst = record.pdi.firstPoint;
    // With a capacity of 1000 bytes and 4-byte values, a burst of 600 values gets a window of 250
    // and leaves 1400 bytes beyond it.
    scd.valuesInBuffer = uint32_t(std::min<uint64_t>(window, values));
    scd.bytesBeyond = values * v > scd.capacity ? uint32_t(values * v - scd.capacity) : 0;
    scd.readPos = 0;
    scd.endOfData = false;
    scd.positionInvalid = false;
    // Nothing is pending, because the file already holds the same header and zeros as the memory
    // image. That is also why the buffer is cleared next: old values left in it would differ from
    // the file.
    scd.dataDirty = scd.recordHeaderDirty = false;
    std::fill(scd.buffer.begin(), scd.buffer.end(), 0);

    Burst burst;
    burst.start = startTime;
    burst.points = points;
    burst.pretrigger = pretrigger;
    burst.end = startTime + interval * (points - 1);
    scd.bursts.push_back(burst);
    return int32_t(scd.bursts.size());
}

} // namespace quf
