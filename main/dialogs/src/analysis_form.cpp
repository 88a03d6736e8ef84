/*
 * Gives every analysis dialog its button row, its window frame and the path from the controls to a
 * saved file or a finished run. A derived form puts its own controls into body_ and supplies
 * LoadControls() and StoreControls(); the code here decides when they count. Init() attaches the
 * analysis, show() frames the form and loads it once, and window changes then lead to Activate()
 * and Deactivate(). OK, Analyze and Export all store the controls and call beforeSaveOrRun()
 * before they use the analysis. Closing is queued under the key given to setKey().
 */
#include "dialogs/analysis_form.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>

#include "analysis/analysis_services.h"
#include "analysis/control_binders.h"
#include "controls/control_host.h"
#include "controls/form_helpers.h"
#include "displays/plain_text.h"
#include "plots/plot_commands.h"
#include "plots/plot_services.h"
#include "plots/text_windows.h"
#include "services/twips.h"
#include "vbrt/error.h"

namespace dialogs {

using shell::ui::twips;

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& tip) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    // With auto-default off, a button that gets the focus does not take over the default role,
    // which the constructor gives to OK.
    b->setAutoDefault(false);
    return b;
}

} // namespace

AnalysisForm::AnalysisForm(QMdiArea* area, const char* formName, const QString& caption)
    : FramedDialog(area), form_(new QWidget) {
    setFramedForm(form_);
    QWidget* f = form_;
    f->setObjectName(formName);
    f->setProperty("formName", formName);
    f->setWindowTitle(caption);
    auto* outer = new QVBoxLayout(f);
    // body_ is added ahead of the button row, so whatever a derived constructor puts into it later
    // still appears above the buttons.
    body_ = new QVBoxLayout;
    outer->addLayout(body_);
    auto* row = new QHBoxLayout;
    OKButton = button(f, "OKButton", "OK", "Exit dialog and save changes");
    CancelButton = button(f, "CancelButton", "Cancel", "Exit without saving");
    Analyze = button(f, "Analyze", "&Analyze", "Analyze selected channels");
    ExportButton = button(f, "ExportButton", "&Export", "Export analysis parameters to a file");
    HelpButton = button(f, "HelpButton", "&Help", "Get Help on this analysis option.");
    OKButton->setDefault(true);
    for (QPushButton* b : {HelpButton, ExportButton, Analyze, OKButton, CancelButton})
        row->addWidget(b);
    outer->addLayout(row);
    // The form is the context object of these connections, so they end when it is deleted. The
    // handlers are called through this, so a derived class that overrides one, as anMaterial does
    // with PressExport(), gets the click.
    QObject::connect(OKButton, &QPushButton::clicked, f, [this] { PressOK(); });
    QObject::connect(CancelButton, &QPushButton::clicked, f, [this] { PressCancel(); });
    QObject::connect(Analyze, &QPushButton::clicked, f, [this] { PressAnalyze(); });
    QObject::connect(ExportButton, &QPushButton::clicked, f, [this] { PressExport(); });
    QObject::connect(HelpButton, &QPushButton::clicked, f, [this] { PressHelp(); });
    controls::PressOkAndCancelByKeys(*f, OKButton, CancelButton);
}

// In a destructor this is the unload() of this class, not an override. When it deleted the frame,
// the form went too and form_ reads null, which makes the delete a no-op; a form without a frame
// is deleted here.
AnalysisForm::~AnalysisForm() {
    unload();
    delete form_.data();
}

// ---- the framework's members ----------------------------------------------

void AnalysisForm::Init(analysis::Analysis& analysis) {
    // Should precede show(): both show() and Activate() run FormLoad() only when there is an
    // object. The analysis is held by address, not owned.
    analysis_ = &analysis;
    object_ = analysis.KeloObjectRef();
}

void AnalysisForm::CloseForm() {
    analysis::ReleaseObject(object_);
}

