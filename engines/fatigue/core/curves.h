// The x-y curves the analyses write: material curves, life curves, the
// exceedance curve and hysteresis loops, as point lists.
#pragma once

#include "histogram.h"
#include "strain_life_pass.h"
#include "stress_strain.h"

#include <cstdint>
#include <vector>

namespace fatigue {

struct CurvePoint {
    float x;
    float y;
};

// Cyclic stress-strain curve from (0, 0) to strain 0.02: 51 points.
struct StressStrainCurve {
    std::vector<CurvePoint> points;
    double stressAt2Percent;
};
StressStrainCurve MakeStressStrainCurve(double E, double KP, double NP);

// Strain amplitude against reversals: 21 points up to 2 Nf and the end of the
// line beyond the fatigue limit at 1e10 reversals. nf: fatigue-limit cycles.
std::vector<CurvePoint> MakeStrainLifeCurve(double E, double SFP, double B, double EFP, double C,
                                            double nf, int32_t fatigueLimitMode,
                                            double secondSlope);

// Paris line cut by the threshold and the plot frame: 3 points.
std::vector<CurvePoint> MakeCrackGrowthRateCurve(double CGI, double CGE, double TSI);

struct LifeCurve {
    std::vector<CurvePoint> points;
    double lowerY;
    double upperY;
};
LifeCurve MakeStressLifeCurve(double SLI, double SLS, double SLS2, double FLC,
                              int32_t fatigueLimitMode);
LifeCurve MakeLoadLifeCurve(double LLI, double LLS);
LifeCurve MakeWeldCurve(double constant, double slope, double SU);

// Cumulative counts of valleys (from the bottom level up) and peaks (from the
// top level down) over R+1 levels.
struct Exceedance {
    std::vector<CurvePoint> valleys;
    std::vector<CurvePoint> peaks;
    double countLimit;
    double levelLimit;
};
// False when the histogram holds no whole count (or its levels have no step).
bool MakeExceedance(const cls_histogram& cycles, Exceedance& out);

// One hysteresis loop of range bin b: 2b + 1 points.
std::vector<CurvePoint> MakeLoop(const LoopEntry& loop, const cls_ssresponse& response);

} // namespace fatigue
