#include "program_hand_held.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "hhd_window.h"
#include "testcontrol/fc_nodes.h"

namespace handheld {

ProgramHandHeld::ProgramHandHeld(testcontrol::FCNodesCollection& net,
                                 testcontrol::WorkflowServices& ui, QMdiArea& area,
                                 std::function<QWidget*()> panelFrame,
                                 std::function<void(bool)> setMainFrmState)
    : net_(net), ui_(ui), area_(area), panelFrame_(std::move(panelFrame)),
      setMainFrmState_(std::move(setMainFrmState)) {
    Plot.Surroundings = this;
    Plot.OpenWindow = [this]() -> HandHeldDisplay* {
        if (!form_) {
            form_ = new frmHHD(net_, ui_);
            // A borderless child of the main window: no title bar, no close box.
            frame_ = area_.addSubWindow(form_, Qt::FramelessWindowHint);
            frame_->hide();
        }
        return &form_->model();
    };
    // A setup read before the display was installed keeps its slots and
    // options.
    Plot.HandHeld() = net_.Monitors->HandHeld();
    net_.Monitors->SetHandHeld(&Plot);
}

ProgramHandHeld::~ProgramHandHeld() {
    net_.Monitors->SetHandHeld(nullptr);
    net_.Monitors->HandHeld() = Plot.HandHeld();
    if (form_)
        form_->ClosingByProgram = true;
    delete frame_; // and the form in it
}

frmHHD* ProgramHandHeld::Window() const {
    return form_;
}

bool ProgramHandHeld::PanelMaximized() {
    QWidget* panel = panelFrame_ ? panelFrame_() : nullptr;
    return panel && panel->isMaximized();
}

bool ProgramHandHeld::PanelVisible() {
    QWidget* panel = panelFrame_ ? panelFrame_() : nullptr;
    return panel && panel->isVisible();
}

void ProgramHandHeld::SetPanelNormal() {
    if (QWidget* panel = panelFrame_ ? panelFrame_() : nullptr)
        panel->setWindowState(panel->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
}

void ProgramHandHeld::SetPanelVisible(bool visible) {
    net_.Panel->SetPanelVisible(visible);
}

void ProgramHandHeld::SetMainFrmState(bool enabled) {
    if (setMainFrmState_)
        setMainFrmState_(enabled);
}

} // namespace handheld