// The default display. Dialogs whose result is a histogram or a table override it.
void AnalysisForm::PlotResults(const std::string& filename) {
    ShowMultiPlot(filename);
}

void AnalysisForm::setKey(const std::string& key) {
    // queueClose() names the window by this same key, so it has to be set before a button can
    // close the dialog.
    key_ = key;
    // The main window finds the analysis of the active window by this key.
    if (form_)
        form_->setProperty("key", q(key));
}

void AnalysisForm::show() {
    if (!form_)
        return;
    // A fixed dialog border: no minimise, maximise or resize.
    QMdiSubWindow* sub = frameForm(
        [this] {
            // The close box: the position is kept, the close deferred.
            if (analysis_)
                analysis_->SaveDialogState(0);
            queueClose();
            return false;
        },
        Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
            Qt::MSWindowsFixedSizeDialogHint);
    if (sub)
        QObject::connect(area(), &QMdiArea::subWindowActivated, sub,
                         [this, sub](QMdiSubWindow* now) {
                             // The signal also comes with a null window when no subwindow is
                             // active any more; that counts as leaving the dialog. Testing active_
                             // drops repeated signals for the same state.
                             if (now == sub && !active_)
                                 Activate();
                             else if (now != sub && active_)
                                 Deactivate();
                         });
    // Loading comes before the sizing below, so the size fits the filled controls. The activation
    // that follows finds loaded_ set and runs FormActivate(), so a first show in an MDI area goes
    // through both.
    if (!loaded_ && hasObject()) {
        loaded_ = true;
        FormLoad();
    }
    form_->adjustSize();
    if (frame()) {
        frame()->adjustSize();
        frame()->setFixedSize(frame()->sizeHint());
    }
    window()->show();
    if (frame() && area()) {
        area()->setActiveSubWindow(static_cast<QMdiSubWindow*>(frame()));
    } else if (!active_) {
        // Without an MDI frame no activation signal arrives, so the flag is set by hand and
        // FormActivate() is not run.
        active_ = true;
    }
}

void AnalysisForm::unload() {
    // Cleared first, so that a window change set off by deleting the frame does not reach
    // Deactivate() and store the controls.
    active_ = false;
    if (!deleteFrame() && form_) // deleting the frame deletes the form with it
        form_->hide();
}

void AnalysisForm::setCaption(const std::string& caption) {
    if (form_)
        form_->setWindowTitle(q(caption));
    FramedDialog::setCaption(caption);
}

void AnalysisForm::Activate() {
    if (active_)
        return;
    active_ = true;
    // A value refused as the dialog was left was said then; it holds back
    // no later run.
    if (form_)
        analysis::TakeRefusals(*form_);
    // loaded_ stays false here, so a later activation that finds an object still does the first
    // load.
    if (!hasObject())
        return;
    if (!loaded_) {
        loaded_ = true;
        FormLoad();
    } else {
        FormActivate();
    }
}

void AnalysisForm::Deactivate() {
    if (!active_)
        return;
    active_ = false;
    if (hasObject())
        FormDeactivate();
}

void AnalysisForm::FormDeactivate() {
    if (analysis_)
        analysis_->KeepModalOnTop();
    // Edits reach the object as soon as the user turns to another window; the file is not written
    // until a save.
    StoreControls();
}

// ---- the buttons ----------------------------------------------------------

void AnalysisForm::queueClose() {
    // The close is queued because the callers are handlers of this form's own widgets, and closing
    // at once could delete them while their signal is still being handled.
    if (auto* s = plots::services())
        s->queueWindowClose(key_, 0);
}

bool AnalysisForm::saveAnalysis(const std::string& file) {
    if (!analysis_ || !hasObject())
        return false;
    return analysis_->SaveTelling(file);
}

