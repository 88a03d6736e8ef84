// Butterworth designs against SciPy's second-order sections
// (reference/make_butterworth_reference.py): every order 1..10 of each pass
// type from 0.001 to 0.99 of the Nyquist frequency.
#include "butterworth_filter.h"
#include "reference/butterworth_reference.inc"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using namespace morvath;

// The cascade's response at f (a fraction of the Nyquist frequency).
Complex ResponseAt(const ButterworthFilter& filter, double f) {
    const Complex z = std::exp(Complex(0.0, std::numbers::pi * f));
    Complex h = 1.0;
    for (const SecondOrderSection& s : filter.Sections())
        h *= PolyValComplex(s.Numerator(), z) / PolyValComplex(s.Denominator(), z);
    return h;
}

TEST(ButterworthReference, SectionsMatchScipyAtEveryOrderAndCutoff) {
    ASSERT_FALSE(butterworth_reference::kDesigns.empty());
    for (const butterworth_reference::Design& d : butterworth_reference::kDesigns) {
        const std::string what = "type " + std::to_string(d.passType) + " order " +
                                 std::to_string(d.order) + " cutoffs " + std::to_string(d.cutoff1) +
                                 " " + std::to_string(d.cutoff2);
        ButterworthFilter filter(d.passType, d.order, d.cutoff1, d.cutoff2);
        ASSERT_TRUE(filter.Design()) << what;
        ASSERT_TRUE(filter.IsStable()) << what;
        const std::size_t sections = d.passType >= 2 ? d.order : (d.order + 1) / 2;
        EXPECT_EQ(filter.Sections().size(), sections) << what;
        // The product kept for the coefficient lists has the design's length.
        EXPECT_EQ(filter.Numerator().size(), (d.passType >= 2 ? 2 : 1) * d.order + 1u) << what;

        EXPECT_NEAR(std::abs(ResponseAt(filter, d.unitPoint)), d.unitGain, 1e-9) << what;
        EXPECT_NEAR(std::abs(ResponseAt(filter, d.unitPoint)), 1.0, 1e-9) << what;
        for (std::size_t k = 0; k < d.points.size(); ++k) {
            const Complex want(d.re[k], d.im[k]);
            ASSERT_LE(std::abs(ResponseAt(filter, d.points[k]) - want), 1e-8)
                << what << " at " << d.points[k];
        }
    }
}

// The preview and the filtering use the sections too: a narrow low-pass keeps
// unit gain at DC in both.
TEST(ButterworthReference, NarrowLowPassFiltersWithUnitGain) {
    const struct {
        uint32_t order;
        double cutoff;
    } cases[] = {{8, 0.01}, {8, 0.005}, {6, 0.002}, {10, 0.001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.order) + " at " + std::to_string(c.cutoff));
        ButterworthFilter filter(0, c.order, c.cutoff, 0.0);
        ASSERT_TRUE(filter.Design());
        ASSERT_TRUE(filter.IsStable());
        EXPECT_NEAR(std::abs(filter.Response(200)[0]), 1.0, 1e-9);
        // A step settles at 1 once the filter's transient has died away
        // (some thousand times 1 / cutoff samples).
        const std::vector<double> y =
            filter.FilterBlock(std::vector<double>(std::size_t(2000 / c.cutoff), 1.0));
        EXPECT_NEAR(y.back(), 1.0, 1e-9);
    }
}

} // namespace
