// The Script Player on the main window, offscreen, over a real session and
// script engine: opened by the main window's keys, the folder browser, Run
// of a script, a channel list and a workspace, OK and the settings kept in
// the workspace, and the geometry of Expand and Collapse.
// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>

#include <cstdio>
#include <set>

#include "an_playback.h"
#include "analysis/analysis_collection.h"
#include "analysis/type_registry.h"
#include "controls/control_host.h"
#include "frm_user_form.h"
#include "main_window_fixture.h"
#include "services/twips.h"

namespace {

using namespace scripting_test;
using scripting::ui::anPlayback;
using scripting::ui::PlaybackForm;

class ScriptPlayerWindow : public MainWindowTest {
  protected:
    void installWindows() override {
        scripting::ui::registerScriptPlayer(*session->app, window.mdiArea());
        scripting::ui::installUserFormWindows(window.mdiArea());
    }
    void TearDown() override {
        session->app->UserForms->Clear();
        scripting::ui::installUserFormWindows(nullptr);
        session->app->Analyses->Clear();
        analysis::registerDialogKind("anPlayback", nullptr);
        MainWindowTest::TearDown();
    }
    // The one player, opened by the main window's key.
    anPlayback* open() {
        window.DispatchToolCommand("Playback");
        QApplication::processEvents();
        for (const auto& a : session->app->Analyses->members())
            if (a->AnalysisType() == "Playback")
                return dynamic_cast<anPlayback*>(a->Dialog());
        return nullptr;
    }
    int32_t players() {
        int32_t n = 0;
        for (const auto& a : session->app->Analyses->members())
            n += a->AnalysisType() == "Playback";
        return n;
    }
    std::vector<std::string> recentScripts() {
        std::vector<std::string> list;
        for (int32_t i = 0; i < 5; ++i)
            list.push_back(vb::CStr(session->app->workspace->value("RecentScripts", i)));
        return list;
    }
    // Clicks the folder list's line of `path`.
    void clickFolder(PlaybackForm& f, const fs::path& path) {
        for (int i = 0; i < f.Dir2->count(); ++i)
            if (f.Dir2->item(i)->data(Qt::UserRole).toString().toStdString() == path.string()) {
                QListWidgetItem* item = f.Dir2->item(i);
                f.Dir2->scrollToItem(item);
                QTest::mouseClick(f.Dir2->viewport(), Qt::LeftButton, {},
                                  f.Dir2->visualItemRect(item).center());
                return;
            }
        ADD_FAILURE() << "no folder line for " << path;
    }
    // Picks a drive from the drive list with the keyboard (the test's home
    // folder is the home folder, which the list offers).
    void chooseDrive(PlaybackForm& f, const fs::path& drive) {
        const int index = f.Drive1->findText(QString::fromStdString(drive.string()));
        ASSERT_GE(index, 1);
        f.Drive1->setCurrentIndex(index - 1);
        f.Drive1->setFocus();
        QTest::keyClick(f.Drive1, Qt::Key_Down);
        ASSERT_EQ(f.Drive1->currentIndex(), index);
    }
    std::vector<std::string> listed(PlaybackForm& f) {
        std::vector<std::string> rows;
        for (int i = 0; i < f.ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = f.ListView1->topLevelItem(i);
            rows.push_back(item->text(0).toStdString() + " " + item->text(1).toStdString());
        }
        return rows;
    }
    void clickFile(PlaybackForm& f, const std::string& name) {
        for (int i = 0; i < f.ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = f.ListView1->topLevelItem(i);
            if (item->text(0).toStdString() == name) {
                QTest::mouseClick(f.ListView1->viewport(), Qt::LeftButton, {},
                                  f.ListView1->visualItemRect(item).center());
                return;
            }
        }
        ADD_FAILURE() << "no file " << name;
    }
    // Opens the player, browses to the test's home folder and runs `name`
    // from its list.
    anPlayback* runFromHome(const std::string& name) {
        anPlayback* player = open();
        if (!player)
            return nullptr;
        PlaybackForm& f = *player->form();
        QTest::mouseClick(f.ExpandButton, Qt::LeftButton);
        chooseDrive(f, home);
        clickFolder(f, home);
        clickFile(f, name);
        QTest::mouseClick(f.Analyze, Qt::LeftButton);
        return player;
    }
    // Types into the script box as a user does, replacing what it shows.
    void typeScript(PlaybackForm& f, const std::string& text) {
        QLineEdit* edit = f.CurrentScript->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
    // The MDI window whose caption is `caption`.
    QMdiSubWindow* subWindow(const std::string& caption) {
        for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
            if (sub->windowTitle().toStdString() == caption)
                return sub;
        return nullptr;
    }
    // True when a user sees the middle of `sub`: no other window covers it.
    bool seen(QMdiSubWindow* sub) {
        if (!sub || !sub->isVisible())
            return false;
        QWidget* viewport = window.mdiArea()->viewport();
        QWidget* at = viewport->childAt(sub->geometry().center());
        return at && (at == sub || sub->isAncestorOf(at));
    }
};

TEST_F(ScriptPlayerWindow, TheKeyOpensOnePlayerAndTheOffKeyClosesIt) {
    anPlayback* player = open();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->visible());
    EXPECT_EQ(player->caption(), "Script Playback");
    PlaybackForm& f = *player->form();
    // The channel modes in the order of the playback modes.
    ASSERT_EQ(f.ChannelMode->count(), 3);
    EXPECT_EQ(f.ChannelMode->itemText(2).toStdString(), "Selected Channels");
    EXPECT_EQ(f.ChannelMode->currentIndex(), 0);
    // Help opens the page of the analysis type.
    controls::ControlHost host;
    host.ui = &ui;
    controls::installHost(&host);
    QTest::mouseClick(f.HelpButton, Qt::LeftButton);
    controls::installHost(nullptr);
    EXPECT_EQ(ui.helpTopics, std::vector<std::string>{"Playback"});
    EXPECT_TRUE(fs::exists(fs::path(stageDir()) / "help" / "Playback.htm"));
    // A second press keeps the one player.
    open();
    EXPECT_EQ(players(), 1);
    window.DispatchToolCommand("PlaybackOff");
    EXPECT_EQ(players(), 0);
}

TEST_F(ScriptPlayerWindow, TheFolderListShowsTheDocumentsOfTheFolderSortedAndAnyCase) {
    const fs::path folder = home / "docs";
    fs::create_directories(folder / "sub");
    for (const char* name : {"c.txt", "B.ANA", "a.bas", "d.Plt", "e.chl.bak"})
        writeBytes(folder / name, "x");
    anPlayback* player = open();
    ASSERT_TRUE(player);
    PlaybackForm& f = *player->form();
    EXPECT_FALSE(f.Dir2->isVisible());
    QTest::mouseClick(f.ExpandButton, Qt::LeftButton);
    EXPECT_TRUE(f.Dir2->isVisible());
    EXPECT_EQ(f.ExpandButton->text().toStdString(), "Collapse");
    // The drive list offers the root and the home folder.
    EXPECT_EQ(f.Drive1->itemText(0).toStdString(), "/");
    EXPECT_GE(f.Drive1->findText(QDir::homePath()), 0);

    chooseDrive(f, home);
    clickFolder(f, folder);
    EXPECT_EQ(player->player().SelectedDir, folder.string());
    EXPECT_EQ(listed(f), (std::vector<std::string>{"a BAS", "B ANA", "d PLT"}));
    EXPECT_EQ(player->player().FileCount, 3);
    // The folder list now shows the chosen folder's own folders.
    bool sub = false;
    for (int i = 0; i < f.Dir2->count(); ++i)
        sub = sub || f.Dir2->item(i)->data(Qt::UserRole).toString().endsWith("/sub");
    EXPECT_TRUE(sub);

    // A column click sorts by it.
    QTest::mouseClick(f.ListView1->header()->viewport(), Qt::LeftButton, {},
                      QPoint(f.ListView1->header()->sectionPosition(1) + 5, 5));
    EXPECT_EQ(listed(f), (std::vector<std::string>{"B ANA", "a BAS", "d PLT"}));
    clickFile(f, "B");
    EXPECT_EQ(player->player().SelectedPath, (folder / "B.ANA").string());
    EXPECT_EQ(player->player().SelectedType, "ANA");
    EXPECT_EQ(f.CurrentScript->currentText().toStdString(), "B.ANA");
}

TEST_F(ScriptPlayerWindow, RunPlaysTheScriptAndPutsItFirstInTheRecentListOnce) {
    const std::string older = loggingScript("older");
    const std::string script = loggingScript("first");
    anPlayback* player = open();
    ASSERT_TRUE(player);
    PlaybackForm& f = *player->form();
    // Nothing chosen yet: Run does nothing.
    QTest::mouseClick(f.Analyze, Qt::LeftButton);
    EXPECT_TRUE(played().empty());

    QTest::mouseClick(f.ExpandButton, Qt::LeftButton);
    chooseDrive(f, home);
    clickFolder(f, home);
    clickFile(f, "older");
    QTest::mouseClick(f.Analyze, Qt::LeftButton);
    clickFile(f, "first");
    QTest::mouseClick(f.Analyze, Qt::LeftButton);
    QTest::mouseClick(f.Analyze, Qt::LeftButton);
    EXPECT_EQ(played(), (std::vector<std::string>{"older", "first", "first"}));
    EXPECT_EQ(recentScripts(), (std::vector<std::string>{script, older, "", "", ""}));
    ASSERT_EQ(f.CurrentScript->count(), 2);
    EXPECT_EQ(f.CurrentScript->itemText(0).toStdString(), "first.bas");
    EXPECT_TRUE(player->visible());
    EXPECT_TRUE(f.Analyze->isEnabled());

    // A pick from the recent list chooses that document again.
    player->ChooseRecent(1);
    EXPECT_EQ(player->player().SelectedPath, older);
    EXPECT_EQ(f.CurrentScript->currentText().toStdString(), "older.bas");
    QTest::mouseClick(f.Analyze, Qt::LeftButton);
    EXPECT_EQ(played().back(), "older");
    EXPECT_EQ(recentScripts()[0], older);
    EXPECT_EQ(recentScripts()[1], script);

    // OK keeps the settings in the workspace's "Playback" entry and closes
    // the player on the main window's next tick; a new one starts from them.
    f.ChannelMode->setCurrentIndex(2);
    QTest::mouseClick(f.OKButton, Qt::LeftButton);
    window.tickPendingClose();
    EXPECT_EQ(players(), 0);
    EXPECT_EQ(session->state.scriptsDir, home.string());
    player = open();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->form()->CurrentScript->currentText().toStdString(), "older.bas");
    EXPECT_EQ(player->form()->ChannelMode->currentIndex(), 2);
    EXPECT_EQ(player->player().SelectedPath, older);
    // Cancel stores nothing.
    player->form()->ChannelMode->setCurrentIndex(0);
    QTest::mouseClick(player->form()->CancelButton, Qt::LeftButton);
    window.tickPendingClose();
    EXPECT_EQ(players(), 0);
    EXPECT_EQ(open()->form()->ChannelMode->currentIndex(), 2);
}

