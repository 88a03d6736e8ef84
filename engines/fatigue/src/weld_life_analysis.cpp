/*
 * Estimates the life of a weld class from its stress-range curve, giving a mean life and a design
 * life a chosen number of standard deviations away. RunWeldLife checks the constants, sets up the
 * BS5400 model and fills blocks and designBlocks, either by counting cycles and summing damage or
 * from one constant range. The report shows both lives, while the results file and the
 * BlocksToFailure property carry the mean life. Unlike a mean-stress analysis, it works on the
 * full range and has no use for the mean.
 */
#include "analyses.h"
#include "damage_sums.h"
#include "number_format.h"
#include "result_writers.h"

namespace fatigue {

using namespace kelo;

// The weld fields are read only after ReadParameters succeeds, since the checks and the choice of
// mode depend on a complete set.
bool cls_weldlife::ReadWeldLifeParameters(KeloHandle object) {
    if (!ReadParameters(object))
        return false;
    StressUnits = GetLimitIndex(analysis, "StressUnits");
    WeldName = GetStringValue(analysis, "WeldName");
    E = GetDoubleValue(analysis, "E");
    SU = GetDoubleValue(analysis, "SU");
    BS5400Constant = GetDoubleValue(analysis, "BS5400Constant");
    BS5400Slope = GetDoubleValue(analysis, "BS5400Slope");
    BS5400Delta = GetDoubleValue(analysis, "BS5400Delta");
    STDEV = GetDoubleValue(analysis, "STDEV");
    return true;
}

int32_t cls_weldlife::RunWeldLife(KeloHandle object) {
    root = GetObjectValue(object, "KELO");
    if (!ReadWeldLifeParameters(object))
        return 0;
    ProgressStart(" ");
    // The curve constants are checked like every other analysis's: a missing
    // one would enter the arithmetic as 1e50.
    ClearUndefinedList();
    // These three are all the curve needs. The check comes before TakeInputByMode because
    // WriteWeldLifeCurve does no check of its own.
    NoteIfUndefined("BS5400Constant", BS5400Constant);
    NoteIfUndefined("BS5400Slope", BS5400Slope);
    NoteIfUndefined("SU", SU);
    // Mode 3 gets by without the modulus and the scatter values, as the curve uses neither.
    if (analysisMode != 3) {
        NoteIfUndefined("E", E);
        NoteIfUndefined("BS5400Delta", BS5400Delta);
        NoteIfUndefined("STDEV", STDEV);
    }
    if (!ShowUndefinedList())
        return 0;
    int32_t result = 0;
    if (!TakeInputByMode([&] { return WriteWeldLifeCurve(outputFile, false); }, result))
        return result;
    response = ElasticResponse(E);
    emax = response->nominalStrainMaximum;
    emin = response->nominalStrainMinimum;
    // The model takes the whole range, not half of it: extremes of 0.002 and -0.001 give 0.003.
    float range = emax - emin;

    damageModel = std::make_unique<cls_damage>();
    cls_damage& model = *damageModel;
    model.model = cls_damage::BS5400;
    // All constants must be in the model before BS5400_Initialize, which is given only the range.
    model.S1 = BS5400Constant;
    model.m = BS5400Slope;
    model.Delta = BS5400Delta;
    model.d = STDEV;
    model.SU = SU;
    model.E = E;
    int32_t rc = model.BS5400_Initialize(range);
    // A nonzero code is stored as the life and reported as such; the run still returns 1, but
    // skips the counting and the results file.
    if (rc != 0) {
        blocks = static_cast<float>(rc);
        BuildWeldLifeReport();
        PublishResults();
        return 1;
    }
    if (analysisMode == 1) {
        if (!CountUnlessMatrix())
            return 0;
        progress.Text("summing damage");
        // One pass over the histogram yields both sums, so the mean and design lives rest on the
        // same counted cycles. An undefined DamageSum counts as 1.0.
        WeldBlocks both =
            SumWeldLifeDamage(model, cycleHistogram, damageHistogram, response->InchPerInch(1.0f),
                              IsUndefined(DamageSum) ? 1.0 : DamageSum, designBlocks);
        blocks = both.mean;
        designBlocks = both.design;
        SetDoubleValue(analysis, "BlocksToFailure", -1, blocks);
        cycleHistogramValid = damageHistogramValid = true;
        // The report and the results file both read blocks, so they must follow the assignments
        // above.
        BuildWeldLifeReport();
        if (!WriteWeldLifeResults(outputFile))
            return 0;
        PublishResults();
        return 1;
    }
    if (analysisMode == 2) {
        // The same range is looked up twice, once on the mean curve and once on the curve shifted
        // by the standard deviations.
        blocks = model.BS5400_CyclesToFailure(range);
        designBlocks = model.BS5400_CyclesToFailureSD(range);
        SetDoubleValue(analysis, "BlocksToFailure", -1, blocks);
        BuildWeldLifeReport();
        PublishResults();
        return 1;
    }
    return 0;
}

bool cls_weldlife::BuildWeldLifeReport() {
    StartTable("WELD COMPONENT PROPERTIES");
    reports.AddTableRow("Weld Class", WeldName);
    reports.AddTableRow("Elastic Modulus", FormatNumber(10, 0, E));
    reports.AddTableRow("Ultimate Strength", FormatNumber(10, 0, SU));
    reports.AddTableRow("SN Intercept at 1 Cycle", FormatNumber(10, 1, BS5400Constant));
    reports.AddTableRow("SN Slope", FormatNumber(10, 2, BS5400Slope));
    reports.AddTableRow("Std. Dev. Modifier", FormatNumber(10, 3, BS5400Delta));
    reports.AddTableRow("Design Criterion", FormatNumber(10, 3, STDEV));
    reports.AddTableLine("");
    StartResultsTable("WELD LIFE ESTIMATE");
    WriteLifeLines(" mean", blocks);
    // The number of deviations is part of the label, so the reader can tell which design life was
    // asked for.
    WriteLifeLines(" at " + FormatNumber(5, 2, STDEV) + " Std. Devs.", designBlocks);
    WriteInputInformation(*this);
    EndResultsTable();
    return true;
}

bool cls_weldlife::WriteWeldLifeResults(const std::string& output) {
    KeloHandle channel = 0;
    if (!OpenResultChannel(output, channel))
        return false;
    auto key = [&](const char* name, const std::string& text) {
        SetChannelKeyword(channel, name, text);
    };
    SetInputKeywords(channel, "BS5400");
    key("LE_E", FormatNumber(10, 0, E));
    key("LE_SU", FormatNumber(10, 0, SU));
    key("LE_STRESSUNITS", "");
    key("LE_SCALE", FormatNumber(10, 3, SCALE));
    key("LE_BS5400DESC", WeldName);
    key("LE_BS5400CONSTANT", FormatNumber(10, 1, BS5400Constant));
    key("LE_BS5400SLOPE", FormatNumber(10, 2, BS5400Slope));
    key("LE_BS5400DELTA", FormatNumber(10, 3, BS5400Delta));
    key("LE_STDEV", FormatNumber(10, 3, STDEV));
    key("LE_MAX_NOMINAL_STRAIN", MicrostrainText(emax));
    key("LE_MIN_NOMINAL_STRAIN", MicrostrainText(emin));
    // Only the mean life goes into the file, here and in the hours below; the design life appears
    // in the report alone.
    key("LE_BLOCKS_TO_FAILURE", LifeText(blocks));
    key("LE_HOURS_TO_FAILURE", HoursText(blocks));
    return FinishResults(channel, output, [&] { return WriteWeldLifeCurve(output, true); });
}

bool cls_weldlife::WriteWeldLifeCurve(const std::string&, bool append) {
    // SU bounds the curve at the short-life end: with a constant of 2000, a slope of 3 and SU 900,
    // the sloping line starts at (2000 / 900)^3, about 11 cycles.
    LifeCurve curve = MakeWeldCurve(BS5400Constant, BS5400Slope, SU);
    const char* label = StressUnits == 1   ? "Stress Range (MPa)"
                        : StressUnits == 2 ? "Stress Range (KSI)"
                                           : "Stress Range (units)";
    return WriteLifeCurve(*this, curve, label, "BS5400", "1.0e10", "Stress-Life", append);
}

} // namespace fatigue
