/*
 * Checks the digital filters from design to output: Butterworth and FIR coefficients, polynomial
 * helpers, the inner loops, the coefficient file reader and the response preview. Designs are
 * compared with hand-worked values within a tolerance, while the loops must reproduce a plainly
 * written reference exactly, since block size and register width may not alter a result. A
 * Butterworth or FIR filter needs a successful Design() before it is used. Filters carry state
 * from one block to the next, so tests that reuse one for another comparison call Reset() in
 * between.
 */
#include "butterworth_filter.h"
#include "codes.h"
#include "custom_filter.h"
#include "filter_design.h"
#include "filter_kernels.h"
#include "fir_filter.h"

#include <Eigen/Core>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using namespace morvath;

// The size assertion leaves this helper before the loop could index past the shorter list; the
// calling test still carries on after it.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "index " << i;
}

TEST(Butterworth, WorkedLowPassDesigns) {
    // Half the Nyquist frequency warps to tan(pi/4) = 1, which puts the first-order pole at 0 and
    // leaves (1 + 1/z) / 2. For order 2 the leading tap is 1 / (2 + sqrt 2) = 0.2929. In both
    // designs numerator and denominator have equal sums, which is unit gain at DC.
    ButterworthFilter first(kLowPass, 1, 0.5, 0.0);
    ASSERT_TRUE(first.Design());
    ExpectNear(first.Numerator(), {0.5, 0.5}, 1e-14);
    ExpectNear(first.Denominator(), {1.0, 0.0}, 1e-14);
    ButterworthFilter second(kLowPass, 2, 0.5, 0.0);
    ASSERT_TRUE(second.Design());
    ExpectNear(second.Numerator(), {0.29289321881345, 0.58578643762690, 0.29289321881345}, 1e-12);
    ExpectNear(second.Denominator(), {1.0, 0.0, 0.17157287525381}, 1e-12);
    EXPECT_TRUE(second.IsStable());
}

TEST(Butterworth, BandCutoffsAreOrderedAndSeparated) {
    // A band design doubles the order, so order 3 has 2 * 3 + 1 = 7 coefficients.
    ButterworthFilter swapped(kBandPass, 3, 0.6, 0.2);
    ButterworthFilter ordered(kBandPass, 3, 0.2, 0.6);
    ASSERT_TRUE(swapped.Design());
    ASSERT_TRUE(ordered.Design());
    EXPECT_EQ(swapped.Numerator().size(), 7u);
    ExpectNear(swapped.Numerator(), ordered.Numerator(), 1e-15);
    ExpectNear(swapped.Denominator(), ordered.Denominator(), 1e-15);
    // Equal cutoffs would leave a band of no width, so the upper one is moved up by DBL_EPSILON
    // and the design still succeeds.
    ButterworthFilter equal(kBandPass, 1, 0.3, 0.3);
    ASSERT_TRUE(equal.Design());
    EXPECT_EQ(equal.Cutoff2(), 0.3 + DBL_EPSILON);
}

TEST(Butterworth, CutoffsOutOfRangeFail) {
    // Both ends of the range are excluded: 0 and the Nyquist frequency itself fail like the values
    // beyond them.
    for (double cutoff : {0.0, 1.0, -0.1, 1.5}) {
        ButterworthFilter f(kLowPass, 2, cutoff, 0.0);
        EXPECT_FALSE(f.Design()) << cutoff;
        // A failed design leaves order + 1 zeros, here three, rather than an empty list or
        // half-made coefficients.
        EXPECT_EQ(f.Numerator(), std::vector<double>(3, 0.0));
    }
    // The first cutoff is valid here, so the failure comes from the second, which a band type must
    // check too.
    ButterworthFilter band(kBandStop, 2, 0.2, 1.0);
    EXPECT_FALSE(band.Design());
}

