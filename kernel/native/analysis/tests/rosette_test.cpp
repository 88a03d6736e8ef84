/*
 * Checks the rosette calculation on its own, without files. Choices and angles are turned into an
 * ordered list of outputs, and a calculator built from the gauge layout, the material and that
 * list fills one vector of samples per output in the same order. The tests compare the outputs
 * with stored reference values, then check their order and units, the making of the angle list,
 * and the recognition of strain units.
 */
#include "rosette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelo_analysis {
namespace {

// One reference case. It must be declared before the include below, whose table is read as an
// array of this type.
struct RosetteReference {
    RosetteType type;
    double modulus, poisson;
    const char* units;
    double gauges[3];
    // In the order of the list plain in the first test; a change to one needs the same change to
    // the other.
    double values[14];
    // One row per angle of kRosetteAngles, each with axial strain, shear strain, axial stress and
    // shear stress in that direction.
    double rotations[6][4];
};

#include "reference/rosette_reference.inc"

RosetteChoices everyOutput() {
    RosetteChoices c;
    c.axialStrain = c.principalStrain = c.strainRotations = c.shearStrains = c.vonMises =
        c.axialStress = c.principalStress = c.stressRotations = c.shearStresses = true;
    return c;
}

// Every output of every rosette type against numpy's solution of the gauge
// equations, eigenvalues and stiffness matrix.
TEST(Rosette, EveryOutputMatchesTheIndependentReference) {
    const std::vector<double> angles(std::begin(kRosetteAngles), std::end(kRosetteAngles));
    const auto outputs = rosetteOutputs(everyOutput(), angles);
    // The reference's order: 14 plain values, then per angle four rotations.
    const std::vector<std::string> plain = {"Exx", "Eyy", "Gxy", "E1",  "E2", "E-THETA", "Seq",
                                            "Sxx", "Syy", "Txy", "Ezz", "S1", "S2",      "S-THETA"};
    for (const RosetteReference& r : kRosetteReference) {
        // The scale turns readings into plain strain: 1e-6 for microstrain, 1 for units such as
        // mm/mm.
        RosetteMaterial material{r.modulus, r.poisson, strainScaleOfUnits(r.units)};
        RosetteCalculator calculator(r.type, material, outputs);
        // The reading twice, so a block of more than one sample is computed.
        const double a[] = {r.gauges[0], r.gauges[0]}, b[] = {r.gauges[1], r.gauges[1]},
                     c[] = {r.gauges[2], r.gauges[2]};
        std::vector<std::vector<double>> out;
        calculator.compute(a, b, c, 2, out);
        ASSERT_EQ(out.size(), outputs.size());
        // Finds an output by name, because outputs come in the order of their groups, not that of
        // the reference. It compares the second of the two samples and returns at once, so the
        // failure below is reached when no output has the name.
        auto expectValue = [&](const std::string& name, double want) {
            for (std::size_t k = 0; k < outputs.size(); ++k)
                if (outputs[k].name == name) {
                    EXPECT_NEAR(out[k][1], want, 1e-9 * (1 + std::abs(want)))
                        << name << " of " << r.units << " " << r.gauges[0];
                    return;
                }
            ADD_FAILURE() << "no output " << name;
        };
        for (std::size_t i = 0; i < plain.size(); ++i)
            expectValue(plain[i], r.values[i]);
        for (std::size_t i = 0; i < angles.size(); ++i) {
            char angle[16];
            // The angle is part of the output's name. %g drops trailing zeros, so 45.0 gives
            // "Etheta 45".
            std::snprintf(angle, sizeof angle, "%g", angles[i]);
            const char* names[] = {"Etheta ", "Gtheta ", "Stheta ", "Ttheta "};
            for (int q = 0; q < 4; ++q)
                expectValue(names[q] + std::string(angle), r.rotations[i][q]);
        }
    }
}

TEST(Rosette, OutputsComeInTheOrderOfTheGroupsWithTheirUnits) {
    RosetteChoices c;
    c.principalStrain = c.vonMises = c.shearStresses = true;
    // Two angles double the shear stress output alone; the other groups do not depend on the
    // angles and appear once.
    const auto outputs = rosetteOutputs(c, {0, 45});
    std::vector<std::string> names;
    for (const auto& o : outputs)
        names.push_back(o.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"E1", "E2", "E-THETA", "Seq", "Ttheta 0", "Ttheta 45"}));
    EXPECT_EQ(outputs[2].unit, RosetteUnit::Degrees);
    EXPECT_EQ(outputs[3].unit, RosetteUnit::Stress);
    EXPECT_EQ(outputs[0].unit, RosetteUnit::Strain);
}

TEST(Rosette, AnglesAndStrainUnits) {
    struct Case {
        double begin, end, step;
        // The angles expected, or empty where they are not compared. The end need not be hit: 0 to
        // 100 by 45 stops at 90. An increment of 0 is accepted when start and end are equal, as
        // for 30 to 30. From 0 to 360 by 0.5 would be 721 angles, above the limit of 360.
        std::vector<double> angles;
        const char* problem;
    } cases[] = {
        {0, 90, 45, {0, 45, 90}, ""},
        {0, 100, 45, {0, 45, 90}, ""},
        {-10, 0.3, 0.1, {}, ""},
        {30, 30, 0, {30}, ""},
        {0, 90, 0, {}, "The angle increment must be above 0"},
        {90, 0, 10, {}, "The end angle 0 is below the start angle 90"},
        {0, 360, 0.5, {}, "From 0 to 360 by 0.5 are more than 360 angles"},
        {0, NAN, 1, {}, "The angles must be numbers"},
    };
    for (const Case& c : cases) {
        std::vector<double> angles;
        std::string problem;
        const bool ok = rosetteAngles(c.begin, c.end, c.step, angles, problem);
        EXPECT_EQ(ok, std::string(c.problem).empty()) << c.begin << " " << c.end;
        EXPECT_EQ(problem, c.problem);
        if (!c.angles.empty()) {
            EXPECT_EQ(angles, c.angles);
        }
    }
    std::vector<double> many;
    std::string problem;
    // From -10 to 0.3 are 103 steps of 0.1, so 104 angles. As 0.1 has no exact binary form, a bare
    // comparison with the end could lose the last one.
    ASSERT_TRUE(rosetteAngles(-10, 0.3, 0.1, many, problem));
    EXPECT_EQ(many.size(), 104u) << "the end is reached despite the step's rounding";

    // Case varies and one spelling has a leading space; all of them must count as microstrain.
    for (const char* micro : {"ue", "uE", "um/m", " µε", "microstrain", "Microstrain"})
        EXPECT_EQ(strainScaleOfUnits(micro), 1e-6) << micro;
    // A lone "E" or an empty unit is taken as plain strain.
    for (const char* plain : {"mm/mm", "in/in", "", "strain", "E"})
        EXPECT_EQ(strainScaleOfUnits(plain), 1) << plain;
}

} // namespace
} // namespace kelo_analysis
