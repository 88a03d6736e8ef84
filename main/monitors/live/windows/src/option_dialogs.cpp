/*
 * Puts the option dialogs for live monitors on the screen and joins them to their models and to
 * the program. MonitorOptionWindows opens either the plot or the table dialog; the dialog copies
 * the model's state into its widgets, and on OK or Apply copies the widgets back and lets the
 * model write the settings. The shared base dialog wires the buttons, while the derived ones
 * supply apply() and pick(). MonitorsHost answers the models from the monitor being edited.
 * Opening, applying and picking run through RunGuarded, which turns an exception into a message
 * box.
 */
#include "monitorwindows/option_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>

#include "controls/control_host.h"
#include "controls/form_helpers.h"
#include "displays/plain_text.h"
#include "monitors/live/rt_plot.h"
#include "services/twips.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/setup_editors.h"

namespace monitors {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The dialogs are designed for an 8.25-point font, without minimise and
// maximise buttons, and outside the task bar (they belong to the main window).
void styleDialog(QDialog& dialog) {
    QFont small = dialog.font();
    small.setPointSizeF(8.25);
    dialog.setFont(small);
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    dialog.setModal(false);
}

QCheckBox* boxAtRight(const char* caption, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

} // namespace

// Returns true only if the work ran to its end. Exceptions must not travel through Qt's event
// loop, so slots and grid events wrap their work in this and get false after a failure.
bool RunGuarded(const char* what, const std::function<void()>& work) {
    std::string failure;
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    try {
        controls::ui().MessageBox(std::string(what) + ": " + failure, shell::Buttons::Ok, "");
    } catch (...) {
        // No program around to tell: the failure stays out of Qt all the same.
    }
    return false;
}

MonitorOptionsDialog::MonitorOptionsDialog(QWidget* parent)
    : QDialog(parent), Pick(new QPushButton("Pick Channels", this)),
      HelpButton(new QPushButton("&Help", this)), OKButton(new QPushButton("&OK", this)),
      CancelButton(new QPushButton("Cancel", this)), ApplyButton(new QPushButton("&Apply", this)) {
    styleDialog(*this);
    // A QDialog would otherwise press one of these on Enter, even while a value is being typed.
    for (QPushButton* b : {Pick, HelpButton, OKButton, CancelButton, ApplyButton})
        b->setAutoDefault(false);
    connect(ApplyButton, &QPushButton::clicked, this, [this] { apply(); });
    // Hides only once apply() succeeds, so a refused value leaves the dialog open for correction.
    // Cancel does not take back what Apply has already written.
    connect(OKButton, &QPushButton::clicked, this, [this] {
        if (apply())
            hide();
    });
    connect(CancelButton, &QPushButton::clicked, this, [this] { hide(); });
    connect(HelpButton, &QPushButton::clicked, this,
            [] { RunGuarded("Help", [] { controls::ShowHelpTopic(kLiveMonitorsHelp); }); });
    connect(Pick, &QPushButton::clicked, this, [this] {
        RunGuarded("Pick Channels", [this] {
            // Cleared while the picker runs, since the table dialog's timer would otherwise raise
            // the dialog over it every 100 ms. It is set again on failure too, and the exception
            // goes on to RunGuarded.
            KeepInFront = false;
            try {
                pick();
            } catch (...) {
                KeepInFront = true;
                throw;
            }
            KeepInFront = true;
        });
    });
}

void MonitorOptionsDialog::place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(shell::ui::twipsRect(this, left, top, width, height));
}

void MonitorOptionsDialog::placeButtons(int top, int helpLeft) {
    place(HelpButton, helpLeft, top, 1095, 375);
    place(OKButton, 2040, top, 1095, 375);
    place(CancelButton, 3240, top, 1095, 375);
    place(ApplyButton, 4440, top, 1095, 375);
}

