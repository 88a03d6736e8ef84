// The IDE's window: one tab per script window, the debugger's commands in a
// menu, a toolbar and the editor's context menu. It shows the ScriptIde's
// model and sends every command through ScriptIde::IdeCommand, so the window
// and a host driving the IDE by codes behave alike.
#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <functional>
#include <string>

#include "dialog_editor_window.h"

class QAction;
class QPlainTextEdit;
class QTabWidget;

namespace basic {
class ScriptIde;
}

namespace basic::ide {

class CodeEditor;

class IdeWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit IdeWindow(ScriptIde& ide);

    // The model changed: windows added or renamed, a window's text, the caret
    // or the current window, breakpoints or the stop.
    void windowsChanged();
    void codeChanged(int index);
    void caretChanged();
    void currentChanged();
    void markersChanged();
    // A run from the IDE or the host begins: an earlier run's error goes.
    void runStarted();
    // A script failed at `line` of window `index` (0: in no window).
    void showError(int index, int line);
    void windowRemoved(int index);
    // Text a script printed, added at the end of the output pane.
    void appendOutput(const std::string& text);
    // Asks about every changed script window: false when the user cancels.
    bool confirmDiscard();
    // Closes a script window (from 1), asking first when it holds changes.
    void closeScript(int index);
    // The question before a changed script is closed: Save, Discard or
    // Cancel. A message box unless a test answers it.
    std::function<QMessageBox::StandardButton(const QString& name)> askToSave;
    void showQuickWatch(const std::string& text);
    // The selected text of the current editor, CR LF line ends.
    std::string selectedText() const;
    void clipboardCommand(int code);
    void toolCommand(int code);
    // The open dialog editor (Edit UserDialog), or nullptr.
    DialogEditorWindow* dialogEditor() const { return dialogEditor_; }

    // The keyboard's focus to the current script's text, so what the user
    // types first goes there.
    void focusCode();
    // The editor of a script window (from 1).
    CodeEditor* editor(int index) const;
    QTabWidget* tabs() const { return tabs_; }
    QPlainTextEdit* output() const { return output_; }
    // The name a script window shows: its own, or "Untitled n" for a window
    // the IDE named "?An" (the host keeps those names in its backups).
    static QString displayName(const std::string& name);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QAction* command(const QString& text, int code, const QKeySequence& shortcut = {});
    void buildMenus();
    void addEditor();
    void showContextMenu(const QPoint& position);
    void openFile();
    // The path chosen in the host's file box, or Qt's; "" when cancelled.
    std::string chooseFile(bool save);
    // False when nothing was saved (cancelled, or the file cannot be written).
    bool saveFile(bool askName);
    void updateTitle(int index);
    void browse();
    // Edit UserDialog: the dialog editor over the block at the caret.
    void editUserDialog();
    void updateActions();

    ScriptIde& ide_;
    QTabWidget* tabs_;
    QPlainTextEdit* output_;
    // True while the window writes the model's text into an editor, so the
    // editor's change signals do not write it back.
    bool syncing_ = false;
    // The status bar shows "Running" or a stop, which the run's end replaces.
    bool runStatusShown_ = false;
    QList<QAction*> editActions_;
    QList<QAction*> debugActions_;
    QAction* pause_ = nullptr;
    QAction* end_ = nullptr;
    QAction* showNext_ = nullptr;
    QPointer<QMessageBox> quickWatchBox_;
    QPointer<DialogEditorWindow> dialogEditor_;
};

} // namespace basic::ide