TEST(Polynomials, StabilityRootsAndEvaluation) {
    // The first polynomial has its root at 0.5, inside the unit circle. The second has it at 1, on
    // the circle, which counts as unstable.
    EXPECT_TRUE(IsStablePolynomial({1.0, -0.5}));
    EXPECT_FALSE(IsStablePolynomial({1.0, -1.0}));
    // Coefficients run from the highest power down, and no roots give the constant 1. Roots 1 and
    // 2 give x^2 - 3x + 2, which at 3 is 9 - 9 + 2 = 2.
    EXPECT_EQ(PolyFromRoots({}), (ComplexVector{1.0}));
    EXPECT_EQ(PolyFromRoots({2.0}), (ComplexVector{1.0, -2.0}));
    EXPECT_EQ(PolyFromRoots({1.0, 2.0}), (ComplexVector{1.0, -3.0, 2.0}));
    EXPECT_DOUBLE_EQ(PolyVal({1.0, -3.0, 2.0}, 3.0), 2.0);
    EXPECT_NEAR(std::abs(PolyValComplex({1.0, 0.0, 1.0}, Complex(0.0, 1.0))), 0.0, 1e-15);
}

TEST(FrequencyResponse, IdentityAndLongFilters) {
    ComplexVector unit = FrequencyResponse({1.0}, {1.0}, 200);
    ASSERT_EQ(unit.size(), 200u);
    for (const Complex& v : unit)
        EXPECT_EQ(v, Complex(1.0, 0.0));
    // An empty coefficient list is answered with an empty response, not with 200 values, so a
    // caller must check the size before indexing.
    EXPECT_TRUE(FrequencyResponse({}, {1.0}, 200).empty());

    // A 1001-tap delay needs the longer transform and still gives the same
    // 200 frequencies: |H| = 1 and phase -1000 * pi * k / 200.
    std::vector<double> delay(1001, 0.0);
    // The denominator is the first argument of FrequencyResponse and the numerator the second, so
    // this lone last tap is a pure delay of 1000 samples.
    delay[1000] = 1.0;
    ComplexVector h = FrequencyResponse({1.0}, delay, 200);
    ASSERT_EQ(h.size(), 200u);
    for (uint32_t k = 0; k < 200; ++k) {
        Complex want = std::exp(Complex(0.0, -1000.0 * M_PI * k / 200.0));
        EXPECT_NEAR(std::abs(h[k] - want), 0.0, 1e-9) << k;
    }
}

TEST(DigitalFilter, StateAndReset) {
    // The feedback list comes first, so this is y[n] = x[n] + 0.5 y[n-1], and an impulse gives 1,
    // 0.5, 0.25. The next block continues with 0.125, which shows that the state outlives a call
    // and that the empty block in between leaves it alone.
    CustomFilter f({1.0, -0.5}, {1.0});
    EXPECT_EQ(f.FilterBlock({1.0, 0.0, 0.0}), (std::vector<double>{1.0, 0.5, 0.25}));
    EXPECT_TRUE(f.FilterBlock({}).empty());
    EXPECT_EQ(f.FilterBlock({0.0}), (std::vector<double>{0.125}));
    f.Reset();
    EXPECT_EQ(f.FilterBlock({0.0}), (std::vector<double>{0.0}));
    // Without coefficients the filter passes its input unchanged and counts as stable.
    CustomFilter pass;
    EXPECT_EQ(pass.FilterBlock({3.0, -1.0}), (std::vector<double>{3.0, -1.0}));
    EXPECT_TRUE(pass.IsStable());
}

// Repeatable values from -0.5 up to but not including 0.5: the same seed gives the same list, so
// an exact comparison fails the same way on each run. The 32-bit unsigned multiplication wraps by
// definition, and the generator relies on that.
std::vector<double> Noise(std::size_t n, uint32_t seed) {
    std::vector<double> x(n);
    for (double& v : x) {
        seed = 1664525u * seed + 1013904223u;
        v = seed / 4294967296.0 - 0.5;
    }
    return x;
}

