#include "analyses.h"
#include "damage_sums.h"
#include "number_format.h"
#include "result_writers.h"

namespace fatigue {

using namespace kelo;

bool cls_stresslife::ReadStressLifeParameters(KeloHandle object) {
    if (!ReadParameters(object))
        return false;
    MeanMode = GetLimitIndex(analysis, "MeanMode");
    FatLimitMode = GetLimitIndex(analysis, "FatLimitMode");
    StressUnits = GetLimitIndex(analysis, "StressUnits");
    MaterialName = GetStringValue(analysis, "MaterialName");
    E = GetDoubleValue(analysis, "E");
    SU = GetDoubleValue(analysis, "SU");
    SLS = GetDoubleValue(analysis, "SLS");
    SLS2 = GetDoubleValue(analysis, "SLS2");
    SLI = GetDoubleValue(analysis, "SLI");
    return true;
}

int32_t cls_stresslife::RunStressLife(KeloHandle object) {
    root = GetObjectValue(object, "KELO");
    if (!ReadStressLifeParameters(object))
        return 0;
    ProgressStart(" ");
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
        bool written = WriteStressLifeCurve(outputFile, false);
        FreeOutputChannels();
        return written ? 1 : 0;
    }
    default:
        break;
    }
    ClearUndefinedList();
    NoteIfUndefined("E", E);
    NoteIfUndefined("SLI", SLI);
    NoteIfUndefined("SLS", SLS);
    NoteIfUndefined("FLC", FLC);
    // Only the mean-stress corrections use the ultimate strength.
    if (MeanMode == 1 || MeanMode == 2)
        NoteIfUndefined("SU", SU);
    if (FatLimitMode == 3)
        NoteIfUndefined("SLS2", SLS2);
    if (!ShowUndefinedList())
        return 0;

    response = std::make_unique<cls_ssresponse>();
    response->rule = cls_stressstrain::Elastic;
    response->E = E;
    response->Initialize(inputMinimum, inputMaximum);
    emax = response->nominalStrainMaximum;
    emin = response->nominalStrainMinimum;
    float amplitude = (emax - emin) * 0.5f;
    float mean = (emax + emin) * 0.5f;

    damageModel = std::make_unique<cls_damage>();
    cls_damage& model = *damageModel;
    model.model = static_cast<int16_t>(MeanMode + 5);
    model.SLS = SLS;
    model.SLS2 = SLS2;
    model.SLI = SLI;
    model.SU = SU;
    model.E = E;
    model.KF = IsUndefined(KF) ? 1.0 : KF;
    model.fatigueLimitMode = FatLimitMode;
    model.Nfl = FLC;
    int32_t rc = model.StressLife_Initialize(amplitude, mean);
    if (rc != 0) {
        blocks = static_cast<float>(rc);
        BuildStressLifeReport();
        SetTextValue(analysis, "ResultString", -1, reports.results);
        return 1;
    }
    if (analysisMode == 1) {
        if (reader.kind != "RF" && !CountCycles())
            return 0;
        progress.Text("summing damage");
        blocks =
            SumStressLifeDamage(model, cycleHistogram, damageHistogram, response->InchPerInch(1.0f),
                                IsUndefined(DamageSum) ? 1.0 : DamageSum);
        cycleHistogramValid = damageHistogramValid = true;
        SetDoubleValue(analysis, "BlocksToFailure", -1, blocks);
        BuildStressLifeReport();
        if (!WriteStressLifeResults(outputFile))
            return 0;
        SetTextValue(analysis, "ResultString", -1, reports.results);
        return 1;
    }
    if (analysisMode == 2) {
        double life = model.StressLife_CyclesToFailure(amplitude, mean);
        blocks = static_cast<float>(life);
        SetDoubleValue(analysis, "BlocksToFailure", -1, blocks);
        BuildStressLifeReport();
        SetTextValue(analysis, "ResultString", -1, reports.results);
        return 1;
    }
    return 0;
}

