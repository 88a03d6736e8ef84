// Life of one cycle by the strain-life relation (Morrow, plain strain, SWT,
// shear strain, Fatemi-Socie) and by the stress-life, load-life and BS 5400
// weld curves. Lives are cycles as 4-byte floats; -1 means no damage.
#pragma once

#include <cstdint>
#include <string>

namespace fatigue {

class cls_strnlife {
  public:
    // Morrow (and plain strain with both stresses 0): 0 when the cycle is
    // fatigue-relevant, -1 below the fatigue limit, -2 beyond the model's range.
    int32_t Initialize(double amplitude, double sigmaMin, double sigmaMax);
    float CyclesToFailure(double amplitude, double sigmaMin, double sigmaMax);
    float ShearCyclesToFailure(double gamma);

    std::string statusText;
    double SFP = 100.0; // fatigue strength coefficient
    double B = -0.1;    // fatigue strength exponent
    double EFP = 1.0;   // fatigue ductility coefficient
    double C = -0.5;    // fatigue ductility exponent
    double E = 30000.0;
    double TFP = 1e50, B0 = 1e50, GFP = 1e50, C0 = 1e50;
    double G = 1e50;
    double NU = 1e50;
    double fatigueLimitValue = 0;
    double Nfl = 1e10;
    // Second segment of the stress-life curve below the fatigue limit.
    double limitStress = 0, A2 = 0, b2s = 0;
    int32_t fatigueLimitMode = 1;
    double b2 = 0; // slope below the fatigue limit in mode 3

    // Caps the Newton solutions; they converge in a few steps for any sound
    // material, and a cap keeps a pathological one from hanging the run.
    static constexpr int kNewtonLimit = 200;

  protected:
    // Slope below the fatigue limit for modes 2 to 4 (0 when the mode has none).
    double SlopeBelowLimit(double slope) const;
    float SolveReversals(double strain, double A, double b, double Bcoef, double c) const;
};

class cls_damage : public cls_strnlife {
  public:
    enum Model : int16_t {
        Morrow = 1,
        SWT = 2,
        EPSILON = 3,
        GAMMA = 4,
        FATEMI = 5,
        Goodman = 6,
        Gerber = 7,
        NoMeanStress = 8,
        LoadLife = 9,
        BS5400 = 10
    };

    int32_t Initialize(double amplitude, double sigmaMin, double sigmaMax);
    float CyclesToFailure(double amplitude, double sigmaMin, double sigmaMax);

    int32_t Morrow_Initialize(double e, double smin, double smax);
    float Morrow_CyclesToFailure(double e, double smin, double smax);
    int32_t EPSILON_Initialize(double e, double smin, double smax);
    float EPSilon_CyclesToFailure(double e, double smin, double smax);
    int32_t SWT_Initialize(double e, double smin, double smax);
    float SWT_CyclesToFailure(double e, double smin, double smax);
    int32_t GAMMA_Initialize(double e, double smin, double smax);
    float GAMMA_CyclesToFailure(double e, double smin, double smax);
    int32_t FATEMI_Initialize(double e, double smin, double smax);
    float FATEMI_CyclesToFailure(double e, double smin, double smax);

    double func1(double sigma, double strain) const;
    double FindStress(double strain) const;
    double func2(double y, double P) const;
    void MultiaxialProperties();

    int32_t StressLife_Initialize(double amplitude, double mean);
    float StressLife_CyclesToFailure(double amplitude, double mean);
    int32_t LoadLife_Initialize(double amplitude);
    float LoadLife_CyclesToFailure(double amplitude);
    int32_t BS5400_Initialize(double range);
    float BS5400_CyclesToFailure(double range);
    float BS5400_CyclesToFailureSD(double range);

    int16_t model = Morrow;
    double KP = 1e50, NP = 1e50; // cyclic strength coefficient and exponent
    double KF = 1.0, SLI = 0, SLS = 0, SLS2 = 0, SU = 0, notchedSlope = 0;
    double LLI = 0, LLS = 0;
    double S1 = 0, m = 0, Delta = 0, d = 0, K = 0, Kd = 0, S7 = 0, S7d = 0;
    double lambda1 = 0, lambda2 = 0, stressRatio = 0;

  private:
    void FillShearConstants();
    int32_t ShearChecks(double e, double limitValue);
    double EquivalentAmplitude(double amplitude, double mean) const;
    float WeldLife(double range, double lifeConstant, double s7) const;
};

} // namespace fatigue
