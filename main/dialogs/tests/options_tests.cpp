#include <gtest/gtest.h>

#include <QLocale>
#include <QTest>

#include <cstdlib>

#include "../../testcontrol/tests/workflow_support.h"
#include "channels_test.h"
#include "dialogs/options_dialog.h"
#include "objects/kelo_api.h"
#include "vbrt/conversions.h"

namespace {

class Options : public shell_test::SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        start();
        // A fatal assertion inside start() only leaves start() itself, so this check keeps a
        // session that failed to start from being restored.
        if (HasFatalFailure())
            return;
        session->RestoreSession("tester");
    }
    void TearDown() override {
        // The session may be missing when the start failed.
        if (session)
            session->Shutdown();
    }
    // Each call builds a new dialog from the values stored at that moment. It is not shown, so
    // tests that check visibility call show() themselves.
    std::unique_ptr<dialogs::frmOptions> open() {
        return std::make_unique<dialogs::frmOptions>(*session->app->workspace,
                                                     *session->workspace->TestControlObject,
                                                     session->app->localIPs, ui);
    }
    // The objects are looked up through the session on every call, so these helpers still work
    // after a test has shut the session down and started another.
    objects::keloObject& ws() { return *session->app->workspace; }
    objects::keloObject& tc() { return *session->workspace->TestControlObject; }
};

TEST_F(Options, EditsReachTheWorkspaceFileAndComeBackOnTheNextOpening) {
    auto dialog = open();
    ASSERT_EQ(dialog->Options->count(), 21);
    // Every row shows its property.
    for (int i = 0; i < dialog->Options->count(); ++i) {
        auto* item = dialog->Options->item(i);
        // Each row carries the name of its workspace property as user data, which lets the loop
        // compare all the rows without a second table.
        std::string key = item->data(Qt::UserRole).toString().toStdString();
        EXPECT_EQ(item->checkState() == Qt::Checked, vb::CBool(ws().value(key))) << key;
    }
    bool replace = vb::CBool(ws().value("ReplaceCurrentFiles"));
    // The opposite of the stored value is set, so the check after OK cannot pass on an unchanged
    // setting.
    dialog->Options->item(0)->setCheckState(replace ? Qt::Unchecked : Qt::Checked);
    dialog->Options->item(11)->setCheckState(Qt::Checked); // Display GMT on Crosshair
    dialog->MaxSubPlots->setCurrentText("6");
    dialog->HistHAngle->setText("42.5");
    // The box takes seconds and the property holds milliseconds: 1.5 is stored as 1500.
    dialog->Timeout->setText("1.5");
    dialog->LocalIPAdrs->setCurrentText("10.9.8.7");
    dialog->Paths[1]->setText("/opt/ostrel/ostrel");
    bool applied = false;
    dialog->applyFeatureVisibility = [&] { applied = true; };
    dialog->PressOK();
    EXPECT_TRUE(applied);
    EXPECT_EQ(vb::CBool(ws().value("ReplaceCurrentFiles")), !replace);
    EXPECT_TRUE(vb::CBool(ws().value("CrossHairDateTimeFlag")));
    EXPECT_EQ(vb::CLng(ws().value("MaxSubPlots")), 6);
    EXPECT_DOUBLE_EQ(vb::CDbl(ws().value("3DHistHAngle")), 42.5);
    EXPECT_DOUBLE_EQ(vb::CDbl(tc().value("Timeout")), 1500);
    EXPECT_EQ(vb::CStr(tc().value("LocalIP")), "10.9.8.7");
    // The index of the path box is also the index of the stored executable.
    EXPECT_EQ(vb::CStr(tc().value("FCExecutables", 1)), "/opt/ostrel/ostrel");
    dialog->LoadOptions();
    EXPECT_EQ(dialog->LocalIPAdrs->currentText(), "10.9.8.7") << "shown though not a local address";

    // Saved with the workspace and restored in the next run.
    ASSERT_TRUE(session->SaveSession());
    session->Shutdown();
    start();
    session->RestoreSession("tester");
    auto again = open();
    again->EnterTab(2);
    // EnterTab counts tabs from 1 and the tab widget from 0, so tab 2 is index 1.
    EXPECT_EQ(again->TabStrip1->currentIndex(), 1);
    EXPECT_EQ(again->Options->item(0)->checkState() == Qt::Checked, !replace);
    EXPECT_EQ(again->MaxSubPlots->currentText(), "6");
    EXPECT_EQ(again->Timeout->text(), "1.5");
    EXPECT_EQ(again->Paths[1]->text(), "/opt/ostrel/ostrel");
}

