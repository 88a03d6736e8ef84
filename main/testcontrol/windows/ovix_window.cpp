/*
 * Gives a driver a fixed-size panel of push buttons, each running one driver operation and then
 * copying the driver's Feedback text into a read-only box. Gaining or losing activation also sends
 * the driver a command. The window holds the driver by reference, so the driver must outlive it.
 * OvixWindows keeps one window per driver, keyed by the driver's address, from the first Show
 * until Unload.
 */
#include "testcontrol/ovix_driver.h"

#include "ovix_window.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "testcontrol/fc_node.h"

namespace testcontrol {

namespace {
// The panel was laid out in twips; 15 twips to a pixel.
int Px(int twips) {
    // Integer division drops any remainder; the positions and sizes used here are multiples of 15,
    // so they convert exactly, e.g. 5265 gives 351.
    return twips / 15;
}
} // namespace

OvixWindow::OvixWindow(OvixNodeDriver& driver, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      driver_(driver) {
    setWindowTitle("Ovix Control");
    setFixedSize(Px(5265), Px(3765));
    int16_t run = 0;
    add("Status", 120, 120, [this] { driver_.TestStatus(vb::Variant::missing()); });
    add("Initialize", 120, 720, [this] { driver_.TestInit(); });
    add("Preview", 120, 1320, [this] { driver_.TestPreview(); });
    // The stored lambda keeps its own run, starting at 0; a value the call leaves in it would
    // still be there at the next click.
    add("Start", 120, 1920, [this, run]() mutable { driver_.TestStart("", run); });
    add("Stop", 120, 2520, [this] { driver_.TestStop(); });
    add("Reset", 120, 3120, [this] { driver_.TestReset(); });
    add("Scan", 1320, 120, [this] {
        // Stays disabled until "Stop Scan" enables it again, so a second click can't start another
        // stream meanwhile.
        button("Scan")->setEnabled(false);
        driver_.StartStream();
        driver_.Command("RTSTREAM", "ChanList=ALL");
    });
    add("Stop Scan", 1320, 720, [this] {
        driver_.Scanning = false;
        button("Scan")->setEnabled(true);
        driver_.Command("RTSTREAMOFF");
    });
    add("Show CMD", 1320, 1920, [this] { driver_.Command("SHOW"); });
    feedback_ = new QPlainTextEdit(this);
    feedback_->setReadOnly(true);
    feedback_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    feedback_->setGeometry(Px(2520), Px(120), Px(2655), Px(3495));
    // Mouse presses in a scrolling text box arrive at its viewport, so the filter must sit there.
    feedback_->viewport()->installEventFilter(this);
}

void OvixWindow::add(const QString& caption, int left, int top, std::function<void()> action) {
    auto* b = new QPushButton(caption, this);
    b->setGeometry(Px(left), Px(top), Px(1095), Px(495));
    connect(b, &QPushButton::clicked, this, [this, action] {
        action();
        // Runs after the action, so text the action has already put in Feedback shows at once.
        refresh();
    });
    // The caption is the lookup key, so it must be unique within the panel.
    buttons_[caption] = b;
}

QPushButton* OvixWindow::button(const QString& caption) const {
    auto found = buttons_.find(caption);
    return found == buttons_.end() ? nullptr : found->second;
}

void OvixWindow::refresh() {
    feedback_->setPlainText(QString::fromStdString(driver_.Feedback));
}

bool OvixWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        setWindowTitle("Kavro Ovix : " + QString::fromStdString(driver_.Owner.NodeName));
        driver_.Command("SHOW");
    } else if (e->type() == QEvent::WindowDeactivate) {
        driver_.Command("HIDE");
    }
    return QWidget::event(e);
}

void OvixWindow::closeEvent(QCloseEvent* e) {
    // The user's close only hides: the node keeps its driver window.
    e->ignore();
    hide();
}

bool OvixWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == feedback_->viewport() && e->type() == QEvent::MouseButtonPress) {
        // The driver's text goes too; otherwise the next refresh would bring it back.
        driver_.Feedback.clear();
        feedback_->clear();
    }
    return QWidget::eventFilter(watched, e);
}

void OvixWindow::unload() {
    hide();
    driver_.Command("HIDE");
}

void OvixWindows::Show(OvixNodeDriver& driver) {
    // A new driver gets an empty entry here, filled just below; later calls reuse the window.
    auto& w = windows_[&driver];
    if (!w)
        w = std::make_unique<OvixWindow>(driver, parent_);
    w->refresh();
    w->show();
    w->raise();
}

void OvixWindows::Unload(OvixNodeDriver& driver) {
    auto found = windows_.find(&driver);
    if (found == windows_.end())
        return;
    found->second->hide();
    windows_.erase(found);
}

OvixWindow* OvixWindows::window(OvixNodeDriver& driver) const {
    auto found = windows_.find(&driver);
    return found == windows_.end() ? nullptr : found->second.get();
}

} // namespace testcontrol
