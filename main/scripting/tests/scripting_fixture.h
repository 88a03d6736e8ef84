// A real session (kernel, Application, workspace) with the real script
// engine, and helpers that write the documents a shortcut plays.
#pragma once

#include <fstream>
#include <sstream>

#include "analysis/analysis.h"
#include "analysis/binders.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/plots_collection.h"
#include "script_host_fixture.h"
#include "scripting/playback.h"
#include "scripting/user_icons.h"

namespace scripting_test {

using namespace shell_test;

class ScriptingTest : public ScriptHostTest {
  protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        // Past start-up, as a shortcut is played: a workspace load replaces.
        if (session)
            session->state.initialStartup = false;
    }
    scripting::UserIconsCollection& icons() { return *session->app->UserIcons; }
    // A script that appends its name and its arguments to a log file.
    std::string loggingScript(const std::string& name) {
        const fs::path file = home / (name + ".bas");
        writeBytes(file, "Sub Main()\r\n"
                         "    Dim line As String, i As Integer\r\n"
                         "    line = \"" +
                             name +
                             "\"\r\n"
                             "    For i = 1 To Application.NumParams\r\n"
                             "        line = line & \"|\" & Application.GetParam(i)\r\n"
                             "    Next i\r\n"
                             "    Open \"" +
                             log().string() +
                             "\" For Append As #1\r\n"
                             "    Print #1, line\r\n"
                             "    Close #1\r\n"
                             "End Sub\r\n");
        return file.string();
    }
    fs::path log() { return home / "played.log"; }
    std::vector<std::string> played() {
        std::ifstream in(log());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    // The example recording in the main list, its first `n` channels selected.
    void selectExample(int n = 1) {
        auto& app = *session->app;
        if (app.ChannelsList->Count() == 0)
            app.ChannelsList->AddFile(exampleFile());
        app.SelectedChannels->Clear();
        for (int32_t i = 1; i <= n; ++i)
            app.SelectedChannels->Add(
                vb::Variant(vb::ObjectRef(app.ChannelsList->Item(vb::Variant(i)))));
    }
    // A rainflow analysis over the selected channels, saved as an .ANA file.
    std::string savedAnalysis(const std::string& name) {
        analysis::Analysis a;
        EXPECT_TRUE(a.Create("Rainflow"));
        analysis::ImportSelectedChannels(a.KeloObject());
        const std::string file = (home / name).string();
        a.KeloObject().Save(file);
        a.Delete();
        return file;
    }
    std::string lastMessage() { return ui.shown.empty() ? "" : ui.shown.back().text; }
};

} // namespace scripting_test
