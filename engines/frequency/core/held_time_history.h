// A time history held in memory. The forward pass of zero-phase filtering
// writes into it and the backward pass reads it back from the end: it keeps
// what a temporary data file would keep (samples as floats, the channel's
// name, time scale, axis texts, user range and bursts) without a file to
// write, close, reopen and read through the kernel.
#pragma once

#include "output_writer.h"
#include "time_history_data.h"

#include <string>
#include <vector>

namespace morvath {

class HeldTimeHistory : public TimeHistoryData {
  public:
    HeldTimeHistory();
    HeldTimeHistory(const HeldTimeHistory&) = delete;
    HeldTimeHistory& operator=(const HeldTimeHistory&) = delete;

    // The writer that fills this history; one channel, created anew by its
    // CreateChannel.
    OutputWriter& Writer() { return writer_; }
    // The samples themselves, for a writer that puts each backward block where
    // it was read from.
    std::vector<float>& Samples() { return values_; }

    int32_t GetNumPoints() const override { return static_cast<int32_t>(values_.size()); }
    void SetNumPoints(int32_t) override {}
    std::string GetXLabel() const override { return xLabel_; }
    std::string GetXUnits() const override { return xUnits_; }
    double GetSampleRate() const override { return sampleRate_; }
    double GetBaseTime() const override { return baseTime_; }
    bool GetUserMin(double& value) const override;
    bool GetUserMax(double& value) const override;
    int32_t GetNumBursts() const override { return static_cast<int32_t>(bursts_.size()); }
    double GetBurstStartTime(int32_t i) const override;
    int32_t GetBurstPreTriggerLength(int32_t i) const override;

  protected:
    int32_t BurstPoints(int32_t i) const override;
    bool SeekData(uint32_t point) override;
    int32_t ReadFloats(uint32_t n, float* buffer) override;

  private:
    struct Burst {
        double start;
        int32_t points;
        int32_t preTrigger;
    };

    class HistoryWriter : public OutputWriter {
      public:
        explicit HistoryWriter(HeldTimeHistory& history) : history_(history) {}
        bool Open() override { return true; }
        bool Close() override { return true; }
        bool CreateChannel(const std::string& dataModeType, bool complex) override;
        bool SetChanName(const std::string& name) override;
        bool SetXScale(double start, double step) override;
        bool SetXAxisText(const std::string& label, const std::string& units) override;
        bool SetYAxisText(const std::string& label, const std::string& units) override;
        bool SetKeyword(const std::string&, const std::string&) override { return true; }
        bool WriteHeader(int32_t points) override;
        bool WriteData(const std::vector<double>& values) override;
        bool WriteDataBackward(const std::vector<double>&) override { return false; }
        bool WriteComplexData(const std::vector<std::complex<double>>&) override { return false; }
        bool FinishChannel() override { return true; }
        bool WriteUserRange(double userMin, double userMax) override;
        int32_t AddOutputBurst(double baseTime, int32_t points, int32_t preTrigger) override;
        bool SeekOutput(int32_t point) override;
        void ResetRange() override {}
        bool SetWrittenPoints(int32_t points) override;

      private:
        HeldTimeHistory& history_;
    };

    HistoryWriter writer_;
    std::vector<float> values_;
    std::size_t writeAt_ = 0;
    std::size_t readAt_ = 0;
    double sampleRate_ = 0.0;
    double baseTime_ = 0.0;
    std::string xLabel_, xUnits_;
    bool hasUserRange_ = false;
    double userMin_ = 0.0, userMax_ = 0.0;
    std::vector<Burst> bursts_;
};

} // namespace morvath
