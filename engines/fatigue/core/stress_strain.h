// Cyclic stress-strain curve (Ramberg-Osgood: strain = stress/E +
// (stress/K')^(1/n')) and the notch rules (Neuber, Glinka, an experimental
// notch curve, elastic), and the notch response of one analysis with the
// material memory of the rainflow stack.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fatigue {

class cls_stressstrain {
  public:
    enum Rule : int32_t {
        Neuber = 1,
        NeuberElasticNominal = 2,
        Glinka = 3,
        GlinkaElasticNominal = 4,
        Experimental = 5,
        Elastic = 6,
        StrainOnly = 7
    };

    void MultiaxialProperties();
    float Stress(float nominalStrain) const;
    float Strain(float nominalStress) const;
    float NotchStress(float nominalStrain, float nominalStress) const;
    float NotchStrain(float notchStress) const;
    float ExpNotchStrain(float nominalStrain) const;
    bool ReadNCHFile(const std::string& notchName);
    bool NotchCurveOK() const;
    void FindMaxStrains(double minimum, double maximum);

    int32_t rule = 0;
    double E = 0, nu = 0, NP = 0, KP = 0, KF = 1;
    double notchStrainRatio = 0, nominalStrainRatio = 0;
    double Knotch = 0, Knominal = 0, nNotch = 0, Enotch = 0, Enominal = 0;
    double alphaNotch = 0, alphaNominal = 0;
    bool microstrain = false;
    std::string notchFile;
    double maximumInput = 0, minimumInput = 0;
    // The experimental notch curve: nominal strain (x) to notch strain (y).
    std::vector<float> curveNominal;
    std::vector<float> curveNotch;

    // Reads a notch curve by name into x and y; set by the engine, which
    // finds the file in the user's data folder.
    std::function<bool(const std::string&, std::vector<float>&, std::vector<float>&)>
        notchCurveReader;

    static constexpr int kNewtonLimit = 100;
};

class cls_ssresponse : public cls_stressstrain {
  public:
    bool Initialize(double minimum, double maximum);
    void CreateStressStrainArrays(int32_t bins);
    void GetStressStrainState(int32_t state, int32_t bin, int32_t position);
    float InchPerInch(float value) const { return microstrain ? value * 1e-6f : value; }

    float nominalStrainMinimum = 0, nominalStrainMaximum = 0;
    float nominalStressAtMinimum = 0, nominalStressAtMaximum = 0;
    float nominalStrainAmplitude = 0, nominalStressAmplitude = 0;
    float notchStrainMinimum = 0, notchStrainMaximum = 0;
    float notchStressMinimum = 0, notchStressMaximum = 0;
    float notchStrainAmplitude = 0, notchStressAmplitude = 0;
    float loopLowStrain = 0, loopHighStrain = 0, loopLowStress = 0, loopHighStress = 0;
    float loopStrainAmplitude = 0, loopStressAmplitude = 0, loopMeanStress = 0, loopMeanStrain = 0;
    float currentStress = 0;
    // Per range bin 0..bins: nominal and notch amplitudes.
    std::vector<float> binNominalStrain, binNominalStress, binNotchStrain, binNotchStress;
    // Notch strain and stress at each rainflow stack position (grown on demand).
    std::vector<float> stateStrain, stateStress;
    int32_t binCount = 0;
    bool maximumDominates = false;
    float strainScale = 1.0f;

  private:
    void EnsureState(int32_t position);
};

} // namespace fatigue
