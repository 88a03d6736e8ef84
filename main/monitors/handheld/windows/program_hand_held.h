// The program's hand-held display: the one HHDPlot, handed to the network's
// live monitors, and its window in the main window's MDI area, made the first
// time it opens. Opening it puts the test-control panel aside and switches
// the main window's menus and toolbars off; EXIT undoes both.
#pragma once

#include <QPointer>

#include <functional>
#include <memory>

#include "handheld/hhd_plot.h"

class QMdiArea;
class QWidget;
class QMdiSubWindow;

namespace testcontrol {
class FCNodesCollection;
class WorkflowServices;
} // namespace testcontrol

namespace handheld {

class frmHHD;

class ProgramHandHeld : public HandHeldSurroundings {
  public:
    // `panelFrame` gives the panel's window (its MDI frame); `setMainFrmState`
    // switches the main window's menus and toolbars.
    ProgramHandHeld(testcontrol::FCNodesCollection& net, testcontrol::WorkflowServices& ui,
                    QMdiArea& area, std::function<QWidget*()> panelFrame,
                    std::function<void(bool)> setMainFrmState);
    // Before the network and the MDI area end: the monitors keep their plain
    // display again.
    ~ProgramHandHeld() override;

    HHDPlot Plot;
    frmHHD* Window() const;

    bool PanelMaximized() override;
    bool PanelVisible() override;
    void SetPanelNormal() override;
    void SetPanelVisible(bool visible) override;
    void SetMainFrmState(bool enabled) override;

  private:
    void keepInFront();

    testcontrol::FCNodesCollection& net_;
    testcontrol::WorkflowServices& ui_;
    QMdiArea& area_;
    std::function<QWidget*()> panelFrame_;
    std::function<void(bool)> setMainFrmState_;
    // The MDI frame owns the form.
    QPointer<frmHHD> form_;
    QPointer<QMdiSubWindow> frame_;
};

} // namespace handheld
