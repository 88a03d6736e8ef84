#include "analyses.h"
#include "damage_sums.h"
#include "number_format.h"
#include "result_writers.h"

namespace fatigue {

using namespace kelo;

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
    NoteIfUndefined("BS5400Constant", BS5400Constant);
    NoteIfUndefined("BS5400Slope", BS5400Slope);
    NoteIfUndefined("SU", SU);
    if (analysisMode != 3) {
        NoteIfUndefined("E", E);
        NoteIfUndefined("BS5400Delta", BS5400Delta);
        NoteIfUndefined("STDEV", STDEV);
    }
    if (!ShowUndefinedList())
        return 0;
    switch (analysisMode) {
    case 1:
        if (!OpenPreparedInput())
            return 0;
        break;
    case 2:
        inputMinimum = MinInput;
        inputMaximum = MaxInput;
        break;
    case 3: {
        if (!SetOutputFile(*this, outputFile))
            return 0;
        bool written = WriteWeldLifeCurve(outputFile, false);
        FreeOutputChannels();
        return written ? 1 : 0;
    }
    default:
        break;
    }
    response = std::make_unique<cls_ssresponse>();
    response->rule = cls_stressstrain::Elastic;
    response->E = E;
    response->Initialize(inputMinimum, inputMaximum);
    emax = response->nominalStrainMaximum;
    emin = response->nominalStrainMinimum;
    float range = emax - emin;

    damageModel = std::make_unique<cls_damage>();
    cls_damage& model = *damageModel;
    model.model = cls_damage::BS5400;
    model.S1 = BS5400Constant;
    model.m = BS5400Slope;
    model.Delta = BS5400Delta;
    model.d = STDEV;
    model.SU = SU;
    model.E = E;
    int32_t rc = model.BS5400_Initialize(range);
    if (rc != 0) {
        blocks = static_cast<float>(rc);
        BuildWeldLifeReport();
        SetTextValue(analysis, "ResultString", -1, reports.results);
        return 1;
    }
    if (analysisMode == 1) {
        if (reader.kind != "RF" && !CountCycles())
            return 0;
        progress.Text("summing damage");
        WeldBlocks both =
            SumWeldLifeDamage(model, cycleHistogram, damageHistogram, response->InchPerInch(1.0f),
                              IsUndefined(DamageSum) ? 1.0 : DamageSum, designBlocks);
        blocks = both.mean;
        designBlocks = both.design;
        SetDoubleValue(analysis, "BlocksToFailure", -1, blocks);
        cycleHistogramValid = damageHistogramValid = true;
        BuildWeldLifeReport();
        if (!WriteWeldLifeResults(outputFile))
            return 0;
        SetTextValue(analysis, "ResultString", -1, reports.results);
        return 1;
    }
    if (analysisMode == 2) {
        blocks = model.BS5400_CyclesToFailure(range);
        designBlocks = model.BS5400_CyclesToFailureSD(range);
        SetDoubleValue(analysis, "BlocksToFailure", -1, blocks);
        BuildWeldLifeReport();
        SetTextValue(analysis, "ResultString", -1, reports.results);
        return 1;
    }
    return 0;
}

bool cls_weldlife::BuildWeldLifeReport() {
    reports.BeginTable();
    reports.AddTableLine("WELD COMPONENT PROPERTIES");
    reports.AddTableRow("Weld Class", WeldName);
    reports.AddTableRow("Elastic Modulus", FormatNumber(10, 0, E));
    reports.AddTableRow("Ultimate Strength", FormatNumber(10, 0, SU));
    reports.AddTableRow("SN Intercept at 1 Cycle", FormatNumber(10, 1, BS5400Constant));
    reports.AddTableRow("SN Slope", FormatNumber(10, 2, BS5400Slope));
    reports.AddTableRow("Std. Dev. Modifier", FormatNumber(10, 3, BS5400Delta));
    reports.AddTableRow("Design Criterion", FormatNumber(10, 3, STDEV));
    reports.AddTableLine("");
    reports.EndTable("LE_Material");
    reports.BeginTable();
    reports.AddTableLine("WELD LIFE ESTIMATE");
    WriteLifeLines(" mean", blocks);
    WriteLifeLines(" at " + FormatNumber(5, 2, STDEV) + " Std. Devs.", designBlocks);
    WriteInputInformation(*this);
    reports.AddTableLine("");
    reports.AddTableLine("");
    reports.EndTable("LE_Results");
    reports.AppendMaterialToResults();
    return true;
}

bool cls_weldlife::WriteWeldLifeResults(const std::string& output) {
    if (!SetOutputFile(*this, output))
        return false;
    KeloHandle channel = CreateTextChannel(*this);
    SetReportKeywords(channel);
    auto key = [&](const char* name, const std::string& text) {
        SetChannelKeyword(channel, name, text);
    };
    key("DM_ORIGIN", reader.filePath);
    key("LE_INPUTNAME", reader.channelName);
    key("LE_INPUTLABEL", reader.axisLabel);
    key("LE_INPUTUNITS", reader.axisUnits);
    key("LE_TIMESLICE", reader.timeSliceText);
    key("LE_METHOD", "BS5400");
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
    key("LE_BLOCKS_TO_FAILURE", LifeText(blocks));
    key("LE_HOURS_TO_FAILURE", HoursText(blocks));
    WriteFirstHeader(*this, channel);
    bool ok = true;
    if (outputCycleHist && cycleHistogramValid)
        WriteCycleHistogram(*this, output);
    if (outputDamageHist && damageHistogramValid)
        WriteDamageHistogram(*this, output, reader.axisUnits, "mean");
    if (outputMaterials)
        ok = WriteWeldLifeCurve(output, true);
    if (ok && outputExceedance && cycleHistogramValid)
        ok = WriteExceedance(*this);
    FreeOutputChannels();
    return ok && (blocks > 0 || blocks == -1);
}

bool cls_weldlife::WriteWeldLifeCurve(const std::string&, bool append) {
    LifeCurve curve = MakeWeldCurve(BS5400Constant, BS5400Slope, SU);
    const char* label = StressUnits == 1   ? "Stress Range (MPa)"
                        : StressUnits == 2 ? "Stress Range (KSI)"
                                           : "Stress Range (units)";
    KeloHandle channel = CreateCurveChannel(*this, "", "Cycles To Failure", "", label, "BS5400");
    if (!channel)
        return false;
    SetChannelKeyword(channel, "PreferredPlot",
                      PlotXYPrefix() + ", YLower1=1.0, YUpper1=1.0e10" +
                          ", YLower2=" + FormatNumber(10, 3, curve.lowerY) +
                          ", YUpper2=" + FormatNumber(10, 3, curve.upperY) + ", LogX=On, LogY=On" +
                          ", Title=Stress-Life");
    return WriteCurve(*this, channel, append, curve.points);
}

} // namespace fatigue
