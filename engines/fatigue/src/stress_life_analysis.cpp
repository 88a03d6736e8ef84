/*
 * Runs the stress-based life estimate: it reads the parameters, turns the extremes of the nominal
 * strain into an amplitude and a mean, and lets cls_damage find the life. RunStressLife drives the
 * stages, which share their data through the object's fields, above all blocks, emax and emin.
 * Mode 1 counts cycles, sums their damage and writes a results file; mode 2 rates one constant
 * cycle and only reports it. The report reads blocks, so blocks must be set before it is built.
 */
#include "analyses.h"
#include "damage_sums.h"
#include "number_format.h"
#include "result_writers.h"

namespace fatigue {

using namespace kelo;

// The shared parameters come first; when they fail, none of the stress-life fields are touched.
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

// Returns 1 once a report has been published, also when the model ends the run early, and 0 when a
// parameter, the counting or the output fails. The exit through TakeInputByMode is different: it
// returns whatever that call left in result.
int32_t cls_stresslife::RunStressLife(KeloHandle object) {
    root = GetObjectValue(object, "KELO");
    if (!ReadStressLifeParameters(object))
        return 0;
    ProgressStart(" ");
    int32_t result = 0;
    if (!TakeInputByMode([&] { return WriteStressLifeCurve(outputFile, false); }, result))
        return result;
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

    // This needs E, so it must stay behind the check for undefined values.
    response = ElasticResponse(E);
    emax = response->nominalStrainMaximum;
    emin = response->nominalStrainMinimum;
    // Extremes of 0.002 and -0.001 give an amplitude of 0.0015 and a mean of 0.0005.
    float amplitude = (emax - emin) * 0.5f;
    float mean = (emax + emin) * 0.5f;

    damageModel = std::make_unique<cls_damage>();
    cls_damage& model = *damageModel;
    // The list index is shifted onto the model numbers of cls_damage: MeanMode 1 and 2, the two
    // that need SU, become 6 and 7.
    model.model = static_cast<int16_t>(MeanMode + 5);
    model.SLS = SLS;
    model.SLS2 = SLS2;
    model.SLI = SLI;
    model.SU = SU;
    model.E = E;
    // The default of 1.0 goes to the model only. The KF field keeps its undefined value, and the
    // report and the results file format that field.
    model.KF = IsUndefined(KF) ? 1.0 : KF;
    model.fatigueLimitMode = FatLimitMode;
    model.Nfl = FLC;
    int32_t rc = model.StressLife_Initialize(amplitude, mean);
    // A nonzero code takes the place of the life in blocks, so the report can show it.
    // BlocksToFailure is not set and no results file is written on this path.
    if (rc != 0) {
        blocks = static_cast<float>(rc);
        BuildStressLifeReport();
        PublishResults();
        return 1;
    }
    if (analysisMode == 1) {
        if (!CountUnlessMatrix())
            return 0;
        progress.Text("summing damage");
        blocks =
            SumStressLifeDamage(model, cycleHistogram, damageHistogram, response->InchPerInch(1.0f),
                                IsUndefined(DamageSum) ? 1.0 : DamageSum);
        // Both histograms are marked valid only after the sum, which fills the damage histogram
        // from the counted cycles.
        cycleHistogramValid = damageHistogramValid = true;
        SetDoubleValue(analysis, "BlocksToFailure", -1, blocks);
        BuildStressLifeReport();
        if (!WriteStressLifeResults(outputFile))
            return 0;
        PublishResults();
        return 1;
    }
    if (analysisMode == 2) {
        double life = model.StressLife_CyclesToFailure(amplitude, mean);
        blocks = static_cast<float>(life);
        SetDoubleValue(analysis, "BlocksToFailure", -1, blocks);
        BuildStressLifeReport();
        PublishResults();
        return 1;
    }
    return 0;
}

bool cls_stresslife::BuildStressLifeReport() {
    StartTable("MATERIAL PROPERTIES");
    reports.AddTableRow("Material Name", MaterialName);
    reports.AddTableRow("Elastic Modulus", FormatNumber(10, 0, E));
    reports.AddTableRow("Ultimate Strength", FormatNumber(10, 0, SU));
    reports.AddTableRow("Curve Intercept", FormatNumber(10, 0, SLI));
    reports.AddTableRow("Curve Slope", FormatNumber(10, 3, SLS));
    reports.AddTableRow("Fat. Limit Cycles", FormatNumber(10, 0, FLC));
    reports.AddTableLine("");
    StartResultsTable("STRESS LIFE ESTIMATE");
    WriteLifeLines("", blocks);
    WriteInputInformation(*this);
    reports.AddTableLine("STRESS LIFE PARAMETERS");
    std::string meanModel = GetStringValue(analysis, "MeanMode");
    // With a modulus of exactly 1 the input is treated as a load, not a stress, so the label
    // changes and the notch factor is left out.
    if (E == 1.0) {
        reports.AddTableRow("Mean Load* Model  ", meanModel);
    } else {
        reports.AddTableRow("Mean Stress Model", meanModel);
        reports.AddTableRow("Notch Factor", FormatNumber(10, 2, KF));
    }
    EndResultsTable();
    return true;
}

bool cls_stresslife::WriteStressLifeResults(const std::string& output) {
    KeloHandle channel = 0;
    if (!OpenResultChannel(output, channel))
        return false;
    auto key = [&](const char* name, const std::string& text) {
        SetChannelKeyword(channel, name, text);
    };
    SetInputKeywords(channel, "StressLife");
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
    // The curve writer is handed over as a callback with append set, unlike the curve on its own
    // in RunStressLife, which passes false.
    return FinishResults(channel, output, [&] { return WriteStressLifeCurve(output, true); });
}

bool cls_stresslife::WriteStressLifeCurve(const std::string&, bool append) {
    // The check is repeated because TakeInputByMode receives this writer before RunStressLife has
    // checked anything.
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
    return WriteLifeCurve(*this, curve, label, "stresslife", "1.0e10", MaterialName, append);
}

} // namespace fatigue
