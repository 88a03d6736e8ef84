// Strain and stress components of rosette strain gauges, a block of samples
// at a time. Three gauge channels give the plane strain state (exx, eyy, gxy);
// the stresses follow for a linear elastic, isotropic material in plane
// stress. Angles are in degrees, counter-clockwise from the x axis (gauge a).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kelo_analysis {

enum class RosetteType {
    Rectangular, // gauges at 0, 45 and 90 degrees
    Delta,       // gauges at 0, 60 and 120 degrees
    None,        // the three channels are exx, eyy and gxy themselves
};

enum class RosetteQuantity {
    // Strains on the x and y axes and the engineering shear strain.
    Exx,
    Eyy,
    Gxy,
    // Principal strains and the angle of E1 from x.
    E1,
    E2,
    StrainAngle,
    // Normal and engineering shear strain at an angle.
    StrainAt,
    ShearStrainAt,
    // The von Mises equivalent stress.
    VonMises,
    // Stresses on the axes and the out-of-plane strain.
    Sxx,
    Syy,
    Txy,
    Ezz,
    // Principal stresses and the angle of S1 from x.
    S1,
    S2,
    StressAngle,
    // Normal and shear stress at an angle.
    StressAt,
    ShearStressAt,
};

enum class RosetteUnit { Strain, Stress, Degrees };

struct RosetteOutput {
    RosetteQuantity quantity;
    double angle = 0; // of the ...At quantities
    std::string name;
    RosetteUnit unit;
};

// The nine output groups a run can write, in the order they are written.
struct RosetteChoices {
    bool axialStrain = false, principalStrain = false, strainRotations = false,
         shearStrains = false, vonMises = false, axialStress = false, principalStress = false,
         stressRotations = false, shearStresses = false;
};

// The output channels of one rosette: each chosen group, the rotated ones at
// every angle.
std::vector<RosetteOutput> rosetteOutputs(const RosetteChoices& choices,
                                          const std::vector<double>& angles);

// The angles from begin to end (both included, within a millionth of a step)
// by step; false with the reason when there is no such list or it would be
// longer than 360 angles.
bool rosetteAngles(double begin, double end, double step, std::vector<double>& angles,
                   std::string& problem);

struct RosetteMaterial {
    double modulus = 0; // stress units per unit strain
    double poisson = 0;
    // Unit strains per strain unit of the channels: 1e-6 for microstrain.
    double strainScale = 1;
};

// The strain scale of channels in `units`: microstrain (units beginning with
// "u", "µ" or "micro", as "uE", "um/m", "microstrain") is 1e-6, anything
// else is taken as plain strain.
double strainScaleOfUnits(const std::string& units);

class RosetteCalculator {
  public:
    RosetteCalculator(RosetteType type, const RosetteMaterial& material,
                      std::vector<RosetteOutput> outputs);
    const std::vector<RosetteOutput>& outputs() const { return outputs_; }

    // n samples of gauges a, b and c into out[i][0 .. n) for each output i.
    void compute(const double* a, const double* b, const double* c, std::size_t n,
                 std::vector<std::vector<double>>& out);

  private:
    RosetteType type_;
    RosetteMaterial material_;
    std::vector<RosetteOutput> outputs_;
    bool needStress_ = false;
    std::vector<double> exx_, eyy_, gxy_, sxx_, syy_, txy_;
};

} // namespace kelo_analysis
