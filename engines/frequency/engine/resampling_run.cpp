/*
 * Resamples each channel of an analysis into one new output file. RunResampling checks the
 * channels and parameters before anything is written, then ResampleChannels takes the channels one
 * by one through a Resampler into a shared writer. Both return 1 for success and 0 for failure.
 */
#include "analysis_runs.h"
#include "resampler.h"
#include "run_frame.h"

#include <cfloat>

namespace morvath {

// newRateOf maps a channel's own rate to its new one, so a caller can ask for a fixed rate or one
// relative to the input. Any failure drops the whole file, including channels already finished.
int32_t ResampleChannels(KeloHandle analysis, const std::string& output, int32_t count,
                         const std::function<double(double)>& newRateOf, const char* title) {
    const auto root = GetRoot(analysis);
    if (!root)
        return 0;
    StartProgress(*root, title);
    KeloOutputWriter writer(*root, output, false);
    writer.Open();
    for (int32_t i = 0; i < count; ++i) {
        KeloHandle channel = 0;
        if (!keloObjectGetObject(analysis, "Channels", nullptr, i, &channel) || channel == 0) {
            // The writer lets go of its channel before the file is deleted; the other failure
            // paths keep this order.
            writer.Close();
            DiscardOutput(*root, output, false);
            return ReportEngineError(analysis, "Chanobject init error");
        }
        KeloInputChannel input(channel);
        Resampler resampler(input, newRateOf(input.GetSampleRate()));
        if (!resampler.PrepareResampler()) {
            writer.Close();
            DiscardOutput(*root, output, false);
            return ReportEngineError(analysis, "Upsample factor can not be greater than 16.\n"
                                               "Downsample factor can not be greater than 20.");
        }
        resampler.SetProgressCallback(EngineProgressCallback);
        if (!resampler.Run(writer)) {
            writer.Close();
            DiscardOutput(*root, output, false);
            // The user's cancel is no failure to report.
            if (resampler.StopRequested())
                return AbortEngineRun();
            return ReportEngineError(analysis, "Could not write results.");
        }
    }
    writer.Close();
    EndEngineRun();
    return 1;
}

int32_t RunResampling(KeloHandle analysis) {
    if (!ChannelsAreSequential(analysis))
        return ReportEngineError(analysis, "Channels must be sequential.  Tensors not allowed.");
    const auto output = GetOutputFile(analysis);
    if (!output)
        return 0;
    const auto rate = GetDoubleParam(analysis, "SampleRate");
    if (!rate)
        return 0;
    // Written so that NaN is refused too.
    if (!(*rate >= DBL_EPSILON && *rate <= DBL_MAX))
        return ReportEngineError(analysis, "SampleRate not valid");
    const auto count = GetChannelCount(analysis);
    if (!count)
        return 0;
    const double newRate = *rate;
    // The input rate is ignored: every channel gets the same new rate.
    return ResampleChannels(
        analysis, *output, *count, [newRate](double) { return newRate; }, "Resampling Analysis");
}

} // namespace morvath