frmRTPlotOptions::frmRTPlotOptions(MonitorOptionsHost& host, QWidget* parent)
    : MonitorOptionsDialog(parent), Label1(displays::PlainLabel("Channels Per Tab", this)),
      Label2(displays::PlainLabel("Live Display Channel Limits", this)),
      Label3(displays::PlainLabel("Width In Seconds", this)), ChansPerTab(new QLineEdit(this)),
      Seconds(new QLineEdit(this)), LogScale(boxAtRight("Log 10 Scale", this)),
      PointsOnly(boxAtRight("No Lines Between Data Points", this)),
      MaxMinCheck(boxAtRight("Show Max-Mins", this)), egrid(new controls::GridControl(this)),
      model_(host) {
    setObjectName("frmRTPlotOptions");
    setWindowTitle("Live Monitor Options");
    place(Pick, 240, 120, 1215, 375);
    place(Label1, 2520, 120, 1695, 255);
    place(ChansPerTab, 4440, 120, 975, 285);
    // The check boxes keep their boxes where designed; their captions get
    // the room this font needs to their left.
    place(LogScale, 1800, 360, 2175, 375);
    place(PointsOnly, 2520, 360, 2775, 255);
    place(Label3, 2520, 480, 1695, 375);
    place(Seconds, 4440, 480, 975, 285);
    place(MaxMinCheck, 1800, 720, 2175, 375);
    place(Label2, 120, 960, 3255, 255);
    place(egrid, 120, 1200, 5415, 2775);
    // The grid reaches CellChoices and CellChanged through this pointer.
    egrid->events = this;
    egrid->ScrollBars = 2;
    egrid->MinimumWidth = 5415;
    egrid->EditAllowed = true;
    // The dialog is worked with the mouse; the grid keeps the keys it edits with.
    for (QWidget* w : std::initializer_list<QWidget*>{Pick, ChansPerTab, Seconds, LogScale,
                                                      PointsOnly, MaxMinCheck, HelpButton, OKButton,
                                                      CancelButton, ApplyButton})
        w->setFocusPolicy(Qt::ClickFocus);
    setFixedSize(shell::ui::twips(this, PlotOptionsModel::kDialogWidth),
                 shell::ui::twips(this, PlotOptionsModel::kDialogHeight));
}

// The dialog is not modal, so the model still holds the monitor's address after this returns, and
// the monitor must outlive the editing. The model's Open comes first because sync and fillGrid
// show what it worked out.
void frmRTPlotOptions::Open(testcontrol::MonitorSettings& monitor, const std::string& caption) {
    RunGuarded("Live monitor options", [&] {
        model_.CurrentRTPlot = &monitor;
        model_.Open();
        setWindowTitle(qs(caption));
        sync();
        fillGrid();
        show();
        controls::PlaceFormCentred(*this, true);
        raise();
        activateWindow();
    });
}

// Hidden controls keep their old contents. collect reads them all the same, and the model's Apply
// passes over them by the same flags.
void frmRTPlotOptions::sync() {
    const PlotOptionsModel& m = model_;
    Label1->setVisible(m.ChansPerTabShown);
    Label1->setText(qs(m.ChansPerTabLabel));
    ChansPerTab->setVisible(m.ChansPerTabShown);
    Label3->setVisible(m.SecondsShown);
    Seconds->setVisible(m.SecondsShown);
    MaxMinCheck->setVisible(m.MaxMinShown);
    LogScale->setVisible(m.LogScaleShown);
    PointsOnly->setVisible(m.PointsOnlyShown);
    Label2->setVisible(m.GridShown);
    egrid->setVisible(m.GridShown);
    Pick->setEnabled(m.PickEnabled);
    MaxMinCheck->setEnabled(m.MaxMinEnabled);
    if (m.ChansPerTabShown)
        ChansPerTab->setText(qs(m.ChansPerTabText));
    if (m.SecondsShown)
        Seconds->setText(qs(m.SecondsText));
    if (m.MaxMinShown)
        MaxMinCheck->setChecked(m.MaxMinChecked);
    if (m.LogScaleShown)
        LogScale->setChecked(m.LogScaleChecked);
    if (m.PointsOnlyShown)
        PointsOnly->setChecked(m.PointsOnlyChecked);
    // Row and height depend on the kind: an annunciator has its buttons at 720 and a height of 720
    // + 900 = 1620.
    placeButtons(m.ButtonTop, 120);
    setFixedSize(shell::ui::twips(this, PlotOptionsModel::kDialogWidth),
                 shell::ui::twips(this, m.DialogHeight));
}

