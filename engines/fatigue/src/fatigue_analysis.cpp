#include "fatigue_analysis.h"
#include "cycle_counting.h"
#include "number_format.h"

namespace fatigue {

using namespace kelo;

bool BinOverflow = false;
ReportTables reports;

cls_fatigue::cls_fatigue(const char* name) : analysisName(name) {
    cycleHistogram.Create(cls_histogram::Counts);
    damageHistogram.Create(cls_histogram::Floats);
}

cls_fatigue::~cls_fatigue() {
    reader.CloseInput();
}

bool cls_fatigue::ReadParameters(KeloHandle analysisObject) {
    inputChannel = GetCountValue(analysisObject, "Channels") != 0
                       ? GetObjectValue(analysisObject, "Channels", 0)
                       : 0;
    analysis = analysisObject;
    outputFile = GetStringValue(analysis, "Output");
    outputCycleHist = GetBoolValue(analysis, "OUTPUTCYCLEHIST");
    outputDamageHist = GetBoolValue(analysis, "OUTPUTDAMAGEHIST");
    outputMaterials = GetBoolValue(analysis, "OUTPUTMATERIALS");
    outputExceedance = GetBoolValue(analysis, "OUTPUTEXCEEDANCE");
    DamageSum = GetDoubleValue(analysis, "DamageSum");
    SCALE = GetDoubleValue(analysis, "SCALE");
    OFFSET = GetDoubleValue(analysis, "OFFSET");
    MinInput = GetDoubleValue(analysis, "MinInput");
    MaxInput = GetDoubleValue(analysis, "MaxInput");
    FLC = GetDoubleValue(analysis, "FLC");
    KF = GetDoubleValue(analysis, "KF");
    analysisModeText = GetStringValue(analysis, "AnalysisMode");
    analysisMode = GetLimitIndex(analysis, "AnalysisMode");
    return true;
}

bool cls_fatigue::PrepareInput() {
    if (!reader.source && reader.kind != "RF")
        return true; // constant amplitude
    BinOverflow = false;
    if (reader.kind == "RF") {
        RainflowMatrix matrix;
        ReadRainflowMatrix(inputChannel, reader, matrix);
        bool loaded = reader.LoadHistogram(cycleHistogram, matrix, BinOverflow, progress);
        damageHistogram.rangeValues = cycleHistogram.rangeValues;
        damageHistogram.meanValues = cycleHistogram.meanValues;
        return loaded;
    }
    return reader.Find_Largest_Data(progress);
}

bool cls_fatigue::OpenPreparedInput() {
    if (!OpenInput(reader, source, inputChannel))
        return false;
    // Without SCALE or OFFSET the values are taken as stored.
    reader.scale = IsUndefined(SCALE) ? 1.0f : static_cast<float>(SCALE);
    reader.offset = IsUndefined(OFFSET) ? 0.0f : static_cast<float>(OFFSET);
    cycleHistogram.Allocate(reader.rangeBins, reader.meanBins);
    damageHistogram.Allocate(reader.rangeBins, reader.meanBins);
    if (!PrepareInput())
        return false;
    inputMinimum = reader.minimum;
    inputMaximum = reader.maximum;
    return true;
}

bool cls_fatigue::CountCycles() {
    return fatigue::CountCycles(reader, cycleHistogram, damageHistogram, progress) &&
           !progress.Cancelled();
}

std::string cls_fatigue::LifeText(double life) const {
    return FormatLife(life, BinOverflow);
}

std::string cls_fatigue::HoursText(double lifeBlocks) const {
    if (!(lifeBlocks > 0) || !(reader.hoursPerPass > 0))
        return "N/A";
    return LifeText(lifeBlocks * reader.hoursPerPass);
}

void cls_fatigue::WriteLifeLines(const std::string& label, double life) {
    // A life the model refused carries its reason at either wording: at
    // constant amplitude it is the only place the user would see it.
    std::string reason;
    if (damageModel && !damageModel->statusText.empty())
        reason = " - " + damageModel->statusText;
    if (analysisMode == 2) {
        reports.AddTableLine("Cycles To Failure " + label + "\t" + LifeText(life) + reason);
        return;
    }
    reports.AddTableLine("Blocks To Failure " + label + "\t" + LifeText(life) + reason);
    if (!(life > 0))
        return;
    if (!IsUndefined(reader.RunTime))
        reports.AddTableLine("Hours To Failure " + label +
                             " (RunTime=" + FormatNumber(10, 3, reader.RunTime) + " sec.)\t" +
                             LifeText(life * reader.RunTime / 3600));
    if (!IsUndefined(reader.AcqTime))
        reports.AddTableLine("Hours To Failure " + label +
                             " (AcqTime=" + FormatNumber(10, 3, reader.AcqTime) + " sec.)\t" +
                             LifeText(life * reader.AcqTime / 3600));
}

} // namespace fatigue
