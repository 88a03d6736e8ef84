#include "services/data_folders.h"

#include <QStandardPaths>

#include <filesystem>

namespace shell {

namespace fs = std::filesystem;

std::string GetDocumentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

bool MakeFolder(const std::string& path) {
    std::error_code ec;
    return fs::create_directory(path, ec) && !ec;
}

namespace {

// Errors are ignored: a folder that cannot be made shows up when a file in
// it cannot be written.
std::string makeDataSubdir(const ShellState& state, const std::string& name) {
    std::string path = state.appDataDir + "/" + name;
    std::error_code ec;
    fs::create_directories(path, ec);
    return path;
}

void copyFolder(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!fs::is_directory(from, ec))
        return;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
}

} // namespace

bool LayOutDataFolders(ShellState& state, const std::string& documents) {
    // With no documents folder the maker folder goes to the filesystem root,
    // where it usually cannot be made; the failure shows when files are written.
    state.makerDir = documents + "/Kavro";
    state.appDataDir = state.makerDir + "/Tazmero";
    std::error_code ec;
    bool firstRun = !fs::exists(state.appDataDir, ec);
    if (firstRun) {
        fs::create_directories(state.appDataDir, ec);
        for (const char* name : {"Users", "OutputFiles", "Examples", "VBScripts", "Tmp"})
            makeDataSubdir(state, name);
        copyFolder(state.installDir + "/Examples", state.appDataDir + "/Examples");
        copyFolder(state.installDir + "/VBScripts", state.appDataDir + "/VBScripts");
    }
    state.usersDir = makeDataSubdir(state, "Users");
    state.outputFilesDir = makeDataSubdir(state, "OutputFiles");
    state.examplesDir = makeDataSubdir(state, "Examples");
    state.vbScriptsDir = makeDataSubdir(state, "VBScripts");
    state.tmpDir = makeDataSubdir(state, "Tmp");
    return firstRun;
}

} // namespace shell
