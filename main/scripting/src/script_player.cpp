/*
 * Keeps the choice of a player window (folder, document, type and channel mode) and plays it. Init
 * supplies the analysis whose object holds the settings, so it comes before Load, which reads them
 * and checks the folder. The Choose methods and TypeScript then change the selection; Run checks
 * it, notes it as recent and plays it by type. While a script plays, running_ links Run with Stop
 * and QueryUnload: a close asked for in that time waits in closeAfterRun_ until the script has
 * ended. Without an analysis, settings are neither read nor stored.
 */
#include "scripting/script_player.h"

#include <QDir>
#include <QStorageInfo>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <utility>

#include "analysis/analysis.h"
#include "analysis/analysis_collection.h"
#include "objects/kelo_api.h"
#include "scripting/playback.h"
#include "scripting/scripting_services.h"
#include "services/application_model.h"
#include "services/busy_events.h"
#include "tzwin32/file_kind.h"
#include "vbrt/conversions.h"

namespace scripting {

namespace fs = std::filesystem;

namespace {

// The lambda takes unsigned char because tolower is undefined for the negative values that a plain
// char can have in UTF-8 names.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The error_code overload makes a path that cannot be examined count as no folder instead of
// throwing.
bool isFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// Names that differ only in case count as equal here, so a stable sort leaves them in the order in
// which they came.
bool lessNoCase(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

// The folder of a path without its separator, as the browser keeps folders.
std::string folderOf(const std::string& path) {
    // The three cases: "a.bas" gives an empty folder, "/a.bas" gives "/", and "/x/a.bas" gives
    // "/x".
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name of a path's file up to its second dot ("a.bas" of "/x/a.bas.1").
std::string shortName(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    const std::size_t first = name.find('.');
    if (first == std::string::npos)
        return name;
    const std::size_t second = name.find('.', first + 1);
    return second == std::string::npos ? name : name.substr(0, second);
}

} // namespace

ScriptPlayer::ScriptPlayer(shell::ApplicationModel& app, ScriptPlayerView& view)
    : app_(app), view_(view) {}

// The types the player accepts, in lower case and without the dot. FillFileList lists by them and
// cannotRun checks against them, so a new type belongs here and also needs a branch in Run.
const std::vector<std::string>& ScriptPlayer::Extensions() {
    static const std::vector<std::string> list = {"bas", "ana", "plt", "chl", "wrk"};
    return list;
}

// The root comes first, then the home folder, then the mounted volumes that are ready. Paths are
// stripped before they are compared, so a volume mounted at the root or at the home folder is not
// listed twice.
std::vector<std::string> ScriptPlayer::Drives() {
    std::vector<std::string> drives = {"/"};
    auto add = [&drives](const std::string& path) {
        if (!path.empty() && std::find(drives.begin(), drives.end(), path) == drives.end())
            drives.push_back(path);
    };
    add(StripTrailingSeparator(QDir::homePath().toStdString()));
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            add(StripTrailingSeparator(volume.rootPath().toStdString()));
    return drives;
}

// Returns the chain from the root down to the path, followed by the folders directly in it, with
// depths for indenting. For "/home/u" that is "/" at 0, "home" at 1, "u" at 2 and the subfolders
// at 3. Pass the path without a trailing separator, which would count as a level of its own.
std::vector<PlayerFolder> ScriptPlayer::Folders(const std::string& path) {
    std::vector<PlayerFolder> folders;
    fs::path folder(path);
    std::vector<fs::path> chain;
    for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
        chain.push_back(p);
        // The root is its own parent, so without this break the loop would never end. A relative
        // path ends through the empty parent instead.
        if (p == p.parent_path())
            break;
    }
    std::reverse(chain.begin(), chain.end());
    int depth = 0;
    for (const fs::path& p : chain) {
        const std::string name = p.filename().string();
        // The root has no filename, so its whole path serves as its name.
        folders.push_back({name.empty() ? p.string() : name, p.string(), depth++});
    }
    std::vector<std::string> below;
    std::error_code ec;
    // Both the constructor and increment report through ec instead of throwing, so an unreadable
    // folder simply yields no subfolders, and an error midway keeps those found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        // Hidden folders are left out. is_directory follows symbolic links, so a link to a folder
        // is listed too.
        if (!name.empty() && name[0] != '.' && it->is_directory(kind))
            below.push_back(name);
    }
    std::sort(below.begin(), below.end(), lessNoCase);
    for (const std::string& name : below)
        folders.push_back({name, (folder / name).string(), depth});
    return folders;
}

std::string ScriptPlayer::StripTrailingSeparator(std::string text) {
    // The size test keeps the root "/" intact, which would otherwise become an empty path.
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

void ScriptPlayer::Init(analysis::Analysis& analysis) {
    // Keeps the address and takes no ownership, so the analysis has to outlive its use by the
    // player.
    analysis_ = &analysis;
}

void ScriptPlayer::CloseForm() {
    if (!analysis_)
        return;
    auto object = analysis_->KeloObjectRef();
    analysis::ReleaseObject(object);
}

void ScriptPlayer::Load() {
    Collapsed = true;
    LoadSettings();
    // The stored folder may have gone since, and "NONE" is treated as no folder even if one of
    // that name exists; both fall back to the script folder of the application state.
    if (!isFolder(SelectedDir) || SelectedDir == "NONE")
        SelectedDir = StripTrailingSeparator(app_.state().vbScriptsDir);
    SelectedDir = StripTrailingSeparator(SelectedDir);
}

// The recent list comes from the workspace and the rest from the analysis, so the list is filled
// even when there is no analysis.
void ScriptPlayer::LoadSettings() {
    FillRecentScripts();
    if (!analysis_)
        return;
    objects::keloObject& o = analysis_->KeloObject();
    CurrentScript = vb::CStr(o.value("CurrentScript"));
    ChannelModes.clear();
    const std::string mode = vb::CStr(o.value("ChannelMode"));
    // Limits are numbered from 1 and the index from 0: a match at i = 2 gives index 1. With no
    // match the index stays -1, and StoreSettings then leaves the stored mode alone.
    ChannelModeIndex = -1;
    for (int32_t i = 1; i <= o.Limits("ChannelMode"); ++i) {
        ChannelModes.push_back(o.DisplayChoice("ChannelMode", i));
        if (o.Limit("ChannelMode", i) == mode)
            ChannelModeIndex = i - 1;
    }
    // The folder has to be read before SelectedPath is put together from it below.
    SelectedDir = StripTrailingSeparator(vb::CStr(o.value("CurrentDirectory")));
    SelectedType = vb::CStr(o.value("CurrentScriptType"));
    ScriptTypeLabel = SelectedType;
    // Settings never set choose no document.
    SelectedPath = CurrentScript.empty() ? "" : SelectedDir + "/" + CurrentScript;
}

void ScriptPlayer::StoreSettings() {
    if (!analysis_)
        return;
    objects::keloObject& o = analysis_->KeloObject();
    // Stored as the document's name in its folder, whatever the box shows.
    const std::string name =
        SelectedPath.empty() ? CurrentScript : fs::path(SelectedPath).filename().string();
    o.setValue("CurrentScript", -1, vb::Variant(name));
    // Turns the zero-based index back into the limit's number. The range check guards against -1
    // and against an index beyond the limits the object has now.
    if (ChannelModeIndex >= 0 && ChannelModeIndex < o.Limits("ChannelMode"))
        o.setValue("ChannelMode", -1, vb::Variant(o.Limit("ChannelMode", ChannelModeIndex + 1)));
    o.setValue("CurrentDirectory", -1, vb::Variant(SelectedDir));
    o.setValue("CurrentScriptType", -1, vb::Variant(SelectedType));
}

std::vector<std::string> ScriptPlayer::recentScripts() {
    // The result has five entries whatever the workspace holds; unused places are empty strings,
    // which callers skip or carry along.
    std::vector<std::string> list(5);
    if (!app_.workspace)
        return list;
    const int32_t n = std::min<int32_t>(5, app_.workspace->size("RecentScripts"));
    for (int32_t i = 0; i < n; ++i)
        list[i] = vb::CStr(app_.workspace->value("RecentScripts", i));
    return list;
}

// A new entry goes first and an equal one (paths compare exactly: they
// differ by case here) leaves; the list keeps five.
void ScriptPlayer::addRecentScript(const std::string& path) {
    if (!app_.workspace)
        return;
    // With A B C D E stored, adding C gives C A B D E, and adding F gives F A B C D. The resize
    // then fills a shorter list with empty entries, so that the five places written below exist.
    std::vector<std::string> list{path};
    for (const std::string& entry : recentScripts())
        if (entry != path && list.size() < 5)
            list.push_back(entry);
    list.resize(5);
    for (int32_t i = 0; i < 5; ++i)
        app_.workspace->setValue("RecentScripts", i, vb::Variant(list[i]));
}

void ScriptPlayer::FillRecentScripts() {
    RecentNames.clear();
    for (const std::string& path : recentScripts())
        if (!path.empty())
            RecentNames.push_back(shortName(path));
}

// The index counts the names shown, which leave out empty entries. The paths are therefore
// filtered in the same way as in FillRecentScripts, so that both lists line up.
void ScriptPlayer::ChooseRecent(int index) {
    if (RecentNames.empty())
        return;
    std::vector<std::string> paths;
    for (const std::string& path : recentScripts())
        if (!path.empty())
            paths.push_back(path);
    if (index < 0 || index >= int(paths.size()))
        return;
    const std::string& path = paths[index];
    SelectedDir = StripTrailingSeparator(folderOf(path));
    SelectedPath = path;
    // The piece after the first dot, as written (the label stays).
    const std::string name = shortName(path);
    const std::size_t dot = name.find('.');
    // For "a.bas" this is "bas" in the file's own case. Edit turns it to upper case before
    // comparing, and Run takes the type from the path instead.
    SelectedType = dot == std::string::npos ? "" : name.substr(dot + 1);
    CurrentScript = RecentNames[index];
}

void ScriptPlayer::ChooseFolder(const std::string& path) {
    SelectedDir = StripTrailingSeparator(path);
    FillFileList();
}

// Reads the folder once and then goes through the entries for each extension. A folder that cannot
// be read leaves the list empty.
void ScriptPlayer::FillFileList() {
    Files.clear();
    FileCount = 0;
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(SelectedDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind))
            entries.push_back(it->path());
    }
    // By type in the listing order, extensions matched without regard to case.
    for (const std::string& extension : Extensions())
        for (const fs::path& entry : entries) {
            const std::string fileName = entry.filename().string();
            // extension() starts at the last dot, while the name shown ends at the first:
            // "a.b.BAS" is matched as ".bas" and listed as "a" with type "BAS". The full file name
            // is kept beside them, because the path is built from it.
            if (lower(entry.extension().string()) != "." + extension)
                continue;
            const std::size_t dot = fileName.find('.');
            const std::string type =
                upper(fileName.size() >= 3 ? fileName.substr(fileName.size() - 3) : fileName);
            Files.push_back({fileName.substr(0, dot), type, fileName});
            ++FileCount;
        }
    // The sort is stable, so files that share a name stay in extension order: "a.bas" stands
    // before "a.ana".
    SortFiles(0);
}

