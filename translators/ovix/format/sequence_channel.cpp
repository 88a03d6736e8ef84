// Channels of time-history, peak-valley and burst groups: one listed channel
// of the group's scans, scaled by its channel info.
#include "channel.h"
#include "numbers.h"
#include "scan_reader.h"

#include <cstring>

namespace ovix {

namespace {

// Only the last record of a run may hold fewer scans than this; the point count and the check on
// scansInLast in prepare() both rest on that.
constexpr int64_t kScansPerRecord = 256;

// Serves one channel out of the interleaved scans of a group. prepare() has to succeed before the
// data calls, since it settles byteOffset_ and points_ and sets the run's reader. That reader
// belongs to the run and is shared by the channels of the group, so another channel may have moved
// it: scaledValue() follows its own nextPoint_, while unscaledValue() goes on from wherever the
// reader stands.
class SequenceChannel : public Channel {
  public:
    SequenceChannel(OvixFile& file, Group& group, int run, Kind kind, size_t listPosition)
        : Channel(file, group, run, kind), listPosition_(listPosition) {
        channelNumber_ = group.channels[listPosition];
    }

    bool prepare() override;
    int32_t numberOfPoints() override { return points_; }
    // Peak-valley points are counted in scans, not seconds, as units() and labels() show, so their
    // rate is a flat 1.
    bool sampleRate(float& rate) override {
        rate = kind_ == Kind::PeakValley ? 1.0f : float(file_.sampleRateReal(group_.rateDivisor));
        return true;
    }
    // A point past the end is accepted here; scaledValue() then returns false for it.
    bool positionPoint(int32_t point) override {
        if (point < 0)
            return false;
        nextPoint_ = point;
        // The next read positions anew; a raw read starts at the first scan.
        return reader().positionToScan(0);
    }
    bool scaledValue(double& value) override;
    bool unscaledValue(int32_t& value) override;
    std::string dataModeType() const override {
        return kind_ == Kind::PeakValley ? "PEKVAL" : kind_ == Kind::Burst ? "BRSHIS" : "TIMHIS";
    }
    std::string units(int32_t dimension) const override {
        if (dimension == 1)
            return kind_ == Kind::PeakValley ? "" : "Secs";
        return dimension == 2 ? info().units : "";
    }
    std::string labels(int32_t dimension) const override {
        if (dimension == 1)
            return kind_ == Kind::PeakValley ? "Scans" : "Time";
        return dimension == 2 ? info().description : "";
    }
    // For data type 5 the range is the length of the run in seconds: 5000 scans at a rate of 100
    // give 0 to 50. Without limits or a positive rate the maximum is 0.
    bool userMaxMin(float& max, float& min) const override {
        if (info().dataType == 5) {
            const RunLimits* limits = file_.limits(run_);
            double rate = file_.sampleRateReal(1);
            max = limits && rate > 0 ? float(double(limits->scans) / rate) : 0.0f;
            min = 0.0f;
        } else {
            max = float(info().userMax);
            min = float(info().userMin);
        }
        return true;
    }
    // The answer -1 means that this is no burst group, as in the two methods on burst length
    // below; 0 is a burst group without bursts.
    int32_t numBursts() const override {
        return kind_ == Kind::Burst ? int32_t(runData().bursts.size()) : -1;
    }
    // Bursts are numbered from 1, so burst 1 is element 0 of the list that sortBursts() has put in
    // order during prepare().
    bool burstBase(int32_t burst, double& base) const override {
        if (kind_ != Kind::Burst || burst < 1 || burst > int32_t(runData().bursts.size())) {
            file_.report("Warning Probable Corrupt File: no burst " + std::to_string(burst));
            return false;
        }
        base = runData().bursts[size_t(burst - 1)].startTime;
        return true;
    }
    int32_t burstPoints() const override {
        return kind_ == Kind::Burst ? group_.scansPerBurst : -1;
    }
    int32_t burstPreTriggerLength() const override {
        return kind_ == Kind::Burst ? group_.preTriggerScans : -1;
    }
    std::string name() const override {
        if (group_.name != "NoName" && info().name != "NoName")
            return group_.name + "." + info().name + marker();
        return generatedName({&info()});
    }
    std::string groupParameterText() const override;
    const TransducerChannel* channelOfDimension(int n) const override {
        return n == 2 ? &info() : nullptr;
    }

  private:
    // Valid only after prepare() has found the channel described, because the pointer is
    // dereferenced as it is.
    const TransducerChannel& info() const { return *file_.transducer(channelNumber_); }
    RunData& runData() const { return *group_.runs[size_t(run_)]; }
    ScanReader& reader() const { return *runData().reader; }
    bool rawSample(double& value) const;