// A timeout that is wholly a number of seconds is stored in milliseconds,
// whatever the locale (this test runs under C and, once more, under a German
// locale); any other text leaves the timeout in force and says so, and OK
// keeps the dialog open while every other setting is stored.
TEST_F(Options, ATimeoutThatIsNoNumberIsRefusedWithAWordAndCancelWritesNothing) {
    const char* asked = std::getenv("LC_ALL");
    if (asked && std::string(asked).rfind("de_DE", 0) == 0) {
        // Without this check, a run in which the German locale is not installed would pass without
        // having tested a decimal comma.
        ASSERT_EQ(QLocale::system().decimalPoint(), ",") << "the German locale did not take";
    }
    const struct {
        const char* typed;
        double stored; // milliseconds; 0: refused
        const char* hint;
    } cases[] = {
        {"1.5", 1500, ""}, {" 2 ", 2000, ""}, {"1,5", 0, " Decimals follow a point: 1.5."},
        {"abc", 0, ""},    {"", 0, ""},
    };
    // Each case stores a new angle, 11 for the first and 15 for the fifth, which proves that this
    // OK wrote the other settings even where the timeout was refused.
    double angle = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        const double before = vb::CDbl(tc().value("Timeout"));
        // The text expected after a refusal is the stored time in seconds. The second case stores
        // 2000, so the three refused cases after it must all show "2".
        const std::string shown = vb::CStr(vb::Variant(before * 0.001));
        auto dialog = open();
        dialog->show();
        dialog->Timeout->setText(c.typed);
        dialog->HistVAngle->setText(QString::number(++angle));
        const std::size_t messages = ui.shown.size();
        dialog->PressOK();
        EXPECT_DOUBLE_EQ(vb::CDbl(ws().value("3DHistVAngle")), angle);
        if (c.stored != 0) {
            EXPECT_DOUBLE_EQ(vb::CDbl(tc().value("Timeout")), c.stored);
            EXPECT_EQ(ui.shown.size(), messages);
            EXPECT_FALSE(dialog->isVisible());
            // An accepted timeout adds no message and closes the dialog; the checks below are for
            // refusals only.
            continue;
        }
        // A refusal leaves the stored value alone, puts the old text back in the box and adds
        // exactly one message quoting what was typed. Only the decimal comma earns the extra hint.
        EXPECT_DOUBLE_EQ(vb::CDbl(tc().value("Timeout")), before);
        EXPECT_EQ(dialog->Timeout->text().toStdString(), shown);
        ASSERT_EQ(ui.shown.size(), messages + 1);
        EXPECT_EQ(ui.shown.back().text, "Timeout Period (secs) takes a number of seconds: \"" +
                                            std::string(c.typed) + "\" is not taken, it stays " +
                                            shown + "." + c.hint);
        EXPECT_TRUE(dialog->isVisible()) << "OK keeps the dialog open";
    }

    auto cancelled = open();
    cancelled->HistVAngle->setText("77");
    // The 77 is dropped, so the workspace still holds the angle from the last case.
    cancelled->reject();
    EXPECT_DOUBLE_EQ(vb::CDbl(ws().value("3DHistVAngle")), angle);
}