void ScriptPlayer::SortFiles(int column) {
    // Column 1 sorts by type, and other columns by name. Stability lets one sort build on the one
    // before: after sorting by name and then by type, the names are still in order within each
    // type.
    std::stable_sort(
        Files.begin(), Files.end(), [column](const PlayerFile& a, const PlayerFile& b) {
            return column == 1 ? lessNoCase(a.type, b.type) : lessNoCase(a.name, b.name);
        });
}

void ScriptPlayer::ChooseFile(int index) {
    if (index < 0 || index >= int(Files.size()))
        return;
    const PlayerFile& file = Files[index];
    // The name on disk: file names differ by case here, so the path keeps it.
    SelectedPath = (fs::path(SelectedDir) / file.fileName).string();
    SelectedType = file.type;
    CurrentScript = file.fileName;
    // The label shows the type read from the settings, which no longer belongs to the new choice.
    ScriptTypeLabel.clear();
}

void ScriptPlayer::TypeScript(const std::string& typed) {
    const std::size_t first = typed.find_first_not_of(" \t");
    // Trims blanks and tabs at both ends. Text of nothing but blanks becomes empty, which clears
    // the choice below.
    const std::string text = first == std::string::npos
                                 ? std::string()
                                 : typed.substr(first, typed.find_last_not_of(" \t") - first + 1);
    // The box still shows the document chosen last: it stays chosen.
    if (text == CurrentScript)
        return;
    ScriptTypeLabel.clear();
    if (text.empty()) {
        CurrentScript.clear();
        SelectedPath.clear();
        SelectedType.clear();
        return;
    }
    fs::path path(text);
    // A relative text is taken from the shown folder, and normalizing resolves the dots:
    // "../b/x.bas" typed in "/s/a" gives "/s/b/x.bas", and the folder moves to "/s/b". The early
    // return for unchanged text keeps it from being resolved a second time against the moved
    // folder.
    if (path.is_relative())
        path = fs::path(SelectedDir) / path;
    SelectedPath = path.lexically_normal().string();
    SelectedDir = StripTrailingSeparator(folderOf(SelectedPath));
    SelectedType = modPlayback::DocumentType(SelectedPath);
    // The box keeps what was typed, so that what it shows is what runs: a
    // path whole (text typed after it makes another path, named so), a name
    // alone in the shown folder.
    CurrentScript = text;
}