    size_t listPosition_;
    // Bytes taken in each scan by the channels listed before this one.
    int32_t byteOffset_ = 0;
    int32_t points_ = 0;
    // Zero-based point that scaledValue() delivers next; unscaledValue() neither reads nor moves
    // it.
    int32_t nextPoint_ = 0;
};

// Must run once per object, as the offsets are added onto byteOffset_. The first channel prepared
// for a run creates the reader, and later ones find it in place.
bool SequenceChannel::prepare() {
    if (file_.transducer(channelNumber_) == nullptr) {
        file_.report("data group " + std::to_string(group_.number) + " lists channel " +
                     std::to_string(channelNumber_) + ", which the file does not describe");
        return false;
    }
    // An i16 and an f32 listed ahead take 2 and 4 bytes, which puts this channel at byte 6 of the
    // scan.
    for (size_t i = 0; i < listPosition_; ++i) {
        const TransducerChannel* before = file_.transducer(group_.channels[i]);
        byteOffset_ += before ? sampleSize(before->dataType) : 0;
    }
    RunData& data = runData();
    if (kind_ == Kind::Burst) {
        // The pre-trigger scans are counted within scansPerBurst, so they can never outnumber it.
        if (group_.preTriggerScans > group_.scansPerBurst) {
            file_.report("data group " + std::to_string(group_.number) + " has more pre-trigger " +
                         "scans than scans per burst");
            return false;
        }
        // Sorting comes before points_ is worked out, because the number of bursts is taken from
        // the list afterwards. A reader that fails to sort is not kept.
        if (!data.reader) {
            auto reader = std::make_unique<BurstScanReader>(file_, group_, data);
            if (!reader->sortBursts())
                return false;
            data.reader = std::move(reader);
        }
        points_ = int32_t(int64_t(data.bursts.size()) * group_.scansPerBurst);
        return true;
    }
    // A larger figure would make points_ run past the end of the last record.
    if (data.scansInLast > kScansPerRecord) {
        file_.report("data group " + std::to_string(group_.number) + " claims " +
                     std::to_string(data.scansInLast) + " scans in a record of 256");
        return false;
    }
    if (!data.reader) {
        auto reader = std::make_unique<RecordScanReader>(file_, group_, data);
        // Here -1 means not yet counted. A positive count replaces the number of records from the
        // data header, and the reader is then built again so that it starts afresh with the
        // settled number. Compressed groups keep the header's number.
        if (data.countedRecords == -1 && !group_.compressed) {
            data.countedRecords = reader->countRecords();
            if (data.countedRecords > 0)
                data.records = data.countedRecords;
            reader = std::make_unique<RecordScanReader>(file_, group_, data);
        }
        data.reader = std::move(reader);
    }
    // Three records with 40 scans in the last give 2 * 256 + 40 = 552 points. Without the test,
    // zero records would give a negative count.
    points_ =
        data.records > 0 ? (data.records - 1) * int32_t(kScansPerRecord) + data.scansInLast : 0;
    return true;
}

// Decodes from the scan that the reader holds now and never moves it; the callers must have
// fetched the scan. A double takes the integer and f32 types without loss.
bool SequenceChannel::rawSample(double& value) const {
    int type = info().dataType;
    const uint8_t* p = reader().sample(byteOffset_, sampleSize(type));
    if (p == nullptr)
        return false;
    switch (type) {
    case 1:
        value = p[0];
        return true;
    case 2:
        value = readU16(p);
        return true;
    case 3:
        value = readI16(p);
        return true;
    case 4:
        value = readF32(p);
        return true;
    case 5:
        value = decodeReal6(p);
        return true;
    case 6:
        value = readI32(p);
        return true;
    default:
        return false;
    }
}

// Delivers the sample at nextPoint_ in engineering units, fetching its scan only when the reader
// holds another one.
bool SequenceChannel::scaledValue(double& value) {
    if (nextPoint_ >= points_)
        return false;
    ScanReader& scans = reader();
    // When channels of one group are read point by point in turn, the first fetches the scan and
    // the others find it already loaded.
    if (nextPoint_ != scans.currentScan()) {
        if (!scans.positionToScan(nextPoint_)) {
            file_.report("WinTH - Not Pos to scan " + std::to_string(nextPoint_));
            return false;
        }
        if (!scans.nextScan()) {
            file_.report("WinTH - Not Get next scan " + std::to_string(nextPoint_));
            return false;
        }
    }
    // Advanced before decoding, so a sample that fails to decode is passed over by the next call
    // and not tried again.
    ++nextPoint_;
    double raw = 0;
    if (!rawSample(raw)) {
        if (sampleSize(info().dataType) == 0)
            file_.report("Invalid Data Type ch " + std::to_string(info().dataType));
        else
            file_.report("False GetData - Scaled");
        return false;
    }
    // A raw 100 with scale 0.5 and offset 2 gives 52.
    value = roundToReal6(raw * info().scale + info().offset);
    return true;
}

// Steps the reader by one scan per call. currentScan() is the index of the scan held, so with 30
// points the last step is the one from 28 to 29.
bool SequenceChannel::unscaledValue(int32_t& value) {
    ScanReader& scans = reader();
    if (scans.currentScan() >= points_ - 1 || !scans.nextScan())
        return false;
    int type = info().dataType;
    // Only the integer types have a raw value that fits the int32_t result; f32 and 6-byte reals
    // are refused.
    if (type != 1 && type != 2 && type != 3 && type != 6)
        return false;
    double raw = 0;
    if (!rawSample(raw))
        return false;
    value = int32_t(raw);
    return true;
}

// Each channel number is followed by a blank and each addition starts with one, hence the two
// blanks in "Channel= 3  PrePoints=3 TotalPoints=10".
std::string SequenceChannel::groupParameterText() const {
    std::string text = group_.channels.size() == 1 ? "Channel= " : "Channels= ";
    for (uint16_t c : group_.channels)
        text += std::to_string(c) + " ";
    if (kind_ == Kind::PeakValley)
        text += " Hyst=" + fixed(group_.hysteresis, 9, 4);
    if (kind_ == Kind::Burst)
        text += " PrePoints=" + std::to_string(group_.preTriggerScans) +
                " TotalPoints=" + std::to_string(group_.scansPerBurst);
    return text;
}

} // namespace

// Types other than 1 and 4 become time histories, so the caller must pass only groups that have a
// channel list, with listPosition inside it.
std::unique_ptr<Channel> makeSequenceChannel(OvixFile& file, Group& group, int run,
                                             size_t listPosition) {
    Kind kind = group.type == 1   ? Kind::PeakValley
                : group.type == 4 ? Kind::Burst
                                  : Kind::TimeHistory;
    return std::make_unique<SequenceChannel>(file, group, run, kind, listPosition);
}

} // namespace ovix
