// Reading the scans of one data group in one run. A time-history or
// peak-valley group walks its chain of 256-scan records (plain or compressed)
// with an index of record positions for far seeks; a burst group walks its
// bursts in trigger-time order, each ring unrolled from its oldest scan.
// All channels of the group and run share one reader and its buffer.
#pragma once

#include "ovix_file.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ovix {

class ScanReader {
  public:
    ScanReader(const OvixFile& file, const Group& group, RunData& run)
        : file_(file), group_(group), run_(run) {}
    virtual ~ScanReader() = default;

    // Makes scan the next one that nextScan() loads; false after a message.
    virtual bool positionToScan(int64_t scan) = 0;
    // Moves to the next scan, loading its record when it starts one.
    virtual bool nextScan() = 0;
    // The bytes at offset within the current scan (width bytes), or null.
    virtual const uint8_t* sample(int32_t offset, int32_t width) const = 0;
    int64_t currentScan() const { return current_; }

  protected:
    const OvixFile& file_;
    const Group& group_;
    RunData& run_;
    int64_t current_ = -1;
};

class RecordScanReader : public ScanReader {
  public:
    RecordScanReader(const OvixFile& file, const Group& group, RunData& run);
    bool positionToScan(int64_t scan) override;
    bool nextScan() override;
    const uint8_t* sample(int32_t offset, int32_t width) const override;
    // Records of the chain from the first position (bounded, never cyclic).
    int32_t countRecords() const;

  private:
    bool loadRecord(int64_t position);
    bool loadCompressedRecord(int64_t position);
    bool loadAndStep();
    void forgetRecord();

    std::vector<uint8_t> buffer_; // 8-byte record header, then 256 scans
    // The first scan of the first record the file does not hold.
    int64_t missingFrom_ = INT64_MAX;
    // Scans of the loaded record that the file holds.
    int64_t scansHeld_ = 0;
    int64_t nextPosition_ = 0;
    int64_t indexStep_ = 256;
    std::array<int64_t, kIndexEntries> index_{};
};

class BurstScanReader : public ScanReader {
  public:
    BurstScanReader(const OvixFile& file, const Group& group, RunData& run);
    // Reads every burst header of the run and orders the bursts by trigger
    // time; false after a message.
    bool sortBursts();
    bool positionToScan(int64_t scan) override;
    bool nextScan() override;
    const uint8_t* sample(int32_t offset, int32_t width) const override;

  private:
    struct BurstHeader {
        int64_t nextPosition = 0;
        int64_t dataStart = 0; // position of the ring's first byte
        uint64_t triggerCounter = 0;
        uint16_t writeIndex = 0;
    };
    bool readHeaders(int64_t position, BurstHeader& header);
    bool loadBurst(size_t k);
    bool fillChunk();

    std::vector<uint8_t> chunk_;
    int64_t ringLength_ = 0; // bytes
    int64_t dataStart_ = 0, end_ = 0, readPosition_ = 0, consumed_ = 0;
    int64_t chunkLength_ = 0;
};

} // namespace ovix
