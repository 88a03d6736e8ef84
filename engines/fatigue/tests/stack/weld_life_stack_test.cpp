// Weld life through the stack: the mean and design curves of a weld class.
#include <cmath>
#include <cstdlib>

#include "stack_fixture.h"

namespace fatigue_stack {
namespace {

// The number after the tab of the report line that starts with `label`.
double LifeOnLine(const std::string& report, const std::string& label) {
    // A missing label or tab gives -1, which the callers' ASSERT_GT(..., 0) turns into a failure
    // that prints the report.
    size_t at = report.find(label);
    if (at == std::string::npos)
        return -1;
    size_t tab = report.find('\t', at);
    return tab == std::string::npos ? -1 : std::strtod(report.c_str() + tab + 1, nullptr);
}

TEST_F(Stack, WeldDesignLifeOverMeanLifeIsDeltaToTheD) {
    // The curve is N = K / range^m, but the analysis takes its constant as a stress, K^(1/m),
    // about 11995. Inputs are strains, so a range of 100 is entered as 0.0005.
    const double E = 200000, m = 3, K = 1.726e12, delta = 0.605;
    struct Case {
        double range, stdev;
    } cases[] = {{100, 2}, {150, 1}, {200, 3}};
    for (const Case& c : cases) {
        KeloHandle a = analysis("WeldLife");
        set(a, "AnalysisMode", std::string("ConstantAmplitude"));
        set(a, "E", E);
        set(a, "SU", 600.0);
        set(a, "BS5400Constant", std::pow(K, 1 / m));
        set(a, "BS5400Slope", m);
        set(a, "BS5400Delta", delta);
        set(a, "STDEV", c.stdev);
        set(a, "MinInput", 0.0);
        set(a, "MaxInput", c.range / E);
        ASSERT_EQ(run(a), 1) << c.range;
        double mean = K / std::pow(c.range, m);
        // The expected life uses one slope only. Range 100 gives 1.726e6 cycles; a new case must
        // stay above a range of about 55.7 to pass here.
        ASSERT_LT(mean, 1e7) << "on the first slope of the curve";
        EXPECT_NEAR(real(a, "BlocksToFailure"), mean, 1e-4 * mean) << c.range;

        std::string report = text(a, "ResultString");
        double meanLife = LifeOnLine(report, "Cycles To Failure  mean");
        char label[64];
        // The label must match the report's text exactly, two decimals included: "at 2.00 Std.
        // Devs.".
        std::snprintf(label, sizeof label, "Cycles To Failure  at %.2f Std. Devs.", c.stdev);
        double designLife = LifeOnLine(report, label);
        ASSERT_GT(meanLife, 0) << report;
        ASSERT_GT(designLife, 0) << report;
        // An absolute tolerance on the ratio: 0.605^2 = 0.366 for the first case, 0.605^3 = 0.221
        // for the last.
        EXPECT_NEAR(designLife / meanLife, std::pow(delta, c.stdev), 2e-3) << report;
    }
}

} // namespace
} // namespace fatigue_stack
