// The fixture of the controls' tests: scripted UI services and a shell that
// counts progress, installed for each test.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "controls/control_host.h"
#include "objects/shell_services.h"
#include "services/ui_services.h"
#include "vbrt/error.h"

namespace controls_test {

// Records calls instead of showing anything, so a test can check the counts, the last task text
// and the messages afterwards.
class CountingShell : public objects::ShellServices {
  public:
    bool FileExists(const std::string&) override { return false; }
    void BeginProgress() override { ++begun; }
    bool UpdateProgress(const std::string& text, double, double, bool, bool) override {
        ++reports;
        lastTask = text;
        // With cancelAfter at 3, the first two reports return true and the third and later ones
        // false; 0 turns this off.
        if (cancelAfter > 0 && reports >= cancelAfter)
            return false;
        return true;
    }
    void EndProgress() override { ++ended; }
    void UpdateChannelList(int) override {}
    void FocusChannelList() override {}
    bool ShowHistogramCompression(objects::Channel&) override { return false; }
    void MessageBox(const std::string& text) override { messages.push_back(text); }

    int begun = 0, ended = 0, reports = 0, cancelAfter = 0;
    std::string lastTask;
    std::vector<std::string> messages;
};

// GoogleTest creates a new fixture object for each test, so the counters and messages start fresh.
class ControlsTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    shell::ScriptedUi ui;
    CountingShell shell;
    // Declared last and therefore destroyed first, while ui and shell still exist.
    controls::ControlHost host;
};

} // namespace controls_test
