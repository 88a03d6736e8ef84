// iflist_type: the WAV translator's file object. A RIFF/WAVE file of 8- or
// 16-bit PCM samples; each sound channel is one channel of the file, and the
// samples of all channels of one point (a frame) stand side by side.
#pragma once

#include "general_type.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace wav {

constexpr int32_t kFramesPerBlock = 1024;
constexpr int32_t kHeaderBytes = 44;

// The one data mode's record: the block of frames being read or assembled.
struct WavFormatRecord : framework::FormatRecord {
    int32_t FramesPerBlock = kFramesPerBlock;
    int32_t BlockBytes = 0;
    int32_t BlockAlign = 0;
    int32_t CurrentBlock = -1;
    int32_t LoadedAt = 0;
    std::vector<unsigned char> Buffer;
};

class iflist_type : public framework::general_type {
  public:
    // The probe: 1 for a RIFF/WAVE file. Says nothing.
    static int32_t IsThisFileThisType(const std::string& name);

    int32_t OpenDataFile(KeloHandle caller, const std::string& name);
    int32_t CreateDataFile(KeloHandle caller, const std::string& name);
    void CloseDataFile(int32_t flag);
    void NewChannel(int32_t n) override;
    int32_t AddLogicalChannel();
    int32_t GetChannelBits() const;
    int32_t PutChannelBits(int32_t code) { return 1; }
    // Refuses a number of points that the file could not hold beside those
    // of the channels before, so a save fails before any value is read.
    int32_t PutNumberOfPoints(int32_t n);

    int32_t PositionPointInChannel(int32_t point, int32_t mode) override;
    int32_t GetScaledValue(double* value) override;
    int32_t PutScaledValue(double value) override;
    int32_t Put4ByteScaledBuffer(const float* buffer, int32_t count);
    int32_t Put8ByteScaledBuffer(const double* buffer, int32_t count);

    int32_t resolution() const { return Resolution; }

  private:
    // The header for frames of every channel; sets each channel's scale.
    bool WriteHeader(int64_t frames);
    void ReadINIFile();
    WavFormatRecord& record();
    // A value in the channel's units as a stored sample (8-bit: offset by 128);
    // clipped counts the values limited to full scale.
    int32_t sample(const framework::ChannelHeader& channel, double value, int64_t& clipped) const;
    void storeSample(unsigned char* at, int32_t sample) const;
    // Stages count values of the current channel up to its number of points.
    template <typename T> int32_t putValues(const T* values, int32_t count) {
        // The number of points is put before the values, as the header holds it.
        count = std::min(count, CurrentChan->NumPoints - CurrentChan->CurrentPoint);
        if (!fits(CurrentChan->NumPoints))
            return 0;
        return stageValues(values, count);
    }
    // True when frames of every channel fit in a WAV file's 32-bit sizes;
    // else the write fails, saying the limit, before any value is kept.
    bool fits(int64_t frames);
    // Turns the staged values into the file: header, then every frame.
    void finishWriting();

    // Bytes per sample: 1 or 2.
    int32_t Resolution = 2;
};

} // namespace wav
