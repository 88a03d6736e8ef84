/*
 * Runs the FFT analysis: it checks the channels and the window, calculates all spectra, then
 * writes one result per channel. The output name and the append flag are read only after the
 * calculation, so an error in either is reported at that point.
 */
#include "analysis_runs.h"
#include "fft_analysis_calculator.h"
#include "run_frame.h"

namespace morvath {

int32_t RunFftAnalysis(KeloHandle analysis) {
    if (!ChannelsAreSequential(analysis))
        return ReportEngineError(analysis, "Channels are not sequential");
    const auto root = GetRoot(analysis);
    if (!root)
        return 0;
    const int32_t window = WindowCodeOf(analysis);
    if (window == 4)
        return ReportEngineError(analysis, "Window argument invalid");
    StartProgress(*root, "Calculating FFT");
    FftAnalysisCalculator calculator(window);
    calculator.SetProgressCallback(EngineProgressCallback);
    const auto count = GetChannelCount(analysis);
    if (!count)
        return 0;
    auto channels = WrapChannels(analysis, *count, "could not extract channel");
    if (!channels)
        return 0;
    if (!calculator.Run(Pointers(*channels)))
        return calculator.StopRequested() ? AbortEngineRun()
                                          : ReportEngineError(analysis, "Calculation failed.");
    const auto output = GetOutputFile(analysis);
    if (!output)
        return 0;
    // Starts at 0 and is read directly from the object, with an error text of its own for a failed
    // read.
    int32_t append = 0;
    if (!keloObjectGetLong(analysis, "Append", nullptr, -1, &append))
        return ReportEngineError(analysis, "Cannot get append flag");

    KeloOutputWriter writer(*root, *output, append != 0);
    writer.Open();
    bool allWritten = true;
    // A failed write is reported and clears allWritten, but later channels are still written. Each
    // input is released after its own result.
    for (std::size_t i = 0; i < channels->size(); ++i) {
        SpectrumChannel result = calculator.Results()[i];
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
