// Crack growth through the stack at constant amplitude: the Paris law
// integrated over the crack length, against the analytic integral for a
// constant geometry factor and a fine numerical one for a varying factor.
#include <cmath>
#include <functional>

#include "stack_fixture.h"

namespace fatigue_stack {
namespace {

constexpr double E = 200000, CGI = 1e-11, CGE = 3, range = 100; // MPa, m

// Cycles for the crack to grow from ai to af under da/dN = C (Y S sqrt(pi a))^m,
// by Simpson's rule on a grid far finer than the engine's.
double PairsIntegral(const std::function<double(double)>& Y, double ai, double af) {
    const int n = 200000;
    const double h = (af - ai) / n;
    auto f = [&](double a) {
        return 1 / (CGI * std::pow(Y(a) * range * std::sqrt(M_PI * a), CGE));
    };
    double sum = f(ai) + f(af);
    for (int k = 1; k < n; ++k)
        sum += (k % 2 ? 4 : 2) * f(ai + k * h);
    return sum * h / 3;
}

class CrackGrowthStack : public Stack {
  protected:
    KeloHandle crack(const char* geometry, double width, double ai, double af) {
        KeloHandle a = analysis("CrackGrowth");
        set(a, "AnalysisMode", std::string("ConstantAmplitude"));
        set(a, "GEOM", std::string(geometry));
        // Zero minimum stress: the crack is open over the whole range.
        set(a, "Closure", std::string("Min Stress"));
        set(a, "MinInput", 0.0);
        set(a, "MaxInput", range / E);
        for (auto [name, value] : {std::pair{"E", E},
                                   {"SU", 600.0},
                                   {"SY", 400.0},
                                   {"CGI", CGI},
                                   {"CGE", CGE},
                                   {"TSI", 2.0},
                                   {"CSI", 100.0},
                                   {"AI", ai},
                                   {"AF", af},
                                   {"Width", width}})
            set(a, name, value);
        return a;
    }
};

TEST_F(CrackGrowthStack, ConstantFactorMatchesTheAnalyticIntegral) {
    const double Y = 2.5 / M_PI, ai = 0.001, af = 0.01;
    KeloHandle a = crack("Corner Crack", 1, ai, af);
    ASSERT_EQ(run(a), 1) << text(a, "ResultString");
    const double k = Y * range * std::sqrt(M_PI);
    const double expected = (std::pow(af, 1 - CGE / 2) - std::pow(ai, 1 - CGE / 2)) /
                            ((1 - CGE / 2) * CGI * std::pow(k, CGE));
    EXPECT_NEAR(real(a, "BlocksToFailure"), expected, 1e-4 * expected);
}

TEST_F(CrackGrowthStack, CenterCrackAgainstANumericalIntegration) {
    const double W = 0.05, ai = 0.001, af = 0.03;
    KeloHandle a = crack("Center Crack, Plate, Tension", W, ai, af);
    ASSERT_EQ(run(a), 1) << text(a, "ResultString");
    // The finite-width factor of the centre crack in tension.
    auto Y = [&](double crackSize) {
        double q = crackSize / W;
        return (1 - 0.025 * q * q + 0.06 * std::pow(q, 4)) / std::sqrt(std::cos(M_PI * q / 2));
    };
    const double expected = PairsIntegral(Y, ai, af);
    EXPECT_NEAR(real(a, "BlocksToFailure"), expected, 1e-4 * expected);
}

TEST_F(CrackGrowthStack, RefusedInitialCracksSayWhy) {
    struct Case {
        double ai;
        const char* why;
    } cases[] = {
        // The factor of 100 near the full width makes the first intensity too large.
        {0.995, "is too large"},
        {1e-7, "is smaller than the Threshold Stress Intensity of"},
    };
    for (const Case& c : cases) {
        KeloHandle a = crack("Corner Crack", 1, c.ai, 0.999);
        ASSERT_EQ(run(a), 1) << c.ai;
        std::string report = text(a, "ResultString");
        EXPECT_NE(report.find(c.why), std::string::npos) << report;
        EXPECT_NE(report.find("Initial Stress Intensity of "), std::string::npos) << report;
    }
}

} // namespace
} // namespace fatigue_stack
