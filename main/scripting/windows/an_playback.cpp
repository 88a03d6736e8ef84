/*
 * Builds the playback window and carries everything between its widgets and the ScriptPlayer,
 * which holds the state and does the work. A click runs a lambda set up by the form, which calls a
 * method of anPlayback; that method copies the typed script and channel mode into the player where
 * the action needs them, calls the player, and redraws widgets from the player's fields. In the
 * other direction the player calls the view methods to hide the window, show that a script runs or
 * make way for a workspace. A played workspace can destroy the window, so form_ is a QPointer that
 * is tested before use.
 */
#include "an_playback.h"

#include <QHeaderView>
#include <QTimer>

#include "analysis/analysis.h"
#include "analysis/control_binders.h"
#include "controls/control_host.h"
#include "displays/plain_text.h"
#include "scripting/scripting_services.h"
#include "services/application_model.h"
#include "services/busy_events.h"
#include "services/twips.h"

namespace scripting::ui {

using shell::ui::twips;

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Places of the collapsed layout, twips.
constexpr int formWidth = 8265, formHeight = 1410, buttonRow = 960, buttonHeight = 375;
// Expand adds these two heights and a margin to find how far the form grows and the buttons move.
constexpr int driveHeight = 315, folderHeight = 2340;

} // namespace

PlaybackForm::PlaybackForm(anPlayback& owner) {
    setWindowTitle("Script Playback");
    setProperty("formName", "anPlayback");
    auto place = [this](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(shell::ui::twipsRect(this, left, top, width, height));
    };
    Label1 = displays::PlainLabel("Active Script", this);
    place(Label1, 120, 150, 1150, 285);
    CurrentScript = new QComboBox(this);
    CurrentScript->setEditable(true);
    // Typed text must not become a list entry on Enter: the entries come only from the player's
    // recent names.
    CurrentScript->setInsertPolicy(QComboBox::NoInsert);
    place(CurrentScript, 1320, 120, 5175, 315);
    ScriptType = displays::PlainLabel(this);
    place(ScriptType, 6600, 150, 1500, 285);
    Label2 = displays::PlainLabel("Channels", this);
    place(Label2, 120, 510, 1150, 285);
    ChannelMode = new QComboBox(this);
    place(ChannelMode, 1320, 480, 4215, 315);

    HelpButton = new QPushButton("&Help", this);
    place(HelpButton, 120, buttonRow, 780, buttonHeight);
    EditButton = new QPushButton("&Edit", this);
    place(EditButton, 960, buttonRow, 780, buttonHeight);
    ExpandButton = new QPushButton("Expand", this);
    place(ExpandButton, 3360, buttonRow, 1000, buttonHeight);
    OKButton = new QPushButton("OK", this);
    place(OKButton, 5640, buttonRow, 780, buttonHeight);
    OKButton->setDefault(true);
    CancelButton = new QPushButton("Cancel", this);
    place(CancelButton, 6480, buttonRow, 900, buttonHeight);
    Analyze = new QPushButton("&Run", this);
    place(Analyze, 7440, buttonRow, 705, buttonHeight);
    Analyze->setToolTip("Play the chosen document");

    // The drive box and the file tree start at the button row, where the buttons sit while the
    // form is collapsed, so they can be shown only together with moving the buttons down.
    Drive1 = new QComboBox(this);
    place(Drive1, 120, buttonRow, 2895, driveHeight);
    Dir2 = new QListWidget(this);
    place(Dir2, 120, 1320, 2895, folderHeight);
    ListView1 = new QTreeWidget(this);
    place(ListView1, 3120, buttonRow, 5055, 2700);
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({"Tazmero Script", "Type"});
    ListView1->header()->setSectionsClickable(true);
    // Qt remembers an explicit hide: showing the form later shows its other children but leaves
    // these three hidden until Expand.
    for (QWidget* w : std::initializer_list<QWidget*>{Drive1, Dir2, ListView1})
        w->hide();
    setFixedSize(twips(this, formWidth), twips(this, formHeight));

    // The form is the context object of these connections, so they end with it; the lambdas hold
    // the owner by reference and rely on it outliving the form.
    connect(Analyze, &QPushButton::clicked, this, [&owner] { owner.Run(); });
    connect(EditButton, &QPushButton::clicked, this, [&owner] { owner.Edit(); });
    connect(OKButton, &QPushButton::clicked, this, [&owner] { owner.PressOK(); });
    connect(CancelButton, &QPushButton::clicked, this, [&owner] { owner.PressCancel(); });
    connect(HelpButton, &QPushButton::clicked, this, [&owner] { owner.Help(); });
    connect(ExpandButton, &QPushButton::clicked, this, [&owner] { owner.ToggleExpand(); });
    // The activated signals of a combo box come only from a user's choice, so refilling the boxes
    // in code does not call back into the owner.
    connect(CurrentScript, &QComboBox::activated, this,
            [&owner](int index) { owner.ChooseRecent(index); });
    connect(Drive1, &QComboBox::textActivated, this,
            [&owner](const QString& drive) { owner.ChooseDrive(drive); });
    connect(Dir2, &QListWidget::itemClicked, this,
            [&owner](QListWidgetItem* item) { owner.ChooseFolder(item); });
    connect(ListView1, &QTreeWidget::itemClicked, this,
            [&owner](QTreeWidgetItem* item) { owner.ChooseFile(item); });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [&owner](QTreeWidgetItem* item) {
        // The choice must come first: Run reads the script name back from the box that ChooseFile
        // fills.
        owner.ChooseFile(item);
        owner.Run();
    });
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [&owner](int column) { owner.SortColumn(column); });
}

