#include "ide_window.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>

#include "automation/type_library.h"
#include "basic/script_ide.h"
#include "code_editor.h"
#include "text_lines.h"

namespace basic::ide {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

IdeWindow::IdeWindow(ScriptIde& ide) : ide_(ide), tabs_(new QTabWidget(this)) {
    setWindowTitle(QStringLiteral("Tazmero Basic"));
    setCentralWidget(tabs_);
    resize(760, 520);
    buildMenus();
    windowsChanged();
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab >= 0 && !syncing_)
            ide_.CurrentWindow(tab + 1);
        updateActions();
    });
    currentChanged();
    markersChanged();
}

QAction* IdeWindow::command(const QString& text, int code, const QKeySequence& shortcut) {
    auto* action = new QAction(text, this);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [this, code] { ide_.IdeCommand(code); });
    return action;
}

void IdeWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    connect(file->addAction(QStringLiteral("&New")), &QAction::triggered, this,
            [this] { ide_.IdeCommand(ideNewWindow); });
    connect(file->addAction(QStringLiteral("&Open...")), &QAction::triggered, this,
            [this] { openFile(); });
    connect(file->addAction(QStringLiteral("&Save")), &QAction::triggered, this,
            [this] { saveFile(false); });
    connect(file->addAction(QStringLiteral("Save &As...")), &QAction::triggered, this,
            [this] { saveFile(true); });

    editActions_ = {command(QStringLiteral("Cu&t"), ideCut, QKeySequence::Cut),
                    command(QStringLiteral("&Copy"), ideCopy, QKeySequence::Copy),
                    command(QStringLiteral("&Paste"), idePaste, QKeySequence::Paste)};
    menuBar()->addMenu(QStringLiteral("&Edit"))->addActions(editActions_);

    QAction* run = command(QStringLiteral("&Run"), ideRun, Qt::Key_F5);
    pause_ = command(QStringLiteral("&Pause"), idePause);
    end_ = command(QStringLiteral("&End"), ideEnd);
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
    bar->addSeparator();
    bar->addActions({into, cursor, toggle});
    statusBar();
}

void IdeWindow::addEditor() {
    auto* editor = new CodeEditor(tabs_);
    int index = tabs_->count() + 1;
    tabs_->addTab(editor, QString());
    connect(editor, &QPlainTextEdit::textChanged, this, [this, index, editor] {
        if (syncing_)
            return;
        editor->setErrorLine(0);
        std::string text = editor->toPlainText().toStdString();
        ide_.WindowCode(index, toCrLf(text));
        if (ide_.CurrentWindow() == index)
            ide_.CaretPosition(crLfOffset(text, editor->textCursor().position()));
    });
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this, [this, index, editor] {
        if (syncing_ || ide_.CurrentWindow() != index)
            return;
        // During an edit the caret moves before the text reaches the model;
        // the text's own signal brings the caret then.
        std::string text = editor->toPlainText().toStdString();
        if (toCrLf(text) != ide_.WindowCode(index))
            return;
        ide_.CaretPosition(crLfOffset(text, editor->textCursor().position()));
    });
    connect(editor, &CodeEditor::marginClicked, this, [this, index, editor](int line) {
        ide_.CurrentWindow(index);
        ide_.CaretPosition(lineStart(ide_.WindowCode(index), line));
        ide_.IdeCommand(ideToggleBreak);
        editor->setFocus();
    });
    connect(editor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showContextMenu(at); });
    syncing_ = true;
    editor->setPlainText(qt(toLf(ide_.WindowCode(index))));
    syncing_ = false;
}

CodeEditor* IdeWindow::editor(int index) const {
    return qobject_cast<CodeEditor*>(tabs_->widget(index - 1));
}

void IdeWindow::windowsChanged() {
    while (tabs_->count() < ide_.WindowCount())
        addEditor();
    for (int i = 1; i <= ide_.WindowCount(); ++i) {
        QString title = qt(ide_.WindowName(i));
        if (ide_.WindowFlag(i))
            title += QLatin1Char('*');
        tabs_->setTabText(i - 1, title);
        codeChanged(i);
    }
    currentChanged();
}