// A path typed into the script box is what Run plays, whatever the folder
// list highlights; a path that names nothing the player can play says why.
TEST_F(ScriptPlayerWindow, RunPlaysTheTypedPathAloneOrSaysWhyItCannot) {
    const std::string highlighted = loggingScript("highlighted");
    const fs::path other = home / "elsewhere";
    fs::create_directories(other);
    const std::string typed = loggingScript("typed");
    fs::rename(typed, other / "typed.bas");
    anPlayback* player = open();
    ASSERT_TRUE(player);
    PlaybackForm& f = *player->form();
    QTest::mouseClick(f.ExpandButton, Qt::LeftButton);
    chooseDrive(f, home);
    clickFolder(f, home);
    clickFile(f, "highlighted");

    typeScript(f, (other / "typed.bas").string());
    QTest::mouseClick(f.Analyze, Qt::LeftButton);
    EXPECT_EQ(played(), std::vector<std::string>{"typed"});
    EXPECT_EQ(recentScripts()[0], (other / "typed.bas").string());
    EXPECT_EQ(f.CurrentScript->currentText().toStdString(), (other / "typed.bas").string());
    EXPECT_TRUE(ui.shown.empty());

    // A name alone is looked for in the folder the player shows.
    typeScript(f, "highlighted.bas");
    EXPECT_EQ(player->player().SelectedDir, other.string()); // the typed path's folder
    clickFolder(f, home);
    typeScript(f, "highlighted.bas");
    QTest::mouseClick(f.Analyze, Qt::LeftButton);
    EXPECT_EQ(played(), (std::vector<std::string>{"typed", "highlighted"}));

    struct Case {
        std::string typed, reason;
    } cases[] = {
        {(home / "missing.bas").string(), "the file does not exist"},
        {(home / "played.log").string(), "the Script Player plays"},
    };
    for (const Case& c : cases) {
        ui.shown.clear();
        typeScript(f, c.typed);
        QTest::mouseClick(f.Analyze, Qt::LeftButton);
        ASSERT_EQ(ui.shown.size(), 1u) << c.typed;
        EXPECT_NE(ui.shown[0].text.find(c.typed), std::string::npos) << ui.shown[0].text;
        EXPECT_NE(ui.shown[0].text.find(c.reason), std::string::npos) << ui.shown[0].text;
        EXPECT_EQ(played().size(), 2u) << c.typed;
        // A document that never ran does not join the recent ones.
        EXPECT_EQ(recentScripts()[0], (home / "highlighted.bas").string());
        EXPECT_TRUE(f.Analyze->isEnabled());
    }

    // The box shows what it runs: a typed path stays whole in it, so text
    // typed after it makes the path that Run names, as the box shows it.
    typeScript(f, (other / "typed.bas").string());
    QTest::mouseClick(f.Analyze, Qt::LeftButton);
    EXPECT_EQ(played().back(), "typed");
    ui.shown.clear();
    QLineEdit* edit = f.CurrentScript->lineEdit();
    edit->setFocus();
    edit->end(false);
    QTest::keyClicks(edit, QString::fromStdString((home / "dialog.bas").string()));
    const std::string shown = f.CurrentScript->currentText().toStdString();
    QTest::mouseClick(f.Analyze, Qt::LeftButton);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_NE(ui.shown[0].text.find("Cannot run '" + shown + "'"), std::string::npos)
        << ui.shown[0].text;
}

