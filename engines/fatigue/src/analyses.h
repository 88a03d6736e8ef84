// The six analyses of the engine, one per export.
#pragma once

#include "crack_growth.h"
#include "fatigue_analysis.h"
#include "strain_life_pass.h"
#include "stress_strain.h"

#include <memory>
#include <string>

namespace fatigue {

// Material constants of the strain-life method, shared by the strain-life
// analysis and the material curves.
struct StrainLifeMaterial {
    std::string name;
    double E = 1e50, KP = 1e50, NP = 1e50, SFP = 1e50, B = 1e50, EFP = 1e50, C = 1e50;
    double secondSlope = 0; // no parameter supplies it
    int32_t fatigueLimitMode = 1;
};

// Curve writers of the material's strain-life and cyclic stress-strain curves;
// checkFlc: the fatigue-limit cycles are required (the strain-life analysis).
bool WriteStrainLifeCurve(cls_fatigue& analysis, const StrainLifeMaterial& material, double flc,
                          bool checkFlc, bool append);
bool WriteStressStrainCurve(cls_fatigue& analysis, const StrainLifeMaterial& material, bool append);

class cls_strainlife : public cls_fatigue {
  public:
    cls_strainlife() : cls_fatigue("StrainLife") {}
    // Reports success as a bool, which RunExport turns into 1 or 0 for the exported entry.
    bool RunStrainLife(KeloHandle analysisObject);

  private:
    bool ReadStrainLifeParameters(KeloHandle analysisObject);
    bool BuildStrainLifeReport();
    bool WriteStrainLifeResults(const std::string& output);
    bool WriteLoops();
    void SetStrainLifeKeywords(KeloHandle channel);

    // Owned here and freed with the analysis, which RunExport destroys before it unbinds the API.
    std::unique_ptr<cls_ssresponse> response;
    std::unique_ptr<StrainLifePass> pass;
    int32_t notchRule = 0, meanMode = 0;
    // The same struct as in cls_material, so the free curve writers above accept the constants of
    // either analysis.
    StrainLifeMaterial material;
    double TFP = 1e50, B0 = 1e50, GFP = 1e50, C0 = 1e50, G = 1e50, SU = 1e50, SY = 1e50, NU = 1e50;
    std::string notchFile;
    bool outputLoops = false;
    float secondBlocks = 0;
    bool matrixInput = false;
};

class cls_stresslife : public cls_fatigue {
  public:
    cls_stresslife() : cls_fatigue("StressLife") {}
    // Returns a number rather than a bool; the export only tests it against 0.
    int32_t RunStressLife(KeloHandle analysisObject);

  private:
    bool ReadStressLifeParameters(KeloHandle analysisObject);
    bool BuildStressLifeReport();
    bool WriteStressLifeResults(const std::string& output);
    bool WriteStressLifeCurve(const std::string& output, bool append);

    std::unique_ptr<cls_ssresponse> response;
    int32_t MeanMode = 0, FatLimitMode = 0, StressUnits = 0;
    double SLI = 1e50, SLS = 1e50, SLS2 = 1e50, E = 1e50, SU = 1e50;
    std::string MaterialName;
    float emax = 0, emin = 0;
};

// Holds no cls_ssresponse and declares no parameter reader of its own, unlike the strain, stress,
// weld and crack analyses.
class cls_loadlife : public cls_fatigue {
  public:
    cls_loadlife() : cls_fatigue("LoadLife") {}
    int32_t RunLoadLife(KeloHandle analysisObject);

  private:
    bool BuildLoadLifeReport();
    bool WriteLoadLifeResults(const std::string& output);
    bool WriteLoadLifeCurve(const std::string& output, bool append);

    double LLI = 1e50, LLS = 1e50;
    std::string ComponentName;
};

class cls_weldlife : public cls_fatigue {
  public:
    cls_weldlife() : cls_fatigue("WeldLife") {}
    int32_t RunWeldLife(KeloHandle analysisObject);

  private:
    bool ReadWeldLifeParameters(KeloHandle analysisObject);
    bool BuildWeldLifeReport();
    bool WriteWeldLifeResults(const std::string& output);
    bool WriteWeldLifeCurve(const std::string& output, bool append);

    std::unique_ptr<cls_ssresponse> response;
    double designBlocks = 0;
    double BS5400Constant = 1e50, BS5400Slope = 1e50, BS5400Delta = 1e50, STDEV = 1e50;
    double E = 1e50, SU = 1e50;
    int32_t StressUnits = 0;
    std::string WeldName;
    float emax = 0, emin = 0;
};

class cls_crackgrowth : public cls_fatigue {
  public:
    cls_crackgrowth() : cls_fatigue("CrackGrowth") {}
    // Returns 1 for a finished analysis, for a written curve, and also for an initial crack the
    // model refuses, since the refusal is reported as a result.
    int32_t RunCrackGrowth(KeloHandle analysisObject);

  private:
    bool ReadCrackGrowthParameters(KeloHandle analysisObject);
    // False means either that the geometry needs no table or that loading failed; RunCrackGrowth
    // tells the two apart by checking the geometry again.
    bool LoadGeometryTable(const std::string& name);
    bool BuildCrackGrowthReport();
    bool WriteCrackGrowthResults(const std::string& output);
    // append is false when the curve is the whole output and true when it follows the results in
    // the same output.
    bool WriteGrowthRateCurve(const std::string& output, bool append);

    std::unique_ptr<cls_ssresponse> response;
    // Holds the inputs and the computed life together, so the parameter read, the growth models
    // and the report all work on one object.
    CrackGrowth crack;
    // geometrySize is the number of entries in the GEOM list. GEOM counts from 1, so with 12
    // entries GEOM 12 is the user-file entry.
    int32_t geometrySize = 0, StressUnits = 0;
    std::string MaterialName, StressIntensityFile;
    bool tableLoaded = false;
};

// Declares a parameter reader and a crack growth curve writer but no report or results writer,
// unlike the life analyses above.
class cls_material : public cls_fatigue {
  public:
    cls_material() : cls_fatigue("Material") {}
    bool RunMaterial(KeloHandle analysisObject);

  private:
    bool ReadMaterialParameters(KeloHandle analysisObject);
    bool WriteCrackGrowthCurve(bool append);

    KeloHandle materialObject = 0;
    StrainLifeMaterial material;
    double CGI = 1e50, CGE = 1e50, TSI = 1e50;
};

} // namespace fatigue