// Blocks of every size from 1 up, past the 4- and 8-sample strides of the
// vector loops, give exactly the values of the sample-by-sample step, forwards
// and (as the backward pass of zero-phase filtering walks) backwards: the
// state crosses each block edge whole, whichever loop ran.
TEST(DigitalFilter, BlocksOfAnySizeGiveTheStepByStepValues) {
    // The design is checked with EXPECT because the ASSERT macros return without a value, which a
    // lambda returning a filter cannot do.
    auto butterworth = [](int32_t pass, uint32_t order, double c1, double c2) {
        auto f = std::make_unique<ButterworthFilter>(pass, order, c1, c2);
        EXPECT_TRUE(f->Design());
        return std::unique_ptr<DigitalFilter>(std::move(f));
    };
    auto custom = [](std::vector<double> a, std::vector<double> b) {
        return std::unique_ptr<DigitalFilter>(std::make_unique<CustomFilter>(a, b));
    };
    std::vector<std::pair<std::string, std::unique_ptr<DigitalFilter>>> filters;
    // The orders are chosen by the loop they reach; a band design of order n has 2n + 1 taps and
    // 2n feedback terms.
    filters.emplace_back("low pass order 1", butterworth(kLowPass, 1, 0.3, 0.0));
    filters.emplace_back("low pass order 8", butterworth(kLowPass, 8, 0.1, 0.0));
    // 21 taps and 20 feedback terms: the largest unrolled loops.
    filters.emplace_back("band pass order 10", butterworth(kBandPass, 10, 0.2, 0.4));
    // 23 taps and 22 feedback terms: the general loops.
    filters.emplace_back("band stop order 11", butterworth(kBandStop, 11, 0.2, 0.4));
    // With a leading coefficient other than 1 the terms must be scaled by it, and the block path
    // has to do so just as Step does.
    filters.emplace_back("a[0] not 1", custom({2.0, -0.5, 0.25}, {0.5, 1.0, -0.25}));
    filters.emplace_back("25 taps, no feedback", custom({1.0}, Noise(25, 3)));

    // Block sizes grow 1, 2, 3 and so on: the first 36 blocks take 666 of the 700 samples, and the
    // last is cut to the 34 that remain.
    const std::vector<double> x = Noise(700, 11);
    for (auto& [what, filter] : filters) {
        SCOPED_TRACE(what);
        std::vector<double> want;
        for (double v : x)
            want.push_back(filter->Step(v));
        // The reference run has left its last samples in the state; without the reset the block
        // run would start from them.
        filter->Reset();
        std::vector<double> got;
        std::size_t at = 0;
        for (std::size_t size = 1; at < x.size(); ++size) {
            const std::size_t n = std::min(size, x.size() - at);
            const std::vector<double> y = filter->FilterBlock(std::vector<double>(
                x.begin() + std::ptrdiff_t(at), x.begin() + std::ptrdiff_t(at + n)));
            got.insert(got.end(), y.begin(), y.end());
            at += n;
        }
        // Equality is exact: a tolerance would hide a loop that adds its terms in another order.
        EXPECT_EQ(got, want);

        // Backwards: the blocks from the end, each given in forward order.
        filter->Reset();
        std::vector<double> wantBackward(x.size());
        // The index is unsigned, so it is tested before it is decremented; the body sees 699 down
        // to 0 and the loop ends without wrapping.
        for (std::size_t i = x.size(); i-- > 0;)
            wantBackward[i] = filter->Step(x[i]);
        filter->Reset();
        std::vector<double> gotBackward(x.size());
        std::size_t end = x.size();
        // The first block is sample 699 alone, the next samples 697 and 698, so the state moves
        // towards the start of the signal.
        for (std::size_t size = 1; end > 0; ++size) {
            const std::size_t n = std::min(size, end);
            const std::vector<double> y = filter->FilterBlockReversed(std::vector<double>(
                x.begin() + std::ptrdiff_t(end - n), x.begin() + std::ptrdiff_t(end)));
            // The copy below trusts this size; a longer result would write outside the places kept
            // for the block.
            ASSERT_EQ(y.size(), n);
            // The result comes back in forward order too, so it goes to the same positions the
            // block was taken from.
            std::copy(y.begin(), y.end(), gotBackward.begin() + std::ptrdiff_t(end - n));
            end -= n;
        }
        EXPECT_EQ(gotBackward, wantBackward);
    }
}

