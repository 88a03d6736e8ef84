/*
 * Estimates the life of a component from its load-life curve. RunLoadLife reads and checks the
 * parameters, lets the analysis mode choose the input and initialises the damage model; it then
 * either sums damage over counted cycles or takes the life at a single amplitude. Both paths leave
 * the life in `blocks` before the report is built and published.
 */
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
    // Checked before the mode is looked at, because writing only the curve needs the intercept and
    // slope as well.
    if (!ShowUndefinedList())
        return 0;
    int32_t result = 0;
    if (!TakeInputByMode([&] { return WriteLoadLifeCurve(outputFile, false); }, result))
        return result;
    damageModel = std::make_unique<cls_damage>();
    cls_damage& model = *damageModel;
    // Half the range: extremes of -200 and 600 give an amplitude of 400.
    float amplitude = static_cast<float>((inputMaximum - inputMinimum) * 0.5);
    model.model = cls_damage::LoadLife;
    model.LLI = LLI;
    model.LLS = LLS;
    int32_t rc = model.LoadLife_Initialize(amplitude);
    // A nonzero code takes the place of the life in `blocks` and goes through the usual report; no
    // cycles are counted, and the run still returns 1.
    if (rc != 0) {
        blocks = static_cast<float>(rc);
        BuildLoadLifeReport();
        PublishResults();
        return 1;
    }
    if (analysisMode == 1) {
        if (!CountUnlessMatrix())
            return 0;
        progress.Text("summing damage");
        // Without an entered damage sum, failure is taken at 1.0, the usual Palmgren-Miner limit.
        blocks = SumLoadLifeDamage(model, cycleHistogram, damageHistogram,
                                   IsUndefined(DamageSum) ? 1.0 : DamageSum);
        SetDoubleValue(analysis, "BlocksToFailure", -1, blocks);
        cycleHistogramValid = damageHistogramValid = true;
        BuildLoadLifeReport();
        // Results are published only once the output file has been written.
        if (!WriteLoadLifeResults(outputFile))
            return 0;
        PublishResults();
        return 1;
    }
    if (analysisMode == 2) {
        double life = model.LoadLife_CyclesToFailure(amplitude);
        blocks = static_cast<float>(life);
        SetDoubleValue(analysis, "BlocksToFailure", -1, life);
        BuildLoadLifeReport();
        PublishResults();
        return 1;
    }
    return 0;
}

bool cls_loadlife::BuildLoadLifeReport() {
    StartTable("COMPONENT PROPERTIES");
    reports.AddTableRow("Component Name", ComponentName);
    reports.AddTableRow("Curve Intercept", FormatNumber(10, 0, LLI));
    reports.AddTableRow("Curve Slope", FormatNumber(10, 3, LLS));
    reports.AddTableRow("Fat. Limit Cycles", FormatNumber(10, 0, FLC));
    reports.AddTableLine("");
    StartResultsTable("LOADS LIFE ESTIMATE");
    WriteLifeLines("", blocks);
    WriteInputInformation(*this);
    EndResultsTable();
    return true;
}

bool cls_loadlife::WriteLoadLifeResults(const std::string& output) {
    KeloHandle channel = 0;
    if (!OpenResultChannel(output, channel))
        return false;
    return FinishResults(channel, output, [&] { return WriteLoadLifeCurve(output, true); });
}

// `append` false writes the curve as a file of its own, true adds it to the results.
bool cls_loadlife::WriteLoadLifeCurve(const std::string&, bool append) {
    LifeCurve curve = MakeLoadLifeCurve(LLI, LLS);
    return WriteLifeCurve(*this, curve, "Load Amplitude", "loadlife", "1.0e7", ComponentName,
                          append);
}

} // namespace fatigue
