/*
 * Puts a RuxaPanel on screen and passes the user's input back to it: the panel holds the state,
 * the widgets show it. A test button changes the panel first, then refresh() copies the whole
 * state back into the widgets, while a timer keeps the title and chart current in between.
 * StripChart reads the panel's points through a reference and remembers how many it has drawn.
 * RuxaWindows keeps one window per driver, made at the first Show() and destroyed by Unload(),
 * since closing a window merely hides it.
 */
#include "ruxa_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "displays/live_plot.h"
#include "displays/plain_text.h"
#include "testcontrol/fc_node.h"
#include "testcontrol/ruxa_driver.h"

namespace testcontrol {

namespace {
// The window was laid out in twips; 15 twips to a pixel.
int Px(int twips) {
    // Whole pixels, rounded down: Px(5010) is 334, and Px(100) would be 6.
    return twips / 15;
}
const QSize kSmall(Px(3390), Px(5010)), kLarge(Px(9045), Px(10830));
} // namespace

// The strip chart of the Quv live view on the display controls' plot: the
// panel's points as one line, the axes scaled to fit them. Only points that
// arrived since the last refresh are appended.
class StripChart : public displays::LivePlot {
  public:
    StripChart(RuxaPanel& panel, QWidget* parent) : LivePlot(parent), panel_(panel) {
        model().setFollows(false);
        AddTrace();
        Trace(0).Colour = displays::colours::kYellow;
        setTraceCapacity(0, 2'000'000);
    }

    void refresh() {
        const auto& points = panel_.Chart;
        // Fewer points than already drawn mean that the list was started anew, so the trace is
        // emptied and drawn from the first point again.
        if (points.size() < drawn_) {
            ClearAllData();
            drawn_ = 0;
        }
        // This also catches the empty list: after the reset above drawn_ is 0, so front() below is
        // not reached without a point.
        if (points.size() == drawn_)
            return;
        // The extents start at the first point, not at 0; otherwise a curve from x = 5 to 9 would
        // get an axis from 0 to 9.
        if (drawn_ == 0)
            xlo_ = xhi_ = points.front().first, ylo_ = yhi_ = points.front().second;
        BeginUpdate();
        for (std::size_t i = drawn_; i < points.size(); ++i) {
            const auto [x, y] = points[i];
            xlo_ = std::min(xlo_, x), xhi_ = std::max(xhi_, x);
            ylo_ = std::min(ylo_, y), yhi_ = std::max(yhi_, y);
            AddXY(0, x, y);
        }
        drawn_ = points.size();
        XAxis().Min = xlo_;
        // A single point or a flat line has an extent of 0; the floor keeps the span positive.
        XAxis().Span = std::max(xhi_ - xlo_, 1e-12);
        YAxis().Min = ylo_;
        YAxis().Span = std::max(yhi_ - ylo_, 1e-12);
        EndUpdate();
    }

