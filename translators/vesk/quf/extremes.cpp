// Record extremes: the maximum and minimum that a data record can carry in its
// pre-data information, found once and reused by the fast plot and by the
// channel's absolute range.
#include "quf_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace quf {

namespace {

// "%g" in the C locale whatever the process's locale is.
std::string formatGeneral(double value) {
    // to_chars writes no terminating zero, so the string is built up to result.ptr. Six
    // significant digits are kept: 1234567 becomes 1.23457e+06.
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}

} // namespace

bool QufFile::GetMMFromBuffer(const uint8_t* values, uint32_t n, const SCD& scd, Extremes& mm) {
    if (values == nullptr && n > 0) {
        report("clsGetMMFromBuffer\n\ncBuff == NULL");
        return false;
    }
    const ChannelHeaderBody& h = scd.header;
    if (h.dataType == kFloat32) {
        for (uint32_t i = 0; i < n; ++i) {
            float value = getF32(values + 4 * i);
            if (isNonFinite(value))
                continue;
            if (mm.first) {
                mm.maximum = mm.minimum = value;
                mm.first = false;
            } else {
                mm.maximum = std::max(mm.maximum, value);
                mm.minimum = std::min(mm.minimum, value);
            }
        }
        return true;
    }
    // Integers are compared in their stored form, and just the two results are scaled afterwards.
    // That works because scaling is linear, and it saves a multiplication for each value.
    int64_t hi = 0, lo = 0;
    auto fold = [&](auto read, uint32_t width) {
        for (uint32_t i = 0; i < n; ++i) {
            int64_t value = read(values + size_t(i) * width);
            hi = i == 0 ? value : std::max(hi, value);
            lo = i == 0 ? value : std::min(lo, value);
        }
    };
    switch (h.dataType) {
    case kUInt8:
        fold([](const uint8_t* p) { return int64_t(p[0]); }, 1);
        break;
    case kInt8:
        fold([](const uint8_t* p) { return int64_t(int8_t(p[0])); }, 1);
        break;
    case kUInt16:
        fold([](const uint8_t* p) { return int64_t(getU16(p)); }, 2);
        break;
    case kInt16:
        fold([](const uint8_t* p) { return int64_t(int16_t(getU16(p))); }, 2);
        break;
    default:
        report("GetMMFromBuffer\n\nOnly supports 32 bit float and 8 and 16 bit signed and "
               "unsigned integers\n\\Brivo 0x%x",
               unsigned(h.dataType));
        return false;
    }
    // Without this return the initial 0 in hi and lo would be scaled and folded in as if it had
    // been a value.
    if (n == 0)
        return true;
    float top = float(hi * double(h.scale) + h.offset);
    float bottom = float(lo * double(h.scale) + h.offset);
    // A negative scale turns the order round: stored values 10 to 20 with scale -2 and offset 0
    // give top = -40 and bottom = -20, which have to change places.
    if (h.scale < 0)
        std::swap(top, bottom);
    if (mm.first) {
        mm.maximum = top;
        mm.minimum = bottom;
        mm.first = false;
    } else {
        mm.maximum = std::max(mm.maximum, top);
        mm.minimum = std::min(mm.minimum, bottom);
    }
    return true;
}

// Returns the record's number of values, 0 if it has no extremes to give, and -1 on failure. The
// extremes stored in the record come first, then those kept in memory, and the values are read
// only if neither is there.
int64_t QufFile::GetRecordMM(FCD& fcd, uint32_t offset, uint32_t& next, float& maximum,
                             float& minimum) {
    if (!fcd.scd) {
        report("GetRecordMM\n\npFC == NULL or pSCD == NULL");
        return -1;
    }
    SCD& scd = *fcd.scd;
    StandardArea sa;
    PreData pdi;
    if (!LoadSAAndPDI(&fcd, offset, sa, pdi))
        return -1;
    // Set before the later returns, so that a caller can step over a record that gives 0.
    next = sa.forward;
    // The flag alone is not enough: stored extremes that are NaN or infinite are ignored and found
    // again from the values.
    if ((pdi.flags & kRecordExtremesValid) && !isNonFinite(pdi.maximum) &&
        !isNonFinite(pdi.minimum)) {
        maximum = pdi.maximum;
        minimum = pdi.minimum;
        return pdi.count;
    }
    for (const auto& [at, extremes] : scd.extremesCache) {
        if (at == offset) {
            maximum = extremes.first;
            minimum = extremes.second;
            return pdi.count;
        }
    }
    if (pdi.count == 0)
        return 0;
    std::optional<std::vector<uint8_t>> values = LoadWholeDataBuffer(fcd, offset, sa, pdi);
    if (!values)
        return -1;
    Extremes mm;
    if (!GetMMFromBuffer(values->data(), pdi.count, scd, mm))
        return -1;
    // Every value missing: the record has no extremes to give.
    if (mm.first)
        return 0;
    maximum = mm.maximum;
    minimum = mm.minimum;
    if (!writing_) {
        // A file that is only read is never changed: keep them in memory.
        scd.extremesCache.emplace_back(offset, std::make_pair(maximum, minimum));
        return pdi.count;
    }
    pdi.maximum = maximum;
    pdi.minimum = minimum;
    pdi.flags |= kRecordExtremesValid;
    // The copy held for the current record has to follow, or it would still carry the old extremes
    // and flag.
    if (scd.currentRecordOffset == offset)
        scd.record.pdi = pdi;
    uint8_t bytes[kPreDataBytes];
    pdi.encode(bytes);
    // Only the pre-data block, which follows the standard area, is written again; the standard
    // area and the values stay as they are.
    uint32_t at = offset + kStandardAreaBytes;
    if (stream_->seek(at, QufStream::Origin::Begin) != int64_t(at)) {
        report("GetRecordMM\n\nSeek to write PDI failed !\nOffset to PDI %ld\nStart odf Data "
               "Record at %ld",
               long(at), long(offset));
        return -1;
    }
    if (stream_->write(bytes, sizeof bytes) != sizeof bytes) {
        report("GetRecordMM\n\nWrite PDI failed !\nOffset to PDI %ld\nStart odf Data Record at "
               "%ld",
               long(at), long(offset));
        return -1;
    }
    return pdi.count;
}

