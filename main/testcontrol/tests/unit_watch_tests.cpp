// A unit that stops answering in the middle of a run, against the unit
// simulator: held (its connections open, nothing arriving) or its link cut
// (what is sent to it lost). The panel tells it in words within the driver's
// bound, a stop the unit never confirmed is not shown as done, and the run
// goes on as the unit reports once it answers again.
#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <optional>

#include "displays/led_switch.h"
#include "panel_window.h"
#include "testcontrol/fc_node.h"
#include "unit_fixture.h"

using namespace workflow_test;

namespace {

class RunWithAUnitThatFallsSilent : public WorkflowsWithUnit {
  protected:
    RunWithAUnitThatFallsSilent() { withPanel = true; }
    void TearDown() override {
        sim.CutLink(false);
        sim.Resume();
        model.reset();
        WorkflowsWithUnit::TearDown();
    }

    // The panel's model, listened to, with run 1 recording.
    ::testing::AssertionResult panelRecordingRunOne() {
        model = std::make_unique<TCNPanel>(net, ui);
        model->Load();
        listen(*model);
        return recordRunOne(*model);
    }

    // The unit's own setup with a post-run transfer, the test initialised
    // and run 1 started with F7, as the panel does them.
    ::testing::AssertionResult recordRunOne(TCNPanel& panel) {
        ui.inputAnswers = {std::vector<std::string>{"127.0.0.1"}};
        panel.TestControlFunctions("OpenFromIP");
        if (net.Count() != 1 || !lastDriver)
            return ::testing::AssertionFailure() << "the unit's setup did not load";
        panel.CurrentTab = 5;
        ui.inputAnswers = {std::vector<std::string>{"Transfer"}};
        panel.AddButtonClick();
        lastDriver->TestInit();
        panel.ToolbarButtonClick("Initialize");
        panel.LedButtonCommand(2);
        if (!pumpUntil([&] { return net.CurrentStatus() == 3; }, 15000))
            return ::testing::AssertionFailure() << "the unit did not record: " << panel.StatusText;
        // Its status stream runs: status lines come in.
        const std::size_t before = said.size();
        if (!pumpUntil([&] { return said.size() > before + 2; }, 10000))
            return ::testing::AssertionFailure() << "no status lines came";
        return ::testing::AssertionSuccess();
    }

    // What the panel's status line said at each node event, and when.
    void listen(TCNPanel& panel) {
        net.Module.PanelShown = true; // as the program shows it: the status line follows
        clock.start();
        net.NodeDataAvailable.push_back([this, &panel](int16_t, int32_t) {
            said.push_back({clock.elapsed(), panel.StatusText});
        });
    }
    // When the status line first said `words` at or after `since` (ms).
    std::optional<qint64> whenSaid(const std::string& words, qint64 since) const {
        for (const auto& [at, text] : said)
            if (at >= since && text.find(words) != std::string::npos)
                return at;
        return std::nullopt;
    }
    std::string saidText() const {
        std::string all;
        for (const auto& [at, text] : said)
            all += std::to_string(at) + " ms: " + text + "\n";
        return all;
    }
    int messagesWith(const std::string& words) const {
        int n = 0;
        for (const std::string& m : host.messages)
            n += m.find(words) != std::string::npos ? 1 : 0;
        return n;
    }

