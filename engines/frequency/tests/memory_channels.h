// In-memory stand-ins for a kernel channel and for the output file, so the
// core's reads, calculators and writers run on known data. They model only
// what the core relies on: float samples, bursts laid end to end, positioned
// writes.
#pragma once

#include "output_writer.h"
#include "spooled_time_history.h"
#include "time_history_data.h"

#include <fcntl.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace morvath_test {

// An empty scratch file in the temporary folder, for a spooled history; -1
// when none can be made.
inline int NewScratchFile() {
    const std::string folder = std::filesystem::temp_directory_path().string();
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The qualified name matters: unqualified, the call would find this function itself. When the
    // folder cannot be opened the result is -1 without a try at making a file.
    const int file = opened < 0 ? -1 : morvath::NewScratchFile(opened);
    // The folder's descriptor is needed only while the file is made, so it is closed whether or
    // not that worked. The caller receives the file's descriptor.
    if (opened >= 0)
        ::close(opened);
    return file;
}

// Holds the samples as floats and serves them through one cursor that SeekData sets and ReadFloats
// advances. The burst list gives lengths in points, and nothing here checks that they add up to
// the sample count.
class MemoryChannel : public morvath::TimeHistoryData {
  public:
    MemoryChannel(const std::vector<double>& samples, double rate = 1000.0,
                  std::vector<int32_t> bursts = {})
        : data_(samples.begin(), samples.end()), rate_(rate), bursts_(std::move(bursts)) {
        SetName("Chan");
    }

    std::string GetName() const override { return name_; }
    std::string GetLabel() const override { return label_; }
    std::string GetUnits() const override { return units_; }
    int32_t GetNumPoints() const override { return static_cast<int32_t>(data_.size()); }
    void SetName(const std::string& v) override { name_ = v; }
    void SetLabel(const std::string& v) override { label_ = v; }
    void SetUnits(const std::string& v) override { units_ = v; }
    double GetSampleRate() const override { return rate_; }
    double GetBaseTime() const override { return baseTime_; }
    // The comma expression stores the limit and then yields true, so a limit of 0.0 still counts
    // as present. Without a user range, v is left untouched.
    bool GetUserMin(double& v) const override { return hasUserRange_ && (v = userMin_, true); }
    bool GetUserMax(double& v) const override { return hasUserRange_ && (v = userMax_, true); }
    int32_t GetNumBursts() const override { return static_cast<int32_t>(bursts_.size()); }
    // Bursts start 10 apart whatever their length, so burst 2 starts at 20.0.
    double GetBurstStartTime(int32_t i) const override { return 10.0 * i; }
    int32_t GetBurstPreTriggerLength(int32_t) const override { return 0; }

    double baseTime_ = 0.0;
    bool hasUserRange_ = false;
    double userMin_ = 0.0, userMax_ = 0.0;
    std::vector<uint32_t> reads; // sizes asked of the kernel

  protected:
    // An index outside the list gives -1, which for a channel without bursts means every index.
    int32_t BurstPoints(int32_t i) const override {
        return i >= 0 && i < GetNumBursts() ? bursts_[i] : -1;
    }
    // A seek to the sample count itself is allowed and makes the next read return 0 points. A seek
    // past it fails and leaves the cursor where it was.
    bool SeekData(uint32_t point) override {
        if (point > data_.size())
            return false;
        cursor_ = point;
        return true;
    }
    // Logs the size asked for, then delivers what is left. With 10 samples and the cursor at 8, a
    // request for 5 logs 5 and returns 2, and the next request returns 0.
    int32_t ReadFloats(uint32_t n, float* buffer) override {
        reads.push_back(n);
        uint32_t count = 0;
        while (count < n && cursor_ < data_.size())
            buffer[count++] = data_[cursor_++];
        return static_cast<int32_t>(count);
    }

  private:
    std::vector<float> data_;
    double rate_;
    std::vector<int32_t> bursts_;
    std::string name_, label_, units_;
    uint32_t cursor_ = 0;
};

// One written channel as the file would hold it.
struct WrittenChannel {
    std::string type;
    bool complex = false;
    std::string name;
    double xStart = 0.0, sampleRate = 0.0;
    std::string xLabel, xUnits, yLabel, yUnits;
    std::vector<std::pair<std::string, std::string>> keywords;
    int32_t headerPoints = 0;
    bool countCorrected = false; // the count was set again after the data
    std::vector<double> data; // complex channels: re, im interleaved
    std::vector<uint32_t> blockSizes;
    double minValue = 0.0, maxValue = 0.0;
    bool finished = false;
    bool userRange = false;
    double userMin = 0.0, userMax = 0.0;
    std::vector<int32_t> burstPoints;

    // Gives the first value stored under the key, so a later duplicate is not seen here. The
    // marker text tells an absent key from one with an empty value.
    std::string Keyword(const std::string& key) const {
        for (const auto& [k, v] : keywords)
            if (k == key)
                return v;
        return "<missing>";
    }
};