void AnalysisForm::PressOK() {
    if (!hasObject())
        return;
    // Refusals are counted only after both steps, so one noted in StoreControls() or in the hook,
    // where anTimeAtLevel takes a cell still in edit, keeps the dialog open.
    StoreControls();
    beforeSaveOrRun();
    // A refused value keeps the dialog open on the value in force, which the
    // user has not seen yet.
    if (analysis::TakeRefusals(*form_) > 0)
        return;
    // A save that failed keeps the dialog and its settings.
    if (!saveAnalysis(analysis_->filename))
        return;
    queueClose();
}

void AnalysisForm::PressCancel() {
    // Neither stores the controls nor saves the file.
    queueClose();
}

void AnalysisForm::PressAnalyze() {
    if (!analysis_ || !hasObject()) {
        tell("There is no analysis to run.");
        return;
    }
    beforeAnalyze();
    if (analyzeNeedsSelection() && selectedChannels().empty())
        return;
    // The close of the dialog waits for the run and its result display.
    analysis::Analysis::RunningScope running(*analysis_);
    // The run and the result display can outlast the form. This guarded pointer turns null when
    // the form is deleted, and after that no widget may be touched.
    QPointer<QWidget> alive(form_);
    if (!alive)
        return;
    // The controls stay disabled through the run and the result display. The exit for refused
    // values and the normal end each enable them again.
    analysis::SuspendControls(*form_, false);
    StoreControls();
    beforeSaveOrRun();
    // No run with a value the user did not see: a refused one (now, or as
    // its field was left) shows the value in force first.
    if (analysis::TakeRefusals(*form_) > 0) {
        analysis::SuspendControls(*form_, true);
        bringToFront();
        return;
    }
    bool ok = false;
    try {
        // An error from the run is shown as a message and leaves ok false, so no result is opened
        // and the controls below are still enabled again.
        ok = analysis::RunAnalysis(*analysis_);
    } catch (const vb::Error& error) {
        tell(error.description());
    }
    // A result opens after a successful run if automatic plots are on or the dialog insists. With
    // automatic plots off, anStatistics still shows its table, while anPVMatrix shows nothing.
    const bool resultShown = ok && alive && (resultShownAlways() || analysis_->AutomaticPlots());
    if (resultShown)
        PlotResults(analysis_->Output());
    if (!alive)
        return;
    analysis::SuspendControls(*form_, true);
    // Disabling the controls sent the focus to another window, and a message
    // of the run may have come in between: the dialog comes back in front,
    // unless the run opened its result to look at.
    if (!resultShown)
        bringToFront();
}

void AnalysisForm::PressExport() {
    if (!analysis_ || !hasObject())
        return;
    StoreControls();
    beforeSaveOrRun();
    shell::FileDialogRequest request;
    request.DialogTitle = "Export " + analysis_->ObjectName + " Analysis";
    request.Filters = exportFilters();
    request.FilterIndex = 1;
    const std::string file = controls::ui().ShowSaveDialog(request);
    // The dialog reports the chosen kind in FilterIndex, which counts from 1. In anPVMatrix, index
    // 2 picks Filters[1], the kYolFilter entry. An empty name or an index outside the list ends
    // the export.
    if (file.empty() || request.FilterIndex < 1 ||
        request.FilterIndex > int32_t(request.Filters.size()))
        return;
    const std::string& kind = request.Filters[std::size_t(request.FilterIndex - 1)];
    // The two data-mode kinds are handled here; any other goes to exportOwnKind() first, and when
    // that returns false the analysis itself is saved under the chosen name.
    if (kind == kYolFilter)
        WriteYOLDataMode(file);
    else if (kind == kOstrelFilter)
        WriteOstrelDataMode(file);
    else if (!exportOwnKind(kind, file))
        saveAnalysis(file);
}

void AnalysisForm::PressHelp() {
    controls::ShowHelpTopic(helpTopic());
}

std::string AnalysisForm::helpTopic() const {
    return analysis_ ? analysis_->ObjectName : std::string();
}

void AnalysisForm::WriteYOLDataMode(const std::string& file) {
    writeDataMode(analysis::DataModeTarget::Yol, file);
}

