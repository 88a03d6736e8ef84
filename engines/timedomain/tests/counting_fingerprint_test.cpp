// A fingerprint of everything the counting cores give for a corpus of
// histories and settings: the reversals with their scans, the rainflow
// matrix, residue and base, and the peak-valley matrix. A faster detector or
// counter must reproduce every bit of it (ties, plateaus, NaN, infinities,
// signed zeros, block edges).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "block_feed.h"
#include "output_hash.h"
#include "rainflow.h"
#include "reversal_detector.h"

namespace timedomain {
namespace {

std::vector<std::vector<float>> corpus() {
    std::vector<std::vector<float>> histories;
    histories.push_back(test::randomWalk(50'001, 3));
    // A coarse grid: plateaus and the same peak many times.
    std::mt19937 random(7);
    std::vector<float> grid(30'011);
    float x = 0;
    for (float& v : grid)
        v = x += float(int(random() % 5u) - 2);
    histories.push_back(grid);
    // A noisy sine: regular reversals with small swings on top.
    std::normal_distribution<double> noise(0, 0.3);
    std::vector<float> sine(20'000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = float(20 * std::sin(double(i) * 0.01) + noise(random));
    histories.push_back(sine);
    // Missing samples marked as the recorders mark them.
    std::vector<float> marked = test::randomWalk(5'003, 5, 2.0);
    const float inf = std::numeric_limits<float>::infinity();
    for (size_t i = 17; i < marked.size(); i += 389)
        marked[i] = i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : i % 3 == 1 ? inf : -inf;
    histories.push_back(marked);
    // A growing oscillation closes nothing: everything stays on the stack.
    std::vector<float> growing(3'001);
    for (size_t i = 0; i < growing.size(); ++i)
        growing[i] = (i % 2 ? 1.0f : -1.0f) * float(i + 1);
    histories.push_back(growing);
    // Signed zeros and tiny swings.
    std::vector<float> zeros(2'000);
    for (size_t i = 0; i < zeros.size(); ++i)
        zeros[i] = i % 7 == 0 ? -0.0f : i % 5 == 0 ? 0.0f : float(int(i % 11) - 5) * 0.25f;
    histories.push_back(zeros);
    histories.push_back(std::vector<float>(1'000, 1.5f));
    for (std::vector<float> tiny :
         {std::vector<float>{}, {1}, {1, 1}, {2, 1}, {0, -0.0f, 0}, {0, 10, 2, 8, 1, 9}})
        histories.push_back(tiny);
    return histories;
}

MatrixBins linear(double lower, double upper, int32_t n) {
    MatrixBins bins;
    bins.lowerBound = lower;
    bins.upperBound = upper;
    bins.numBins = n;
    return bins;
}

MatrixBins userDefined(std::vector<double> uppers) {
    MatrixBins bins;
    bins.userDefined = true;
    bins.binUppers = uppers;
    bins.lowerBound = uppers.front();
    bins.upperBound = uppers.back();
    bins.numBins = int32_t(uppers.size()) - 1;
    return bins;
}

void addCounts(tztest::OutputHash& hash, const CycleMatrix& matrix) {
    for (int32_t row = 0; row < matrix.rowCount(); ++row)
        for (int32_t column = 0; column < matrix.first().slotCount(); ++column)
            hash.add(matrix.count(column, row));
}

TEST(CountingFingerprint, ReversalsRainflowAndPeakValleyMatricesKeepTheirBits) {
    const std::vector<MatrixBins> layouts{linear(-40, 40, 32), linear(0, 3, 256),
                                          userDefined({-30, -10, -1, 0, 1, 10, 30})};
    const std::vector<std::vector<int32_t>> blockPatterns{{10'000}, {1, 2, 3, 997}, {4'096, 5}};
    tztest::OutputHash hash;
    for (const std::vector<float>& history : corpus()) {
        const int32_t n = int32_t(history.size());
        for (double hysteresis : {0.0, 0.75, 4.0})
            for (const std::vector<int32_t>& pattern : blockPatterns)
                for (MatrixType type :
                     {MatrixType::RangeOnly, MatrixType::RangeMean, MatrixType::ToFrom})
                    for (const MatrixBins& bins : layouts) {
                        CycleMatrix cycles(type, bins);
                        CycleMatrix ranges(type, bins);
                        RainflowCounter rainflow(cycles);
                        ReversalPairCounter pairs(ranges);
                        ReversalDetector detector;
                        int32_t offset = 0;
                        for (int32_t length : test::blockLengths(n, pattern)) {
                            detector.process(history.data() + offset, length, hysteresis,
                                             offset + length == n);
                            offset += length;
                            for (const Reversal& r : detector.reversals()) {
                                hash.add(r.scan);
                                hash.add(r.value);
                            }
                            rainflow.pushReversals(detector.reversals());
                            pairs.add(detector.reversals());
                        }
                        hash.add(rainflow.residue());
                        hash.add(uint64_t(rainflow.base()));
                        addCounts(hash, cycles);
                        addCounts(hash, ranges);
                    }
    }
    EXPECT_EQ(hash.value(), 7088923924288057084ull);
}

} // namespace
} // namespace timedomain
