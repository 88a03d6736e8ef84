// A started session with the main window attached to it, for the window
// tests: a home folder of its own per test, the scripted UI services, the
// workspace of the user "tester".
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "main_window.h"
#include "services/ui_services.h"
#include "shell/session.h"

namespace shell_test {

// A picture of a window for a person to look at, when TZ_TEST_SCREENSHOTS
// names a folder.
inline void shoot(QWidget& window, const std::string& name) {
    if (const char* folder = std::getenv("TZ_TEST_SCREENSHOTS"))
        window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

class MainWindowSession : public ::testing::Test {
  protected:
    explicit MainWindowSession(const std::string& prefix) : prefix_(prefix) {}
    void SetUp() override {
        home = std::filesystem::temp_directory_path() /
               (prefix_ + "-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(home);
        std::string error;
        ASSERT_TRUE(session.Start({}, TZ_STAGE_DIR, (home / "Documents").string(), error)) << error;
        window.attach(&session);
        session.SetCallbackWindow(window.callbackBoxHandle());
        session.RestoreSession("tester");
    }
    void TearDown() override {
        session.Shutdown();
        std::filesystem::remove_all(home);
    }
    std::string lastMessage() const { return ui.shown.empty() ? "" : ui.shown.back().text; }

    std::filesystem::path home;
    shell::ScriptedUi ui;
    shell::ui::MainWindow window;
    shell::Session session{ui, window, window};

  private:
    std::string prefix_;
};

} // namespace shell_test
