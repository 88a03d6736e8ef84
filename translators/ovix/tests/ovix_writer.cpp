/*
 * Turns a FileSpec into the bytes of an Ovix file, one run behind the other. For each run
 * buildOvix measures the setup part, lets putRunData append the data records behind it, and then
 * builds the setup again with the positions that putRunData returned in its Headers. All output is
 * appended to byte vectors through the put helpers, integers with the low byte first. The data of
 * a setup record is collected in a vector of its own, because its size has to be written ahead of
 * it.
 */
#include "ovix_writer.h"

#include "numbers.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace ovix_test {

void putU8(Bytes& b, uint8_t v) {
    b.push_back(v);
}
void putU16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void putU32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void putReal6(Bytes& b, double v) {
    uint8_t bytes[6];
    ovix::encodeReal6(v, bytes);
    b.insert(b.end(), bytes, bytes + 6);
}
// Text beyond capacity is cut and shorter text is filled with zeros, so the field takes capacity +
// 1 bytes whatever the text, and the fields behind it keep their offsets.
void putText(Bytes& b, const std::string& text, size_t capacity) {
    size_t n = std::min(text.size(), capacity);
    b.push_back(uint8_t(n));
    b.insert(b.end(), text.begin(), text.begin() + long(n));
    putZeros(b, capacity - n);
}
void putZeros(Bytes& b, size_t n) {
    b.insert(b.end(), n, 0);
}

// The size counts itself and the branch count (the 4) but not a record's id: the 10 data bytes of
// an axis give 14. Branch words are written as zeros.
void putBody(Bytes& b, const Bytes& data, int branches) {
    putU16(b, uint16_t(4 + 4 * branches + data.size()));
    putU16(b, uint16_t(branches));
    for (int i = 0; i < branches; ++i)
        putU32(b, 0);
    b.insert(b.end(), data.begin(), data.end());
}

