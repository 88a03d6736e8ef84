// Crash backups of the IDE's scripts: written before each run from the IDE,
// deleted at every orderly end, so a folder that is still there at start-up
// holds the scripts of a run that did not end normally.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/script_host.h"
#include "tzwin32/replacing_file.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

const std::string crlf = "\r\n";

std::string readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

// A backup that cannot be written is skipped: the script is run all the same.
void writeWhole(const fs::path& file, const std::string& text) {
    tzwin32::replaceFileSafely(file, text);
}

std::vector<std::string> splitAtCrLf(const std::string& text) {
    std::vector<std::string> pieces;
    if (text.empty())
        return pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(crlf, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + crlf.size();
    }
}

std::string scriptFileName(int index) {
    return "script" + std::to_string(index) + ".bas";
}

} // namespace

std::string ScriptHost::backupFolder() const {
    return session_.state.appDataDir + "/" + backupFolderName;
}

void ScriptHost::SaveScriptBackups() {
    if (!ide_)
        return;
    DeleteScriptBackups();
    fs::path folder = backupFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::string names;
    int count = ide_->WindowCount();
    for (int i = 1; i <= count; ++i) {
        names += ide_->WindowName(i) + crlf;
        writeWhole(folder / scriptFileName(i), ide_->WindowCode(i) + crlf);
    }
    writeWhole(folder / backupLogName, names + crlf);
}

void ScriptHost::RestoreScriptBackups() {
    fs::path folder = backupFolder();
    std::error_code ec;
    if (!ide_ || !fs::is_directory(folder, ec))
        return;
    // The log holds one name per window and an empty line, each ended by CR LF.
    std::vector<std::string> names = splitAtCrLf(readWhole(folder / backupLogName));
    int count = int(names.size()) - 2;
    // Without a readable log there is nothing to offer; the next orderly end
    // removes the folder.
    if (count < 1)
        return;
    std::string question = "Tazmero detects " + std::to_string(count) +
                           " Sax scripts that terminated improperly!" + crlf +
                           "     Do you wish to restore the scripts in the IDE?";
    if (ui().MessageBox(question, Buttons::YesNo, recoverTitle) != Answer::Yes)
        return;
    ShowBasic();
    // The IDE already has one window.
    for (int i = 1; i < count; ++i)
        ide_->IdeCommand(basic::ideNewWindow);
    for (int i = 1; i <= count; ++i) {
        // "?A..." is a name the IDE made up; the new window has its own.
        const std::string& name = names[i - 1];
        if (name.rfind("?A", 0) != 0)
            ide_->WindowName(i, name);
        // The backup ends each script with a CR LF of its own; kept, each
        // crash and restore would add an empty line to every script.
        std::string code = readWhole(folder / scriptFileName(i));
        if (code.ends_with(crlf))
            code.erase(code.size() - crlf.size());
        ide_->WindowCode(i, code);
        ide_->WindowFlag(i, true);
    }
}

void ScriptHost::DeleteScriptBackups() {
    fs::path folder = backupFolder();
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
    fs::remove(folder, ec);
}

} // namespace shell
