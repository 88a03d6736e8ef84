/*
 * Designs one digital filter from the analysis parameters and then either shows its response or
 * applies it to the channels. The preview path fills the object's buffers and returns before any
 * output writer exists. The filtering path stores the coefficients on the object and takes the
 * channels one at a time, in a single forward pass or, for zero phase, forward into a scratch file
 * and backward into the output. The first channel that fails ends the run.
 */
#include "analysis_runs.h"
#include "backward_spool_writer.h"
#include "codes.h"
#include "filter_design.h"
#include "filtering_engine.h"
#include "run_frame.h"
#include "scratch_folder.h"
#include "spooled_time_history.h"

#include <tzwin32/replacing_file.h>

#include <cfloat>

namespace morvath {

namespace {

// Sizes both preview arrays and is the count given to the preview functions, so the two must stay
// equal.
constexpr uint32_t kPreviewPoints = 200;

// Both ends are excluded: 0 and 1 are refused, 0.5 passes. No sample rate enters the test.
bool CutoffInRange(double cutoff) {
    // Written so that NaN is refused too.
    return cutoff >= DBL_EPSILON && cutoff <= 1.0 - DBL_EPSILON;
}

int32_t RunPreview(KeloHandle analysis, int32_t count, int32_t filterType, int32_t passType,
                   int32_t order, bool zeroPhase, double cutoff1, double cutoff2, int32_t window) {
    // A preview works without channels. When there are some, the first must be reachable and have
    // a readable SampleRate; the others are not looked at.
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
    // The buffers are set whatever the status was, so a reader has to consult FilterStatus to know
    // whether they hold a response.
    for (uint32_t i = 0; i < kPreviewPoints; ++i) {
        keloObjectSetDouble(analysis, "PhaseBuffer", nullptr, static_cast<int32_t>(i), phase[i]);
        keloObjectSetDouble(analysis, "MagBuffer", nullptr, static_cast<int32_t>(i), magnitude[i]);
    }
    const char* text = status == -1 ? "NotStable" : status == 1 ? "OK" : "DataNotAvailable";
    keloObjectSetCString(analysis, "FilterStatus", nullptr, -1, text);
    // An unstable or failed design still counts as a successful preview run; only the text in
    // FilterStatus tells them apart.
    return 1;
}

// Why the scratch file of a zero-phase pass failed, in the user's words.
std::string ScratchFailure(const std::string& folder, const SpooledTimeHistory& spool) {
    // The spool remembers whether its error came from writing or reading, which picks the first
    // words; the reason follows after the folder name.
    return std::string(spool.ErrorWasWrite() ? "Cannot write" : "Cannot read") +
           " the temporary file of zero-phase filtering in '" + folder +
           "': " + tzwin32::describeWriteFailure(spool.Error(), folder + "/.zero-phase");
}

// Forward into a scratch file, then backward from it into the output: each
// backward block takes the place of the forward points it was read from, and
// the channel goes to the output in order at its end. Memory holds a block,
// whatever the channel's length. `failure` gets the words of a scratch file
// that could not be made, written or read.
bool FilterZeroPhase(const ScratchFolder& scratch, KeloInputChannel& input, FilterDesign& design,
                     KeloOutputWriter& output, bool& stopped, std::string& failure) {
    const int file = scratch.NewFile();
    if (file < 0) {
        // This reads errno as NewFile left it, so no other call may be put between the two.
        failure = "Getting temporary file failed: " +
                  tzwin32::describeWriteFailure(errno, scratch.Path() + "/.zero-phase");
        return false;
    }
    // Declared before the backward pass and its writer because both refer to it: it is destroyed
    // after them.
    SpooledTimeHistory forwardResult(file);
    FilteringEngine forward(input, design);
    forward.SetProgressCallback(EngineProgressCallback);
    // The forward pass does not touch the output, so a stop or failure here leaves nothing of this
    // channel in it.
    bool ok = forward.Run(forwardResult.Writer());
    stopped = forward.StopRequested();
    if (ok) {
        FilteringEngine backward(forwardResult, design);
        backward.SetProgressCallback(EngineProgressCallback);
        BackwardSpoolWriter spool(output, forwardResult);
        ok = backward.RunBackward(spool);
        stopped = backward.StopRequested();
    }
    // Only an error of the scratch file is put into words. After a stop or a failure elsewhere the
    // text stays empty, and the caller picks the message.
    if (!ok && !stopped && forwardResult.Error() != 0)
        failure = ScratchFailure(scratch.Path(), forwardResult);
    return ok;
}

} // namespace

int32_t RunFilterDesign(KeloHandle analysis) {
    const auto root = GetRoot(analysis);
    if (!root)
        return 0;
    if (!ChannelsAreSequential(analysis))
        return ReportEngineError(analysis, "Channels are not sequential");
    // The count may be 0 at this point: the preview accepts that, and the filtering path refuses
    // it further down.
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
    // The limit applies to the order as entered. A zero-phase FIR doubles it afterwards, so an
    // entered 800 passes here and reaches the design as 1600.
    if (*order < 1 || *order > 1000)
        return ReportEngineError(analysis, "Order out of range");
    auto zeroPhase = GetLongParam(analysis, "ZeroPhase");
    const auto cutoff1 = zeroPhase ? GetDoubleParam(analysis, "Cutoff1") : std::nullopt;
    const auto cutoff2 = cutoff1 ? GetDoubleParam(analysis, "Cutoff2") : std::nullopt;
    // Each of the three reads happens only if the one before it succeeded, so an empty cutoff2
    // stands for a failure of any of them.
    if (!cutoff2)
        return 0;
    if (!CutoffInRange(*cutoff1))
        return ReportEngineError(analysis, "Cutoff1 out of range");
    // Cutoff2 must be in range whatever the pass type is.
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
    // A zero-phase FIR arrives here with the doubled order and the flag cleared, so the preview
    // shows the same filter as a filtering run would use.
    if (*onlyBuffers != 0)
        return RunPreview(analysis, count, filterType, passType, *order, *zeroPhase != 0, *cutoff1,
                          *cutoff2, window);
    if (count <= 0)
        return ReportEngineError(analysis, "No channels to analyze");

    StartProgress(*root, "Filtering Data");
    // One design serves all channels and both passes. It takes no sample rate, so the cutoffs are
    // relative and apply to each channel at its own rate.
    FilterDesign design(filterType, passType, *order, *cutoff1, *cutoff2, window);
    if (!design.Design())
        return ReportEngineError(analysis, "Filter design failed.");
    if (!design.IsStable())
        return ReportEngineError(analysis, "Filter design is unstable");
    // Read only after the design has succeeded and proved stable, so a refused design leaves the
    // coefficients on the object untouched.
    const std::vector<double> a = design.Filter()->Denominator();
    const std::vector<double> b = design.Filter()->Numerator();
    for (std::size_t i = 0; i < a.size(); ++i)
        keloObjectSetDouble(analysis, "AutoRegressiveCoeff", nullptr, static_cast<int32_t>(i),
                            a[i]);
    for (std::size_t i = 0; i < b.size(); ++i)
        keloObjectSetDouble(analysis, "MovingAvgCoeff", nullptr, static_cast<int32_t>(i), b[i]);

    // The file the output replaces stays until the new one is whole (its
    // first header replaces it): a run that ends early leaves it as it was,
    // the class dropping what the run began to write.
    KeloOutputWriter writer(*root, *output, *append != 0);
    // One folder serves the whole run, and each channel takes a new file in it. It is opened only
    // when a backward pass is needed, and before the loop, so a failure shows up before any
    // channel is filtered.
    ScratchFolder scratch;
    if (*zeroPhase != 0) {
        std::string why;
        if (!scratch.Open(analysis, why))
            return ReportEngineError(analysis, "Getting temporary file failed: " + why);
    }
    // Each input channel is fetched and wrapped inside the loop and dropped at the end of its
    // turn, so only one is held at a time.
    for (int32_t i = 0; i < count; ++i) {
        KeloHandle channel = 0;
        if (!keloObjectGetObject(analysis, "Channels", nullptr, i, &channel) || channel == 0) {
            writer.Close();
            return ReportEngineError(analysis, "Chanobject init error");
        }
        KeloInputChannel input(channel);
        bool stopped = false;
        bool ok;
        std::string failure;
        if (*zeroPhase != 0) {
            ok = FilterZeroPhase(scratch, input, design, writer, stopped, failure);
        } else {
            FilteringEngine engine(input, design);
            engine.SetProgressCallback(EngineProgressCallback);
            ok = engine.Run(writer);
            stopped = engine.StopRequested();
        }
        // The writer is closed before either way out. A stop is tested first, so that it is not
        // reported as a write error.
        if (!ok) {
            writer.Close();
            if (stopped)
                return AbortEngineRun();
            return ReportEngineError(analysis,
                                     failure.empty() ? "Could not write results." : failure);
        }
    }
    writer.Close();
    EndEngineRun();
    return 1;
}

} // namespace morvath
