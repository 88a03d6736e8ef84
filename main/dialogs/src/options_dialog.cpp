/*
 * Builds a two-tab settings dialog whose widgets hold working copies of values kept in two
 * property objects, the workspace and the test control. The constructor creates the widgets and
 * ends by calling LoadOptions, which reads the stored values into them. OK runs PressOK, which
 * writes the fields back through StoreOptions and closes the dialog if no field was refused.
 * Cancel closes it without storing the fields.
 */
#include "dialogs/options_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/control_binders.h"
#include "displays/plain_text.h"
#include "testcontrol/fc_chan.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/setup_management.h"
#include "testcontrol/workflow_services.h"
#include "vbrt/conversions.h"

namespace dialogs {

// Each pair is a property key and the caption shown for it. LoadOptions puts the key in the row's
// Qt::UserRole data, so a caption can be reworded freely while a changed key would name a
// different property. The table is built on the first call, and the returned reference stays valid
// afterwards.
const std::vector<std::pair<const char*, const char*>>& frmOptions::optionRows() {
    static const std::vector<std::pair<const char*, const char*>> rows = {
        {"ReplaceCurrentFiles", "Replace Channels List on File Open"},
        {"SaveChannelsList", "Save Channels List on Exit"},
        {"SaveOutputChannelsList", "Save OutputChannels List on Exit"},
        {"SaveDialogs", "Save Analysis Dialogs on Exit"},
        {"SavePlots", "Save Plots on Exit"},
        {"AutomaticPlots", "Automatic Plots of Analysis Results"},
        {"AutomaticOutputNames", "Automatically Name Analysis Results"},
        {"Autoscale", "Scale Plots to Limits of Data"},
        {"CloseScriptPlayer", "Close Script Player after Running"},
        {"Prompt2DSplit", "Prompt to Split 2D Histograms"},
        {"HistogramsAsPercent", "Display Histograms As Percent"},
        {"CrossHairDateTimeFlag", "Display GMT on Crosshair"},
        {"TitleChanOnlyFlag", "Display Only Channel Name on Plots"},
        {"NewZoomWindows", "Plot Zoom Create New Windows"},
        {"UseOutputList", "Use Output List for Analysis Results"},
        {"MakeNewDirectory", "Make New Directory For JPG Message Channel Export"},
        {"MultipleSetups", "Allow Multiple YOL Setup Files"},
        {"AutoAllChannelTable", "Automatically Create Live Table with All Channels"},
        {"MaxMinStream", "Include MaxMins in Live Data Streams"},
        {"PromptBeforeStart", "Prompt for Run Description Before Record"},
        {"MonitorsRemain", "Live Monitors Remain Between Runs"}};
    return rows;
}

namespace {

// The presets are suggestions, as the user can also type a value that is not in the list. The
// combo has no parent here and gets one when its layout is installed on a tab page.
QComboBox* editableCombo(const QStringList& presets) {
    auto* combo = new QComboBox;
    combo->setEditable(true);
    combo->addItems(presets);
    return combo;
}

// The order is shared by Paths, Browse and the FCExecutables index, and the Browse handler picks
// its search by the same number. Reordering the captions alone would put paths under the wrong
// label.
const char* pathCaptions[] = {"Location of YOL for Ruxa", "Location of Ostrel for Ovix",
                              "Location of YOL for Ruxa Classic"};

} // namespace

frmOptions::frmOptions(objects::keloObject& workspace, objects::keloObject& testControl,
                       shell::LocalIPs& localIPs, shell::UiServices& ui, QWidget* parent)
    : QDialog(parent, Qt::Tool), workspace_(workspace), testControl_(testControl),
      localIPs_(localIPs), ui_(ui) {
    setObjectName("frmOptions");
    setWindowTitle("Tazmero Options");
    auto* layout = new QVBoxLayout(this);
    TabStrip1 = new QTabWidget(this);
    layout->addWidget(TabStrip1);

    // The page is created without a parent, and addTab below hands it to the tab widget, which
    // then owns it and the widgets laid out on it.
    auto* general = new QWidget;
    auto* generalLayout = new QHBoxLayout(general);
    auto* left = new QVBoxLayout;
    left->addWidget(displays::PlainLabel("Plot/Analysis Preferences"));
    Options = new QListWidget;
    Options->setObjectName("Options");
    Options->setMinimumWidth(380);
    left->addWidget(Options, 1);
    generalLayout->addLayout(left, 1);
    auto* form = new QFormLayout;
    BinDisplay = editableCombo({});
    MaxSubPlots = editableCombo({"2", "4", "6", "8", "10"});
    HistogramDisplay = editableCombo({});
    HistHAngle = new QLineEdit;
    HistVAngle = new QLineEdit;
    form->addRow("Bin Display", BinDisplay);
    form->addRow("Max. SubPlots in MultiPlot", MaxSubPlots);
    form->addRow("Histogram Display", HistogramDisplay);
    form->addRow("3D H. Angle", HistHAngle);
    form->addRow("3D V. Angle", HistVAngle);
    generalLayout->addLayout(form);
    TabStrip1->addTab(general, "General");

    auto* test = new QWidget;
    auto* testForm = new QFormLayout(test);
    for (int i = 0; i < 3; ++i) {
        Paths[i] = new QLineEdit;
        Paths[i]->setMinimumWidth(320);
        auto* row = new QHBoxLayout;
        auto* browse = Browse[i] = new QPushButton("Browse");
        row->addWidget(Paths[i], 1);
        row->addWidget(browse);
        testForm->addRow(pathCaptions[i], row);
        // The index is captured by value because the loop variable is gone by the time the button
        // is clicked.
        connect(browse, &QPushButton::clicked, this, [this, i] {
            // The network is looked up at the click, so it may be assigned after the dialog is
            // built. Until it and its Workflows exist, the button does nothing.
            if (!network || !network->Workflows)
                return;
            testcontrol::WorkflowServices& asker = *network->Workflows;
            // Row 1 looks for the Ostrel program. Rows 0 and 2 both look for YOL, with fcruxa for
            // row 0 and fcclassic for row 2.
            const std::string path =
                i == 1
                    ? testcontrol::modTCN::FindOstrelExecutable(*network, asker)
                    : testcontrol::modTCN::FindYOLExecutable(
                          *network, asker, i == 0 ? testcontrol::fcruxa : testcontrol::fcclassic);
            // An empty result keeps the path already in the field. A found path is just shown here
            // and reaches FCExecutables when OK is pressed.
            if (!path.empty())
                Paths[i]->setText(QString::fromStdString(path));
        });
    }
    LocalIPAdrs = editableCombo({});
    Timeout = new QLineEdit;
    TableCols = editableCombo({"50", "100", "150"});
    TableRows = editableCombo({"25", "32", "50"});
    testForm->addRow("Local IP Address for Ruxa Comm.", LocalIPAdrs);
    testForm->addRow("Timeout Period (secs)", Timeout);
    testForm->addRow("Number Table Cols", TableCols);
    testForm->addRow("Number Table Rows", TableRows);
    TabStrip1->addTab(test, "Test Control");

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    // The default button is the one Enter triggers while a field has the focus.
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton("&Help", QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);
    // OK goes to PressOK and not straight to accept, because a refused field has to keep the
    // dialog open.
    connect(ok, &QPushButton::clicked, this, [this] { PressOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ui_.ShowHelpTopic("TazmeroOptions"); });
    // Loading comes last because it writes to widgets on both tabs, which must all exist by then.
    LoadOptions();
}

// Tabs are numbered from 1 here but from 0 in Qt, so 1 opens General and 2 opens Test Control. A
// number outside that range, such as 0 or 3, leaves the current tab as it is.
void frmOptions::EnterTab(int index) {
    if (index >= 1 && index <= TabStrip1->count())
        TabStrip1->setCurrentIndex(index - 1);
}

// The check rows are rebuilt from scratch, so a repeated call does not double them. They must be
// in the list before LoadCheckedItems runs, since that call works on the rows it finds.
void frmOptions::LoadOptions() {
    Options->clear();
    for (auto& [key, caption] : optionRows()) {
        // Passing the list as parent appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(caption, Options);
        item->setData(Qt::UserRole, QString(key));
        // A list item shows a check box once it has a check state, so this also makes the box
        // appear.
        item->setCheckState(Qt::Unchecked);
    }
    analysis::LoadCombo(*BinDisplay, workspace_, "BinDisplay");
    analysis::LoadCombo(*MaxSubPlots, workspace_, "MaxSubPlots");
    analysis::LoadCombo(*HistogramDisplay, workspace_, "HistogramDisplay");
    analysis::LoadCombo(*TableCols, workspace_, "TableCols");
    analysis::LoadCombo(*TableRows, workspace_, "TableRows");
    analysis::LoadCheckedItems(*Options, workspace_);
    analysis::LoadText(*HistHAngle, workspace_, "3DHistHAngle");
    analysis::LoadText(*HistVAngle, workspace_, "3DHistVAngle");
    for (int i = 0; i < 3; ++i)
        Paths[i]->setText(QString::fromStdString(vb::CStr(testControl_.value("FCExecutables", i))));
    // The addresses are enumerated afresh before they are counted, and LocalIPByIndex counts from
    // 1.
    localIPs_.EnumerateLocalIPs();
    LocalIPAdrs->clear();
    for (int16_t i = 1; i <= localIPs_.LocalIPCount(); ++i)
        LocalIPAdrs->addItem(QString::fromStdString(localIPs_.LocalIPByIndex(i)));
    // Because the combo is editable, this shows the stored address even when it is not among those
    // just listed.
    LocalIPAdrs->setCurrentText(QString::fromStdString(vb::CStr(testControl_.value("LocalIP"))));
    // The timeout is stored in milliseconds and edited in seconds, so a stored 30000 appears as
    // 30.
    double ms = vb::CDbl(testControl_.value("Timeout"));
    Timeout->setText(QString::fromStdString(vb::CStr(vb::Variant(ms * 0.001))));
}

// Writes the fields back under the keys LoadOptions read them from. A key changed in one of the
// two must be changed in the other, or the edit is lost on the next load.
void frmOptions::StoreOptions() {
    analysis::StoreCombo(*BinDisplay, workspace_, "BinDisplay");
    analysis::StoreCombo(*MaxSubPlots, workspace_, "MaxSubPlots");
    analysis::StoreCombo(*HistogramDisplay, workspace_, "HistogramDisplay");
    analysis::StoreCombo(*TableCols, workspace_, "TableCols");
    analysis::StoreCombo(*TableRows, workspace_, "TableRows");
    analysis::StoreText(*HistHAngle, workspace_, "3DHistHAngle");
    analysis::StoreText(*HistVAngle, workspace_, "3DHistVAngle");
    analysis::StoreCheckedItems(*Options, workspace_);
    // Each of these on its own: one that fails does not keep the others.
    auto tryStore = [](auto&& store) {
        try {
            store();
        } catch (...) {
        }
    };
    tryStore([&] {
        testControl_.setValue("LocalIP", -1, vb::Variant(LocalIPAdrs->currentText().toStdString()));
    });
    for (int i = 0; i < 3; ++i)
        tryStore([&] {
            testControl_.setValue("FCExecutables", i, vb::Variant(Paths[i]->text().toStdString()));
        });
    // A timeout that is not wholly a number leaves the stored one, and says so.
    const std::string text = Timeout->text().toStdString();
    // Seconds go back to milliseconds, so 2.5 is stored as 2500. On a refusal the value in force
    // is converted to seconds again for RefuseTyped, to match the unit of the field.
    if (const std::optional<double> seconds = vb::ValOfWholeText(text))
        testControl_.setValue("Timeout", -1, vb::Variant(*seconds * 1000.0));
    else
        analysis::RefuseTyped(
            *Timeout, "Timeout Period (secs)", "a number of seconds", text,
            vb::CStr(vb::Variant(vb::CDbl(testControl_.value("Timeout")) * 0.001)));
}

// The fields that were not refused have already been stored when the dialog stays open, so a later
// Cancel does not take them back.
void frmOptions::PressOK() {
    StoreOptions();
    // A refused field keeps the dialog open, showing the value in force.
    if (analysis::TakeRefusals(*this) > 0)
        return;
    // The callback is optional. It runs after the new values are stored, so it can act on them,
    // and not at all while a field stands refused.
    if (applyFeatureVisibility)
        applyFeatureVisibility();
    accept();
}

} // namespace dialogs