void frmRTPlotOptions::collect() {
    model_.ChansPerTabText = ChansPerTab->text().toStdString();
    model_.SecondsText = Seconds->text().toStdString();
    model_.MaxMinChecked = MaxMinCheck->isChecked();
    model_.LogScaleChecked = LogScale->isChecked();
    model_.PointsOnlyChecked = PointsOnly->isChecked();
}

void frmRTPlotOptions::fillGrid() {
    egrid->InitGrid();
    egrid->FixedRows = 1;
    // The fixed column is ChanName, the key by which the model finds a channel's limits again.
    egrid->FixedCols = 1;
    egrid->GetGridFromString(model_.GridText());
    egrid->FillGridSheet();
}

void frmRTPlotOptions::CellChoices(int32_t, int32_t, std::string& choices) {
    choices = "DOUBLE";
}

// An empty errmsg from the model means it took the value; otherwise it holds the reason for the
// refusal and the model's cell is unchanged.
void frmRTPlotOptions::CellChanged(std::string& errmsg, int32_t row, int32_t col,
                                   const std::string& newvalue) {
    RunGuarded("Channel limits", [&] { errmsg = model_.CellChanged(row, col, newvalue); });
}

bool frmRTPlotOptions::apply() {
    std::string refused;
    const bool ran = RunGuarded("Live monitor options", [&] {
        // Grid first, then the boxes, then the model: Apply reads both, so an entry taken in after
        // it would be missed.
        egrid->AcceptValues();
        collect();
        refused = model_.Apply();
    });
    if (ran && !refused.empty())
        RunGuarded("Live monitor options",
                   [&] { controls::ui().MessageBox(refused, shell::Buttons::Ok, ""); });
    // False after a failure as well as after a refusal, so OK keeps the dialog open in both cases.
    return ran && refused.empty();
}

void frmRTPlotOptions::pick() {
    // Saves the typed values in the model first, because sync further down writes the model's
    // values over the boxes.
    collect();
    // The picker is a dialog of its own: this one steps back while it runs.
    controls::PlaceFormCentred(*this, false);
    try {
        model_.Pick();
    } catch (...) {
        controls::PlaceFormCentred(*this, true);
        throw;
    }
    controls::PlaceFormCentred(*this, true);
    sync();
    fillGrid();
    raise();
    activateWindow();
}

frmRTTableOptions::frmRTTableOptions(MonitorOptionsHost& host, QWidget* parent)
    : MonitorOptionsDialog(parent), Label8(displays::PlainLabel("Number Cols", this)),
      Label9(displays::PlainLabel("Number Rows", this)), TableCols(new QComboBox(this)),
      TableRows(new QComboBox(this)), model_(host) {
    setObjectName("frmRTTableOptions");
    setWindowTitle("Table Options");
    // Editable, so a size outside the listed items can be typed; the model turns the text into a
    // number.
    TableCols->setEditable(true);
    TableRows->setEditable(true);
    for (const std::string& item : model_.TableColsItems)
        TableCols->addItem(qs(item));
    for (const std::string& item : model_.TableRowsItems)
        TableRows->addItem(qs(item));
    place(Pick, 480, 360, 1215, 375);
    place(Label8, 2040, 240, 1095, 255);
    place(TableCols, 3240, 120, 2055, 315);
    place(Label9, 2040, 720, 1215, 255);
    place(TableRows, 3240, 600, 2055, 315);
    placeButtons(1440, 240);
    setFixedSize(shell::ui::twips(this, TableOptionsModel::kDialogWidth),
                 shell::ui::twips(this, TableOptionsModel::kDialogHeight));
    Timer1.setInterval(100);
    // Open starts the timer, and it stops itself at the first tick that finds the dialog hidden,
    // so the code that hides the dialog need not stop it.
    connect(&Timer1, &QTimer::timeout, this, [this] {
        if (!isVisible())
            Timer1.stop();
        else if (KeepInFront)
            raise();
    });
}

// Updates only the button. A full sync would put the texts of the last Open or Apply over sizes
// typed since.
void frmRTTableOptions::pick() {
    model_.Pick();
    Pick->setVisible(model_.PickShown);
    raise();
}

