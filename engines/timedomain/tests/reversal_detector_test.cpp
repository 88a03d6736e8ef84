/*
 * Checks the turning points found in a sampled signal, the places where it changes direction by
 * more than a hysteresis, when the signal arrives in blocks. The detect helper runs a whole signal
 * through one detector, cut by a pattern of block lengths, and joins what each block gives; the
 * tests compare that list with hand-worked scans, with the samples themselves and with other ways
 * of cutting. The last test instead feeds the same blocks to the detector and to a plain state
 * machine and compares them after each block. Both carry state from call to call, so each signal
 * gets new objects, its blocks in order, and the last-block flag on its final block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <vector>

#include "block_feed.h"
#include "reversal_detector.h"

namespace timedomain {
namespace {

// The detector's list covers the latest process call alone, so it is appended after each block,
// before the next call replaces it. The flag for the last block is set when offset + length
// reaches n, so the lengths must add up to exactly n; otherwise the pending reversal at the end
// would be lost.
std::vector<Reversal> detect(const std::vector<float>& values, double hysteresis,
                             const std::vector<int32_t>& pattern) {
    ReversalDetector detector;
    std::vector<Reversal> all;
    const auto n = static_cast<int32_t>(values.size());
    int32_t offset = 0;
    for (int32_t length : test::blockLengths(n, pattern)) {
        detector.process(values.data() + offset, length, hysteresis, offset + length == n);
        all.insert(all.end(), detector.reversals().begin(), detector.reversals().end());
        offset += length;
    }
    return all;
}

std::vector<int32_t> scans(std::span<const Reversal> reversals) {
    std::vector<int32_t> out;
    for (const Reversal& r : reversals)
        out.push_back(r.scan);
    return out;
}

TEST(ReversalDetector, WorkedExamples) {
    struct Case {
        std::vector<float> values;
        double hysteresis;
        std::vector<int32_t> scans;
    };
    const std::vector<Case> cases{
        // The pending valley at scan 4 is emitted at the end because |8 - 2| > 1.
        {{0, 5, 3, 8, 2}, 1.0, {0, 1, 2, 3, 4}},
        // The swing 5 -> 3 is inside the hysteresis.
        {{0, 5, 3, 8, 2}, 2.5, {0, 3, 4}},
        // First of equal maxima is the peak; last of equal minima the valley.
        {{1, 3, 3, 0}, 1.0, {0, 1, 3}},
        {{3, 0, 0, 4}, 1.0, {0, 2, 3}},
        // A swing equal to the hysteresis is not larger than it.
        {{0, 1, 0, 1}, 1.0, {}},
        {{5, 5, 5, 5}, 0.0, {}},
        {{2}, 0.0, {}},
        // Hysteresis 0: every strict change of direction.
        {{0, 1, 0, 1}, 0.0, {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scans(detect(c.values, c.hysteresis, {100})), c.scans)
            << "hysteresis " << c.hysteresis << ", first value " << c.values[0];
}

TEST(ReversalDetector, ReversalValuesAreTheSamplesAtTheirScans) {
    std::vector<float> values = test::randomWalk(5000, 11);
    // Scans count from the start of the signal, so they index values directly. A float converts to
    // double exactly, which allows an exact comparison.
    for (const Reversal& r : detect(values, 0.7, {5000}))
        EXPECT_EQ(r.value, static_cast<double>(values[r.scan]));
}

TEST(ReversalDetector, PeakConfirmedInTheNextBlockKeepsItsOrder) {
    // A peak at 9999 confirmed by the drop at 10003.
    std::vector<float> values(20000, 0.0f);
    for (int i = 0; i < 10000; ++i)
        values[i] = static_cast<float>(i) * 0.001f;
    // The fall starts one step below the peak: at 10002 the drop is 3 * 0.5 = 1.5, equal to the
    // hysteresis and not enough, and at 10003 it is 2.0.
    for (int i = 10000; i < 20000; ++i)
        values[i] = 9.999f - static_cast<float>(i - 9999) * 0.5f;
    ReversalDetector detector;
    detector.process(values.data(), 10000, 1.5, false);
    // The ramp confirms the valley at scan 0, but the peak is still pending when this block ends.
    EXPECT_EQ(scans(detector.reversals()), (std::vector<int32_t>{0}));
    detector.process(values.data() + 10000, 10000, 1.5, true);
    ASSERT_FALSE(detector.reversals().empty());
    EXPECT_EQ(detector.reversals().front().scan, 9999);
    EXPECT_EQ(scans(detect(values, 1.5, {10000})), scans(detect(values, 1.5, {20000})));
}

TEST(ReversalDetector, AnySplitGivesTheOneBlockReversals) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::vector<float> values = test::randomWalk(23017, seed);
        for (double hysteresis : {0.0, 0.5, 3.0}) {
            const std::vector<Reversal> whole = detect(values, hysteresis, {23017});
            // Guards against a vacuous pass: equal lists would prove little if they were nearly
            // empty.
            ASSERT_GT(whole.size(), 10u);
            for (const std::vector<int32_t>& pattern :
                 {std::vector<int32_t>{1}, {2, 3}, {9999}, {10000}, {10001}, {4093, 1}})
                EXPECT_EQ(detect(values, hysteresis, pattern), whole)
                    << "seed " << seed << " hysteresis " << hysteresis;
        }
    }
}

TEST(ReversalDetector, ReversalsAlternateAndMoveMoreThanTheHysteresis) {
    std::vector<float> values = test::randomWalk(20000, 5);
    const double hysteresis = 2.0;
    std::vector<Reversal> r = detect(values, hysteresis, {20000});
    ASSERT_GT(r.size(), 3u);
    for (size_t i = 1; i < r.size(); ++i) {
        EXPECT_LT(r[i - 1].scan, r[i].scan);
        EXPECT_GT(std::abs(r[i].value - r[i - 1].value), hysteresis);
        if (i >= 2) {
            // Neighbouring moves have opposite signs, so their product is negative.
            EXPECT_LT((r[i].value - r[i - 1].value) * (r[i - 1].value - r[i - 2].value), 0);
        }
    }
}

// The detector's rules applied to every sample in turn, with no skipping of
// samples: what the detector must give, block by block.
class SampleBySampleDetector {
  public:
    std::vector<Reversal> process(const std::vector<float>& block, double h, bool lastBlock) {
        std::vector<Reversal> out;
        for (float value : block) {
            const double x = value;
            const int32_t s = scan_++;
            if (state_ == 0) {
                // With one sample the direction is unknown, so it stands as both the highest and
                // the lowest so far.
                valley_ = peak_ = x;
                valleyScan_ = peakScan_ = s;
                state_ = 1;
            } else if (state_ == 1) {
                // Both extremes widen until they are more than h apart; the older one then becomes
                // the first reversal. An equal sample moves neither, so the first of equal
                // extremes is kept here.
                if (x > peak_) {
                    if (x - valley_ > h) {
                        out.push_back({valleyScan_, valley_});
                        state_ = 2;
                    }
                    peak_ = x;
                    peakScan_ = s;
                } else if (x < valley_) {
                    if (peak_ - x > h) {
                        out.push_back({peakScan_, peak_});
                        state_ = 3;
                    }
                    valley_ = x;
                    valleyScan_ = s;
                }
            } else if (state_ == 2) {
                // The strict comparison keeps the first of equal maxima. A NaN fails both tests
                // and changes nothing, but still uses up a scan number.
                if (peak_ - x < 0) {
                    peak_ = x;
                    peakScan_ = s;
                } else if (peak_ - x > h) {
                    out.push_back({peakScan_, peak_});
                    state_ = 3;
                    valley_ = x;
                    valleyScan_ = s;
                }
            } else {
                // Here equality moves the valley, so the last of equal minima is kept.
                if (x - valley_ <= 0) {
                    valley_ = x;
                    valleyScan_ = s;
                } else if (x - valley_ > h) {
                    out.push_back({valleyScan_, valley_});
                    state_ = 2;
                    peak_ = x;
                    peakScan_ = s;
                }
            }
        }
        // The pending extreme is emitted if the last sample lies more than h from the previous,
        // opposite extreme. With 0, 3, 0.8 and h 2.5, the drop of 2.2 does not confirm the peak,
        // and 0.8 is too near 0, so 3 is not emitted. An empty block has no last sample to test.
        if (lastBlock && !block.empty()) {
            const double x = block.back();
            if (state_ == 2 && std::fabs(valley_ - x) > h)
                out.push_back({peakScan_, peak_});
            else if (state_ == 3 && std::fabs(peak_ - x) > h)
                out.push_back({valleyScan_, valley_});
        }
        return out;
    }

  private:
    int state_ = 0; // no sample, unknown, rising, falling
    // While rising, peak_ is the candidate and valley_ the valley already emitted; while falling,
    // the roles swap.
    double peak_ = 0, valley_ = 0;
    int32_t peakScan_ = 0, valleyScan_ = 0, scan_ = 0;
};

TEST(ReversalDetector, EachBlockConfirmsWhatASampleBySamplePassConfirms) {
    // Monotone runs, plateaus with equal extremes, NaN, steps exactly the
    // hysteresis; every block split, emissions compared per block.
    std::vector<std::vector<float>> signals;
    signals.push_back(test::randomWalk(12011, 7));
    std::vector<float> stepped = test::randomWalk(12011, 8);
    for (float& v : stepped)
        v = std::round(v * 2) / 2; // many equal neighbours and repeated extremes
    signals.push_back(stepped);
    std::vector<float> withNan = test::randomWalk(9001, 9);
    // Scan 0 stays a number because it seeds both extremes, and a NaN there would make every later
    // comparison false. Scan 9000 is the last sample, so the end rule meets a NaN too.
    for (int32_t at : {1, 2, 500, 501, 4095, 9000})
        withNan[at] = NAN;
    signals.push_back(withNan);
    std::vector<float> ramps;
    // Ramps of 700 samples up, then down. The extra 0.5 on every fifth sample makes some steps 1.5
    // or 0.5 without turning the direction.
    for (int i = 0; i < 9000; ++i)
        ramps.push_back(static_cast<float>((i / 700) % 2 ? 700 - i % 700 : i % 700) +
                        (i % 5 == 0 ? 0.5f : 0.0f));
    signals.push_back(ramps);

    for (size_t k = 0; k < signals.size(); ++k) {
        const std::vector<float>& values = signals[k];
        const auto n = static_cast<int32_t>(values.size());
        for (double h : {0.0, 0.5, 2.0})
            for (const std::vector<int32_t>& pattern :
                 {std::vector<int32_t>{1}, {2, 3}, {4, 5, 6}, {7, 4093}, {10000}, {n}}) {
                ReversalDetector detector;
                SampleBySampleDetector reference;
                int32_t offset = 0;
                for (int32_t length : test::blockLengths(n, pattern)) {
                    const bool last = offset + length == n;
                    detector.process(values.data() + offset, length, h, last);
                    std::vector<float> block(values.begin() + offset,
                                             values.begin() + offset + length);
                    const std::span<const Reversal> got = detector.reversals();
                    // Comparing per block also catches a reversal emitted in the wrong block,
                    // which a joined list would hide. The span is copied to a vector because
                    // std::span has no equality operator.
                    ASSERT_EQ(std::vector<Reversal>(got.begin(), got.end()),
                              reference.process(block, h, last))
                        << "signal " << k << " hysteresis " << h << " block at " << offset;
                    offset += length;
                }
            }
    }
}

} // namespace
} // namespace timedomain
