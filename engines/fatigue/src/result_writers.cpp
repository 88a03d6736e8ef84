/*
 * Creates the channels of a fatigue result file, labels them and sends their data to the kernel.
 * SetOutputFile comes first, as the header writes here take their path from it; the text channel
 * then starts the file and the later channels are appended. Created channels are kept in one list,
 * which gives histograms their place in the file and lets FreeOutputChannels delete them at the
 * end. Curve points pass through a single shared buffer, so one curve must be flushed before the
 * next is created.
 */
#include "result_writers.h"
#include "number_format.h"
#include "tzwin32/entries.h"

#include <cmath>
#include <filesystem>

namespace fatigue {

using namespace kelo;

namespace {

std::string outputPath;
// In order of creation, so that the size just after a push is the one-based place of the new
// channel. An entry can be 0 when the text channel could not be created.
std::vector<KeloHandle> outputChannels;
// Points of the current curve channel: added since it was created, and
// waiting to be written.
int32_t curvePointsAdded = 0;
// Flat x, y pairs, two floats to a point.
std::vector<float> pendingPoints;
constexpr size_t kCurveBlock = 5000;
// Set when the kernel took fewer points of the current curve than it was given.
bool curvePointsLost = false;

// The kernel has said why; the run must not end as if the file were whole.
bool ReportWriteFailure() {
    ShowMessage("Could not write results to " + outputPath, "ERROR");
    return false;
}

bool WriteCurveHeader(KeloHandle channel, const char* mode) {
    return api.ChannelWriteHeader(channel, outputPath.c_str(), mode) == 1 || ReportWriteFailure();
}

// A refusal is only remembered here, which lets AddCurvePoint stay without a result;
// FlushCurvePoints reports it. The buffer is emptied even then, so a refused block is not sent
// twice.
void WritePendingPoints(KeloHandle channel) {
    const auto count = static_cast<int32_t>(pendingPoints.size() / 2);
    if (api.ChannelSetDataFloat(channel, count, pendingPoints.data()) != count)
        curvePointsLost = true;
    pendingPoints.clear();
}

void Dimension(KeloHandle channel, int32_t element, const std::string& label,
               const std::string& units) {
    KeloHandle dimension = GetObjectValue(channel, "Dimensions", element);
    if (!dimension)
        return;
    SetTextValue(dimension, "AxisLabel", -1, label);
    SetTextValue(dimension, "AxisUnits", -1, units);
}

// The values are bin centres counted from 1, so the vector must hold count + 1 elements. The
// spacing of the first two centres serves for all bins: centres 10 and 30 give a half width of 10
// and the bins 0 to 20 and 20 to 40. A single bin gets equal lower and upper limits.
void BinLimits(KeloHandle channel, int32_t element, const std::vector<float>& values,
               int32_t count) {
    KeloHandle dimension = GetObjectValue(channel, "Dimensions", element);
    if (!dimension)
        return;
    SetLongValue(dimension, "NumBins", -1, count);
    float half = count >= 2 ? (values[2] - values[1]) * 0.5f : 0.0f;
    for (int32_t i = 1; i <= count; ++i) {
        SetDoubleValue(dimension, "LowerBinLimits", i, static_cast<double>(values[i]) - half);
        SetDoubleValue(dimension, "UpperBinLimits", i, static_cast<double>(values[i]) + half);
    }
}

// The histogram channels share everything but their names and labels.
bool WriteHistogram(cls_fatigue& analysis, const cls_histogram& histogram, const char* type,
                    const std::string& name, const std::string& meanUnits,
                    const std::string& meanLabel, const std::string& countLabel,
                    const char* histogramType, const std::string& title,
                    const std::string& plotName) {
    KeloHandle channel = api.ChannelCreate(root, type, 3);
    if (!channel)
        return false;
    // Must come before the BatchPlot keyword, which uses the list size as this channel's place.
    // With the text channel first, the first histogram becomes "-L2" and the next "-L3".
    outputChannels.push_back(channel);
    const int32_t R = histogram.Rows(), M = histogram.Cols();
    SetTextValue(channel, "ChanType", -1, "HISTOGRAM");
    Dimension(channel, 0, "range", analysis.reader.axisUnits);
    Dimension(channel, 1, meanLabel, meanUnits);
    Dimension(channel, 2, countLabel, "");
    SetTextValue(channel, "ChanName", -1, name);
    if (histogramType)
        SetTextValue(channel, "HistogramType", -1, histogramType);
    SetDoubleValue(channel, "BaseTime", -1, 0.0);
    SetDoubleValue(channel, "SampleRate", -1, 1.0);
    BinLimits(channel, 0, histogram.rangeValues, R);
    BinLimits(channel, 1, histogram.meanValues, M);
    SetChannelKeyword(channel, "PreferredPlot", "PLOT [Pars], Title=" + title);
    // The number after "-L" is the channel's place in the result file.
    SetChannelKeyword(channel, "BatchPlot",
                      "PLOT Chan=" + plotName + "-L" + std::to_string(outputChannels.size()) +
                          ", Title=" + title);
    if (!IsUndefined(analysis.reader.RunTime))
        SetDoubleValue(channel, "RunTime", -1, analysis.reader.RunTime);
    if (!IsUndefined(analysis.reader.AcqTime))
        SetDoubleValue(channel, "AcqTime", -1, analysis.reader.AcqTime);
    api.ChannelWriteHeader(channel, outputPath.c_str(), "APPEND");
    const double cells = static_cast<double>(R + 2) * (M + 2);
    double written = 0;
    for (int32_t i = 1; i <= R; ++i)
        for (int32_t j = 1; j <= M; ++j) {
            float value = static_cast<float>(histogram.Get(i, j));
            // Cells that are zero or negative are not sent, so the progress count can stop well
            // short of the total.
            if (value > 0) {
                int32_t indices[2] = {i, j};
                api.ChannelSetBinValue(channel, value, indices, 2);
                ProgressUpdate(++written, cells);
            }
        }
    // A zero goes to the cell one past the last row and column, for a 32 by 32 histogram at 33,
    // 33. It is sent even when no other cell was.
    int32_t closing[2] = {R + 1, M + 1};
    api.ChannelSetBinValue(channel, 0.0, closing, 2);
    return true;
}

} // namespace

std::string PlotXYPrefix() {
    return std::string("PLOTXY Chan1=") + "[Pars.Chan]" + ", Element1=1" +
           ", Chan2=" + "[Pars.Chan]" + ", Element2=2";
}

// Only forgets the old handles; deleting the channels is left to FreeOutputChannels. The old file
// is removed so that channels written with "APPEND" do not land behind those of an earlier run.
bool SetOutputFile(cls_fatigue&, const std::string& path) {
    outputChannels.clear();
    if (path.empty()) {
        // Without it the run would end having written nothing, silently.
        ShowMessage("No output file was given", "ERROR");
        return false;
    }
    outputPath = path;
    tzwin32::removeFile(path);
    return true;
}

KeloHandle CreateTextChannel(cls_fatigue&) {
    KeloHandle channel = api.ChannelCreate(root, "TEXT", 2);
    // Replaces the whole list, which makes the text channel number one whatever was there before.
    outputChannels.assign(1, channel);
    if (!channel)
        return 0;
    SetTextValue(channel, "ChanType", -1, "SEQUENTIAL");
    Dimension(channel, 0, "time", "");
    Dimension(channel, 1, "value", "");
    SetTextValue(channel, "ChanName", -1, "results");
    return channel;
}

// "WRITE" starts the file, so this has to precede the histograms and curves, whose headers are
// appended.
void WriteFirstHeader(cls_fatigue&, KeloHandle channel) {
    if (channel)
        api.ChannelWriteHeader(channel, outputPath.c_str(), "WRITE");
}

void SetReportKeywords(KeloHandle channel) {
    SetChannelKeyword(channel, "PreferredPlot", "TABLE LE_Results");
    // The plot command above names this keyword as its table. The three texts are taken as they
    // stand now, so the report must be complete before this call.
    SetChannelKeyword(channel, "LE_Results", reports.results);
    SetChannelKeyword(channel, "LE_Material", reports.material);
    SetChannelKeyword(channel, "LE_Notes", reports.notes);
}

bool WriteCycleHistogram(cls_fatigue& analysis, const std::string& plotName) {
    return WriteHistogram(analysis, analysis.cycleHistogram, "RANFLW", "cyclehist",
                          analysis.reader.axisUnits, "mean", "counts", "RF_RangeMean", "Rainflow",
                          plotName);
}

bool WriteDamageHistogram(cls_fatigue& analysis, const std::string& plotName,
                          const std::string& meanUnits, const std::string& meanLabel) {
    // The null pointer leaves the HistogramType keyword unset. The mean axis is labelled by the
    // caller because its meaning varies with the input.
    return WriteHistogram(analysis, analysis.damageHistogram, "DAMAGE", "damage", meanUnits,
                          meanLabel, "% damage", nullptr, "Damage", plotName);
}

// Resets the shared point state, so points of an earlier curve that were not flushed are dropped.
// Dimension 0 is time; x and y are dimensions 1 and 2, the elements that PlotXYPrefix asks for.
KeloHandle CreateCurveChannel(cls_fatigue&, const std::string& xUnits, const std::string& xLabel,
                              const std::string& yUnits, const std::string& yLabel,
                              const std::string& name) {
    curvePointsAdded = 0;
    pendingPoints.clear();
    curvePointsLost = false;
    KeloHandle channel = api.ChannelCreate(root, "TENSOR", 3);
    if (!channel)
        return 0;
    outputChannels.push_back(channel);
    SetTextValue(channel, "ChanType", -1, "SEQUENTIAL");
    SetLongValue(channel, "DataModeNum", -1, 1);
    Dimension(channel, 0, "time", "sec");
    Dimension(channel, 1, xLabel, xUnits);
    Dimension(channel, 2, yLabel, yUnits);
    SetTextValue(channel, "ChanName", -1, name);
    SetDoubleValue(channel, "BaseTime", -1, 0.0);
    SetDoubleValue(channel, "SampleRate", -1, 1.0);
    return channel;
}

// Sends a block whenever 5000 points, or 10000 floats, are waiting. A curve of 12000 points goes
// out as 5000 and 5000 here and the last 2000 in FlushCurvePoints.
void AddCurvePoint(KeloHandle channel, float x, float y) {
    pendingPoints.push_back(x);
    pendingPoints.push_back(y);
    ++curvePointsAdded;
    if (pendingPoints.size() == 2 * kCurveBlock)
        WritePendingPoints(channel);
}

// Also catches a loss in an earlier full block, as the flag stays set until the next
// CreateCurveChannel.
bool FlushCurvePoints(KeloHandle channel) {
    if (!pendingPoints.empty())
        WritePendingPoints(channel);
    return !curvePointsLost || ReportWriteFailure();
}

bool WriteCurve(cls_fatigue&, KeloHandle channel, bool append,
                const std::vector<CurvePoint>& points) {
    if (!WriteCurveHeader(channel, append ? "APPEND" : "WRITE"))
        return false;
    for (const CurvePoint& p : points)
        AddCurvePoint(channel, p.x, p.y);
    return FlushCurvePoints(channel);
}

bool WriteExceedance(cls_fatigue& analysis) {
    ProgressText("writing exceedances");
    ProgressUpdate(0, 100);
    Exceedance curve;
    if (!MakeExceedance(analysis.cycleHistogram, curve))
        return false;
    ProgressUpdate(50, 100);
    KeloHandle channel =
        CreateCurveChannel(analysis, "", "Counts", "",
                           "Peaks and Valleys (" + analysis.reader.axisUnits + ")", "exceedance");
    if (!channel)
        return false;
    SetChannelKeyword(channel, "PreferredPlot",
                      PlotXYPrefix() +
                          ", YLower1=1, YUpper1=" + FormatNumber(10, 0, curve.countLimit) +
                          ", YLower2=" + FormatNumber(10, 4, -curve.levelLimit) +
                          ",YUpper2=" + FormatNumber(10, 4, curve.levelLimit) +
                          ", LogX=On, LogY=Off" + ", Title=Exceedance Plot");
    if (!WriteCurveHeader(channel, "APPEND"))
        return false;
    const int32_t levels = static_cast<int32_t>(curve.valleys.size());
    // Valleys and peaks are two bursts of one channel, each declared with the number of valley
    // levels, so both lists must be equally long. With 64 levels the bursts start at 0 and 64. The
    // flush between them gets the valleys out before the second burst opens.
    api.ChannelAddBurst(channel, 0.0, levels, 0);
    for (const CurvePoint& p : curve.valleys)
        AddCurvePoint(channel, p.x, p.y);
    if (!FlushCurvePoints(channel))
        return false;
    api.ChannelAddBurst(channel, levels, levels, 0);
    for (const CurvePoint& p : curve.peaks)
        AddCurvePoint(channel, p.x, p.y);
    if (!FlushCurvePoints(channel))
        return false;
    ProgressUpdate(100, 100);
    return true;
}

void FreeOutputChannels() {
    for (KeloHandle channel : outputChannels)
        if (channel)
            api.ObjectDelete(channel);
    outputChannels.clear();
}

void WriteInputInformation(cls_fatigue& analysis) {
    reports.AddTableRow("Min. Input", InputText(analysis.inputMinimum));
    reports.AddTableRow("Max. Input", InputText(analysis.inputMaximum));
    reports.AddTableLine("");
    const cls_datachan& r = analysis.reader;
    // Without a reader kind there is no channel to describe, and only the two input limits are
    // reported.
    if (r.kind.empty())
        return;
    reports.AddTableLine("INPUT CHANNEL INFORMATION");
    reports.AddTableLine("Filename          \t" + r.filePath);
    reports.AddTableLine("ChannelName       \t" + r.channelName);
    reports.AddTableLine("Channel Label     \t" + r.axisLabel);
    reports.AddTableLine("Channel Units     \t" + r.axisUnits);
    reports.AddTableLine("TimeSlice         \t" + r.timeSliceText);
    // The factor as the user gave it, not cut to two decimals.
    reports.AddTableLine("Scale Factor      \t" +
                         EnteredText(IsUndefined(analysis.SCALE) ? 1.0 : analysis.SCALE));
    reports.AddTableLine("Data Offset       \t" + FormatNumber(10, 4, r.offset));
    reports.AddTableLine("");
}

bool WriteLifeCurve(cls_fatigue& analysis, const LifeCurve& curve, const char* yLabel,
                    const char* name, const char* yUpper1, const std::string& title, bool append) {
    KeloHandle channel = CreateCurveChannel(analysis, "", "Cycles To Failure", "", yLabel, name);
    if (!channel)
        return false;
    // YLower1 and YUpper1 bound the cycles axis, element 1, and yUpper1 arrives as finished text.
    // The limits of the vertical axis come from the curve itself.
    SetChannelKeyword(channel, "PreferredPlot",
                      PlotXYPrefix() + ", YLower1=1.0, YUpper1=" + yUpper1 +
                          ", YLower2=" + FormatNumber(10, 3, curve.lowerY) +
                          ", YUpper2=" + FormatNumber(10, 3, curve.upperY) + ", LogX=On, LogY=On" +
                          ", Title=" + title);
    return WriteCurve(analysis, channel, append, curve.points);
}

bool WriteGrowthRateChannel(cls_fatigue& analysis, double CGI, double CGE, double TSI,
                            bool append) {
    KeloHandle channel = CreateCurveChannel(analysis, "", "Stress Intensity", "",
                                            "Crack Growth Rate", "dadN_deltaK");
    if (!channel)
        return false;
    // The axis limits are fixed and do not follow the constants.
    SetChannelKeyword(channel, "PreferredPlot",
                      PlotXYPrefix() + ", YLower1=1.0, YUpper1=100" +
                          ", YLower2=1.0e-12, YUpper2=1.0e-2" + ", LogX=On, LogY=On" +
                          ", Title=dadN vs. delta_K");
    return WriteCurve(analysis, channel, append, MakeCrackGrowthRateCurve(CGI, CGE, TSI));
}

} // namespace fatigue
