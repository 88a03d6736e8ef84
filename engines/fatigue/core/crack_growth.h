// Linear elastic fracture mechanics of the crack-growth analysis: geometry
// factors Y(a) of K = Y S sqrt(pi a), the closure model, the check of the
// initial crack, the critical size and the Paris-law integration over the
// crack length. Pi is 3.14159 throughout, as the published factors use it.
#pragma once

#include "histogram.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fatigue {

inline constexpr double kCrackPi = 3.14159;
// Positions of the geometry list; the last is the user's table file.
inline constexpr int32_t kGeometryCount = 34;
inline constexpr int32_t kUserGeometry = 34;

// Flags of a geometry's code.
enum GeometryFlag : int32_t {
    HasPlateWidth = 1,
    IsRod = 2,
    HasNotchDepth = 4,
    HasNotchRadius = 8,
    Tabulated = 128
};

// True for the positions whose factor is read from a table.
bool GeometryIsTabulated(int32_t position);

// Entries a geometry table holds. Table files are shared with installations
// that read no more, so a longer file is refused rather than silently cut.
inline constexpr size_t kGeometryTableLimit = 51;

struct GeometryPoint {
    double x;
    double Y;
};

class CrackGrowth {
  public:
    float GeometryFactor(float a);
    float GeometryTableValue(float x) const;

    // Closure and growth.
    struct Opening {
        float stress;
        float percent;
    };
    Opening ClosureOpening(float maximum, float minimum) const;
    void ComputeOpeningStress();
    float EffectiveGrowthIntercept() const;
    float EffectiveThreshold() const;
    float EffectiveStressRange();
    int32_t CheckInitialCrack();
    void FinalCrackSize(float S);
    bool ConstantAmplitudeGrowth();
    // Over a cycle histogram whose bin values are nominal strains; inchPerInch
    // turns them into strain. False when no cycle has a positive range.
    bool VariableAmplitudeGrowth(const cls_histogram& cycles, cls_histogram& damage,
                                 float strainScale);

    // Simpson sum over 256 intervals of 1 / (C (Y sqrt(pi a))^m * load).
    double IntegrateGrowth(double C, double load, bool floatSum);

    std::vector<GeometryPoint> table; // tabulated factor, x ascending
    int32_t GEOM = 0;
    int32_t GEOM_CODE = 0;
    int32_t Closure = 0;
    int32_t analysisMode = 1;
    double CGI = 0, CGE = 0, TSI = 0, CSI = 0, RRATIO = 0, AI = 0, AF = 0;
    double E = 0, SU = 0, SY = 0;
    float Percent = 0, Width = 0, Depth = 0, Radius = 0, RodDiameter = 0;
    float minimumStress = 0, maximumStress = 0;
    float effectiveStressRange = 0;
    float openingStress = 0;
    bool finalSizeFromToughness = false; // AF was 0 when read
    float blocks = 0;
    std::string rejectionMessage;

    // Bounds of the critical-size search; a factor that jumps (Y = 100 near
    // the width) can keep the residual from ever falling below tolerance.
    static constexpr int kSearchLimit = 200;
};

} // namespace fatigue
