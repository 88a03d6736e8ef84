/*
 * Exports a plot to a picture or a plot script and keeps the last used size and type in the
 * workspace. The settings are read from there as an ExportSettings value and written back through
 * the same keys. The type text links the steps: "EMF" and "BMP" pick their own title, file filter
 * and writer, and any other text falls through to the plot script.
 */
#include "plots/plot_export.h"

#include <filesystem>

#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "objects/write_targets.h"
#include "plots/plot.h"
#include "plots/workspace_options.h"
#include "vbrt/conversions.h"

namespace plots {

namespace api = objects::modKELOapi;

ExportSettings storedExportSettings() {
    ExportSettings s;
    s.width = workspaceElement("ExportPlotSize", 0);
    s.height = workspaceElement("ExportPlotSize", 1);
    s.type = workspaceText("ExportPlotType");
    return s;
}

// Width goes to element 0 and height to element 1, the same places storedExportSettings reads, so
// the two must change together.
void storeExportSize(double width, double height) {
    const KeloHandle ws = objects::context().workspace;
    api::SetPropDouble(ws, "ExportPlotSize", "", 0, width);
    api::SetPropDouble(ws, "ExportPlotSize", "", 1, height);
}

void storeExportSettings(const ExportSettings& s) {
    storeExportSize(s.width, s.height);
    api::SetPropString(objects::context().workspace, "ExportPlotType", "", -1, s.type);
}

std::string exportTitle(const std::string& type) {
    if (type == "EMF")
        return "Export Metafile";
    if (type == "BMP")
        return "Export Bitmap";
    return "Export Plot Script";
}

std::string exportFilter(const std::string& type) {
    if (type == "EMF")
        return "Scalable Vector Graphics (*.SVG)|*.svg";
    if (type == "BMP")
        return "Windows Bitmap (*.BMP)|*.bmp";
    return "Tazmero Plot Script (*.PLT)|*.plt";
}

// The first non-blank character decides whether Val is asked at all; otherwise value becomes 0. So
// "abc" fails the first test, while "-2" passes it and fails the second. On failure value has
// still been overwritten, and message is set only then.
bool readExportSize(const std::string& text, double& value, std::string& message) {
    const auto first = text.find_first_not_of(' ');
    const bool number = first != std::string::npos &&
                        (std::isdigit(static_cast<unsigned char>(text[first])) ||
                         text[first] == '.' || text[first] == '-' || text[first] == '+');
    value = number ? vb::Val(text) : 0;
    if (!number || !(value > 0)) {
        message = "The size \"" + text + "\" is not a number greater than 0 inches.";
        return false;
    }
    return true;
}

// False covers a refused file, a declined replacement and a failed write alike. The confirm
// function is called only when the file already exists.
bool exportToFile(Plot& plot, const ExportSettings& s, const std::string& file,
                  const std::function<bool(const std::string&)>& confirm) {
    // The file of the plot's own channels is refused before the question.
    if (objects::RefuseOwnInput(file, objects::FilesOfChannels(KeloHandle(plot.Handle())),
                                "the plot's channels"))
        return false;
    if (std::filesystem::exists(file) && !confirm(file + " already exists. Replace it?"))
        return false;
    if (s.type == "EMF")
        return plot.Metafile(file, s.width, s.height, "Inches");
    if (s.type == "BMP")
        return plot.Bitmap(file, s.width, s.height, "Inches");
    // A script is saved without the width and height, which apply to the two picture types only.
    return plot.Save(file);
}

} // namespace plots