// The feed-forward loops (unrolled for 1 to 21 taps, general beyond; wide and
// narrow registers) against the sum written out in its order.
TEST(DigitalFilter, FeedForwardLoopsSumTheTapsInOrder) {
    // The 40 leading samples are history for the loops, which read before the block they are
    // given: 24 taps reach back 23 samples from its first one.
    const std::vector<double> x = Noise(40 + 64, 5);
    for (std::size_t taps = 1; taps <= 24; ++taps) {
        const std::vector<double> b = Noise(taps, uint32_t(taps));
        // The sizes sit on and beside the strides of 4 and 8, so the leftover samples after the
        // vector part are exercised too; 0 must write nothing.
        for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(4),
                              std::size_t(7), std::size_t(8), std::size_t(9), std::size_t(64)}) {
            const double* block = x.data() + 40;
            std::vector<double> want(n);
            for (std::size_t i = 0; i < n; ++i) {
                // Tap 0 is added first. Floating-point addition depends on its order, so this loop
                // defines the order the kernels must keep. The index is signed because it falls
                // below zero while the history is read.
                double sum = 0.0;
                for (std::size_t k = 0; k < taps; ++k)
                    sum += b[k] * block[std::ptrdiff_t(i) - std::ptrdiff_t(k)];
                want[i] = sum;
            }
            std::vector<double> wide(n), narrow(n);
            FeedForward(b, block, wide.data(), n);
            FeedForwardNarrow(b, block, narrow.data(), n);
            EXPECT_EQ(wide, want) << taps << " taps, " << n << " samples";
            EXPECT_EQ(narrow, want) << taps << " taps, " << n << " samples";
        }
    }
}

// The cascade loops (skewed across wide registers for long blocks, one sample
// at a time otherwise) against the sections written out, block after block:
// every bit the same, for chains of every length the long cascades split into.
TEST(DigitalFilter, SectionLoopsRunTheCascadeInOrder) {
    // The length equals the sum of the block sizes used below, so the blocks consume the whole
    // signal.
    const std::vector<double> x = Noise(3000, 9);
    for (std::size_t m = 1; m <= 19; ++m) {
        std::vector<SecondOrderSection> sections(m);
        const std::vector<double> c = Noise(5 * m, uint32_t(m));
        for (std::size_t k = 0; k < m; ++k) {
            SecondOrderSection& s = sections[k];
            s.b0 = c[5 * k], s.b1 = c[5 * k + 1], s.b2 = c[5 * k + 2];
            // Noise lies within 0.5 of zero, so a1 stays within 0.25 and a2 within 0.125. That
            // keeps the poles inside the unit circle, and the output cannot grow over 3000
            // samples.
            s.a1 = 0.5 * c[5 * k + 3], s.a2 = 0.25 * c[5 * k + 4];
            if (k % 3 == 2) {
                // A first-order section needs its second-order terms at zero as well as the flag:
                // the reference below ignores the flag and computes with the terms.
                s.b2 = s.a2 = 0.0;
                s.firstOrder = true;
            }
        }
        // Inputs, then each section's outputs, newest first.
        std::vector<double> newest(m + 1, 0.0), older(m + 1, 0.0);
        // The output of one section is the input of the next, so they share a pair of past values,
        // and m sections need m + 1 pairs rather than 2m.
        std::vector<double> want(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            double value = x[i];
            // Slot k holds the past inputs of section k and slot k + 1 its past outputs. Slot k +
            // 1 is updated one turn later, so the formula still finds the previous two outputs
            // there. The extra turn at k = m just stores the final output.
            for (std::size_t k = 0; k <= m; ++k) {
                const double in1 = newest[k], in2 = older[k];
                older[k] = in1;
                newest[k] = value;
                if (k == m)
                    break;
                const SecondOrderSection& s = sections[k];
                // The brackets are part of the expectation: feed-forward sum first, then the a2
                // term, then the a1 term. Another grouping may round differently and fail the
                // comparison of bits.
                value = ((s.b0 * value + s.b1 * in1 + s.b2 * in2) - s.a2 * older[k + 1]) -
                        s.a1 * newest[k + 1];
            }
            want[i] = value;
        }
        // This is the layout the loops keep in their history argument: newest then older for the
        // input, followed by the same pair for each section.
        std::vector<double> wantHistory;
        for (std::size_t k = 0; k <= m; ++k)
            wantHistory.insert(wantHistory.end(), {newest[k], older[k]});

        // Forwards over x, and backwards (from the last sample) over x reversed.
        for (bool narrow : {false, true})
            for (std::ptrdiff_t step : {1, -1}) {
                SCOPED_TRACE(std::to_string(m) + " sections, step " + std::to_string(step) +
                             (narrow ? ", narrow" : ""));
                // The loops work in place, so y starts as a copy of the input and ends as the
                // output. The history starts at zero once per run and is then carried across the
                // blocks.
                std::vector<double> y = x, history(2 * (m + 1), 0.0);
                if (step < 0)
                    std::reverse(y.begin(), y.end());
                std::size_t at = 0;
                // The sizes lie around 64 and mix short with long blocks, so the history is handed
                // over between blocks of very different lengths. They add up to 3000.
                for (std::size_t n : {1, 63, 64, 65, 100, 7, 2000, 700}) {
                    n = std::min(n, y.size() - at);
                    // For a backward run the pointer is the last sample not yet filtered, and the
                    // loop walks down from it. After the first block of 1, that is index 2998.
                    double* first = step > 0 ? y.data() + at : y.data() + (y.size() - 1 - at);
                    if (narrow)
                        RunSectionsNarrow(sections, first, n, history.data(), step);
                    else
                        RunSections(sections, first, n, history.data(), step);
                    at += n;
                }
                ASSERT_EQ(at, x.size());
                if (step < 0)
                    std::reverse(y.begin(), y.end());
                // Comparing bytes also tells -0 from +0, which == treats as equal.
                EXPECT_EQ(std::memcmp(y.data(), want.data(), y.size() * sizeof(double)), 0);
                // The final history must match too, otherwise a fault in the state after the last
                // block would go unseen, as no later block would use it.
                EXPECT_EQ(history, wantHistory);
            }
    }
}

