// A kernel channel object read through keloapi: every property is asked of the
// kernel at each call, samples come as floats. A read that continues where
// the kernel's last read stopped fetches a larger window at once, so that
// forward streaming in small blocks costs few kernel calls; the values are
// the same as block by block.
#pragma once

#include "time_history_data.h"

#include <keloapi.h>

#include <vector>

namespace morvath {

class KeloInputChannel : public TimeHistoryData {
  public:
    // The handle stays the caller's (borrowed or owned elsewhere).
    explicit KeloInputChannel(KeloHandle channel) : channel_(channel) {}

    std::string GetName() const override;
    std::string GetLabel() const override;
    std::string GetUnits() const override;
    int32_t GetNumPoints() const override;
    void SetNumPoints(int32_t) override {}
    std::string GetXLabel() const override;
    std::string GetXUnits() const override;
    double GetSampleRate() const override;
    double GetBaseTime() const override;
    bool GetUserMin(double& value) const override;
    bool GetUserMax(double& value) const override;
    int32_t GetNumBursts() const override;
    double GetBurstStartTime(int32_t i) const override;
    int32_t GetBurstPreTriggerLength(int32_t i) const override;
    std::string GetTextProperty(const std::string& key) const;

  protected:
    int32_t BurstPoints(int32_t i) const override;
    bool SeekData(uint32_t point) override;
    int32_t ReadFloats(uint32_t n, float* buffer) override;

  private:
    std::string DimensionText(int32_t dimension, const char* key) const;
    bool DimensionDouble(int32_t dimension, const char* key, double& value) const;
    // Reads n points at cursor_ from the kernel into the window; the count read.
    int32_t Fetch(uint32_t n);

    KeloHandle channel_;
    // Points window_[0 ..] of the channel start at point windowStart_.
    std::vector<float> window_;
    uint32_t windowStart_ = 0;
    uint32_t cursor_ = 0;      // the next point to hand out
    uint32_t kernelAt_ = 0;    // the kernel's position, when known
    bool kernelKnown_ = false; // kernelAt_ is valid
    bool readBefore_ = false;  // the kernel has read since its last seek
};

// Text property of any object, empty when unreadable.
std::string ObjectText(KeloHandle object, const char* key);

} // namespace morvath
