/*
 * Shared base of the analyses: reads the common parameters, prepares the input, counts cycles and
 * assembles report and result output. A derived run calls ReadParameters first, then
 * TakeInputByMode, which opens measured data, takes the given extremes or writes only a curve.
 * Counting fills the histograms, and the life in blocks then goes to the report lines and
 * FinishResults. The overflow flag and the report tables are globals, so the methods here assume
 * one run at a time.
 */
#include "fatigue_analysis.h"
#include "cycle_counting.h"
#include "number_format.h"
#include "result_writers.h"
#include "stress_strain.h"

namespace fatigue {

using namespace kelo;

// Set while a histogram is filled and read by LifeText, so a life formatted after the count
// reflects any overflow.
bool BinOverflow = false;
ReportTables reports;

// Cycles are kept as counts and damage as floats. The bins are allocated later, once the reader
// knows their numbers.
cls_fatigue::cls_fatigue(const char* name) : analysisName(name) {
    cycleHistogram.Create(cls_histogram::Counts);
    damageHistogram.Create(cls_histogram::Floats);
}

// Closes the input on every way out of a run, including early failures.
cls_fatigue::~cls_fatigue() {
    reader.CloseInput();
}

bool cls_fatigue::ReadParameters(KeloHandle analysisObject) {
    // No channel is not an error here: the handle stays 0, and constant amplitude or curve modes
    // can go on without it.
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
        // Damage shares the range and mean values of the loaded matrix, so the same bin means the
        // same cycle in both histograms.
        damageHistogram.rangeValues = cycleHistogram.rangeValues;
        damageHistogram.meanValues = cycleHistogram.meanValues;
        return loaded;
    }
    // A time history is scanned once for its extremes here; CountCycles goes through the reader
    // separately afterwards.
    return reader.Find_Largest_Data(progress);
}

// The order matters: the open reader supplies the bin numbers, and scale, offset and histograms
// must be in place before PrepareInput loads or scans the data. The extremes are valid only after
// that.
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
    // A cancelled count is a failure even if the counting itself reports success.
    return fatigue::CountCycles(reader, cycleHistogram, damageHistogram, progress) &&
           !progress.Cancelled();
}

std::string cls_fatigue::LifeText(double life) const {
    return FormatLife(life, BinOverflow);
}

std::string cls_fatigue::HoursText(double lifeBlocks) const {
    // Written as a negated comparison so that NaN is caught along with zero and the -1 of an
    // infinite life.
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
    // Constant amplitude has no run or acquisition time to convert, so it ends with the cycles
    // line.
    if (analysisMode == 2) {
        reports.AddTableLine("Cycles To Failure " + label + "\t" + LifeText(life) + reason);
        return;
    }
    reports.AddTableLine("Blocks To Failure " + label + "\t" + LifeText(life) + reason);
    if (!(life > 0))
        return;
    // Each defined time gets its own line, so both can appear. A life of 7200 blocks at 0.5
    // seconds gives 7200 * 0.5 / 3600 = 1 hour.
    if (!IsUndefined(reader.RunTime))
        reports.AddTableLine("Hours To Failure " + label +
                             " (RunTime=" + FormatNumber(10, 3, reader.RunTime) + " sec.)\t" +
                             LifeText(life * reader.RunTime / 3600));
    if (!IsUndefined(reader.AcqTime))
        reports.AddTableLine("Hours To Failure " + label +
                             " (AcqTime=" + FormatNumber(10, 3, reader.AcqTime) + " sec.)\t" +
                             LifeText(life * reader.AcqTime / 3600));
}

