// WorkflowWindows with the program's other services answered plainly, for
// the programs that show only the workflows' own windows.
#pragma once

#include "objects/channels_collection.h"
#include "workflow_windows.h"

namespace workflow_test {

struct WindowsOnly : testcontrol::WorkflowWindows {
    using FileDialogChoice = testcontrol::FileDialogChoice;
    std::string ShowOpenDialog(FileDialogChoice&) override { return ""; }
    std::string ShowSaveDialog(FileDialogChoice&) override { return ""; }
    int16_t MessageBox(const std::string&, int16_t, const std::string&) override {
        return testcontrol::vbOK;
    }
    void ShowTextWindow(const std::string&) override {}
    std::string NextFreeOutputStem(const std::string& stem) override { return stem; }
    objects::ChannelsCollection& ChannelsList() override { return unused; }
    objects::ChannelsCollection& PostRunChannels() override { return unused; }
    void StartLaunchTimer(int32_t, std::function<void()>) override {}
    objects::ChannelsCollection unused;
};

} // namespace workflow_test
