// Fingerprints of zero-phase filtering and resampling outputs over a corpus of
// signals, designs, ratios and burst layouts: a faster version of either must
// give every bit of them (sign of zero, last digit, count). The values were
// taken from the code as it stood before any work on its speed.
#include "codes.h"
#include "filter_design.h"
#include "filtering_engine.h"
#include "memory_channels.h"
#include "output_hash.h"
#include "resampler.h"
#include "spooled_time_history.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace morvath;
using morvath_test::MemoryChannel;
using morvath_test::MemoryWriter;

// Noise on a slow triangle wave with a step: every output digit depends on
// many inputs. Integer recurrences only, so the corpus is the same bits on
// every machine (the designs' own coefficients come from the C library's
// trigonometry, as the program's do).
std::vector<double> Corpus(std::size_t n, uint32_t seed) {
    std::vector<double> x(n);
    uint32_t state = seed;
    for (std::size_t j = 0; j < n; ++j) {
        state = state * 1664525u + 1013904223u;
        const double phase = double(j % 2000) / 1000.0; // 0 .. 2
        const double triangle = phase < 1 ? phase : 2 - phase;
        x[j] = triangle + (double(state) / 4294967296.0 - 0.5) + (j > n / 3 ? 0.75 : 0.0);
    }
    return x;
}

const std::vector<std::vector<int32_t>> kLayouts{{}, {8192, 3000, 10000, 7}};

TEST(OutputFingerprint, ZeroPhaseFiltering) {
    const struct {
        int32_t type, pass, order;
        double cutoff1, cutoff2;
        int32_t window;
    } designs[] = {{kButterworth, kLowPass, 8, 0.1, 0.0, 0},
                   {kButterworth, kHighPass, 4, 0.05, 0.0, 0},
                   {kButterworth, kBandPass, 2, 0.1, 0.3, 0},
                   {kButterworth, kBandStop, 3, 0.2, 0.25, 0},
                   {kFir, kLowPass, 20, 0.3, 0.0, kHanning}};
    tztest::OutputHash hash;
    std::size_t values = 0;
    for (const auto& d : designs)
        for (const std::vector<int32_t>& bursts : kLayouts) {
            FilterDesign design(d.type, d.pass, d.order, d.cutoff1, d.cutoff2, d.window);
            ASSERT_TRUE(design.Design());
            MemoryChannel input(Corpus(21199, 7), 1000.0, bursts);
            SpooledTimeHistory forward(morvath_test::NewScratchFile());
            ASSERT_TRUE(FilteringEngine(input, design).Run(forward.Writer()));
            MemoryWriter output;
            ASSERT_TRUE(FilteringEngine(forward, design).RunBackward(output));
            const std::vector<double>& y = output.channels.at(0).data;
            ASSERT_EQ(y.size(), 21199u);
            hash.add(y);
            values += y.size();
        }
    EXPECT_EQ(values, 10u * 21199u);
    EXPECT_EQ(hash.value(), 9407217846527355916u);
}

TEST(OutputFingerprint, Resampling) {
    const struct {
        double from, to;
    } ratios[] = {{1000, 60},   {1000, 1370}, {44100, 48000}, {48000, 44100},
                  {1024, 1000}, {3, 7},       {1000, 50},     {1000, 16000}};
    tztest::OutputHash hash;
    std::size_t values = 0;
    for (const auto& r : ratios)
        for (const std::vector<int32_t>& bursts : kLayouts) {
            MemoryChannel input(Corpus(21199, 11), r.from, bursts);
            Resampler resampler(input, r.to);
            ASSERT_TRUE(resampler.PrepareResampler());
            MemoryWriter output;
            ASSERT_TRUE(resampler.Run(output));
            const std::vector<double>& y = output.channels.at(0).data;
            ASSERT_FALSE(y.empty());
            hash.add(y);
            values += y.size();
        }
    EXPECT_GT(values, 21199u);
    EXPECT_EQ(hash.value(), 10122840446301463399u);
}

} // namespace
