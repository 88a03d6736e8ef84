/*
 * Builds the export dialog, places it in an MDI sub-window and carries values between its controls
 * and the ExportTool that does the work. Settings go from the tool into the controls on Init and
 * on each activation, and back into the tool before a button starts an action and when the window
 * is deactivated. The form's buttons call the owning anMultiSplitter, which also receives the
 * tool's status texts, reports and alias table edits. Closing by OK, Cancel or the close box goes
 * through a queue, under the key given to setKey.
 */
#include "export/export_tool_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

#include "analysis/analysis.h"
#include "analysis/type_registry.h"
#include "controls/control_host.h"
#include "controls/form_helpers.h"
#include "controls/grid_control.h"
#include "displays/plain_text.h"
#include "export/naming.h"
#include "plots/text_windows.h"
#include "services/application_model.h"
#include "services/twips.h"

namespace exporttool {

using shell::ui::twips;

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// The click handlers hold the owner by reference, so the owner must outlive the form; its
// destructor sees to that through unload. The form keeps no settings of its own beyond what the
// controls show.
ExportToolForm::ExportToolForm(anMultiSplitter& owner) {
    setWindowTitle("Export Tool");
    setProperty("formName", "anMultiSplitter");

    auto* options = new QGroupBox("Output Options", this);
    auto* grid = new QGridLayout(options);
    auto label = [options](const char* text) { return displays::PlainLabel(text, options); };
    FileScheme = new controls::ComboControl(options);
    ChanScheme = new controls::ComboControl(options);
    for (auto* box : {FileScheme, ChanScheme}) {
        box->setMinimumHeight(box->Combo->sizeHint().height());
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        box->TxtBox->setToolTip("Right-click to insert a token");
    }
    OutputDir = new QComboBox(options);
    OutputDir->setEditable(true);
    // Typed folders do not join the drop-down by themselves; the list is filled from the tool's
    // OutputDirs alone.
    OutputDir->setInsertPolicy(QComboBox::NoInsert);
    OutputFormat = new QComboBox(options);
    Browse = new QPushButton("Browse Directories", options);
    SplitToRuns = new QCheckBox("Split --> 1 Run Per File", options);
    SplitToChannels = new QCheckBox("Split --> 1  Channel Per File", options);
    UseAllFilteredChannels =
        new QCheckBox("Use All Visible Channels instead of SelectedChannels", options);
    AddToChanList = new QCheckBox("Add Output Files to Output Channels List", options);
    UseRunAliasList = new QCheckBox("Rename Runs Based on Alias Table", options);
    UseChanAliasList = new QCheckBox("Rename Channels Based on Alias Table", options);
    grid->addWidget(label("File Naming Scheme"), 0, 0);
    grid->addWidget(FileScheme, 0, 1, 1, 2);
    grid->addWidget(label("Channel Naming Scheme"), 1, 0);
    grid->addWidget(ChanScheme, 1, 1, 1, 2);
    grid->addWidget(label("Output Directory"), 2, 0);
    grid->addWidget(OutputDir, 2, 1);
    grid->addWidget(Browse, 2, 2);
    grid->addWidget(label("File Format"), 3, 0);
    grid->addWidget(OutputFormat, 3, 1, 1, 2);
    grid->addWidget(SplitToRuns, 4, 0, 1, 2);
    grid->addWidget(SplitToChannels, 5, 0, 1, 2);
    grid->addWidget(UseAllFilteredChannels, 6, 0, 1, 3);
    grid->addWidget(AddToChanList, 7, 0, 1, 3);
    grid->addWidget(UseRunAliasList, 8, 0, 1, 3);
    grid->addWidget(UseChanAliasList, 9, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    auto* channelFrame = new QGroupBox("Channel Renaming", this);
    EditAliasFile = new QPushButton("&Edit Alias File", channelFrame);
    (new QVBoxLayout(channelFrame))->addWidget(EditAliasFile);
    auto* runFrame = new QGroupBox("Run Description Renaming", this);
    EditRunAliasList = new QPushButton("&Edit Alias File", runFrame);
    (new QVBoxLayout(runFrame))->addWidget(EditRunAliasList);
    auto* renaming = new QHBoxLayout;
    renaming->addWidget(channelFrame);
    renaming->addWidget(runFrame);

    auto* statusFrame = new QGroupBox(this);
    Status = displays::PlainLabel(statusFrame);
    Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    (new QVBoxLayout(statusFrame))->addWidget(Status);

    HelpButton = new QPushButton("&Help", this);
    HelpButton->setToolTip("Get Help on this analysis option.");
    Preview = new QPushButton("Preview", this);
    Preview->setToolTip("Analyze selected channels");
    OKButton = new QPushButton("OK", this);
    OKButton->setToolTip("Exit dialog and save changes");
    OKButton->setDefault(true);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setToolTip("Exit without saving");
    Split = new QPushButton("&Export", this);
    Split->setToolTip("Analyze selected channels");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(HelpButton);
    buttons->addStretch();
    for (QPushButton* b : {Preview, OKButton, CancelButton, Split})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(options);
    layout->addLayout(renaming);
    layout->addWidget(statusFrame);
    layout->addLayout(buttons);
    // A twip is 1/1440 inch, so 8085 by 7320 is about 5.6 by 5.1 inches. The size is fixed, so a
    // row added to the layout needs a larger height here.
    setFixedSize(twips(this, 8085), twips(this, 7320));

    connect(Browse, &QPushButton::clicked, this, [&owner] { owner.Browse(); });
    // The controls are copied to the tool first, here and in the three handlers below. Without
    // that the tool would work with the values of the last copy, not with what the user sees.
    connect(Preview, &QPushButton::clicked, this, [&owner] {
        owner.toolFromControls();
        owner.tool().Preview();
    });
    connect(Split, &QPushButton::clicked, this, [&owner] {
        owner.toolFromControls();
        owner.tool().Export();
    });
    connect(EditAliasFile, &QPushButton::clicked, this, [&owner] {
        owner.toolFromControls();
        owner.tool().EditChannelAliases();
    });
    connect(EditRunAliasList, &QPushButton::clicked, this, [&owner] {
        owner.toolFromControls();
        owner.tool().EditRunAliases();
    });
    // The form sits in an MDI sub-window: Escape leaves it as Cancel does.
    controls::PressOkAndCancelByKeys(*this, nullptr, CancelButton);
    connect(OKButton, &QPushButton::clicked, this, [&owner] { owner.PressOK(); });
    connect(CancelButton, &QPushButton::clicked, this, [&owner] { owner.PressCancel(); });
    connect(HelpButton, &QPushButton::clicked, this, [] {
        // The help page of the analysis' object name.
        try {
            controls::ui().ShowHelpTopic("MultiSplitter");
        } catch (...) {
            // No program around the window: no help.
        }
    });
}

namespace {
// Each scheme box reports its right click to the owner.
struct TokenMenu : controls::ComboControlEvents {
    TokenMenu(anMultiSplitter& owner, controls::ComboControl& box) : owner(owner), box(box) {}
    void ShowPopup() override { owner.PickToken(box); }
    anMultiSplitter& owner;
    controls::ComboControl& box;
};
} // namespace

// The tool is handed *writer_, so writer_ has to be constructed before tool_. Members are
// initialised in the order the class declares them, whatever the order in this list, so keep that
// declaration order.
anMultiSplitter::anMultiSplitter(shell::ApplicationModel& app, QMdiArea* area)
    : FramedDialog(area), app_(app), writer_(makeExportWriter(app)),
      tool_(std::make_unique<ExportTool>(app, *this, *writer_)) {
    form_ = new ExportToolForm(*this);
    setFramedForm(form_);
    auto* fileMenu = new TokenMenu(*this, *form_->FileScheme);
    auto* chanMenu = new TokenMenu(*this, *form_->ChanScheme);
    form_->FileScheme->events = fileMenu;
    form_->ChanScheme->events = chanMenu;
    // The boxes keep plain pointers to the menus, so the menus must live as long as the boxes. A
    // widget deletes its children before the destroyed signal goes out, so both boxes are gone
    // when the menus are deleted.
    QObject::connect(form_, &QObject::destroyed, [fileMenu, chanMenu] {
        delete fileMenu;
        delete chanMenu;
    });
}

anMultiSplitter::~anMultiSplitter() {
    unload();
}

// The analysis is kept by pointer and used again on deactivation, OK and the close box. The tool
// gets it before LoadSettings, and the controls are filled last, from the loaded values.
void anMultiSplitter::Init(analysis::Analysis& analysis) {
    analysis_ = &analysis;
    tool_->Init(analysis);
    // Load.
    tool_->LoadSettings();
    controlsFromTool();
}

void anMultiSplitter::CloseForm() {
    tool_->CloseForm();
}

void anMultiSplitter::UpdateSelectedChannels() {
    reloadSettings();
}

// Edits in the controls are not copied to the tool first, so the tool's values replace them, with
// the folder as the one exception. If the box holds D:\new and the settings hold D:\old, the box
// still shows D:\new afterwards; an empty box takes the loaded folder.
void anMultiSplitter::reloadSettings() {
    // A folder typed in the box stays there; only Browse puts another in its place.
    const std::string typed = form_ ? form_->OutputDir->currentText().toStdString() : "";
    tool_->LoadSettings();
    if (!typed.empty())
        tool_->OutputDir = typed;
    controlsFromTool();
}

void anMultiSplitter::controlsFromTool() {
    if (!form_)
        return;
    ExportToolForm& f = *form_;
    ExportTool& t = *tool_;
    // FormatIndex is a position in Formats, so the items must be added in that order and before
    // the index is set. toolFromControls reads back the index, not the key stored with the item.
    f.OutputFormat->clear();
    for (const auto& [key, caption] : t.Formats)
        f.OutputFormat->addItem(q(caption), q(key));
    f.OutputFormat->setCurrentIndex(t.FormatIndex);
    f.UseAllFilteredChannels->setChecked(t.UseAllFilteredChannels);
    f.SplitToChannels->setChecked(t.SplitToChannels);
    f.SplitToRuns->setChecked(t.SplitToRuns);
    f.AddToChanList->setChecked(t.AddToChanList);
    f.UseRunAliasList->setChecked(t.UseRunAliasList);
    f.UseChanAliasList->setChecked(t.UseChanAliasList);
    // The text is set last because the first item added to an empty combo box becomes the current
    // one. With folders A and B in the list and C as OutputDir, the box shows A after the loop and
    // C after setEditText.
    f.OutputDir->clear();
    for (const std::string& folder : t.OutputDirs)
        f.OutputDir->addItem(q(folder));
    f.OutputDir->setEditText(q(t.OutputDir));
    for (auto [box, list, text] : {std::tuple{f.FileScheme, &t.FileSchemes, &t.FileScheme},
                                   std::tuple{f.ChanScheme, &t.ChanSchemes, &t.ChanScheme}}) {
        box->Clear();
        for (const std::string& scheme : *list)
            box->AddItem(scheme);
        box->setText(*text);
    }
}

// The reverse of controlsFromTool, for the chosen values only: the lists of formats, folders and
// schemes stay as the tool has them. With no format selected, FormatIndex becomes -1.
void anMultiSplitter::toolFromControls() {
    if (!form_)
        return;
    ExportToolForm& f = *form_;
    ExportTool& t = *tool_;
    t.FormatIndex = f.OutputFormat->currentIndex();
    t.UseAllFilteredChannels = f.UseAllFilteredChannels->isChecked();
    t.SplitToChannels = f.SplitToChannels->isChecked();
    t.SplitToRuns = f.SplitToRuns->isChecked();
    t.AddToChanList = f.AddToChanList->isChecked();
    t.UseRunAliasList = f.UseRunAliasList->isChecked();
    t.UseChanAliasList = f.UseChanAliasList->isChecked();
    t.OutputDir = f.OutputDir->currentText().toStdString();
    t.FileScheme = f.FileScheme->Text();
    t.ChanScheme = f.ChanScheme->Text();
}

void anMultiSplitter::Activate() {
    active_ = true;
    setCaption("Export Tool");
    reloadSettings();
}

// Leaving the window stores the settings just as OK does, but does not save the analysis.
void anMultiSplitter::Deactivate() {
    active_ = false;
    if (analysis_)
        analysis_->KeepModalOnTop();
    toolFromControls();
    tool_->StoreSettings();
}

// The order matters: controls to tool, tool to settings, and only then Save, so that the saved
// analysis can include the new values. The close is queued because this runs inside a click of a
// button on the form that is to go away.
void anMultiSplitter::PressOK() {
    toolFromControls();
    tool_->StoreSettings();
    if (analysis_)
        analysis_->Save(analysis_->filename);
    app_.state().pendingCloses.QueueWindowClose(key_, 0);
}

// Copies and stores nothing, but settings stored by an earlier deactivation are not taken back.
void anMultiSplitter::PressCancel() {
    app_.state().pendingCloses.QueueWindowClose(key_, 0);
}

void anMultiSplitter::Browse() {
    const std::string folder = app_.ui->BrowseForFolder(
        "Browse for Output Folder", form_->OutputDir->currentText().toStdString(), true);
    if (folder.empty())
        return;
    // controlsFromTool below refills every control, so pending edits must reach the tool first.
    // Otherwise a box ticked just before browsing, such as SplitToRuns, would fall back to its old
    // state.
    toolFromControls();
    tool_->WriteRecentDirs(folder);
    tool_->LoadRecentDirs();
    controlsFromTool();
}

void anMultiSplitter::PickToken(controls::ComboControl& box) {
    std::vector<shell::PopupItem> items;
    for (const std::string& token : SchemeTokens())
        items.push_back({token, token});
    box.InsertText(app_.ui->ShowPopupMenu(items));
}

// ---- the window -----------------------------------------------------------

void anMultiSplitter::setKey(const std::string& key) {
    // Every close request uses this key, so it has to be set before the window can be closed.
    key_ = key;
    // The main window finds the analysis of the active window by this key.
    if (form_)
        form_->setProperty("key", q(key));
}

void anMultiSplitter::show() {
    if (!form_)
        return;
    QMdiSubWindow* sub = frameForm([this] {
        // The close box: the position is kept, the close deferred.
        if (analysis_)
            analysis_->SaveDialogState(0);
        return app_.state().pendingCloses.QueueWindowClose(key_, 0) == 0;
    });
    if (sub) {
        // A window being unloaded (its frame already let go) takes no
        // activation: its analysis has released the settings object by then.
        activation_ = QObject::connect(area(), &QMdiArea::subWindowActivated, sub,
                                       [this, sub](QMdiSubWindow* now) {
                                           if (!frame())
                                               return;
                                           if (now == sub && !active_)
                                               Activate();
                                           else if (now != sub && active_)
                                               Deactivate();
                                       });
    }
    // Shown only after the handler is connected, so that the activation caused by showing loads
    // the settings. Without a frame no such signal comes, and Activate is called directly.
    window()->show();
    if (!frame())
        Activate();
}

// Disconnecting comes first, so that removing the frame cannot call back into Deactivate and store
// settings. The form is deleted here only if deleteFrame reports false. The destructor calls this
// again, and the form_ check covers a form already gone.
void anMultiSplitter::unload() {
    QObject::disconnect(activation_);
    active_ = false;
    if (!deleteFrame() && form_)
        delete form_.data();
}

// ---- what the tool shows --------------------------------------------------

void anMultiSplitter::setStatus(const std::string& text) {
    if (form_)
        form_->Status->setText(q(text));
}

void anMultiSplitter::showReport(const std::string& report, const std::string& caption,
                                 bool yellow) {
    if (app_.state().command.quietMode || !app_.TextWins)
        return;
    auto win = plots::ShowGridWindow(*app_.TextWins, report, caption, 1, 0);
    // 65535 is 255 + 255 * 256: full red in the low byte, full green in the next and no blue,
    // which makes yellow.
    if (yellow)
        win->setBackColor(65535);
}

// Blocks until the editor is closed. No value means the user did not confirm, which differs from
// an empty string, a confirmed table without content.
std::optional<std::string> anMultiSplitter::editAliasTable(const std::string& text,
                                                           const std::string& caption) {
    controls::frmGridEdit editor(form_);
    editor.UserButtonCaption = "Clear Table";
    editor.Owner = this;
    editor.GetGridFromString(text);
    editor.setWindowTitle(q(caption));
    editor.HelpTopic = "AliasTable";
    gridEditor_ = &editor;
    // gridEditor_ points to a local object, so it is reset on every way out, exceptions included.
    // Being declared after the editor, this guard is destroyed before it.
    struct Forget {
        controls::frmGridEdit*& editor;
        ~Forget() { editor = nullptr; }
    } forget{gridEditor_};
    editor.ShowModal();
    if (!editor.OK)
        return std::nullopt;
    return editor.GridString;
}

// Reached through the editor's Owner, and has an effect only while editAliasTable is running.
void anMultiSplitter::UserButtonRoutine() {
    if (gridEditor_)
        gridEditor_->ClearLastColumn();
}

void registerExportTool(shell::ApplicationModel& app, QMdiArea* area) {
    // The factory may run long after registration, so the area is held by a guarded pointer, which
    // turns null if the area is deleted. The application model is held by plain reference and must
    // outlive the registration.
    QPointer<QMdiArea> place(area);
    analysis::registerDialogKind("anMultiSplitter", [&app, place] {
        return std::make_unique<anMultiSplitter>(app, place.data());
    });
}

} // namespace exporttool
