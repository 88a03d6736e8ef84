// A session over a temporary HOME with the channel list window on it, and
// helpers that pick rows through the real list widget.
#pragma once

#include <QApplication>
#include <QTest>

#include <filesystem>
#include <memory>

#include "channels/chan_list_window.h"
#include "fakes.h"

namespace channels_test {

class ChanListTest : public shell_test::SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        start();
        if (HasFatalFailure())
            return;
        session->RestoreSession("tester");
        window = std::make_unique<channels::frmChanList>(*session->app, ui);
        window->resize(900, 500);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        window.reset();
        if (session)
            session->Shutdown();
    }
    // A copy of the example recording under another name: a second file.
    std::string copyOfExample(const std::string& name) {
        auto path = home / name;
        std::filesystem::copy_file(shell_test::exampleFile(), path);
        return path.string();
    }
    void click(int32_t position, Qt::KeyboardModifiers modifiers = {}) {
        auto& view = window->listView(window->CurrentTab);
        QPoint p = view.visualRect(view.list().index(position - 1, 1)).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, p);
    }
    std::vector<std::string> selectedPaths() {
        std::vector<std::string> out;
        for (auto& c : session->app->SelectedChannels->members())
            out.push_back(c->text("FilePath") + "#" + c->text("ChanNum"));
        return out;
    }
    std::unique_ptr<channels::frmChanList> window;
};

} // namespace channels_test
