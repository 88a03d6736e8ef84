// Upsampling: every channel to a whole multiple of its rate, by the user's
// factor or to the least common multiple of the channels' rates, through the
// resampler of the resampling analysis.
#include "analysis_runs.h"
#include "common_rate.h"
#include "run_frame.h"

#include <vector>

namespace morvath {

namespace {
// The resampler's own bound on the rate ratio.
constexpr int32_t kMostFactor = 16;
} // namespace

double InputCommonRate(KeloHandle analysis) {
    int32_t count = 0;
    if (!keloObjectGetSize(analysis, "Channels", nullptr, -1, &count))
        return 0;
    std::vector<double> rates;
    for (int32_t i = 0; i < count; ++i) {
        KeloHandle channel = 0;
        double rate = 0;
        if (!keloObjectGetObject(analysis, "Channels", nullptr, i, &channel) || channel == 0 ||
            !keloObjectGetDouble(channel, "SampleRate", nullptr, -1, &rate))
            return 0;
        rates.push_back(rate);
    }
    return CommonMultipleRate(rates);
}

int32_t RunUpsampling(KeloHandle analysis) {
    if (!ChannelsAreSequential(analysis))
        return ReportEngineError(analysis, "Channels must be sequential.  Tensors not allowed.");
    const auto output = GetOutputFile(analysis);
    if (!output)
        return 0;
    const auto count = GetChannelCount(analysis);
    if (!count)
        return 0;
    const std::string mode = ObjectText(analysis, "Mode");
    if (mode == "Least Common Multiple") {
        const double rate = InputCommonRate(analysis);
        if (rate <= 0)
            return ReportEngineError(analysis,
                                     "The sample rates of the channels have no common multiple");
        return ResampleChannels(
            analysis, *output, *count, [rate](double) { return rate; }, "Upsampling Analysis");
    }
    if (mode != "Factor")
        return ReportEngineError(analysis, "Mode argument invalid");
    const auto factor = GetLongParam(analysis, "Factor");
    if (!factor)
        return 0;
    if (*factor < 1 || *factor > kMostFactor)
        return ReportEngineError(analysis, "Upsample factor must be a whole number from 1 to 16");
    const double times = *factor;
    return ResampleChannels(
        analysis, *output, *count, [times](double rate) { return rate * times; },
        "Upsampling Analysis");
}

} // namespace morvath
