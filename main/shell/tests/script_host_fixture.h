// A real session (kernel, Application, workspace) with the script host and
// its real engine over a main window that records what it was asked.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <sys/stat.h>

#include "another_user.h"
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

// The user's data folder as the folder of a lab group that the other
// account (another_user) belongs to, as a share made with umask 002 gives
// it: group "nogroup", mode 2775, its folders on the way open to enter.
// False where the test cannot act as another account (not root).
inline bool ShareDataFolderWithTheGroup(const fs::path& home, const fs::path& appData) {
    if (!another_user::Possible())
        return false;
    for (fs::path at = appData; at != home.parent_path(); at = at.parent_path())
        ::chmod(at.c_str(), 0755);
    return ::chown(appData.c_str(), uid_t(-1), another_user::kGid) == 0 &&
           ::chmod(appData.c_str(), 02775) == 0;
}

// Every file and folder below `folder` with its mode and bytes, one a line.
inline std::string TreeOf(const fs::path& folder) {
    std::string tree;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        struct stat info {};
        ::lstat(it->path().c_str(), &info);
        std::ostringstream line;
        line << it->path().lexically_relative(folder).string() << " " << std::oct
             << (info.st_mode & 07777) << " " << info.st_uid;
        if (S_ISREG(info.st_mode)) {
            std::ifstream in(it->path(), std::ios::binary);
            line << " " << std::string(std::istreambuf_iterator<char>(in), {});
        }
        tree += line.str() + "\n";
    }
    return tree;
}

// A folder of the user's own, 0700, with a folder and a file in it.
inline void MakeOwnFolder(const fs::path& folder) {
    fs::create_directories(folder / "sub");
    writeBytes(folder / "sub" / "deep.txt", "kept\n");
    writeBytes(folder / "notes.txt", "mine\n");
    ::chmod(folder.c_str(), 0700);
}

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
