// The main window's menu bar and its wiring to the script host, offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>
#include <vector>

#include "automation/type_library.h"
#include "controls/control_host.h"
#include "controls/registration.h"
#include "export/export_tool_window.h"
#include "fakes.h"
#include "file_box_list.h"
#include "main_window.h"
#include "open_box.h"
#include "services/busy_events.h"
#include "widget_session.h"
#include "widget_ui.h"

namespace {

namespace fs = std::filesystem;

class ScriptMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shell_test::registerScriptClasses();
        home = fs::temp_directory_path() / ("shell-menu-tests-" + std::to_string(::getpid()));
        fs::create_directories(home);
        std::string error;
        ASSERT_TRUE(session.Start({}, TZ_STAGE_DIR, (home / "Documents").string(), error)) << error;
        session.RestoreSession("tester");
        session.state.opening = false;
        window.attach(&session);
        host = std::make_unique<shell::ScriptHost>(session, window);
        window.scriptHost = host.get();
    }
    void TearDown() override {
        session.ui = &ui;
        window.scriptHost = nullptr;
        host.reset();
        session.Shutdown();
        fs::remove_all(home);
    }
    QAction* menuCommand(const QString& menu, const QString& item) {
        for (QAction* top : window.menuBar()->actions())
            if (top->text() == menu && top->menu())
                for (QAction* a : top->menu()->actions())
                    if (a->text() == item)
                        return a;
        return nullptr;
    }
    // The editor asking in the program's own boxes, its folder the test's.
    QWidget* openEditorWithBoxes() {
        session.ui = &widgets;
        session.state.vbideDir = home.string();
        host->ide().FileFolder(home.string());
        return openEditor();
    }
    // The editor, shown by Procedures > Load Macro Editor...
    QWidget* openEditor() {
        menuCommand("P&rocedures", "&Load Macro Editor...")->trigger();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (std::uintptr_t(w->winId()) == host->ide().IdeWindowHandle())
                return w;
        return nullptr;
    }
    static QAction* editorCommand(QWidget& editor, const QString& text) {
        for (QAction* a : editor.findChildren<QAction*>())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    // The next file box answered once it is up, as the user works it; any
    // other box is told in otherBoxes and closed.
    void answerFileBox(shell::FileBoxMode mode, std::function<void(shell::ui::OpenBox&)> user) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [this, timer, mode, user] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            timer->deleteLater();
            timer->stop();
            auto* box = dynamic_cast<shell::ui::OpenBox*>(modal);
            if (!box || box->model().mode() != mode) {
                otherBoxes.push_back(modal->windowTitle().toStdString());
                modal->close();
                return;
            }
            user(*box);
            if (box->isVisible())
                box->reject();
        });
        timer->start(20);
    }
    // The host's word before it writes a script, answered with OK.
    static void noteMessage(QString& text) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, &text] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer->deleteLater();
            timer->stop();
            text = box->text();
            box->accept();
        });
        timer->start(20);
    }
    std::vector<std::string> otherBoxes;
    fs::path home;
    shell::ScriptedUi ui;
    shell::ui::WidgetUi widgets;
    shell::ui::MainWindow window;
    shell::Session session{ui, window, window};
    std::unique_ptr<shell::ScriptHost> host;
};

TEST_F(ScriptMenuTest, MenuBarHoldsTheMainMenusAndTheProceduresCommands) {
    QStringList titles;
    for (QAction* top : window.menuBar()->actions())
        titles << top->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Display", "P&rocedures", "&Tools",
                                   "&Window", "&Help"}));

    fs::path file = home / "hello.bas";
    std::ofstream(file, std::ios::binary)
        << "Sub Main()\r\n    Debug.Print \"hello\"\r\nEnd Sub\r\n";
    ui.fileAnswers = {file.string()};
    QAction* execute = menuCommand("P&rocedures", "Execute &Macro File...");
    ASSERT_TRUE(execute);
    ::testing::internal::CaptureStdout();
    execute->trigger();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "hello\n");
    EXPECT_EQ(window.currentMacroFile(), file.string());
    for (const shell::ShownMessage& m : ui.shown)
        ADD_FAILURE() << "shown: " << m.text;

    QAction* editor = menuCommand("P&rocedures", "&Load Macro Editor...");
    ASSERT_TRUE(editor);
    editor->trigger();
    EXPECT_TRUE(host->ide().IdeVisible());
    EXPECT_NE(host->ide().IdeWindowHandle(), 0u);
    host->ide().IdeVisible(false);
}

