/*
 * Keeps one code editor tab per script window of a ScriptIde and carries changes both ways. Typing
 * or moving the caret goes into the model through the handlers set up in addEditor; the model's
 * changes come back through windowsChanged, codeChanged, caretChanged and markersChanged. syncing_
 * is raised while the window itself changes a tab, so that this is not taken for the user's work.
 * Tabs count from 0 and windows from 1 in the same order. The model holds CR LF text and the
 * editors LF, so text and offsets are converted on the way. Saving acts on the current window, so
 * callers select it first.
 */
#include "ide_window.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>

#include "automation/type_library.h"
#include "basic/script_ide.h"
#include "code_editor.h"
#include "displays/plain_text.h"
#include "text_lines.h"

namespace basic::ide {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A file's path for a message: bytes that are no UTF-8 as replacement
// characters.
QString shownPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Text the IDE sets itself (the dialog editor, a host's code, a restored
// backup) is one step the author's Ctrl+Z undoes: only the part that differs
// is replaced, in one edit, so the undo history and the view stay.
void replaceText(QPlainTextEdit* editor, const QString& text) {
    const QString old = editor->toPlainText();
    // Common characters are counted from the front, then from the back. Old "abcd" and new "abXd"
    // give head 2 and tail 1, so only "c" is replaced by "X".
    qsizetype head = 0;
    const qsizetype shorter = std::min(old.size(), text.size());
    while (head < shorter && old[head] == text[head])
        ++head;
    // Two characters outside the BMP can share their first half and differ in the second; the
    // match then ends inside the pair and steps back by one.
    if (head > 0 && old[head - 1].isHighSurrogate())
        --head; // never half a character
    qsizetype tail = 0;
    // The limit shorter - head keeps the two matches from overlapping: for "aa" and "aaa" head is
    // 2, tail stays 0 and one "a" is inserted at the end.
    while (tail < shorter - head && old[old.size() - 1 - tail] == text[text.size() - 1 - tail])
        ++tail;
    // The same for the back: a tail that starts with the second half of a pair would leave the
    // first half to be replaced alone.
    if (tail > 0 && old[old.size() - tail].isLowSurrogate())
        --tail;
    QTextCursor cursor(editor->document());
    cursor.beginEditBlock();
    cursor.setPosition(int(head));
    // KeepAnchor selects the differing stretch, and insertText replaces a selection, so removal
    // and insertion are one step.
    cursor.setPosition(int(old.size() - tail), QTextCursor::KeepAnchor);
    cursor.insertText(text.mid(head, text.size() - tail - head));
    cursor.endEditBlock();
}

QString runChangeNote() {
    return QStringLiteral("The change takes effect at the next run.");
}

} // namespace

IdeWindow::IdeWindow(ScriptIde& ide)
    : ide_(ide), tabs_(new QTabWidget(this)), output_(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("Tazmero Basic"));
    setCentralWidget(tabs_);
    tabs_->setTabsClosable(true);
    resize(760, 560);
    // What the scripts print with Debug.Print.
    output_->setReadOnly(true);
    output_->setObjectName(QStringLiteral("outputPane"));
    // Beyond this many lines the oldest are dropped, so a script that prints without end does not
    // fill the memory.
    output_->setMaximumBlockCount(10000);
    auto* dock = new QDockWidget(QStringLiteral("Output"), this);
    dock->setObjectName(QStringLiteral("outputDock"));
    // Movable only: the pane has no close button and cannot float.
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    dock->setWidget(output_);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    resizeDocks({dock}, {120}, Qt::Vertical);
    // A replaceable function, so closeScript and confirmDiscard put their question through it
    // rather than opening a box themselves.
    askToSave = [this](const QString& name) {
        return displays::PlainMessageBox(
            this, QMessageBox::Question, QStringLiteral("Tazmero Basic"),
            QStringLiteral("Save the changes to %1?").arg(name),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    };
    // The menus come first: updateActions, reached from the tab signal and from markersChanged
    // below, uses pause_, end_ and showNext_, which are null until then.
    buildMenus();
    windowsChanged();
    appendOutput(ide_.OutputText());
    // Connected after the first tabs are in, since Qt makes the first added tab current and would
    // report that as the user's choice. Qt sends -1 when the last tab has gone, which names no
    // window.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab >= 0 && !syncing_)
            ide_.CurrentWindow(tab + 1);
        updateActions();
    });
    connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int tab) { closeScript(tab + 1); });
    currentChanged();
    markersChanged();
}

