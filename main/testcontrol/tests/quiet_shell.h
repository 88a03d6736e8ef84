// The object layer's shell for the test-control workflow programs: no
// progress, no channel-list window; its messages go where the program says.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "objects/shell_services.h"

namespace workflow_test {

struct QuietShell : objects::ShellServices {
    explicit QuietShell(std::function<void(const std::string&)> onMessage)
        : onMessage_(std::move(onMessage)) {}
    bool FileExists(const std::string& path) override {
        return std::filesystem::is_regular_file(path);
    }
    void BeginProgress() override {}
    bool UpdateProgress(const std::string&, double, double, bool, bool) override { return true; }
    void EndProgress() override {}
    void UpdateChannelList(int) override {}
    void FocusChannelList() override {}
    bool ShowHistogramCompression(objects::Channel&) override { return false; }
    void MessageBox(const std::string& text) override { onMessage_(text); }

  private:
    std::function<void(const std::string&)> onMessage_;
};

} // namespace workflow_test
