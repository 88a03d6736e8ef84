// The backward pass of zero-phase filtering writes each channel from its end
// to its start. The data file cannot position before points it has not yet
// closed, so this writer keeps the channel's values (as the file's floats)
// and hands them to the file in order when the channel is finished.
//
// It may keep them in the backward pass's own input (the forward result held
// in memory): each backward block lands on the points it was read from, after
// they were read, so one array serves both and the points no block reached
// are zeroed at the end, as the placeholders they stand for.
#pragma once

#include "output_writer.h"

#include <vector>

namespace morvath {

class BackwardSpoolWriter : public OutputWriter {
  public:
    explicit BackwardSpoolWriter(OutputWriter& target) : target_(target), values_(&own_) {}
    // storage: the array to keep the values in (emptied when the channel is
    // finished); it must outlive the writer.
    BackwardSpoolWriter(OutputWriter& target, std::vector<float>& storage)
        : target_(target), values_(&storage), inPlace_(true) {}

    bool Open() override { return target_.Open(); }
    bool Close() override { return target_.Close(); }
    bool CreateChannel(const std::string& dataModeType, bool complex) override;
    bool SetChanName(const std::string& name) override { return target_.SetChanName(name); }
    bool SetXScale(double start, double step) override { return target_.SetXScale(start, step); }
    bool SetXAxisText(const std::string& label, const std::string& units) override {
        return target_.SetXAxisText(label, units);
    }
    bool SetYAxisText(const std::string& label, const std::string& units) override {
        return target_.SetYAxisText(label, units);
    }
    bool SetKeyword(const std::string& key, const std::string& value) override {
        return target_.SetKeyword(key, value);
    }
    bool WriteHeader(int32_t points) override;
    // Before the first backward block: the placeholders of the channel's
    // length, already held as zeros. After: passed on.
    bool WriteData(const std::vector<double>& values) override;
    bool WriteDataBackward(const std::vector<double>& values) override;
    bool WriteComplexData(const std::vector<std::complex<double>>& values) override {
        return target_.WriteComplexData(values);
    }
    // Writes the kept values in order, then finishes the channel.
    bool FinishChannel() override;
    bool WriteUserRange(double userMin, double userMax) override {
        return target_.WriteUserRange(userMin, userMax);
    }
    int32_t AddOutputBurst(double baseTime, int32_t points, int32_t preTrigger) override {
        return target_.AddOutputBurst(baseTime, points, preTrigger);
    }
    bool SeekOutput(int32_t point) override { return target_.SeekOutput(point); }
    void ResetRange() override { target_.ResetRange(); }
    bool SetWrittenPoints(int32_t points) override { return target_.SetWrittenPoints(points); }

  private:
    OutputWriter& target_;
    std::vector<float> own_;
    std::vector<float>* values_;
    bool inPlace_ = false;
    std::size_t end_ = 0;          // values_[end_ ..] hold the blocks written so far
    std::size_t placeholders_ = 0; // points announced with WriteData before the blocks
    bool backward_ = false;        // a backward block has come
};

} // namespace morvath
