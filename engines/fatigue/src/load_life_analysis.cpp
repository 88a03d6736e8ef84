#include "analyses.h"
#include "damage_sums.h"
#include "number_format.h"
#include "result_writers.h"

namespace fatigue {

using namespace kelo;

int32_t cls_loadlife::RunLoadLife(KeloHandle object) {
    root = GetObjectValue(object, "KELO");
    if (!ReadParameters(object))
        return 0;
    ComponentName = GetStringValue(analysis, "ComponentName");
    LLS = GetDoubleValue(analysis, "LLS");
    LLI = GetDoubleValue(analysis, "LLI");
    ProgressStart(" ");
    ClearUndefinedList();
    NoteIfUndefined("LLI", LLI);
    NoteIfUndefined("LLS", LLS);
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
        bool written = WriteLoadLifeCurve(outputFile, false);
        FreeOutputChannels();
        return written ? 1 : 0;
    }
    default:
        break;
    }
    damageModel = std::make_unique<cls_damage>();
    cls_damage& model = *damageModel;
    float amplitude = static_cast<float>((inputMaximum - inputMinimum) * 0.5);
    model.model = cls_damage::LoadLife;
    model.LLI = LLI;
    model.LLS = LLS;
    int32_t rc = model.LoadLife_Initialize(amplitude);
    if (rc != 0) {
        blocks = static_cast<float>(rc);
        BuildLoadLifeReport();
        SetTextValue(analysis, "ResultString", -1, reports.results);
        return 1;
    }
    if (analysisMode == 1) {
        if (reader.kind != "RF" && !CountCycles())
            return 0;
        progress.Text("summing damage");
        blocks = SumLoadLifeDamage(model, cycleHistogram, damageHistogram,
                                   IsUndefined(DamageSum) ? 1.0 : DamageSum);
        SetDoubleValue(analysis, "BlocksToFailure", -1, blocks);
        cycleHistogramValid = damageHistogramValid = true;
        BuildLoadLifeReport();
        if (!WriteLoadLifeResults(outputFile))
            return 0;
        SetTextValue(analysis, "ResultString", -1, reports.results);
        return 1;
    }
    if (analysisMode == 2) {
        double life = model.LoadLife_CyclesToFailure(amplitude);
        blocks = static_cast<float>(life);
        SetDoubleValue(analysis, "BlocksToFailure", -1, life);
        BuildLoadLifeReport();
        SetTextValue(analysis, "ResultString", -1, reports.results);
        return 1;
    }
    return 0;
}

bool cls_loadlife::BuildLoadLifeReport() {
    reports.BeginTable();
    reports.AddTableLine("COMPONENT PROPERTIES");
    reports.AddTableRow("Component Name", ComponentName);
    reports.AddTableRow("Curve Intercept", FormatNumber(10, 0, LLI));
    reports.AddTableRow("Curve Slope", FormatNumber(10, 3, LLS));
    reports.AddTableRow("Fat. Limit Cycles", FormatNumber(10, 0, FLC));
    reports.AddTableLine("");
    reports.EndTable("LE_Material");
    reports.BeginTable();
    reports.AddTableLine("LOADS LIFE ESTIMATE");
    WriteLifeLines("", blocks);
    WriteInputInformation(*this);
    reports.AddTableLine("");
    reports.AddTableLine("");
    reports.EndTable("LE_Results");
    reports.AppendMaterialToResults();
    return true;
}

bool cls_loadlife::WriteLoadLifeResults(const std::string& output) {
    if (!SetOutputFile(*this, output))
        return false;
    KeloHandle channel = CreateTextChannel(*this);
    SetReportKeywords(channel);
    WriteFirstHeader(*this, channel);
    bool ok = true;
    if (outputCycleHist && cycleHistogramValid)
        WriteCycleHistogram(*this, output);
    if (outputDamageHist && damageHistogramValid)
        WriteDamageHistogram(*this, output, reader.axisUnits, "mean");
    if (outputMaterials)
        ok = WriteLoadLifeCurve(output, true);
    if (ok && outputExceedance && cycleHistogramValid)
        ok = WriteExceedance(*this);
    FreeOutputChannels();
    return ok && (blocks > 0 || blocks == -1);
}

bool cls_loadlife::WriteLoadLifeCurve(const std::string&, bool append) {
    LifeCurve curve = MakeLoadLifeCurve(LLI, LLS);
    KeloHandle channel =
        CreateCurveChannel(*this, "", "Cycles To Failure", "", "Load Amplitude", "loadlife");
    if (!channel)
        return false;
    SetChannelKeyword(channel, "PreferredPlot",
                      PlotXYPrefix() + ", YLower1=1.0, YUpper1=1.0e7" +
                          ", YLower2=" + FormatNumber(10, 3, curve.lowerY) +
                          ", YUpper2=" + FormatNumber(10, 3, curve.upperY) + ", LogX=On, LogY=On" +
                          ", Title=" + ComponentName);
    return WriteCurve(*this, channel, append, curve.points);
}

} // namespace fatigue