// A form that a played script shows and leaves open comes in front of the
// player when the player shows again after the run.
TEST_F(ScriptPlayerWindow, AFormAPlayedScriptLeftOpenIsInFrontOfThePlayer) {
    writeBytes(home / "form.bas", "Dim uf As Object\r\n"
                                  "Sub Main()\r\n"
                                  "    Set uf = UserForms.Add(1)\r\n"
                                  "    uf.UserDialog 200, 100, \"Left open\"\r\n"
                                  "    uf.PushButton 10, 10, 60, 14, \"Hello\", \"Hello\"\r\n"
                                  "    uf.Show\r\n"
                                  "End Sub\r\n");
    anPlayback* player = runFromHome("form");
    ASSERT_TRUE(player);
    QApplication::processEvents();
    QMdiSubWindow* form = subWindow("Left open");
    ASSERT_TRUE(form);
    EXPECT_TRUE(player->visible());
    EXPECT_TRUE(seen(form));
    EXPECT_EQ(window.mdiArea()->activeSubWindow(), form);
}

// Every analysis dialog keeps its settings in the workspace under a name
// the workspace declares, in an object that keeps the dialog's place, so
// opening a dialog reads them without a kernel error.
TEST_F(ScriptPlayerWindow, EveryAnalysisTypesSettingsAreDeclaredByTheWorkspace) {
    const KeloHandle ws = objects::context().workspace;
    std::set<std::string> declared;
    const int32_t n = objects::modKELOapi::GetPropSize(ws, "!_!AllProperties", "", -1);
    for (int32_t i = 0; i < n; ++i)
        declared.insert(objects::modKELOapi::GetPropString(ws, "!_!AllProperties", "", i, ""));
    testing::internal::CaptureStdout();
    for (const analysis::AnalysisType& type : analysis::analysisTypes()) {
        const std::string name = analysis::DefaultsName(type.name);
        EXPECT_TRUE(declared.count(name)) << name;
        analysis::Analysis made;
        made.CreateFromDefaults(type.name); // a type without its dialog here drops the copy
        made.CloseDialog();
        const KeloHandle settings = objects::modKELOapi::GetPropObject(ws, name, "", -1, 0);
        EXPECT_NE(settings, 0) << name;
        // Where its dialog stood, read by every dialog that opens.
        EXPECT_EQ(objects::modKELOapi::GetPropDouble(settings, "DialogPosition", "", 0, -1.0), 0.0)
            << name;
    }
    std::fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, ""); // the kernel and keloapi print only what went wrong
}

