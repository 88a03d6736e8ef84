/*
 * Runs the rosette and inverse FFT analyses end to end through files. The rosette test derives
 * three gauge readings from known strain states and compares the written channels with the
 * textbook formulas, and a companion test goes through the refusals. The inverse FFT test feeds
 * the file written by the forward analysis into the inverse and expects the first record back, so
 * the forward run must have finished and closed its file before that file is listed.
 */
#include <cmath>
#include <numbers>

#include "stack_fixture.h"

namespace kelo_analysis_test {
namespace {

using RosetteStack = StackTest;
using InverseFftStack = StackTest;

void setFlag(KeloHandle a, const char* key, bool on) {
    keloObjectSetBool(a, key, nullptr, -1, on ? 1 : 0);
}

// A rectangular rosette under a known strain state: the principal strains,
// angle and von Mises stress of each sample through the whole stack, the
// channel names, units and rate of the written file.
TEST_F(RosetteStack, WritesPrincipalStrainsAndStressesOfEachSample) {
    // exx, eyy, gxy (microstrain) per sample; gauges at 0, 45 and 90 degrees.
    const double states[][3] = {{500, -200, 300}, {-100, -100, 0}, {0, 800, -400}, {1000, 0, 0}};
    Input a{"SG1a", 100, {}, "ue"}, b{"SG1b", 100, {}, "ue"}, c{"SG1c", 100, {}, "ue"};
    for (const auto& s : states) {
        a.values.push_back(float(s[0]));
        // The strain at 45 degrees is the mean of the two axial strains plus half the shear. For
        // the first state that is 0.5 * 300 + 0.5 * 300 = 300.
        b.values.push_back(float(0.5 * (s[0] + s[1]) + 0.5 * s[2]));
        c.values.push_back(float(s[1]));
    }
    const auto channels = inputs({a, b, c});
    const std::string output = path("rosette.quf");
    KeloHandle r = analysis("Rosette", channels, output);
    // With axial strain off, four outputs remain that the test never switches on: the two
    // principal strains, their angle and the von Mises stress.
    setFlag(r, "OutputAxialStrain", false);
    ASSERT_EQ(run(r), 1);
    EXPECT_EQ(text(r, "ResultString"), "1 rosette, 4 channels");

    const auto result = listed(output);
    ASSERT_EQ(result.size(), 4u);
    const char* names[] = {"E1", "E2", "E-THETA", "Seq"};
    const char* units[] = {"ue", "ue", "deg", "MPa"};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(text(result[k], "ChanName"), names[k]);
        EXPECT_EQ(text(kelo_stack::dimension(result[k], 1, expect), "AxisUnits"), units[k]);
        EXPECT_EQ(real(result[k], "SampleRate"), 100);
    }
    // Neither value is set on the analysis, so both must equal its defaults. The modulus is in
    // MPa, which makes the stress come out in MPa.
    const double modulus = 200000, nu = 0.3;
    for (std::size_t i = 0; i < std::size(states); ++i) {
        const double exx = states[i][0], eyy = states[i][1], gxy = states[i][2];
        // Centre and radius of Mohr's circle. The first state gives 150 and hypot(350, 150) =
        // 380.8, so principal strains of 530.8 and -230.8.
        const double centre = (exx + eyy) / 2, radius = std::hypot((exx - eyy) / 2, gxy / 2);
        // Plane stress; the 1e-6 turns microstrain into strain. The last state gives 200000 / 0.91
        // * 0.001 = 219.8 MPa.
        const double sxx = modulus / (1 - nu * nu) * (exx + nu * eyy) * 1e-6;
        const double syy = modulus / (1 - nu * nu) * (eyy + nu * exx) * 1e-6;
        const double txy = modulus / (2 * (1 + nu)) * gxy * 1e-6;
        // In the order of names above. The second state has equal axial strains and no shear, so
        // its radius is 0 and atan2(0, 0) gives the angle 0.
        const double want[] = {centre + radius, centre - radius,
                               0.5 * std::atan2(gxy, exx - eyy) * 180 / std::numbers::pi,
                               std::sqrt(sxx * sxx - sxx * syy + syy * syy + 3 * txy * txy)};
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(readAll(result[k])[i], want[k], 1e-4 * (1 + std::abs(want[k])))
                << names[k] << " of sample " << i;
    }
}

TEST_F(RosetteStack, RefusesWhatItCannotAnalyse) {
    const auto three =
        inputs({{"A", 100, {1, 2}, "ue"}, {"B", 100, {1, 2}, "ue"}, {"C", 100, {1, 2}, "ue"}});
    // D has the length of the other gauges but half their rate, which is enough for it to be
    // refused beside them.
    const auto odd = inputs({{"D", 50, {1, 2}, "ue"}, {"E", 100, {1}, "ue"}});
    struct Case {
        std::vector<KeloHandle> channels;
        // The property to spoil with value. An empty key leaves the properties alone, since the
        // channels are already wrong, and "Output" is a marker for switching outputs off, not a
        // property that gets set.
        const char* key;
        double value;
        const char* message;
    } cases[] = {
        {{three[0], three[1]}, "", 0, "A rosette has three gauges: 2 channels do not make whole"},
        {{three[0], three[1], odd[0]}, "", 0, "D differs from A"},
        {three, "Modulus", 0, "The elastic modulus must be above 0"},
        {three, "PoissonRatio", 0.5, "Poisson's ratio must lie above -1 and below 0.5"},
        {three, "AngleIncrement", 0, "The angle increment must be above 0"},
        {three, "Output", 0, "No rosette output is chosen"},
    };
    for (const Case& c : cases) {
        KeloHandle r = analysis("Rosette", c.channels, path("refused.quf"));
        const std::string key = c.key;
        // The loop is the whole body of this if, so the else below belongs to the test for
        // "Output".
        if (key == "Output")
            for (const char* flag :
                 {"OutputAxialStrain", "OutputPrincipalStrain", "OutputVonMisesStress"})
                setFlag(r, flag, false);
        else if (!key.empty())
            keloObjectSetDouble(r, c.key, nullptr, -1, c.value);
        // The increment matters when an output is computed per angle, so one such output is
        // switched on for this case.
        if (key == "AngleIncrement")
            setFlag(r, "OutputShearStrain", true);
        std::string said;
        EXPECT_EQ(run(r, &said), 0) << c.message;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
    }
}

// A record through the FFT analysis and back through the inverse: the same
// samples (to the float precision of the files between them), rate and units.
TEST_F(InverseFftStack, GivesBackTheRecordTheFftAnalysisTransformed) {
    std::vector<float> x(1024);
    // The constant -0.25 gives the record a mean, so the line at zero frequency has to survive the
    // round trip too.
    for (std::size_t j = 0; j < x.size(); ++j)
        x[j] = float(3 * std::sin(0.05 * double(j)) + std::cos(0.7 * double(j)) - 0.25);
    const auto channels = inputs({{"Accel", 512, x, "g"}});
    const std::string spectrum = path("fft.quf"), back = path("ifft.quf");
    // run() closes the output files after the engine returns, so the spectrum can be listed
    // straight away.
    ASSERT_EQ(run(analysis("FFT", channels, spectrum)), 1);
    const auto lines = listed(spectrum);
    ASSERT_EQ(lines.size(), 1u);
    KeloHandle inverse = analysis("IFFT", lines, back);
    ASSERT_EQ(run(inverse), 1);

    const auto result = listed(back);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(text(result[0], "ChanName"), "Accel");
    EXPECT_DOUBLE_EQ(real(result[0], "SampleRate"), 512);
    EXPECT_EQ(text(kelo_stack::dimension(result[0], 1, expect), "AxisUnits"), "g");
    // The axis must be back in seconds, not in the frequency of the spectrum between.
    EXPECT_EQ(text(kelo_stack::dimension(result[0], 0, expect), "AxisUnits"), "sec");
    const std::vector<float> got = readAll(result[0]);
    ASSERT_EQ(got.size(), x.size());
    for (std::size_t j = 0; j < x.size(); ++j)
        EXPECT_NEAR(got[j], x[j], 1e-5) << j;

    // A time history is not a spectrum.
    std::string said;
    // The original time channels go straight into the inverse, without the forward analysis.
    EXPECT_EQ(run(analysis("IFFT", channels, path("refused.quf")), &said), 0);
    EXPECT_NE(said.find("Accel is not a spectrum"), std::string::npos) << said;
}

} // namespace
} // namespace kelo_analysis_test
