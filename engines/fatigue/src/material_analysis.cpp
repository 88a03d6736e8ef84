/*
 * Draws one curve from a set of material constants, with no load history involved. RunMaterial
 * reads the constants and then gives WriteCurveFile a callback that picks the strain-life,
 * stress-strain or crack growth curve from analysisMode. A missing constant does not stop the
 * reading; the writer of the chosen curve lists the ones it lacks and refuses to draw.
 */
#include "analyses.h"
#include "number_format.h"
#include "result_writers.h"

namespace fatigue {

using namespace kelo;

bool cls_material::ReadMaterialParameters(KeloHandle object) {
    if (!ReadParameters(object))
        return false;
    materialObject = GetObjectValue(analysis, "Material");
    if (!materialObject)
        return true; // every constant stays missing
    material.name = GetStringValue(materialObject, "MaterialName");
    material.E = GetDoubleValue(materialObject, "E");
    FLC = GetDoubleValue(materialObject, "FLC");
    material.SFP = GetDoubleValue(materialObject, "SFP");
    material.B = GetDoubleValue(materialObject, "B");
    material.EFP = GetDoubleValue(materialObject, "EFP");
    material.C = GetDoubleValue(materialObject, "C");
    material.KP = GetDoubleValue(materialObject, "KP");
    material.NP = GetDoubleValue(materialObject, "NP");
    CGI = GetDoubleValue(materialObject, "CGI");
    CGE = GetDoubleValue(materialObject, "CGE");
    TSI = GetDoubleValue(materialObject, "TSI");
    return true;
}

bool cls_material::RunMaterial(KeloHandle object) {
    root = GetObjectValue(object, "KELO");
    ProgressStart(" ");
    if (!ReadMaterialParameters(object))
        return false;
    if (analysisMode < 1 || analysisMode > 3)
        return false;
    return WriteCurveFile([&] {
        if (analysisMode == 1) {
            // The line beyond the fatigue limit of a material plot is flat.
            material.fatigueLimitMode = 1;
            // A missing FLC is no error here: 1e6 stands in for it, and checkFlc is false because
            // the value passed is already settled.
            return WriteStrainLifeCurve(*this, material, IsUndefined(FLC) ? 1e6 : FLC, false,
                                        false);
        }
        if (analysisMode == 2)
            return WriteStressStrainCurve(*this, material, false);
        // Only mode 3 gets this far, since the range test above has turned away everything outside
        // 1 to 3.
        return WriteCrackGrowthCurve(false);
    });
}

bool cls_material::WriteCrackGrowthCurve(bool append) {
    ClearUndefinedList();
    NoteIfUndefined("E", material.E);
    NoteIfUndefined("CGE", CGE);
    NoteIfUndefined("CGI", CGI);
    NoteIfUndefined("TSI", TSI);
    if (!ShowUndefinedList())
        return false;
    return WriteGrowthRateChannel(*this, CGI, CGE, TSI, append);
}

} // namespace fatigue
