// Positioning: the total number of values, the search for the record that
// holds a value, the list of visited records that shortens later searches,
// and moving the read position.
#include "quf_file.h"

#include "told_once.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quf {

int32_t QufFile::SetTotalPoints(FCD& fcd) {
    SCD& scd = *fcd.scd;
    uint16_t n = scd.header.numDimensions;
    if (n == 0 || scd.dims.size() < n)
        return 0;
    uint32_t e = (n > 2 || isHistogramMode(scd.dataMode())) ? 2 : 0;
    uint64_t total = 1;
    for (uint16_t i = 0; i + 1 < n; ++i) {
        total *= uint64_t(scd.dims[i].count) + e;
        // Counts from a damaged header can multiply past any real file.
        if (total > UINT32_MAX)
            return 0;
    }
    scd.total = int64_t(total);
    return 1;
}

int32_t QufFile::AddRecToDataList(FCD& fcd, uint32_t offset, uint32_t first, uint32_t count) {
    SCD& scd = *fcd.scd;
    if (scd.dataList.size() >= kMaxDataListEntries)
        return 0;
    if (scd.total == -1)
        SetTotalPoints(fcd);
    const uint64_t threshold = dataListSpacing(scd);
    auto near = [&](const DataListEntry& e) {
        int64_t distance = first < e.first ? int64_t(e.first) - first : int64_t(first) - e.last;
        return uint64_t(std::llabs(distance)) <= threshold;
    };
    // Reading forward meets the records in order: most of them fall near the
    // last entry.
    if (nearLastDataListEntry(scd, first, threshold))
        return 1;
    // The list is kept in order of first values, so only the neighbours of
    // first can lie within the threshold.
    // The first entry whose first value is not below first: at the cursor or
    // just after it when the channel is read on in order, else searched for.
    const auto& list = scd.dataList;
    auto boundsFirst = [&](size_t i) {
        return i <= list.size() && (i == list.size() || list[i].first >= first) &&
               (i == 0 || list[i - 1].first < first);
    };
    size_t index = scd.dataListCursor;
    if (!boundsFirst(index)) {
        if (boundsFirst(index + 1))
            ++index;
        else
            index = size_t(
                std::lower_bound(list.begin(), list.end(), first,
                                 [](const DataListEntry& e, uint32_t f) { return e.first < f; }) -
                list.begin());
    }
    scd.dataListCursor = index;
    auto it = scd.dataList.begin() + ptrdiff_t(index);
    if ((it != scd.dataList.end() && near(*it)) || (it != scd.dataList.begin() && near(*(it - 1))))
        return 1;
    uint32_t last = count ? first + count - 1 : first;
    scd.dataList.insert(it, DataListEntry{offset, first, last});
    return 1;
}

int32_t QufFile::clsGetNearestRecFromDataList(FCD& fcd, uint32_t a) {
    const auto& list = fcd.scd->dataList;
    if (list.empty())
        return -1;
    auto it = std::upper_bound(list.begin(), list.end(), a,
                               [](uint32_t v, const DataListEntry& e) { return v < e.first; });
    int32_t best = -1;
    int64_t bestDistance = 2000000000;
    auto consider = [&](size_t i) {
        const DataListEntry& e = list[i];
        if (e.first <= a && a <= e.last) {
            best = int32_t(i);
            bestDistance = -1;
            return;
        }
        int64_t distance = std::llabs(a < e.first ? int64_t(e.first) - a : int64_t(a) - e.last);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int32_t(i);
        }
    };
    size_t index = size_t(it - list.begin());
    if (index > 0)
        consider(index - 1);
    if (bestDistance >= 0 && index < list.size())
        consider(index);
    return best;
}

