// Material curves through the stack: each written as the first channel of the
// output file, its points on the material's own relation.
#include <cmath>

#include "stack_fixture.h"

namespace fatigue_stack {
namespace {

constexpr double E = 200000, KP = 1258, NP = 0.208, SFP = 948, B = -0.092, EFP = 0.26, C = -0.445,
                 FLC = 1e6, CGI = 1e-7, CGE = 3, TSI = 5;

// The helpers check with EXPECT because gtest's ASSERT macros need a function that returns void. A
// failed step is recorded and the helper goes on, so a test must check the handle it gets back
// before reading points from it.
class MaterialCurves : public Stack {
  protected:
    // A material analysis that writes the curve of the mode given.
    KeloHandle material(const char* mode, const std::string& output) {
        KeloHandle a = analysis("MaterialsList");
        set(a, "AnalysisMode", std::string(mode));
        set(a, "Output", output);
        KeloHandle m = 0;
        EXPECT_EQ(keloObjectGetObject(a, "Material", nullptr, -1, &m), 1);
        // The constants go on the analysis's Material object, not on the analysis handle. The
        // first entry is spelled out as a std::pair because the list's element type is deduced
        // from it; the bare braces that follow convert to that type.
        for (auto [name, value] : {std::pair{"E", E},
                                   {"KP", KP},
                                   {"NP", NP},
                                   {"SFP", SFP},
                                   {"B", B},
                                   {"EFP", EFP},
                                   {"C", C},
                                   {"FLC", FLC},
                                   {"CGI", CGI},
                                   {"CGE", CGE},
                                   {"TSI", TSI}})
            set(m, name, value);
        return a;
    }
    // Reads the curve back from the output file. A file without channels gives 0, on which the
    // calling tests stop with ASSERT_NE.
    KeloHandle curve(const char* mode, const std::string& output) {
        KeloHandle a = material(mode, output);
        EXPECT_EQ(run(a), 1) << mode;
        std::vector<KeloHandle> channels = addFile(output);
        EXPECT_EQ(channels.size(), 1u) << mode;
        return channels.empty() ? 0 : channels[0];
    }
};

TEST_F(MaterialCurves, StrainLifeHas22PointsOnTheCoffinMansonRelation) {
    KeloHandle c = curve("StrainLifePlot", path("strainlife.quf"));
    ASSERT_NE(c, 0u);
    auto p = points(c);
    ASSERT_EQ(p.size(), 22u);
    EXPECT_FLOAT_EQ(p[0].first, 1);
    // A cycle is two reversals, so the last point held to the relation lies at 2 * 1e6 = 2e6
    // reversals.
    EXPECT_NEAR(p[20].first, 2 * FLC, 2 * FLC * 1e-5);
    for (size_t k = 0; k < 21; ++k) {
        double reversals = p[k].first;
        double strain = SFP / E * std::pow(reversals, B) + EFP * std::pow(reversals, C);
        EXPECT_NEAR(p[k].second, strain, strain * 1e-5) << k;
    }
    // Point 21 lies far past the fatigue limit, so the loop stops before it and only its reversals
    // are checked.
    EXPECT_FLOAT_EQ(p[21].first, 1e10f);
}

TEST_F(MaterialCurves, StressStrainHas51PointsOnTheCyclicCurveUpTo2Percent) {
    KeloHandle c = curve("StressStrainPlot", path("stressstrain.quf"));
    ASSERT_NE(c, 0u);
    auto p = points(c);
    ASSERT_EQ(p.size(), 51u);
    EXPECT_EQ(p[0], std::make_pair(0.0f, 0.0f));
    for (size_t k = 1; k < p.size(); ++k) {
        // Points hold strain first and stress second, but the relation yields strain from stress.
        // A stress of 541 gives 0.0027 + 0.0173 = 0.02, the end of the curve.
        double stress = p[k].second;
        double strain = stress / E + std::pow(stress / KP, 1 / NP);
        EXPECT_NEAR(p[k].first, strain, strain * 1e-5) << k;
    }
    EXPECT_NEAR(p[50].first, 0.02, 0.02 * 1e-3);
}

TEST_F(MaterialCurves, CrackGrowthRateHas3PointsFromTheThreshold) {
    KeloHandle c = curve("dAdNPlot", path("dadn.quf"));
    ASSERT_NE(c, 0u);
    EXPECT_EQ(text(c, "ChanName"), "dadN_deltaK");
    auto p = points(c);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FLOAT_EQ(p[0].first, float(TSI));
    EXPECT_FLOAT_EQ(p[0].second, 1e-12f);
    // The first two points share the threshold 5, so the curve rises vertically there from 1e-12
    // to 1e-7 * 5^3 = 1.25e-5.
    EXPECT_FLOAT_EQ(p[1].first, float(TSI));
    EXPECT_FLOAT_EQ(p[1].second, float(CGI * std::pow(TSI, CGE)));
    // The growth law solved for a rate of 0.01: (0.01 / 1e-7)^(1/3) is about 46.4.
    EXPECT_FLOAT_EQ(p[2].first, float(std::pow(0.01 / CGI, 1 / CGE)));
    EXPECT_FLOAT_EQ(p[2].second, 0.01f);
}

// A file that cannot keep the curve (WAV holds single values, not x-y pairs)
// fails the run with an error instead of passing for a written curve.
TEST_F(MaterialCurves, ACurveTheFileRefusesFailsTheRun) {
    for (const char* mode : {"StrainLifePlot", "StressStrainPlot", "dAdNPlot"}) {
        // Uses material rather than curve, which expects the run to succeed.
        KeloHandle a = material(mode, path("curve.wav"));
        ::testing::internal::CaptureStderr();
        const int32_t answer = run(a);
        const std::string messages = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, 0) << mode;
        EXPECT_NE(messages.find("Could not write results to " + path("curve.wav")),
                  std::string::npos)
            << mode << ": " << messages;
    }
}

} // namespace
} // namespace fatigue_stack
