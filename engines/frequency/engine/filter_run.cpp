#include "analysis_runs.h"
#include "backward_spool_writer.h"
#include "codes.h"
#include "filter_design.h"
#include "filtering_engine.h"
#include "held_time_history.h"
#include "run_frame.h"

#include <cfloat>

namespace morvath {

namespace {

constexpr uint32_t kPreviewPoints = 200;

bool CutoffInRange(double cutoff) {
    // Written so that NaN is refused too.
    return cutoff >= DBL_EPSILON && cutoff <= 1.0 - DBL_EPSILON;
}

int32_t RunPreview(KeloHandle analysis, int32_t count, int32_t filterType, int32_t passType,
                   int32_t order, bool zeroPhase, double cutoff1, double cutoff2, int32_t window) {
    if (count > 0) {
        KeloHandle channel = 0;
        if (!keloObjectGetObject(analysis, "Channels", nullptr, 0, &channel) || channel == 0)
            return ReportEngineError(analysis, "Chanobject init error");
        double rate = 0.0;
        if (!keloObjectGetDouble(channel, "SampleRate", nullptr, -1, &rate))
            return ReportEngineError(analysis, "Cannot get param SampleRate");
    }
    std::vector<float> magnitude(kPreviewPoints), phase(kPreviewPoints);
    const int32_t status = Preview(cutoff1, cutoff2, order, filterType, passType, window,
                                   magnitude.data(), phase.data(), kPreviewPoints);
    AdjustPreviewForFiltering(filterType, passType, order, zeroPhase, magnitude.data(),
                              phase.data(), kPreviewPoints);
    for (uint32_t i = 0; i < kPreviewPoints; ++i) {
        keloObjectSetDouble(analysis, "PhaseBuffer", nullptr, static_cast<int32_t>(i), phase[i]);
        keloObjectSetDouble(analysis, "MagBuffer", nullptr, static_cast<int32_t>(i), magnitude[i]);
    }
    const char* text = status == -1 ? "NotStable" : status == 1 ? "OK" : "DataNotAvailable";
    keloObjectSetCString(analysis, "FilterStatus", nullptr, -1, text);
    return 1;
}

// Forward into memory, then backward from it into the output. The forward
// result is held as the data file would hold it (floats), so the output is
// what a temporary file would give, without writing and reading one back; the
// backward result takes its place, 4 bytes a point in all.
bool FilterZeroPhase(KeloInputChannel& input, FilterDesign& design, KeloOutputWriter& output,
                     bool& stopped) {
    HeldTimeHistory forwardResult;
    FilteringEngine forward(input, design);
    forward.SetProgressCallback(EngineProgressCallback);
    if (!forward.Run(forwardResult.Writer())) {
        stopped = forward.StopRequested();
        return false;
    }
    FilteringEngine backward(forwardResult, design);
    backward.SetProgressCallback(EngineProgressCallback);
    BackwardSpoolWriter spool(output, forwardResult.Samples());
    if (!backward.RunBackward(spool)) {
        stopped = backward.StopRequested();
        return false;
    }
    return true;
}

} // namespace

int32_t RunFilterDesign(KeloHandle analysis) {
    const auto root = GetRoot(analysis);
    if (!root)
        return 0;
    if (!ChannelsAreSequential(analysis))
        return ReportEngineError(analysis, "Channels are not sequential");
    int32_t count = 0;
    if (!keloObjectGetSize(analysis, "Channels", nullptr, -1, &count))
        return ReportEngineError(analysis, "Cannot get number of channels");
    const auto output = GetOutputFile(analysis);
    if (!output)
        return 0;
    const auto append = GetLongParam(analysis, "Append");
    if (!append)
        return 0;
    const int32_t window = WindowCodeOf(analysis);
    const int32_t filterType = FilterTypeCodeOf(analysis);
    const int32_t passType = PassTypeCodeOf(analysis);
    if (window == 4)
        return ReportEngineError(analysis, "Window argument invalid");
    if (filterType == 3)
        return ReportEngineError(analysis, "FilterType not valid");
    if (passType == 4)
        return ReportEngineError(analysis, "PassType not valid");
    auto order = GetLongParam(analysis, "Order");
    if (!order)
        return 0;
    if (*order < 1 || *order > 1000)
        return ReportEngineError(analysis, "Order out of range");
    auto zeroPhase = GetLongParam(analysis, "ZeroPhase");
    const auto cutoff1 = zeroPhase ? GetDoubleParam(analysis, "Cutoff1") : std::nullopt;
    const auto cutoff2 = cutoff1 ? GetDoubleParam(analysis, "Cutoff2") : std::nullopt;
    if (!cutoff2)
        return 0;
    if (!CutoffInRange(*cutoff1))
        return ReportEngineError(analysis, "Cutoff1 out of range");
    if (!CutoffInRange(*cutoff2))
        return ReportEngineError(analysis, "Cutoff2 out of range");
    // A FIR has linear phase already: zero phase is had by doubling the order
    // and removing the delay instead of a backward pass.
    if (filterType == kFir && *zeroPhase != 0) {
        *zeroPhase = 0;
        *order *= 2;
    }
    const auto onlyBuffers = GetLongParam(analysis, "OnlyGetBuffers");
    if (!onlyBuffers)
        return 0;
    if (*onlyBuffers != 0)
        return RunPreview(analysis, count, filterType, passType, *order, *zeroPhase != 0, *cutoff1,
                          *cutoff2, window);
    if (count <= 0)
        return ReportEngineError(analysis, "No channels to analyze");

    StartProgress(*root, "Filtering Data");
    FilterDesign design(filterType, passType, *order, *cutoff1, *cutoff2, window);
    if (!design.Design())
        return ReportEngineError(analysis, "Filter design failed.");
    if (!design.IsStable())
        return ReportEngineError(analysis, "Filter design is unstable");
    const std::vector<double> a = design.Filter()->Denominator();
    const std::vector<double> b = design.Filter()->Numerator();
    for (std::size_t i = 0; i < a.size(); ++i)
        keloObjectSetDouble(analysis, "AutoRegressiveCoeff", nullptr, static_cast<int32_t>(i),
                            a[i]);
    for (std::size_t i = 0; i < b.size(); ++i)
        keloObjectSetDouble(analysis, "MovingAvgCoeff", nullptr, static_cast<int32_t>(i), b[i]);

    KeloOutputWriter writer(*root, *output, *append != 0);
    writer.Open();
    for (int32_t i = 0; i < count; ++i) {
        KeloHandle channel = 0;
        if (!keloObjectGetObject(analysis, "Channels", nullptr, i, &channel) || channel == 0) {
            writer.Close();
            DiscardOutput(*root, *output, *append != 0);
            return ReportEngineError(analysis, "Chanobject init error");
        }
        KeloInputChannel input(channel);
        bool stopped = false;
        bool ok;
        if (*zeroPhase != 0) {
            ok = FilterZeroPhase(input, design, writer, stopped);
        } else {
            FilteringEngine engine(input, design);
            engine.SetProgressCallback(EngineProgressCallback);
            ok = engine.Run(writer);
            stopped = engine.StopRequested();
        }
        if (!ok) {
            writer.Close();
            DiscardOutput(*root, *output, *append != 0);
            if (stopped)
                return AbortEngineRun();
            return ReportEngineError(analysis, "Could not write results.");
        }
    }
    writer.Close();
    EndEngineRun();
    return 1;
}

} // namespace morvath
