// A time history read in blocks: forwards, at a position, or backwards from the
// end. A block never crosses the end of a burst. The kernel access is left to
// a derived class (the engine's channel wrapper); the block logic lives here.
#pragma once

#include "result_channel.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace morvath {

class TimeHistoryData : public ResultChannel {
  public:
    TimeHistoryData() : ResultChannel("TimeHistory", "", "") {}

    virtual std::string GetXLabel() const { return "Time"; }
    virtual std::string GetXUnits() const { return "sec"; }
    virtual double GetSampleRate() const = 0;
    virtual double GetBaseTime() const = 0;
    virtual bool GetUserMin(double& value) const = 0;
    virtual bool GetUserMax(double& value) const = 0;
    // -1 when unreadable.
    virtual int32_t GetNumBursts() const = 0;
    virtual double GetBurstStartTime(int32_t i) const = 0;
    double GetBurstEndTime(int32_t i) const;
    // -1 when unreadable; 0 when i is not below the burst count.
    int32_t GetBurstLength(int32_t i) const;
    virtual int32_t GetBurstPreTriggerLength(int32_t i) const = 0;

    // 0: a forward read that reaches a burst end returns the shorter block;
    // any other value: it returns an empty block and stays put.
    void SetBurstEndPolicy(int32_t policy) { burstEndPolicy_ = policy; }

    // Blocks of at most n points; empty when nothing could be read.
    std::vector<double> ReadNext(uint32_t n);
    std::vector<double> ReadAt(uint32_t position, uint32_t n);
    // Walks back from the end, each block in forward order; plain channels only.
    std::vector<double> ReadPrevious(uint32_t n);
    // The last forward read ended on the last point of a burst. A block that
    // fills the size asked for can end a burst too, when the burst's length is
    // a multiple of it.
    bool AtBurstEnd();

  protected:
    // Kernel access. Points count from the start of the channel's data.
    virtual int32_t BurstPoints(int32_t i) const = 0;
    virtual bool SeekData(uint32_t point) = 0;
    // Returns the number of points read into buffer (0 at the end or failure).
    virtual int32_t ReadFloats(uint32_t n, float* buffer) = 0;

  private:
    bool HasBursts();
    bool SeekTo(uint32_t point);
    int32_t BurstIndexOf(uint32_t point) const;
    uint32_t ClampCount(uint32_t point, uint32_t n);
    std::vector<double> ReadBlock(uint32_t m, bool advance);

    int32_t burstEndPolicy_ = 0;
    bool positioned_ = false;
    std::optional<bool> hasBursts_;
    uint32_t position_ = 0;
    uint32_t startPosition_ = 0;
    // Kept between blocks to avoid an allocation per read.
    std::vector<float> readBuffer_;
};

} // namespace morvath
