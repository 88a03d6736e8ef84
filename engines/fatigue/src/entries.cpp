// The six engine exports: one analysis handle in, 1 on success, 0 on failure
// (the reasons already reported on the analysis object).
#include "analyses.h"
#include "kelo_binding.h"
#include "result_writers.h"

#define FATIGUE_EXPORT extern "C" __attribute__((visibility("default")))

namespace fatigue {
namespace {

// Binds keloapi for the length of one run and releases everything the run
// took, progress included, on every path.
template <class Analysis, class Run> int32_t RunExport(KeloHandle analysisObject, Run run) {
    if (!analysisObject)
        return 0;
    if (!kelo::BindKeloApi(analysisObject)) {
        kelo::UnbindKeloApi();
        return 0;
    }
    BinOverflow = false;
    int32_t result = 0;
    {
        Analysis analysis;
        result = run(analysis, analysisObject) ? 1 : 0;
        // A stopped run never counts as a result, whatever it got to write.
        if (analysis.progress.Cancelled())
            result = 0;
    }
    FreeOutputChannels();
    kelo::ProgressEnd();
    kelo::UnbindKeloApi();
    return result;
}

} // namespace
} // namespace fatigue

using namespace fatigue;

FATIGUE_EXPORT int32_t DoStrainLife(KeloHandle analysis) {
    return RunExport<cls_strainlife>(
        analysis, [](cls_strainlife& a, KeloHandle h) { return a.RunStrainLife(h); });
}

FATIGUE_EXPORT int32_t DoStressLife(KeloHandle analysis) {
    return RunExport<cls_stresslife>(
        analysis, [](cls_stresslife& a, KeloHandle h) { return a.RunStressLife(h) != 0; });
}

FATIGUE_EXPORT int32_t DoLoadLife(KeloHandle analysis) {
    return RunExport<cls_loadlife>(
        analysis, [](cls_loadlife& a, KeloHandle h) { return a.RunLoadLife(h) != 0; });
}

FATIGUE_EXPORT int32_t DoWeldLife(KeloHandle analysis) {
    return RunExport<cls_weldlife>(
        analysis, [](cls_weldlife& a, KeloHandle h) { return a.RunWeldLife(h) != 0; });
}

FATIGUE_EXPORT int32_t DoCrackGrowth(KeloHandle analysis) {
    return RunExport<cls_crackgrowth>(
        analysis, [](cls_crackgrowth& a, KeloHandle h) { return a.RunCrackGrowth(h) != 0; });
}

FATIGUE_EXPORT int32_t DoMaterial(KeloHandle analysis) {
    return RunExport<cls_material>(analysis,
                                   [](cls_material& a, KeloHandle h) { return a.RunMaterial(h); });
}