// The player receives this object as its view before form_ is set, so a view method cannot assume
// that the form exists.
anPlayback::anPlayback(shell::ApplicationModel& app, QMdiArea* area)
    : FramedDialog(area), app_(app), player_(app, *this) {
    form_ = new PlaybackForm(*this);
    setFramedForm(form_);
    collapsedHeight_ = formHeight;
    buttonTop_ = buttonRow;
}

anPlayback::~anPlayback() {
    unload();
}

// The player has to be loaded before controlsFromPlayer, which only copies the player's fields.
// The drives and folders are filled even while the form is collapsed; the file tree waits for
// Expand.
void anPlayback::Init(analysis::Analysis& analysis) {
    player_.Init(analysis);
    player_.Load();
    controlsFromPlayer();
    if (!form_)
        return;
    form_->Drive1->clear();
    for (const std::string& drive : ScriptPlayer::Drives())
        form_->Drive1->addItem(q(drive));
    showFolder(player_.SelectedDir);
}

void anPlayback::CloseForm() {
    player_.CloseForm();
}

// Each box is filled before its value is set: adding the first item to an empty combo box makes
// that item current, which would replace a text or index set earlier.
void anPlayback::controlsFromPlayer() {
    if (!form_)
        return;
    PlaybackForm& f = *form_;
    f.CurrentScript->clear();
    for (const std::string& name : player_.RecentNames)
        f.CurrentScript->addItem(q(name));
    f.CurrentScript->setEditText(q(player_.CurrentScript));
    f.ChannelMode->clear();
    for (const std::string& mode : player_.ChannelModes)
        f.ChannelMode->addItem(q(mode));
    f.ChannelMode->setCurrentIndex(player_.ChannelModeIndex);
    f.ScriptType->setText(q(player_.ScriptTypeLabel));
}

// The box and the type label are written back from the player after TypeScript, so they show what
// the player made of the text. With no channel modes in the list, the index handed over is -1.
void anPlayback::playerFromControls() {
    if (!form_)
        return;
    player_.TypeScript(form_->CurrentScript->currentText().toStdString());
    form_->CurrentScript->setEditText(q(player_.CurrentScript));
    form_->ScriptType->setText(q(player_.ScriptTypeLabel));
    player_.ChannelModeIndex = form_->ChannelMode->currentIndex();
}

void anPlayback::showFolder(const std::string& path) {
    if (!form_)
        return;
    QListWidget& list = *form_->Dir2;
    list.clear();
    // Folder paths are compared with this one below, so a trailing separator would keep the
    // current folder from being marked.
    const std::string shown = ScriptPlayer::StripTrailingSeparator(path);
    for (const PlayerFolder& folder : ScriptPlayer::Folders(shown)) {
        // Two spaces for each level: a folder of depth 2 is indented by four. The label is for
        // display only, so the full path travels in the item's user data.
        auto* item = new QListWidgetItem(QString(folder.depth * 2, ' ') + q(folder.label), &list);
        item->setData(Qt::UserRole, q(folder.path));
        if (folder.path == shown)
            list.setCurrentItem(item);
    }
}

// Rows are added in the order of player_.Files and the view does not sort them itself, so a row
// number is also an index into Files; ChooseFile depends on this. The columns take 4055 and 700
// twips of the tree's 5055.
void anPlayback::showFiles() {
    if (!form_)
        return;
    QTreeWidget& view = *form_->ListView1;
    view.clear();
    view.setColumnWidth(0, twips(&view, 5055 - 1000));
    view.setColumnWidth(1, twips(&view, 700));
    for (const PlayerFile& file : player_.Files)
        new QTreeWidgetItem(&view, {q(file.name), q(file.type)});
}

