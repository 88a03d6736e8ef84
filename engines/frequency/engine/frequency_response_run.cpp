/*
 * Runs the frequency response analysis: one calculation over all channels, from which up to five
 * kinds of result are written according to the store flags. Parameters are checked before the
 * calculation, and the writer is made only after it has succeeded. The kinds are written one after
 * another, each for all its channels, so the order of the blocks below is the order of the
 * channels in the file.
 */
#include "analysis_runs.h"
#include "frf_calculator.h"
#include "run_frame.h"

#include <array>
#include <string>

namespace morvath {

int32_t RunFrequencyResponse(KeloHandle analysis) {
    if (!ChannelsAreSequential(analysis))
        return ReportEngineError(analysis, "Channels must be sequential.  Tensors not allowed.");
    const auto count = GetChannelCount(analysis);
    if (!count)
        return 0;
    const auto output = GetOutputFile(analysis);
    if (!output)
        return 0;
    const auto blocksize = GetLongParam(analysis, "Blocksize");
    if (!blocksize)
        return ReportEngineError(analysis, "Failed to get Blocksize.");
    const auto overlap = GetLongParam(analysis, "Overlap");
    if (!overlap)
        return ReportEngineError(analysis, "Failed to get Overlap.");
    const int32_t window = WindowCodeOf(analysis);
    if (window == 4)
        return ReportEngineError(analysis, "Window not valid.");
    const int32_t average = AverageCodeOf(analysis);
    if (average == 3)
        return ReportEngineError(analysis, "AverageType not valid.");
    const int32_t weighting = WeightingCodeOf(analysis);
    if (weighting == 4)
        return ReportEngineError(analysis, "Weighting not valid.");
    const int32_t intDiff = IntDiffCodeOf(analysis);
    if (intDiff == 3)
        return ReportEngineError(analysis, "IntDiff not valid.");

    // The positions matter: the flags are picked from store by index below, so a key moved here
    // has to be moved there too.
    const std::array<const char*, 5> keys{"StoreAutoPwr", "StoreXPwr", "StoreCoherence", "StoreFRF",
                                          "StoreODSFRF"};
    std::array<int32_t, 5> store{};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto flag = GetLongParam(analysis, keys[i]);
        if (!flag)
            return ReportEngineError(analysis, std::string("Failed to get ") + keys[i] + ".");
        store[i] = *flag;
    }
    const bool storeAuto = store[0] != 0, storeCross = store[1] != 0,
               storeCoherence = store[2] != 0, storeOds = store[4] != 0;
    // With no flag set the run would have nothing to write, so the response is stored by default:
    // 0,0,0,0,0 writes the FRF, while 1,0,0,0,0 writes only the auto powers.
    const bool storeFrf = store[3] != 0 || !(storeAuto || storeCross || storeCoherence || storeOds);

    FrfCalculator calculator(*blocksize, window, *overlap, average, weighting, intDiff, 1.0, 0.0,
                             0);
    const auto root = GetRoot(analysis);
    if (!root)
        return 0;
    StartProgress(*root, "FRF Analysis");
    calculator.SetProgressCallback(EngineProgressCallback);
    auto channels = WrapChannels(analysis, *count, "Chanobject init error");
    if (!channels)
        return 0;
    if (!calculator.Run(Pointers(*channels)))
        return calculator.StopRequested() ? AbortEngineRun()
                                          : ReportEngineError(analysis, "Calculation failed.");

    // The append flag is fixed to false; this run reads no Append parameter.
    KeloOutputWriter writer(*root, *output, false);
    writer.Open();
    bool allWritten = true;
    // Shared by all the blocks below: a failed write is reported and remembered, and writing goes
    // on with the next result.
    auto check = [&](bool written) {
        if (!written) {
            keloObjectError(analysis, "Could not write results.");
            allWritten = false;
        }
    };
    const std::size_t n = channels->size();
    // Auto powers come one per channel, so four channels give four.
    if (storeAuto)
        for (std::size_t i = 0; i < n; ++i)
            check(AutoPowerChannel(calculator.AutoPowers()[i]).Write(writer));
    // Cross powers, coherences and responses number one less than the channels: four channels give
    // three and a single channel none. Writing the test as k + 1 < n avoids n - 1, which would
    // wrap around for n = 0.
    if (storeCross)
        for (std::size_t k = 0; k + 1 < n; ++k)
            check(CrossPowerChannel(calculator.CrossPowers()[k]).Write(writer));
    if (storeCoherence)
        for (std::size_t k = 0; k + 1 < n; ++k)
            check(calculator.MakeCoherence(k).Write(writer));
    if (storeFrf)
        for (std::size_t k = 0; k + 1 < n; ++k)
            check(calculator.MakeFrf(k).Write(writer));
    // Here each channel has a result, so j runs over all n. The mark has to be set before Write
    // for the result to be written as this kind.
    if (storeOds)
        for (std::size_t j = 0; j < n; ++j) {
            FrfChannel ods = calculator.MakeOdsFrf(j);
            ods.SetOds(true);
            check(ods.Write(writer));
        }
    // The inputs are released together after the last kind is written, not one by one, as each
    // block goes through the channels again.
    channels->clear();
    writer.Close();
    EndEngineRun();
    return allWritten ? 1 : 0;
}

} // namespace morvath
