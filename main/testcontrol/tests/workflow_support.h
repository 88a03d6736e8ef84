// The program's side of the test-control workflows as tests answer it: each
// dialog takes the next queued answer (an empty queue cancels) and is
// recorded; the channel lists are real lists of the running kernel. Plus the
// kernel started once for the whole test program and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "keloapi.h"
#include "objects/channels_collection.h"
#include "objects/kelo_collection.h"
#include "objects/object_context.h"
#include "testcontrol/fc_nodes.h"
#include "testcontrol/panel.h"
#include "testcontrol/run_prompt.h"
#include "testcontrol/workflow_services.h"

namespace workflow_test {

using namespace testcontrol;

// QueuedWorkflows::MessageBox fills this by position. The text and the title are both strings, so
// swapping them here would still compile and mix up the records.
struct ShownMessage {
    std::string text;
    int16_t style;
    std::string title;
};

// A test fills the answer queues and settings first, runs the code, then reads the recording
// vectors. An answer is used once, front first. Requests are copied before an answer is written
// into them, so the records show what the caller asked for and not what it got back.
class QueuedWorkflows : public WorkflowServices {
  public:
    QueuedWorkflows() {
        list.setName("ChannelsList");
        list.Init();
        postRun.setName("PostRunChannels");
        postRun.Init();
    }
    // Both lists are emptied before either is deleted, so neither Delete runs while the other list
    // still holds channels.
    ~QueuedWorkflows() override {
        list.Clear();
        postRun.Clear();
        list.Delete();
        postRun.Delete();
    }
    std::string ShowOpenDialog(FileDialogChoice& request) override {
        return answerFile(request, openAnswers);
    }
    std::string ShowSaveDialog(FileDialogChoice& request) override {
        return answerFile(request, saveAnswers);
    }
    // Cancels on an empty queue or on a queued nullopt, and leaves request.params alone both
    // times. With {nullopt, {"7"}} queued, the first call returns false and the second returns
    // true with params {"7"}.
    bool InputBox(InputBoxRequest& request) override {
        inputs.push_back(request);
        if (inputAnswers.empty())
            return false;
        auto answer = inputAnswers.front();
        inputAnswers.pop_front();
        if (!answer)
            return false;
        request.params = *answer;
        return true;
    }
    // Cancels by the same two ways as InputBox. The answer replaces request.choices whole and is
    // not compared with what the request offered, so a test must queue sensible names itself.
    bool OrderedChoice(OrderedChoiceRequest& request) override {
        ordered.push_back(request);
        if (orderedAnswers.empty())
            return false;
        auto answer = orderedAnswers.front();
        orderedAnswers.pop_front();
        if (!answer)
            return false;
        request.choices = *answer;
        return true;
    }
    // The answer here is a function: it edits the rows in place, as the user would in the grid,
    // and its result says whether the grid was accepted. The rows are only dereferenced when an
    // answer is queued.
    bool GridEdit(const std::shared_ptr<objects::keloCollection>& rows, const std::string& caption,
                  const std::string&) override {
        gridCaptions.push_back(caption);
        if (gridAnswers.empty())
            return false;
        // Moved out and popped before it runs, so an answer that leads to another grid gets the
        // next entry and not itself again.
        auto answer = std::move(gridAnswers.front());
        gridAnswers.pop_front();
        return answer(*rows);
    }
    // Records the caption with the text as it was before the edit, such as "Notes:old", and only
    // then overwrites the text. The one way to cancel is an empty queue, as there is no nullopt
    // here.
    bool EditText(const std::string& caption, std::string& text) override {
        textEdits.push_back(caption + ":" + text);
        if (textAnswers.empty())
            return false;
        text = textAnswers.front();
        textAnswers.pop_front();
        return true;
    }
    // With nothing queued, a plain box (style 0) returns vbOK and any other style returns vbNo, so
    // a question the test did not foresee is declined. A queued answer is returned whatever the
    // style.
    int16_t MessageBox(const std::string& text, int16_t style, const std::string& title) override {
        messages.push_back({text, style, title});
        if (messageAnswers.empty())
            return style == 0 ? vbOK : vbNo;
        int16_t answer = messageAnswers.front();
        messageAnswers.pop_front();
        return answer;
    }
    void ShowTextWindow(const std::string& text) override { textWindows.push_back(text); }
    // Counted even when no callback is set; the model then goes back as it came in.
    void UploadOptions(UploadModel& model) override {
        ++uploadDialogs;
        if (upload)
            upload(model);
    }
    bool ReplaceCurrentFiles() override { return replaceCurrentFiles; }
    // The newest path goes to the front, where RecentTCNFile reads it. A path added twice is kept
    // twice.
    void AddRecentTCNFile(const std::string& path) override { recent.insert(recent.begin(), path); }
    std::string RecentTCNFile() override { return recent.empty() ? "" : recent.front(); }
    std::string ScriptsDir() override { return "/scripts"; }
    // Tries stem_00000, stem_00001 and so on until no file in outputDir begins with the candidate.
    // With run_00000.quf present, the stem "run" gives outputDir/run_00001. The result has no
    // extension, and outputDir must be set beforehand.
    std::string NextFreeOutputStem(const std::string& stem) override {
        namespace fs = std::filesystem;
        // The folder has to exist before the loop, because directory_iterator throws on a missing
        // one.
        fs::create_directories(outputDir);
        for (int n = 0;; ++n) {
            char counter[16];
            std::snprintf(counter, sizeof counter, "%05d", n);
            std::string candidate = stem + "_" + counter;
            bool used = false;
            // Comparing the beginning of the name makes a number count as taken whatever extension
            // its file has.
            for (const auto& e : fs::directory_iterator(outputDir))
                used = used || e.path().filename().string().rfind(candidate, 0) == 0;
            if (!used)
                return (fs::path(outputDir) / candidate).string();
        }
    }
    objects::ChannelsCollection& ChannelsList() override { return list; }
    objects::ChannelsCollection& PostRunChannels() override { return postRun; }
    void RefreshChannelList() override { ++listRefreshes; }
    void OverPlotChannels(objects::ChannelsCollection& c) override { record("OverPlot", c); }
    void MultiPlotChannels(objects::ChannelsCollection& c) override { record("MultiPlot", c); }
    void XYPlotChannels(objects::ChannelsCollection& c) override { record("XYPlot", c); }
    void TableChannels(objects::ChannelsCollection& c) override { record("Table", c); }
    // Recorded whether or not the file exists; the result only tells if it does.
    bool PlayPostRunDocument(const std::string& file, objects::ChannelsCollection& c) override {
        record("Script " + file, c);
        return std::filesystem::exists(file);
    }
    // No clock runs: the callback waits until the test calls fireTimer. A second start replaces
    // the callback and the time of the first.
    void StartLaunchTimer(int32_t ms, std::function<void()> fire) override {
        timerMs = ms;
        pendingTimer = std::move(fire);
    }
    bool WorkspaceOption(const std::string& name) override {
        auto found = options.find(name);
        return found != options.end() && found->second;
    }
    std::vector<std::string> RecentTCNFiles() override { return recentEntries; }
    // A value never set comes back as nullopt, which the caller can tell from a stored 0.
    std::optional<float> TestControlValue(const std::string& property, int32_t index) override {
        auto found = testControl.find({property, index});
        if (found == testControl.end())
            return std::nullopt;
        return found->second;
    }
    void SetTestControlValue(const std::string& property, int32_t index, float value) override {
        testControl[{property, index}] = value;
    }
    bool MainFrmEnabled() override { return mainFrmEnabled; }
    // The index must be 0 to 4, since the array has five entries and operator[] does not check.
    void SetMainLed(int index, bool enabled, bool lit, uint32_t colour) override {
        mainLeds[std::size_t(index)] = {true, enabled, lit, colour};
    }
    // An empty queue returns an empty key, which stands for a menu closed without a choice.
    std::string ShowPopupMenu(const std::vector<PopupItem>& items) override {
        menus.push_back(items);
        if (menuAnswers.empty())
            return "";
        std::string key = menuAnswers.front();
        menuAnswers.pop_front();
        return key;
    }
    void ShowOptions(int tab) override { optionTabs.push_back(tab); }
    void ShowHelpTopic(const std::string& topic) override { helpTopics.push_back(topic); }
    // The launch timer's tick.
    void fireTimer() {
        // The callback is taken out before it runs, so one that starts the timer again leaves its
        // new callback pending. The explicit nullptr is needed because a moved-from std::function
        // has an unspecified state; a second fireTimer without a new start then does nothing.
        auto fire = std::move(pendingTimer);
        pendingTimer = nullptr;
        if (fire)
            fire();
    }

