/*
 * Converts the file's records between their byte images and the structs used in memory, and holds
 * the small tables for record types, data types and signatures. Each field sits at a fixed offset,
 * so an encode and its decode must change together. Link words are stored three times, but
 * StandardArea::decode reads the first set only. The header and channel list images start out
 * zeroed, and their fill functions bring the copies into line, so those must run after the last
 * change to the links.
 */
#include "layout.h"

#include <algorithm>
#include <strings.h>

namespace quf {

// A number beyond the table falls back to the first name. The limit of 9 must follow the table if
// a type is added.
const char* recordTypeName(uint16_t type) {
    static const char* const names[] = {
        "UNDEFINED RECORD TYPE",
        "HEADER RECORD",
        "CHANNEL LIST RECORD",
        "CHANNEL HEADER RECORD",
        "DATA RECORD",
        "BIN DEFINITION RECORD",
        "ASSOCIATED DATAFILE RECORD",
        "WHOLE FILE KEYWORDS RECORD",
        "CHANNEL KEYWORDS RECORD",
        "RAINFLOW STACK RECORD",
    };
    return type <= 9 ? names[type] : names[0];
}

// A code is valid exactly when bytesPerValue knows its size, so a new type has to be added there
// first.
bool isValidDataType(uint16_t code) {
    return bytesPerValue(code) != 0;
}

// The 0x100 bit counts only for a known code; an unknown code with that bit set is not an integer
// type.
bool isIntegerType(uint16_t code) {
    return isValidDataType(code) && (code & 0x100) != 0;
}

// The 0 for an unknown code is a marker that isValidDataType relies on, so a caller that divides
// by the size must check for it.
uint32_t bytesPerValue(uint16_t code) {
    switch (code) {
    case kFloat32:
    case kUInt32:
    case kInt32:
        return 4;
    case kFloat64:
        return 8;
    case kUInt8:
    case kInt8:
        return 1;
    case kUInt16:
    case kInt16:
        return 2;
    default:
        return 0;
    }
}

// These texts are what GetKeyWord returns for DM_DataType, so changing one changes what callers
// see.
const char* dataTypeName(uint16_t code) {
    switch (code) {
    case kFloat32:
        return "32 bit float";
    case kFloat64:
        return "64 bit float";
    case kUInt8:
        return "8 bit unsigned";
    case kUInt16:
        return "16 bit unsigned";
    case kUInt32:
        return "32 bit unsigned";
    case kInt8:
        return "8 bit integer";
    case kInt16:
        return "16 bit integer";
    case kInt32:
        return "32 bit integer";
    default:
        return "Default ?";
    }
}

// Compares only the leading characters, ignoring case, so bytes after a matching text do not
// matter.
bool isAcceptedSignature(const uint8_t* signature) {
    // The logger's two texts accept any version after "-v"; the Ruxa text is
    // accepted in its one version only.
    static const char* const accepted[] = {"KavroVeskDataFile-v", "KavroVeskPCMDataFile-v",
                                           "KavroRuxaPCMDataFile-v1.1"};
    const char* text = reinterpret_cast<const char*>(signature);
    for (const char* candidate : accepted) {
        // The length test keeps the comparison inside the signature field, which need not end in a
        // NUL.
        size_t n = std::strlen(candidate);
        if (n <= kSignatureBytes && strncasecmp(text, candidate, n) == 0)
            return true;
    }
    return false;
}

// Stops at the first NUL or at the end of the field, so a text that fills its field without a
// terminator is read whole and not beyond.
std::string getText(const uint8_t* field, size_t capacity) {
    size_t n = 0;
    while (n < capacity && field[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

// Clears the whole field first so that no bytes of a longer, earlier text remain behind the new
// one. A text as long as the field is stored without a terminator, which getText allows for.
void putText(uint8_t* field, size_t capacity, std::string_view text, size_t maxChars) {
    std::memset(field, 0, capacity);
    // The smallest of the three limits wins: 40 characters with maxChars 32 and a 32-byte field
    // store 32.
    size_t n = std::min({text.size(), maxChars, capacity});
    // A text is stored up to its first NUL, like the C strings it came from.
    size_t nul = text.find('\0');
    if (nul != std::string_view::npos && nul < n)
        n = nul;
    std::memcpy(field, text.data(), n);
}

// Writes 56 bytes: the four link words at 0, 16 and 32, then the channel, type and keyWord once
// each. The second copy of forward, for instance, is at 16 + 2 * 4 = 24.
void StandardArea::encode(uint8_t* out) const {
    uint32_t words[4] = {position, length, forward, backward};
    for (int copy = 0; copy < 3; ++copy)
        for (int i = 0; i < 4; ++i)
            putU32(out + copy * 16 + i * 4, words[i]);
    putU32(out + 48, logicalChannel);
    putU16(out + 52, type);
    putU16(out + 54, keyWord);
}

// Takes the link words from the first copy and does not compare them with the other two.
StandardArea StandardArea::decode(const uint8_t* in) {
    StandardArea sa;
    sa.position = getU32(in);
    sa.length = getU32(in + 4);
    sa.forward = getU32(in + 8);
    sa.backward = getU32(in + 12);
    sa.logicalChannel = getU32(in + 48);
    sa.type = getU16(in + 52);
    sa.keyWord = getU16(in + 54);
    return sa;
}

// Fills 48 bytes. The six date and time values take two bytes each, from 12 to 23, which is why
// maximum starts at 24.
void ChannelHeaderBody::encode(uint8_t* out) const {
    putU16(out, numDimensions);
    putU16(out + 2, dataType);
    putF32(out + 4, scale);
    putF32(out + 8, offset);
    for (int i = 0; i < 6; ++i)
        putU16(out + 12 + 2 * i, dateTime[i]);
    putF32(out + 24, maximum);
    putF32(out + 28, minimum);
    putU32(out + 32, flags);
    putF32(out + 36, userMaximum);
    putF32(out + 40, userMinimum);
    putU32(out + 44, plannedRecordLength);
}

ChannelHeaderBody ChannelHeaderBody::decode(const uint8_t* in) {
    ChannelHeaderBody h;
    h.numDimensions = getU16(in);
    h.dataType = getU16(in + 2);
    h.scale = getF32(in + 4);
    h.offset = getF32(in + 8);
    for (int i = 0; i < 6; ++i)
        h.dateTime[i] = getU16(in + 12 + 2 * i);
    h.maximum = getF32(in + 24);
    h.minimum = getF32(in + 28);
    h.flags = getU32(in + 32);
    h.userMaximum = getF32(in + 36);
    h.userMinimum = getF32(in + 40);
    h.plannedRecordLength = getU32(in + 44);
    return h;
}

// Fills 92 bytes, with the label at 12 to 43 and the units at 44 to 75. The two copies of
// binRecord are written from their own fields, so whoever changes binRecord must set them as well.
void Dimension::encode(uint8_t* out) const {
    putU32(out, count);
    putF32(out + 4, base);
    putF32(out + 8, interval);
    putText(out + 12, 32, label, 32);
    putText(out + 44, 32, units, 32);
    putU32(out + 76, binType);
    putU32(out + 80, binRecord);
    putU32(out + 84, binRecordCopy1);
    putU32(out + 88, binRecordCopy2);
}

Dimension Dimension::decode(const uint8_t* in) {
    Dimension d;
    d.count = getU32(in);
    d.base = getF32(in + 4);
    d.interval = getF32(in + 8);
    d.label = getText(in + 12, 32);
    d.units = getText(in + 44, 32);
    d.binType = getU32(in + 76);
    d.binRecord = getU32(in + 80);
    d.binRecordCopy1 = getU32(in + 84);
    d.binRecordCopy2 = getU32(in + 88);
    return d;
}

// Fills 20 bytes; the flags in the last word are where the From/To mark of a data record is kept.
void PreData::encode(uint8_t* out) const {
    putU32(out, firstPoint);
    putU32(out + 4, count);
    putF32(out + 8, maximum);
    putF32(out + 12, minimum);
    putU32(out + 16, flags);
}

PreData PreData::decode(const uint8_t* in) {
    PreData p;
    p.firstPoint = getU32(in);
    p.count = getU32(in + 4);
    p.maximum = getF32(in + 8);
    p.minimum = getF32(in + 12);
    p.flags = getU32(in + 16);
    return p;
}

// Fills 16 bytes. The unused word is carried through decode and encode, so rewriting a record does
// not lose it.
void BurstInfo::encode(uint8_t* out) const {
    putU32(out, pretrigger);
    putU32(out + 4, circularStart);
    putU32(out + 8, unused);
    putU32(out + 12, startIndex);
}

BurstInfo BurstInfo::decode(const uint8_t* in) {
    BurstInfo b;
    b.pretrigger = getU32(in);
    b.circularStart = getU32(in + 4);
    b.unused = getU32(in + 8);
    b.startIndex = getU32(in + 12);
    return b;
}

RemoteDescriptor RemoteDescriptor::decode(const uint8_t* in) {
    RemoteDescriptor r;
    for (size_t i = 0; i < r.words.size(); ++i)
        r.words[i] = getU32(in + 4 * i);
    return r;
}

FrameDescriptor FrameDescriptor::decode(const uint8_t* in) {
    FrameDescriptor f;
    for (size_t i = 0; i < f.words.size(); ++i)
        f.words[i] = getU32(in + 4 * i);
    return f;
}

// The standard area is encoded first, since it fills the start of the image, and the signature is
// then put in its own place. The link words outside it stay zero, which means empty chains.
FileHeaderImage newFileHeader() {
    FileHeaderImage header{};
    StandardArea sa;
    sa.length = kFileHeaderBytes;
    sa.type = kHeaderRecord;
    sa.encode(header.data());
    putText(header.data() + kHeaderSignatureAt, kSignatureBytes, kWriterSignature, kSignatureBytes);
    return header;
}

// Repeats the first 16 bytes at 16 and 32, and the 32 bytes of header link words in their two copy
// areas. Skipping this after changing a link leaves the copies with old values.
void fillHeaderCopies(FileHeaderImage& header) {
    for (int copy = 1; copy < 3; ++copy)
        std::memcpy(header.data() + copy * 16, header.data(), 16);
    std::memcpy(header.data() + kHeaderLinkCopy1At, header.data() + kHeaderLinkWordsAt, 32);
    std::memcpy(header.data() + kHeaderLinkCopy2At, header.data() + kHeaderLinkWordsAt, 32);
}

// Name and data mode type start as "N/A" so that a channel not yet described still reads as text;
// the rest, links included, is zero.
ChannelListBody newChannelListBody() {
    ChannelListBody body{};
    putText(body.data() + kListNameAt, kListNameBytes, "N/A", kListNameBytes);
    putText(body.data() + kListDataModeTypeAt, kListDataModeTypeBytes, "N/A",
            kListDataModeTypeBytes);
    return body;
}

// Copies the first 16 bytes of the list header, as they stand at the time of the call, into both
// copy areas.
void fillChannelListCopies(ChannelListBody& body) {
    std::memcpy(body.data() + kListLinkCopy1At, body.data() + kListHeaderAt, 16);
    std::memcpy(body.data() + kListLinkCopy2At, body.data() + kListHeaderAt, 16);
}

} // namespace quf
