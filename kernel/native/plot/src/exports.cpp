// The entries the kernel's plot classes call through FFI with a keloapi
// handle of the plot object.
#include <keloapi.h>

#include <exception>
#include <string>

#include "gdi/gdi.h"
#include "plot_draw.h"

#define KELO_PLOT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// No C++ exception may cross into the kernel's FFI call: it would end the
// program. A failure inside the drawing becomes the plot object's error.
template <typename Draw> int32_t guarded(uint32_t plot, const char* where, Draw&& draw) {
    try {
        return draw() ? 1 : 0;
    } catch (const std::exception& e) {
        keloObjectError(plot,
                        (std::string("In ") + where + ". Internal error: " + e.what()).c_str());
    } catch (...) {
        keloObjectError(plot, (std::string("In ") + where + ". Internal error.").c_str());
    }
    return 0;
}

} // namespace

KELO_PLOT_EXPORT int32_t keloPlotNativeDraw(uint32_t plot, int32_t left, int32_t right, int32_t top,
                                            int32_t bottom, int32_t surface) {
    return guarded(plot, "Draw",
                   [&] { return kelo_plot::drawPlot(plot, left, right, top, bottom, surface); });
}

KELO_PLOT_EXPORT int32_t keloPlotNativeDrawCrossHair(uint32_t plot, int32_t which, int32_t xSteps,
                                                     int32_t ySteps, int32_t surface,
                                                     int32_t* slots) {
    if (!slots || (which != 0 && which != 1))
        return 0;
    return guarded(plot, "DrawCrossHairs", [&] {
        return kelo_plot::drawCrossHair(plot, which, xSteps, ySteps, surface, slots);
    });
}

KELO_PLOT_EXPORT int32_t keloPlotNativeDeleteSurface(int32_t surface) {
    return gdi::deleteSurface(surface) ? 1 : 0;
}
