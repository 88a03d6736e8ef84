// frmPlotExport: "Export Active Plot" to an SVG, a bitmap or a plot file, or
// to the clipboard.
#pragma once

class QWidget;

namespace plots {
class Plot;
namespace ui {

void runExportDialog(Plot& plot, QWidget* parent);

} // namespace ui
} // namespace plots