// "?A3" shows as "Untitled 3"; a bare "?A" has no number after it and is shown unchanged.
QString IdeWindow::displayName(const std::string& name) {
    if (name.size() > 2 && name.compare(0, 2, "?A") == 0)
        return QStringLiteral("Untitled %1").arg(qt(name.substr(2)));
    return qt(name);
}

// The window owns the action, but its shortcut works only once the caller has added the action to
// a menu or another widget.
QAction* IdeWindow::command(const QString& text, int code, const QKeySequence& shortcut) {
    auto* action = new QAction(text, this);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [this, code] { ide_.IdeCommand(code); });
    return action;
}

void IdeWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // For entries that run code of their own instead of a bare command code: Open, Save and Close
    // need a file box or a question from this window before the model is told.
    auto fileCommand = [this, file](const QString& text, const QKeySequence& shortcut,
                                    auto action) {
        QAction* a = file->addAction(text);
        a->setShortcut(shortcut);
        connect(a, &QAction::triggered, this, action);
    };
    fileCommand(QStringLiteral("&New"), QKeySequence::New,
                [this] { ide_.IdeCommand(ideNewWindow); });
    fileCommand(QStringLiteral("&Open..."), QKeySequence::Open, [this] { openFile(); });
    fileCommand(QStringLiteral("&Save"), QKeySequence::Save, [this] { saveFile(false); });
    fileCommand(QStringLiteral("Save &As..."), QKeySequence::SaveAs, [this] { saveFile(true); });
    file->addSeparator();
    // The current window is looked up when the entry is chosen, not when the menu is built;
    // closeScript turns away a number that names no window.
    fileCommand(QStringLiteral("&Close"), QKeySequence::Close,
                [this] { closeScript(ide_.CurrentWindow()); });

    // Kept in a member because the context menu shows these same actions again.
    editActions_ = {command(QStringLiteral("Cu&t"), ideCut, QKeySequence::Cut),
                    command(QStringLiteral("&Copy"), ideCopy, QKeySequence::Copy),
                    command(QStringLiteral("&Paste"), idePaste, QKeySequence::Paste)};
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addActions(editActions_);
    edit->addSeparator();
    edit->addAction(command(QStringLiteral("Edit &UserDialog..."), ideEditUserDialog));

    QAction* run = command(QStringLiteral("&Run"), ideRun, Qt::Key_F5);
    // pause_, end_ and showNext_ are members because updateActions switches them with the state of
    // the run; the other commands stay enabled.
    pause_ = command(QStringLiteral("&Pause"), idePause);
    end_ = command(QStringLiteral("&End"), ideEnd);
    // Ctrl+Break: X reports Ctrl+Pause as Break, which Qt reads as Pause
    // or as Cancel.
    end_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Pause), QKeySequence(Qt::CTRL | Qt::Key_Cancel)});
    QAction* into = command(QStringLiteral("Step &Into"), ideStepInto, Qt::Key_F8);
    QAction* cursor =
        command(QStringLiteral("Step &to Cursor"), ideStepToCursor, Qt::CTRL | Qt::Key_F8);
    QAction* toggle = command(QStringLiteral("Toggle Break"), ideToggleBreak, Qt::Key_F9);
    QAction* clear = command(QStringLiteral("Clear All Breaks"), ideClearAllBreaks);
    QAction* quick = command(QStringLiteral("&Quick Watch"), ideQuickWatch, Qt::SHIFT | Qt::Key_F9);
    QAction* browse = command(QStringLiteral("Br&owse"), ideBrowse);
    showNext_ = command(QStringLiteral("Show Next Statement"), ideShowNextStatement);
    debugActions_ = {run, pause_, end_, into, cursor, toggle, clear, quick, browse, showNext_};

    QMenu* debug = menuBar()->addMenu(QStringLiteral("&Debug"));
    debug->addActions({run, pause_, end_});
    debug->addSeparator();
    debug->addActions({into, cursor, toggle, clear});
    debug->addSeparator();
    debug->addActions({quick, browse, showNext_});

    QToolBar* bar = addToolBar(QStringLiteral("Debug"));
    bar->setObjectName(QStringLiteral("debugToolBar"));
    bar->addActions({run, pause_, end_});
    // While a script runs, the program lets input reach only the controls
    // marked "stopControl"; Pause and End are among them.
    for (QAction* action : {pause_, end_})
        if (QWidget* button = bar->widgetForAction(action))
            button->setProperty("stopControl", true);
    bar->addSeparator();
    bar->addActions({into, cursor, toggle});
    // The first call creates the bar, so it has its place before the first message.
    statusBar();
}