// ---- the user's actions -----------------------------------------------------

void anPlayback::Run() {
    // While a script plays, the button is its Stop.
    if (player_.Running()) {
        player_.Stop();
        return;
    }
    playerFromControls();
    // A copy on the stack, because the run may delete this object along with the form. Testing
    // form_ afterwards would then read a destroyed member, while the copy has simply become null.
    QPointer<PlaybackForm> alive(form_);
    player_.Run();
    // A played workspace takes this window with it.
    if (alive)
        controlsFromPlayer();
}

void anPlayback::Edit() {
    playerFromControls();
    player_.Edit();
}

void anPlayback::PressOK() {
    playerFromControls();
    player_.PressOK();
}

void anPlayback::PressCancel() {
    player_.PressCancel();
}

// Does nothing before Init has given the player its analysis, whose name picks the topic.
void anPlayback::Help() {
    if (player_.analysis())
        controls::ShowHelpTopic(player_.analysis()->ObjectName);
}

void anPlayback::ToggleExpand() {
    if (!form_)
        return;
    if (player_.Collapsed) {
        // Expand returns at once unless Collapsed is still true, so the flag is cleared only after
        // the call.
        Expand();
        player_.Collapsed = false;
        form_->ExpandButton->setText("Collapse");
    } else {
        Collapse();
        player_.Collapsed = true;
        form_->ExpandButton->setText("Expand");
    }
}

void anPlayback::Expand() {
    if (!form_ || !player_.Collapsed)
        return;
    PlaybackForm& f = *form_;
    // 2340 + 315 + 100 = 2755 twips. The form grows from 1410 to 4165 and the buttons move from
    // 960 to 3715, just below the lists, which end at 3660.
    const int d = folderHeight + driveHeight + 100;
    f.Dir2->show();
    f.Drive1->show();
    f.ListView1->show();
    f.setFixedHeight(twips(&f, collapsedHeight_ + d));
    for (QPushButton* b : f.buttons())
        b->move(b->x(), twips(&f, buttonTop_ + d));
    if (frame())
        frame()->adjustSize();
    // The files are read here, not in Init, so the tree is filled each time the form opens out.
    player_.FillFileList();
    showFiles();
}

void anPlayback::Collapse() {
    if (!form_)
        return;
    PlaybackForm& f = *form_;
    // The lists go before the buttons return, since both use the same band of the form.
    f.Dir2->hide();
    f.Drive1->hide();
    f.ListView1->hide();
    f.setFixedHeight(twips(&f, collapsedHeight_));
    for (QPushButton* b : f.buttons())
        b->move(b->x(), twips(&f, buttonTop_));
    if (frame())
        frame()->adjustSize();
}

void anPlayback::ChooseRecent(int index) {
    player_.ChooseRecent(index);
    if (form_)
        form_->CurrentScript->setEditText(q(player_.CurrentScript));
}

// Only the folder list follows the drive. The player's folder and the file tree change when a
// folder is clicked.
void anPlayback::ChooseDrive(const QString& drive) {
    // A drive that cannot be read leaves the folder list as it was.
    if (ScriptPlayer::Folders(drive.toStdString()).empty())
        return;
    showFolder(drive.toStdString());
}

void anPlayback::ChooseFolder(QListWidgetItem* item) {
    if (!item)
        return;
    // Copied out first, because showFolder clears the list and so deletes the item.
    const std::string path = item->data(Qt::UserRole).toString().toStdString();
    player_.ChooseFolder(path);
    showFolder(path);
    showFiles();
}

void anPlayback::ChooseFile(QTreeWidgetItem* item) {
    if (!item || !form_)
        return;
    player_.ChooseFile(form_->ListView1->indexOfTopLevelItem(item));
    form_->CurrentScript->setEditText(q(player_.CurrentScript));
    form_->ScriptType->setText(q(player_.ScriptTypeLabel));
}

// The player's own list is sorted and the tree rebuilt from it, which keeps row numbers and Files
// indexes equal.
void anPlayback::SortColumn(int column) {
    player_.SortFiles(column);
    showFiles();
}

// ---- ScriptPlayerView -------------------------------------------------------

void anPlayback::setPlayerVisible(bool shown) {
    if (!shown) {
        // Taken before hiding, while the window still has its place among the others.
        rememberStacking();
        setVisible(false);
        return;
    }
    setVisible(true);
    restoreStacking();
}