    QElapsedTimer clock;
    std::vector<std::pair<qint64, std::string>> said;
    std::unique_ptr<TCNPanel> model;
};

// The unit held during a run with its monitors on: the panel says so within
// five status lines, tells the loss in a warning once the unit does not
// answer its own status request either, and scripts read it Offline; once
// the unit is back the run shows again and the monitors go on, without a
// command.
TEST_F(RunWithAUnitThatFallsSilent, IsToldWithinTheBoundAndResumesWhenItAnswers) {
    ASSERT_TRUE(panelRecordingRunOne());
    TCNPanel& panel = *model;
    panel.LedButtonCommand(3); // F8
    ASSERT_TRUE(net.Streaming()) << panel.StatusText;
    const int32_t bound = lastDriver->SilenceBoundMs(2);
    EXPECT_EQ(bound, 5000) << "five status lines of one a second";
    const int32_t timeout = TimeoutSetting();

    sim.Pause();
    const qint64 silentFrom = clock.elapsed();
    ASSERT_TRUE(pumpUntil([&] { return messagesWith("was lost") > 0; }, bound + timeout + 5000))
        << "nothing told; the panel said:\n"
        << saidText();
    const qint64 toldAt = clock.elapsed();
    // Words on the status line as soon as the bound passed (the watch looks
    // twice a second), the loss once the unit's status request timed out.
    const auto first = whenSaid("127.0.0.1: nothing received for 5 s", silentFrom);
    ASSERT_TRUE(first.has_value()) << saidText();
    EXPECT_LE(*first - silentFrom, bound + 1500) << saidText();
    EXPECT_LE(toldAt - silentFrom, bound + timeout + 2500);
    EXPECT_EQ(messagesWith("was lost while it recorded run 1"), 1)
        << ::testing::PrintToString(host.messages);
    EXPECT_EQ(host.warnings, 1) << "the loss is told as a warning";
    EXPECT_EQ(panel.StatusText, "Offline - 127.0.0.1: no answer");
    EXPECT_EQ(host.statusBox, "Test Status : Offline - 127.0.0.1: no answer");
    EXPECT_EQ(panel.Lists[1].cells.at(0).at(3), "Offline (no answer)");
    EXPECT_FALSE(net.Streaming());
    // What a script reads of the node: the status it asks for finds no
    // answer, an empty text and Offline, the node's short status kept.
    FCNode& node = *net.Item(1);
    EXPECT_EQ(node.TestStatus(), "");
    EXPECT_EQ(node.CurrentStatus(), -1);
    EXPECT_EQ(node.ShortStatus, "Recording, Run = 1");

    // Back: asked every few seconds, it shows its run again, its status
    // stream goes on, the monitors stream again, and nothing more is told.
    sim.Resume();
    ASSERT_TRUE(pumpUntil([&] { return net.CurrentStatus() == 3; }, timeout + 5000)) << saidText();
    EXPECT_EQ(panel.StatusText, "Recording, Run = 1");
    EXPECT_TRUE(panel.Leds[2].lit);
    EXPECT_EQ(panel.Lists[1].cells.at(0).at(3), "Recording");
    EXPECT_TRUE(net.Streaming()) << "the monitors wait for F8";
    EXPECT_TRUE(panel.Leds[3].lit);
    const int64_t records = lastDriver->RecordsDecoded();
    EXPECT_TRUE(pumpUntil([&] { return lastDriver->RecordsDecoded() > records; }, 5000))
        << "no live values came";
    const std::size_t lines = said.size();
    EXPECT_TRUE(pumpUntil([&] { return said.size() > lines + 2; }, 5000)) << "no status lines";
    EXPECT_EQ(host.messages.size(), 1u) << ::testing::PrintToString(host.messages);
    EXPECT_EQ(node.TestStatus(), "Recording, Run = 1");
    EXPECT_EQ(node.CurrentStatus(), 3);
}

// A pause shorter than the check: the words come and go, nothing is told as
// lost, and the status stream goes on.
TEST_F(RunWithAUnitThatFallsSilent, APauseThatEndsBeforeTheCheckIsNotALoss) {
    ASSERT_TRUE(panelRecordingRunOne());
    TCNPanel& panel = *model;
    const int32_t bound = lastDriver->SilenceBoundMs(2);

    sim.Pause();
    const qint64 silentFrom = clock.elapsed();
    ASSERT_TRUE(pumpUntil([&] { return whenSaid("nothing received", silentFrom).has_value(); },
                          bound + 2000))
        << saidText();
    EXPECT_TRUE(panel.Leds[2].lit) << "a silence is not a stop";
    sim.Resume();
    ASSERT_TRUE(pumpUntil([&] { return panel.StatusText == "Recording, Run = 1"; }, 5000))
        << saidText();
    const std::size_t lines = said.size();
    EXPECT_TRUE(pumpUntil([&] { return said.size() > lines + 2; }, 5000)) << "no status lines";
    EXPECT_EQ(panel.StatusText, "Recording, Run = 1");
    EXPECT_EQ(host.messages, std::vector<std::string>{});
}

// F7 while the unit's link is cut: the stop is lost on the way. The panel
// (offscreen, through its own LED) says the stop is not confirmed and does
// not process the run's end; once the link is back the unit still records,
// so the stop is sent again, and the run is processed once it has ended.
TEST_F(RunWithAUnitThatFallsSilent, AStopTheUnitNeverConfirmedIsSentAgainWhenItAnswers) {
    frmTCN form(net, ui);
    form.resize(1000, 320);
    form.show();
    TCNPanel& panel = form.model();
    listen(panel);
    ASSERT_TRUE(recordRunOne(panel));
    const int32_t timeout = TimeoutSetting();
    displays::LedSwitch* record = form.ledButton[2];
    ASSERT_TRUE(record->lit());

    sim.CutLink(true);
    QTest::qWait(200); // the simulator takes the signal
    const qint64 pressedAt = clock.elapsed();
    QTest::mouseClick(record, Qt::LeftButton);
    // Its status, the stop and the status after it each wait their time-out.
    const auto told = whenSaid("stop not confirmed", pressedAt);
    ASSERT_TRUE(told.has_value()) << saidText();
    EXPECT_LE(*told - pressedAt, 3 * timeout + 2000) << saidText();
    ASSERT_TRUE(pumpUntil(
        [&] { return messagesWith("The stop of run 1 was not confirmed by the Ruxa unit") > 0; },
        2000))
        << ::testing::PrintToString(host.messages);
    EXPECT_TRUE(net.StopUnconfirmed());
    EXPECT_EQ(net.CurrentStatus(), -1) << "the unit does not answer";
    EXPECT_EQ(panel.StatusText, "Offline - 127.0.0.1: stop not confirmed, no answer");
    EXPECT_EQ(host.statusBox, "Test Status : " + panel.StatusText);
    EXPECT_EQ(form.list(1).TextMatrix(1, 4), "Offline (stop not confirmed, no answer)");
    // The stop-of-run processing F7 asked for holds back.
    ASSERT_TRUE(bool(ui.pendingTimer));
    ui.fireTimer();
    EXPECT_EQ(ui.list.Count(), 0) << "a run still recording was transferred";

    // The link back: the unit still records run 1; the stop goes again, the
    // run ends and its end is processed once.
    sim.CutLink(false);
    ASSERT_TRUE(pumpUntil([&] { return bool(ui.pendingTimer) && host.messages.size() >= 2; },
                          timeout + 8000))
        << ::testing::PrintToString(host.messages) << "\n"
        << saidText();
    EXPECT_FALSE(net.StopUnconfirmed());
    EXPECT_EQ(net.CurrentStatus(), 1);
    EXPECT_EQ(messagesWith("Run 1 of the Ruxa unit"), 1) << ::testing::PrintToString(host.messages);
    EXPECT_EQ(messagesWith("The stop was sent again and the unit stopped; the run is processed "
                           "now."),
              1)
        << ::testing::PrintToString(host.messages);
    ui.fireTimer();
    EXPECT_EQ(ChannelNames(ui.list), (std::vector<std::string>{"TH@ch1", "TH@ch2"}));
    EXPECT_FALSE(record->lit());
    pumpUntil([] { return false; }, 1500);
    EXPECT_FALSE(bool(ui.pendingTimer)) << "the run's end came twice";
    EXPECT_EQ(messagesWith("was not confirmed"), 1);
}

// F7 once the unit was told lost (its link cut past the silence and the
// status request's time-out): the stop waits for the unit. While the user
// leaves the box up the unit is still asked; it answers recording, gets
// the stop, and the run is transferred once, after it ended.
TEST_F(RunWithAUnitThatFallsSilent, AStopGivenAfterTheLossGoesWhenTheUnitAnswers) {
    frmTCN form(net, ui);
    form.resize(1000, 320);
    form.show();
    TCNPanel& panel = form.model();
    listen(panel);
    ASSERT_TRUE(recordRunOne(panel));
    const int32_t timeout = TimeoutSetting();
    displays::LedSwitch* record = form.ledButton[2];

    sim.CutLink(true);
    ASSERT_TRUE(pumpUntil([&] { return messagesWith("was lost while it recorded run 1") > 0; },
                          lastDriver->SilenceBoundMs(2) + timeout + 5000))
        << saidText();
    EXPECT_EQ(net.CurrentStatus(), -1);
    EXPECT_TRUE(record->isEnabled()) << "F7 cannot stop the run of a unit out of reach";
    EXPECT_FALSE(record->lit());

    // The box of the unconfirmed stop stays up until the unit has answered
    // and stopped (or 30 s pass), as a user who leaves it there.
    bool answeredWhileUp = false;
    host.whileWarningUp = [&](const std::string& text) {
        if (text.find("was not confirmed") == std::string::npos)
            return;
        sim.CutLink(false);
        answeredWhileUp = pumpUntil([&] { return net.CurrentStatus() == 1; }, 30000);
    };
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(
        pumpUntil([&] { return messagesWith("was not confirmed") > 0; }, 3 * timeout + 3000))
        << ::testing::PrintToString(host.messages) << "\n"
        << saidText();
    EXPECT_TRUE(answeredWhileUp) << "the unit was not asked while the box was up:\n" << saidText();
    ASSERT_TRUE(pumpUntil([&] { return messagesWith("The stop was sent again") > 0; }, 5000))
        << ::testing::PrintToString(host.messages);
    ASSERT_TRUE(bool(ui.pendingTimer));
    ui.fireTimer();
    EXPECT_EQ(ChannelNames(ui.list), (std::vector<std::string>{"TH@ch1", "TH@ch2"}));
    pumpUntil([] { return false; }, 1500);
    EXPECT_FALSE(bool(ui.pendingTimer)) << "the run's end came twice";
    EXPECT_EQ(net.CurrentStatus(), 1);
    EXPECT_EQ(panel.StatusText.rfind("Initialized", 0), 0u) << panel.StatusText;
}

} // namespace
