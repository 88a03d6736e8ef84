/*
 * Holds the program-wide links from plots to their surroundings, a services pointer that is not
 * owned here and a window factory; until they are set, services() and makeWindow() give null and
 * requireServices() raises an error.
 */
#include "plots/plot_services.h"
#include "plots/plot_window.h"

#include "vbrt/error.h"

namespace plots {

namespace {
PlotServices* installed = nullptr;
}

PlotServices* services() {
    return installed;
}

void setServices(PlotServices* s) {
    installed = s;
}

namespace {
WindowFactory& factory() {
    // Built on first use, so setting a factory during static initialisation works too.
    static WindowFactory f;
    return f;
}
} // namespace

void setWindowFactory(WindowFactory f) {
    factory() = std::move(f);
}

std::unique_ptr<PlotWindow> makeWindow(const std::shared_ptr<Plot>& plot) {
    return factory() ? factory()(plot) : nullptr;
}

PlotServices& requireServices() {
    if (!installed)
        vb::raise(vb::errObjectRequired);
    return *installed;
}

} // namespace plots