// Asked for, the editor comes to the front: Load Macro Editor, and after the
// box of a script's error while it is open, the main window in front before.
TEST_F(ScriptMenuTest, TheEditorComesToTheFrontWhenAskedForAndAfterAScriptError) {
    window.resize(800, 600);
    window.show();
    auto editorInFront = [&] {
        QApplication::processEvents();
        QWidget* active = QApplication::activeWindow();
        return active && std::uintptr_t(active->winId()) == host->ide().IdeWindowHandle();
    };
    auto mainToFront = [&] {
        window.raise();
        window.activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), &window);
    };
    QAction* editor = menuCommand("P&rocedures", "&Load Macro Editor...");
    ASSERT_TRUE(editor);
    editor->trigger();
    ASSERT_NE(host->ide().IdeWindowHandle(), 0u);
    EXPECT_TRUE(editorInFront());
    mainToFront();
    editor->trigger();
    EXPECT_TRUE(editorInFront());

    mainToFront();
    fs::path file = home / "fails.bas";
    std::ofstream(file, std::ios::binary)
        << "Sub Main()\r\n    Dim x As Integer\r\n    x = 1 / 0\r\nEnd Sub\r\n";
    EXPECT_TRUE(host->RunScript(file.string()));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].title, "Tazmero Error");
    EXPECT_TRUE(editorInFront());
    host->ide().IdeVisible(false);
    window.hide();
}

// The editor's File > Open and Save As ask in the program's file box: a
// script in a folder named in Latin-1 is picked as the box shows it and
// opened by its bytes; Save As under a new name there writes it with ".bas"
// added.
TEST_F(ScriptMenuTest, TheEditorsOpenAndSaveAsReachNamesInLatin1) {
    const fs::path folder = home / "J\xfcrgen";
    fs::create_directories(folder);
    const std::string code = "Sub Main()\r\n    Debug.Print \"\xfc\"\r\nEnd Sub\r\n";
    std::ofstream(folder / "Mess\xfcng.bas", std::ios::binary) << code;
    const QString replacement = QChar(0xFFFD);
    QWidget* editor = openEditorWithBoxes();
    ASSERT_NE(editor, nullptr);
    auto doubleClick = [](shell::ui::OpenBox& box, const QString& shown) {
        file_box_list::doubleClick(*box.files, shown);
    };
    answerFileBox(shell::FileBoxMode::Open, [&](shell::ui::OpenBox& box) {
        EXPECT_EQ(box.fileTypes->currentText(), "Basic Files (*.bas)");
        doubleClick(box, "J" + replacement + "rgen");
        doubleClick(box, "Mess" + replacement + "ng.bas");
    });
    ASSERT_NE(editorCommand(*editor, "&Open..."), nullptr);
    editorCommand(*editor, "&Open...")->trigger();
    EXPECT_EQ(host->ide().IdeFilePath(1), (folder / "Mess\xfcng.bas").string());
    EXPECT_EQ(host->ide().WindowCode(0), code);

    answerFileBox(shell::FileBoxMode::Save, [&](shell::ui::OpenBox& box) {
        box.fileName->setText("Kopie");
        QTest::keyClick(box.fileName, Qt::Key_Return);
    });
    QString told;
    noteMessage(told);
    editorCommand(*editor, "Save &As...")->trigger();
    const fs::path copy = folder / "Kopie.bas";
    EXPECT_EQ(told, "write macro " + QFile::decodeName(QByteArray::fromStdString(copy.string())));
    EXPECT_EQ(host->ide().IdeFilePath(1), copy.string());
    std::ifstream in(copy, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("Debug.Print \"\xfc\""), std::string::npos) << saved;
    EXPECT_TRUE(otherBoxes.empty()) << otherBoxes.front();
    host->ide().IdeVisible(false);
}

