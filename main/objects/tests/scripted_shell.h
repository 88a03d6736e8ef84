// The shell as tests answer it: every call is recorded, and the answers of
// the progress reports and the histogram dialog come from scripts the test
// fills. Plus the kernel fixture: one interpreter for the whole program, the
// test classes, a workspace object, and Quf files written through keloapi.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "keloapi.h"
#include "objects/channel.h"
#include "objects/object_context.h"

namespace objects_test {

class ScriptedShell : public objects::ShellServices {
  public:
    bool FileExists(const std::string& path) override {
        return std::filesystem::is_regular_file(path);
    }
    void BeginProgress() override { ++begun, ++depth; }
    bool UpdateProgress(const std::string& text, double done, double total, bool, bool) override {
        reports.push_back(text + " " + std::to_string(int(done)) + "/" +
                          std::to_string(int(total)));
        if (progressAnswers.empty())
            return true;
        bool answer = progressAnswers.front();
        progressAnswers.pop_front();
        return answer;
    }
    void EndProgress() override { ++ended, --depth; }
    void UpdateChannelList(int tab) override { listUpdates.push_back(tab); }
    void FocusChannelList() override { ++focusCalls; }
    bool ShowHistogramCompression(objects::Channel&) override {
        ++dialogsShown;
        if (dialogAnswers.empty())
            return false;
        bool ok = dialogAnswers.front();
        dialogAnswers.pop_front();
        return ok;
    }
    void MessageBox(const std::string& text) override { messages.push_back(text); }

    int begun = 0, ended = 0, depth = 0, focusCalls = 0, dialogsShown = 0;
    std::vector<std::string> reports, messages;
    std::vector<int> listUpdates;
    std::deque<bool> progressAnswers, dialogAnswers;
};

// The shell installed for the current test (reset before each test).
ScriptedShell& scriptedShell();

// Resets the shell, the workspace's options and CurrentChannel.
class ObjectsTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const { return (folder / name).string(); }
    KeloHandle root() const { return objects::context().root; }
    std::filesystem::path folder;
};

// The kernel's callback lines while it lives, as the main window takes them.
class CallbackLines {
  public:
    CallbackLines();
    ~CallbackLines();
    CallbackLines(const CallbackLines&) = delete;
    CallbackLines& operator=(const CallbackLines&) = delete;
    std::vector<std::string> lines;

  private:
    int32_t window_ = 0;
};

struct ChannelSpec {
    std::string name;
    std::string mode = "TIMHIS";
    int32_t dims = 2;
    std::vector<float> values; // the channel's points, dims-1 values each
};
// Writes the channels to a new Quf file through keloChannelCreate,
// keloChannelWriteHeader and keloChannelSetDataFloat.
void writeQuf(const std::string& file, const std::vector<ChannelSpec>& channels);

} // namespace objects_test
