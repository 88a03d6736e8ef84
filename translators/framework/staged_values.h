// The values of one channel being written, kept in a scratch file until the
// file is closed. Formats whose header holds each channel's point count or the
// range its samples are scaled by learn both only once every value is in:
// engines know how many points they write, and their range, only at the end.
//
// The channels written in one folder share one scratch file, each in blocks
// of its own, so that a save of thousands of channels holds one descriptor,
// not one a channel.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace framework {

class ScratchFile;

class StagedValues {
  public:
    StagedValues() = default;
    StagedValues(const StagedValues&) = delete;
    StagedValues& operator=(const StagedValues&) = delete;
    StagedValues(StagedValues&& other) noexcept;
    StagedValues& operator=(StagedValues&& other) noexcept;
    ~StagedValues();

    // The scratch file is made in folder (beside the file being written, so
    // it lies on the same disk) and has no name: it goes with the last
    // channel staged there.
    bool open(const std::string& folder);
    bool isOpen() const { return file_ != nullptr; }
    // Stores count values from point on; points between the last one stored
    // and point read as 0.
    bool write(int64_t point, const double* values, int64_t count);
    // Values from point on, as many as were stored (fewer at the end); -1
    // when the scratch file gives back fewer than were stored there, or
    // fails: the save must not stand on values it never got.
    int64_t read(int64_t point, double* values, int64_t count) const;
    // One past the furthest point stored.
    int64_t points() const { return points_; }
    // The largest magnitude of the finite values stored (0 for none).
    double largestMagnitude() const { return largest_; }
    // The least and greatest finite values stored; false when none was.
    bool range(double& least, double& greatest) const {
        if (least_ > greatest_)
            return false;
        least = least_;
        greatest = greatest_;
        return true;
    }

  private:
    // Where block `block` lies in the scratch file (-1: not made yet).
    std::vector<int64_t> blocks_;
    std::shared_ptr<ScratchFile> file_;
    int64_t points_ = 0;
    double largest_ = 0;
    double least_ = 1, greatest_ = 0;

    void release();
};

} // namespace framework
