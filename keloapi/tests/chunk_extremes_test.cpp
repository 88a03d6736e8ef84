// The vectorised chunk reduction against the running comparison in double that
// the fast plot has always made: same values, same positions, same zero signs.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "chunk_extremes.h"

namespace {

// The seeds are -DBL_MAX and DBL_MAX with offset 0, so an empty or all-NaN input returns them
// unchanged. Both tests are strict: a NaN fails them, a tie keeps the earlier offset, and the
// first of two zeros keeps its sign. For {2, 5, 5} the maximum is 5 at offset 1 and the minimum 2
// at offset 0.
keloapi::ChunkExtremes runningComparison(const std::vector<float>& values) {
    keloapi::ChunkExtremes e{-DBL_MAX, DBL_MAX, 0, 0};
    for (std::size_t i = 0; i < values.size(); ++i) {
        double v = values[i];
        if (v > e.maximum) {
            e.maximum = v;
            e.maxOffset = int32_t(i);
        }
        if (v < e.minimum) {
            e.minimum = v;
            e.minOffset = int32_t(i);
        }
    }
    return e;
}

bool sameBits(double a, double b) {
    // Compares bytes because == holds 0.0 and -0.0 equal, which would hide a wrong zero sign.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expectSame(const std::vector<float>& values, const char* what) {
    keloapi::ChunkExtremes want = runningComparison(values);
    // The stride is 1 here, so offsets equal vector indexes. For length 0, data() may be null.
    keloapi::ChunkExtremes got = keloapi::chunkExtremes(values.data(), 1, int32_t(values.size()));
    EXPECT_TRUE(sameBits(got.maximum, want.maximum)) << what << ": " << got.maximum;
    EXPECT_TRUE(sameBits(got.minimum, want.minimum)) << what << ": " << got.minimum;
    EXPECT_EQ(got.maxOffset, want.maxOffset) << what;
    EXPECT_EQ(got.minOffset, want.minOffset) << what;
}

TEST(ChunkExtremes, MatchesTheRunningComparisonOnAwkwardValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The fixed seed gives the same values on each run, so a failing pattern and length can be
    // repeated.
    std::mt19937 random(5);
    // Lengths around the lane count, the unrolled step and the block size.
    for (int32_t length : {0, 1, 3, 4, 15, 16, 17, 63, 2047, 2048, 2049, 4096, 10001}) {
        for (int pattern = 0; pattern < 8; ++pattern) {
            std::vector<float> v(static_cast<std::size_t>(length));
            for (std::size_t i = 0; i < v.size(); ++i) {
                uint32_t r = random();
                switch (pattern) {
                case 0:
                    v[i] = float(int(r % 7) - 3);
                    break; // ties everywhere
                case 1:
                    v[i] = r % 2 ? 0.0f : -0.0f;
                    break; // only zeros
                case 2:
                    v[i] = r % 3 ? nan : float(int(r % 5) - 2);
                    break; // mostly NaN
                case 3:
                    v[i] = nan;
                    break;
                case 4:
                    // -inf is not above the -DBL_MAX seed, so the maximum stays at the seed with
                    // offset 0 while the minimum is found normally.
                    v[i] = r % 2 ? -inf : nan;
                    break; // no maximum
                case 5:
                    v[i] = r % 2 ? inf : nan;
                    break; // no minimum
                case 6:
                    // The last branch also yields -0.0 when r is a multiple of 9, for example r =
                    // 18.
                    v[i] = r % 4 == 0 ? -0.0f : r % 4 == 1 ? 0.0f : -float(r % 9);
                    break;
                default:
                    v[i] = r % 101 == 0 ? (r % 2 ? inf : -inf) : float(r % 1000) * 0.1f;
                }
            }
            expectSame(v,
                       ("pattern " + std::to_string(pattern) + " length " + std::to_string(length))
                           .c_str());
        }
    }
}

TEST(ChunkExtremes, TheFirstZeroDecidesTheSign) {
    // A later zero of the other sign, in another lane or block, must not win.
    for (std::size_t at : {0u, 5u, 2047u, 2048u, 3000u}) {
        std::vector<float> v(4000, -1.0f);
        v[at] = -0.0f;
        v[3999] = 0.0f;
        expectSame(v, "maximum zero");
        // Neither zero equals -1.0f, so both keep their places while the rest becomes 1 and zero
        // turns from the maximum into the minimum.
        for (auto& x : v)
            x = x == -1.0f ? 1.0f : x;
        v[at] = 0.0f;
        v[3999] = -0.0f;
        expectSame(v, "minimum zero");
    }
}

TEST(ChunkExtremes, AColumnOfSeveralValuesAScan) {
    std::vector<float> scans = {1, 9, 2, -9, 0, 4, 5, 1, -0.0f, 3};
    // Starting at index 1 with stride 2 reads 9, -9, 4, 1, 3. Offsets count scans, not floats: -9
    // sits at array index 3 but is reported as 1.
    keloapi::ChunkExtremes e = keloapi::chunkExtremes(scans.data() + 1, 2, 5);
    EXPECT_EQ(e.maximum, 9);
    EXPECT_EQ(e.maxOffset, 0);
    EXPECT_EQ(e.minimum, -9);
    EXPECT_EQ(e.minOffset, 1);
}

} // namespace
