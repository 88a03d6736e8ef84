/*
 * Turns material constants, cycle histograms and loop data into short point lists for plotting.
 * The functions share no state and can be called in any order; they compute in double and narrow
 * to float when a point is stored. Life lines that are straight on log-log axes get end points and
 * corners, while curved relations are sampled. The load, stress and weld life curves also return
 * axis limits that are whole decades, found by the helpers UpperDecade and LowerDecade.
 */
#include "curves.h"
#include "number_format.h"

#include <algorithm>
#include <cmath>

namespace fatigue {

namespace {
// The factor is 1/ln 10 to eight digits. Zero, negative and NaN input all give 0.
double Log10(double x) {
    return x > 0 ? std::log(x) * 0.43429448 : 0.0;
}
CurvePoint Point(double x, double y) {
    return {static_cast<float>(x), static_cast<float>(y)};
}
// Steps down at least once, so the result is at most a tenth of upper: upper 1000 and value 250
// give 100. The guard ends the loop for a negative value, which lower, shrinking to 0, would never
// reach.
double LowerDecade(double upper, double value) {
    double lower = upper;
    int guard = 0;
    do
        lower *= 0.1;
    while (lower > value && ++guard < 400);
    return lower;
}
// Starts at 10, so smaller values also give 10; 250 gives 1000, and an exact 1000 stays 1000.
double UpperDecade(double value) {
    double upper = 1.0;
    int guard = 0;
    do
        upper *= 10;
    while (upper < value && ++guard < 400);
    return upper;
}
} // namespace

StressStrainCurve MakeStressStrainCurve(double E, double KP, double NP) {
    cls_ssresponse curve;
    curve.rule = cls_stressstrain::Neuber;
    curve.KP = KP;
    curve.NP = NP;
    curve.E = E;
    curve.nu = 0.33;
    curve.KF = 1.0;
    curve.MultiaxialProperties();
    double s2 = curve.Stress(0.02f);
    StressStrainCurve result{{Point(0, 0)}, s2};
    // Steps evenly in stress, because the Ramberg-Osgood relation gives strain directly from
    // stress and no point needs solving. The first step is 2 per cent of s2, and k = 50 lands on
    // s2 itself.
    for (int k = 1; k <= 50; ++k) {
        double s = k * s2 * 0.02;
        result.points.push_back(Point(GuardedPower(s / KP, 1 / NP) + s / E, s));
    }
    return result;
}

std::vector<CurvePoint> MakeStrainLifeCurve(double E, double SFP, double B, double EFP, double C,
                                            double nf, int32_t mode, double secondSlope) {
    const double limitStress = SFP * GuardedPower(2 * nf, B);
    // One twentieth of the decades up to 2 nf, so the points are evenly spaced on a log axis. With
    // nf = 500000 the span is 6 decades and the step 0.3: R runs 1, 2, 4 and so on to 1e6 at k =
    // 21.
    const double step = Log10(2 * nf) * 0.05;
    std::vector<CurvePoint> points;
    for (int k = 1; k <= 21; ++k) {
        double R = std::pow(10.0, step * (k - 1));
        double strain =
            k == 1 ? SFP / E + EFP : (SFP / E) * GuardedPower(R, B) + EFP * GuardedPower(R, C);
        points.push_back(Point(R, strain));
    }
    double b2 = mode == 2 ? B * 0.5 : mode == 3 ? secondSlope : mode == 4 ? B : 0.0;
    // A is chosen so that both segments carry the same stress at 2 nf, which avoids a jump there.
    double A = limitStress / GuardedPower(2 * nf, b2);
    // The plastic term stays at its 2 nf value, so with b2 = 0 the last segment is horizontal.
    double end = (A / E) * GuardedPower(1e10, b2) + EFP * GuardedPower(2 * nf, C);
    points.push_back(Point(1e10, end));
    return points;
}

std::vector<CurvePoint> MakeCrackGrowthRateCurve(double CGI, double CGE, double TSI) {
    std::vector<CurvePoint> points{Point(TSI, 1e-12)};
    // Where the Paris line already exceeds 1e-12 at the threshold, the curve rises vertically at
    // TSI. Otherwise it runs flat along 1e-12 until the line crosses it.
    double rate = GuardedPower(TSI, CGE) * CGI;
    if (rate > 1e-12)
        points.push_back(Point(TSI, rate));
    else
        points.push_back(Point(GuardedPower(1e-12 / CGI, 1 / CGE), 1e-12));
    // The line ends at whichever frame edge it meets first. With CGI = 1e-10 and CGE = 3 it
    // reaches 0.01 near K = 464, beyond 100, so it is cut at (100, 1e-4).
    double K2 = GuardedPower(0.01 / CGI, 1 / CGE);
    if (K2 <= 100)
        points.push_back(Point(K2, 0.01));
    else
        points.push_back(Point(100, GuardedPower(100, CGE) * CGI));
    return points;
}

LifeCurve MakeStressLifeCurve(double SLI, double SLS, double SLS2, double FLC, int32_t mode) {
    double sFL = SLI * GuardedPower(FLC, SLS);
    double b2 = mode == 2 ? SLS * 0.5 : mode == 3 ? SLS2 : mode == 4 ? SLS : 0.0;
    // Makes the second segment pass through the corner (FLC, sFL). For SLI 1000, SLS -0.1, FLC 1e6
    // and mode 2, the corner is at 251, s10 is about 158 and the axis runs from 100 to 1000.
    double intercept = sFL / GuardedPower(FLC, b2);
    double s10 = GuardedPower(1e10, b2) * intercept;
    double upper = UpperDecade(SLI);
    return {{Point(1, SLI), Point(FLC, sFL), Point(1e10, s10)}, LowerDecade(upper, s10), upper};
}

LifeCurve MakeLoadLifeCurve(double LLI, double LLS) {
    double upper = UpperDecade(LLI);
    double l7 = GuardedPower(1e7, LLS) * LLI;
    return {{Point(1, LLI), Point(1e7, l7)}, LowerDecade(upper, l7), upper};
}

LifeCurve MakeWeldCurve(double constant, double slope, double SU) {
    const double S0 = static_cast<float>(constant);
    const double k1 = -1 / slope, k2 = -1 / (slope + 2);
    // Life at which the first segment reaches SU; the curve is flat at SU for shorter lives. With
    // slope 3 and S0 eight times SU this is 512 cycles.
    const double nSU = GuardedPower(SU / S0, 1 / k1);
    const double s7 = GuardedPower(1e7, k1) * S0;
    const double intercept = s7 / GuardedPower(1e7, k2);
    const double s11 = GuardedPower(1e11, k2) * intercept;
    double upper = UpperDecade(S0);
    // The far point lies on the second segment at the end of the plotted
    // range, 1e10 cycles, so the line keeps its slope m + 2 up to the frame.
    const double s10 = GuardedPower(1e10, k2) * intercept;
    return {{Point(1e10, s10), Point(1e7, s7), Point(nSU, SU), Point(1, SU)},
            LowerDecade(upper, s11),
            upper};
}

bool MakeExceedance(const cls_histogram& cycles, Exceedance& out) {
    const int32_t R = cycles.Rows(), M = cycles.Cols();
    // Levels are numbered 1 to R + 1, so entry 0 stays unused.
    std::vector<double> P(R + 2, 0.0), V(R + 2, 0.0);
    double total = 0, top = 0, bottom = 0, step = 0;
    bool first = true;
    // Rows run downwards so that the first occupied cell has the largest range; its peak and
    // valley fix the level grid.
    for (int32_t i = R; i >= 1; --i)
        for (int32_t j = 1; j <= M; ++j) {
            double c = std::trunc(cycles.Get(i, j));
            if (c <= 0)
                continue;
            total += c;
            double peak = 0.5 * cycles.rangeValues[i] + cycles.meanValues[j];
            double valley = cycles.meanValues[j] - 0.5 * cycles.rangeValues[i];
            if (first) {
                top = peak;
                bottom = valley;
                step = (top - bottom) / R;
                first = false;
            }
            if (!(step > 0))
                continue;
            // Nearest level: bottom gives 1 and top gives R + 1. With bottom -100 and step 10, a
            // value of -64 gives level 5.
            auto level = [&](double value) {
                return static_cast<long>(std::nearbyint((value - bottom) / step)) + 1;
            };
            long p = level(peak), v = level(valley);
            // A smaller cycle with another mean can reach outside the grid. That end is left out
            // of the levels, but its count stays in total.
            if (p >= 1 && p <= R + 1)
                P[p] += c;
            if (v >= 1 && v <= R + 1)
                V[v] += c;
        }
    if (total == 0 || !(step > 0))
        return false;
    out.countLimit = NiceAxisTop(total).top;
    out.levelLimit = NiceAxisTop(std::max(std::fabs(top), std::fabs(bottom))).top;
    out.valleys.clear();
    out.peaks.clear();
    double sum = 0;
    for (int32_t k = 1; k <= R + 1; ++k) {
        sum += V[k];
        out.valleys.push_back(Point(sum, bottom + step * (k - 1)));
    }
    sum = 0;
    for (int32_t k = R + 1; k >= 1; --k) {
        sum += P[k];
        out.peaks.push_back(Point(sum, bottom + step * (k - 1)));
    }
    return true;
}

std::vector<CurvePoint> MakeLoop(const LoopEntry& loop, const cls_ssresponse& response) {
    const int32_t b = std::max(loop.bin, 0);
    auto at = [](const std::vector<float>& table, int32_t i) {
        return i < static_cast<int32_t>(table.size()) ? table[i] : 0.0f;
    };
    const double ea = at(response.binNotchStrain, b), sa = at(response.binNotchStress, b);
    const double me = loop.meanStrain, ms = loop.meanStress;
    // Starts at the lower tip. Each branch adds twice the notch amplitudes of bins 1 to b, so the
    // rising one ends at me + ea and the falling one returns to the start, closing the loop.
    std::vector<CurvePoint> points{Point(me - ea, ms - sa)};
    for (int32_t i = 1; i <= b; ++i)
        points.push_back(Point(me - ea + 2 * at(response.binNotchStrain, i),
                               ms - sa + 2 * at(response.binNotchStress, i)));
    for (int32_t i = 1; i <= b; ++i)
        points.push_back(Point(me + ea - 2 * at(response.binNotchStrain, i),
                               ms + sa - 2 * at(response.binNotchStress, i)));
    return points;
}

} // namespace fatigue