bool cls_stresslife::BuildStressLifeReport() {
    reports.BeginTable();
    reports.AddTableLine("MATERIAL PROPERTIES");
    reports.AddTableRow("Material Name", MaterialName);
    reports.AddTableRow("Elastic Modulus", FormatNumber(10, 0, E));
    reports.AddTableRow("Ultimate Strength", FormatNumber(10, 0, SU));
    reports.AddTableRow("Curve Intercept", FormatNumber(10, 0, SLI));
    reports.AddTableRow("Curve Slope", FormatNumber(10, 3, SLS));
    reports.AddTableRow("Fat. Limit Cycles", FormatNumber(10, 0, FLC));
    reports.AddTableLine("");
    reports.EndTable("LE_Material");
    reports.BeginTable();
    reports.AddTableLine("STRESS LIFE ESTIMATE");
    WriteLifeLines("", blocks);
    WriteInputInformation(*this);
    reports.AddTableLine("STRESS LIFE PARAMETERS");
    std::string meanModel = GetStringValue(analysis, "MeanMode");
    if (E == 1.0) {
        reports.AddTableRow("Mean Load* Model  ", meanModel);
    } else {
        reports.AddTableRow("Mean Stress Model", meanModel);
        reports.AddTableRow("Notch Factor", FormatNumber(10, 2, KF));
    }
    reports.AddTableLine("");
    reports.AddTableLine("");
    reports.EndTable("LE_Results");
    reports.AppendMaterialToResults();
    return true;
}

bool cls_stresslife::WriteStressLifeResults(const std::string& output) {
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
    key("LE_METHOD", "StressLife");
    key("LE_SLFDESC", MaterialName);
    key("LE_E", FormatNumber(10, 0, E));
    key("LE_SU", FormatNumber(10, 0, SU));
    key("LE_SLI", FormatNumber(10, 1, SLI));
    key("LE_SLS", FormatNumber(10, 3, SLS));
    key("LE_FLC", FormatNumber(10, 0, FLC));
    key("LE_FLS", FormatNumber(10, 1, 0));
    key("LE_STRESSUNITS", "");
    key("LE_SCALE", FormatNumber(10, 3, SCALE));
    key("LE_SLMEANMODE", GetStringValue(analysis, "MeanMode"));
    key("LE_KF", FormatNumber(10, 3, KF));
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
        ok = WriteStressLifeCurve(output, true);
    if (ok && outputExceedance && cycleHistogramValid)
        ok = WriteExceedance(*this);
    FreeOutputChannels();
    // A history without damage is a result too: "INFINITE" in the report.
    return ok && (blocks > 0 || blocks == -1);
}

bool cls_stresslife::WriteStressLifeCurve(const std::string&, bool append) {
    ClearUndefinedList();
    NoteIfUndefined("E", E);
    NoteIfUndefined("SLI", SLI);
    NoteIfUndefined("SLS", SLS);
    NoteIfUndefined("FLC", FLC);
    if (!ShowUndefinedList())
        return false;
    LifeCurve curve = MakeStressLifeCurve(SLI, SLS, SLS2, FLC, FatLimitMode);
    const char* label = StressUnits == 1   ? "Stress Amplitude (MPa)"
                        : StressUnits == 2 ? "Stress Amplitude (KSI)"
                                           : "Stress Amplitude (units)";
    KeloHandle channel =
        CreateCurveChannel(*this, "", "Cycles To Failure", "", label, "stresslife");
    if (!channel)
        return false;
    SetChannelKeyword(channel, "PreferredPlot",
                      PlotXYPrefix() + ", YLower1=1.0, YUpper1=1.0e10" +
                          ", YLower2=" + FormatNumber(10, 3, curve.lowerY) +
                          ", YUpper2=" + FormatNumber(10, 3, curve.upperY) + ", LogX=On, LogY=On" +
                          ", Title=" + MaterialName);
    return WriteCurve(*this, channel, append, curve.points);
}

} // namespace fatigue