int32_t QufFile::FindRecordWithPoint(FCD& fcd, uint32_t a, uint32_t& offset, StandardArea& sa,
                                     PreData& pdi) {
    SCD& scd = *fcd.scd;
    auto loadFirst = [&]() {
        offset = fcd.firstData();
        if (offset == 0 || !LoadSAAndPDI(&fcd, offset, sa, pdi)) {
            scd.endOfData = true;
            return false;
        }
        return true;
    };
    auto holds = [&]() {
        return a >= pdi.firstPoint && uint64_t(a) < uint64_t(pdi.firstPoint) + pdi.count;
    };
    if (a == 0 || offset == 0)
        if (!loadFirst())
            return 0;
    if (holds())
        return 1;
    // Reading on from the end of a record: its successor, wherever the data
    // list would start the search.
    if (sa.forward != 0 && uint64_t(a) == uint64_t(pdi.firstPoint) + pdi.count) {
        uint32_t next = sa.forward;
        StandardArea nextSA;
        PreData nextPdi;
        if (LoadSAAndPDI(&fcd, next, nextSA, nextPdi) && a >= nextPdi.firstPoint &&
            uint64_t(a) < uint64_t(nextPdi.firstPoint) + nextPdi.count) {
            offset = next;
            sa = nextSA;
            pdi = nextPdi;
            AddRecToDataList(fcd, offset, pdi.firstPoint, pdi.count);
            return 1;
        }
    }
    int32_t entry = clsGetNearestRecFromDataList(fcd, a);
    if (entry >= 0) {
        const DataListEntry& e = scd.dataList[entry];
        if (std::llabs(int64_t(e.first) - a) < std::llabs(int64_t(pdi.firstPoint) - a)) {
            offset = e.offset;
            if (!LoadSAAndPDI(&fcd, offset, sa, pdi))
                return 0;
        }
    }
    if (a < pdi.firstPoint / 2 && !loadFirst())
        return 0;
    uint32_t last = fcd.lastData();
    if (sa.forward != 0 && last != 0 && last != scd.record.sa.forward &&
        uint64_t(a) > (uint64_t(std::max<int64_t>(scd.total, 0)) + pdi.firstPoint) / 2) {
        // A target in the far part of the channel: start from the record
        // before the last rather than walking the whole chain.
        StandardArea lastSA;
        if (!LoadStandardArea(&fcd, last, lastSA) || lastSA.position == 0)
            return 0;
        offset = lastSA.backward;
        if (!LoadSAAndPDI(&fcd, offset, sa, pdi))
            return 0;
    }
    if (holds())
        return 1;
    // Records without values (an empty burst) are walked over, so the search
    // goes forward from any record that starts at or before a.
    bool forward = a >= pdi.firstPoint;
    uint64_t steps = 0;
    for (;;) {
        uint32_t next = forward ? sa.forward : sa.backward;
        if (next == 0) {
            if (forward && uint64_t(a) == uint64_t(pdi.firstPoint) + pdi.count)
                scd.endOfData = true;
            return 0;
        }
        if (chainTooLong(++steps)) {
            report("FindRecordWithPoint\n\nThe data chain loops at %ld", long(next));
            return 0;
        }
        offset = next;
        if (!LoadSAAndPDI(&fcd, offset, sa, pdi))
            return 0;
        AddRecToDataList(fcd, offset, pdi.firstPoint, pdi.count);
        if (forward ? uint64_t(a) < uint64_t(pdi.firstPoint) + pdi.count : a >= pdi.firstPoint)
            return 1;
    }
}

int32_t QufFile::PositionMe(FCD& fcd, int64_t a, bool relative) {
    SCD& scd = *fcd.scd;
    scd.positionInvalid = true;
    if (relative) {
        if (a != 0 && scd.endOfData) {
            report("PositionMe\n\nFailing #1\nPast end of data");
            return 0;
        }
        a += int64_t(scd.bufferFirst) + std::max<int64_t>(scd.readPos, 0);
    }
    if (scd.total == -1)
        SetTotalPoints(fcd);
    if (scd.total == -1) {
        report("PositionMe\n\nFailing #2\nTotalPoints uninitialised");
        return 0;
    }
    if (a < 0 || a > scd.total) {
        report("PositionMe\n\nFailing #3\nOut of range\n%ld should be in range 0 to %ld", long(a),
               long(scd.total));
        return 0;
    }
    // Values not yet in the file are saved before the buffer is reused.
    auto saveIfDirty = [&]() {
        if (scd.dataDirty || scd.recordHeaderDirty)
            SaveDataBuffer(fcd);
    };
    if (!scd.bufferLoaded() || a == 0) {
        saveIfDirty();
        if (!writing_ && fcd.firstData() == 0 && scd.total > 0 &&
            !isHistogramMode(scd.dataMode())) {
            // A writer that stopped before its first data record leaves a
            // header that claims points the file does not hold.
            char text[512];
            std::snprintf(text, sizeof text,
                          "%s is cut short: channel %u (%s) claims %lld points but holds none.",
                          name_.c_str(), unsigned(fcd.logicalNumber()), fcd.name().c_str(),
                          static_cast<long long>(scd.total));
            if (datamode::firstTelling(text, name_))
                report("%s", text);
            scd.endOfData = true;
            return 0;
        }
        if (!LoadDataBuffer(fcd, fcd.firstData()))
            return 0;
    }
    scd.endOfData = false;
    auto inBuffer = [&]() {
        return a >= scd.bufferFirst && uint64_t(a) - scd.bufferFirst < scd.valuesInBuffer;
    };
    auto settle = [&]() {
        scd.readPos = a - scd.bufferFirst;
        scd.positionInvalid = false;
        return 1;
    };
    if (inBuffer())
        return settle();
    saveIfDirty();
    const PreData& pdi = scd.record.pdi;
    auto moveWindow = [&](const char* failure) {
        // Each load moves at least one window, so a record of n values needs
        // at most n loads.
        for (uint64_t tries = 0; !inBuffer(); ++tries) {
            if (tries > pdi.count || !RepeatLoadBuffer(fcd, a >= scd.bufferFirst, uint32_t(a))) {
                report("%s", failure);
                return 0;
            }
        }
        return settle();
    };
    if (scd.currentRecordOffset != 0 && a >= pdi.firstPoint &&
        uint64_t(a) < uint64_t(pdi.firstPoint) + pdi.count)
        return moveWindow("PositionMe\n\nFailing #5\nRepeatLoadBuffer failed");
    uint32_t offset = scd.currentRecordOffset;
    StandardArea sa = scd.record.sa;
    PreData found = scd.record.pdi;
    if (!FindRecordWithPoint(fcd, uint32_t(a), offset, sa, found))
        return 0;
    if (!LoadDataBuffer(fcd, offset, &sa, &found)) {
        report("PositionMe\n\nFailing #7\nLoadDataBuffer Failed");
        return 0;
    }
    return moveWindow("PositionMe\n\nFailing #8\nRepeatLoadBuffer Failed");
}

} // namespace quf