void IdeWindow::codeChanged(int index) {
    CodeEditor* e = editor(index);
    if (!e)
        return;
    QString text = qt(toLf(ide_.WindowCode(index)));
    if (e->toPlainText() == text)
        return;
    syncing_ = true;
    e->setPlainText(text);
    syncing_ = false;
    if (index == ide_.CurrentWindow())
        caretChanged();
}

void IdeWindow::caretChanged() {
    CodeEditor* e = editor(ide_.CurrentWindow());
    if (!e)
        return;
    int position = lfOffset(ide_.WindowCode(0), ide_.CaretPosition());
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
    syncing_ = true;
    tabs_->setCurrentIndex(ide_.CurrentWindow() - 1);
    syncing_ = false;
    caretChanged();
}

void IdeWindow::markersChanged() {
    for (int i = 1; i <= tabs_->count(); ++i) {
        CodeEditor* e = editor(i);
        auto lines = ide_.Breakpoints(i);
        e->setBreakpoints(std::set<int>(lines.begin(), lines.end()));
        e->setNextStatementLine(ide_.StoppedWindow() == i ? ide_.StoppedLine() : 0);
        if (ide_.IsBusy())
            e->setErrorLine(0);
    }
    if (ide_.IsPaused())
        statusBar()->showMessage(QStringLiteral("Stopped at line %1").arg(ide_.StoppedLine()));
    else if (ide_.IsBusy())
        statusBar()->showMessage(QStringLiteral("Running"));
    updateActions();
}

void IdeWindow::updateActions() {
    bool busy = ide_.IsBusy();
    pause_->setEnabled(busy && !ide_.IsPaused());
    end_->setEnabled(busy);
    showNext_->setEnabled(ide_.IsPaused());
}

void IdeWindow::showError(int index, int line) {
    if (index > 0 && editor(index)) {
        ide_.CurrentWindow(index);
        editor(index)->setErrorLine(line);
    }
    statusBar()->showMessage(qt(ide_.ErrorText()));
}

void IdeWindow::showQuickWatch(const std::string& text) {
    if (!quickWatchBox_) {
        quickWatchBox_ = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Quick Watch"),
                                         QString(), QMessageBox::Close, this);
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
}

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
        item->setToolTip(0, qt(info->description));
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
    if (IdeEvents* events = ide_.events())
        events->OverrideMenuCommand(ideMenuContextMenu, cancel);
    if (cancel)
        return;
    QMenu menu(this);
    menu.addActions(editActions_);
    menu.addSeparator();
    menu.addActions(debugActions_);
    CodeEditor* e = editor(ide_.CurrentWindow());
    menu.exec(e ? e->viewport()->mapToGlobal(position) : QCursor::pos());
}

void IdeWindow::openFile() {
    IdeEvents* events = ide_.events();
    if (events)
        events->ModalIdeDialog(true);
    QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open"), qt(ide_.FileFolder()),
                                     QStringLiteral("Basic Files (*.bas);;All Files (*)"));
    if (events)
        events->ModalIdeDialog(false);
    if (!path.isEmpty() && !ide_.OpenFile(path.toStdString()))
        statusBar()->showMessage(QStringLiteral("Cannot read %1").arg(path));
}

void IdeWindow::saveFile(bool askName) {
    IdeEvents* events = ide_.events();
    std::string path = ide_.IdeFilePath(1);
    if (askName || path.empty()) {
        bool cancel = false;
        if (events)
            events->OverrideMenuCommand(ideMenuSaveAs, cancel);
        if (cancel)
            return;
        if (events)
            events->ModalIdeDialog(true);
        QString chosen =
            QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), qt(ide_.FileFolder()),
                                         QStringLiteral("Basic Files (*.bas);;All Files (*)"));
        if (events)
            events->ModalIdeDialog(false);
        if (chosen.isEmpty())
            return;
        path = chosen.toStdString();
    }
    if (!ide_.SaveFile(0, path))
        statusBar()->showMessage(QStringLiteral("Cannot write %1").arg(qt(path)));
}

void IdeWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides the IDE (the host decides); it lives as long as the engine.
    event->ignore();
    bool minimize = false;
    if (IdeEvents* events = ide_.events())
        events->CloseWindow(minimize);
    else
        ide_.IdeVisible(false);
    if (minimize)
        showMinimized();
}

} // namespace basic::ide
