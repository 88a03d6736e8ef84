// A real session (kernel, Application, workspace) with the script host and
// its real engine over a main window that records what it was asked.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "automation/type_library.h"
#include "fakes.h"
#include "keloapi.h"
#include "objects/channel.h"
#include "objects/registration.h"

namespace shell_test {

namespace fs = std::filesystem;

inline std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The channel's first value; nullopt when its file cannot be read.
inline std::optional<double> firstValue(const objects::Channel& c) {
    double value = 0;
    const auto h = KeloHandle(c.Handle());
    if (keloChannelDataSeek(h, 0, "POSITION_ABSOLUTE") != 1 ||
        keloChannelGetDataDouble(h, 1, &value) != 1)
        return std::nullopt;
    return value;
}

// The main window as the host sees it; closing runs the host's close
// protocol the way the real window's close event does.
struct FakeWindow : shell::ScriptHostWindow {
    void setMenusAndToolbarsEnabled(bool enabled) override { menuStates.push_back(enabled); }
    void showMainWindow() override { ++shown; }
    void bringToForeground(std::uintptr_t window) override { foreground.push_back(window); }
    std::uintptr_t mainWindowHandle() override { return 4242; }
    void showObjectHelp() override { ++helpShown; }
    void closeMainWindow() override { closeAs(shell::ScriptHost::CloseBy::Program); }
    void closeAs(shell::ScriptHost::CloseBy by) {
        bool cancel = false;
        host->QueryUnload(cancel, by);
        if (!cancel)
            host->Unload(cancel);
        closes.push_back(cancel ? "stays" : "closed");
    }
    shell::ScriptHost* host = nullptr;
    std::vector<bool> menuStates;
    std::vector<std::uintptr_t> foreground;
    std::vector<std::string> closes;
    int shown = 0;
    int helpShown = 0;
};

class ScriptHostTest : public shell_test::SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        shell_test::registerScriptClasses();
        start();
        session->RestoreSession("tester");
        session->state.opening = false;
        makeHost();
    }
    void TearDown() override {
        host.scriptHost = nullptr;
        scriptHost.reset();
        session.reset();
    }
    void makeHost() {
        host.scriptHost = nullptr;
        scriptHost.reset();
        scriptHost = std::make_unique<shell::ScriptHost>(*session, window);
        window.host = scriptHost.get();
        host.scriptHost = scriptHost.get();
    }
    basic::ScriptIde& ide() { return scriptHost->ide(); }
    fs::path backups() { return scriptHost->backupFolder(); }
    fs::path script(const std::string& name, const std::string& text) {
        fs::path file = home / name;
        writeBytes(file, text);
        return file;
    }
    // Three IDE windows named A, B and C.
    void fillThreeWindows() {
        ide().IdeCommand(basic::ideNewWindow);
        ide().IdeCommand(basic::ideNewWindow);
        const char* names[] = {"A", "B", "C"};
        for (int i = 1; i <= 3; ++i) {
            ide().WindowName(i, names[i - 1]);
            ide().WindowCode(i, codeOf(names[i - 1]));
        }
    }
    static std::string codeOf(const std::string& name) {
        return "Sub Main()\r\n    Debug.Print \"" + name + "\"\r\nEnd Sub";
    }

    FakeWindow window;
    std::unique_ptr<shell::ScriptHost> scriptHost;
};

} // namespace shell_test