// The resampler's inner products, four at a time in wide registers or two in
// narrow ones, against the order written out, and against the two-double
// vectorised dot product the resampler used before (whose order they keep).
TEST(DigitalFilter, InnerProductsSumInOneOrder) {
    // Noise, then positive values only.
    std::vector<double> x = Noise(1200, 21);
    // The second half must be strictly positive: -0 times a positive value is -0, while -0 times a
    // negative one is +0 and would spoil the signed-zero case below.
    for (std::size_t i = 600; i < x.size(); ++i)
        x[i] = std::fabs(x[i]) + 0.125;
    // The lengths cover the plain sum below 4 taps, each remainder after groups of four, and two
    // long rows.
    for (std::size_t length : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 18, 31, 486, 501}) {
        std::vector<std::vector<double>> rows;
        std::vector<const double*> taps;
        std::vector<uint64_t> starts;
        for (std::size_t j = 0; j < 7; ++j) {
            rows.push_back(Noise(length, uint32_t(100 * length + j)));
            // The remainder keeps start + length below 600, so these rows stay within the noise
            // half. Row 1 is moved to 600 afterwards and, at 501 taps, ends at 1101 of the 1200
            // samples.
            starts.push_back((j * 29) % (600 - length));
        }
        // Products of -0 only: sums started by their first product stay -0
        // (started from +0 they would not).
        rows[1].assign(length, -0.0);
        starts[1] = 600;
        // The addresses are taken after the last change to the rows, since growing or reassigning
        // a vector may move its data.
        for (const std::vector<double>& row : rows)
            taps.push_back(row.data());
        std::vector<double> want;
        for (std::size_t j = 0; j < rows.size(); ++j) {
            const double* g = taps[j];
            const double* v = x.data() + starts[j];
            double total;
            if (length < 4) {
                total = g[0] * v[0];
                for (std::size_t i = 1; i < length; ++i)
                    total += g[i] * v[i];
            } else {
                // Four running sums take every fourth product. With 15 taps they cover taps 0 to
                // 11, taps 12 and 13 go to the two folded sums, and tap 14 is added last.
                double s[4];
                // The sums start from their first products, not from +0, which is what lets a row
                // of -0 end as -0.
                for (std::size_t l = 0; l < 4; ++l)
                    s[l] = g[l] * v[l];
                std::size_t i = 4;
                for (; i + 4 <= length; i += 4)
                    for (std::size_t l = 0; l < 4; ++l)
                        s[l] += g[i + l] * v[i + l];
                // Folding 0 with 2 and 1 with 3 gives the same two sums that two-wide registers
                // can form, so both register widths can round alike.
                double low = s[0] + s[2], high = s[1] + s[3];
                if (i + 2 <= length) {
                    low += g[i] * v[i];
                    high += g[i + 1] * v[i + 1];
                    i += 2;
                }
                total = low + high;
                if (i < length)
                    total += g[i] * v[i];
            }
            want.push_back(total);
            const Eigen::Index n = Eigen::Index(length);
            const double eigen = Eigen::Map<const Eigen::VectorXd>(g, n).dot(
                Eigen::Map<const Eigen::VectorXd>(v, n));
            // Eigen's result is held to the same bits, so this check fails if the installed Eigen
            // or its build flags change the order of its additions.
            EXPECT_EQ(std::memcmp(&eigen, &total, sizeof total), 0) << length << " taps";
        }
        std::vector<double> wide(rows.size()), narrow(rows.size());
        InnerProducts(taps.data(), x.data(), starts.data(), length, wide.data(), rows.size());
        InnerProductsNarrow(taps.data(), x.data(), starts.data(), length, narrow.data(),
                            rows.size());
        EXPECT_EQ(std::memcmp(wide.data(), want.data(), want.size() * sizeof(double)), 0)
            << length << " taps";
        EXPECT_EQ(std::memcmp(narrow.data(), want.data(), want.size() * sizeof(double)), 0)
            << length << " taps";
    }
}

