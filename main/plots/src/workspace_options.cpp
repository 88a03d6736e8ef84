/*
 * Reads plot options from the workspace of the current object context as text, flag, number or
 * numbered element, with an empty string, false or zero when there is no value. Two helpers
 * interpret such texts: one names the histogram display, the other splits a font description.
 */
#include "plots/workspace_options.h"

#include <cstdlib>

#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/plot.h"
#include "vbrt/conversions.h"

namespace plots {

namespace api = objects::modKELOapi;

std::string workspaceText(const std::string& option) {
    return api::GetPropString(objects::context().workspace, option, "", -1, "");
}

bool workspaceFlag(const std::string& option) {
    vb::Variant v = api::GetPropBool(objects::context().workspace, option, "", -1, false);
    return !vb::isNoValueMarker(v) && vb::CBool(v);
}

double workspaceNumber(const std::string& option) {
    vb::Variant v = api::GetPropDouble(objects::context().workspace, option, "", -1, 0.0);
    return vb::isNoValueMarker(v) ? 0.0 : vb::CDbl(v);
}

double workspaceElement(const std::string& option, int index) {
    vb::Variant v = api::GetPropDouble(objects::context().workspace, option, "", index, 0.0);
    return vb::isNoValueMarker(v) ? 0.0 : vb::CDbl(v);
}

// The option holds either a name or a position counted from 0. "1" is looked up as entry 2, while
// "2D" stops the number parser at the D and is returned as it stands. An empty option or an empty
// lookup gives "2D".
std::string workspaceHistogramDisplay(Plot& plot) {
    const std::string stored = workspaceText("HistogramDisplay");
    char* end = nullptr;
    const long position = std::strtol(stored.c_str(), &end, 10);
    if (stored.empty() || *end != '\0')
        return stored.empty() ? "2D" : stored;
    const std::string choice = plot.obj().Limit("HistogramDisplay", int32_t(position) + 1);
    return choice.empty() ? "2D" : choice;
}

// "Serif|12" gives the name Serif and size 12. Without a bar the whole text is the name and the
// size keeps its default.
FontParts parseFont(const std::string& spec) {
    FontParts parts;
    const auto bar = spec.find('|');
    parts.name = spec.substr(0, bar);
    if (bar != std::string::npos)
        parts.size = std::atoi(spec.c_str() + bar + 1);
    return parts;
}

} // namespace plots