// A plot redrawn behind the editor's Save box reports its progress, and the
// program lets events run meanwhile with input held back, as for any long
// operation: the keys the user types into the box then are the box's
// still, and the name typed is the one written.
TEST_F(ScriptMenuTest, TheEditorsSaveBoxKeepsTheKeysWhileTheWindowBehindRedraws) {
    const std::string code = "Sub Main()\r\nEnd Sub\r\n";
    std::ofstream(home / "typed.bas", std::ios::binary) << code;
    QWidget* editor = openEditorWithBoxes();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(host->ide().OpenFile((home / "typed.bas").string()));
    bool heldBack = false;
    QString typedDuringRedraw;
    answerFileBox(shell::FileBoxMode::Save, [&](shell::ui::OpenBox& box) {
        // Past the pump's own pace, so the progress report below lets events run.
        QTest::qWait(100);
        QTimer::singleShot(0, box.fileName, [&] {
            heldBack = shell::InputHeldBack();
            QTest::keyClick(box.fileName, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box.fileName, "victim");
            typedDuringRedraw = box.fileName->text();
        });
        // What the kernel sends while it draws a plot, through the program's own handler.
        session.callbacks.OnCallbackText(
            "Callback=MESSAGE,Type=PROGRESS,Message=Drawing,Percent=40,");
        session.callbacks.OnCallbackText("Callback=MESSAGE,Type=PROGRESS,Message=,Percent=100,");
        QTest::keyClick(box.fileName, Qt::Key_Return);
    });
    QString told;
    noteMessage(told);
    editorCommand(*editor, "Save &As...")->trigger();
    EXPECT_TRUE(heldBack) << "the keys were not typed while the redraw let events run";
    EXPECT_EQ(typedDuringRedraw.toStdString(), "victim");
    EXPECT_EQ(told.toStdString(), "write macro " + (home / "victim.bas").string());
    EXPECT_TRUE(fs::exists(home / "victim.bas"));
    EXPECT_TRUE(otherBoxes.empty()) << otherBoxes.front();
    host->ide().IdeVisible(false);
}

// The same for a message box: the question the editor asks before it writes
// a script takes the Enter given while a plot behind redraws.
TEST_F(ScriptMenuTest, AQuestionTakesItsAnswerWhileTheWindowBehindRedraws) {
    std::ofstream(home / "typed.bas", std::ios::binary) << "Sub Main()\r\nEnd Sub\r\n";
    QWidget* editor = openEditorWithBoxes();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(host->ide().OpenFile((home / "typed.bas").string()));
    bool asked = false, heldBack = false, answeredDuringRedraw = false;
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->deleteLater();
        timer->stop();
        asked = box->text().startsWith("write macro");
        // Past the pump's own pace, so the progress report below lets events run.
        QTest::qWait(100);
        QPointer<QMessageBox> question(box);
        QTimer::singleShot(0, box, [&, question] {
            heldBack = shell::InputHeldBack();
            QTest::keyClick(question, Qt::Key_Return);
            answeredDuringRedraw = question && question->result() != 0;
        });
        session.callbacks.OnCallbackText(
            "Callback=MESSAGE,Type=PROGRESS,Message=Drawing,Percent=40,");
        session.callbacks.OnCallbackText("Callback=MESSAGE,Type=PROGRESS,Message=,Percent=100,");
        if (question && question->isVisible())
            question->reject();
    });
    timer->start(20);
    editorCommand(*editor, "&Save")->trigger();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(heldBack) << "the key was not pressed while the redraw let events run";
    EXPECT_TRUE(answeredDuringRedraw) << "the question dropped its Enter";
    host->ide().IdeVisible(false);
}

TEST_F(ScriptMenuTest, MainFrmEnabledSwitchesEveryMainMenu) {
    vb::Variant off(false), on(true);
    std::vector<vb::Variant> none;
    auto let = [&](vb::Variant& value) {
        automation::typeLibrary().invoke(*session.app, "MainFrmEnabled",
                                         automation::InvokeKind::PropertyLet, none, &value);
    };
    let(off);
    for (QAction* top : window.menuBar()->actions())
        EXPECT_FALSE(top->isEnabled()) << top->text().toStdString();
    let(on);
    for (QAction* top : window.menuBar()->actions())
        EXPECT_TRUE(top->isEnabled()) << top->text().toStdString();
}

