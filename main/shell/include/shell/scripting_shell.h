// The shell's side of document playback and the user shortcuts, over
// Application; and the user shortcuts as the main window's Shortcuts menu
// sees them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "scripting/scripting_services.h"
#include "scripting/user_icons.h"
#include "shell/feature_visibility.h"

namespace shell {

class Application;

class ScriptingShell : public scripting::ScriptingServices {
  public:
    explicit ScriptingShell(Application& app) : app_(app) {}
    bool runScript(const std::string& path) override;
    bool runScriptHeldTo(const std::string& path,
                         std::function<std::string(const std::string&)> moduleRule) override;
    void setScriptArguments(const std::vector<std::string>& arguments) override;
    void loadWorkspace(const std::string& path) override;
    bool saveWorkspace(const std::string& path) override;
    std::shared_ptr<objects::ChannelsCollection> selectedChannels() override;
    plots::PlotsCollection& plots() override;
    analysis::AnalysisCollection& analyses() override;
    void openProgress() override;
    void endProgress() override;
    void messageBox(const std::string& text) override;
    bool showText(const std::string& caption, const std::string& text) override;
    void applyFeatureVisibility() override;
    void queueWindowClose(const std::string& key) override;
    std::string showPopup(const std::vector<scripting::MenuChoice>& items) override;
    std::optional<int32_t> chooseColor(int32_t initial) override;
    std::string chooseOpenFile(const std::string& title, const std::vector<std::string>& filters,
                               const std::string& initialPath) override;
    bool editShortcut(scripting::UserIcon& icon) override;
    bool quiet() override;
    void debugStatus(const std::string& text) override;

    // Set by the session: the workspace load and save.
    std::function<void(const std::string&)> onLoadWorkspace;
    std::function<bool(const std::string&)> onSaveWorkspace;
    // Set by the program: the "Edit Shortcut" form, modal; true on OK.
    std::function<bool(scripting::UserIcon&)> onEditShortcut;
    // Where shown texts go instead of a new text window of Application.TextWins
    // (tests set it).
    std::function<bool(const std::string&, const std::string&)> onShowText;

  private:
    Application& app_;
};

// The open dialog "Load Tazmero Script" for a document a shortcut can play,
// in the scripts folder; "" when cancelled.
std::string ChooseDocumentFile(Application& app);
// The background menu's "New Shortcut...": a document chosen, a shortcut
// made for it, named after the file, its tile shown at the point (twips).
// Nothing when the dialog is cancelled.
std::shared_ptr<scripting::UserIcon> NewShortcutAt(Application& app, double left, double top);

// The Shortcuts menu's view of Application's user shortcuts.
class UserIconHotKeys : public HotKeyShortcuts {
  public:
    explicit UserIconHotKeys(std::function<scripting::UserIconsCollection*()> icons)
        : icons_(std::move(icons)) {}
    bool HotKeyUsed(int32_t code) override;
    int32_t IndexFromHotKey(int32_t code) override;
    std::string Description(int32_t index) override;
    void Run(int32_t code) override;

  private:
    std::function<scripting::UserIconsCollection*()> icons_;
};

} // namespace shell