// Adds the tab for the next window that has none. It relies on tabs and windows having the same
// order: with two tabs open, the new one is for window 3, which must already be in the model.
void IdeWindow::addEditor() {
    auto* editor = new CodeEditor(tabs_);
    int index = tabs_->count() + 1;
    tabs_->addTab(editor, QString());
    // Tabs close, so an editor finds its window's place when it needs it.
    auto place = [this, editor] { return tabs_->indexOf(editor) + 1; };
    // The path of a user's edit into the model: text first, then the caret, the unsaved flag, the
    // host's notice and the markers. The caret has to follow the text because its offset is
    // counted in the new text.
    connect(editor, &QPlainTextEdit::textChanged, this, [this, place, editor] {
        if (syncing_)
            return;
        int index = place();
        editor->setErrorLine(0);
        std::string text = editor->toPlainText().toStdString();
        std::string code = toCrLf(text);
        // Qt also sends textChanged when only formatting changes; without this test that would
        // mark an untouched script as unsaved.
        if (code == ide_.WindowCode(index))
            return;
        ide_.WindowCode(index, code);
        if (ide_.CurrentWindow() == index)
            ide_.CaretPosition(crLfOffset(text, editor->textCursor().position()));
        // The user changed it: it is unsaved work now.
        if (!ide_.WindowFlag(index))
            ide_.WindowFlag(index, true);
        // events() is null when no host listens, so its uses in this window are guarded.
        if (IdeEvents* events = ide_.events())
            events->Change();
        // Breakpoints and the stop marker follow their lines.
        markersChanged();
        // While paused, markersChanged has just put this note into the stop message if the stopped
        // window was changed, so it is shown here only for a script that is running on.
        if (ide_.ChangedInRun(index) && !ide_.IsPaused())
            statusBar()->showMessage(runChangeNote());
    });
    // CaretPosition takes no window and means the current one, so a caret moving in another tab
    // must not be passed on.
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this, [this, place, editor] {
        int index = place();
        if (syncing_ || ide_.CurrentWindow() != index)
            return;
        // During an edit the caret moves before the text reaches the model;
        // the text's own signal brings the caret then.
        std::string text = editor->toPlainText().toStdString();
        if (toCrLf(text) != ide_.WindowCode(index))
            return;
        ide_.CaretPosition(crLfOffset(text, editor->textCursor().position()));
    });
    // The toggle command carries no line, so the clicked line is handed over by making this window
    // current and putting the caret at the line's start. The order matters: the caret belongs to
    // the window that is current at that moment.
    connect(editor, &CodeEditor::marginClicked, this, [this, place, editor](int line) {
        int index = place();
        ide_.CurrentWindow(index);
        ide_.CaretPosition(lineStart(ide_.WindowCode(index), line));
        ide_.IdeCommand(ideToggleBreak);
        editor->setFocus();
    });
    connect(editor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showContextMenu(at); });
    // The handlers are connected already; without the flag, loading the text would run through
    // them as if the user had typed it.
    syncing_ = true;
    editor->setPlainText(qt(toLf(ide_.WindowCode(index))));
    syncing_ = false;
}

