// The hand-held display's alarm sound: a short tone made here as a WAV image
// in memory, and the sink that plays it. The program plays through the
// system's sound output; tests record what would have sounded.
#pragma once

#include <cstdint>
#include <vector>

namespace handheld {

// A complete RIFF/WAVE image: 8756 bytes, 8-bit mono PCM at 11025 Hz, a
// 0.79 s two-tone beep with soft edges so it does not click.
const std::vector<uint8_t>& AlarmWave();

class AlarmSoundSink {
  public:
    virtual ~AlarmSoundSink() = default;
    // Stops any sound still playing and plays this one without waiting.
    virtual void Play(const std::vector<uint8_t>& wave) = 0;
};

// Plays nothing.
class SilentSink : public AlarmSoundSink {
  public:
    void Play(const std::vector<uint8_t>&) override {}
};

} // namespace handheld
