/*
 * Carries the choices for copying the selected channels between the workspace object and the code
 * that does the copying. Load fills the fields from the workspace, Copy acts on them, and
 * StoreSettings and StorePosition write them back under the option names that Load reads. Copying
 * data goes through a handler installed beforehand, while the metadata table is made by a direct
 * call to the analysis code.
 */
#include "plots/copy_as.h"

#include "analysis/run_flows.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/plot_services.h"
#include "plots/workspace_options.h"

namespace plots {

namespace api = objects::modKELOapi;

namespace {

// A function-local static is built on first use, so a handler can be installed during start-up
// whatever the order of static initialisation.
CopyAsDataHandler& dataHandler() {
    static CopyAsDataHandler handler;
    return handler;
}

} // namespace

void setCopyAsDataHandler(CopyAsDataHandler handler) {
    dataHandler() = std::move(handler);
}

void CopyAsModel::Load() {
    left = workspaceElement("CopyAsPosition", 0);
    // Element 2, not 1: StorePosition writes left, width, top, height in that order.
    top = workspaceElement("CopyAsPosition", 2);
    // "As Metadata" is never set from the workspace: without a stored "As
    // Data" the user picks one.
    asData = workspaceFlag("AsData");
    asMetadata = false;
    addHeader = workspaceFlag("AddHeader");
    byRows = workspaceFlag("ByRows");
    createGrid = workspaceFlag("CreateGrid");
}

void CopyAsModel::Copy() {
    PlotServices& s = requireServices();
    auto selected = s.selectedChannels();
    if (!selected || selected->Count() == 0) {
        s.messageBox("No selected channels!");
        return;
    }
    // As Data wins when both choices are set; with neither set the metadata table is made.
    if (asData) {
        if (dataHandler())
            dataHandler()(addHeader, createGrid);
        else
            s.messageBox("Copy As Data is not part of this build yet.");
        return;
    }
    analysis::RunMetaDataTable(byRows, true, createGrid ? "Channel Metadata" : "");
}

void CopyAsModel::StoreSettings() const {
    const KeloHandle ws = objects::context().workspace;
    api::SetPropBool(ws, "AsData", "", -1, vb::Variant(asData));
    api::SetPropLong(ws, "AddHeader", "", -1, vb::Variant(int32_t(addHeader ? 1 : 0)));
    api::SetPropLong(ws, "ByRows", "", -1, vb::Variant(int32_t(byRows ? 1 : 0)));
    api::SetPropLong(ws, "CreateGrid", "", -1, vb::Variant(int32_t(createGrid ? 1 : 0)));
}

void CopyAsModel::StorePosition(double left, double width, double top, double height) {
    const KeloHandle ws = objects::context().workspace;
    const double values[] = {left, width, top, height};
    // Kept as single-precision numbers, as the workspace always had them.
    for (int i = 0; i < 4; ++i)
        api::SetPropDouble(ws, "CopyAsPosition", "", i, double(float(values[i])));
}

} // namespace plots