TEST(Fir, WorkedLowPassTaps) {
    // Order 4 gives five taps around the centre: sin(pi m / 2) / (pi m) is 0.5 at m = 0, 1/pi at m
    // = 1 and 0 at m = 2. Dividing by their sum, 0.5 + 2/pi, makes the gain at DC exactly 1.
    FirFilter f(kLowPass, 4, 0.5, 0.0, kUniform);
    ASSERT_TRUE(f.Design());
    std::vector<double> b = f.Numerator();
    const double scale = 1.0 / (0.5 + 2.0 / M_PI);
    ExpectNear(b, {0.0, scale / M_PI, 0.5 * scale, scale / M_PI, 0.0}, 1e-15);
    EXPECT_NEAR(b[1], 0.2800, 1e-4);
    EXPECT_NEAR(b[2], 0.4399, 1e-4);
    EXPECT_EQ(f.Denominator(), std::vector<double>{1.0});
}

TEST(Fir, TapCountRules) {
    // Symmetric taps of odd order cancel at the Nyquist frequency, where a high-pass must pass, so
    // order 3 is raised to 4. The low-pass below has no such need and keeps its 4 taps.
    FirFilter high(kHighPass, 3, 0.5, 0.0, kHanning);
    ASSERT_TRUE(high.Design());
    EXPECT_EQ(high.Order(), 4u);
    EXPECT_EQ(high.Numerator().size(), 5u);
    EXPECT_NEAR(std::abs(PolyVal(high.Numerator(), -1.0)), 1.0, 1e-15);
    FirFilter low(kLowPass, 3, 0.5, 0.0, kUniform);
    ASSERT_TRUE(low.Design());
    EXPECT_EQ(low.Numerator().size(), 4u);
    FirFilter band(kBandPass, 20, 0.2, 0.4, kHamming);
    ASSERT_TRUE(band.Design());
    // The band-pass is scaled to unit gain at the middle of its band, (0.2 + 0.4) / 2 = 0.3.
    EXPECT_NEAR(std::abs(PolyValComplex(band.Numerator(), std::exp(Complex(0.0, M_PI * 0.3)))), 1.0,
                1e-14);
}

