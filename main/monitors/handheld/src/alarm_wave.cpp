#include <cmath>
#include <numbers>
#include <string_view>

#include "handheld/alarm_sound.h"

namespace handheld {

namespace {

constexpr uint32_t kRate = 11025;
constexpr uint32_t kSamples = 8712; // 44 header bytes + 8712 = 8756 bytes

void put(std::vector<uint8_t>& out, std::string_view tag) {
    out.insert(out.end(), tag.begin(), tag.end());
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

std::vector<uint8_t> makeWave() {
    std::vector<uint8_t> w;
    w.reserve(44 + kSamples);
    put(w, "RIFF");
    put32(w, 36 + kSamples);
    put(w, "WAVE");
    put(w, "fmt ");
    put32(w, 16);
    put16(w, 1); // PCM
    put16(w, 1); // mono
    put32(w, kRate);
    put32(w, kRate); // bytes per second
    put16(w, 1);     // block align
    put16(w, 8);     // bits per sample
    put(w, "data");
    put32(w, kSamples);
    // Two alternating tones, a quarter of the length each, with 10 ms ramps
    // at every change so the speaker does not click.
    const double ramp = 0.010 * kRate;
    const uint32_t part = kSamples / 4;
    for (uint32_t i = 0; i < kSamples; ++i) {
        const uint32_t inPart = i % part;
        const double frequency = (i / part) % 2 == 0 ? 880.0 : 660.0;
        double envelope = 1.0;
        if (inPart < ramp)
            envelope = inPart / ramp;
        else if (part - inPart < ramp)
            envelope = (part - inPart) / ramp;
        const double s = std::sin(2 * std::numbers::pi * frequency * i / kRate);
        w.push_back(uint8_t(std::lround(128 + 100 * envelope * s)));
    }
    return w;
}

} // namespace

const std::vector<uint8_t>& AlarmWave() {
    static const std::vector<uint8_t> wave = makeWave();
    return wave;
}

} // namespace handheld
