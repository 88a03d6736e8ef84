#include "services/data_folders.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "tzwin32/entries.h"
#include "tzwin32/replacing_file.h"

namespace shell {

namespace fs = std::filesystem;

void SetHomeWhenMissing() {
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        ::setenv("HOME", entry->pw_dir, 1);
}

std::string GetDocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt holds names as text: a home named in another encoding than UTF-8
    // ("J\xfcrgen") would come back with U+FFFD in it, a folder that does not
    // exist. The home's part is taken from HOME as the file system holds it.
    const QString home = QDir::homePath();
    const char* bytes = std::getenv("HOME");
    if (bytes && *bytes == '/' && (documents == home || documents.startsWith(home + '/'))) {
        std::string prefix = bytes;
        while (prefix.size() > 1 && prefix.back() == '/')
            prefix.pop_back();
        return (prefix == "/" ? "" : prefix) + documents.mid(home.size()).toStdString();
    }
    return documents.toStdString();
}

std::string AppDataFolder(const std::string& documents) {
    // With no documents folder the maker folder goes to the filesystem root,
    // where it usually cannot be made; the failure shows when files are written.
    return documents + "/Kavro/Tazmero";
}

bool MakeFolder(const std::string& path) {
    return tzwin32::makeFolder(path, 0777) == 0;
}

namespace {

// Errors are ignored: a folder that cannot be made shows up when a file in
// it cannot be written.
std::string makeDataSubdir(const ShellState& state, const std::string& name) {
    std::string path = state.appDataDir + "/" + name;
    tzwin32::makeFolders(path, 0777);
    return path;
}

// Marks a home whose copy of the shipped examples and scripts is complete.
constexpr const char* copiedMark = ".examples-copied";

// Copies one file whole or not at all. The new file gets the mode of any
// file the user makes, where its disk holds modes. "" or why not.
std::string copyWhole(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return "the shipped file cannot be read";
    tzwin32::ReplacingFile out(to);
    std::vector<char> buffer(64 * 1024);
    while (out.ok() && in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        out.write(std::string_view(buffer.data(), std::size_t(in.gcount())));
    }
    if (in.bad())
        return "the shipped file cannot be read";
    return out.commit() ? std::string() : out.reason();
}

// Copies each file of the shipped folder `from` that `to` lacks, or holds
// empty while the shipped one is not (a copy cut short by an older start).
// Each file not copied is added to `failures`, a line with its name and why.
void copyShipped(const fs::path& from, const fs::path& to, std::string& failures) {
    std::error_code ec;
    if (!fs::is_directory(from, ec))
        return;
    for (auto entry = fs::recursive_directory_iterator(from, ec);
         !ec && entry != fs::recursive_directory_iterator(); entry.increment(ec)) {
        // The walk's own error ends it; each entry's failure is told, and the
        // walk goes on.
        const fs::path copy = to / entry->path().lexically_relative(from);
        std::error_code failed;
        if (entry->is_directory(failed)) {
            if (const int error = tzwin32::makeFolders(copy, 0777))
                failures += "\n" + copy.string() + ": " + std::strerror(error);
            continue;
        }
        std::error_code missing;
        const auto size = fs::file_size(copy, missing);
        if (!missing && (size > 0 || entry->file_size(failed) == 0))
            continue;
        if (const std::string why = copyWhole(entry->path(), copy); !why.empty())
            failures += "\n" + copy.string() + ": " + why;
    }
    if (ec)
        failures += "\n" + from.string() + ": " + ec.message();
}

} // namespace

bool LayOutDataFolders(ShellState& state, const std::string& documents) {
    state.appDataDir = AppDataFolder(documents);
    state.makerDir = fs::path(state.appDataDir).parent_path().string();
    std::error_code ec;
    const bool firstRun = !fs::exists(state.appDataDir, ec);
    state.usersDir = makeDataSubdir(state, "Users");
    state.outputFilesDir = makeDataSubdir(state, "OutputFiles");
    state.examplesDir = makeDataSubdir(state, "Examples");
    state.vbScriptsDir = makeDataSubdir(state, "VBScripts");
    state.tmpDir = makeDataSubdir(state, "Tmp");
    // Until the shipped examples and scripts are all in place, each start
    // copies what is missing, so a copy a full disk cut short is made whole.
    state.examplesNotCopied.clear();
    const fs::path mark = fs::path(state.appDataDir) / copiedMark;
    if (!fs::exists(mark, ec)) {
        std::string failures;
        for (const char* name : {"Examples", "VBScripts"})
            copyShipped(fs::path(state.installDir) / name, fs::path(state.appDataDir) / name,
                        failures);
        if (failures.empty())
            tzwin32::replaceFileSafely(mark, "");
        else
            state.examplesNotCopied =
                "These files were not copied to your Tazmero folder; the next start copies "
                "them again:" +
                failures;
    }
    return firstRun;
}

} // namespace shell
