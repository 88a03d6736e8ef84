// Strain-life at constant amplitude through the stack, against a hand
// calculation: the cyclic curve and Masing's doubling give the loop, then
// Morrow's and Smith-Watson-Topper's relations give the life.
#include <cmath>
#include <functional>

#include "stack_fixture.h"

namespace fatigue_stack {
namespace {

constexpr double E = 200000, KP = 1258, NP = 0.208, SFP = 948, B = -0.092, EFP = 0.26, C = -0.445;

// The root of a function that increases on [lo, hi].
double Solve(const std::function<double(double)>& f, double lo, double hi) {
    for (int k = 0; k < 200; ++k) {
        double mid = std::sqrt(lo * hi);
        (f(mid) < 0 ? lo : hi) = mid;
    }
    return std::sqrt(lo * hi);
}

// Stress on the cyclic curve at a strain.
double CyclicStress(double strain) {
    return Solve([&](double s) { return s / E + std::pow(s / KP, 1 / NP) - strain; }, 1e-3, 1e4);
}

TEST_F(Stack, StrainLifeMorrowAndSwtMatchTheHandCalculation) {
    // A cycle from zero to a tensile peak: with a fatigue notch factor of 1
    // the notch follows the nominal strain on the cyclic curve.
    const double peak = 0.006, amplitude = peak / 2;
    const double smax = CyclicStress(peak);
    const double sa = CyclicStress(amplitude); // half the doubled curve at twice the amplitude
    const double mean = smax - sa;

    // Reversals grow as the right-hand sides fall: solve on 1/(2N).
    double morrow = Solve(
        [&](double x) {
            double r = 1 / x;
            return (SFP - mean) / E * std::pow(r, B) + EFP * std::pow(r, C) - amplitude;
        },
        1e-12, 1);
    double swt = Solve(
        [&](double x) {
            double r = 1 / x;
            return SFP * SFP / E * std::pow(r, 2 * B) + SFP * EFP * std::pow(r, B + C) -
                   smax * amplitude;
        },
        1e-12, 1);
    struct Case {
        const char* model;
        double cycles;
    } cases[] = {{"Morrow", 0.5 / morrow}, {"SWT", 0.5 / swt}};
    ASSERT_GT(std::fabs(cases[0].cycles / cases[1].cycles - 1), 0.05)
        << "the two models must differ for this cycle";

    for (const Case& c : cases) {
        KeloHandle a = analysis("StrainLife");
        set(a, "AnalysisMode", std::string("ConstantAmplitude"));
        set(a, "MeanMode", std::string(c.model));
        set(a, "NOTCH", std::string("Neuber"));
        set(a, "MinInput", 0.0);
        set(a, "MaxInput", peak);
        for (auto [name, value] : {std::pair{"E", E},
                                   {"KP", KP},
                                   {"NP", NP},
                                   {"SFP", SFP},
                                   {"B", B},
                                   {"EFP", EFP},
                                   {"C", C},
                                   {"SU", 900.0},
                                   {"SY", 600.0}})
            set(a, name, value);
        ASSERT_EQ(run(a), 1) << c.model;
        // The engine solves to about a percent of strain; life is steeper.
        EXPECT_NEAR(real(a, "BlocksToFailure") / c.cycles, 1.0, 0.03) << c.model << "\n"
                                                                      << text(a, "ResultString");
    }
}

} // namespace
} // namespace fatigue_stack