TEST(Fir, BlockFilteringRemovesTheDelay) {
    FirFilter f(kLowPass, 4, 0.5, 0.0, kUniform);
    ASSERT_TRUE(f.Design());
    std::vector<double> x(50, 1.0);
    std::vector<double> y = f.FilterBlock(x);
    // Order 4 delays by two samples. Filtering drops that lead-in and Flush supplies the missing
    // end, so the total matches the input; a second Flush has nothing left to give.
    std::vector<double> tail = f.Flush();
    EXPECT_EQ(y.size() + tail.size(), 50u);
    EXPECT_TRUE(f.Flush().empty());
    // A constant passes with unit gain once the window is inside the signal.
    EXPECT_NEAR(y[10], 1.0, 1e-15);

    // A first block shorter than the delay is swallowed, not read past.
    FirFilter longer(kLowPass, 40, 0.3, 0.0, kHanning);
    ASSERT_TRUE(longer.Design());
    std::vector<double> first = longer.FilterBlock({1.0, 1.0, 1.0});
    std::vector<double> second = longer.FilterBlock(std::vector<double>(30, 1.0));
    std::vector<double> end = longer.Flush();
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(first.size() + second.size() + end.size(), 33u);
}

class CoefficientFile : public ::testing::Test {
  protected:
    // The name of the running test is part of the path, so tests of this fixture do not overwrite
    // one another's file. A second call within a test replaces the text.
    std::string Write(const std::string& text) {
        path_ =
            std::filesystem::temp_directory_path() /
            ("morvath_coeff_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before a reader gets the path.
        std::ofstream(path_, std::ios::binary) << text;
        return path_.string();
    }
    void TearDown() override { std::filesystem::remove(path_); }
    std::filesystem::path path_;
    std::vector<double> a, b;
};

TEST_F(CoefficientFile, VersionTwoLayout) {
    // Windows line ends, an empty description and the closing brace are all accepted here; the a
    // list comes before the b list.
    ASSERT_TRUE(ReadFilterCoefficientFile(
        Write(
            "FilterCoeffFile, Version 2.0\r\n{\r\nDesc=\r\na=[1 -0.5];\r\nb=[0.25 0.25];\r\n}\r\n"),
        a, b));
    EXPECT_EQ(a, (std::vector<double>{1.0, -0.5}));
    EXPECT_EQ(b, (std::vector<double>{0.25, 0.25}));
    EXPECT_TRUE(CustomFilter(a, b).IsStable());
}

TEST_F(CoefficientFile, ListsMaySpanLines) {
    // The line breaks inside the brackets separate values just as spaces do, and the file is
    // accepted although it has no closing brace.
    ASSERT_TRUE(ReadFilterCoefficientFile(
        Write("FilterCoeffFile, Version 2.0\n{\nDesc=x\na=[1\n-0.5\n0.2];\nb=[1];\n"), a, b));
    EXPECT_EQ(a, (std::vector<double>{1.0, -0.5, 0.2}));
    EXPECT_EQ(b, (std::vector<double>{1.0}));
}

TEST_F(CoefficientFile, BareListLayout) {
    // Without the header the first number counts the b values, which start after three more
    // numbers; the feedback list becomes the single 1.
    ASSERT_TRUE(ReadFilterCoefficientFile(Write("5 0 0 0 1 2 3 4 5\n"), a, b));
    EXPECT_EQ(a, (std::vector<double>{1.0}));
    EXPECT_EQ(b, (std::vector<double>{1.0, 2.0, 3.0, 4.0, 5.0}));
}

TEST_F(CoefficientFile, MalformedFilesAreRefused) {
    // The first four entries break the headed layout: no brace, no Desc= line, the lists in the
    // wrong order, and a leading a of 0, by which a filter could not divide. The rest break the
    // bare layout, mostly through the count: zero, too large for the values given, fractional or
    // huge.
    const char* bad[] = {
        "FilterCoeffFile, Version 2.0\nnot a brace\nDesc=\na=[1];\nb=[1];\n",
        "FilterCoeffFile, Version 2.0\n{\nDescription\na=[1];\nb=[1];\n",
        "FilterCoeffFile, Version 2.0\n{\nDesc=\nb=[1];\na=[1];\n",
        "FilterCoeffFile, Version 2.0\n{\nDesc=\na=[0 1];\nb=[1];\n", // a[0] = 0
        "0 0 0 0\n",
        "3 0 0 0 1 2\n", // fewer values than counted
        "2.5 0 0 0 1 2\n",
        "1e9 0 0 0 1\n", // beyond the bound
    };
    for (const char* text : bad)
        EXPECT_FALSE(ReadFilterCoefficientFile(Write(text), a, b)) << text;
    EXPECT_FALSE(ReadFilterCoefficientFile("", a, b));
    EXPECT_FALSE(ReadFilterCoefficientFile("/nonexistent/morvath/file", a, b));
}

TEST(Preview, StatusesAndValues) {
    // The arrays start at 7 so that a value the call failed to write shows up in the checks below.
    std::vector<float> mag(200, 7.0f), phase(200, 7.0f);
    EXPECT_EQ(Preview(0.2, 0.0, 4, kButterworth, kLowPass, 0, mag.data(), phase.data(), 200), 1);
    EXPECT_NEAR(mag[0], 0.0f, 1e-4);
    // Cutoff 0.2 of Nyquist is point 40: the -3 dB point.
    EXPECT_NEAR(mag[40], -3.0103f, 1e-3);

    // A refused design returns 0 and still overwrites the arrays, so a caller that ignores the
    // status draws zeros and not the previous curve.
    EXPECT_EQ(Preview(1.0, 0.0, 4, kButterworth, kLowPass, 0, mag.data(), phase.data(), 200), 0);
    EXPECT_EQ(mag[5], 0.0f); // zero-filled
    EXPECT_EQ(Preview(0.2, 0.0, 4, kCustom, kLowPass, 0, mag.data(), phase.data(), 200), 0);

    // An unknown filter type is not an error: it returns 1 and previews a pass-through, 0 dB and 0
    // degrees throughout.
    EXPECT_EQ(Preview(0.2, 0.0, 4, 5, kLowPass, 0, mag.data(), phase.data(), 200), 1);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(mag[i], 0.0f);
        EXPECT_EQ(phase[i], 0.0f);
    }
}

