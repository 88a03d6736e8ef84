// The workspace options the plots read ("Autoscale", "MaxSubPlots",
// "PlotFont", "NewZoomWindows" ...), from the user's workspace object.
#pragma once

#include <string>

namespace plots {

class Plot;

std::string workspaceText(const std::string& option);
bool workspaceFlag(const std::string& option);
double workspaceNumber(const std::string& option);
// One element of a list option; 0 when absent.
double workspaceElement(const std::string& option, int index);
// The workspace keeps the histogram display as a position; the plot as its text.
std::string workspaceHistogramDisplay(Plot& plot);

// The name and size of a font text "name|size|bold|italic|underline|strike|color".
struct FontParts {
    std::string name;
    int size = 0;
};
FontParts parseFont(const std::string& fontSpec);

} // namespace plots
