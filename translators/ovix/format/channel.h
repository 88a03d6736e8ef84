// The logical channels of an Ovix file, as the exports see them: one per
// listed channel of each sequence group (time history, peak-valley, burst)
// and run, one per histogram group (time at level, rainflow, peak-valley
// matrix) and run. Answers that a kind does not override are the base's.
#pragma once

#include "ovix_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ovix {

enum class Kind : uint8_t {
    PeakValley = 1,
    TimeHistory = 2,
    TimeAtLevel = 3,
    Burst = 4,
    Rainflow = 5,
    Matrix = 6
};

class Channel {
  public:
    Channel(OvixFile& file, Group& group, int run, Kind kind);
    virtual ~Channel() = default;

    Kind kind() const { return kind_; }
    int run() const { return run_; }
    Group& group() const { return group_; }
    int channelNumber() const { return channelNumber_; }
    // The run number the limits record gives, or the run's index.
    int reportedRun() const;

    virtual int32_t numberOfPoints() { return 0; }
    virtual bool sampleRate(float& rate) { return false; }
    virtual bool positionPoint(int32_t point) { return false; }
    virtual bool scaledValue(double& value) { return false; }
    virtual bool unscaledValue(int32_t& value) { return false; }
    virtual std::string dataModeType() const = 0;
    virtual int32_t channelType() const { return 1; }
    virtual int32_t dimensions() const { return 2; }
    virtual std::string units(int32_t dimension) const { return ""; }
    virtual std::string labels(int32_t dimension) const { return ""; }
    virtual bool userMaxMin(float& max, float& min) const { return false; }
    virtual int32_t binsInDimension(int32_t dimension) { return 1; }
    virtual bool binPosition(int32_t bin, int32_t dimension, int32_t mode, float& position) {
        position = 0.0f;
        return true;
    }
    virtual bool binValue(const int32_t* indices, int32_t n, float& value) { return false; }
    virtual bool nextBinValue(int32_t* indices, int32_t n, float& value) { return false; }
    virtual int32_t numBursts() const { return -1; }
    virtual bool burstBase(int32_t burst, double& base) const { return false; }
    virtual int32_t burstPoints() const { return -1; }
    virtual int32_t burstPreTriggerLength() const { return -1; }
    virtual std::string name() const = 0;
    virtual std::string hardwareText() const;
    virtual std::string calibrationText() const;
    virtual std::string groupParameterText() const = 0;
    virtual std::string histogramTypeKeyword() const { return "Other"; }
    // The channel behind dimension n (1..7) for the per-dimension keywords.
    virtual const TransducerChannel* channelOfDimension(int n) const = 0;
    // Everything this channel reads is present and consistent; false after a
    // message (a file with such a channel is refused).
    virtual bool prepare() = 0;

    bool absoluteKnown = false;
    float absoluteMax = 0, absoluteMin = 0;

  protected:
    // "#" when the run's limits record marks this channel's group.
    std::string marker() const;
    // The generated name from the settings, from the given channels.
    std::string generatedName(const std::vector<const TransducerChannel*>& channels) const;

    OvixFile& file_;
    Group& group_;
    int run_;
    Kind kind_;
    int channelNumber_ = 0;
};

std::unique_ptr<Channel> makeSequenceChannel(OvixFile& file, Group& group, int run,
                                             size_t listPosition);
std::unique_ptr<Channel> makeHistogramChannel(OvixFile& file, Group& group, int run);

} // namespace ovix
