// Stand-ins for the windows: a progress display and a main window that
// record what they were asked to do, and a session fixture over a temporary
// HOME with the staged install folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analysis/script_classes.h"
#include "automation/type_library.h"
#include "objects/registration.h"
#include "shell/application.h"
#include "shell/export_list.h"
#include "shell/script_host.h"
#include "shell/session.h"
#include "testcontrol/registration.h"

namespace shell_test {

struct RecordingDisplay : shell::ProgressDisplay {
    void OpenProgress() override { calls.push_back("open"), visible = true; }
    void ShowProgress(const std::string& task, int percent) override {
        calls.push_back("show " + task + " " + std::to_string(percent));
        visible = true;
        bar.draw(100, percent, task);
        if (onShow)
            onShow(task);
    }
    void CloseProgress() override { calls.push_back("close"), visible = false, bar.clear(); }
    void ShowStatusBox(const std::string& text) override { calls.push_back("status " + text); }
    void HideProgressControls() override { calls.push_back("hide"), visible = false; }
    std::vector<std::string> calls;
    bool visible = false;
    shell::ProgressBarModel bar;
    // Called with each task shown, as a user watching the bar would be.
    std::function<void(const std::string&)> onShow;
};

// Records what Application asks; with a script host set it forwards the
// members that belong to the host, as the main window does.
struct RecordingHost : shell::ApplicationHost {
    void setWindowState(int s) override { windowState = s; }
    void setMainVisible(bool v) override { visible = v; }
    void setMainFrmState(bool e) override {
        enabled = e;
        if (scriptHost)
            scriptHost->SetMainFrmState(e);
    }
    int32_t mainWnd() override { return 7; }
    int32_t callbackWnd() override { return callbackBox; }
    void showStatus(const std::string& text) override { status.push_back(text); }
    void closeProgram() override {
        ++closeRequests;
        if (onClose)
            onClose();
    }
    bool runScript(const std::string& file) override {
        return scriptHost && scriptHost->RunScript(file);
    }
    bool runScriptHeldTo(const std::string& file,
                         std::function<std::string(const std::string&)> moduleRule) override {
        return scriptHost && scriptHost->RunScript(file, std::move(moduleRule));
    }
    std::string currentMacroFile() override {
        return scriptHost ? scriptHost->currentMacroFile() : "";
    }
    bool scriptStopRequested() override {
        return scriptHost && scriptHost->scriptRunning() &&
               scriptHost->ide().engine().stopRequested();
    }
    void showWeb(const std::string& url) override { webPages.push_back(url); }
    bool chanListVisible() override { return chanList; }
    void setChanListVisible(bool v) override { chanList = v; }
    std::vector<std::string> webPages;
    bool chanList = true;
    int windowState = -1, closeRequests = 0;
    int32_t callbackBox = 8;
    bool visible = false, enabled = true;
    std::vector<std::string> status;
    shell::ScriptHost* scriptHost = nullptr;
    std::function<void()> onClose;
};

// A per-test HOME; Documents below it is what the program finds.
std::filesystem::path freshHome(const std::string& name);
std::string stageDir();
// The staged example recording.
std::string exampleFile();

// The classes scripts reach (channels, Application, ExportList), registered in
// the type library once for the whole test program.
inline void registerScriptClasses() {
    static const bool registered = [] {
        objects::registerObjectClasses(automation::typeLibrary());
        shell::registerApplication(automation::typeLibrary());
        testcontrol::registerTestControlClasses(automation::typeLibrary());
        shell::registerExportList(automation::typeLibrary());
        analysis::registerAnalysisClasses(automation::typeLibrary());
        return true;
    }();
    (void)registered;
}

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home = freshHome(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // Starts a session with these command-line tokens; fails the test when
    // the kernel does not start.
    void start(const std::vector<std::string>& tokens = {});
    std::filesystem::path home;
    shell::ScriptedUi ui;
    RecordingDisplay display;
    RecordingHost host;
    std::unique_ptr<shell::Session> session;
};

} // namespace shell_test
