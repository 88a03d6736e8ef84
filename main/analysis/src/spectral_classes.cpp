// The rows of the member table for the script classes of the frequency,
// rate-changing and rosette analyses, and their enums. Each enum lists its
// values in the order of the kernel property's Limits.
#include <initializer_list>

#include "automation/type_library.h"
#include "member_table.h"

namespace analysis {

using vb::VarType;

namespace {

constexpr Kind P = Kind::Plain;
constexpr Kind E = Kind::Choice;
constexpr VarType D = VarType::Double;
constexpr VarType L = VarType::Long;
constexpr VarType B = VarType::Boolean;

const MemberSpec kWindow{"Window", "Window", E, L};
const MemberSpec kRms{"RMS", "RMS", P, B};

// The block-spectrum settings AutoPower and FRF begin with, then their own.
std::vector<MemberSpec> blockSpectrumMembers(std::initializer_list<MemberSpec> own) {
    std::vector<MemberSpec> members = {kWindow,
                                       {"Blocksize", "Blocksize", P, L},
                                       {"Overlap", "Overlap", P, L},
                                       {"Weighting", "Weighting", E, L},
                                       {"AverageType", "AverageType", E, L},
                                       {"dBRef", "dBRef", P, D},
                                       {"SpectralUnits", "SpectralUnits", E, L}};
    members.insert(members.end(), own);
    return members;
}

} // namespace

const std::vector<ClassSpec>& spectralClassSpecs() {
    static const std::vector<ClassSpec> specs = {
        {"AutoPower", "AutoPower",
         "An AutoPower object provides properties and methods for creating autopower and power "
         "spectral density outputs from one or more Channel objects.",
         blockSpectrumMembers({kRms, {"IntDiff", "IntDiff", E, L}})},
        {"Filter",
         "Filter",
         "A Filter object provides properties and methods for creating time histories containing "
         "one or more digitally filtered Channel objects.",
         {{"obj", "", Kind::Self, VarType::Object},
          {"FilterType", "FilterType", E, L},
          {"PassType", "PassType", E, L},
          kWindow,
          {"Order", "Order", P, L},
          {"Cutoff1", "Cutoff1", P, D},
          {"Cutoff2", "Cutoff2", P, D},
          {"ZeroPhase", "ZeroPhase", P, B}}},
        {"FFT",
         "FFT",
         "An FFT object provides properties and methods for creating Fast Fourier Transforms from "
         "one or more time history Channel objects.",
         {kWindow}},
        {"IFFT",
         "IFFT",
         "An IFFT object provides properties and methods for creating time domain outputs from "
         "one or more frequency domain Channel objects. ",
         {}},
        {"FRF", "FRF",
         "An FRF object provides properties and methods for creating various frequency response "
         "outputs from one reference Channel object and one or more response Channel objects.",
         blockSpectrumMembers({{"StoreFRF", "StoreFRF", P, B},
                               {"StoreAutoPwr", "StoreAutoPwr", P, B},
                               {"StoreXPwr", "StoreXPwr", P, B},
                               {"StoreCoherence", "StoreCoherence", P, B},
                               {"StoreODSFRF", "StoreODSFRF", P, B},
                               kRms})},
        {"Resample",
         "Resample",
         "A Resample object provides properties and methods for creating time histories at "
         "arbitrarily chosen sample rate from one or more Channel objects.",
         {{"SampleRate", "SampleRate", P, D}}},
        {"Upsample",
         "Upsample",
         "An Upsample object provides properties and methods for creating time histories at user "
         "chosen integer multiple sample rates from one or more Channel objects.",
         {{"Mode", "Mode", E, L}, {"Factor", "Factor", P, L}}},
        {"Rosette",
         "Rosette",
         "A Rosette object provides properties and methods for creating time history outputs of "
         "varioius stress and strain components from strain Channel objects from rosette strain "
         "gages.",
         {{"RosetteType", "RosetteType", E, L},
          {"ModulusUnits", "ModulusUnits", E, L},
          {"Modulus", "Modulus", P, D},
          {"PoissonRatio", "PoissonRatio", P, D},
          {"BeginAngle", "BeginAngle", P, D},
          {"EndAngle", "EndAngle", P, D},
          {"AngleIncrement", "AngleIncrement", P, D},
          {"OutputAxialStrain", "OutputAxialStrain", P, B},
          {"OutputPrincipalStrain", "OutputPrincipalStrain", P, B},
          {"OutputTensileStrain", "OutputTensileStrain", P, B},
          {"OutputShearStrain", "OutputShearStrain", P, B},
          {"OutputAxialStress", "OutputAxialStress", P, B},
          {"OutputPrincipalStress", "OutputPrincipalStress", P, B},
          {"OutputTensileStress", "OutputTensileStress", P, B},
          {"OutputShearStress", "OutputShearStress", P, B},
          {"OutputVonMisesStress", "OutputVonMisesStress", P, B}}},
    };
    return specs;
}

void registerSpectralEnums(automation::TypeLibrary& library) {
    using automation::EnumInfo;
    library.add(
        EnumInfo{"tzWindowTypes",
                 {{"wndUniform", 0}, {"wndHanning", 1}, {"wndHamming", 2}, {"wndFlatTop", 3}}});
    library.add(
        EnumInfo{"tzWeightingTypes", {{"wgtNone", 0}, {"wgtA", 1}, {"wgtB", 2}, {"wgtC", 3}}});
    library.add(EnumInfo{"tzAverageTypes", {{"avgStable", 0}, {"avgPeakHold", 1}}});
    library.add(EnumInfo{
        "tzSpectralUnitsTypes",
        {{"spectralLinear", 0}, {"spectralPower", 1}, {"spectralPSD", 2}, {"spectralESD", 3}}});
    library.add(EnumInfo{"tzIntDiffTypes",
                         {{"intdiffDiffTwice", 0},
                          {"intdiffDiffOnce", 1},
                          {"intdiffNone", 2},
                          {"intdiffIntOnce", 3},
                          {"intdiffIntTwice", 4}}});
    library.add(EnumInfo{"tzFilterTypes", {{"fltButterworth", 0}, {"fltFIR", 1}}});
    library.add(
        EnumInfo{"tzPassTypes",
                 {{"fltLowPass", 0}, {"fltHighPass", 1}, {"fltBandPass", 2}, {"fltBandStop", 3}}});
    library.add(EnumInfo{"tzUpsampleModes", {{"upsFactor", 0}, {"upsLeastCommonMultiple", 1}}});
    library.add(EnumInfo{"tzRosetteTypes",
                         {{"rosetteRectangular", 0}, {"rosetteDelta", 1}, {"rosetteNone", 2}}});
    library.add(EnumInfo{"tzModulusUnitsTypes", {{"rosetteMpa", 0}, {"rosetteKsi", 1}}});
}

} // namespace analysis