    // Every dialog's requests, and the answers queued for them.
    std::deque<std::string> openAnswers, saveAnswers;
    std::vector<FileDialogChoice> fileRequests;
    // A nullopt entry is a press of Cancel; an empty vector is an accepted dialog with no values.
    std::deque<std::optional<std::vector<std::string>>> inputAnswers, orderedAnswers;
    std::vector<InputBoxRequest> inputs;
    std::vector<OrderedChoiceRequest> ordered;
    // Each function gets the live rows and returns true to accept the grid, false to cancel it.
    std::deque<std::function<bool(objects::keloCollection&)>> gridAnswers;
    std::vector<std::string> gridCaptions, textEdits, textWindows, actions, recent;
    std::deque<std::string> textAnswers;
    std::deque<int16_t> messageAnswers;
    std::vector<ShownMessage> messages;
    // Not a queue: the same callback runs for every upload dialog until the test changes it.
    std::function<void(UploadModel&)> upload;
    int uploadDialogs = 0, listRefreshes = 0;
    bool replaceCurrentFiles = false;
    std::string outputDir;
    int32_t timerMs = 0;
    std::function<void()> pendingTimer;
    // The panel's settings and what it showed.
    std::map<std::string, bool> options;
    std::vector<std::string> recentEntries;
    // Keyed by property name and index together, so one property can hold a value for each index.
    std::map<std::pair<std::string, int32_t>, float> testControl;
    bool mainFrmEnabled = true;
    std::array<LedState, 5> mainLeds;
    std::vector<std::vector<PopupItem>> menus;
    std::deque<std::string> menuAnswers;
    std::vector<int> optionTabs;
    std::vector<std::string> helpTopics;
    objects::ChannelsCollection list, postRun;