void frmRTTableOptions::Open(testcontrol::MonitorSettings& monitor, const std::string& caption) {
    RunGuarded("Table options", [&] {
        model_.CurrentRTPlot = &monitor;
        model_.Open();
        sync();
        show();
        controls::PlaceFormCentred(*this, true);
        setWindowTitle(qs(caption));
        raise();
        activateWindow();
        Timer1.start();
    });
}

void frmRTTableOptions::sync() {
    Pick->setVisible(model_.PickShown);
    TableRows->setEditText(qs(model_.TableRowsText));
    TableCols->setEditText(qs(model_.TableColsText));
}

// No size is refused: unreadable text becomes 1, and for 0 or less the model asks the host for the
// workspace's size. False therefore means that something threw.
bool frmRTTableOptions::apply() {
    return RunGuarded("Table options", [this] {
        model_.TableRowsText = TableRows->currentText().toStdString();
        model_.TableColsText = TableCols->currentText().toStdString();
        model_.Apply();
    });
}

// The program side of the dialogs over the live monitors.
class MonitorOptionWindows::MonitorsHost : public MonitorOptionsHost {
  public:
    bool Streaming() override {
        testcontrol::FCNodesCollection* net = network();
        return net && net->Streaming();
    }
    // Does nothing for settings that AsRTPlot gives no live monitor for; LoadControls below keeps
    // the same rule.
    void UnloadControls(testcontrol::MonitorSettings& m) override {
        if (RTPlot* plot = AsRTPlot(m))
            plot->UnloadControls();
    }
    void LoadControls(testcontrol::MonitorSettings& m) override {
        if (RTPlot* plot = AsRTPlot(m))
            plot->LoadControls();
    }
    void PickChannels(testcontrol::MonitorSettings& m) override {
        testcontrol::FCNodesCollection* net = network();
        if (net && net->Workflows)
            testcontrol::modTCN::PickLiveMonitorChannels(*net, *net->Workflows, m);
    }
    int16_t WorkspaceTableSize(const std::string& name) override {
        if (!editing)
            return 0;
        LiveMonitorHost& host = editing->Environment().host();
        return name == "TableRows" ? host.TableRows() : host.TableCols();
    }
    // The monitor the open dialog works on. The network and the workspace sizes are reached
    // through it; while it is null, Streaming is false and PickChannels does nothing.
    RTPlot* editing = nullptr;

  private:
    testcontrol::FCNodesCollection* network() const {
        return editing ? editing->Environment().Network : nullptr;
    }
};

// The models work through a reference to the host, so own_ must be declared before plot and table:
// it is then built before them and destroyed after them. It stays null when the caller brings a
// host.
MonitorOptionWindows::MonitorOptionWindows(QWidget* mainWindow, MonitorOptionsHost* host)
    : own_(host ? nullptr : std::make_unique<MonitorsHost>()),
      plot(host ? *host : *own_, mainWindow), table(host ? *host : *own_, mainWindow) {}

// Defined here because own_ can only be deleted where MonitorsHost is a complete type.
MonitorOptionWindows::~MonitorOptionWindows() = default;

void MonitorOptionWindows::ShowOptions(RTPlot& monitor, bool tableKind,
                                       const std::string& caption) {
    // An open dialog goes on with its own monitor, so a further request must not switch the host
    // to another one.
    if (own_ && !OptionsVisible())
        own_->editing = &monitor;
    // Without the cast this overload would call itself without end, as RTPlot is the closer match.
    ShowOptions(static_cast<testcontrol::MonitorSettings&>(monitor), tableKind, caption);
}

void MonitorOptionWindows::ShowOptions(testcontrol::MonitorSettings& monitor, bool tableKind,
                                       const std::string& caption) {
    // One dialog at a time: a request made while one is open is dropped.
    if (OptionsVisible())
        return;
    if (tableKind)
        table.Open(monitor, caption);
    else
        plot.Open(monitor, caption);
}

void MonitorOptionWindows::HideOptions() {
    plot.hide();
    table.hide();
}

} // namespace monitors
