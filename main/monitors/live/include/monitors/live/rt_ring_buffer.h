// RTRingBuffer: a first-in first-out ring of (time, value) pairs of one
// channel, and RTRingBufferCollection, up to 101 of them read back aligned on
// a common time (the QuvXYPlot monitor pairs its X channel's samples with
// its Y channels' this way). Storage is fixed when a buffer is made.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "vbrt/variant.h"

namespace monitors {

class RTRingBuffer : public vb::Object {
  public:
    // 20001 slots: a full ring keeps one free, so 20000 unread pairs fit.
    static constexpr int32_t kSlots = 20001;

    RTRingBuffer();
    std::string className() const override { return "RTRingBuffer"; }

    // -1 while nothing was ever added.
    double StartTime() const;
    // The newest pair's time (0 for a buffer without data).
    double EndTime() const;
    double StartIdx() const { return read_; }
    double EndIdx() const { return write_; }

    // Appends size pairs; false (the rest dropped) once the ring is full.
    bool AddData(const double* time, const double* x, int32_t size);
    // On entry `time` is the time asked for; on success time and x are the
    // first unread pair at or after it, which is consumed with the older ones.
    bool GetData(double& time, double& x);
    // The slot GetData(time) would return, without consuming anything.
    std::optional<int32_t> Find(double time) const;
    double TimeAt(int32_t slot) const { return times_[std::size_t(slot)]; }
    bool Empty() const { return read_ < 0 || read_ == write_; }

  private:
    // After a read of `slot`, everything up to it is consumed.
    void consumeThrough(int32_t slot);
    std::vector<double> times_, values_;
    int32_t read_ = -1, write_ = 0;
};

class RTRingBufferCollection : public vb::Object {
  public:
    static constexpr int32_t kBuffers = 101;
    std::string className() const override { return "RTRingBufferCollection"; }

    bool AddData(const double* time, const double* x, int32_t buff_num, int32_t size);
    // One aligned read over the buffers 0..count-1: on success `time` is the
    // common time and x[i] buffer i's value. Every buffer is checked before
    // any pair is consumed, so a failed read takes nothing.
    bool GetData(double& time, double* x, int32_t num_buffers_expected);
    int32_t BufferCount() const { return count_; }
    std::shared_ptr<RTRingBuffer> Buffer(int32_t buff_num) const;

  private:
    std::array<std::shared_ptr<RTRingBuffer>, kBuffers> buffers_;
    int32_t count_ = 0;
};

} // namespace monitors
