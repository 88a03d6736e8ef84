// A time history kept in a scratch file. The forward pass of zero-phase
// filtering writes into it; the backward pass reads it back from the end and
// puts its own result over the points it has read, so one file of 4 bytes a
// point serves both passes and memory holds one block whatever the record's
// length. It keeps what a data file would keep (samples as floats, the
// channel's name, time scale, axis texts, user range and bursts).
//
// The points move between memory and the file a block at a time: appended
// points gather in the block before they are written, and a read outside the
// block loads the block that ends where the read ends when the reads walk
// backwards, else the one that starts where it starts.
#pragma once

#include "output_writer.h"
#include "time_history_data.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace morvath {

// A new empty file for reading and writing in the folder open as `folder`,
// that only this process reaches: a file of no name where the file system
// makes one, else one under a new name of its own, which goes at once. -1
// with errno set.
int NewScratchFile(int folder);

class SpooledTimeHistory : public TimeHistoryData {
  public:
    // 4 MiB of floats: large enough that a backward walk over a disk reads
    // in few long runs, small beside any record worth spooling.
    static constexpr std::size_t kBlockPoints = std::size_t(1) << 20;

    // file: a descriptor open for reading and writing on an empty file no
    // one else reaches (owned: closed with the history).
    explicit SpooledTimeHistory(int file, std::size_t blockPoints = kBlockPoints);
    ~SpooledTimeHistory() override;
    SpooledTimeHistory(const SpooledTimeHistory&) = delete;
    SpooledTimeHistory& operator=(const SpooledTimeHistory&) = delete;

    // The writer that fills this history; one channel, created anew by its
    // CreateChannel.
    OutputWriter& Writer() { return writer_; }

    // Puts count values at point `at`, over what is there (as floats).
    bool Put(std::size_t at, const float* values, std::size_t count);
    bool Put(std::size_t at, const double* values, std::size_t count);
    // Reads count values from point `at` (none past the last point).
    bool Get(std::size_t at, float* values, std::size_t count);
    // The count values from point `at` where they lie in the block, valid
    // until the next call; at most BlockPoints() of them. Null on failure.
    const float* View(std::size_t at, std::size_t count);
    std::size_t BlockPoints() const { return blockPoints_; }
    // Writes what the block holds of changed points to the file.
    bool Flush();
    // Frees the file's room of the points before `end`, which nobody reads
    // again (where the file system can; their values are lost).
    void Release(std::size_t end);
    std::size_t Points() const { return points_; }

    // The errno value of the first file operation that failed, 0 while none
    // has; and whether it was a write (else a read).
    int Error() const { return error_; }
    bool ErrorWasWrite() const { return errorWasWrite_; }

    int32_t GetNumPoints() const override { return static_cast<int32_t>(points_); }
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
        explicit HistoryWriter(SpooledTimeHistory& history) : history_(history) {}
        bool Open() override { return true; }
        bool Close() override { return true; }
        bool CreateChannel(const std::string& dataModeType, bool complex) override;
        bool SetChanName(const std::string& name) override;
        bool SetXScale(double start, double step) override;
        bool SetXAxisText(const std::string& label, const std::string& units) override;
        bool SetYAxisText(const std::string& label, const std::string& units) override;
        bool SetKeyword(const std::string&, const std::string&) override { return true; }
        // Reserves the file's room for the points at once: a disk without it
        // fails the pass before it begins.
        bool WriteHeader(int32_t points) override;
        bool WriteData(const std::vector<double>& values) override;
        bool WriteDataBackward(const std::vector<double>&) override { return false; }
        bool WriteComplexData(const std::vector<std::complex<double>>&) override { return false; }
        bool FinishChannel() override { return history_.Flush(); }
        bool WriteUserRange(double userMin, double userMax) override;
        int32_t AddOutputBurst(double baseTime, int32_t points, int32_t preTrigger) override;
        bool SeekOutput(int32_t point) override;
        void ResetRange() override {}
        bool SetWrittenPoints(int32_t points) override;

      private:
        SpooledTimeHistory& history_;
    };

    template <typename Value>
    bool PutValues(std::size_t at, const Value* values, std::size_t count);
    bool Allocate();
    bool Failed(bool write);
    // Writes count values at point `at` straight to the file.
    bool Write(const float* values, std::size_t at, std::size_t count);
    bool Load(std::size_t at, std::size_t count);
    bool Resize(std::size_t points);

    HistoryWriter writer_;
    int file_;
    std::size_t blockPoints_;
    // The block: points [blockStart_, blockStart_ + blockCount_) of the
    // history, of which [dirtyFrom_, dirtyTo_) are not yet in the file.
    struct Free {
        void operator()(float* p) const { std::free(p); }
    };
    std::unique_ptr<float, Free> block_;
    std::size_t blockStart_ = 0;
    std::size_t blockCount_ = 0;
    std::size_t dirtyFrom_ = 0;
    std::size_t dirtyTo_ = 0;
    std::size_t points_ = 0;
    std::size_t writeAt_ = 0;
    std::size_t readAt_ = 0;
    std::size_t released_ = 0;
    int error_ = 0;
    bool errorWasWrite_ = false;
    double sampleRate_ = 0.0;
    double baseTime_ = 0.0;
    std::string xLabel_, xUnits_;
    bool hasUserRange_ = false;
    double userMin_ = 0.0, userMax_ = 0.0;
    std::vector<Burst> bursts_;
};

} // namespace morvath
