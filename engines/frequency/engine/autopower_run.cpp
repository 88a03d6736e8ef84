/*
 * Runs the auto power analysis in three stages: read and check the parameters, calculate all
 * channels, then write one result per channel. The output writer is made only after the
 * calculation has succeeded, so refused parameters, a stop or a failed calculation end the run
 * before anything is written.
 */
#include "analysis_runs.h"
#include "block_spectrum_calculator.h"
#include "run_frame.h"

#include <cfloat>
#include <cmath>

namespace morvath {

int32_t RunAutoPower(KeloHandle analysis) {
    if (!ChannelsAreSequential(analysis))
        return ReportEngineError(analysis, "Channels are not sequential");
    const auto output = GetOutputFile(analysis);
    if (!output)
        return 0;
    const auto append = GetLongParam(analysis, "Append");
    if (!append)
        return 0;
    const auto blocksize = GetLongParam(analysis, "Blocksize");
    if (!blocksize)
        return 0;
    const auto overlap = GetLongParam(analysis, "Overlap");
    if (!overlap)
        return 0;
    const auto rms = GetLongParam(analysis, "RMS");
    if (!rms)
        return 0;
    const auto dbRef = GetDoubleParam(analysis, "dBRef");
    if (!dbRef)
        return 0;
    const auto count = GetChannelCount(analysis);
    if (!count)
        return 0;
    // An invalid setting comes back from these readers as a code of its own, which the checks
    // below refuse: 4 for window, units and weighting, 3 for average and integration.
    const int32_t window = WindowCodeOf(analysis);
    const int32_t average = AverageCodeOf(analysis);
    const int32_t weighting = WeightingCodeOf(analysis);
    const int32_t units = SpectralUnitsCodeOf(analysis);
    const int32_t intDiff = IntDiffCodeOf(analysis);
    if (window == 4)
        return ReportEngineError(analysis, "Window argument invalid");
    if (average == 3)
        return ReportEngineError(analysis, "AverageType not valid");
    if (units == 4)
        return ReportEngineError(analysis, "Spectrum Units not valid");
    if (weighting == 4)
        return ReportEngineError(analysis, "Weighting not valid");
    if (intDiff == 3)
        return ReportEngineError(analysis, "Integration not valid");
    // NaN is refused with infinity: a dB reference must be a finite number.
    if (!std::isfinite(*dbRef))
        return ReportEngineError(analysis, "dBRef not valid");
    const auto root = GetRoot(analysis);
    if (!root)
        return 0;
    StartProgress(*root, "AutoPower Analysis");
    // The RMS parameter is a number, and any value but 0 switches it on.
    BlockSpectrumCalculator calculator(*blocksize, window, *overlap, average, units, weighting,
                                       intDiff, *rms != 0, *dbRef, 0.0, 0);
    calculator.SetProgressCallback(EngineProgressCallback);
    auto channels = WrapChannels(analysis, *count, "Chanobject init error");
    if (!channels)
        return 0;
    if (!calculator.Run(Pointers(*channels))) {
        // A stop by the user also makes Run return false, so it is asked for first; otherwise it
        // would be reported as a failed calculation.
        if (calculator.StopRequested())
            return AbortEngineRun();
        return ReportEngineError(analysis,
                                 "Calculation failed.  If you are analyzing a burst history make "
                                 "sure \nthe blocksize is less than the length of the shortest "
                                 "burst.");
    }
    KeloOutputWriter writer(*root, *output, *append != 0);
    writer.Open();
    // One failed write does not end the loop: the error is reported, the remaining channels are
    // still tried, and the run returns 0 at the end.
    bool allWritten = true;
    // Results and input channels share the index i. Input i is released once its result has been
    // through Write, so the inputs are given up one by one during writing.
    for (std::size_t i = 0; i < channels->size(); ++i) {
        const AutoPowerChannel result = calculator.Results()[i];
        if (!result.Write(writer)) {
            keloObjectError(analysis, "Could not write results.");
            allWritten = false;
        }
        (*channels)[i].reset();
    }
    writer.Close();
    EndEngineRun();
    return allWritten ? 1 : 0;
}

} // namespace morvath