void AnalysisForm::WriteOstrelDataMode(const std::string& file) {
    writeDataMode(analysis::DataModeTarget::Ostrel, file);
}

void AnalysisForm::writeDataMode(analysis::DataModeTarget target, const std::string& file) {
    if (analysis_)
        analysis::WriteDataModeText(*analysis_, target, file);
}

// ---- what the dialogs share -----------------------------------------------

QGroupBox* AnalysisForm::addTriggerGroup(const QString& modeLabel, const QString& channelLabel) {
    auto* frame = new QGroupBox("Triggering", form_);
    frame->setObjectName("TriggerFrame");
    auto* grid = new QGridLayout(frame);
    UseTrigger = new QCheckBox("Use Trigger", frame);
    UseTrigger->setObjectName("UseTrigger");
    grid->addWidget(UseTrigger, 0, 0, 1, 2);
    TriggerType = addCombo(frame, grid, 1, "TriggerType", modeLabel, false);
    TriggerChannel = addCombo(frame, grid, 2, "TriggerChannel", channelLabel, false);
    // addCombo() returns only the box, so the labels are fetched from column 0 of its row.
    // Changing the grid positions there would break these casts.
    Label1 = static_cast<QLabel*>(grid->itemAtPosition(1, 0)->widget());
    Label2 = static_cast<QLabel*>(grid->itemAtPosition(2, 0)->widget());
    Label1->setObjectName("Label1");
    Label2->setObjectName("Label2");
    // clicked comes from the user only, not from setChecked(), so code that sets the box while
    // loading has to enable or disable the trigger controls itself.
    QObject::connect(UseTrigger, &QCheckBox::clicked, form_, [this] {
        analysis::EnableTriggerControls(*form_, UseTrigger->checkState() == Qt::Checked ? 1 : 0);
    });
    body_->addWidget(frame);
    return frame;
}

QGroupBox* AnalysisForm::addSettingsFrame(const QString& title) {
    // The frame comes without a layout, unlike the trigger group. Frames stack in body_ in the
    // order of the calls.
    auto* frame = new QGroupBox(title, form_);
    frame->setObjectName("DMFrame");
    body_->addWidget(frame);
    return frame;
}

QComboBox* AnalysisForm::addCombo(QWidget* parent, QGridLayout* grid, int row, const char* name,
                                  const QString& label, bool editable, const QStringList& rows) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(editable);
    // Without this, pressing Enter on a typed value would add it to the offered rows.
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(rows);
    combo->setMinimumWidth(twips(parent, 1800));
    auto* text = displays::PlainLabel(label, parent);
    text->setBuddy(combo);
    grid->addWidget(text, row, 0);
    grid->addWidget(combo, row, 1);
    return combo;
}

std::vector<std::shared_ptr<objects::Channel>> AnalysisForm::selectedChannels() {
    // No services and no selection both give an empty list. The returned shared pointers keep the
    // channels alive while the caller holds them.
    auto* s = analysis::services();
    auto selection = s ? s->selectedChannels() : nullptr;
    return selection ? selection->members() : std::vector<std::shared_ptr<objects::Channel>>{};
}

void AnalysisForm::tell(const std::string& text) {
    if (auto* s = analysis::services())
        s->messageBox(text);
}

void AnalysisForm::ShowHistogramPlots(const std::string& file) {
    plots::HistogramPlotsFromFile(file);
}

void AnalysisForm::ShowMultiPlot(const std::string& file) {
    // A temporary collection, used only to hand the file's channels to the plot. A file that
    // cannot be added gives no plot, but the collection is emptied by Delete() either way.
    objects::ChannelsCollection channels;
    channels.Init();
    if (channels.AddFile(file))
        plots::MultiPlotChannels(channels);
    channels.Delete();
}

void AnalysisForm::ShowTable(const std::string& text, const std::string& caption, int fixedRows,
                             int fixedCols) {
    plots::ShowGridWindow(plots::requireServices().textWins(), text, caption, fixedRows, fixedCols);
}

} // namespace dialogs