void IdeWindow::focusCode() {
    if (CodeEditor* e = editor(ide_.CurrentWindow()))
        e->setFocus(Qt::ActiveWindowFocusReason);
}

// Gives nullptr for a number without a tab, such as 0: widget(-1) is null and the cast passes that
// on. Callers that may run with no script open test for it.
CodeEditor* IdeWindow::editor(int index) const {
    return qobject_cast<CodeEditor*>(tabs_->widget(index - 1));
}

// Only adds missing tabs; a removed window must go through windowRemoved, which knows which tab to
// take out. Titles are renewed throughout, and codeChanged leaves a tab alone whose text already
// matches.
void IdeWindow::windowsChanged() {
    while (tabs_->count() < ide_.WindowCount())
        addEditor();
    for (int i = 1; i <= ide_.WindowCount(); ++i) {
        updateTitle(i);
        codeChanged(i);
    }
    currentChanged();
}

void IdeWindow::updateTitle(int index) {
    QString title = displayName(ide_.WindowName(index));
    if (ide_.WindowFlag(index))
        title += QLatin1Char('*');
    tabs_->setTabText(index - 1, title);
    tabs_->setTabToolTip(index - 1, qt(ide_.WindowFilePath(index)));
}

// Expects the model to have dropped the window already, or windowsChanged would add a tab for it
// again. Later windows move down by one, so titles and markers are renewed.
void IdeWindow::windowRemoved(int index) {
    // Removing the current tab makes Qt choose a neighbour; the flag keeps that choice from
    // overriding the model's current window.
    syncing_ = true;
    QWidget* gone = tabs_->widget(index - 1);
    tabs_->removeTab(index - 1);
    // removeTab only takes the page out of the tab widget and does not delete it.
    delete gone;
    syncing_ = false;
    windowsChanged();
    markersChanged();
}

// Inserts at the end without starting a new line, so "a" followed by "b" reads "ab" and line ends
// come only from the printed text. The pane then scrolls to the bottom.
void IdeWindow::appendOutput(const std::string& text) {
    QTextCursor end(output_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(qt(text));
    output_->verticalScrollBar()->setValue(output_->verticalScrollBar()->maximum());
}

bool IdeWindow::confirmDiscard() {
    for (int i = 1; i <= ide_.WindowCount(); ++i) {
        if (!ide_.WindowFlag(i))
            continue;
        // saveFile saves the current window, so the one asked about is selected first; this also
        // shows the user which script is meant.
        ide_.CurrentWindow(i);
        QMessageBox::StandardButton answer = askToSave(displayName(ide_.WindowName(i)));
        // A save that fails, or whose file box is cancelled, counts as Cancel, so changes are not
        // lost by going on. Scripts saved earlier in the loop stay saved.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !saveFile(false)))
            return false;
    }
    return true;
}

void IdeWindow::closeScript(int index) {
    if (index < 1 || index > ide_.WindowCount())
        return;
    // Tested before the question, so the user is not asked to save a script that cannot be closed
    // now.
    if (ide_.IsBusy()) {
        statusBar()->showMessage(QStringLiteral("A script is running: end it before closing."));
        return;
    }
    if (ide_.WindowFlag(index)) {
        ide_.CurrentWindow(index);
        QMessageBox::StandardButton answer = askToSave(displayName(ide_.WindowName(index)));
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !saveFile(false)))
            return;
    }
    // Only the model is told here; the tab is taken out in windowRemoved.
    ide_.RemoveWindow(index);
}

void IdeWindow::codeChanged(int index) {
    CodeEditor* e = editor(index);
    if (!e)
        return;
    QString text = qt(toLf(ide_.WindowCode(index)));
    // An edit that began in this tab finds its own text here and stops, leaving caret and undo
    // history untouched.
    if (e->toPlainText() == text)
        return;
    syncing_ = true;
    replaceText(e, text);
    syncing_ = false;
    // The caret signals were held back during the replacement, so the caret is now set from the
    // model.
    if (index == ide_.CurrentWindow())
        caretChanged();
}