void anPlayback::showScriptRunning(bool running) {
    if (form_) {
        QPushButton& button = *form_->Analyze;
        button.setText(running ? "&Stop" : "&Run");
        button.setToolTip(running ? "Stop the running script (Ctrl+Break)"
                                  : "Play the chosen document");
        button.setProperty(shell::stopControlProperty, running);
        // The controls may already have been disabled for the run, and this one has to stay usable
        // to stop it.
        if (running)
            button.setEnabled(true);
    }
    // Its close box stops the script too (the close waits for the run's end);
    // its other controls are suspended meanwhile.
    if (QWidget* frame = window())
        frame->setProperty(shell::stopControlProperty, running);
    if (running)
        rememberStacking();
    else
        restoreStacking();
}

void anPlayback::rememberStacking() {
    auto* frame = qobject_cast<QMdiSubWindow*>(window());
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    // Every call starts a new record, so restoreStacking compares with the latest one.
    shownBeforeRun_.clear();
    inFrontBeforeRun_.clear();
    bool inFront = false;
    // Qt lists the bottom window first, so those met after the player's frame are in front of it.
    // With A, player, B both A and B are recorded as shown, and only B as in front. Hidden windows
    // are left out, so one that appears during the run counts as new.
    for (QMdiSubWindow* w :
         area ? area->subWindowList(QMdiArea::StackingOrder) : QList<QMdiSubWindow*>()) {
        if (w == frame)
            inFront = true;
        else if (w->isVisible()) {
            shownBeforeRun_.emplace_back(w);
            if (inFront)
                inFrontBeforeRun_.emplace_back(w);
        }
    }
}

// After a run the player is on top: what was in front of it stays in front,
// and the windows the played document opened (a plot, a form the script
// left open) come in front of it, the last one active.
void anPlayback::restoreStacking() {
    auto* frame = qobject_cast<QMdiSubWindow*>(window());
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    if (!area)
        return;
    // A window closed during the run leaves a null QPointer, which matches no window, even a new
    // one at the same address.
    auto listed = [](const std::vector<QPointer<QMdiSubWindow>>& list, QMdiSubWindow* w) {
        return std::find(list.begin(), list.end(), w) != list.end();
    };
    QMdiSubWindow* top = nullptr;
    // Going from bottom to top keeps the raised windows in their mutual order. If A, player, B
    // were open and the run added C, then B and C are raised, A is left alone and C becomes
    // active. The list is a copy, so raising does not disturb the loop.
    for (QMdiSubWindow* w : area->subWindowList(QMdiArea::StackingOrder))
        if (w != frame && w->isVisible() &&
            (!listed(shownBeforeRun_, w) || listed(inFrontBeforeRun_, w))) {
            w->raise();
            top = w;
        }
    if (top)
        area->setActiveSubWindow(top);
}

void anPlayback::suspendControls(bool restore) {
    if (form_)
        analysis::SuspendControls(*form_, restore);
}

// The load waits for the event loop, so the player's current call can return before its window
// goes. The lambda holds a copy of the path and not this object, which may be gone by then.
void anPlayback::unloadForWorkspace(const std::string& path) {
    setVisible(false);
    // The load clears every analysis, this one too, which unloads the window.
    QTimer::singleShot(0, [path] {
        if (auto* s = scripting::services())
            s->loadWorkspace(path);
    });
}

// ---- the window -------------------------------------------------------------

void anPlayback::setKey(const std::string& key) {
    key_ = key;
    if (form_)
        form_->setProperty("key", q(key));
}

// frameForm must come first, as window() is used afterwards without a test.
void anPlayback::show() {
    if (!form_)
        return;
    frameForm([this] { return player_.QueryUnload(0); });
    window()->show();
}

// The form is deleted directly only when there was no frame to delete. form_ turns null with the
// form, so the destructor's call after an earlier unload does not delete it twice.
void anPlayback::unload() {
    if (!deleteFrame() && form_)
        delete form_.data();
}

void anPlayback::setCaption(const std::string&) {
    // The player keeps its own caption whatever the framework names it.
    if (window())
        window()->setWindowTitle("Script Playback");
}

// The application is held by reference and must outlive the registration. The area is held by
// QPointer, so a dialog made after the area is destroyed gets null instead of a dangling pointer.
void registerScriptPlayer(shell::ApplicationModel& app, QMdiArea* area) {
    QPointer<QMdiArea> place(area);
    analysis::registerDialogKind(
        "anPlayback", [&app, place] { return std::make_unique<anPlayback>(app, place.data()); });
}

} // namespace scripting::ui
