// The export of the active plot to a file or the clipboard, as the export
// dialog offers it: an SVG picture ("EMF", the metafile of this platform),
// a bitmap ("BMP") or the saved plot object ("PLT"). The last size and type
// are remembered in the workspace.
#pragma once

#include <functional>
#include <string>

namespace plots {

class Plot;

struct ExportSettings {
    double width = 0, height = 0; // inches
    std::string type;             // "EMF", "BMP" or "PLT"
};

ExportSettings storedExportSettings();
void storeExportSettings(const ExportSettings& settings);
// The size alone: a copy with no format chosen leaves the type as it is.
void storeExportSize(double width, double height);

// The file dialog's title and filter for a type.
std::string exportTitle(const std::string& type);
std::string exportFilter(const std::string& type);

// Reads a size box: the number at the start of the text. Refused (with the
// message to show) unless it is a number greater than 0.
bool readExportSize(const std::string& text, double& value, std::string& message);

// Writes the plot; an existing file is replaced only when confirm() agrees,
// and the file of the plot's own channels not at all. False when nothing was
// written: the user declined, or was told why in one box.
bool exportToFile(Plot& plot, const ExportSettings& settings, const std::string& file,
                  const std::function<bool(const std::string&)>& confirm);

} // namespace plots