// Why the chosen document cannot be played; empty when it can.
std::string ScriptPlayer::cannotRun() const {
    if (const std::string why = tzwin32::whyNotAFile(SelectedPath); !why.empty())
        return "Cannot run '" + SelectedPath + "': " + why + ".";
    // The type comes from the path, not from SelectedType, so typed and recent documents are
    // judged by the same rule that Run uses.
    const std::string type = modPlayback::DocumentType(SelectedPath);
    for (const std::string& extension : Extensions())
        if (type == upper(extension))
            return "";
    return "Cannot run '" + SelectedPath +
           "': the Script Player plays scripts (.bas), analyses (.ana), plots (.plt), channel "
           "lists (.chl) and workspaces (.wrk).";
}

void ScriptPlayer::Run() {
    // Besides an empty path, this skips the one that LoadSettings forms when folder and script are
    // both stored as "NONE", with either separator.
    if (SelectedPath.empty() || SelectedPath == "NONE/NONE" || SelectedPath == "NONE\\NONE")
        return;
    if (const std::string reason = cannotRun(); !reason.empty()) {
        requireServices().messageBox(reason);
        return;
    }
    // Noted before playing, because the workspace branch returns early and would otherwise leave
    // no entry.
    addRecentScript(SelectedPath);
    FillRecentScripts();
    view_.suspendControls(false);
    const std::string type = modPlayback::DocumentType(SelectedPath);
    // running_ is true exactly while PlayDocument is at work here. Stop and QueryUnload, when
    // called in that time, act on it, so it has to be set before the call.
    if (type == "BAS") {
        // The player stays in view, so that its Stop can end the script.
        running_ = true;
        view_.showScriptRunning(true);
        modPlayback::PlayDocument(SelectedPath, int16_t(ChannelModeIndex));
        view_.showScriptRunning(false);
        running_ = false;
    } else if (type == "ANA" || type == "PLT") {
        // The player hides while these are played and shows again afterwards.
        view_.setPlayerVisible(false);
        modPlayback::PlayDocument(SelectedPath, int16_t(ChannelModeIndex));
        view_.setPlayerVisible(true);
    } else if (type == "CHL") {
        view_.setPlayerVisible(false);
        playChannelList(SelectedPath);
        view_.setPlayerVisible(true);
    } else if (type == "WRK") {
        // Returns without restoring the controls or storing settings here: playWorkspace has saved
        // what is needed and asked the view to unload.
        playWorkspace(SelectedPath);
        return;
    }
    view_.suspendControls(true);
    // A value of 0 or more is the unload mode of a close that QueryUnload put off. exchange resets
    // it to -1 before the call, and running_ is false by now, so QueryUnload goes on to close
    // instead of waiting again.
    if (closeAfterRun_ >= 0) {
        QueryUnload(std::exchange(closeAfterRun_, -1));
        return;
    }
    // With this workspace option set, PressOK stores, saves and closes. Otherwise the lines below
    // do the same storing and saving but leave the window open.
    if (app_.workspace && vb::CBool(app_.workspace->value("CloseScriptPlayer"))) {
        PressOK();
        return;
    }
    StoreSettings();
    app_.state().scriptsDir = SelectedDir;
    if (analysis_)
        analysis_->Save("");
}

