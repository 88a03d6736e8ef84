#include "program_hand_held.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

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
            keepInFront();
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

void ProgramHandHeld::keepInFront() {
    // While the display shows, it is the operator's whole screen: a window
    // that becomes the active child (the channel list an upload shows, the
    // plots of a post-run task, also when the main window is activated again
    // after a box) goes behind it once its own activation is done.
    QObject::connect(&area_, &QMdiArea::subWindowActivated, frame_, [this](QMdiSubWindow* w) {
        if (!w || w == frame_ || !form_ || !form_->Visible())
            return;
        QTimer::singleShot(0, frame_, [this] {
            if (form_ && form_->Visible())
                form_->model().ShowMe();
        });
    });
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
    // The main window's LEDs, and F5 to F9 with them, follow its menus: grey
    // under the display, and usable again as soon as it is gone.
    net_.Panel->SetTCNState();
}

} // namespace handheld
