/*
 * Builds the bytes of Quf files for the tests from plain structs. The small put functions write
 * little-endian numbers into a buffer that is already long enough, and each record function starts
 * from standardArea, grows the result to its full length with zeros and fills in its own fields.
 * SingleChannel::build computes the offsets, links the records and places them in an Image, which
 * is then written to disk. Offsets are absolute file positions, and a link of 0 means that nothing
 * follows.
 */
#include "quf_builder.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace qufbuild {

void putU16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v & 0xFF);
    b[at + 1] = uint8_t(v >> 8);
}

void putU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t((v >> (8 * i)) & 0xFF);
}

// Copying the bits rather than converting the value lets NaN, infinity and -0.0 reach the file
// unchanged.
void putF32(Bytes& b, size_t at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putU32(b, at, bits);
}

// The low word goes first, which keeps all eight bytes in little-endian order.
void putF64(Bytes& b, size_t at, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    putU32(b, at, uint32_t(bits));
    putU32(b, at + 4, uint32_t(bits >> 32));
}

// The whole field is written, with zeros after the text: "N/A" in 12 bytes leaves nine of them.
// Text that fills or exceeds the capacity is cut there and gets no NUL.
void putText(Bytes& b, size_t at, size_t capacity, const std::string& text) {
    for (size_t i = 0; i < capacity; ++i)
        b[at + i] = i < text.size() ? uint8_t(text[i]) : 0;
}

