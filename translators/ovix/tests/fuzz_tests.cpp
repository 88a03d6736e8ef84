// Hostile files: random mutations of a valid file each give a clear error or
// data that reads to its end, never a crash or a read outside the file. Run
// under the address sanitizer to catch what a plain run would not.
#include "test_support.h"

#include <cstdlib>
#include <random>

namespace ovix_test {
namespace {

// Reads everything a channel offers, within bounds that a valid channel of
// this fixture stays far below.
void readEverything(ovix::Channel& c) {
    double v = 0;
    int32_t indices[7] = {};
    float f = 0;
    c.positionPoint(0);
    for (int i = 0; i < 200000 && c.scaledValue(v); ++i) {
    }
    c.positionPoint(0);
    for (int i = 0; i < 200000 && c.nextBinValue(indices, 7, f); ++i) {
    }
    c.positionPoint(7);
    c.scaledValue(v);
    c.positionPoint(0);
    int32_t raw = 0;
    c.unscaledValue(raw);
    for (int32_t d = 0; d <= 4; ++d) {
        c.binsInDimension(d);
        c.binPosition(1, d, 1, f);
        c.units(d);
        c.labels(d);
    }
    const int32_t cell[7] = {1, 1, 1, 1, 1, 1, 1};
    c.binValue(cell, 7, f);
    c.burstBase(1, v);
    c.name();
    c.hardwareText();
    c.groupParameterText();
}

TEST(Fuzz, ThousandMutationsGiveAnErrorOrReadableData) {
    FileSpec spec = multiRunSpec();
    spec.prefix = true;
    spec.groups[0].compressed = true;
    const Bytes original = buildOvix(spec);
    // OVIX_FUZZ_SEED runs another set of mutations (the default set is fixed).
    const char* seed = std::getenv("OVIX_FUZZ_SEED");
    std::mt19937 random(seed ? uint32_t(std::strtoul(seed, nullptr, 10)) : 20261212u);
    int refused = 0, opened = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        Bytes bytes = original;
        std::uniform_int_distribution<size_t> at(0, bytes.size() - 1);
        int kind = trial % 4;
        if (kind == 3) {
            bytes.resize(at(random)); // cut short
        } else {
            int changes = 1 + int(random() % 8);
            for (int i = 0; i < changes; ++i) {
                size_t p = at(random);
                // Mostly the setup part, where every index lives.
                if (kind == 0)
                    p %= std::min<size_t>(bytes.size(), 4096);
                bytes[p] = kind == 2 ? uint8_t(0xFF) : uint8_t(random());
            }
        }
        auto file = openBytes(bytes, "fuzz.dat");
        if (!file->ok) {
            ++refused;
            ASSERT_FALSE(file->messages.empty()) << "trial " << trial << " refused silently";
            ASSERT_FALSE(file->messages.front().empty());
            continue;
        }
        ++opened;
        for (int i = 0; i < file->file->channelCount(); ++i)
            readEverything(*file->file->channel(i));
    }
    // Both outcomes occur, so the test exercises both paths.
    EXPECT_GT(refused, 50);
    EXPECT_GT(opened, 50);
}

} // namespace
} // namespace ovix_test
