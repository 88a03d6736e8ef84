// Plot drawing, progress objects and the handle utilities.
#include "bridge.h"
#include "exports_common.h"
#include "handle_table.h"
#include "perl_state.h"

using namespace keloapi;

namespace {
constexpr const char* kEnd = nullptr;
}

extern "C" {

KELOAPI_EXPORT int keloPlotDraw(KeloHandle plot, int32_t left, int32_t right, int32_t top,
                                int32_t bottom, int32_t deviceContext) {
    return kernelAnswer(plot, "keloPlotDraw", "Draw", "L", left, "L", right, "L", top, "L", bottom,
                        "l", deviceContext);
}

KELOAPI_EXPORT int keloPlotDrawCrossHairs(KeloHandle plot, int32_t which, int32_t a, int32_t b,
                                          int32_t deviceContext) {
    return kernelAnswer(plot, "keloPlotDrawCrossHairs", "DrawCrossHairs", "l", which, "l", a, "l",
                        b, "l", deviceContext);
}

// Uses the same ObjectNew method as keloObjectNew but adds a second pair, ProgressText, so the
// text is there from creation.
KELOAPI_EXPORT KeloHandle keloProgressNew(KeloHandle parent, const char* text) {
    return kernelNewObject(parent, "keloProgressNew", "ObjectNew", "a", "PackageName", "a",
                           "KELO::Progress", "a", "ProgressText", "a", text);
}

// A failed call answers 0 as a cancel does, so a broken progress object stops
// the loop that asks it.
KELOAPI_EXPORT int32_t keloProgress(KeloHandle progress, double done, double total) {
    if (!requireHandle(progress, "keloProgress"))
        return 0;
    // Starts at 0 so that a call which succeeds without returning a value also answers 0.
    uint32_t goOn = 0;
    int r = perl_eval_va(progress, nullptr, "keloProgress", "d", done, "d", total, "OUT", "L",
                         &goOn, kEnd);
    return r < 0 ? 0 : int32_t(goOn);
}

// Gives the caller an owned handle of its own to the same object, whether the given handle is
// owned or borrowed. Each successful call needs one keloTossReference.
KELOAPI_EXPORT KeloHandle keloKeepReference(KeloHandle handle) {
    if (handle == 0 || !enterInterpreter("keloKeepReference"))
        return 0;
    dTHXa(state().interpreter);
    SV* sv = handles().resolve(aTHX_ handle);
    if (!sv) {
        reportf("keloKeepReference: handle %u is unknown, deleted or no longer valid.",
                unsigned(handle));
        return 0;
    }
    // A copy of a reference is a strong reference even when the original is weak.
    return handles().addOwned(aTHX_ SvROK(sv) ? newSVsv(sv) : newRV_inc(sv));
}

KELOAPI_EXPORT void keloTossReference(KeloHandle handle) {
    keloObjectDelete(handle);
}

// Turns the reference behind the handle weak, so it no longer keeps its object alive. The weakness
// test comes first because Perl warns when a weak reference is weakened again. Unknown handles are
// passed over silently.
KELOAPI_EXPORT void keloUtilsWeaken(KeloHandle handle) {
    if (handle == 0 || !enterInterpreter("keloUtilsWeaken"))
        return;
    dTHXa(state().interpreter);
    SV* sv = handles().resolve(aTHX_ handle);
    if (sv && SvROK(sv) && !SvWEAKREF(sv))
        sv_rvweaken(sv);
}

// A 0 does not prove a strong reference: zero and unknown handles give it too.
KELOAPI_EXPORT int keloUtilsIsWeak(KeloHandle handle) {
    if (handle == 0 || !enterInterpreter("keloUtilsIsWeak"))
        return 0;
    dTHXa(state().interpreter);
    // The order of the tests below matters: SvROK may only look at a found scalar, and SvWEAKREF
    // has meaning only for a reference.
    SV* sv = handles().resolve(aTHX_ handle);
    return sv && SvROK(sv) && SvWEAKREF(sv) ? 1 : 0;
}

} // extern "C"