uint32_t getU32(const Bytes& b, size_t at) {
    // Widening each byte before the shift keeps a top byte of 0x80 or more out of the sign bit of
    // an int.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

float getF32(const Bytes& b, size_t at) {
    uint32_t bits = getU32(b, at);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

Bytes standardArea(uint32_t position, uint32_t length, uint32_t forward, uint32_t backward,
                   uint32_t logical, uint16_t type, uint16_t keyWord) {
    Bytes b(56, 0);
    // Position, length and the two links form a 16-byte group that is stored three times, at 0, 16
    // and 32. A test that damages a link has to patch the groups it wants the reader to see.
    for (size_t copy : {0u, 16u, 32u}) {
        putU32(b, copy + 0, position);
        putU32(b, copy + 4, length);
        putU32(b, copy + 8, forward);
        putU32(b, copy + 12, backward);
    }
    putU32(b, 48, logical);
    putU16(b, 52, type);
    putU16(b, 54, keyWord);
    return b;
}

Bytes fileHeader(uint32_t firstChannel, uint32_t firstFileKeyword, const std::string& signature) {
    Bytes b = standardArea(0, 184, 0, 0, 0, 1, 0);
    b.resize(184, 0);
    putText(b, 56, 32, signature);
    // The pair of first channel and first file keyword is also stored three times, 32 bytes apart.
    for (size_t at : {88u, 120u, 152u}) {
        putU32(b, at, firstChannel);
        putU32(b, at + 12, firstFileKeyword);
    }
    return b;
}

Bytes channelList(const ChannelList& c) {
    Bytes b = standardArea(c.position, 296, c.forward, c.backward, c.logical, 2, c.mode);
    b.resize(296, 0);
    putText(b, 56, 32, c.name);
    putU16(b, 88, c.run);
    putU16(b, 90, c.dataModeNumber);
    putText(b, 92, 12, c.dataModeType);
    // The four links repeat every 64 bytes. The stack link at 124 is set once, next to the first
    // group.
    for (size_t at : {104u, 168u, 232u}) {
        putU32(b, at, c.header);
        putU32(b, at + 4, c.firstData);
        putU32(b, at + 8, c.firstKeyword);
        putU32(b, at + 12, c.lastData);
    }
    putU32(b, 124, c.stack);
    return b;
}

Bytes channelHeader(const ChannelHeader& h) {
    // Two dimensions give 104 + 2 * 92 = 288 bytes.
    uint32_t length = uint32_t(104 + 92 * h.dims.size());
    Bytes b = standardArea(h.position, length, 0, 0, h.logical, 3, h.mode);
    b.resize(length, 0);
    putU16(b, 56, uint16_t(h.dims.size()));
    putU16(b, 58, h.dataType);
    putF32(b, 60, h.scale);
    putF32(b, 64, h.offset);
    for (int i = 0; i < 6; ++i)
        putU16(b, 68 + 2 * i, h.date[i]);
    putF32(b, 80, h.maximum);
    putF32(b, 84, h.minimum);
    putU32(b, 88, h.flags);
    putF32(b, 92, h.userMaximum);
    putF32(b, 96, h.userMinimum);
    putU32(b, 100, h.planned);
    for (size_t i = 0; i < h.dims.size(); ++i) {
        size_t at = 104 + 92 * i;
        const Dim& d = h.dims[i];
        putU32(b, at, d.count);
        putF32(b, at + 4, d.base);
        putF32(b, at + 8, d.interval);
        putText(b, at + 12, 32, d.label);
        putText(b, at + 44, 32, d.units);
        putU32(b, at + 76, d.binType);
        putU32(b, at + 80, d.binRecord);
        putU32(b, at + 84, d.binRecord);
        putU32(b, at + 88, d.binRecord);
    }
    return b;
}

Bytes dataRecord(const DataRecord& r) {
    size_t start = r.burst ? 92 : 76;
    // The extra length counts in the record's stated length but stays zero, so it acts as slack
    // after the values.
    uint32_t length = uint32_t(start + r.values.size() + r.extraLength);
    Bytes b = standardArea(r.position, length, r.forward, r.backward, r.logical, 4, r.mode);
    b.resize(length, 0);
    putU32(b, 56, r.first);
    putU32(b, 60, r.count);
    putF32(b, 64, r.maximum);
    putF32(b, 68, r.minimum);
    putU32(b, 72, r.flags);
    if (r.burst) {
        putU32(b, 76, r.pretrigger);
        putU32(b, 80, r.circularStart);
        putU32(b, 88, r.startIndex);
    }
    std::copy(r.values.begin(), r.values.end(), b.begin() + long(start));
    return b;
}

Bytes keywordRecord(uint32_t position, uint32_t forward, uint32_t backward, uint16_t type,
                    uint32_t logical, uint16_t mode, const std::string& key,
                    const std::string& value) {
    // Key and value lie back to back without terminators; their two lengths at 56 and 60 tell
    // where one ends and the other begins.
    uint32_t length = uint32_t(64 + key.size() + value.size());
    Bytes b = standardArea(position, length, forward, backward, logical, type, mode);
    b.resize(length, 0);
    putU32(b, 56, uint32_t(key.size()));
    putU32(b, 60, uint32_t(value.size()));
    std::copy(key.begin(), key.end(), b.begin() + 64);
    std::copy(value.begin(), value.end(), b.begin() + 64 + long(key.size()));
    return b;
}

Bytes binRecord(uint32_t position, uint32_t logical, uint16_t mode,
                const std::vector<float>& edges) {
    uint32_t length = uint32_t(56 + 4 * edges.size());
    Bytes b = standardArea(position, length, 0, 0, logical, 5, mode);
    b.resize(length, 0);
    for (size_t i = 0; i < edges.size(); ++i)
        putF32(b, 56 + 4 * i, edges[i]);
    return b;
}

Bytes stackRecord(uint32_t position, uint32_t logical, uint16_t mode,
                  const std::vector<float>& values, uint32_t flags) {
    uint32_t length = uint32_t(76 + 4 * values.size());
    Bytes b = standardArea(position, length, 0, 0, logical, 9, mode);
    b.resize(length, 0);
    // The count and the flags sit at the same offsets as in a data record, and the values start at
    // 76 as well.
    putU32(b, 60, uint32_t(values.size()));
    putU32(b, 72, flags);
    for (size_t i = 0; i < values.size(); ++i)
        putF32(b, 76 + 4 * i, values[i]);
    return b;
}

Bytes floats(const std::vector<float>& values) {
    Bytes b(4 * values.size());
    for (size_t i = 0; i < values.size(); ++i)
        putF32(b, 4 * i, values[i]);
    return b;
}

void Image::place(uint32_t at, const Bytes& record) {
    // The image grows as needed and gaps are zero, so records can be placed in any order. Where
    // two overlap, the later one wins.
    if (bytes.size() < at + record.size())
        bytes.resize(at + record.size(), 0);
    std::copy(record.begin(), record.end(), bytes.begin() + at);
}

void Image::write(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened yields an empty result, not an error.
Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace qufbuild

namespace qufbuild {

namespace {

// This must agree with the length that dataRecord computes, or the links built from it would miss
// the next record.
uint32_t recordLength(const DataRecord& r) {
    return uint32_t((r.burst ? 92 : 76) + r.values.size() + r.extraLength);
}

} // namespace

// Records in extra are not counted. Two dimensions and one plain record of five floats give 768 +
// 76 + 20 = 864.
uint32_t SingleChannel::end() const {
    uint32_t at = 480 + uint32_t(104 + 92 * header.dims.size());
    for (const DataRecord& r : records)
        at += recordLength(r);
    return at;
}

Image SingleChannel::build() const {
    Image image;
    // The work is done on copies, so a test can call build again after changing a field.
    // Positions, data links and the header link are overwritten here; the first keyword and the
    // stack link are kept as the test set them.
    ChannelList l = list;
    l.position = 184;
    ChannelHeader h = header;
    h.position = 480;
    h.logical = l.logical;
    l.header = 480;
    uint32_t at = 480 + uint32_t(104 + 92 * h.dims.size());
    std::vector<uint32_t> positions;
    for (const DataRecord& r : records) {
        positions.push_back(at);
        at += recordLength(r);
    }
    for (size_t i = 0; i < records.size(); ++i) {
        DataRecord r = records[i];
        r.position = positions[i];
        r.forward = i + 1 < records.size() ? positions[i + 1] : 0;
        r.backward = i > 0 ? positions[i - 1] : 0;
        r.logical = l.logical;
        image.place(r.position, dataRecord(r));
    }
    if (!records.empty()) {
        l.firstData = positions.front();
        l.lastData = positions.back();
    }
    image.place(0, fileHeader(184, firstFileKeyword, signature));
    image.place(184, channelList(l));
    image.place(480, channelHeader(h));
    // Extra records go in last and therefore overwrite whatever lies at their offsets.
    for (const auto& [offset, bytes] : extra)
        image.place(offset, bytes);
    return image;
}

} // namespace qufbuild
