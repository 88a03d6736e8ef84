// Nothing is thrown across an export.
#include "exports.h"

#include <new>

namespace {

// Gives each exported engine the same shell: the export passes its run function and the analysis
// object here, and the run's result goes back unchanged. An exception ends the run, is reported on
// the analysis object, and the value of keloObjectError becomes the export's result.
int32_t guarded(int32_t (*run)(KeloHandle), KeloHandle analysis) {
    try {
        return run(analysis);
    } catch (const std::bad_alloc&) {
        // This handler must stay ahead of the catch-all, as handlers are tried in order and the
        // general one would take this case too.
        return keloObjectError(analysis, "Out of memory!");
    } catch (...) {
        return keloObjectError(analysis, "Internal error in the kernel's analysis library!");
    }
}

} // namespace

KELO_ANALYSIS_EXPORT int32_t StatisticsEngine(KeloHandle analysis) {
    return guarded(kelo_analysis::runStatistics, analysis);
}
KELO_ANALYSIS_EXPORT int32_t CalculatorEngine(KeloHandle analysis) {
    return guarded(kelo_analysis::runCalculator, analysis);
}
KELO_ANALYSIS_EXPORT int32_t AppendEngine(KeloHandle analysis) {
    return guarded(kelo_analysis::runAppend, analysis);
}
KELO_ANALYSIS_EXPORT int32_t TabularEngine(KeloHandle analysis) {
    return guarded(kelo_analysis::runTabular, analysis);
}
KELO_ANALYSIS_EXPORT int32_t MetaDataEngine(KeloHandle analysis) {
    return guarded(kelo_analysis::runMetaData, analysis);
}
KELO_ANALYSIS_EXPORT int32_t AsciiOutputEngine(KeloHandle analysis) {
    return guarded(kelo_analysis::runAsciiOutput, analysis);
}
KELO_ANALYSIS_EXPORT int32_t RosetteEngine(KeloHandle analysis) {
    return guarded(kelo_analysis::runRosette, analysis);
}
KELO_ANALYSIS_EXPORT int32_t InverseFFTEngine(KeloHandle analysis) {
    return guarded(kelo_analysis::runInverseFft, analysis);
}
