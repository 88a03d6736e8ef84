// The backward pass of zero-phase filtering writes each channel from its end
// to its start. The data file cannot position before points it has not yet
// closed, so this writer puts each backward block into the spooled forward
// result, on the points it was read from (after they were read), and hands
// the channel to the file in order when it is finished. The points no block
// reached go as zeros, the placeholders they stand for.
#pragma once

#include "output_writer.h"
#include "spooled_time_history.h"

#include <vector>

namespace morvath {

class BackwardSpoolWriter : public OutputWriter {
  public:
    // spool: the backward pass's input; it must outlive the writer.
    BackwardSpoolWriter(OutputWriter& target, SpooledTimeHistory& spool)
        : target_(target), spool_(spool) {}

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
    // length, counted only. After: passed on.
    bool WriteData(const std::vector<double>& values) override;
    bool WriteDataBackward(const std::vector<double>& values) override;
    bool WriteComplexData(const std::vector<std::complex<double>>& values) override {
        return target_.WriteComplexData(values);
    }
    // Writes the channel's values in order, then finishes the channel.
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
    SpooledTimeHistory& spool_;
    std::size_t points_ = 0;       // the channel's length, from its header
    std::size_t end_ = 0;          // points [end_, points_) hold backward blocks
    std::size_t placeholders_ = 0; // points announced with WriteData before the blocks
    bool backward_ = false;        // a backward block has come
};

} // namespace morvath
