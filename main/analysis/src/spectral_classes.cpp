// The rows of the member table for the script classes of the frequency,
// rate-changing and rosette analyses, and their enums. Each enum lists its
// values in the order of the kernel property's Limits.
#include "automation/type_library.h"
#include "member_table.h"

namespace analysis {

using vb::VarType;

namespace {

// The short names keep the rows below readable. P marks a member that carries its value as it is:
// a number, a text or a flag of the type beside it.
constexpr Kind P = Kind::Plain;
// E marks a member that takes one of a fixed list of choices. In the rows below it always goes
// with L, since a script gives and reads a choice as a whole number, not as the kernel's text.
constexpr Kind E = Kind::Choice;
// With P, the type decides how a script's value is converted and what an unset member reads as: D
// gives 0.0, L gives 0 and B gives False in ScriptAnalysis::plainGet.
constexpr VarType D = VarType::Double;
constexpr VarType L = VarType::Long;
constexpr VarType B = VarType::Boolean;

// The window text names the class's own analysis ("Autopower" in AutoPower).
MemberSpec window(const char* help) {
    // Four classes share this row: AutoPower, Filter, FFT and FRF. Only the help differs, so a
    // change to the key or the kind here reaches all four at once. The callers pass string
    // literals, which last as long as the program; a pointer into a temporary string would not
    // outlive the building of the table.
    return {"Window", "Window", E, L, help};
}

// Used by both AutoPower and FRF, so the two RMS members show the same help; a change of wording
// here changes both.
const char* const kRmsHelp = "Sets/returns the RMS parameter which determines whether an root "
                             "mean square calculation is performed.";

} // namespace

// Gives the table of eight script classes: for each its two names, its help text and the rows of
// its members. A row holds two names, the kind, the type and the help, in that order, and the two
// names are the same in all rows but Filter's obj. IFFT has an empty list, as it adds no members
// here. Ranges such as the filter order's 1 to 40 stand only in the help text: a row has no field
// for limits, so a changed range has to be changed in the wording too.
const std::vector<ClassSpec>& spectralClassSpecs() {
    // Built on the first call and kept until the program ends, so a reference to it or to one of
    // its rows stays valid between calls. The language makes this first building happen once, even
    // when two threads call together.
    static const std::vector<ClassSpec> specs = {
        {"AutoPower",
         "AutoPower",
         "An AutoPower object provides properties and methods for creating autopower and power "
         "spectral density outputs from one or more Channel objects.",
         {window("Sets/returns the window type for this Autopower analysis. It is the type of time "
                 "domain window to be used to weight the time block of data before it is "
                 "transformed."),
          {"Blocksize", "Blocksize", P, L,
           "Sets/returns the blocksize for this Autopower analysis."},
          {"Overlap", "Overlap", P, L,
           "Sets/returns the percentage overlap for this AutoPower analysis."},
          {"Weighting", "Weighting", E, L,
           "Sets/returns the weighting type for this AutoPower analysis."},
          {"AverageType", "AverageType", E, L,
           "Sets/returns the average type for this AutoPower analysis."},
          {"dBRef", "dBRef", P, D, "Sets/returns the DB reference for this AutoPower analysis. "},
          {"SpectralUnits", "SpectralUnits", E, L,
           "Sets/returns the spectral units for this AutoPower analysis."},
          {"RMS", "RMS", P, B, kRmsHelp},
          {"IntDiff", "IntDiff", E, L,
           "Sets/returns the IntDiff option for this AutoPower analysis."}}},
        {"Filter",
         "Filter",
         "A Filter object provides properties and methods for creating time histories containing "
         "one or more digitally filtered Channel objects.",
         {{"obj", "", Kind::Self, VarType::Object, ""},
          {"FilterType", "FilterType", E, L,
           "Sets/returns the FilterType parameter which indicates the type of filtering to be "
           "performed.\r\n "},
          {"PassType", "PassType", E, L,
           "Sets/returns the PassType parameter which indicates the filter frequency range. "},
          window("Sets/returns the window type for this Filter analysis. It is the type of time "
                 "domain window to be used to weight the time block of data before it is "
                 "transformed."),
          {"Order", "Order", P, L,
           "Sets/returns the Order parameter which indicates the filter order.  Ranges available "
           "are 1 to 40 for Butterworth filters, 1 to 398 for FIR filters."},
          {"Cutoff1", "Cutoff1", P, D,
           "Sets/returns the Cutoff1 parameter.  Cutoffs are used to determine break "
           "frequencies.  Cuttoff1 can be used with all filter types."},
          {"Cutoff2", "Cutoff2", P, D,
           "Sets/returns the Cutoff2 parameter.  Cutoffs are used to determine break "
           "frequencies.  Cuttoff2 is only available when using either the Band Pass or Band "
           "Stop filters."},
          {"ZeroPhase", "ZeroPhase", P, B,
           "Sets/returns the ZeroPhase parameter which indicates if Forward and Backward "
           "filtering is to be performed."}}},
        {"FFT",
         "FFT",
         "An FFT object provides properties and methods for creating Fast Fourier Transforms from "
         "one or more time history Channel objects.",
         {window("Sets/returns the window type for this FFT analysis. It is the type of time "
                 "domain window to be used to weight the time block of data before it is "
                 "transformed.")}},
        {"IFFT",
         "IFFT",
         "An IFFT object provides properties and methods for creating time domain outputs from "
         "one or more frequency domain Channel objects. ",
         {}},
        {"FRF",
         "FRF",
         "An FRF object provides properties and methods for creating various frequency response "
         "outputs from one reference Channel object and one or more response Channel objects.",
         {window("Sets/returns the window type for this FRF analysis. It is the type of time "
                 "domain window to be used to weight the time block of data before it is "
                 "transformed."),
          {"Blocksize", "Blocksize", P, L, "Sets/returns the blocksize for this FRF analysis."},
          {"Overlap", "Overlap", P, L,
           "Sets/returns the percentage overlap for this FRF analysis."},
          {"Weighting", "Weighting", E, L,
           "Sets/returns the weighting type for this FRF analysis."},
          {"AverageType", "AverageType", E, L,
           "Sets/returns the average type for this FRF analysis."},
          {"dBRef", "dBRef", P, D, "Sets/returns the DB reference for this FRF analysis. "},
          {"SpectralUnits", "SpectralUnits", E, L,
           "Sets/returns the spectral units for this FRF analysis."},
          {"StoreFRF", "StoreFRF", P, B,
           "Sets/returns status of StoreFRF parameter indicating if an output channel containing "
           "Frequency Response data for this FRF analysis should be generated."},
          {"StoreAutoPwr", "StoreAutoPwr", P, B,
           "Sets/returns status of StoreAutoPwr parameter indicating if an output channel "
           "containing Auto Power data for this FRF analysis should be generated."},
          {"StoreXPwr", "StoreXPwr", P, B,
           "Sets/returns status of StoreXPwr parameter indicating if an output channel containing "
           "Cross Power data for this FRF analysis should be generated."},
          {"StoreCoherence", "StoreCoherence", P, B,
           "Sets/returns status of StoreCoherence parameter indicating if an output channel "
           "containing Coherence data for this FRF analysis should be generated."},
          {"StoreODSFRF", "StoreODSFRF", P, B,
           "Sets/returns status of StoreODSFRF parameter indicating if an output channel "
           "containing Operating Deflection Shape data for this FRF analysis should be "
           "generated."},
          {"RMS", "RMS", P, B, kRmsHelp}}},
        {"Resample",
         "Resample",
         "A Resample object provides properties and methods for creating time histories at "
         "arbitrarily chosen sample rate from one or more Channel objects.",
         {{"SampleRate", "SampleRate", P, D,
           "The sample rate to which the channel should be modified. "}}},
        {"Upsample",
         "Upsample",
         "An Upsample object provides properties and methods for creating time histories at user "
         "chosen integer multiple sample rates from one or more Channel objects.",
         {{"Mode", "Mode", E, L, "Sets/gets the operating mode of the Upsample object."},
          {"Factor", "Factor", P, L,
           "Sets/gets the integer factor by which all channels are upsampled."}}},
        {"Rosette",
         "Rosette",
         "A Rosette object provides properties and methods for creating time history outputs of "
         "varioius stress and strain components from strain Channel objects from rosette strain "
         "gages.",
         {{"RosetteType", "RosetteType", E, L,
           "Sets/gets the type of rosette strain gage which is to be analyzed."},
          {"ModulusUnits", "ModulusUnits", E, L,
           "Sets/gets the engineering units for modulus of elesticity."},
          {"Modulus", "Modulus", P, D,
           "Sets/gets the modulus of elasticity for use in stress calculations."},
          {"PoissonRatio", "PoissonRatio", P, D, "Sets/gets Poisson's Ratio."},
          {"BeginAngle", "BeginAngle", P, D,
           "Sets/gets a starting angle in degrees for stress and strain calculations."},
          {"EndAngle", "EndAngle", P, D,
           "Sets/gets an ending angle in degrees for stress and strain calculations."},
          {"AngleIncrement", "AngleIncrement", P, D,
           "Sets/gets an angle increment in degrees for stress and strain calculations."},
          {"OutputAxialStrain", "OutputAxialStrain", P, B,
           "Sets/gets whether to output axial strains."},
          {"OutputPrincipalStrain", "OutputPrincipalStrain", P, B,
           "Sets/gets whether to output principal strains."},
          {"OutputTensileStrain", "OutputTensileStrain", P, B,
           "Sets/gets whether to output tensile strains at angles specified by BeginAngle, "
           "EndAngle and AngleIncrement."},
          {"OutputShearStrain", "OutputShearStrain", P, B,
           "Sets/gets whether to output shear strains at angles specified by BeginAngle, "
           "EndAngle and AngleIncrement."},
          {"OutputAxialStress", "OutputAxialStress", P, B,
           "Sets/gets whether to output axial stresses."},
          {"OutputPrincipalStress", "OutputPrincipalStress", P, B,
           "Sets/gets whether to output principal stresses."},
          {"OutputTensileStress", "OutputTensileStress", P, B,
           "Sets/gets whether to output tensile stresses at angles specified by BeginAngle, "
           "EndAngle and AngleIncrement."},
          {"OutputShearStress", "OutputShearStress", P, B,
           "Sets/gets whether to output shear stresses at angles specified by BeginAngle, "
           "EndAngle and AngleIncrement."},
          {"OutputVonMisesStress", "OutputVonMisesStress", P, B,
           "Sets/gets whether to output VonMises equivalent stresses."}}},
    };
    // The caller reads the one shared table in place; being const, it cannot be altered for the
    // next caller.
    return specs;
}

// Adds the named numbers scripts use for the choice members. ScriptAnalysis::choiceLetOn turns a
// number v into entry v + 1 of the kernel's Limits, so these values must run from 0 without a gap,
// in the kernel's order. A value put in the middle shifts those after it and changes what scripts
// with bare numbers ask for. The bound is checked against the kernel's count, not against these
// lists. Reading a member that holds no choice gives -1, which none of these enums names.
void registerSpectralEnums(automation::TypeLibrary& library) {
    using automation::EnumInfo;
    // For example, wndHamming is 2 and so selects entry 3 of the Window list.
    library.add(
        EnumInfo{"tzWindowTypes",
                 {{"wndUniform", 0}, {"wndHanning", 1}, {"wndHamming", 2}, {"wndFlatTop", 3}}});
    // No weighting is 0 here, unlike the "none" of tzIntDiffTypes and tzRosetteTypes, which is 2
    // in both.
    library.add(
        EnumInfo{"tzWeightingTypes", {{"wgtNone", 0}, {"wgtA", 1}, {"wgtB", 2}, {"wgtC", 3}}});
    library.add(EnumInfo{"tzAverageTypes", {{"avgStable", 0}, {"avgPeakHold", 1}}});
    // The order matters as much as the names: spectralPSD, 2, selects entry 3, and swapping two
    // entries would give a script another unit without any error.
    library.add(EnumInfo{
        "tzSpectralUnitsTypes",
        {{"spectralLinear", 0}, {"spectralPower", 1}, {"spectralPSD", 2}, {"spectralESD", 3}}});
    // The scale runs from differentiating twice to integrating twice, with "none" in the middle. A
    // script that wants neither must write 2: a 0 asks for two differentiations.
    library.add(EnumInfo{"tzIntDiffTypes",
                         {{"intdiffDiffTwice", 0},
                          {"intdiffDiffOnce", 1},
                          {"intdiffNone", 2},
                          {"intdiffIntOnce", 3},
                          {"intdiffIntTwice", 4}}});
    // These numbers overlap with those of tzPassTypes, which has the same prefix. Only the
    // property written to tells them apart: 1 is fltFIR for FilterType and fltHighPass for
    // PassType.
    library.add(EnumInfo{"tzFilterTypes", {{"fltButterworth", 0}, {"fltFIR", 1}}});
    // By the help of Cutoff2, the last two, 2 and 3, are the ones that use a second cutoff; the
    // first two need only Cutoff1.
    library.add(
        EnumInfo{"tzPassTypes",
                 {{"fltLowPass", 0}, {"fltHighPass", 1}, {"fltBandPass", 2}, {"fltBandStop", 3}}});
    library.add(EnumInfo{"tzUpsampleModes", {{"upsFactor", 0}, {"upsLeastCommonMultiple", 1}}});
    // The "none" comes last, so 0 means a rectangular gage and not the lack of a type.
    library.add(EnumInfo{"tzRosetteTypes",
                         {{"rosetteRectangular", 0}, {"rosetteDelta", 1}, {"rosetteNone", 2}}});
    library.add(EnumInfo{"tzModulusUnitsTypes", {{"rosetteMpa", 0}, {"rosetteKsi", 1}}});
}

} // namespace analysis
