// The base of every Zandrel engine: the input channels, the root object and the
// output file of the analysis object, one output clone per input, the shared
// input checks and seeks, and error reporting on the analysis object.
#pragma once

#include <keloapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bins.h"
#include "kelo_handles.h"

namespace timedomain {

// Channels are read and written in blocks of this many values.
inline constexpr int32_t kBlockValues = 10000;

class BaseIO {
  public:
    explicit BaseIO(KeloHandle analysis);
    BaseIO(const BaseIO&) = delete;
    BaseIO& operator=(const BaseIO&) = delete;
    virtual ~BaseIO() = default;

    // Nonzero on success; every run first tests the state.
    virtual bool run() = 0;

    int32_t state() const { return state_; }
    bool healthy() const { return (state_ & 1) != 0; }
    int32_t inputCount() const { return inputCount_; }
    int32_t outputCount() const { return static_cast<int32_t>(outputs_.size()); }
    KeloHandle output(int32_t i) const { return outputs_[i].get(); }
    KeloHandle input(int32_t i) const { return inputs_[i]; }
    KeloHandle root() const { return root_; }
    KeloHandle analysis() const { return analysis_; }
    const char* outputFile() const { return outputFile_.c_str(); }

    bool cancelled() const { return progress_.cancelled(); }

    // Both report on the analysis object, mark the run failed and return false.
    bool error(const std::string& text);
    bool propertyError(const char* name);

  protected:
    bool seekTo(KeloHandle channel, int32_t scan);
    bool seekExact(KeloHandle channel, int32_t scan);
    int32_t readValues(KeloHandle channel, float* values, int32_t count);

    bool checkSameNumPoints();
    bool checkSameSampleRate();
    bool checkSequential();
    bool checkNoBursts();

    // Property reads that leave the fallback when the value cannot be read.
    static int32_t longOr(KeloHandle object, const char* name, int32_t fallback);
    static double doubleOr(KeloHandle object, const char* name, double fallback);
    // Copies a double property when the source has it.
    static void copyDouble(KeloHandle from, KeloHandle to, const char* name);
    static void copyString(KeloHandle from, KeloHandle to, const char* name);
    // Sets a property of Dimensions[d] of a channel; false when the dimension is missing.
    static bool setDimensionText(KeloHandle channel, int32_t d, const char* name, const char* text);
    // NumBins and the limits of Dimensions[d] from an axis: slot k has the
    // limits [E(k-1), E(k)), the edges the counting uses.
    static void setBinLimits(KeloHandle channel, int32_t d, const BinAxis& axis);
    // The output file goes first when a run starts a new one; a missing file is no error.
    void deleteOutputFile() const;
    // The mode of the run's first header: "APPEND" when the analysis asks to add
    // to the output file ("Append"), else "WRITE" to a file deleted first.
    const char* startOutputFile() const;
    OwnedHandle createChannel(const char* dataModeType, int32_t numDims);

    std::vector<KeloHandle> inputs_;
    std::vector<OwnedHandle> outputs_;
    ProgressHandle progress_;

  private:
    int32_t state_ = 1;
    int32_t inputCount_ = 0;
    std::string outputFile_;
    KeloHandle analysis_;
    KeloHandle root_ = 0;
};

// printf-style formatting into a string, for the messages that carry values.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

} // namespace timedomain