void IdeWindow::caretChanged() {
    CodeEditor* e = editor(ide_.CurrentWindow());
    if (!e)
        return;
    // Window 0 stands for the current window, the same one whose editor was fetched above.
    int position = lfOffset(ide_.WindowCode(0), ide_.CaretPosition());
    // Setting an equal position would still drop the user's selection and might scroll the view.
    if (e->textCursor().position() == position)
        return;
    QTextCursor cursor = e->textCursor();
    cursor.setPosition(position);
    syncing_ = true;
    e->setTextCursor(cursor);
    e->ensureCursorVisible();
    syncing_ = false;
}

void IdeWindow::currentChanged() {
    // With the flag up, the tab signal does not write the window back into the model, though it
    // still runs updateActions.
    syncing_ = true;
    tabs_->setCurrentIndex(ide_.CurrentWindow() - 1);
    syncing_ = false;
    caretChanged();
}

// Brings breakpoints, the stop line and the run's status from the model into the tabs. A line of 0
// means no mark, so the stop mark leaves a tab when the stop moves to another window.
void IdeWindow::markersChanged() {
    for (int i = 1; i <= tabs_->count(); ++i) {
        CodeEditor* e = editor(i);
        auto lines = ide_.Breakpoints(i);
        e->setBreakpoints(std::set<int>(lines.begin(), lines.end()));
        e->setNextStatementLine(ide_.StoppedWindow() == i ? ide_.StoppedLine() : 0);
        if (ide_.IsBusy())
            e->setErrorLine(0);
    }
    // Asked before IsBusy because a paused run is still busy and would otherwise show as
    // "Running".
    if (ide_.IsPaused()) {
        QString stop = QStringLiteral("Stopped at line %1").arg(ide_.StoppedLine());
        if (ide_.StoppedWindow() > 0 && ide_.ChangedInRun(ide_.StoppedWindow()))
            stop += QStringLiteral(". ") + runChangeNote();
        statusBar()->showMessage(stop);
        runStatusShown_ = true;
    } else if (ide_.IsBusy()) {
        statusBar()->showMessage(QStringLiteral("Running"));
        runStatusShown_ = true;
    } else if (runStatusShown_) {
        // The run has ended; an error, if any, is shown over this.
        statusBar()->showMessage(QStringLiteral("Ready"));
        runStatusShown_ = false;
    }
    updateActions();
}

void IdeWindow::runStarted() {
    for (int i = 1; i <= tabs_->count(); ++i)
        editor(i)->setErrorLine(0);
    // The engine is not busy yet; the script may pump events while it runs,
    // and Pause and End must reach it then.
    statusBar()->showMessage(QStringLiteral("Running"));
    runStatusShown_ = true;
    // Set by hand: updateActions asks IsBusy, which is still false here, and would switch Pause
    // and End off.
    pause_->setEnabled(true);
    end_->setEnabled(true);
    showNext_->setEnabled(false);
}

// End works for a running and a paused script, Pause only for a running one, and Show Next
// Statement only where there is a stop to show.
void IdeWindow::updateActions() {
    bool busy = ide_.IsBusy();
    pause_->setEnabled(busy && !ide_.IsPaused());
    end_->setEnabled(busy);
    showNext_->setEnabled(ide_.IsPaused());
}

void IdeWindow::showError(int index, int line) {
    if (index > 0 && editor(index)) {
        ide_.CurrentWindow(index);
        if (line > 0)
            ide_.CaretPosition(lineStart(ide_.WindowCode(index), line));
        editor(index)->setErrorLine(line);
    }
    statusBar()->showMessage(qt(ide_.ErrorText()));
    // Lowered so that the next markersChanged does not replace the error text with "Ready".
    runStatusShown_ = false;
}

