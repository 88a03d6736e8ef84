#include "plots/plot_export.h"

#include <filesystem>

#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/plot.h"
#include "plots/workspace_options.h"
#include "tzwin32/replacing_file.h"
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

bool exportToFile(Plot& plot, const ExportSettings& s, const std::string& file,
                  const std::function<bool(const std::string&)>& confirm, std::string& message) {
    message.clear();
    if (std::filesystem::exists(file) && !confirm(file + " already exists. Replace it?"))
        return false;
    bool ok;
    std::string reason;
    if (s.type == "EMF")
        ok = plot.Metafile(file, s.width, s.height, "Inches");
    else if (s.type == "BMP")
        ok = plot.Bitmap(file, s.width, s.height, "Inches");
    else {
        ok = tzwin32::replaceFileByName(
            file,
            [&](const std::filesystem::path& temporary) {
                plot.Save(temporary.string());
                // The plot's own save says nothing; an empty file is one it did not write.
                std::error_code error;
                return std::filesystem::file_size(temporary, error) > 0 && !error;
            },
            &reason);
    }
    // A plot that could not be drawn has had its reason told once already.
    if (!ok && !plot.OutputNotDrawn())
        message = "The plot could not be written to " + file +
                  (reason.empty() ? "." : ": " + reason + ".");
    return ok;
}

} // namespace plots
