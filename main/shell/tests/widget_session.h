// A started session whose UI services are the real widgets, with the main
// window and the script host attached, in a home folder of its own: for the
// tests that look at the boxes a user would see (offscreen).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "automation/type_library.h"
#include "controls/control_host.h"
#include "controls/registration.h"
#include "fakes.h"
#include "main_window.h"
#include "widget_ui.h"

namespace shell_test {

class WidgetSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerScriptClasses();
        static const bool controlClasses = [] {
            controls::registerControlClasses(automation::typeLibrary());
            return true;
        }();
        (void)controlClasses;
        home = std::filesystem::temp_directory_path() /
               ("widget-session-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(home);
        std::string error;
        ASSERT_TRUE(session.Start({}, TZ_STAGE_DIR, (home / "Documents").string(), error)) << error;
        session.RestoreSession("tester");
        session.state.opening = false;
        window.attach(&session);
        session.SetCallbackWindow(window.callbackBoxHandle());
        controlHost.ui = &ui;
        controls::installHost(&controlHost);
        host = std::make_unique<shell::ScriptHost>(session, window);
        window.scriptHost = host.get();
    }
    void TearDown() override {
        window.scriptHost = nullptr;
        host.reset();
        controls::installHost(nullptr);
        session.Shutdown();
        std::filesystem::remove_all(home);
    }

    std::filesystem::path home;
    shell::ui::WidgetUi ui;
    shell::ui::MainWindow window;
    shell::Session session{ui, window, window};
    controls::ControlHost controlHost;
    std::unique_ptr<shell::ScriptHost> host;
};

} // namespace shell_test
