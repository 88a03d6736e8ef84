// The writer through which result channels reach the output data file. The
// engine library implements it over the kernel; the core only calls it.
#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace morvath {

class OutputWriter {
  public:
    OutputWriter() = default;
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;
    virtual ~OutputWriter() = default;

    // Each returns true when done; a failure has already been reported on the
    // output channel and the caller decides whether to give the channel up.
    virtual bool Open() = 0;
    virtual bool Close() = 0;
    // complex: a channel of three dimensions (real and imaginary per point).
    virtual bool CreateChannel(const std::string& dataModeType, bool complex) = 0;
    virtual bool SetChanName(const std::string& name) = 0;
    // A step of 0 is taken as 1 (the sample rate is 1 / step).
    virtual bool SetXScale(double start, double step) = 0;
    virtual bool SetXAxisText(const std::string& label, const std::string& units) = 0;
    virtual bool SetYAxisText(const std::string& label, const std::string& units) = 0;
    virtual bool SetKeyword(const std::string& key, const std::string& value) = 0;
    virtual bool WriteHeader(int32_t points) = 0;
    virtual bool WriteData(const std::vector<double>& values) = 0;
    // Values already in the file's float form (as a held channel keeps them):
    // the same as WriteData of their double values, without the conversions.
    virtual bool WriteFloatData(const float* values, std::size_t count) {
        return WriteData(std::vector<double>(values, values + count));
    }
    // Blocks written from the end of the channel towards its start: each lands
    // just before the previous one, the first at the end.
    virtual bool WriteDataBackward(const std::vector<double>& values) = 0;
    virtual bool WriteComplexData(const std::vector<std::complex<double>>& values) = 0;
    // Records the range of the values written to this channel on its y axis.
    virtual bool FinishChannel() = 0;
    virtual bool WriteUserRange(double userMin, double userMax) = 0;
    virtual int32_t AddOutputBurst(double baseTime, int32_t points, int32_t preTrigger) = 0;
    virtual bool SeekOutput(int32_t point) = 0;
    // Forgets the value range so far (after placeholder values).
    virtual void ResetRange() = 0;
    // Corrects the channel's point count after its data, when fewer or more
    // points were written than its header announced.
    virtual bool SetWrittenPoints(int32_t points) = 0;
};

// Sets keywords in order; stops at the first that fails.
using Keywords = std::vector<std::pair<std::string, std::string>>;
inline bool WriteKeywords(OutputWriter& writer, const Keywords& keywords) {
    for (const auto& [key, value] : keywords)
        if (!writer.SetKeyword(key, value))
            return false;
    return true;
}

} // namespace morvath
