// MatlabFile: MATLAB Level-4 MAT files as data-mode channels. Only
// little-endian, full, real matrices of 64-bit floats are read; each becomes
// one channel per column, or per row when it has more columns than rows. A
// written file holds one row vector (1 x N) per channel.
#pragma once

#include "file_translator.h"
#include "staged_values.h"

#include <cstdint>
#include <vector>

namespace matlab {

struct MatlabDataBlock {
    // Reading: the byte offset of the channel's first value and the bytes
    // from one value to the next. Writing: the offset of the next value, and
    // the end of the channel's values, which a write may not pass.
    int64_t offset = 0;
    int64_t stride = 8;
    int64_t end = 0;
};

class MatlabFile : public FileTranslatorWriter {
  public:
    explicit MatlabFile(KeloHandle caller);
    ~MatlabFile() override;

    // Reads the whole file into channels and keywords; 1, or 0 after reporting.
    int32_t Parse(const char* name);
    // True when the last Parse failed on a matrix too long for a channel: the
    // file is one of ours, past a limit, and its open says so.
    bool pastLimit() const { return pastLimit_; }
    int32_t ReadScaled(float* buffer, int32_t count) override;
    int32_t WriteScaled(const float* buffer, int32_t count) override;
    // A written file gets its matrices here, each as long as what was written.
    int32_t CloseFile() override;

  private:
    int32_t addMatrixChannels(const char* matrixName, uint32_t rows, uint32_t columns,
                              int64_t dataStart, int32_t type, int32_t imaginary);
    int32_t writeMatrices();
    // The matrix name of the current channel as written.
    std::string writtenName() const;

    std::vector<MatlabDataBlock> blocks_;
    int64_t fileSize_ = 0;
    bool pastLimit_ = false;
    // Writing: each channel's values until the close, when the number of
    // points of every matrix is known.
    std::vector<framework::StagedValues> staged_;
};

} // namespace matlab
