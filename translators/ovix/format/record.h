// Reading the framed records of the setup part: a u16 id, then a body of
// size, branch count, branch pointers and data. Fields that the record does
// not hold keep their defaults. Any fault ends the load with a LoadError.
#pragma once

#include "byte_source.h"
#include "numbers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ovix {

struct LoadError {
    std::string message;
};

// The data part of one record, as far as the file held it.
class Record {
  public:
    std::vector<uint8_t> data;

    bool holds(size_t offset, size_t width) const { return offset + width <= data.size(); }
    uint8_t u8(size_t offset, uint8_t otherwise = 0) const {
        return holds(offset, 1) ? data[offset] : otherwise;
    }
    uint16_t u16(size_t offset, uint16_t otherwise = 0) const {
        return holds(offset, 2) ? readU16(&data[offset]) : otherwise;
    }
    int16_t i16(size_t offset, int16_t otherwise = 0) const {
        return holds(offset, 2) ? readI16(&data[offset]) : otherwise;
    }
    uint32_t u32(size_t offset, uint32_t otherwise = 0) const {
        return holds(offset, 4) ? readU32(&data[offset]) : otherwise;
    }
    double real6(size_t offset, double otherwise = 0) const {
        return holds(offset, 6) ? decodeReal6(&data[offset]) : otherwise;
    }
    // A short string of the given capacity: a length byte and capacity bytes.
    std::string text(size_t offset, size_t capacity, const std::string& otherwise = "") const;
};

// The biggest surplus a record may carry beyond what the reader asks for.
constexpr size_t kMaxRecordSurplus = 2055;

// Reads the u16 at the current offset; throws LoadError(failure) when short.
uint16_t readId(ByteSource& source, const char* failure);
// Reads exactly count bytes or throws LoadError(failure).
void readExactly(ByteSource& source, void* buffer, size_t count, const std::string& failure);
// Reads one framed record body, keeping at most expected data bytes. More
// than maxBranches branches or a surplus above 2055 bytes are errors; a short
// read throws LoadError(failure).
Record readRecord(ByteSource& source, size_t expected, int maxBranches, const char* failure);

} // namespace ovix
