// What document playback and the user shortcuts ask of the program: the
// script engine, the workspace, the channel selection, progress, boxes and
// popups, the colour dialog, the deferred close and the main menus. The shell
// implements it over Application; nothing here may block a quiet run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objects/channels_collection.h"

namespace analysis {
class AnalysisCollection;
}
namespace plots {
class PlotsCollection;
}

namespace scripting {

class UserIcon;

// One entry of a popup menu: a caption "-" is a separator, a caption that
// starts with "-" an entry of the submenu opened by the entry before it.
struct MenuChoice {
    std::string key, caption;
    bool checked = false;
};

class ScriptingServices {
  public:
    virtual ~ScriptingServices() = default;

    // Runs a Basic script file and returns when it has ended; false for a
    // file that does not exist.
    virtual bool runScript(const std::string& path) = 0;
    // The same, with every module the script brings in ('#Uses) held to
    // `moduleRule`: why a module may not be loaded, "" when it may.
    virtual bool runScriptHeldTo(const std::string& path,
                                 std::function<std::string(const std::string&)> moduleRule) = 0;
    // The script-argument list of Application (arguments 1 to 50).
    virtual void setScriptArguments(const std::vector<std::string>& arguments) = 0;
    virtual void loadWorkspace(const std::string& path) = 0;
    virtual bool saveWorkspace(const std::string& path) = 0;
    // Application.SelectedChannels, Plots and Analyses.
    virtual std::shared_ptr<objects::ChannelsCollection> selectedChannels() = 0;
    virtual plots::PlotsCollection& plots() = 0;
    virtual analysis::AnalysisCollection& analyses() = 0;
    virtual void openProgress() = 0;
    virtual void endProgress() = 0;
    // An OK box titled "Tazmero".
    virtual void messageBox(const std::string& text) = 0;
    // Shows a text in a new text window; false when the program has none.
    virtual bool showText(const std::string& caption, const std::string& text) = 0;

    // The main window's caption, menus and Shortcuts menu, after a change of
    // the user shortcuts.
    virtual void applyFeatureVisibility() = 0;
    // Queues a window key for the main window's deferred close.
    virtual void queueWindowClose(const std::string& key) = 0;
    // A popup at the mouse; the chosen key, "" when dismissed.
    virtual std::string showPopup(const std::vector<MenuChoice>& items) = 0;
    // The colour dialog from a Windows RGB value; nothing on cancel.
    virtual std::optional<int32_t> chooseColor(int32_t initial) = 0;
    // An open-file dialog; filters as "Description|*.ext" entries. "" on cancel.
    virtual std::string chooseOpenFile(const std::string& title,
                                       const std::vector<std::string>& filters,
                                       const std::string& initialPath) = 0;
    // Shows the "Edit Shortcut" form modally over the shortcut; true on OK.
    virtual bool editShortcut(UserIcon& icon) = 0;
    // modApplication.QuietMode: no windows are shown.
    virtual bool quiet() = 0;
    // A line for the status box, shown only while debug messages are on.
    virtual void debugStatus(const std::string& text) = 0;
};

ScriptingServices* services();
void setServices(ScriptingServices* services);
// The installed services, or an automation error when there are none.
ScriptingServices& requireServices();

} // namespace scripting