// Records the calls as WrittenChannel entries, each setter acting on the newest one, so
// CreateChannel has to succeed first. A test sets failOn to CreateChannel, SetChanName, WriteData
// or a keyword's key to make that one step return false.
class MemoryWriter : public morvath::OutputWriter {
  public:
    bool Open() override { return true; }
    bool Close() override {
        ++closes;
        return true;
    }
    // A refused call adds no entry. A successful one also clears the backward position and the
    // value range, so nothing carries over from the channel before.
    bool CreateChannel(const std::string& type, bool complex) override {
        if (failOn == "CreateChannel")
            return false;
        channels.push_back({});
        channels.back().type = type;
        channels.back().complex = complex;
        backwardEnd_ = 0;
        ResetRange();
        return true;
    }
    bool SetChanName(const std::string& name) override {
        Current().name = name;
        // The name is recorded even when the call is made to fail.
        return failOn != "SetChanName";
    }
    bool SetXScale(double start, double step) override {
        Current().xStart = start;
        // Stores the rate rather than the step: 0.002 becomes 500. A step of 0 is taken as 1 to
        // avoid dividing by zero.
        Current().sampleRate = 1.0 / (step == 0.0 ? 1.0 : step);
        return true;
    }
    bool SetXAxisText(const std::string& label, const std::string& units) override {
        Current().xLabel = label;
        Current().xUnits = units;
        return true;
    }
    bool SetYAxisText(const std::string& label, const std::string& units) override {
        Current().yLabel = label;
        Current().yUnits = units;
        return true;
    }
    bool SetKeyword(const std::string& key, const std::string& value) override {
        if (failOn == key)
            return false;
        Current().keywords.emplace_back(key, value);
        return true;
    }
    bool WriteHeader(int32_t points) override {
        Current().headerPoints = points;
        // Backward blocks are placed from this count down, so the header must come before the
        // first of them.
        backwardEnd_ = static_cast<std::size_t>(points);
        return true;
    }
    bool WriteData(const std::vector<double>& values) override {
        if (values.empty() || failOn == "WriteData")
            return false;
        Update(values);
        auto& d = Current().data;
        d.insert(d.end(), values.begin(), values.end());
        Current().blockSizes.push_back(static_cast<uint32_t>(values.size()));
        return true;
    }
    // Each block keeps its own order and ends where the previous one began. After a header of 10
    // points, a block of 4 fills 6 to 9 and the next fills 2 to 5. A third block of 4 is refused,
    // since only 2 places remain.
    bool WriteDataBackward(const std::vector<double>& values) override {
        if (values.empty() || values.size() > backwardEnd_)
            return false;
        Update(values);
        backwardEnd_ -= values.size();
        auto& d = Current().data;
        // The first block from the end grows the data to the full header count. Places not yet
        // written hold zeros until their block arrives.
        if (d.size() < backwardEnd_ + values.size())
            d.resize(backwardEnd_ + values.size());
        std::copy(values.begin(), values.end(),
                  d.begin() + static_cast<std::ptrdiff_t>(backwardEnd_));
        Current().blockSizes.push_back(static_cast<uint32_t>(values.size()));
        return true;
    }
    bool WriteComplexData(const std::vector<std::complex<double>>& values) override {
        if (values.empty())
            return false;
        for (const auto& v : values) {
            // Only the real part enters the value range, while both parts are stored.
            Update({v.real()});
            Current().data.push_back(v.real());
            Current().data.push_back(v.imag());
        }
        return true;
    }
    // Copies the range gathered since the last reset. If no number was written, the minimum stays
    // DBL_MAX and the maximum -DBL_MAX.
    bool FinishChannel() override {
        Current().minValue = min_;
        Current().maxValue = max_;
        Current().finished = true;
        return true;
    }
    bool WriteUserRange(double lo, double hi) override {
        Current().userRange = true;
        Current().userMin = lo;
        Current().userMax = hi;
        return true;
    }
    int32_t AddOutputBurst(double, int32_t points, int32_t) override {
        Current().burstPoints.push_back(points);
        return 1;
    }
    // Forward writes append here; backward blocks count down from the
    // header's point count whatever the seek, as in the file writer.
    bool SeekOutput(int32_t) override { return true; }
    // The limits start crossed over, so the first number written replaces both.
    void ResetRange() override {
        min_ = DBL_MAX;
        max_ = -DBL_MAX;
    }
    // Changes the recorded count only: the data and the backward position stay as they are.
    bool SetWrittenPoints(int32_t points) override {
        Current().headerPoints = points;
        Current().countCorrected = true;
        return true;
    }

    // Needs at least one created channel. The reference may dangle after the next CreateChannel,
    // because the vector can move its entries.
    WrittenChannel& Current() { return channels.back(); }
    std::vector<WrittenChannel> channels;
    std::string failOn;
    int closes = 0;

  private:
    // NaN takes no part in the range, though the write methods still store it.
    void Update(const std::vector<double>& values) {
        for (double v : values) {
            if (std::isnan(v))
                continue;
            min_ = std::min(min_, v);
            max_ = std::max(max_, v);
        }
    }
    std::size_t backwardEnd_ = 0; // where the next backward block ends
    double min_ = DBL_MAX, max_ = -DBL_MAX;
};

// The wave repeats cyclesPerBlock times in every block samples, independent of n. With 4 cycles in
// a block of 16, the period is 4 samples: amplitude, 0, -amplitude, 0, apart from rounding.
inline std::vector<double> Cosine(std::size_t n, double amplitude, double cyclesPerBlock,
                                  std::size_t block) {
    std::vector<double> x(n);
    for (std::size_t j = 0; j < n; ++j)
        x[j] = amplitude * std::cos(2.0 * M_PI * cyclesPerBlock * j / block);
    return x;
}

} // namespace morvath_test