// No mean is worked out. The count of the second record stands for all of them, or that of the
// first if it is the only one; -1 means that there is no record or that one could not be loaded.
int64_t QufFile::GetAveragePtsInRec(FCD& fcd) {
    StandardArea sa;
    PreData pdi;
    if (fcd.firstData() == 0 || !LoadSAAndPDI(&fcd, fcd.firstData(), sa, pdi))
        return -1;
    if (sa.forward == 0)
        return pdi.count;
    uint32_t second = sa.forward;
    if (!LoadSAAndPDI(&fcd, second, sa, pdi))
        return -1;
    return pdi.count;
}

// With one value per point the range is merged from the record extremes. With several, all values
// are read, each component gets its own pair of keywords, and the header takes the range of the
// first component.
int32_t QufFile::EvaluateAbsoluteMaxMin() {
    FCD* fcd = clsDoChecks("EvaluateAbsoluteMaxMin", true, true);
    if (!fcd)
        return 0;
    SCD& scd = *fcd->scd;
    if (scd.channelClass != kClassSequential)
        return 0;
    // Values still in the buffer are part of the range.
    if ((scd.dataDirty || scd.recordHeaderDirty) && !SaveDataBuffer(*fcd))
        return 0;
    Extremes range;
    if (scd.header.numDimensions <= 2) {
        uint64_t steps = 0;
        for (uint32_t offset = fcd->firstData(); offset != 0 && !chainTooLong(++steps);) {
            uint32_t next = 0;
            float hi, lo;
            if (GetRecordMM(*fcd, offset, next, hi, lo) <= 0)
                break;
            range.maximum = range.first ? hi : std::max(range.maximum, hi);
            range.minimum = range.first ? lo : std::min(range.minimum, lo);
            range.first = false;
            offset = next;
        }
    } else {
        uint32_t k = valuesPerPoint(scd);
        std::vector<Extremes> components(k);
        // This branch reads through the channel's own position and does not put it back
        // afterwards.
        if (!PositionMe(*fcd, 0, false))
            return 0;
        // The size is a multiple of k, so every full chunk starts with the first component: k = 6
        // gives 5461 * 6 = 32766 values.
        std::vector<float> chunk((32767 / k) * k);
        for (;;) {
            int32_t got = GetScaledBuffer(*fcd, chunk.data(), int32_t(chunk.size()));
            if (got <= 0)
                break;
            for (int32_t i = 0; i + int32_t(k) <= got; i += int32_t(k)) {
                for (uint32_t j = 0; j < k; ++j) {
                    Extremes& c = components[j];
                    float value = chunk[size_t(i) + j];
                    c.maximum = c.first ? value : std::max(c.maximum, value);
                    c.minimum = c.first ? value : std::min(c.minimum, value);
                    c.first = false;
                }
            }
        }
        if (components[0].first)
            return 0;
        // Keyword numbers start at 2 because the first dimension is not among the components:
        // component 0 is stored as DM_MaxValue.Dim2 and DM_MinValue.Dim2.
        for (uint32_t j = 0; j < k; ++j) {
            char key[32];
            std::snprintf(key, sizeof key, "%s.Dim%i", "DM_MaxValue", int(j + 2));
            storeDerivedKeyword(fcd, key, formatGeneral(components[j].maximum));
            std::snprintf(key, sizeof key, "%s.Dim%i", "DM_MinValue", int(j + 2));
            storeDerivedKeyword(fcd, key, formatGeneral(components[j].minimum));
        }
        range = components[0];
    }
    if (range.first)
        return 0;
    scd.header.maximum = range.maximum;
    scd.header.minimum = range.minimum;
    scd.header.flags |= kHeaderRangeValid;
    // Only a file being written keeps the range; a file that is read holds it
    // in memory.
    if (writing_) {
        scd.headerDirty = true;
        automaticScaling(*fcd);
    }
    return 1;
}

} // namespace quf