// Returns true when the caller should go on with the analysis. On false, result is the caller's
// final return value: 0 after an input failure, or the outcome of the curve.
bool cls_fatigue::TakeInputByMode(const std::function<bool()>& writeCurve, int32_t& result,
                                  int32_t lastCurveMode) {
    result = 0;
    if (analysisMode == 1)
        return OpenPreparedInput();
    if (analysisMode == 2) {
        inputMinimum = MinInput;
        inputMaximum = MaxInput;
        return true;
    }
    if (analysisMode >= 3 && analysisMode <= lastCurveMode) {
        result = WriteCurveFile(writeCurve) ? 1 : 0;
        return false;
    }
    // Other modes pass through with no input taken, and the caller has to deal with them.
    return true;
}

bool cls_fatigue::WriteCurveFile(const std::function<bool()>& writeCurve) {
    if (!SetOutputFile(*this, outputFile))
        return false;
    // The outcome is held back so that the output channels are freed whether or not the curve was
    // written.
    bool written = writeCurve();
    FreeOutputChannels();
    return written;
}

bool cls_fatigue::CountUnlessMatrix() {
    // A rainflow matrix already filled the cycle histogram in PrepareInput, so there is nothing
    // left to count.
    return reader.kind == "RF" || CountCycles();
}

// Needs the input extremes set beforehand. The caller owns the response and reads the nominal
// stresses from it.
std::unique_ptr<cls_ssresponse> cls_fatigue::ElasticResponse(double modulus) const {
    auto response = std::make_unique<cls_ssresponse>();
    response->rule = cls_stressstrain::Elastic;
    response->E = modulus;
    response->Initialize(inputMinimum, inputMaximum);
    return response;
}

void cls_fatigue::PublishResults() {
    SetTextValue(analysis, "ResultString", -1, reports.results);
}

void cls_fatigue::StartTable(const std::string& heading) {
    reports.BeginTable();
    reports.AddTableLine(heading);
}

// Closes the material table that an earlier StartTable opened, so the material rows must be
// complete by now.
void cls_fatigue::StartResultsTable(const std::string& heading) {
    reports.EndTable("LE_Material");
    StartTable(heading);
}

void cls_fatigue::EndResultsTable() {
    reports.AddTableLine("");
    reports.AddTableLine("");
    reports.EndTable("LE_Results");
    // Comes last, after both tables have been ended, because it joins the material table to the
    // results text.
    reports.AppendMaterialToResults();
}

// channel is assigned only on success; a caller must not use it after false.
bool cls_fatigue::OpenResultChannel(const std::string& output, KeloHandle& channel) {
    if (!SetOutputFile(*this, output))
        return false;
    channel = CreateTextChannel(*this);
    SetReportKeywords(channel);
    return true;
}

void cls_fatigue::SetInputKeywords(KeloHandle channel, const char* method) {
    SetChannelKeyword(channel, "DM_ORIGIN", reader.filePath);
    SetChannelKeyword(channel, "LE_INPUTNAME", reader.channelName);
    SetChannelKeyword(channel, "LE_INPUTLABEL", reader.axisLabel);
    SetChannelKeyword(channel, "LE_INPUTUNITS", reader.axisUnits);
    SetChannelKeyword(channel, "LE_TIMESLICE", reader.timeSliceText);
    SetChannelKeyword(channel, "LE_METHOD", method);
}

// Completes the channel and adds the requested extras. A failed curve skips the exceedance output,
// but the channels are freed either way. A life of 0 returns false even when everything was
// written, while -1 counts as success.
bool cls_fatigue::FinishResults(KeloHandle channel, const std::string& output,
                                const std::function<bool()>& appendCurve) {
    WriteFirstHeader(*this, channel);
    bool ok = true;
    if (outputCycleHist && cycleHistogramValid)
        WriteCycleHistogram(*this, output);
    if (outputDamageHist && damageHistogramValid)
        WriteDamageHistogram(*this, output, reader.axisUnits, "mean");
    if (outputMaterials)
        ok = appendCurve();
    if (ok && outputExceedance && cycleHistogramValid)
        ok = WriteExceedance(*this);
    FreeOutputChannels();
    // A history without damage is a result too: "INFINITE" in the report.
    return ok && (blocks > 0 || blocks == -1);
}

} // namespace fatigue
