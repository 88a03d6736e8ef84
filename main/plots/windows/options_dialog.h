// frmPlotOptions: the modal options dialog of a plot window.
#pragma once

class QWidget;

namespace plots {
class Plot;
class PlotView;
namespace ui {

// Shows the dialog over the plot; true when it was closed with OK.
bool runOptionsDialog(Plot& plot, PlotView& view, QWidget* parent);

} // namespace ui
} // namespace plots
