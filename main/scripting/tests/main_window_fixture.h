// The program's own host over a real session: the main window (offscreen)
// runs the scripts through its script host, with the windows under test
// installed in its MDI area before it shows.
#pragma once

#include <QApplication>

#include "main_window.h"
#include "scripting_fixture.h"

namespace scripting_test {

class MainWindowTest : public ScriptingTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        shell_test::registerScriptClasses();
        registerClasses();
        // The window shows the progress, as in the program.
        session = std::make_unique<shell::Session>(ui, window, window);
        std::string error;
        ASSERT_TRUE(session->Start({}, stageDir(), (home / "Documents").string(), error)) << error;
        window.attach(session.get());
        session->SetCallbackWindow(window.callbackBoxHandle());
        session->RestoreSession("tester");
        session->state.opening = false;
        session->state.initialStartup = false;
        scriptHost = std::make_unique<shell::ScriptHost>(*session, window);
        window.scriptHost = scriptHost.get();
        installWindows();
        window.resize(1000, 700);
        window.show();
        QApplication::processEvents();
    }
    void TearDown() override {
        window.scriptHost = nullptr;
        ScriptingTest::TearDown();
    }
    // Classes the type library needs before the session starts: the
    // scripting classes (user forms, the Script Player), once.
    virtual void registerClasses() {
        static const bool registered = [] {
            scripting::registerScriptingClasses(automation::typeLibrary());
            return true;
        }();
        (void)registered;
    }
    // The windows under test, into window.mdiArea().
    virtual void installWindows() {}

    shell::ui::MainWindow window;
};

} // namespace scripting_test