TEST_F(ScriptPlayerWindow, AChannelListRunKeepsTheOldListFirstAndAWorkspaceRunClosesThePlayer) {
    auto& app = *session->app;
    app.ChannelsList->AddFile(exampleFile());
    const int32_t channels = app.ChannelsList->Count();
    ASSERT_GT(channels, 1);
    app.ChannelsList->Remove(vb::Variant(int32_t(1)));
    const std::string chl = (home / "fewer.CHL").string();
    app.ChannelsList->Save(chl);
    app.ChannelsList->Clear();
    app.ChannelsList->AddFile(exampleFile());
    const fs::path cfg = fs::path(session->state.usersDir) / "ChannelsList.cfg";
    fs::remove(cfg);
    // A workspace saved without the player and with an empty channel list.
    const std::string wrk = (home / "empty.wrk").string();
    {
        ASSERT_TRUE(session->workspace->SaveWorkspace((home / "full.wrk").string()));
        app.ChannelsList->Clear();
        ASSERT_TRUE(session->workspace->SaveWorkspace(wrk));
        session->workspace->LoadWorkspace((home / "full.wrk").string());
        ASSERT_EQ(app.ChannelsList->Count(), channels);
    }

    anPlayback* player = runFromHome("fewer");
    ASSERT_TRUE(player);
    PlaybackForm& f = *player->form();
    ASSERT_TRUE(fs::exists(cfg));
    EXPECT_EQ(app.ChannelsList->Count(), channels - 1);
    // The saved old list holds every channel.
    objects::ChannelsCollection old;
    ASSERT_TRUE(old.Init(vb::Variant(cfg.string())));
    EXPECT_EQ(old.Count(), channels);

    // A workspace: the player goes, the workspace loads after the click.
    QTest::mouseClick(f.ExpandButton, Qt::LeftButton);
    QTest::mouseClick(f.ExpandButton, Qt::LeftButton);
    clickFile(f, "empty");
    QTest::mouseClick(f.Analyze, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(players(), 0);
    EXPECT_EQ(app.ChannelsList->Count(), 0);
}

TEST_F(ScriptPlayerWindow, ExpandAndCollapseMoveTheSixButtonsByTheSameAmount) {
    anPlayback* player = open();
    ASSERT_TRUE(player);
    PlaybackForm& f = *player->form();
    const int height = f.height();
    std::vector<int> tops;
    for (QPushButton* b : f.buttons())
        tops.push_back(b->y());
    QTest::mouseClick(f.ExpandButton, Qt::LeftButton);
    const int d = f.Dir2->height() + f.Drive1->height() + shell::ui::twips(&f, 100);
    EXPECT_NEAR(f.height() - height, d, 1);
    for (std::size_t i = 0; i < tops.size(); ++i)
        EXPECT_EQ(f.buttons()[i]->y() - tops[i], f.height() - height) << i;
    // Every button still lies inside the window, below the lists.
    for (QPushButton* b : f.buttons()) {
        EXPECT_LE(b->geometry().bottom(), f.height());
        EXPECT_GE(b->y(), f.Dir2->geometry().bottom());
    }
    QTest::mouseClick(f.ExpandButton, Qt::LeftButton);
    EXPECT_EQ(f.height(), height);
    for (std::size_t i = 0; i < tops.size(); ++i)
        EXPECT_EQ(f.buttons()[i]->y(), tops[i]);
    EXPECT_FALSE(f.ListView1->isVisible());
    EXPECT_EQ(f.ExpandButton->text().toStdString(), "Expand");
}

} // namespace