void ScriptPlayer::playChannelList(const std::string& path) {
    auto& list = *app_.ChannelsList;
    // The present list is written to the user's folder first, because Clear empties it before the
    // chosen file is read in.
    list.Save((fs::path(app_.state().usersDir) / "ChannelsList.cfg").string());
    list.Clear();
    list.Init(vb::Variant(path));
    app_.UpdateChannelList(0);
}

void ScriptPlayer::playWorkspace(const std::string& path) {
    view_.setPlayerVisible(false);
    // State and settings are saved before the view is told to unload, while the analysis is still
    // at hand.
    if (analysis_) {
        analysis_->SaveDialogState(2);
        analysis_->Save("");
    }
    view_.unloadForWorkspace(path);
}

void ScriptPlayer::Edit() {
    if (SelectedPath.empty())
        return;
    // Scripts are shown as text and analyses open in their dialog; for the other types nothing
    // happens.
    const std::string type = upper(SelectedType);
    if (type == "BAS") {
        // Binary mode shows the file's bytes as they are, line ends included. A file that cannot
        // be opened ends the edit without a message.
        std::ifstream in(SelectedPath, std::ios::binary);
        if (!in)
            return;
        std::ostringstream text;
        text << in.rdbuf();
        requireServices().showText(fs::path(SelectedPath).filename().string(), text.str());
    } else if (type == "ANA") {
        auto& analyses = requireServices().analyses();
        analyses.AddDialogFromFile(SelectedPath);
        if (auto current = analysis::CurrentAnalysis())
            current->ShowDialog(1);
    }
}