void putRecord(Bytes& b, uint16_t id, const Bytes& data, int branches) {
    putU16(b, id);
    putBody(b, data, branches);
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// Asks the reader's own table, so the width must match what putSample writes for the same type;
// scan lengths and record positions are computed from it.
int sampleBytes(uint16_t dataType) {
    return ovix::sampleSize(dataType);
}

// Signed types go through a signed integer first, because converting a negative double straight to
// an unsigned type is undefined: -5 as type 3 becomes 0xFFFB. An unknown type writes nothing.
void putSample(Bytes& b, uint16_t dataType, double raw) {
    switch (dataType) {
    case 1:
        putU8(b, uint8_t(raw));
        break;
    case 2:
        putU16(b, uint16_t(raw));
        break;
    case 3:
        putU16(b, uint16_t(int16_t(raw)));
        break;
    case 4: {
        float f = float(raw);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        putU32(b, bits);
        break;
    }
    case 5:
        putReal6(b, raw);
        break;
    case 6:
        putU32(b, uint32_t(int32_t(raw)));
        break;
    default:
        break;
    }
}

namespace {

size_t moduleLength(int type) {
    switch (type) {
    case 1:
        return 44;
    case 2:
        return 41;
    case 5:
        return 34;
    case 8:
        return 43;
    case 10:
        return 78;
    case 11:
        return 28;
    case 13:
        return 75;
    default:
        return 1;
    }
}

// Answers null for a number without a channel. scanLength and putScan both skip such a channel,
// which keeps the computed length equal to the bytes written.
const ChannelSpec* channelOf(const FileSpec& spec, int number) {
    for (const ChannelSpec& c : spec.channels)
        if (c.number == number)
            return &c;
    return nullptr;
}

int scanLength(const FileSpec& spec, const GroupSpec& g) {
    int length = 0;
    for (uint16_t n : g.channels)
        if (const ChannelSpec* c = channelOf(spec, n))
            length += sampleBytes(c->dataType);
    return length;
}

// Values missing at the end of a row are written as 0, so even an empty row gives a scan of full
// length.
void putScan(Bytes& b, const FileSpec& spec, const GroupSpec& g, const std::vector<double>& row) {
    for (size_t i = 0; i < g.channels.size(); ++i)
        if (const ChannelSpec* c = channelOf(spec, g.channels[i]))
            putSample(b, c->dataType, i < row.size() ? row[i] : 0.0);
}

// Writes record 1, then the channel information as a body without id, then a details body that
// depends on the channel number: module details for 1 to 39, 256 bytes for 40 to 59, none for
// other numbers.
void putChannel(Bytes& b, const ChannelSpec& c) {
    Bytes layer;
    putU8(layer, 1);
    putU16(layer, c.moduleType);
    putZeros(layer, 86);
    putRecord(b, 1, layer);
    Bytes info;
    putU16(info, 0);
    putU16(info, uint16_t(int16_t(c.number)));
    putText(info, c.units, 10);
    putText(info, c.description, 20);
    putReal6(info, c.userMax);
    putReal6(info, c.userMin);
    putReal6(info, c.offset);
    putReal6(info, c.scale);
    putU16(info, c.dataType);
    putText(info, c.name, 20);
    putBody(b, info);
    if (c.number >= 1 && c.number <= 39) {
        Bytes details = c.moduleDetails;
        // Just the low byte of the module type selects the length; the layer record above keeps
        // the whole word.
        if (details.empty())
            putZeros(details, moduleLength(c.moduleType & 0xFF));
        putBody(b, details);
    } else if (c.number >= 40 && c.number <= 59) {
        Bytes details = c.moduleDetails;
        // Cuts or zero-fills to the fixed 256 bytes.
        details.resize(256, 0);
        putBody(b, details);
    }
}

void putAxis(Bytes& b, const AxisSpec& a) {
    Bytes axis;
    putU16(axis, a.channel);
    putU16(axis, a.bins);
    putU8(axis, a.edgeKind);
    putZeros(axis, 5);
    putBody(b, axis);
    // Edge kinds from 2 on carry a second body of 128 numbers (768 bytes) however many edges are
    // given; the unused ones are 0.
    if (a.edgeKind >= 2) {
        Bytes edges;
        for (int k = 0; k < 128; ++k)
            putReal6(edges, k < int(a.edges.size()) ? a.edges[size_t(k)] : 0.0);
        putBody(b, edges);
    }
}

void putGroup(Bytes& b, const GroupSpec& g) {
    Bytes r;
    putU16(r, g.type);
    putU16(r, g.id);
    putU8(r, 0);
    // The flag is inverted: '0' marks a group in use.
    putU8(r, g.inUse ? '0' : '1');
    putU8(r, g.compressed ? '1' : '0');
    // Seven bytes are written so far, so this adds 38 and puts the rate divisor at offset 45.
    putZeros(r, 45 - r.size());
    putU16(r, g.rateDivisor);
    putText(r, g.triggerCondition, 240);
    putU8(r, g.triggerMode);
    putText(r, g.name, 40);
    putText(r, "None", 40);
    putRecord(b, 4, r);
    Bytes d;
    // Channel count followed by the channel numbers. It appends to d at the moment of the call, so
    // its place among the other fields differs by group type.
    auto list = [&] {
        putU16(d, uint16_t(g.channels.size()));
        for (uint16_t c : g.channels)
            putU16(d, c);
    };
    switch (g.type) {
    case 1:
        putReal6(d, g.hysteresis);
        list();
        putBody(b, d);
        break;
    case 2:
        list();
        putBody(b, d);
        break;
    case 4:
        putU16(d, 0);
        putU16(d, g.scansPerBurst);
        putU16(d, g.preTriggerScans);
        list();
        putBody(b, d);
        break;
    case 3:
        putU16(d, uint16_t(g.axes.size()));
        putU8(d, g.countWidth);
        putU8(d, 0);
        putBody(b, d);
        for (const AxisSpec& a : g.axes)
            putAxis(b, a);
        break;
    case 5:
    case 6:
        putU16(d, g.rainflowChannel);
        putU16(d, g.matrixForm);
        putReal6(d, g.hysteresis);
        putU16(d, g.countWidth);
        putBody(b, d);
        for (const AxisSpec& a : g.axes)
            putAxis(b, a);
        break;
    default:
        // Other types still get a details body, of one zero byte, so a body follows each group
        // record.
        putU8(d, 0);
        putBody(b, d);
        break;
    }
}

// What a group's data header (record 5) says about one run. first is a data position, or for a
// compressed group an offset counted from compressedBase; scansInLast is set for sequences and is
// 0 for the other types unless overridden.
struct Header {
    uint32_t first = 0;
    uint16_t records = 0;
    uint16_t scansInLast = 0;
};

// Appends the run's data records at the end of file; answers each group's
// data header. dataPosition turns a file offset into a data position.
std::vector<Header> putRunData(Bytes& file, const FileSpec& spec, const RunSpec& run,
                               uint32_t compressedBase) {
    std::vector<Header> headers;
    auto position = [&](size_t offset) { return uint32_t(offset + spec.base + spec.limitsOffset); };
    for (size_t gi = 0; gi < spec.groups.size(); ++gi) {
        const GroupSpec& g = spec.groups[gi];
        // Stands in when the run lists fewer groups than the file, so that each group still gets a
        // header.
        const GroupRunData empty;
        const GroupRunData& data = gi < run.groups.size() ? run.groups[gi] : empty;
        Header h;
        int length = scanLength(spec, g);
        if (g.type == 1 || g.type == 2) {
            size_t scans = data.scans.size();
            // A record holds 256 scans, rounded up: 300 scans give 2 records with 300 - 256 = 44
            // in the last.
            size_t records = (scans + 255) / 256;
            h.records = uint16_t(records);
            h.scansInLast = uint16_t(records == 0 ? 0 : scans - (records - 1) * 256);
            if (g.compressed) {
                // Blocks of one scan each, with fillers and another group's
                // blocks between them.
                h.first = uint32_t(file.size() + spec.limitsOffset - compressedBase);
                // A zero filler comes before scans 3, 10, 17 and a foreign block before scans 1,
                // 6, 11. A block is group id, length, data; both leading fields are single bytes,
                // so a scan here must fit in 255 bytes.
                for (size_t s = 0; s < scans; ++s) {
                    if (s % 7 == 3)
                        putU8(file, 0);
                    if (s % 5 == 1) {
                        putU8(file, uint8_t(g.id + 1));
                        putU8(file, 2);
                        putU16(file, 0xBEEF);
                    }
                    putU8(file, uint8_t(g.id));
                    putU8(file, uint8_t(length));
                    putScan(file, spec, g, data.scans[s]);
                }
            } else {
                h.first = records ? position(file.size()) : 0;
                for (size_t r = 0; r < records; ++r) {
                    size_t at = file.size();
                    putU32(file, uint32_t(8 + 256 * length));
                    // Link to the next record, which starts right behind this one; 0 ends the
                    // chain.
                    putU32(file, r + 1 < records ? position(at + 8 + 256 * size_t(length)) : 0);
                    // The last record is filled up with zero scans so that all records have the
                    // same size; scansInLast tells how many of its scans count.
                    for (size_t s = r * 256; s < r * 256 + 256; ++s)
                        putScan(file, spec, g, s < scans ? data.scans[s] : std::vector<double>{});
                }
            }
        } else if (g.type == 4) {
            h.records = uint16_t(data.bursts.size());
            h.first = data.bursts.empty() ? 0 : position(file.size());
            int L = g.scansPerBurst;
            for (size_t k = 0; k < data.bursts.size(); ++k) {
                const BurstSpec& burst = data.bursts[k];
                size_t at = file.size();
                size_t recordBytes = 16 + size_t(L) * size_t(length);
                // This size covers the samples alone, without the 16 header bytes, unlike the
                // sequence records above, which include their 8.
                putU32(file, uint32_t(L * length));
                putU32(file, k + 1 < data.bursts.size() ? position(at + recordBytes) : 0);
                // The marker fills the same 8 bytes as the six-byte counter and the two-byte write
                // index, so the samples stay in place.
                if (burst.skippedMarker) {
                    putU32(file, 0xFFFFFFFFu);
                    putU32(file, 0xFFFFFFFFu);
                } else {
                    for (int i = 0; i < 6; ++i)
                        putU8(file, uint8_t(burst.triggerCounter >> (8 * i)));
                    putU16(file, burst.writeIndex);
                }
                // 1-based ring slot of the oldest scan. With L = 10, write index 1 and 3
                // pre-trigger scans, s is 7: scans go to slots 7 to 10 and then 1 to 6. With write
                // index 9, s is -1 and wraps to 9. One added L is enough while the write index
                // lies in 1 to L and the pre-trigger count does not exceed L.
                int s = L - burst.writeIndex + 1 - g.preTriggerScans;
                if (s < 1)
                    s += L;
                std::vector<std::vector<double>> ring(static_cast<size_t>(L));
                // Slots without a scan stay empty and are written as zeros; scans beyond L are
                // dropped.
                for (int j = 0; j < L && j < int(burst.scans.size()); ++j)
                    ring[size_t(burst.ringOrder ? j : (s - 1 + j) % L)] = burst.scans[size_t(j)];
                for (int j = 0; j < L; ++j)
                    putScan(file, spec, g, ring[size_t(j)]);
            }
        } else if (g.type == 3 || g.type == 5 || g.type == 6) {
            h.records = 1;
            h.first = position(file.size());
            // Covers the 8 header bytes and the counts, not the 264 bytes of residual that
            // rainflow types add.
            putU32(file, uint32_t(8 + data.counts.size() * g.countWidth));
            putU32(file, 0);
            for (uint64_t c : data.counts)
                for (int i = 0; i < g.countWidth; ++i)
                    putU8(file, uint8_t(c >> (8 * i)));
            if (g.type != 3) {
                putU8(file, 0);
                // Stores the index of the last residual entry, so 5 entries give 4; an empty
                // residual also gives 0.
                putU8(file, uint8_t(data.residual.empty() ? 0 : data.residual.size() - 1));
                putU8(file, data.residualStart);
                putZeros(file, 5);
                for (size_t i = 0; i < 256; ++i)
                    putU8(file, i < data.residual.size() ? data.residual[i] : 0);
            }
        }
        // Applied after the data is written, so a test can make the header disagree with the
        // records.
        if (data.records >= 0)
            h.records = uint16_t(data.records);
        if (data.scansInLast >= 0)
            h.scansInLast = uint16_t(data.scansInLast);
        headers.push_back(h);
    }
    return headers;
}

Bytes setupPart(const FileSpec& spec, size_t runIndex, uint32_t nextRun,
                const std::vector<Header>& headers, uint32_t compressedOffset) {
    Bytes b;
    const RunSpec& run = spec.runs[runIndex];
    // The prefix takes 78 bytes: a word, the origin text, the compressed offset and zeros up to
    // 76. It is repeated in front of each run.
    if (spec.prefix) {
        putU16(b, 32);
        Bytes prefix;
        putText(prefix, spec.origin, 20);
        putU32(prefix, compressedOffset);
        prefix.resize(76, 0);
        b.insert(b.end(), prefix.begin(), prefix.end());
    }
    Bytes version;
    putU8(version, 0);
    putU16(version, spec.formatVersion);
    putU32(version, nextRun);
    putU32(version, spec.base);
    putZeros(version, 12);
    // Later runs keep just the first 7 bytes, which end with the position of the next run; base is
    // stored in the first run alone.
    if (runIndex > 0)
        version.resize(7);
    putRecord(b, 2, version);
    // The test header, channels and groups are written once; later runs add only data headers and
    // limits.
    if (runIndex == 0) {
        Bytes header;
        putText(header, spec.dateTime, 31);
        putText(header, spec.operatorName, 10);
        putText(header, spec.title, 41);
        putU8(header, spec.rateCode);
        putU8(header, 0);
        putText(header, "NoName", 20);
        putText(header, "0000", 4);
        putText(header, "NA", 20);
        putRecord(b, 3, header);
        for (const ChannelSpec& c : spec.channels)
            putChannel(b, c);
        for (const GroupSpec& g : spec.groups)
            putGroup(b, g);
    }
    for (const Header& h : headers) {
        Bytes d;
        putU32(d, h.first);
        putU16(d, h.records);
        putU16(d, h.scansInLast);
        putU32(d, 0);
        putRecord(b, 5, d);
    }
    Bytes limits;
    putU16(limits, spec.limitsOffset);
    putZeros(limits, 4);
    for (int i = 0; i < 8; ++i)
        putU8(limits, uint8_t(run.scans >> (8 * i)));
    putU8(limits, run.markedGroup);
    putU16(limits, 0);
    putU32(limits, 0);
    putText(limits, run.rtcStart, 20);
    putText(limits, run.rtcEnd, 20);
    putU16(limits, run.runNumber);
    putRecord(b, 6, limits);
    // Closes the setup part where the next record id would stand.
    putU16(b, 0xFFFF);
    return b;
}

} // namespace

Bytes buildOvix(const FileSpec& spec) {
    // Setup sizes do not depend on the positions they hold, so each run's
    // setup is laid out once to measure it and again with real positions.
    Bytes file;
    // Stays 0 without a prefix, so compressed positions then count from the start of the file.
    // Once set by the first run it holds for all runs.
    uint32_t compressedOffset = 0;
    for (size_t r = 0; r < spec.runs.size(); ++r) {
        std::vector<Header> blank(spec.groups.size());
        size_t setupSize = setupPart(spec, r, 0, blank, 0).size();
        size_t setupAt = file.size();
        Bytes data = file;
        // Reserves the setup's room with zeros, so the data records are appended at their final
        // offsets.
        data.resize(setupAt + setupSize, 0);
        // The compressed positions count from behind run 1's setup.
        if (r == 0 && spec.prefix)
            compressedOffset = uint32_t(setupAt + setupSize);
        std::vector<Header> headers = putRunData(data, spec, spec.runs[r], compressedOffset);
        bool last = r + 1 == spec.runs.size();
        // The next run's setup begins where this run's data ends; 0 marks the last run.
        uint32_t nextRun = last ? 0 : uint32_t(data.size() + spec.base);
        Bytes setup = setupPart(spec, r, nextRun, headers, compressedOffset);
        // Fits the reserved room exactly because the setup has the same length as when it was
        // measured.
        std::copy(setup.begin(), setup.end(), data.begin() + long(setupAt));
        file = std::move(data);
    }
    return file;
}

} // namespace ovix_test
