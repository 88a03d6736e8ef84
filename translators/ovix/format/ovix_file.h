// One open Ovix data file: the setup of the test (header, transducer channels,
// data groups, run headers and limits) as loaded from every run, the readers
// of each group's data, and the logical channels that the exports walk.
// Everything the file supplies is checked against these limits before use.
#pragma once

#include "byte_source.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ovix {

constexpr int kMaxChannelNumber = 200;
constexpr int kMaxGroups = 20;
constexpr int kMaxRuns = 200;
constexpr int kMaxChannelsInGroup = 60;
constexpr int kMaxAxes = 7;
constexpr int kEdgesPerAxis = 128;
constexpr int kIndexEntries = 101;
// The unit's scan area for one compressed record.
constexpr size_t kCompressedScanArea = 20401;

// Messages leave through the reporter that the owner gives.
using Reporter = std::function<void(const std::string&)>;

// How generated channel names are made (OvixTranslator.INI).
struct NamingSettings {
    bool channelNumber = true;
    bool dataModeNumber = true;
    bool runNumber = false;
    bool channelDescription = false;
};

struct TransducerChannel {
    uint8_t layerKind = 0;
    uint16_t moduleType = 0;
    int number = 0;
    std::string units;
    std::string description;
    std::string name = "NoName";
    double userMax = 0, userMin = 0, offset = 0, scale = 0;
    uint16_t dataType = 0;
    std::string hardwareText;
    std::string calibrationText;
};

struct Axis {
    uint16_t channel = 0;
    uint16_t bins = 0;
    uint8_t edgeKind = 0;
    // edges[k], k = 1..128, is the lower edge of bin k.
    std::array<double, kEdgesPerAxis + 1> edges{};
};

class ScanReader;
struct Group;
class OvixFile;

struct BurstEntry {
    double startTime = 0; // seconds
    int64_t position = 0; // of the burst's record
};

// One data group's data in one run: its data header and its reader.
struct RunData {
    int run = 0;
    int64_t firstPosition = 0;
    int32_t records = 0;
    int32_t scansInLast = 0;
    int32_t countedRecords = -1;
    std::vector<BurstEntry> bursts; // in time order
    std::unique_ptr<ScanReader> reader;
    RunData();
    ~RunData();
};

struct Group {
    int number = 0; // 1-based, in file order
    uint16_t type = 0;
    uint16_t id = 0;
    bool inUse = true;
    bool compressed = false;
    uint16_t rateDivisor = 0;
    std::string triggerCondition;
    uint8_t triggerMode = 0;
    std::string name = "NoName";
    // Sequences (time history, peak-valley, burst).
    std::vector<uint16_t> channels;
    double hysteresis = 0;
    uint16_t scansPerBurst = 0;
    uint16_t preTriggerScans = 0;
    int32_t scanLength = 0;
    // Histograms (time at level, rainflow, matrix).
    uint8_t countWidth = 0;
    std::vector<Axis> axes;
    uint16_t rainflowChannel = 0;
    uint16_t matrixForm = 0;
    int16_t readMode = 0;
    std::string triggerText;
    std::array<std::unique_ptr<RunData>, kMaxRuns + 1> runs; // by run 1..200
};

struct RunLimits {
    uint16_t limitsOffset = 0;
    uint64_t scans = 0;
    uint8_t markedGroup = 0;
    std::string rtcStart = "None";
    std::string rtcEnd = "None";
    uint16_t runNumber = 0;
};

struct TestHeader {
    std::string dateTime;
    std::string operatorName;
    std::string title;
    uint8_t rateCode = 0;
};

class Channel;

class OvixFile {
  public:
    OvixFile(Reporter reporter, NamingSettings naming);
    ~OvixFile();
    OvixFile(const OvixFile&) = delete;
    OvixFile& operator=(const OvixFile&) = delete;

    // Opens path, loads the setup of every run and makes the channels; false
    // after one message that says why.
    bool open(const std::string& path);
    // Closes the operating-system file (or live connection); all else stays.
    void closeSource();
    bool isSourceOpen() const { return source_ != nullptr; }
    // Opens the file again; false after a message.
    bool reopen();

    // ---- What the channels and readers use.
    void report(const std::string& message) const { reporter_(message); }
    ByteSource* source() const { return source_.get(); }
    // Seeks to a unit position, less the base the file's prefix gave.
    bool seekPosition(int64_t position) const;
    // The base rate of the header's rate code divided by divisor, each rounded
    // to a Real6 as the unit computes it; 0 for a divisor of 0.
    double sampleRateReal(uint16_t divisor) const;
    const TransducerChannel* transducer(int number) const;
    const RunLimits* limits(int run) const;
    Group* group(int number) const;
    int runCount() const { return runCount_; }
    int groupCount() const { return int(groups_.size()); }
    uint16_t formatVersion() const { return formatVersion_; }
    uint16_t limitsOffset() const { return limitsOffset_; }
    int64_t base() const { return base_; }
    const TestHeader& header() const { return header_; }
    const NamingSettings& naming() const { return naming_; }
    const std::string& path() const { return path_; }
    bool isLive() const { return live_; }

    int channelCount() const { return int(channels_.size()); }
    Channel* channel(int index) const; // 0-based; null outside

  private:
    friend class SetupLoader;
    bool openSource(std::string& error);
    bool makeChannels();

    Reporter reporter_;
    NamingSettings naming_;
    std::string path_;
    std::unique_ptr<ByteSource> source_;
    bool live_ = false;
    std::string liveSocket_;
    int64_t base_ = 0;
    std::array<uint8_t, 76> prefix_{};
    bool hasPrefix_ = false;
    uint16_t formatVersion_ = 0;
    TestHeader header_;
    uint16_t limitsOffset_ = 0;
    int runCount_ = 0;
    std::array<std::unique_ptr<TransducerChannel>, kMaxChannelNumber + 1> transducers_;
    std::vector<std::unique_ptr<Group>> groups_;
    std::array<std::unique_ptr<RunLimits>, kMaxRuns + 1> limits_;
    std::vector<std::unique_ptr<Channel>> channels_;
};

} // namespace ovix
