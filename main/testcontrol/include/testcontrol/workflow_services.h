// What the test-control workflows (setup management and editors, the channel
// editors, post-run tasks, the run prompt and the upload) ask of the program
// beyond the model's host: the generic dialogs, workspace options, the main
// channel lists, plots and playback. The program implements it over its
// dialogs and collections; tests answer from queues.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace objects {
class ChannelsCollection;
class keloCollection;
} // namespace objects

namespace testcontrol {

class UploadModel;
class FCNodesCollection;

// One open or save dialog; the dialog writes InitDir and FilterIndex back.
struct FileDialogChoice {
    std::string DialogTitle;
    std::vector<std::string> Filters; // "Description|patterns"
    int32_t FilterIndex = 1;
    std::string InitDir, FileName;
    bool OverwritePrompt = false;
};

// Kinds of an input box row.
enum InputRowKind : int16_t { InputText = 3, InputCombo = 6, InputList = 8 };

struct InputBoxRow {
    int16_t kind = InputText;
    std::string label, value;
    std::vector<std::pair<std::string, std::string>> items; // key, shown text
};

struct InputBoxRequest {
    std::string Caption;
    std::vector<InputBoxRow> rows;
    // After OK: GetParam(i) of each row, in order.
    std::vector<std::string> params;
    std::string GetParam(std::size_t i) const {
        return i >= 1 && i <= params.size() ? params[i - 1] : "";
    }
};

// The ordered-choice dialog: candidates (text, qualifier) and the choices,
// which OK replaces with the user's.
struct OrderedChoiceRequest {
    std::string Caption, HelpTopic;
    int32_t MinimumChoices = 0, MaximumChoices = 0; // 0 or less: no upper bound
    std::vector<std::pair<std::string, std::string>> candidates;
    std::vector<std::string> choices;
};

// One entry of a popup menu; a caption "-" is a separator.
struct PopupItem {
    std::string key, caption;
    bool checked = false;
};

// Button values of a message box (style) and its answers.
enum MsgBoxAnswer : int16_t { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

class WorkflowServices {
  public:
    virtual ~WorkflowServices() = default;

    // Dialogs. Each returns false (or "") when the user cancelled.
    virtual std::string ShowOpenDialog(FileDialogChoice& request) = 0;
    virtual std::string ShowSaveDialog(FileDialogChoice& request) = 0;
    virtual bool InputBox(InputBoxRequest& request) = 0;
    virtual bool OrderedChoice(OrderedChoiceRequest& request) = 0;
    // The grid editor over a collection of Kelo objects, one row each and
    // the columns of member 1's "SheetOrder"; cells are written at once.
    virtual bool GridEdit(const std::shared_ptr<objects::keloCollection>& rows,
                          const std::string& caption, const std::string& helpTopic) = 0;
    virtual bool EditText(const std::string& caption, std::string& text) = 0;
    // A message box of one text; the answer (vbOK, vbYes ...).
    virtual int16_t MessageBox(const std::string& text, int16_t style,
                               const std::string& title) = 0;
    // A new text window showing text.
    virtual void ShowTextWindow(const std::string& text) = 0;
    // The modal "Data File Transfer Options" dialog over its model.
    virtual void UploadOptions(UploadModel& model) = 0;
    // The modeless "Start Test Run" prompt.
    virtual void ShowRunPrompt(FCNodesCollection& net) {}

    // Workspace options and folders.
    virtual bool ReplaceCurrentFiles() { return false; }
    virtual void AddRecentTCNFile(const std::string& path) {}
    virtual std::string RecentTCNFile() { return ""; }
    virtual std::string ScriptsDir() { return ""; }
    virtual std::string InstallDir() { return ""; }
    // "<AppDataDir>/OutputFiles/<stem>_NNNNN", the first counter no file uses.
    virtual std::string NextFreeOutputStem(const std::string& stem) = 0;

    // The main channel list and the post-run channels.
    virtual objects::ChannelsCollection& ChannelsList() = 0;
    virtual objects::ChannelsCollection& PostRunChannels() = 0;
    // Rebuilds the main list's window tab and shows the window.
    virtual void RefreshChannelList() {}

    // What a post-run task does with its channels.
    virtual void OverPlotChannels(objects::ChannelsCollection& channels) {}
    virtual void MultiPlotChannels(objects::ChannelsCollection& channels) {}
    virtual void XYPlotChannels(objects::ChannelsCollection& channels) {}
    virtual void TableChannels(objects::ChannelsCollection& channels) {}
    virtual bool PlayPostRunDocument(const std::string& file,
                                     objects::ChannelsCollection& channels) {
        return false;
    }
    // The windows the post-run tasks opened are seen whole once the live
    // monitors have come back to the front after the run.
    virtual void KeepPostRunWindowsInView() {}

    // The panel's one-shot launch timer: calls `fire` once, `ms` milliseconds
    // later, from the event loop; a new start replaces a pending one.
    virtual void StartLaunchTimer(int32_t ms, std::function<void()> fire) = 0;
    // Waits that long while processing window events.
    virtual void WaitWithEvents(int32_t ms) {}

    // What the test-control panel reads and drives. A workspace option
    // ("PromptBeforeStart", "MonitorsRemain", ...; empty counts as false).
    virtual bool WorkspaceOption(const std::string& name) { return false; }
    // Entries 0 to 4 of "RecentTCNFiles" ("" for an empty one).
    virtual std::vector<std::string> RecentTCNFiles() { return {}; }
    // An element of a property of the workspace's "TestControl" object
    // ("TCNPosition", "ColumnWidths1" ...), nothing when absent.
    virtual std::optional<float> TestControlValue(const std::string& property, int32_t index) {
        return std::nullopt;
    }
    virtual void SetTestControlValue(const std::string& property, int32_t index, float value) {}
    // The main window's menus and toolbars are enabled.
    virtual bool MainFrmEnabled() { return true; }
    // The main window's LED `index` (0..4) shown with that state.
    virtual void SetMainLed(int index, bool enabled, bool lit, uint32_t colour) {}
    // A popup menu at the cursor: the chosen key, "" when dismissed.
    virtual std::string ShowPopupMenu(const std::vector<PopupItem>& items) { return ""; }
    // The options dialog, modal, opened on the tab with that 1-based index.
    virtual void ShowOptions(int tab) {}
    virtual void ShowHelpTopic(const std::string& topic) {}
    // The main window's status box while debug messages are on.
    virtual void DebugStatus(const std::string& text) {}
};

} // namespace testcontrol