  private:
    RuxaPanel& panel_;
    std::size_t drawn_ = 0;
    double xlo_ = 0, xhi_ = 0, ylo_ = 0, yhi_ = 0;
};

RuxaWindow::RuxaWindow(frmRUXA& driver, FCNode& node, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      panel_(driver, node) {
    panel_.ShowMessage = [this](const std::string& text) {
        displays::PlainMessageBox(this, QMessageBox::Information, "Tazmero",
                                  QString::fromStdString(text));
    };
    setWindowTitle(QString::fromStdString(panel_.Caption));

    // The interactive-trigger panel.
    auto* frame = new QGroupBox("Triggers", this);
    frame->setGeometry(Px(120), Px(120), Px(3120), Px(3000));
    for (int i = 0; i < 8; ++i) {
        auto* box = new QCheckBox("Index = " + QString::number(i + 1), frame);
        box->setGeometry(Px(240), Px(300 + 330 * i), Px(2400), Px(300));
        connect(box, &QCheckBox::toggled, this,
                [this, i](bool on) { panel_.Triggers[std::size_t(i)].checked = on; });
        triggers_[std::size_t(i)] = box;
    }
    auto* label = displays::PlainLabel("Checked Box ==>> Trigger is TRUE", this);
    label->setWordWrap(true); // the window is narrow: the label takes two lines
    label->setGeometry(Px(120), Px(3150), Px(3150), Px(480));
    simulation_ = new QCheckBox("Simulation", this);
    simulation_->setGeometry(Px(120), Px(3660), Px(2400), Px(300));
    // clicked is not emitted by setChecked(), so refresh() can set this box without calling
    // SetSimulation().
    connect(simulation_, &QCheckBox::clicked, this, [this](bool on) { panel_.SetSimulation(on); });
    auto* apply = add("Apply Triggers", 120, 4080, 1500);
    connect(apply, &QPushButton::clicked, this, [this] { panel_.ApplyTriggers(); });
    auto* cancel = add("Cancel", 1740, 4080, 1500);
    connect(cancel, &QPushButton::clicked, this, [this] { hide(); });

    // The test panel, shown with Ctrl+E.
    testPanel_ = new QWidget(this);
    // Begins where the small window ends: 226 pixels from the left plus a width of 377 gives the
    // 603 of kLarge.
    testPanel_->setGeometry(Px(3390), 0, Px(9045 - 3390), Px(10830));
    // The captions double as keys: Press() receives them and refresh() finds its buttons by them,
    // so the space before Quv OFF must be the same in both places.
    const char* left[] = {"Status", "Init",      "Preview",     "Start",     "Stop",
                          "Scan",   "Stop Scan", "Start Clock", "Stop Clock"};
    const char* right[] = {"Version",  "Get YOL",   "Upload",  "Quv ON",
                           " Quv OFF", "Start Quv", "Stop Quv"};
    auto wire = [this](const char* caption, int x, int y) {
        auto* b = new QPushButton(caption, testPanel_);
        b->setGeometry(Px(x), Px(y), Px(1455), Px(405));
        buttons_[caption] = b;
        connect(b, &QPushButton::clicked, this, [this, caption] {
            panel_.Press(caption);
            refresh();
        });
    };
    for (int i = 0; i < 9; ++i)
        wire(left[i], 120, 120 + 465 * i);
    for (int i = 0; i < 7; ++i)
        wire(right[i], 1695, 120 + 465 * i);
    feedback_ = new QPlainTextEdit(testPanel_);
    feedback_->setReadOnly(true);
    feedback_->setGeometry(Px(3270), Px(120), Px(2280), Px(4185));
    // Mouse presses on a scroll area arrive at its viewport, so the filter has to sit there and
    // not on the box itself.
    feedback_->viewport()->installEventFilter(this);
    chart_ = new StripChart(panel_, testPanel_);
    chart_->setGeometry(Px(120), Px(4440), Px(5430), Px(6270));

    // Streams and the live view change the panel between clicks.
    refresh_ = std::make_unique<QTimer>();
    // Just the title and the chart are renewed here; button states, check boxes and feedback wait
    // for the next refresh().
    connect(refresh_.get(), &QTimer::timeout, this, [this] {
        if (isVisible()) {
            panel_.RefreshCaption();
            setWindowTitle(QString::fromStdString(panel_.Caption));
            chart_->refresh();
        }
    });
    refresh_->start(200);
    setLarge(false);
    refresh();
}

// Defined here, where QTimer is a complete type, as the unique_ptr in the header needs for its
// deletion.
RuxaWindow::~RuxaWindow() = default;

QPushButton* RuxaWindow::add(const QString& caption, int left, int top, int width) {
    auto* b = new QPushButton(caption, this);
    b->setGeometry(Px(left), Px(top), Px(width), Px(495));
    buttons_[caption] = b;
    return b;
}

QPushButton* RuxaWindow::button(const QString& caption) const {
    auto found = buttons_.find(caption);
    return found == buttons_.end() ? nullptr : found->second;
}

void RuxaWindow::setLarge(bool large) {
    panel_.Large = large;
    testPanel_->setVisible(large);
    setFixedSize(large ? kLarge : kSmall);
}

void RuxaWindow::refresh() {
    setWindowTitle(QString::fromStdString(panel_.Caption));
    for (std::size_t i = 0; i < triggers_.size(); ++i) {
        // Without the blocker setChecked() could emit toggled and run the handler that writes to
        // the panel being read.
        QSignalBlocker block(triggers_[i]);
        triggers_[i]->setEnabled(panel_.Triggers[i].enabled);
        triggers_[i]->setChecked(panel_.Triggers[i].checked);
    }
    simulation_->setChecked(panel_.Simulation);
    button("Scan")->setEnabled(panel_.ScanEnabled);
    button("Quv ON")->setEnabled(panel_.QuvOnEnabled);
    button(" Quv OFF")->setEnabled(panel_.QuvOffEnabled);
    button("Start Quv")->setEnabled(panel_.StartQuvEnabled);
    button("Stop Quv")->setEnabled(panel_.StopQuvEnabled);
    feedback_->setPlainText(QString::fromStdString(panel_.Feedback));
    chart_->refresh();
}

void RuxaWindow::activate() {
    panel_.Activate();
    refresh();
}

// Each activation of the window brings the panel and widgets up to date; the base class still gets
// the event.
bool RuxaWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        activate();
    return QWidget::event(e);
}

void RuxaWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_E && (e->modifiers() & Qt::ControlModifier)) {
        setLarge(true);
        return;
    }
    QWidget::keyPressEvent(e);
}

void RuxaWindow::closeEvent(QCloseEvent* e) {
    // The user's close only hides, back at the small size.
    e->ignore();
    hide();
    setLarge(false);
}

bool RuxaWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == feedback_->viewport() && e->type() == QEvent::MouseButtonPress) {
        // The panel's text is cleared along with the box, because refresh() fills the box from
        // panel_.Feedback. The press itself still reaches the viewport.
        panel_.ClearFeedback();
        feedback_->clear();
    }
    return QWidget::eventFilter(watched, e);
}

void RuxaWindows::Show(frmRUXA& driver) {
    // operator[] adds an empty entry for a driver seen for the first time; it is filled here and
    // found again at later calls.
    auto& w = windows_[&driver];
    if (!w)
        w = std::make_unique<RuxaWindow>(driver, driver.Node(), parent_);
    w->activate();
    w->show();
    w->raise();
}

void RuxaWindows::Unload(frmRUXA& driver) {
    windows_.erase(&driver);
}

// Looks up without creating: nullptr before the first Show() and after Unload().
RuxaWindow* RuxaWindows::window(frmRUXA& driver) const {
    auto found = windows_.find(&driver);
    return found == windows_.end() ? nullptr : found->second.get();
}

} // namespace testcontrol
