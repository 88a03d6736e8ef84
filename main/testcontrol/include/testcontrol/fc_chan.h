// FCChan: one channel of the test network, with its setup properties and the
// two live streams the drivers fill (0: binary real-time values, 1: the Quv
// data stream), and FCChansCollection, the ordered channel list used by the
// network, its nodes, the live monitors and the hand-held display.
//
// A proxy channel (SourceChan set) passes its live-buffer operations, stream
// selection, check mark and the reading of its alarm limits to its source, so
// every list that shows a network channel sees the same samples.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vbrt/variant.h"

namespace testcontrol {

enum tzFCNodeTypes : int32_t { fcruxa = 1, fcOvix = 2, fcclassic = 3 };

// One slot of a live ring.
struct LiveSample {
    double x = 0, y = 0, ymin = 0, ymax = 0;
    int16_t state = 0; // 0 in limits, 1 in limits after an alarm, 2 out of limits
};

// Source of the rows of a decoded Quv block: column 0 is x, column 1 is y.
struct QuvBlock {
    std::vector<double> x, y;
};

class FCChan : public vb::Object {
  public:
    std::string className() const override { return "FCChan"; }

    std::string ChanName, Units, DMType, GroupType, HdwType, NodeName, Connector, CalDate;
    float FSMin = 0, FSMax = 0;
    int32_t NodeType = 0;
    int32_t NodeIndex = 0;
    double SampleRate = 10000;
    int16_t TrigIndex = 0;
    double XMax = 0, Quv_XMax = 0, Quv_YMax = 0;
    int32_t SetupIndex = 0;
    std::string Specifics;

    // Limits: reading follows the source chain, writing sets this channel's.
    float LowerLimit() const;
    float UpperLimit() const;
    void setLowerLimit(float value) { lowerLimit_ = value; }
    void setUpperLimit(float value) { upperLimit_ = value; }
    const std::string& Mask() const { return mask_; }
    float AbsMin() const { return absMin_; }
    float AbsMax() const { return absMax_; }

    std::shared_ptr<FCChan> SourceChan() const { return source_; }
    // Refuses a source that would make the chain loop back to this channel.
    void setSourceChan(std::shared_ptr<FCChan> source);

    // Live buffers (all follow the source chain).
    void AddXYPair(int16_t mode, double y, std::optional<double> x = std::nullopt,
                   std::optional<double> ymin = std::nullopt,
                   std::optional<double> ymax = std::nullopt);
    // `count` samples at once, as AddXYPair(mode, y, x[k], ymin, ymax) would
    // add them one by one. Sample k's y is values[k * stride]; with
    // `withMinMax` its minimum and maximum follow it, else both are y.
    void AddXYBlock(int16_t mode, int32_t count, const double* x, const float* values,
                    std::ptrdiff_t stride, bool withMinMax);
    bool GetXYPair(int16_t mode, int32_t index, double& x, double& y, double& ymin, double& ymax,
                   int16_t& retState);
    // The row of sample `index` as GetXYPair reads it, without formatting
    // it into FormattedY (the live plots read thousands a second); false for
    // index 0.
    bool ReadLive(int16_t mode, int32_t index, LiveSample& sample) const;
    // The rows of samples first..last (1-based, at most BufSize of them) in
    // order, as up to two runs of the ring; rows never written read as empty
    // runs. Valid until the next sample is added.
    std::array<std::span<const LiveSample>, 2> LiveRuns(int16_t mode, int32_t first,
                                                        int32_t last) const;
    std::string FormattedY() const;
    int32_t CurrentCount(int16_t mode) const;
    void setCurrentCount(int16_t mode, int32_t value);
    int32_t BufSize() const;
    void setBufSize(int32_t size);
    bool StreamSelected(int16_t mode) const;
    void setStreamSelected(int16_t mode, bool value);
    bool Checked() const;
    void setChecked(bool value);
    int16_t AlarmLatch(int16_t mode) const;
    void ResetLiveData();
    void ResetCounts();
    void Copy(FCChan& target) const;
    // Fetches what the next AddXYBlock reads into the cache.
    void PrefetchLive() const { __builtin_prefetch(&source_); }

    // The last decoded Quv block (follows the source chain).
    int32_t QuvChannel() const;
    void setQuvChannel(int32_t handle);
    int32_t QuvSpigot() const;
    void setQuvSpigot(int32_t handle);
    void PushQuvBuffer(QuvBlock block);
    void Quv_GetXY(int32_t index, double& x, double& y) const;
    void PopQuvBuffer(std::vector<double>& x, std::vector<double>& y) const;
    int32_t QuvNumScans() const;

  private:
    struct Stream {
        int32_t count = 0;
        int32_t writePosition = 0;
        int16_t alarmLatch = 0;
        std::vector<LiveSample> ring;
        bool selected = false;
        // The slot that follows sample `nextCount - 1`, kept by AddXYBlock so
        // that a block needs no division; -1: not known.
        int32_t nextCount = -1;
        std::size_t nextAt = 0;
    };
    // The channel that owns the buffers: the end of the source chain.
    FCChan& owner() { return source_ ? sourceOwner() : *this; }
    const FCChan& owner() const { return const_cast<FCChan*>(this)->owner(); }
    FCChan& sourceOwner();
    Stream& stream(int16_t mode);
    const Stream& stream(int16_t mode) const;
    void resetMask();

    // What every live sample touches lies together on its own cache lines: a
    // stream adds a few samples to each of many channels in turn.
    alignas(64) std::shared_ptr<FCChan> source_;
    float lowerLimit_ = 0, upperLimit_ = 0;
    float absMin_ = 0, absMax_ = 0;
    int32_t bufSize_ = 0;
    std::array<Stream, 2> streams_;
    std::string mask_ = "######.##";
    std::string formattedY_ = "---- ";
    bool checked_ = false;
    int32_t quvChannel_ = 0, quvSpigot_ = 0;
    QuvBlock quv_;
};

class FCChansCollection : public vb::Object {
  public:
    std::string className() const override { return "FCChansCollection"; }
    // A new channel; with a source, a proxy of it with a copy of its properties.
    std::shared_ptr<FCChan> Add(std::shared_ptr<FCChan> source = nullptr);
    std::shared_ptr<FCChan> CurChan() const { return current_; }
    int32_t Count() const { return int32_t(items_.size()); }
    // 1-based; Subscript out of range outside 1..Count.
    std::shared_ptr<FCChan> Item(int32_t index) const;
    void Remove(int32_t index);
    void Clear();
    void Move(int32_t index, int32_t direction);
    const std::vector<std::shared_ptr<FCChan>>& items() const { return items_; }

  private:
    std::vector<std::shared_ptr<FCChan>> items_;
    std::shared_ptr<FCChan> current_;
};

// A display format for numbers up to the larger of |a| and |b|.
std::string NumberFormatFor(double a, double b);

} // namespace testcontrol
