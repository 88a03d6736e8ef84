// Crash backups of the IDE's scripts: written before each run from the IDE,
// deleted at every orderly end, so a folder that is still there at start-up
// holds the scripts of a run that did not end normally.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/script_host.h"
#include "tzwin32/entries.h"
#include "tzwin32/held_folder.h"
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

// Marks a backup folder as the program's: it is made with the folder, as a
// file of the user's own, which no other account can make in a folder of
// the user's. A folder without it (a folder of the user's that another
// member of a shared data folder renamed to the backups' name) is not the
// program's: nothing is written into it or removed from it.
const std::string madeMark = ".tazmero-backups";

bool isBackupName(const std::string& name) {
    if (name == backupLogName || name == madeMark)
        return true;
    // "script<n>.bas"
    const std::string prefix = "script", suffix = ".bas";
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        !name.ends_with(suffix))
        return false;
    const std::string number =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True where `name` in the folder held as `folder` is a regular file of the
// user's own, not followed through a link.
bool ownFileIn(int folder, const std::string& name, struct stat* info = nullptr) {
    struct stat own {};
    if (::fstatat(folder, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(own.st_mode) ||
        own.st_uid != ::geteuid())
        return false;
    if (info)
        *info = own;
    return true;
}

// The backup folder in the data folder, held by its handle from the moment
// it is judged, so that everything written or removed is in the folder
// judged; made where it is missing and `make`.
class BackupFolder {
  public:
    BackupFolder(const std::string& dataFolder, bool make) {
        data_ = ::open(dataFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (data_ < 0)
            return;
        bool made = false;
        if (make) {
            const int error = tzwin32::makeFolderAt(data_, backupFolderName, 0700);
            made = error == 0;
            if (!made && error != EEXIST) {
                problem_ = "'" + dataFolder + "/" + backupFolderName +
                           "' cannot be made: " + std::strerror(error);
                return;
            }
        }
        folder_ = ::openat(data_, backupFolderName.c_str(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info {};
        if (folder_ < 0 || ::fstat(folder_, &info) != 0)
            return;
        // Only a folder of the user's own that nobody else can write in can
        // hold the program's mark.
        const bool own = info.st_uid == ::geteuid() && !(info.st_mode & 022);
        if (own && made) {
            const int mark = tzwin32::makeFileAt(folder_, madeMark, O_WRONLY, 0600);
            if (mark >= 0)
                ::close(mark);
        }
        ours_ = own && ownFileIn(folder_, madeMark);
        if (!ours_)
            problem_ = "'" + dataFolder + "/" + backupFolderName +
                       "' is not a folder the program made, so it is left as it is";
        folderInfo_ = info;
    }
    ~BackupFolder() {
        if (folder_ >= 0)
            ::close(folder_);
        if (data_ >= 0)
            ::close(data_);
    }
    BackupFolder(const BackupFolder&) = delete;
    BackupFolder& operator=(const BackupFolder&) = delete;

    bool ours() const { return ours_; }
    const std::string& problem() const { return problem_; }

    // A backup the program wrote, "" where there is none.
    std::string read(const std::string& name) const {
        return ownFileIn(folder_, name) ? readWhole(tzwin32::pathThrough(folder_, name)) : "";
    }

    // A backup that cannot be written is skipped: the script is run all the same.
    void write(const std::string& name, const std::string& text) {
        tzwin32::replaceFileSafely(tzwin32::pathThrough(folder_, name), text);
    }

    // Removes the backups the program wrote, each a file of the user's own,
    // and the folder with its mark where nothing else is left in it.
    void remove() {
        std::vector<std::string> backups, others;
        if (DIR* list = ::fdopendir(::dup(folder_))) {
            while (const dirent* entry = ::readdir(list)) {
                const std::string name = entry->d_name;
                if (name == "." || name == ".." || name == madeMark)
                    continue;
                (isBackupName(name) && ownFileIn(folder_, name) ? backups : others).push_back(name);
            }
            ::closedir(list);
        }
        for (const std::string& name : backups)
            tzwin32::removeFileAt(folder_, name);
        if (!others.empty())
            return;
        tzwin32::removeFileAt(folder_, madeMark);
        // Removed by name only where the name still leads to the folder held.
        struct stat named {};
        if (::fstatat(data_, backupFolderName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == folderInfo_.st_dev && named.st_ino == folderInfo_.st_ino)
            tzwin32::removeEmptyFolderAt(data_, backupFolderName);
    }

  private:
    int data_ = -1;
    int folder_ = -1;
    struct stat folderInfo_ {};
    bool ours_ = false;
    std::string problem_;
};

} // namespace

std::string ScriptHost::backupFolder() const {
    return session_.state.appDataDir + "/" + backupFolderName;
}

void ScriptHost::SaveScriptBackups() {
    if (!ide_)
        return;
    DeleteScriptBackups();
    BackupFolder folder(session_.state.appDataDir, true);
    if (!folder.ours()) {
        // A folder the program did not make has the backups' name: nothing
        // is written into it, and the script runs all the same.
        if (!folder.problem().empty())
            std::fprintf(stderr, "tazmero: the scripts were not backed up: %s\n",
                         folder.problem().c_str());
        return;
    }
    std::string names;
    int count = ide_->WindowCount();
    for (int i = 1; i <= count; ++i) {
        names += ide_->WindowName(i) + crlf;
        folder.write(scriptFileName(i), ide_->WindowCode(i) + crlf);
    }
    folder.write(backupLogName, names + crlf);
}

void ScriptHost::RestoreScriptBackups() {
    if (!ide_)
        return;
    const BackupFolder folder(session_.state.appDataDir, false);
    if (!folder.ours())
        return;
    // The log holds one name per window and an empty line, each ended by CR LF.
    std::vector<std::string> names = splitAtCrLf(folder.read(backupLogName));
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
        std::string code = folder.read(scriptFileName(i));
        if (code.ends_with(crlf))
            code.erase(code.size() - crlf.size());
        ide_->WindowCode(i, code);
        ide_->WindowFlag(i, true);
    }
}

void ScriptHost::DeleteScriptBackups() {
    BackupFolder folder(session_.state.appDataDir, false);
    if (folder.ours())
        folder.remove();
}

} // namespace shell