// The angle boxes refuse a text that is no number, when the user leaves the
// box and again at OK, naming the box by the caption beside it: the
// workspace's key for it is no word the user has seen.
TEST_F(Options, ARefusedAngleIsNamedByTheCaptionTheUserSees) {
    // Member pointers let the same steps run on both boxes. The key serves only to read the
    // workspace, and the expected message contains just the caption.
    const struct {
        QLineEdit* dialogs::frmOptions::*field;
        const char* caption;
        const char* key;
    } boxes[] = {{&dialogs::frmOptions::HistHAngle, "3D H. Angle", "3DHistHAngle"},
                 {&dialogs::frmOptions::HistVAngle, "3D V. Angle", "3DHistVAngle"}};
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.caption);
        const std::string kept = vb::CStr(ws().value(b.key));
        const std::string said = std::string(b.caption) +
                                 " takes a number: \"abc\" is not taken, it stays " + kept + ".";
        auto dialog = open();
        dialog->show();
        QLineEdit* box = (*dialog).*b.field;
        box->setFocus();
        // With the old text selected, the typed letters replace it instead of being added to it.
        box->selectAll();
        const std::size_t before = ui.shown.size();
        QTest::keyClicks(box, "abc");
        // Return ends the editing, which brings the message and restores the kept number.
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_EQ(ui.shown.size(), before + 1) << "leaving the box";
        EXPECT_EQ(ui.shown.back().text, said);
        EXPECT_EQ(box->text().toStdString(), kept);

        // The first refusal has reset the box, so the bad text is set again for OK to meet it. The
        // message count then goes from one to two above the start.
        box->setText("abc");
        dialog->PressOK();
        ASSERT_EQ(ui.shown.size(), before + 2) << "at OK";
        EXPECT_EQ(ui.shown.back().text, said);
        EXPECT_TRUE(dialog->isVisible()) << "OK keeps the dialog open";
        EXPECT_EQ(vb::CStr(ws().value(b.key)), kept);
    }
}

TEST_F(Options, BrowseButtonsAskThroughTheProgramFinders) {
    auto dialog = open();
    testcontrol::FCNodesCollection& network = *session->app->FCNodes;
    workflow_test::QueuedWorkflows asker;
    // The queue is a local object that the network points to for the length of this test. The
    // destructor puts the former services back even when an assertion returns early, and as it is
    // declared after the queue it runs before the queue is destroyed.
    struct Restore {
        testcontrol::FCNodesCollection& n;
        testcontrol::WorkflowServices* before;
        ~Restore() { n.Workflows = before; }
    } restore{network, network.Workflows};
    network.Workflows = &asker;
    dialog->network = &network;
    // One answer is used per click, in order. The empty one stands for a cancelled file dialog, so
    // the third box must keep the text set below.
    asker.openAnswers = {"/opt/yol/YolMS.exe", "/opt/ostrel/Ostrel.exe", ""};
    dialog->Paths[2]->setText("/kept/classic");
    const struct {
        const char* title;
        const char* file;
        const char* path;
    } cases[] = {{"Find YOL for Ruxa", "", "/opt/yol/YolMS.exe"},
                 {"Find Ostrel for Ovix", "", "/opt/ostrel/Ostrel.exe"},
                 {"Find YOL for Ruxa Classic", "", "/kept/classic"}};
    for (std::size_t i = 0; i < 3; ++i) {
        dialog->Browse[i]->click();
        // Each click asks exactly once.
        ASSERT_EQ(asker.fileRequests.size(), i + 1);
        EXPECT_EQ(asker.fileRequests.back().DialogTitle, cases[i].title);
        // No Windows program name is proposed, and any file is offered first.
        EXPECT_EQ(asker.fileRequests.back().FileName, cases[i].file);
        EXPECT_EQ(asker.fileRequests.back().Filters.at(0), "Programs (*)|*");
        EXPECT_EQ(dialog->Paths[i]->text().toStdString(), cases[i].path)
            << "a Cancel keeps the text";
    }
}

} // namespace
