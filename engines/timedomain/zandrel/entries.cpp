// The seven exports: each makes one engine over the analysis object, runs it
// and destroys it. Four of them first cut the inputs down to the triggered
// samples. Nothing is thrown across an export.
#include "entries.h"

#include <memory>
#include <new>
#include <string>

#include "burst_history_io.h"
#include "peak_valley_io.h"
#include "pv_matrix_io.h"
#include "rainflow_io.h"
#include "relative_damage_io.h"
#include "time_at_level_io.h"
#include "time_history_io.h"

namespace timedomain {
namespace {

// Deletes the output file of a stopped run unless the run was appending to an
// existing file, whose earlier contents are not this run's to remove.
template <typename Engine> void discardOutput(KeloHandle analysis, std::unique_ptr<Engine> engine) {
    const std::string file = engine->outputFile();
    engine.reset();
    int32_t append = 0;
    keloObjectGetBool(analysis, "Append", nullptr, -1, &append);
    if (append == 0)
        keloObjectDeleteFile(analysis, file.c_str());
}

// Nonzero only when the run succeeded and no error was reported on the way.
template <typename Engine> int32_t runEngine(KeloHandle analysis) {
    try {
        auto engine = std::make_unique<Engine>(analysis);
        const bool ran = engine->healthy() && engine->run();
        if (ran && engine->healthy())
            return 1;
        // A cancelled run leaves no part-written file behind to be taken for
        // a result; the engine goes first so its output channels are closed.
        if (engine->cancelled())
            discardOutput(analysis, std::move(engine));
        return 0;
    } catch (const std::bad_alloc&) {
        return keloObjectError(analysis, "Out of memory!");
    } catch (...) {
        return keloObjectError(analysis, "Internal error in the time-domain engine!");
    }
}

template <typename Engine> int32_t runTriggeredEngine(KeloHandle analysis) {
    try {
        TriggerPrePass prePass(analysis);
        if (!prePass.run())
            return 0;
        return runEngine<Engine>(analysis);
    } catch (const std::bad_alloc&) {
        return keloObjectError(analysis, "Out of memory!");
    }
}

} // namespace
} // namespace timedomain

using namespace timedomain;

ZANDREL_EXPORT int32_t TimeHistoryEngine(KeloHandle analysis) {
    return runEngine<TimeHistoryIO>(analysis);
}

ZANDREL_EXPORT int32_t BurstHistoryEngine(KeloHandle analysis) {
    return runEngine<BurstHistoryIO>(analysis);
}

ZANDREL_EXPORT int32_t PeakValleyEngine(KeloHandle analysis) {
    return runTriggeredEngine<PeakValleyIO>(analysis);
}

ZANDREL_EXPORT int32_t PeakValleyMatrixEngine(KeloHandle analysis) {
    return runTriggeredEngine<PVMatrixIO>(analysis);
}

ZANDREL_EXPORT int32_t RainflowEngine(KeloHandle analysis) {
    return runTriggeredEngine<RainflowIO>(analysis);
}

ZANDREL_EXPORT int32_t RelativeDamageEngine(KeloHandle analysis) {
    return runEngine<RelativeDamageIO>(analysis);
}

ZANDREL_EXPORT int32_t TimeAtLevelEngine(KeloHandle analysis) {
    return runTriggeredEngine<TimeAtLevelIO>(analysis);
}