TEST(Preview, AdjustedAsTheFilteringWillRun) {
    std::vector<float> mag(200), phase(200);
    ASSERT_EQ(Preview(0.2, 0.0, 3, kFir, kLowPass, kHanning, mag.data(), phase.data(), 200), 1);
    // The filtering takes the delay out in whole samples. Order 3 is centred between two samples,
    // so half a sample remains and the phase falls from 0 to -90 degrees across the points.
    AdjustPreviewForFiltering(kFir, kLowPass, 3, false, mag.data(), phase.data(), 200);
    EXPECT_EQ(phase[0], 0.0f);
    EXPECT_NEAR(phase[199], -90.0f, 1e-4);
    ASSERT_EQ(Preview(0.2, 0.0, 3, kFir, kHighPass, kHanning, mag.data(), phase.data(), 200), 1);
    AdjustPreviewForFiltering(kFir, kHighPass, 3, false, mag.data(), phase.data(), 200);
    EXPECT_EQ(phase[199], 0.0f); // raised to order 4: a whole-sample delay

    ASSERT_EQ(Preview(0.2, 0.0, 4, kButterworth, kLowPass, 0, mag.data(), phase.data(), 200), 1);
    const float before = mag[40];
    // Zero-phase filtering runs the filter forwards and backwards: the gain applies twice, so
    // -3.01 dB becomes -6.02 dB, and the two phases cancel.
    AdjustPreviewForFiltering(kButterworth, kLowPass, 4, true, mag.data(), phase.data(), 200);
    EXPECT_NEAR(before, -3.0103f, 1e-3);
    EXPECT_NEAR(mag[40], -6.0206f, 2e-3);
    EXPECT_EQ(phase[40], 0.0f);
}

TEST(Preview, NarrowHighOrderDesignIsStableWithUnitGain) {
    // Order 60 at 0.0005 of Nyquist: as one polynomial its roots round onto
    // the unit circle; as sections every pole stays inside.
    std::vector<float> mag(200), phase(200);
    // The gain at point 1 is near 1e-60, too small for a float, so the response must stay in
    // double precision until it has been turned into decibels.
    EXPECT_EQ(Preview(0.0005, 0.0, 60, kButterworth, kLowPass, 0, mag.data(), phase.data(), 200),
              1);
    EXPECT_NEAR(mag[0], 0.0f, 1e-6);
    // Ten times the cutoff: 60 orders of 20 dB per decade.
    EXPECT_NEAR(mag[1], -1200.0f, 1.0f);
}

} // namespace
