// The program without a display for the benchmarks that go through it: a
// session on the staged install with its own HOME under `folder`, the
// workspace restored, and an offscreen MDI area for the windows.
#pragma once

#include <QMdiArea>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "services/ui_services.h"
#include "shell/session.h"

namespace tzbench {

struct QuietDisplay : shell::ProgressDisplay {
    void OpenProgress() override {}
    void ShowProgress(const std::string&, int) override {}
    void CloseProgress() override {}
    void ShowStatusBox(const std::string&) override {}
    void HideProgressControls() override {}
};

struct QuietHost : shell::ApplicationHost {
    void setWindowState(int) override {}
    void setMainVisible(bool) override {}
    void setMainFrmState(bool) override {}
    int32_t mainWnd() override { return 0; }
    int32_t callbackWnd() override { return 0; }
    void showStatus(const std::string&) override {}
    void closeProgram() override {}
    bool runScript(const std::string&) override { return false; }
    bool runScriptHeldTo(const std::string&,
                         std::function<std::string(const std::string&)>) override {
        return false;
    }
    std::string currentMacroFile() override { return {}; }
};

struct BenchProgram {
    shell::ScriptedUi ui;
    QuietDisplay display;
    QuietHost host;
    std::unique_ptr<shell::Session> session;
    std::unique_ptr<QMdiArea> mdi;

    // False, with a message, when the session did not start.
    bool start(const std::filesystem::path& folder, const char* stageDir) {
        const std::filesystem::path home = folder / "home";
        std::filesystem::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        session = std::make_unique<shell::Session>(ui, display, host);
        std::string error;
        const char* stage = std::getenv("TZ_STAGE_DIR");
        if (!session->Start({}, stage ? stage : stageDir, (home / "Documents").string(), error)) {
            std::fprintf(stderr, "the session did not start: %s\n", error.c_str());
            return false;
        }
        session->RestoreSession("bench");
        mdi = std::make_unique<QMdiArea>();
        mdi->resize(1920, 1080);
        mdi->show();
        return true;
    }
    shell::Application& app() { return *session->app; }
};

} // namespace tzbench
