// What the windows share of the running program: its state and dialogs, the
// channel lists and the selection, the workspace object and the global
// collections. The program's Application derives from it and fills it; a
// window takes this instead of the program, so no window imports the program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "objects/channels_collection.h"
#include "objects/kelo_object.h"
#include "services/local_ip.h"
#include "services/shell_state.h"
#include "services/ui_services.h"
#include "vbrt/variant.h"

namespace analysis {
class AnalysisCollection;
}
namespace plots {
class PlotsCollection;
class TextWinsCollection;
class TablesCollection;
} // namespace plots
namespace scripting {
class UserIconsCollection;
class UserFormsCollection;
} // namespace scripting
namespace testcontrol {
class FCNodesCollection;
}

namespace shell {

// What the program asks of the main window and the script engine.
class ApplicationHost {
  public:
    virtual ~ApplicationHost() = default;
    virtual void setWindowState(int state) = 0; // 0 normal, 1 minimised
    virtual void setMainVisible(bool visible) = 0;
    virtual void setMainFrmState(bool enabled) = 0;
    virtual int32_t mainWnd() = 0;
    virtual int32_t callbackWnd() = 0;
    virtual void showStatus(const std::string& text) = 0;
    virtual void closeProgram() = 0; // the normal close and shutdown
    virtual bool runScript(const std::string& file) = 0;
    // Runs a script as runScript does, with every module it brings in
    // ('#Uses) held to `moduleRule`: why a module may not be loaded, "" when
    // it may.
    virtual bool runScriptHeldTo(const std::string& file,
                                 std::function<std::string(const std::string&)> moduleRule) = 0;
    virtual std::string currentMacroFile() = 0;
    // True once the running script was told to stop (End, Ctrl+Break).
    virtual bool scriptStopRequested() { return false; }
    // The main window's caption, menus, toolbar buttons and Shortcuts menu
    // from the viewer-interface flag and the user shortcuts.
    virtual void applyFeatureVisibility() {}
    virtual void loadAllToolbars() {}
    // The web window (an MDI child) given an address.
    virtual void showWeb(const std::string& url) {}
    // The channel-list window shown or hidden.
    virtual bool chanListVisible() { return false; }
    virtual void setChanListVisible(bool visible) {}
};

class ApplicationModel : public vb::Object {
  public:
    ApplicationModel(ShellState& state, ApplicationHost& host);
    ~ApplicationModel() override;

    ShellState& state() { return state_; }
    ApplicationHost& host() { return host_; }

    // Tells the channel-list window that list `tab` (0 input, 1 output) changed.
    void UpdateChannelList(int tab);
    // A message with an OK button, titled as the program's own messages.
    void MessageBox(const std::string& text);
    // The text in the main window's status box, only while debug messages are on.
    void DebugStatus(const std::string& text);

    // The dialogs of the program (set by the session; none in bare tests).
    UiServices* ui = nullptr;
    std::shared_ptr<objects::keloObject> workspace; // given its object by the workspace load
    std::shared_ptr<objects::ChannelsCollection> ChannelsList, OutputChannelsList, SelectedChannels,
        PostRunChannels;
    // The host's local addresses; the workspace load rebuilds the list.
    LocalIPs localIPs;
    // The test network, with what it asks of the program.
    std::shared_ptr<testcontrol::FCNodesCollection> FCNodes;
    std::shared_ptr<analysis::AnalysisCollection> Analyses;
    std::shared_ptr<plots::PlotsCollection> Plots;
    // Application.TextWins, and the tables, which no member of Application exposes.
    std::shared_ptr<plots::TextWinsCollection> TextWins;
    std::shared_ptr<plots::TablesCollection> Tables;
    // The user shortcuts (no member of the automation model).
    std::shared_ptr<scripting::UserIconsCollection> UserIcons;
    // Application.UserForms: the scripts' own forms.
    std::shared_ptr<scripting::UserFormsCollection> UserForms;

  protected:
    ShellState& state_;
    ApplicationHost& host_;
};

} // namespace shell
