// A kernel channel object read through keloapi: every property is asked of the
// kernel at each call, samples come as floats.
#pragma once

#include "time_history_data.h"

#include <keloapi.h>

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

    KeloHandle channel_;
};

// Text property of any object, empty when unreadable.
std::string ObjectText(KeloHandle object, const char* key);

} // namespace morvath
