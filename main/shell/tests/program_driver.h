// Driving the real program (runProgram) from a test as a user does: a fresh
// per-user folder, waits on conditions while the program's event loop runs,
// and answers to the modal boxes that come up on the way.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "basic/script_ide.h"
#include "main_window.h"
#include "program.h"
#include "shell/script_host.h"

namespace program_driver {

// The first child of `parent` of class T, for classes without their own
// meta-object (which findChild cannot tell apart).
template <class T> T* FindChild(QWidget& parent) {
    for (QWidget* w : parent.findChildren<QWidget*>())
        if (auto* found = dynamic_cast<T*>(w))
            return found;
    return nullptr;
}

// What the visible windows of a work area cover together, in its viewport's
// coordinates.
inline QRect SubWindowsReach(const QMdiArea& area) {
    QRect all;
    for (QMdiSubWindow* w : area.subWindowList())
        if (w->isVisible())
            all = all.united(w->geometry());
    return all;
}

// Runs the window events until `done` holds or `ms` have passed.
inline bool WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Procedures > Load Macro Editor... on `script`: the editor's text once it
// has the keyboard, none when it does not get it within 5 s.
inline QWidget* MacroEditorOn(shell::ui::MainWindow& window, const std::filesystem::path& script) {
    window.menuEntry({"P&rocedures", "&Load Macro Editor..."})->trigger();
    if (!window.scriptHost->ide().OpenFile(script.string()))
        return nullptr;
    QWidget* editor = nullptr;
    WaitUntil(
        [&] {
            editor = QApplication::focusWidget();
            return editor && editor->inherits("QPlainTextEdit") && editor->window() != &window;
        },
        5000);
    return editor && editor->inherits("QPlainTextEdit") && editor->window() != &window ? editor
                                                                                       : nullptr;
}

// The macro editor's End button, once the editor has been shown; none before.
inline QWidget* MacroEditorsEnd() {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QToolBar* bar : top->findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
                if (action->text() == "&End")
                    return bar->widgetForAction(action);
    return nullptr;
}

// Runs the program as its command line `args` (the program's name left
// out) starts it; `afterStartup` runs once start-up has finished. With
// `driverAnswersDialogs` the test answers the program's dialogs, also
// without a display. Answers the program's exit code.
inline int RunProgram(std::vector<QByteArray> args,
                      const std::function<void(shell::ui::MainWindow&)>& afterStartup,
                      bool driverAnswersDialogs = false) {
    args.insert(args.begin(), "tazmero");
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(args.size());
    return shell::ui::runProgram(argc, argv.data(), afterStartup, driverAnswersDialogs);
}

// Runs the program on `args` as RunProgram does; `body` runs once start-up
// has finished, from the event loop, and works the windows as a user and
// answers the program's dialogs. With `closeAtEnd` the main window is
// closed after it (an assertion that fails in it ends it there). Answers
// the program's exit code.
inline int WorkProgram(std::vector<QByteArray> args,
                       const std::function<void(shell::ui::MainWindow&)>& body,
                       bool closeAtEnd = true) {
    return RunProgram(
        std::move(args),
        [&](shell::ui::MainWindow& window) {
            QTimer::singleShot(0, &window, [&] {
                struct AtEnd {
                    shell::ui::MainWindow& window;
                    bool close;
                    ~AtEnd() {
                        if (close)
                            window.close();
                    }
                } atEnd{window, closeAtEnd};
                body(window);
            });
        },
        true);
}

// A per-user folder of its own for one start of the program.
struct FreshUser {
    QTemporaryDir home;
    FreshUser() {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
        // Under a display (TZ_SCREENSHOT_DIR pictures) the platform is left alone.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
};

// A picture of `w` when TZ_SCREENSHOT_DIR names a folder.
inline void Picture(QWidget& w, const char* name) {
    const QByteArray dir = qgetenv("TZ_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(QString::fromUtf8(dir) + "/" + name);
}

// Answers the modal boxes that open while the program runs: each is offered
// to the answers in turn, and the first that takes it (returns true) closes
// it. A box no answer takes is noted and closed, so that a surprise fails the
// test instead of hanging it; so is a box still open seconds after its answer.
class ModalAnswers {
  public:
    using Answer = std::function<bool(QWidget& box)>;
    ModalAnswers() {
        timer_.setInterval(30);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }
    void add(Answer answer) { answers_.push_back(std::move(answer)); }
    // Takes every message box with its default answer, noting its text.
    void acceptMessages(std::vector<std::string>& texts) {
        add([&texts](QWidget& box) {
            auto* message = qobject_cast<QMessageBox*>(&box);
            if (!message)
                return false;
            texts.push_back(message->text().toStdString());
            message->accept();
            return true;
        });
    }

    // The title and text of every box nobody answered.
    std::vector<std::string> unexpected;

    static std::string TextOf(QWidget& box) {
        std::string text = box.windowTitle().toStdString();
        if (auto* message = qobject_cast<QMessageBox*>(&box))
            text += ": " + message->text().toStdString();
        return text;
    }

  private:
    void look() {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box == busy_)
            return;
        // A box answered already may take a moment to close.
        for (const Answered& done : answered_)
            if (done.box == box) {
                if (done.when.elapsed() < 5000)
                    return;
                unexpected.push_back(TextOf(*box) + " (still open after its answer)");
                if (auto* dialog = qobject_cast<QDialog*>(box))
                    dialog->reject();
                else
                    box->close();
                return;
            }
        busy_ = box;
        answered_.push_back({box, {}});
        answered_.back().when.start();
        bool taken = false;
        for (const Answer& answer : answers_)
            if ((taken = answer(*box)))
                break;
        if (!taken) {
            unexpected.push_back(TextOf(*box));
            if (auto* dialog = qobject_cast<QDialog*>(box))
                dialog->reject();
            else
                box->close();
        }
        busy_ = nullptr;
    }
    QTimer timer_;
    std::vector<Answer> answers_;
    QWidget* busy_ = nullptr;
    struct Answered {
        QPointer<QWidget> box;
        QElapsedTimer when;
    };
    std::vector<Answered> answered_;
};

} // namespace program_driver
