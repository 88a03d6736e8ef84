// A recording long enough that an analysis of it runs for seconds: what a
// test needs to act while the analysis works.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace shell_test {

// A mono 16-bit PCM sound file of `count` samples (a slow ramp) at `rate`.
inline void writeWav(const std::filesystem::path& file, uint32_t count, uint32_t rate) {
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + 2 * count);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1); // PCM
    u16(1); // one channel
    u32(rate);
    u32(2 * rate);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(2 * count);
    std::vector<int16_t> samples(count);
    for (uint32_t i = 0; i < count; ++i)
        samples[i] = int16_t(int32_t(i % 20000) - 10000);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(2 * count));
}

} // namespace shell_test
