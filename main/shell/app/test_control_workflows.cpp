/*
 * Answers the test-control code's requests by passing them to the UI services, the session's
 * objects, the plot commands and script playback. Settings and recent files are read from and
 * written to the workspace by property name, with a harmless default when there is no workspace.
 * Plot, table and playback steps all run through one wrapper that remembers the windows they open,
 * so that these can be moved clear of the monitors at once and again later. Main window actions go
 * through callbacks that do nothing until they are set.
 */
#include "test_control_workflows.h"

#include <algorithm>

#include "monitorwindows/monitor_room.h"
#include "objects/kelo_api.h"
#include "plots/plot_commands.h"
#include "scripting/playback.h"
#include "services/utilities.h"
#include "shell/toolbar_layout.h"
#include "vbrt/conversions.h"

namespace shell {

namespace {

// Gives 0 when there is no app or no workspace yet; callers take 0 to mean that there is nothing
// to read or write.
KeloHandle workspaceHandle(Session& session) {
    return session.app && session.app->workspace ? session.app->workspace->Handle() : 0;
}

// The result has five entries whatever is stored, with an empty string for a slot that has no
// value, so callers may use front() without checking.
std::vector<std::string> recentSetups(KeloHandle w) {
    std::vector<std::string> entries;
    for (int32_t i = 0; i < 5; ++i)
        entries.push_back(objects::modKELOapi::GetPropString(w, "RecentTCNFiles", "", i, ""));
    return entries;
}

} // namespace

ProgramWorkflows::ProgramWorkflows(Session& session, UiServices& ui) : session_(session), ui_(ui) {
    launchTimer_.setSingleShot(true);
    QObject::connect(&launchTimer_, &QTimer::timeout, [this] {
        // The action is moved out before it runs, so that it can call StartLaunchTimer itself
        // without its new action being cleared afterwards.
        auto fire = std::move(launch_);
        launch_ = nullptr;
        if (fire)
            fire();
    });
}

namespace {

// A test-control file question asked in the program's box (`ask` is the
// Open or the Save one): all it proposes goes in, the type entry and folder
// chosen come back.
template <typename Ask>
std::string askForFile(testcontrol::FileDialogChoice& request, bool overwritePrompt, Ask ask) {
    FileDialogRequest box;
    box.DialogTitle = request.DialogTitle;
    box.Filters = request.Filters;
    box.FilterIndex = request.FilterIndex;
    box.InitDir = request.InitDir;
    box.FileName = request.FileName;
    box.OverwritePrompt = overwritePrompt;
    std::string path = ask(box);
    // With an empty path the request keeps the folder and type entry it came with.
    if (!path.empty()) {
        request.InitDir = box.InitDir;
        request.FilterIndex = box.FilterIndex;
    }
    return path;
}

} // namespace

std::string ProgramWorkflows::ShowOpenDialog(testcontrol::FileDialogChoice& request) {
    return askForFile(request, false,
                      [this](FileDialogRequest& box) { return ui_.ShowOpenDialog(box); });
}

std::string ProgramWorkflows::ShowSaveDialog(testcontrol::FileDialogChoice& request) {
    return askForFile(request, request.OverwritePrompt,
                      [this](FileDialogRequest& box) { return ui_.ShowSaveDialog(box); });
}

int16_t ProgramWorkflows::MessageBox(const std::string& text, int16_t style,
                                     const std::string& title) {
    Buttons buttons = Buttons::Ok;
    // The low three bits of the style choose the buttons and the higher bits are ignored: 36 is 32
    // + 4, and 36 & 7 gives 4, so Yes and No are shown. Values without a case here, such as 2 or
    // 5, get OK alone.
    switch (style & 7) {
    case 1:
        buttons = Buttons::OkCancel;
        break;
    case 3:
        buttons = Buttons::YesNoCancel;
        break;
    case 4:
        buttons = Buttons::YesNo;
        break;
    default:
        break;
    }
    switch (ui_.MessageBox(text, buttons, title)) {
    case Answer::Yes:
        return testcontrol::vbYes;
    case Answer::No:
        return testcontrol::vbNo;
    case Answer::Cancel:
        return testcontrol::vbCancel;
    default:
        return testcontrol::vbOK;
    }
}

void ProgramWorkflows::ShowTextWindow(const std::string& text) {
    auto window = session_.app->TextWins->Add();
    window->Show();
    window->ShowText(text);
}

bool ProgramWorkflows::ReplaceCurrentFiles() {
    KeloHandle w = workspaceHandle(session_);
    return w &&
           vb::CBool(objects::modKELOapi::GetPropBool(w, "ReplaceCurrentFiles", "", -1, false));
}

void ProgramWorkflows::AddRecentTCNFile(const std::string& path) {
    KeloHandle w = workspaceHandle(session_);
    if (!w)
        return;
    std::vector<std::string> entries = AddRecentEntry(recentSetups(w), path);
    // Writes no more than the five slots that recentSetups reads back. If the list is shorter, the
    // remaining slots keep what they had.
    for (std::size_t i = 0; i < entries.size() && i < 5; ++i)
        objects::modKELOapi::SetPropString(w, "RecentTCNFiles", "", int32_t(i), entries[i]);
}

std::string ProgramWorkflows::RecentTCNFile() {
    KeloHandle w = workspaceHandle(session_);
    return w ? recentSetups(w).front() : "";
}

std::string ProgramWorkflows::NextFreeOutputStem(const std::string& stem) {
    return session_.app->NextAvailableOutputStem(stem);
}

void ProgramWorkflows::RefreshChannelList() {
    session_.UpdateChannelList(0);
    session_.app->setChanListVisible(true);
}

// Finds the windows a step opened by comparing the visible ones before and after it. A hidden
// window that the step shows counts as opened too: with A visible and B hidden, a step that shows
// B and adds C records B and C. Without a work area the step still runs, but nothing is recorded.
void ProgramWorkflows::openingWindows(const std::function<void()>& step) {
    std::vector<QMdiSubWindow*> before;
    if (workArea)
        for (QMdiSubWindow* w : workArea->subWindowList())
            if (w->isVisible())
                before.push_back(w);
    step();
    if (!workArea)
        return;
    for (QMdiSubWindow* w : workArea->subWindowList())
        if (w->isVisible() && std::find(before.begin(), before.end(), w) == before.end()) {
            monitors::KeepClearOfMonitors(*w);
            // Held as a QPointer, which turns null when the window is destroyed, so
            // KeepPostRunWindowsInView can skip windows closed in the meantime.
            postRunWindows_.emplace_back(w);
        }
}

void ProgramWorkflows::KeepPostRunWindowsInView() {
    // The monitors came to the front as the preview went on; a window with
    // no room beside them comes in front of them again.
    for (const QPointer<QMdiSubWindow>& w : postRunWindows_)
        if (w)
            monitors::KeepClearOfMonitors(*w);
    // Emptied so that the next call handles only windows opened after this one.
    postRunWindows_.clear();
}

void ProgramWorkflows::OverPlotChannels(objects::ChannelsCollection& channels) {
    openingWindows([&] { plots::OverPlotChannels(channels); });
}

void ProgramWorkflows::MultiPlotChannels(objects::ChannelsCollection& channels) {
    openingWindows([&] { plots::MultiPlotChannels(channels); });
}

void ProgramWorkflows::XYPlotChannels(objects::ChannelsCollection& channels) {
    openingWindows([&] { plots::XYPlotChannels(channels, 2); });
}

void ProgramWorkflows::TableChannels(objects::ChannelsCollection& channels) {
    openingWindows([&] { plots::TableChannels(channels); });
}

bool ProgramWorkflows::PlayPostRunDocument(const std::string& file,
                                           objects::ChannelsCollection& channels) {
    bool played = false;
    // The step runs before openingWindows returns, so the captured reference is valid and the
    // result is set by the time it is returned.
    openingWindows([&] { played = scripting::modPlayback::PlayPostRunDocument(file, channels); });
    return played;
}

void ProgramWorkflows::StartLaunchTimer(int32_t ms, std::function<void()> fire) {
    // One action is held at a time: a call made while the timer is running replaces the waiting
    // action and starts the wait afresh.
    launch_ = std::move(fire);
    launchTimer_.start(ms);
}

void ProgramWorkflows::WaitWithEvents(int32_t ms) {
    // The namespace is needed: the bare name would find this method and call it without end.
    shell::WaitWithEvents(ms);
}

bool ProgramWorkflows::WorkspaceOption(const std::string& name) {
    if (!session_.app || !session_.app->workspace)
        return false;
    try {
        // An empty value counts as False.
        return vb::CBool(session_.app->workspace->value(name));
    } catch (const std::exception&) {
        // A value that cannot be read or converted counts as an option that is off.
        return false;
    }
}

std::vector<std::string> ProgramWorkflows::RecentTCNFiles() {
    KeloHandle w = workspaceHandle(session_);
    return w ? recentSetups(w) : std::vector<std::string>{};
}

namespace {

KeloHandle testControlHandle(Session& session) {
    KeloHandle w = workspaceHandle(session);
    return w ? objects::modKELOapi::GetPropObject(w, "TestControl", "", -1, 0) : 0;
}

} // namespace

std::optional<float> ProgramWorkflows::TestControlValue(const std::string& property,
                                                        int32_t index) {
    KeloHandle t = testControlHandle(session_);
    // An index at or past the property's size gives no value rather than the default 0: with a
    // size of 4, index 3 is read and index 4 returns nullopt.
    if (!t || index >= objects::modKELOapi::GetPropSize(t, property, "", -1))
        return std::nullopt;
    return float(vb::CDbl(objects::modKELOapi::GetPropDouble(t, property, "", index, 0)));
}

void ProgramWorkflows::SetTestControlValue(const std::string& property, int32_t index,
                                           float value) {
    // Without a workspace or its TestControl object the value is dropped silently.
    if (KeloHandle t = testControlHandle(session_))
        objects::modKELOapi::SetPropDouble(t, property, "", index, vb::Variant(double(value)));
}

bool ProgramWorkflows::MainFrmEnabled() {
    // The main form counts as enabled while there is no app to ask.
    return !session_.app || session_.app->MainFrmEnabled();
}

void ProgramWorkflows::SetMainLed(int index, bool enabled, bool lit, uint32_t colour) {
    if (setMainLed)
        setMainLed(index, enabled, lit, colour);
}

std::string ProgramWorkflows::ShowPopupMenu(const std::vector<testcontrol::PopupItem>& items) {
    std::vector<PopupItem> menu;
    for (const auto& item : items)
        menu.push_back({item.key, item.caption, item.checked});
    return ui_.ShowPopupMenu(menu);
}

void ProgramWorkflows::ShowOptions(int tab) {
    if (showOptions)
        showOptions(tab);
}

void ProgramWorkflows::ShowHelpTopic(const std::string& topic) {
    if (showHelpTopic)
        showHelpTopic(topic);
}

} // namespace shell
