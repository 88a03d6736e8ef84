// The Script Player's model: the document chosen from the recent list or
// from a folder, the channel mode, and the commands of its buttons (Run,
// Edit, OK, Cancel). Its settings live in the "Playback" analysis' Kelo
// object, which the workspace keeps as the type's defaults. The window
// (anPlayback) copies its controls in and out and shows what this asks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace analysis {
class Analysis;
}
namespace shell {
class ApplicationModel;
}

namespace scripting {

// What the player asks of its window.
class ScriptPlayerView {
  public:
    virtual ~ScriptPlayerView() = default;
    virtual void setPlayerVisible(bool visible) = 0;
    // A script plays with the player in view: Run reads Stop while it runs.
    virtual void showScriptRunning(bool running) = 0;
    // false disables every control, true restores them.
    virtual void suspendControls(bool restore) = 0;
    // A workspace played replaces every analysis, this window's too: the
    // window goes, and the workspace loads once the button's handler returned.
    virtual void unloadForWorkspace(const std::string& path) = 0;
};

// One document of the folder list.
struct PlayerFile {
    std::string name;     // the file name before its first dot
    std::string type;     // the last three characters, upper-cased
    std::string fileName; // the name on disk
};

// One line of the folder list: a folder above the shown one, the shown one,
// or a folder in it.
struct PlayerFolder {
    std::string label, path;
    int depth = 0;
};

class ScriptPlayer {
  public:
    ScriptPlayer(shell::ApplicationModel& app, ScriptPlayerView& view);

    static const std::vector<std::string>& Extensions(); // "bas", "ana", "plt", "chl", "wrk"
    // The drive list of a system without drives: the file-system root, the
    // home folder and the mounted volumes, each once.
    static std::vector<std::string> Drives();
    // The folder list shown for `path`: its ancestors from the root, the
    // folder itself, then its subfolders sorted by name (hidden ones left out).
    static std::vector<PlayerFolder> Folders(const std::string& path);
    // The text without a trailing separator ("/" stays "/").
    static std::string StripTrailingSeparator(std::string text);

    void Init(analysis::Analysis& analysis);
    void CloseForm();
    analysis::Analysis* analysis() const { return analysis_; }

    // Loading the window: the settings, and the folder to browse.
    void Load();
    void LoadSettings();
    void StoreSettings();
    void FillRecentScripts();
    void ChooseRecent(int index); // 0-based position in RecentNames

    // The folder browser.
    void ChooseFolder(const std::string& path);
    void FillFileList();
    void SortFiles(int column); // 0 name, 1 type
    void ChooseFile(int index); // 0-based position in Files
    // The script box's text as the user typed it: a path, or a name in the
    // shown folder, becomes the chosen document.
    void TypeScript(const std::string& text);

    // The buttons. While a script plays, Run is its Stop.
    void Run();
    bool Running() const { return running_; }
    void Stop();
    void Edit();
    void PressOK();
    void PressCancel();
    // The window's close box; true cancels the unload (the close is deferred).
    bool QueryUnload(int unloadMode);

    // The controls' values, copied in and out by the window.
    std::string CurrentScript;             // the script box's text
    std::vector<std::string> RecentNames;  // the script box's list
    std::vector<std::string> ChannelModes; // the channel mode choices
    int ChannelModeIndex = -1;             // their selection, -1 for none
    std::string ScriptTypeLabel;           // the ScriptType label
    std::string SelectedPath, SelectedDir, SelectedType;
    std::vector<PlayerFile> Files;
    int32_t FileCount = 0;
    bool Collapsed = true;

  private:
    std::string cannotRun() const;
    std::vector<std::string> recentScripts();
    void addRecentScript(const std::string& path);
    void playChannelList(const std::string& path);
    void playWorkspace(const std::string& path);

    shell::ApplicationModel& app_;
    ScriptPlayerView& view_;
    analysis::Analysis* analysis_ = nullptr;
    bool running_ = false;
    // The close box pressed while a script played: the script stops, and the
    // player closes once the run has returned (unload mode; -1 for none).
    int closeAfterRun_ = -1;
};

} // namespace scripting