void IdeWindow::showQuickWatch(const std::string& text) {
    // One box is kept and given new text for each watch. It is not modal, so the script can be
    // worked on while it stays open.
    if (!quickWatchBox_) {
        quickWatchBox_ = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Quick Watch"),
                                         QString(), QMessageBox::Close, this);
        // Otherwise Qt could read a watched value that looks like markup as rich text.
        quickWatchBox_->setTextFormat(Qt::PlainText);
        quickWatchBox_->setModal(false);
    }
    quickWatchBox_->setText(qt(text));
    quickWatchBox_->show();
    statusBar()->showMessage(qt(text));
}

std::string IdeWindow::selectedText() const {
    CodeEditor* e = editor(ide_.CurrentWindow());
    if (!e)
        return {};
    // The editor marks line ends in a selection with U+2029.
    QString text = e->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n'));
    return toCrLf(text.toStdString());
}

// Cut and paste change only the editor here; its textChanged handler then carries the new text
// into the model.
void IdeWindow::clipboardCommand(int code) {
    CodeEditor* e = editor(ide_.CurrentWindow());
    if (!e)
        return;
    if (code == ideCut)
        e->cut();
    else if (code == ideCopy)
        e->copy();
    else if (code == idePaste)
        e->paste();
}

void IdeWindow::toolCommand(int code) {
    if (code == ideBrowse)
        browse();
    else if (code == ideEditUserDialog)
        editUserDialog();
}

void IdeWindow::editUserDialog() {
    // One dialog editor at a time. The pointer is a QPointer, so it becomes null by itself when
    // the closed dialog is deleted.
    if (dialogEditor_) {
        dialogEditor_->raise();
        return;
    }
    const std::string code = ide_.WindowCode(0);
    DialogEditor editor = DialogEditor::openAt(code, ide_.CaretPosition());
    if (!editor.error.empty()) {
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Edit UserDialog"),
                                    QString(), QMessageBox::Ok, this);
        box->setTextFormat(Qt::PlainText);
        box->setText(qt(editor.error));
        box->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, so the box has to delete itself when it is closed.
        box->open();
        return;
    }
    // Kept open beside the script; OK writes the block into the window it
    // was opened for, if that window still holds the same text.
    const int window = ide_.CurrentWindow();
    dialogEditor_ = new DialogEditorWindow(std::move(editor), this);
    dialogEditor_->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialogEditor_, &QDialog::accepted, this, [this, window, code] {
        const DialogEditor& e = dialogEditor_->editor();
        // apply works from the text as it was when the editor opened; without this comparison,
        // changes made to the script since then would be overwritten.
        if (ide_.WindowCode(window) != code) {
            displays::PlainMessageBox(this, QMessageBox::Warning, QStringLiteral("Edit UserDialog"),
                                      QStringLiteral("The script changed while the dialog was "
                                                     "edited; the dialog was not written."));
            return;
        }
        // Made current before the caret is set, since another window may have been selected since
        // the editor opened.
        ide_.CurrentWindow(window);
        ide_.EditWindowCode(window, e.apply(code));
        ide_.CaretPosition(e.caretAfter(code));
    });
    dialogEditor_->open();
}

// Fills the tree once from the type library, with members and events under their class. The items
// belong to the tree and the tree to the dialog, so closing the dialog frees them together.
void IdeWindow::browse() {
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Browse"));
    auto* tree = new QTreeWidget(dialog);
    tree->setHeaderLabels({QStringLiteral("Class / member"), QStringLiteral("Kind")});
    const auto& library = automation::typeLibrary();
    for (const std::string& name : library.classNames()) {
        const automation::ClassInfo* info = library.findClass(name);
        if (!info)
            continue;
        auto* item = new QTreeWidgetItem(tree, {qt(info->name), QStringLiteral("Class")});
        item->setToolTip(0, displays::PlainToolTip(qt(info->description)));
        for (const auto& member : info->members)
            new QTreeWidgetItem(item,
                                {qt(member.name), member.isProperty() ? QStringLiteral("Property")
                                                                      : QStringLiteral("Method")});
        for (const auto& event : info->events)
            new QTreeWidgetItem(item, {qt(event.name), QStringLiteral("Event")});
    }
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(tree);
    dialog->resize(420, 480);
    dialog->show();
}