  private:
    // Serves both file dialogs. Their requests go into one vector, so the order between opens and
    // saves can be checked, while the answers come from separate queues.
    std::string answerFile(FileDialogChoice& request, std::deque<std::string>& answers) {
        fileRequests.push_back(request);
        if (answers.empty())
            return "";
        std::string path = answers.front();
        answers.pop_front();
        return path;
    }
    // Writes one line per action, such as "OverPlot: Strain_A Accel_X". An empty collection leaves
    // just "OverPlot:".
    void record(const std::string& what, objects::ChannelsCollection& c) {
        std::string text = what + ":";
        for (const auto& channel : c.members())
            text += " " + channel->text("ChanName");
        actions.push_back(text);
    }
};

// The channel names of a collection, in order.
inline std::vector<std::string> ChannelNames(const objects::ChannelsCollection& c) {
    std::vector<std::string> names;
    for (const auto& channel : c.members())
        names.push_back(channel->text("ChanName"));
    return names;
}

// The counterpart of ChannelNames for test-control channels, which hold the name as a member and
// not as a text property.
inline std::vector<std::string> FCChanNames(const FCChansCollection& c) {
    std::vector<std::string> names;
    for (const auto& chan : c.items())
        names.push_back(chan->ChanName);
    return names;
}

// Binary mode keeps line ends exactly as given. The stream is a temporary that closes at the end
// of the statement, so the file is complete when this returns.
inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A Quf file of sequential channels with those names, through keloapi.
void WriteQuf(const std::string& file, const std::vector<std::string>& names);

// A fresh folder per test, removed afterwards.
class WorkflowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const { return (folder / name).string(); }
    std::filesystem::path folder;
};

} // namespace workflow_test

namespace workflow_test {

// The model's host: messages recorded, the data folder a test's own.
struct RecordingHost : TestControlHost {
    // Shares the vector with WarningBox, so a test sees both kinds of box in the order they came;
    // the warnings counter tells how many were warnings.
    void MessageBox(const std::string& text) override { messages.push_back(text); }
    // Recorded with the messages; `whileWarningUp` stands for the time the
    // user leaves the box up.
    void WarningBox(const std::string& text) override {
        messages.push_back(text);
        ++warnings;
        // Runs after the warning is recorded and counted, so the callback already finds it in
        // messages. It stays set and runs again on the next warning.
        if (whileWarningUp)
            whileWarningUp(text);
    }
    std::string AppDataDir() override { return appData; }
    bool MultipleSetups() override { return multiple; }
    bool DebugMessages() override { return debug; }
    void EndProgress() override { ++progressEnds; }
    // Keeps the latest text only; earlier ones are overwritten.
    void ShowStatusBox(const std::string& text) override { statusBox = text; }
    std::string statusBox;
    std::vector<std::string> messages;
    int warnings = 0;
    std::function<void(const std::string&)> whileWarningUp;
    std::string appData;
    bool multiple = false, debug = false;
    int progressEnds = 0;
};

} // namespace workflow_test
