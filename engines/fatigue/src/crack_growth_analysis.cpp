/*
 * Runs a crack growth analysis from its parameters to a report and a result channel. The input
 * extremes become stresses through an elastic response and go into the shared crack object, which
 * holds the parameters and also computes the growth. Variable amplitude (mode 1) writes a result
 * channel besides the report, constant amplitude (mode 2) only reports, and the curve modes stop
 * once the growth rate curve is written. The report has to be built before PublishResults, which
 * sends the text collected in the global report tables.
 */
#include "analyses.h"
#include "cycle_counting.h"
#include "number_format.h"
#include "result_writers.h"

namespace fatigue {

using namespace kelo;

bool cls_crackgrowth::ReadCrackGrowthParameters(KeloHandle object) {
    // Has to come first: it sets the analysis handle and the analysisMode that the lines below
    // use.
    if (!ReadParameters(object))
        return false;
    crack.GEOM = GetLimitIndex(analysis, "GEOM");
    // The user-file entry is the last of the geometry list.
    int32_t count = 0;
    // If the size query fails, geometrySize is 0 and matches no positive GEOM; kUserGeometry is
    // still tested on its own.
    geometrySize = api.ObjectGetSize(analysis, "GEOM", "Limits", -1, &count) > 0 ? count : 0;
    // GEOM counts from 1 and the list index from 0, so GEOM 3 looks up index 2.
    crack.GEOM_CODE = GetLimitsLongValue(analysis, "GEOM_CODE", crack.GEOM - 1);
    StressIntensityFile = GetStringValue(analysis, "StressIntensityFile");
    crack.Closure = GetLimitIndex(analysis, "Closure");
    StressUnits = GetLimitIndex(analysis, "StressUnits");
    MaterialName = GetStringValue(analysis, "MaterialName");
    crack.E = GetDoubleValue(analysis, "E");
    crack.SY = GetDoubleValue(analysis, "SY");
    crack.SU = GetDoubleValue(analysis, "SU");
    crack.CGI = GetDoubleValue(analysis, "CGI");
    crack.CGE = GetDoubleValue(analysis, "CGE");
    crack.TSI = GetDoubleValue(analysis, "TSI");
    crack.CSI = GetDoubleValue(analysis, "CSI");
    crack.RRATIO = GetDoubleValue(analysis, "RRATIO");
    crack.AI = GetDoubleValue(analysis, "AI");
    crack.AF = GetDoubleValue(analysis, "AF");
    crack.Percent = static_cast<float>(GetDoubleValue(analysis, "Percent"));
    crack.Width = static_cast<float>(GetDoubleValue(analysis, "Width"));
    crack.Depth = static_cast<float>(GetDoubleValue(analysis, "Depth"));
    crack.Radius = static_cast<float>(GetDoubleValue(analysis, "Radius"));
    crack.RodDiameter = static_cast<float>(GetDoubleValue(analysis, "RodDiameter"));
    // For a rod the diameter replaces the Width read above, so this must follow both reads and the
    // one of GEOM_CODE.
    if (crack.GEOM_CODE & IsRod)
        crack.Width = crack.RodDiameter;
    // Only an AF of exactly 0 asks for this; an undefined AF is reported later by RunCrackGrowth.
    crack.finalSizeFromToughness = crack.AF == 0;
    crack.analysisMode = analysisMode;
    // The outcome is stored rather than returned, because a closed-form geometry or a curve-only
    // run does not need the table.
    tableLoaded = LoadGeometryTable(StressIntensityFile);
    return true;
}

// Picks the table file by geometry and loads it into crack.table. The old table is replaced only
// after the new one has been read and passed the size limit, so every false return leaves it as it
// was.
bool cls_crackgrowth::LoadGeometryTable(const std::string& name) {
    const std::string folder = KeloInstallDirText() + "/UtilityFiles";
    std::string path;
    // Tested before the tabulated case, so the last list entry reads the file the user named even
    // if its code also marks it as tabulated.
    if (crack.GEOM == geometrySize || crack.GEOM == kUserGeometry) {
        if (name.empty())
            return false;
        path = folder + "/" + name + ".FAB";
    } else if (crack.GEOM_CODE >= Tabulated || GeometryIsTabulated(crack.GEOM)) {
        // Built-in tables are found by number: GEOM 7 reads CASE_7.FAB.
        path = folder + "/CASE_" + std::to_string(crack.GEOM) + ".FAB";
    } else {
        return false;
    }
    std::vector<float> x, y;
    if (!ReadPointTable(path, x, y) || x.empty())
        return false;
    if (x.size() > kGeometryTableLimit) {
        ShowMessage("Table of geometry factors " + path + " has " + std::to_string(x.size()) +
                        " points (at most " + std::to_string(kGeometryTableLimit) + ")",
                    "ERROR");
        return false;
    }
    crack.table.clear();
    for (size_t k = 0; k < x.size(); ++k)
        crack.table.push_back({x[k], y[k]});
    return true;
}

int32_t cls_crackgrowth::RunCrackGrowth(KeloHandle object) {
    root = GetObjectValue(object, "KELO");
    if (!ReadCrackGrowthParameters(object))
        return 0;
    ProgressStart(" ");
    int32_t result = 0;
    // False covers two cases, and result tells them apart: 0 for input that could not be prepared
    // or a curve that failed, 1 for a curve that was written.
    if (!TakeInputByMode([&] { return WriteGrowthRateCurve(outputFile, false); }, result))
        return result;
    // Checked only after the curve modes have left, since the curve alone needs no crack sizes or
    // CSI and makes its own shorter check.
    ClearUndefinedList();
    NoteIfUndefined("E", crack.E);
    NoteIfUndefined("CGI", crack.CGI);
    NoteIfUndefined("CGE", crack.CGE);
    NoteIfUndefined("TSI", crack.TSI);
    NoteIfUndefined("CSI", crack.CSI);
    NoteIfUndefined("AI", crack.AI);
    NoteIfUndefined("AF", crack.AF);
    if (!ShowUndefinedList())
        return 0;
    // Repeats the choice made in LoadGeometryTable. The two conditions must stay in step, or a
    // missing table would go unnoticed or a closed-form geometry would be refused.
    const bool needsTable = crack.GEOM == kUserGeometry || crack.GEOM == geometrySize ||
                            crack.GEOM_CODE >= Tabulated || GeometryIsTabulated(crack.GEOM);
    if (needsTable && !tableLoaded) {
        ShowMessage("No table of geometry factors for geometry " + std::to_string(crack.GEOM) +
                        " (" + GetStringValue(analysis, "GEOM") + ")",
                    "ERROR");
        return 0;
    }

    // Works from inputMinimum and inputMaximum, which TakeInputByMode has set from the data or
    // from the parameters.
    response = ElasticResponse(crack.E);
    crack.maximumStress = response->nominalStressAtMaximum;
    crack.minimumStress = response->nominalStressAtMinimum;
    crack.EffectiveStressRange();
    // The refusal of an initial crack is shown on the life line, as the
    // models' limits are.
    damageModel = std::make_unique<cls_damage>();
    int32_t rc = crack.CheckInitialCrack();
    // This model object only carries the message to WriteLifeLines; an empty message adds nothing
    // to the life line.
    damageModel->statusText = crack.rejectionMessage;
    // The nonzero code itself becomes the life, and the run still ends with 1 so that the reason
    // reaches the user.
    if (rc != 0) {
        blocks = static_cast<float>(rc);
        BuildCrackGrowthReport();
        PublishResults();
        return 1;
    }
    if (analysisMode == 1) {
        if (!CountUnlessMatrix())
            return 0;
        // InchPerInch(1.0f) yields the unit factor itself: 1e-6 for microstrain input, otherwise
        // 1.
        crack.VariableAmplitudeGrowth(cycleHistogram, damageHistogram, response->InchPerInch(1.0f));
        blocks = crack.blocks;
        // FinishResults writes a histogram only when its flag is set, so both are set before the
        // results are written.
        cycleHistogramValid = damageHistogramValid = true;
        BuildCrackGrowthReport();
        // A failure here returns before the life and the report text are set on the analysis
        // object.
        if (!WriteCrackGrowthResults(outputFile))
            return 0;
        SetDoubleValue(analysis, "BlocksToFailure", -1, blocks);
        PublishResults();
        return 1;
    }
    if (analysisMode == 2) {
        crack.ConstantAmplitudeGrowth();
        blocks = crack.blocks;
        SetDoubleValue(analysis, "BlocksToFailure", -1, blocks);
        BuildCrackGrowthReport();
        PublishResults();
        return 1;
    }
    // Any mode other than 1 or 2 that gets this far ends as a failure, with no report published.
    return 0;
}

bool cls_crackgrowth::BuildCrackGrowthReport() {
    StartTable("MATERIAL PROPERTIES");
    reports.AddTableRow("Material Name", MaterialName);
    reports.AddTableRow("Elastic Modulus", FormatNumber(10, 0, crack.E));
    reports.AddTableRow("Ultimate Strength", FormatNumber(10, 0, crack.SU));
    reports.AddTableRow("Yield Strength", FormatNumber(10, 0, crack.SY));
    reports.AddTableRow("Paris Law Intercept", FormatNumber(10, -1, crack.CGI));
    reports.AddTableRow("Paris Law Exponent", FormatNumber(10, 3, crack.CGE));
    reports.AddTableRow("Threshold Stress Intensity", FormatNumber(10, 3, crack.TSI));
    reports.AddTableRow("Critical Stress Intensity", FormatNumber(10, 3, crack.CSI));
    reports.AddTableRow("Matl. Property Ratio", FormatNumber(10, 3, crack.RRATIO));
    StartResultsTable("CRACK GROWTH ESTIMATE");
    WriteLifeLines("", blocks);
    WriteInputInformation(*this);
    reports.AddTableLine("CRACK GROWTH PARAMETERS");
    reports.AddTableRow("Initial Crack Size", FormatNumber(10, 5, crack.AI));
    reports.AddTableRow("Final Crack Size", FormatNumber(10, 5, crack.AF));
    // GEOM_CODE is tested bit by bit, so one geometry can print several of these dimension rows.
    if (crack.GEOM_CODE & HasPlateWidth)
        reports.AddTableRow("Plate Width", FormatNumber(10, 5, crack.Width));
    if (crack.GEOM_CODE & IsRod)
        reports.AddTableRow("Rod Diameter", FormatNumber(10, 5, crack.RodDiameter));
    if (crack.GEOM_CODE & HasNotchDepth)
        reports.AddTableRow("Notch Depth", FormatNumber(10, 5, crack.Depth));
    if (crack.GEOM_CODE & HasNotchRadius)
        reports.AddTableRow("Notch Radius", FormatNumber(10, 5, crack.Radius));
    reports.AddTableRow("Geometry", GetStringValue(analysis, "GEOM"));
    reports.AddTableRow("Closure Model", GetStringValue(analysis, "Closure"));
    EndResultsTable();
    return true;
}

bool cls_crackgrowth::WriteCrackGrowthResults(const std::string& output) {
    KeloHandle channel = 0;
    if (!OpenResultChannel(output, channel))
        return false;
    auto key = [&](const char* name, const std::string& text) {
        SetChannelKeyword(channel, name, text);
    };
    SetInputKeywords(channel, "CrackGrowth");
    key("LE_MATDESC", MaterialName);
    key("LE_E", FormatNumber(10, 0, crack.E));
    key("LE_SU", FormatNumber(10, 1, crack.SU));
    key("LE_SY", FormatNumber(10, 1, crack.SY));
    key("LE_CGI", FormatNumber(10, -1, crack.CGI));
    key("LE_CGE", FormatNumber(10, 3, crack.CGE));
    key("LE_TSI", FormatNumber(10, 1, crack.TSI));
    key("LE_CSI", FormatNumber(10, 1, crack.CSI));
    key("LE_RRATIO", FormatNumber(10, 3, crack.RRATIO));
    key("LE_GEOM", GetStringValue(analysis, "GEOM"));
    key("LE_CLOSUREMODEL", GetStringValue(analysis, "Closure"));
    key("LE_AI", FormatNumber(10, 3, crack.AI));
    key("LE_AF", FormatNumber(10, 3, crack.AF));
    key("LE_STRESSUNITS", "");
    // Any other StressUnits value leaves the LE_DISTUNITS keyword unset.
    if (StressUnits == 1)
        key("LE_DISTUNITS", "m.");
    else if (StressUnits == 2)
        key("LE_DISTUNITS", "in.");
    key("LE_SCALE", FormatNumber(10, 3, SCALE));
    key("LE_BLOCKS_TO_FAILURE", LifeText(blocks));
    key("LE_HOURS_TO_FAILURE", HoursText(blocks));
    // The curve goes behind the results in the same output, hence append is true; FinishResults
    // calls it only if material output was asked for.
    return FinishResults(channel, output, [&] { return WriteGrowthRateCurve(output, true); });
}

// The output name is not used, because both callers have already selected the file through
// SetOutputFile. The constants are checked here since the curve modes arrive before the full check
// of RunCrackGrowth.
bool cls_crackgrowth::WriteGrowthRateCurve(const std::string&, bool append) {
    ClearUndefinedList();
    NoteIfUndefined("E", crack.E);
    NoteIfUndefined("CGI", crack.CGI);
    NoteIfUndefined("CGE", crack.CGE);
    NoteIfUndefined("TSI", crack.TSI);
    if (!ShowUndefinedList())
        return false;
    return WriteGrowthRateChannel(*this, crack.CGI, crack.CGE, crack.TSI, append);
}

} // namespace fatigue