void ScriptPlayer::PressOK() {
    // The settings go into the analysis object first, so that the Save below includes them.
    StoreSettings();
    app_.state().scriptsDir = SelectedDir;
    if (analysis_) {
        analysis_->Save("");
        app_.state().pendingCloses.QueueWindowClose(analysis_->Key(), 0);
    }
}

void ScriptPlayer::PressCancel() {
    // Closes without storing, so changes to the selection since the last store are dropped.
    if (analysis_)
        app_.state().pendingCloses.QueueWindowClose(analysis_->Key(), 0);
}

void ScriptPlayer::Stop() {
    // This only requests a break; Run clears running_ itself once PlayDocument has returned.
    if (running_)
        shell::RequestBreak();
}

// Returns true when the window is to stay for now. With no analysis there is nothing to save or to
// queue, and the answer is false.
bool ScriptPlayer::QueryUnload(int unloadMode) {
    if (!analysis_)
        return false;
    // The window stays while the script it plays runs: the close waits for
    // its end, which the stop brings soon.
    if (running_) {
        // A later close request overwrites an earlier one, so Run carries out the last mode asked
        // for.
        closeAfterRun_ = unloadMode;
        Stop();
        return true;
    }
    analysis_->SaveDialogState(unloadMode);
    return app_.state().pendingCloses.QueueWindowClose(analysis_->Key(), unloadMode) != 0;
}

} // namespace scripting
