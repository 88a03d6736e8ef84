// Writes result channels into one data file through the kernel.
#pragma once

#include "output_writer.h"

#include <keloapi.h>

#include <string>

namespace morvath {

// Holds at most one channel object, which it owns and frees in Close, in the next CreateChannel or
// on destruction. The usual order is Open, then for each channel CreateChannel, the names and
// scales, WriteHeader, the data and FinishChannel, and Close at the end.
class KeloOutputWriter : public OutputWriter {
  public:
    // root: borrowed; append: keep an existing file (the first header is still
    // "WRITE").
    KeloOutputWriter(KeloHandle root, std::string fileName, bool append);
    ~KeloOutputWriter() override;

    bool Open() override;
    bool Close() override;
    bool CreateChannel(const std::string& dataModeType, bool complex) override;
    bool SetChanName(const std::string& name) override;
    bool SetXScale(double start, double step) override;
    bool SetXAxisText(const std::string& label, const std::string& units) override;
    bool SetYAxisText(const std::string& label, const std::string& units) override;
    bool SetKeyword(const std::string& key, const std::string& value) override;
    bool WriteHeader(int32_t points) override;
    bool WriteData(const std::vector<double>& values) override;
    bool WriteFloatData(const float* values, std::size_t count) override;
    bool WriteDataBackward(const std::vector<double>& values) override;
    bool WriteComplexData(const std::vector<std::complex<double>>& values) override;
    bool FinishChannel() override;
    bool WriteUserRange(double userMin, double userMax) override;
    int32_t AddOutputBurst(double baseTime, int32_t points, int32_t preTrigger) override;
    bool SeekOutput(int32_t point) override;
    void ResetRange() override;
    bool SetWrittenPoints(int32_t points) override;

  private:
    bool Warn(const char* text);
    bool SetAxisText(int32_t dimension, const std::string& label, const std::string& units,
                     const char* unitsWarning, const char* labelWarning);
    bool SetDimensionDouble(int32_t dimension, const char* key, double value, const char* warning);
    void UpdateRange(double value);
    bool WriteFloats(const float* values, std::size_t count);

    std::string fileName_;
    // Range of the values since the last ResetRange; maxValue_ below minValue_ means that none was
    // counted.
    double maxValue_;
    double minValue_;
    // The channel being written, 0 when there is none.
    KeloHandle channel_ = 0;
    // True until the first WriteHeader; it belongs to the writer, not to a channel, so
    // CreateChannel leaves it alone.
    bool firstHeader_ = true;
    bool append_;
    // Points not yet filled by WriteDataBackward, counted down from the number given to
    // WriteHeader.
    int32_t headerPoints_ = 0;
    KeloHandle root_;
};

} // namespace morvath
