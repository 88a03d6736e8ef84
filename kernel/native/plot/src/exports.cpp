// The entries the kernel's plot classes call through FFI with a keloapi
// handle of the plot object.
#include <keloapi.h>

#include "gdi/gdi.h"
#include "plot_draw.h"

#define KELO_PLOT_EXPORT extern "C" __attribute__((visibility("default")))

KELO_PLOT_EXPORT int32_t keloPlotNativeDraw(uint32_t plot, int32_t left, int32_t right, int32_t top,
                                            int32_t bottom, int32_t surface) {
    return kelo_plot::drawPlot(plot, left, right, top, bottom, surface) ? 1 : 0;
}

KELO_PLOT_EXPORT int32_t keloPlotNativeDrawCrossHair(uint32_t plot, int32_t which, int32_t xSteps,
                                                     int32_t ySteps, int32_t surface,
                                                     int32_t* slots) {
    if (!slots || (which != 0 && which != 1))
        return 0;
    return kelo_plot::drawCrossHair(plot, which, xSteps, ySteps, surface, slots) ? 1 : 0;
}

KELO_PLOT_EXPORT int32_t keloPlotNativeDeleteSurface(int32_t surface) {
    return gdi::deleteSurface(surface) ? 1 : 0;
}
