// What the tests of a test run made from the program's windows share: the
// unit simulator and the YOL stand-in started beside the program as
// `TZ_RUXA_SIM=1 scripts/run` starts them, and a user's presses, keys,
// touches and answers to the boxes that come up.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "controls/input_box_dialog.h"
#include "hhd_window.h"
#include "main_window.h"
#include "objects/kelo_api.h"
#include "open_box.h"
#include "panel_window.h"
#include "program.h"
#include "program_driver.h"
#include "shell/session.h"
#include "shell/workspace.h"
#include "workflow_windows.h"

namespace test_run {

using program_driver::WaitUntil;

// Starts the program as `scripts/run` does after a first start (no file
// named), with the test working the windows and answering the dialogs;
// `afterStartup` runs once the main window is up. The program's exit code.
inline int RunProgramWithoutAFile(const std::function<void(shell::ui::MainWindow&)>& afterStartup) {
    int argc = 1;
    char name[] = "tazmero";
    char* argv[] = {name, nullptr};
    return shell::ui::runProgram(argc, argv, afterStartup, true);
}

// The unit simulator on ports of its own choosing, and the environment that
// scripts/run gives the program beside it.
struct SimulatedUnitBeside {
    QProcess process;
    std::string error;
    int test = 0, web = 0, udp = 0;
    SimulatedUnitBeside() {
        start();
        qputenv("TZ_RUXA_TEST_PORT", QByteArray::number(test));
        qputenv("TZ_RUXA_WEB_PORT", QByteArray::number(web));
        qputenv("TZ_RUXA_UDP_PORT", QByteArray::number(udp));
        qputenv("TZ_YOL_PROGRAM", YOL_SIM);
    }
    ~SimulatedUnitBeside() {
        process.kill();
        process.waitForFinished(2000);
    }
    // The unit back on the ports it had (a unit switched on again), or on
    // ports of its own choosing the first time.
    bool start() {
        process.start(RUXA_SIM, {"--test-port", QString::number(test), "--web-port",
                                 QString::number(web), "--udp-port", QString::number(udp)});
        if (!process.waitForStarted(5000) || !process.waitForReadyRead(10000) ||
            std::sscanf(process.readLine().constData(), "ruxa_sim test=%d web=%d udp=%d", &test,
                        &web, &udp) != 3) {
            error = "the unit simulator did not start";
            return false;
        }
        return true;
    }
    // The unit ended by its process id, as a unit switched off.
    void end() {
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(5000);
    }
};

// Presses the panel's toolbar button of `key` with the mouse.
inline void Press(testcontrol::frmTCN& panel, const char* key) {
    QAction* action = panel.toolbarAction(key);
    ASSERT_NE(action, nullptr) << key;
    ASSERT_TRUE(action->isEnabled()) << key << " is disabled";
    QWidget* button = panel.Toolbar1->widgetForAction(action);
    ASSERT_NE(button, nullptr) << key;
    ASSERT_TRUE(button->isVisible()) << key << " is not on the toolbar";
    QTest::mouseClick(button, Qt::LeftButton);
}

// A save dialog answered as a user does: the file's whole path typed into
// its name box, then Return; its caption kept where asked.
inline program_driver::ModalAnswers::Answer SaveTo(QString path, std::string* caption = nullptr) {
    return [path, caption](QWidget& box) {
        auto* dialog = dynamic_cast<shell::ui::OpenBox*>(&box);
        if (!dialog || dialog->model().mode() != shell::FileBoxMode::Save)
            return false;
        if (caption)
            *caption = dialog->windowTitle().toStdString();
        dialog->fileName->setText(path);
        QTest::keyClick(dialog->fileName, Qt::Key_Return);
        // A box still open after the Return (a name refused) is cancelled,
        // so the test fails on what follows instead of hanging.
        if (dialog->isVisible())
            dialog->reject();
        return true;
    };
}

// The program's Open box answered as a user does: the file's whole path
// typed into its name box, then Return.
inline program_driver::ModalAnswers::Answer OpenFrom(QString path) {
    return [path](QWidget& box) {
        auto* open = dynamic_cast<shell::ui::OpenBox*>(&box);
        if (!open || open->model().mode() != shell::FileBoxMode::Open)
            return false;
        open->fileName->setText(path);
        QTest::keyClick(open->fileName, Qt::Key_Return);
        // A box the Return left open fails the test on what follows
        // instead of hanging it.
        if (open->isVisible())
            open->reject();
        return true;
    };
}

// A message box whose text `matches`: its text is noted in `into` and it is
// closed with OK.
inline program_driver::ModalAnswers::Answer
NoteMessage(std::vector<std::string>& into, std::function<bool(const QString& text)> matches) {
    return [&into, matches = std::move(matches)](QWidget& box) {
        auto* message = qobject_cast<QMessageBox*>(&box);
        if (!message || !matches(message->text()))
            return false;
        into.push_back(message->text().toStdString());
        message->accept();
        return true;
    };
}

// Clicks `button` of a modal `box` with the mouse. A click the offscreen
// platform dropped (seen once in hundreds of runs on a loaded machine: the
// box stayed open, its answer given) is given again through the button
// itself, so the test goes on to check what the box's answer leads to.
inline void ClickToClose(QWidget& box, QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    if (box.isVisible() && button->isEnabled())
        button->click();
}

// Ruxa: the units discovery found, in an input box; the first is taken.
// How many were offered and the one taken are kept where asked.
inline program_driver::ModalAnswers::Answer ChooseFirstUnit(int* offered = nullptr,
                                                            std::string* chosen = nullptr) {
    return [offered, chosen](QWidget& box) {
        auto* input = qobject_cast<controls::frmInputBox*>(&box);
        if (!input || input->rows().empty())
            return false;
        if (auto* units = qobject_cast<QComboBox*>(input->rows()[0].control)) {
            if (offered)
                *offered = units->count();
            if (units->count() > 0) {
                units->setCurrentIndex(0);
                if (chosen)
                    *chosen = units->currentText().toStdString();
            }
        }
        ClickToClose(*input, input->OKButton);
        return true;
    };
}

// The upload options as they open, taken with OK; counted where asked.
inline program_driver::ModalAnswers::Answer UploadOk(int* opened = nullptr) {
    return [opened](QWidget& box) {
        auto* options = dynamic_cast<testcontrol::frmUpload*>(&box);
        if (!options)
            return false;
        if (opened)
            ++*opened;
        ClickToClose(*options, options->OKButton);
        return true;
    };
}

// Closes the program when the test's steps end, an early return too.
struct CloseAtEnd {
    shell::ui::MainWindow& window;
    ~CloseAtEnd() { window.close(); }
};

// Tools > Test Control Dialog..., with the unit's time-out (Tools > Options)
// as a user of a busy machine sets it: a loaded CI machine can take seconds
// to answer, and a late answer is a message, not a test failure. The panel
// once it shows, or null.
inline testcontrol::frmTCN* OpenThePanel(shell::ui::MainWindow& window) {
    objects::modKELOapi::SetPropLong(window.session()->workspace->TestControlObject->Handle(),
                                     "Timeout", "", -1, 30000);
    window.menuEntry({"&Tools", "Test Control Dialog..."})->trigger();
    auto* panel = program_driver::FindChild<testcontrol::frmTCN>(window);
    if (!panel || !WaitUntil([&] { return panel->isVisible(); }, 5000))
        return nullptr;
    return panel;
}

// The panel with the simulated unit's setup loaded (Open From IP), or null:
// the test's failure then says which step did not come and the boxes no
// answer expected.
inline testcontrol::frmTCN* OpenTheUnitsSetup(shell::ui::MainWindow& window,
                                              const std::vector<std::string>& unexpected) {
    testcontrol::FCNodesCollection& net = *window.session()->app->FCNodes;
    testcontrol::frmTCN* panel = OpenThePanel(window);
    if (!panel) {
        ADD_FAILURE() << "the test control panel did not show";
        return nullptr;
    }
    Press(*panel, "OpenFromIP");
    if (!WaitUntil([&] { return net.NumSetups == 1; }, 20000)) {
        ADD_FAILURE() << "no setup loaded; boxes " << ::testing::PrintToString(unexpected);
        return nullptr;
    }
    return panel;
}

// The same, with the unit initialised.
inline testcontrol::frmTCN* OpenTheUnitInitialised(shell::ui::MainWindow& window,
                                                   const std::vector<std::string>& unexpected) {
    testcontrol::FCNodesCollection& net = *window.session()->app->FCNodes;
    testcontrol::frmTCN* panel = OpenTheUnitsSetup(window, unexpected);
    if (!panel)
        return nullptr;
    Press(*panel, "Initialize");
    if (!WaitUntil([&] { return net.CurrentStatus() == 1; }, 30000)) {
        ADD_FAILURE() << "the unit is not initialised: " << panel->model().StatusText;
        return nullptr;
    }
    return panel;
}

// The run prompt once it shows, or null.
inline testcontrol::frmRunPrompt* RunPrompt() {
    testcontrol::frmRunPrompt* prompt = nullptr;
    WaitUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = dynamic_cast<testcontrol::frmRunPrompt*>(w); p && p->isVisible())
                    prompt = p;
            return prompt != nullptr;
        },
        10000);
    return prompt;
}

// A function key pressed in the panel, inside the program's active window:
// the main window's shortcut takes it.
inline void PressKey(testcontrol::frmTCN& panel, Qt::Key key) {
    QWidget* top = panel.window();
    top->activateWindow();
    QApplication::setActiveWindow(top);
    panel.setFocus();
    QTest::keyClick(&panel, key);
}

// A touch on a control of the hand-held display, as a finger gives it.
inline void Touch(QWidget* w) {
    QTest::mousePress(w, Qt::LeftButton, {}, w->rect().center());
    QTest::mouseRelease(w, Qt::LeftButton, {}, w->rect().center());
}

// The pick frame's entry with that text, touched.
inline bool Pick(handheld::frmHHD& display, const char* name) {
    const auto found = display.Pick->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    QTest::mouseClick(display.Pick->viewport(), Qt::LeftButton, {},
                      display.Pick->visualItemRect(found.back()).center());
    return true;
}

} // namespace test_run
