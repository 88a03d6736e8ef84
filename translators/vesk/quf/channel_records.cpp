// Writing a channel's own records: the channel header with its bin
// definitions, and the channel list record.
#include "quf_file.h"

#include <algorithm>

namespace quf {

// Writes a channel's bin definitions, its header and its list record, with what is referred to
// going ahead of what refers to it. SaveChanHdr runs UpdateBinInfo for each dimension whose bin
// table is dirty, because the position of a bin record is stored in the dimension that the header
// encodes. A newly placed header in turn puts its position into the list record's body and marks
// that record dirty, so SaveChanList has to run after SaveChanHdr. The dirty flags of table,
// header and list record decide what is written, and each is cleared only once its own step has
// succeeded.
int32_t QufFile::UpdateBinInfo(FCD& fcd, int32_t number) {
    if (!fcd.scd) {
        report("UpdateBinInfo\n\npFC == NULL or pSCD == NULL");
        return 0;
    }
    SCD& scd = *fcd.scd;
    Dimension& dim = scd.dims[number - 1];
    BinTable& table = scd.bins[number - 1];
    uint64_t c = dim.count;
    // A table begun while the count was still 0 has 257 edges; if the count was later put to 64,
    // it is cut here to the 65 edges that 64 bins need.
    if (c + 1 < table.size()) {
        table.edges.resize(size_t(c + 1));
        table.defined.resize(size_t(c + 1));
    }
    size_t e = table.size();
    bool allDefined = c + 1 <= e && std::all_of(table.defined.begin(), table.defined.end(),
                                                [](uint8_t d) { return d != 0; });
    // Equal bins from the edges at positions l and h.
    auto fit = [&](size_t l, size_t h) {
        if (h <= l) {
            dim.interval = 1.0f;
            dim.base = 0.0f;
        } else {
            // The base is the edge extrapolated back to position 0: edges 10 at position 2 and 18
            // at position 6 give an interval of 2 and a base of 6.
            dim.interval = (table.edges[h] - table.edges[l]) / float(h - l);
            dim.base = table.edges[l] - dim.interval * float(l);
        }
        dim.binType = kEqualBins;
    };
    if (!allDefined) {
        size_t l = e, h = 0;
        for (size_t i = 0; i < e; ++i) {
            if (table.defined[i]) {
                l = std::min(l, i);
                h = std::max(h, i);
            }
        }
        // With gaps in the table, the lowest and highest defined edges fix the line. When none or
        // just one is defined, both arguments are equal and fit falls back to interval 1 and base
        // 0.
        fit(l == e ? 0 : l, l == e ? 0 : h);
    } else {
        bool equal = true;
        if (e >= 2) {
            double first = double(table.edges[1]) - table.edges[0];
            // Taking min and max keeps the limits in order for descending edges too, where the
            // first spacing is negative. A first spacing of 2 accepts spacings from 1.98 to 2.02.
            double lo = std::min(0.99 * first, 1.01 * first);
            double hi = std::max(0.99 * first, 1.01 * first);
            for (size_t i = 2; i < e && equal; ++i) {
                double spacing = double(table.edges[i]) - table.edges[i - 1];
                equal = spacing >= lo && spacing <= hi;
            }
        }
        if (equal) {
            fit(0, e >= 2 ? e - 1 : 0);
        } else {
            StandardArea sa;
            sa.type = kBinDefinitionRecord;
            sa.logicalChannel = fcd.logicalNumber();
            sa.keyWord = scd.dataMode();
            sa.length = uint32_t(kStandardAreaBytes + 4 * e);
            int64_t at = AddNewRecord(sa, false);
            if (at < 0)
                return 0;
            std::vector<uint8_t> bytes(sa.length);
            sa.encode(bytes.data());
            for (size_t i = 0; i < e; ++i)
                putF32(bytes.data() + kStandardAreaBytes + 4 * i, table.edges[i]);
            // This write names no position and so continues from where AddNewRecord left the
            // stream; nothing that moves the stream may come between the two.
            if (stream_->write(bytes.data(), bytes.size()) != bytes.size()) {
                report("UpdateBinInfo\n\nWrite Bins in record at %ld failed !!\n\nLogical "
                       "Channel %ld.",
                       long(at), long(fcd.logicalNumber()));
                return 0;
            }
            dim.binType = kUserBins;
            dim.binRecord = dim.binRecordCopy1 = dim.binRecordCopy2 = uint32_t(at);
        }
    }
    table.dirty = false;
    return 1;
}

int32_t QufFile::SaveChanHdr(FCD& fcd) {
    if (!fcd.scd) {
        report("SaveChanHdr\n\npSCD == NULL");
        return 0;
    }
    SCD& scd = *fcd.scd;
    if (!scd.headerDirty)
        return 1;
    uint32_t n = scd.header.numDimensions;
    for (uint32_t i = 1; i <= n && i <= scd.dims.size(); ++i)
        if (scd.bins[i - 1].dirty && !UpdateBinInfo(fcd, int32_t(i)))
            return 0;
    uint32_t length = kChannelHeaderFixedBytes + kDimensionBytes * n;
    StandardArea& sa = scd.headerSA;
    sa.type = kChannelHeaderRecord;
    sa.logicalChannel = fcd.logicalNumber();
    if (fcd.headerOffset() != 0) {
        StandardArea old;
        if (!LoadStandardArea(&fcd, fcd.headerOffset(), old) || old.position == 0) {
            report("SaveChanHdr\n\nFailed to load old version");
            return 0;
        }
        // An existing header is overwritten in place, so its length may not change: a different
        // number of dimensions would make the new bytes longer or shorter than the record.
        if (old.length != length) {
            report("SaveChanHdr\n\nRecord length mismatch in Channel Header Record at %ld "
                   "!\nExpected Record Length %ld\nActual Record Length %ld\nFwdPtr %ld\nBwdPtr "
                   "%ld",
                   long(old.position), long(length), long(old.length), long(old.forward),
                   long(old.backward));
            return 0;
        }
        sa.position = old.position;
        sa.length = old.length;
        sa.forward = old.forward;
        sa.backward = old.backward;
    } else {
        sa.length = length;
        sa.forward = sa.backward = 0;
        if (AddNewRecord(sa, false) < 0)
            return 0;
    }
    std::vector<uint8_t> bytes(length);
    sa.encode(bytes.data());
    scd.header.encode(bytes.data() + kStandardAreaBytes);
    for (uint32_t i = 0; i < n; ++i) {
        Dimension dim = i < scd.dims.size() ? scd.dims[i] : Dimension{};
        dim.encode(bytes.data() + kChannelHeaderFixedBytes + kDimensionBytes * i);
    }
    if (!writeAt(sa.position, bytes.data(), bytes.size())) {
        report("SaveChanHdr\n\nFailed to write Channel Header Record at %ld !\nRecord Length "
               "%ld\nFwdPtr %ld\nBwdPtr %ld",
               long(sa.position), long(sa.length), long(sa.forward), long(sa.backward));
        return 0;
    }
    // A new record is linked from the channel list record only now that it
    // is complete.
    if (fcd.headerOffset() != sa.position) {
        fcd.setWord(kListHeaderAt, sa.position);
        // Without this flag SaveChanList would return early and the new header's position would
        // never reach the file.
        fcd.dirty = true;
    }
    scd.headerDirty = false;
    return 1;
}

int32_t QufFile::SaveChanList(FCD& fcd) {
    if (!fcd.dirty)
        return 1;
    if (!SaveStandardArea(fcd.sa)) {
        report("SaveChanList\n\nSaveStandardArea failed");
        return 0;
    }
    // The copies have to be filled in before the body goes out, right behind the standard area
    // just saved.
    fillChannelListCopies(fcd.body);
    if (stream_->write(fcd.body.data(), fcd.body.size()) != fcd.body.size()) {
        report("SaveChanList\n\nFailed to write Channel List record at %ld !\nFwd Ptr %ld\nBwd "
               "Ptr %ld\nLength Of Record %ld",
               long(fcd.sa.position), long(fcd.sa.forward), long(fcd.sa.backward),
               long(fcd.sa.length));
        return 0;
    }
    fcd.dirty = false;
    return 1;
}

} // namespace quf