TEST_F(ScriptMenuTest, ClosingTheIdleWindowSavesAndShutsDown) {
    host->Startup();
    host->SaveScriptBackups();
    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(session.state.closing);
    EXPECT_TRUE(fs::exists(session.state.workspaceFile));
    EXPECT_FALSE(fs::exists(host->backupFolder()));
    EXPECT_EQ(session.state.rootHandle, 0);
}

// Closing the program with the Export Tool open: the tool's window goes
// with its analysis, whose settings object is released first; the last
// deactivation the area reports then stores nothing through that object
// (it ended in a segmentation fault).
TEST_F(ScriptMenuTest, ClosingWithTheExportToolOpenEndsCleanly) {
    host->Startup();
    exporttool::registerExportTool(*session.app, window.mdiArea());
    window.resize(1000, 700);
    window.show();
    // The tool's window is active only in an active main window.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QAction* exportTool = menuCommand("&File", "Export Tool...");
    ASSERT_NE(exportTool, nullptr);
    exportTool->trigger();
    QApplication::processEvents();
    QMdiSubWindow* tool = nullptr;
    for (QMdiSubWindow* w : window.mdiArea()->subWindowList())
        if (w->property("formName").toString() == "anMultiSplitter")
            tool = w;
    ASSERT_NE(tool, nullptr);
    window.mdiArea()->setActiveSubWindow(tool);
    QApplication::processEvents();
    ASSERT_EQ(window.mdiArea()->activeSubWindow(), tool);
    // Another window of the program has the focus (the help window, a
    // report): the tool's window going tells the area nothing is active.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(session.state.closing);
    EXPECT_EQ(session.state.rootHandle, 0);
}

// A script's MsgBox and its MessageBox object show the icon and default
// button their style asks for, in the real box; Return presses the default.
class StyledMessages : public shell_test::WidgetSessionTest {};

TEST_F(StyledMessages, ScriptsShowTheIconAndDefaultButtonOfTheirStyle) {
    struct Seen {
        QMessageBox::Icon icon;
        QMessageBox::StandardButton defaultButton;
    };
    std::vector<Seen> seen;
    QTimer answerer;
    answerer.setInterval(10);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.push_back({box->icon(), box->standardButton(box->defaultButton())});
        if (const char* folder = std::getenv("TZ_SCREENSHOT_DIR"))
            box->grab().save(QString("%1/styled-box-%2.png").arg(folder).arg(seen.size()));
        QTest::keyClick(box, Qt::Key_Return);
    });
    answerer.start();
    const fs::path file = home / "styled.bas";
    std::ofstream(file) << "Sub Main()\r\n"
                           "    Debug.Print MsgBox(\"Go on?\", vbYesNo + vbQuestion + "
                           "vbDefaultButton2, \"Check\")\r\n"
                           "    Debug.Print MsgBox(\"Stop?\", vbAbortRetryIgnore + vbCritical + "
                           "vbDefaultButton3)\r\n"
                           "    Debug.Print MsgBox(\"Past the end\", vbOKCancel + "
                           "vbDefaultButton4)\r\n"
                           "    Dim box As New MessageBox\r\n"
                           "    box.Style = vbYesNoCancel + vbExclamation + vbDefaultButton3\r\n"
                           "    box.Add \"first\"\r\n"
                           "    Debug.Print box.Show()\r\n"
                           "    box.Style = vbOKOnly + vbInformation\r\n"
                           "    Debug.Print box.Show()\r\n"
                           "    box.Style = vbOKOnly\r\n"
                           "    Debug.Print box.Show()\r\n"
                           "End Sub\r\n";
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(host->RunScript(file.string()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), " 7 \n 5 \n 1 \n 2 \n 1 \n 1 \n");
    answerer.stop();
    using B = QMessageBox::StandardButton;
    const Seen expected[] = {{QMessageBox::Question, B::No},    {QMessageBox::Critical, B::Ignore},
                             {QMessageBox::NoIcon, B::Ok},      {QMessageBox::Warning, B::Cancel},
                             {QMessageBox::Information, B::Ok}, {QMessageBox::NoIcon, B::Ok}};
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].icon, expected[i].icon) << "box " << i + 1;
        EXPECT_EQ(seen[i].defaultButton, expected[i].defaultButton) << "box " << i + 1;
    }
}

} // namespace