void IdeWindow::showContextMenu(const QPoint& position) {
    bool cancel = false;
    // The host may show a menu of its own or none: setting cancel keeps this one from opening.
    if (IdeEvents* events = ide_.events())
        events->OverrideMenuCommand(ideMenuContextMenu, cancel);
    if (cancel)
        return;
    QMenu menu(this);
    menu.addActions(editActions_);
    menu.addSeparator();
    menu.addActions(debugActions_);
    CodeEditor* e = editor(ide_.CurrentWindow());
    // The position is relative to the editor's viewport, not to this window. The menu is local,
    // but its actions belong to the window and outlive it.
    menu.exec(e ? e->viewport()->mapToGlobal(position) : QCursor::pos());
}

std::string IdeWindow::chooseFile(bool save) {
    // The host's box keeps a name that is no UTF-8 as its bytes; Qt's, the
    // stand-alone editor's, lists such names not at all.
    if (IdeEvents* events = ide_.events())
        if (std::optional<std::string> chosen = events->ChooseScriptFile(save, ide_.FileFolder()))
            return *chosen;
    const QString filter = QStringLiteral("Basic Files (*.bas);;All Files (*)");
    const QString folder = qt(ide_.FileFolder());
    return QFile::encodeName(
               save ? QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), folder, filter)
                    : QFileDialog::getOpenFileName(this, QStringLiteral("Open"), folder, filter))
        .toStdString();
}

void IdeWindow::openFile() {
    IdeEvents* events = ide_.events();
    if (events)
        events->ModalIdeDialog(true);
    // The host is told around the box alone, so the closing notice is sent on a cancelled choice
    // too.
    const std::string path = chooseFile(false);
    if (events)
        events->ModalIdeDialog(false);
    if (path.empty())
        return;
    // One file, one window: a file open already is shown, not read again.
    if (ide_.WindowOfFile(path) > 0) {
        ide_.OpenFile(path);
        statusBar()->showMessage(QStringLiteral("%1 is open already.").arg(shownPath(path)));
    } else if (!ide_.OpenFile(path)) {
        statusBar()->showMessage(QStringLiteral("Cannot read %1").arg(shownPath(path)));
    }
}

// Saves the current window. A script without a path is asked for a name even on a plain Save, and
// only then does the host get its chance to cancel the Save As.
bool IdeWindow::saveFile(bool askName) {
    IdeEvents* events = ide_.events();
    std::string path = ide_.IdeFilePath(1);
    if (askName || path.empty()) {
        bool cancel = false;
        if (events)
            events->OverrideMenuCommand(ideMenuSaveAs, cancel);
        if (cancel)
            return false;
        if (events)
            events->ModalIdeDialog(true);
        const std::string chosen = chooseFile(true);
        if (events)
            events->ModalIdeDialog(false);
        if (chosen.empty())
            return false;
        path = chosen;
        // Two windows over one file: the later save would undo the other's.
        const int holder = ide_.WindowOfFile(path);
        // Choosing the window's own file again is allowed; only a file held by another window is
        // refused.
        if (holder > 0 && holder != ide_.CurrentWindow()) {
            displays::PlainMessageBox(
                this, QMessageBox::Warning, QStringLiteral("Save As"),
                QStringLiteral(
                    "%1 is open in the window %2; close it first or choose another name.")
                    .arg(shownPath(chosen), displayName(ide_.WindowName(holder))));
            return false;
        }
    }
    if (ide_.SaveFile(0, path))
        return true;
    statusBar()->showMessage(QStringLiteral("Cannot write %1").arg(shownPath(path)));
    return false;
}

void IdeWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides the IDE (the host decides); it lives as long as the engine.
    event->ignore();
    // With a host, nothing is hidden here: it may only ask for the window to be minimized through
    // this flag. Without one, the IDE is hidden through the model.
    bool minimize = false;
    if (IdeEvents* events = ide_.events())
        events->CloseWindow(minimize);
    else
        ide_.IdeVisible(false);
    if (minimize)
        showMinimized();
}

} // namespace basic::ide
