// The main window's menu bar and its wiring to the script host, offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "automation/type_library.h"
#include "fakes.h"
#include "main_window.h"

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
    fs::path home;
    shell::ScriptedUi ui;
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
    fs::create_directories(host->backupFolder());
    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(session.state.closing);
    EXPECT_TRUE(fs::exists(session.state.workspaceFile));
    EXPECT_FALSE(fs::exists(host->backupFolder()));
    EXPECT_EQ(session.state.rootHandle, 0);
}

} // namespace
