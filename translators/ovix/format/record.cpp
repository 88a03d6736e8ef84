/*
 * Parses framed setup records from a byte source into bounds-checked data. readRecord checks the
 * sizes the file claims before it allocates for them, and leaves the source just behind the
 * record, ready for the next readId. Faults are thrown as LoadError.
 */
#include "record.h"

#include <algorithm>

namespace ovix {

// The whole field must be present, not just the used characters; a length byte above the capacity
// is cut to it.
std::string Record::text(size_t offset, size_t capacity, const std::string& otherwise) const {
    if (!holds(offset, capacity + 1))
        return otherwise;
    size_t length = std::min<size_t>(data[offset], capacity);
    return std::string(reinterpret_cast<const char*>(&data[offset + 1]), length);
}

uint16_t readId(ByteSource& source, const char* failure) {
    uint8_t bytes[2];
    readExactly(source, bytes, 2, failure);
    return readU16(bytes);
}

void readExactly(ByteSource& source, void* buffer, size_t count, const std::string& failure) {
    if (source.read(buffer, count) != count)
        throw LoadError{failure};
}

Record readRecord(ByteSource& source, size_t expected, int maxBranches, const char* failure) {
    uint8_t head[4];
    readExactly(source, head, 4, failure);
    size_t size = readU16(head);
    int branches = readU16(head + 2);
    if (branches > maxBranches)
        throw LoadError{std::string("Invalid # Branches ") + std::to_string(branches) + " (" +
                        failure + ")"};
    // The record's size counts these header bytes as well. Size 30 with 2 branches leaves 30 - 12
    // = 18 data bytes; if 10 are expected, 8 are surplus.
    size_t header = 4 + 4 * size_t(branches);
    if (size < header)
        throw LoadError{std::string("Invalid rec len ") + std::to_string(size) + " (" + failure +
                        ")"};
    std::vector<uint8_t> pointers(4 * size_t(branches));
    readExactly(source, pointers.data(), pointers.size(), failure);
    size_t available = size - header;
    Record record;
    record.data.resize(std::min(expected, available));
    size_t surplus = available - record.data.size();
    if (surplus > kMaxRecordSurplus)
        throw LoadError{std::string("Invalid rec len ") + std::to_string(surplus) + " (" + failure +
                        ")"};
    readExactly(source, record.data.data(), record.data.size(), failure);
    // The surplus is read, not kept, so that the next record starts at the right byte.
    std::vector<uint8_t> dropped(surplus);
    readExactly(source, dropped.data(), surplus, failure);
    return record;
}

} // namespace ovix
