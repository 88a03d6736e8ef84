// iflist_type: the Brivo translator's file object for Tolva data files. A file
// is one channel in blocks of 512 bytes: a header block, the values as 32-bit
// floats (a time history's samples or a histogram's bins), then a keyword
// area of directory blocks and 128-byte keyword records. Files of PCs and of
// big-endian machines are read; files are written in the PC layout.
#pragma once

#include "general_type.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brivo {

constexpr int32_t kBlockBytes = 512;
constexpr int32_t kValuesPerBlock = 128;
constexpr int32_t kRecordBytes = 128;
constexpr int32_t kEntriesPerGroup = 48;
constexpr int32_t kBlocksPerGroup = 13;
// Bins of one axis that a writer may give.
constexpr int32_t kMaxPutBins = 128;

// The values of the channel: one block of a time history, or the whole
// histogram, as stored in the file.
struct TolvaBlockRecord : framework::FormatRecord {
    int32_t ValuesPerBlock = 0;
    int32_t BlockBytes = 0;
    int16_t BytesPerValue = 4;
    int32_t LoadedBlock = -1;
    // Bytes of the loaded block that the file holds.
    int64_t ValidBytes = 0;
    // A block being written holds values the file has not yet.
    bool Dirty = false;
    std::vector<unsigned char> Buffer;
};

class iflist_type : public framework::general_type {
  public:
    ~iflist_type() override;

    // The probe: at least 1024 bytes, words 1 and 0 at bytes 128 and 132 in
    // either byte order.
    static int32_t IsThisFileThisType(const std::string& name);

    int32_t OpenDataFile(KeloHandle caller, const std::string& name);
    void CloseDataFile(int32_t flag);
    // For tests of the format code: open or create without a Kelo object.
    int32_t openFile(const std::string& name);
    int32_t createFile(const std::string& name);
    const std::string& failure() const { return failure_; }

    void NewChannel(int32_t n) override;
    int32_t AddLogicalChannel();
    int32_t PutChannelBits(int32_t code);
    int32_t PutBinsInDimension(int32_t dimension, int32_t bins);
    int32_t GetBinPosition(int32_t bin, int32_t dimension, int32_t which, float* position);
    int32_t PutBinPosition(int32_t bin, int32_t dimension, int32_t which, float position);

    int32_t PositionPointInChannel(int32_t point, int32_t mode) override;
    int32_t GetScaledValue(double* value) override;
    int32_t PutScaledValue(double value) override;
    int32_t GetBinValue(float* value, const int32_t* indices, int32_t n);
    int32_t PutBinValue(float value, const int32_t* indices, int32_t n);
    int32_t GetNextBinValue(float* value, int32_t* indices, int32_t n);

  private:
    int32_t openBody(const std::string& name);
    bool readKeywords(int32_t values, int32_t keywordBlocks);
    bool WriteHeader();
    bool CloseOutData();
    bool WriteFooter();
    bool writeAt(int64_t position, const void* bytes, int64_t count);
    bool flushBlock(TolvaBlockRecord& r);

    bool isHistogram() const;
    TolvaBlockRecord* record();
    float fileFloat(const unsigned char* bytes) const;
    void storeFloat(unsigned char* bytes, float value) const;
    void failWith(const std::string& text);

    int32_t Rows = 0;
    int32_t Bins1 = 0;
    float FirstEdge1 = 0, FirstEdge2 = 0, Width1 = 0, Width2 = 0;
    // Values written so far: one past the highest point put.
    int32_t Written = 0;
    bool HeaderWritten = false;
    std::vector<unsigned char> Header;
    std::string failure_;
};

} // namespace brivo
