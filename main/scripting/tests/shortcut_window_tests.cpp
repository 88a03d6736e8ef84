// The user shortcuts on the main window, offscreen, over a real session and
// script engine: the workspace round trip of two tiles, the quiet load, the
// background menu's "New Shortcut...", Shift+F1, the Shortcuts menu, the
// tile's mouse, Show Shortcuts, the deferred close and the edit form.
// The test network names a member "slots": it comes before any Qt header.
#include "testcontrol/fc_nodes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>

#include "frm_edit_shortcut.h"
#include "frm_icon.h"
#include "grid_child_window.h"
#include "main_window_fixture.h"

namespace {

using namespace scripting_test;
using scripting::UserIcon;

// Drives the user shortcuts through a main window whose MDI area gets the program's own tiles and
// edit form. A test adds shortcuts to the session's collection, finds their windows by key and
// acts on them with mouse, keys or queued answers to menus, file choosers and dialogs. Scripts
// from loggingScript append to one log, so played() tells which ran, in what order and with which
// arguments.
class ShortcutWindows : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window.activateWindow();
        // Activation reaches the window through the event queue, so the queue is drained before a
        // test sends its first key.
        QApplication::processEvents();
    }
    // The program's own host: the main window runs scripts and rebuilds its
    // menus for the shortcuts.
    void installWindows() override {
        scripting::ui::installIconWindows(window.mdiArea());
        // The form goes through ui.ShowModal, so a test can fill it from dialogAnswers instead of
        // blocking on a real modal loop. It lives on the stack for this one call, and the result
        // is whether it was left with OK.
        session->app->scriptingShell().onEditShortcut = [this](UserIcon& icon) {
            scripting::ui::FrmEditShortcut form(icon, &window);
            ui.ShowModal(form);
            return form.OK;
        };
    }
    void TearDown() override {
        // The factory is set outside the fixture, so it is taken out here, before the base class
        // tears down; otherwise it would still be installed for the next test.
        scripting::setIconWindowFactory(nullptr);
        MainWindowTest::TearDown();
    }
    // Twips per pixel: a twip is 1/1440 inch, so at 96 dpi one pixel is 15 twips. Shortcuts keep
    // positions in twips and widgets in pixels, and the tests convert with this.
    double twips() { return 1440.0 / window.logicalDpiX(); }
    // The tile's MDI frame carries the shortcut's key in its "key" property. The result is null
    // when no open window has that key, as after the collection is cleared.
    QMdiSubWindow* frameOf(UserIcon& icon) {
        for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
            if (sub->property("key").toString().toStdString() == icon.key)
                return sub;
        return nullptr;
    }
    // Null when the shortcut has no frame or the frame holds another kind of widget, so a test
    // asserts on it before the first use where the tile itself is in question.
    scripting::ui::FrmIcon* tileOf(UserIcon& icon) {
        QMdiSubWindow* frame = frameOf(icon);
        return frame ? qobject_cast<scripting::ui::FrmIcon*>(frame->widget()) : nullptr;
    }
    // Show comes last, so the tile opens with its path, description and hot key already set. In
    // the numbers used here 1 and 2 are Shift+F1 and Shift+F2, 12 and 13 are Ctrl+F2 and Ctrl+F3,
    // and 0 is no key.
    std::shared_ptr<UserIcon> shortcut(const std::string& path, const std::string& description,
                                       int32_t hotKey) {
        auto icon = icons().Add();
        icon->setFullpath(path);
        icon->setDescription(description);
        icon->setHotKey(hotKey);
        icon->Show();
        return icon;
    }
};

TEST_F(ShortcutWindows, TwoTilesComeBackFromTheWorkspaceAsTheyWereSaved) {
    auto report = shortcut(loggingScript("report"), "Weekly report", 1);
    report->setBackColor(0x00FFFF);
    report->setForeColor(0x800000);
    // A quoted argument with a blank in it checks that the quotes survive the save and load
    // unchanged.
    report->setArguments("a \"b c\"");
    auto plot = shortcut((home / "strain.plt").string(), "Strain plot", 13);
    plot->setChannelMode("Selected");
    // Whole twips per pixel, so positions fall on pixel borders and come back without rounding: at
    // 96 dpi the step is 15 and the report tile goes to 150, 300.
    const int step = int(twips());
    report->setLeft(10 * step);
    report->setTop(20 * step);
    plot->setLeft(200 * step);
    plot->setTop(0);
    struct Saved {
        std::string path, description, arguments, mode;
        int32_t hotKey, back, fore, left, top, width, height;
    };
    // Copies plain values rather than keeping the shortcuts, because the collection is cleared and
    // refilled between the two snapshots.
    auto snapshot = [this] {
        std::vector<Saved> all;
        for (const auto& i : icons().members())
            all.push_back({i->Fullpath(), i->Description(), i->Arguments(), i->ChannelMode(),
                           i->HotKey(), i->BackColor(), i->ForeColor(), i->Left(), i->Top(),
                           int32_t(i->Window()->width()), int32_t(i->Window()->height())});
        return all;
    };
    const std::vector<Saved> before = snapshot();
    const std::string file = (home / "two.WRK").string();
    ASSERT_TRUE(session->workspace->SaveWorkspace(file));
    // Between saves the workspace keeps no shortcuts of its own.
    EXPECT_EQ(objects::modKELOapi::GetPropSize(objects::context().workspace, "UserIcons", "", -1),
              0);

    icons().Clear();
    // The local pointer keeps the removed shortcut alive, so its key can still be looked up after
    // Clear.
    EXPECT_TRUE(window.mdiArea()->subWindowList().isEmpty() ||
                !frameOf(*report)); // the tiles closed with their shortcuts
    session->workspace->LoadWorkspace(file);
    ASSERT_EQ(icons().Count(), 2);
    const std::vector<Saved> after = snapshot();
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(after[i].path, before[i].path);
        EXPECT_EQ(after[i].description, before[i].description);
        EXPECT_EQ(after[i].arguments, before[i].arguments);
        EXPECT_EQ(after[i].mode, before[i].mode);
        EXPECT_EQ(after[i].hotKey, before[i].hotKey);
        EXPECT_EQ(after[i].back, before[i].back);
        EXPECT_EQ(after[i].fore, before[i].fore);
        EXPECT_EQ(after[i].left, before[i].left) << i;
        EXPECT_EQ(after[i].top, before[i].top) << i;
        EXPECT_EQ(after[i].width, before[i].width);
        EXPECT_EQ(after[i].height, before[i].height);
    }
    // Item counts from 1, while the snapshots count from 0: Item 1 is the report, saved as
    // before[0].
    auto restored = icons().Item(vb::Variant(int32_t(1)));
    ASSERT_TRUE(tileOf(*restored));
    EXPECT_TRUE(frameOf(*restored)->isVisible());
    EXPECT_EQ(tileOf(*restored)->hotLabel()->text().toStdString(), "BAS | Shift + F1");
    EXPECT_EQ(tileOf(*icons().Item(vb::Variant(int32_t(2))))->hotLabel()->text().toStdString(),
              "PLT | Cntl + F3");
    EXPECT_EQ(frameOf(*restored)->windowTitle().toStdString(), "Shortcut - Weekly report");

    // A quiet run opens none and keeps the stored ones for the next session.
    session->state.command.quietMode = true;
    session->workspace->LoadWorkspace(file);
    EXPECT_EQ(icons().Count(), 0);
    const std::string again = (home / "again.WRK").string();
    // The collection is empty at this save, so the two shortcuts found later in again.WRK can only
    // come from those kept aside by the quiet load.
    ASSERT_TRUE(session->workspace->SaveWorkspace(again));
    session->state.command.quietMode = false;
    session->workspace->LoadWorkspace(again);
    ASSERT_EQ(icons().Count(), 2);
    EXPECT_EQ(icons().Item(vb::Variant(int32_t(2)))->Description(), "Strain plot");
}

TEST_F(ShortcutWindows, ShiftF1RunsTheScriptsOnItAndTheMenuFollowsTheHotKeys) {
    QAction* menu = window.shortcutsMenu()->menuAction();
    EXPECT_FALSE(menu->isVisible());
    auto first = shortcut(loggingScript("one"), "First one", 1);
    EXPECT_TRUE(menu->isVisible());
    // Entries count from 0 and hot keys from 1, so hot key 1 is entry 0 and hot key 12 is entry
    // 11.
    EXPECT_EQ(window.shortcutEntry(0)->text().toStdString(), "First one");
    EXPECT_FALSE(window.shortcutEntry(9)->isVisible()); // no Ctrl shortcut yet
    auto second = shortcut(loggingScript("two"), "Second one", 1);
    second->setArguments("x");
    auto ctrl = shortcut(loggingScript("ctrl"), "On Ctrl", 12);
    // Two shortcuts share hot key 1: the entry shows the description of the one added last, but
    // the key press below runs both, in the order they were added.
    EXPECT_EQ(window.shortcutEntry(0)->text().toStdString(), "Second one");
    EXPECT_EQ(window.shortcutEntry(11)->text().toStdString(), "On Ctrl");
    // No shortcut here has hot key 10; entry 9 appears because a Ctrl hot key is now in use.
    EXPECT_TRUE(window.shortcutEntry(9)->isVisible());
    EXPECT_FALSE(window.shortcutEntry(1)->isVisible());

    QTest::keyClick(&window, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(played(), (std::vector<std::string>{"one", "two|x"}));
    QTest::keyClick(&window, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(played().back(), "ctrl");

    icons().Clear();
    EXPECT_FALSE(menu->isVisible());
}

// A workspace shortcut replaces every shortcut, itself included, while it plays.
TEST_F(ShortcutWindows, AWorkspaceShortcutLoadsTheShortcutsOfItsWorkspace) {
    shortcut(loggingScript("kept"), "Kept", 0);
    const std::string file = (home / "other.WRK").string();
    ASSERT_TRUE(session->workspace->SaveWorkspace(file));
    icons().Clear();
    auto loader = shortcut(file, "Other workspace", 2);
    // Shares hot key 2 with the loader and comes after it, so the load takes it out of the
    // collection before its turn. The test still holds the object, so being alive is not enough to
    // make it run.
    auto later = shortcut(loggingScript("later"), "Later", 2);
    QTest::keyClick(&window, Qt::Key_F2, Qt::ShiftModifier);
    QApplication::processEvents();
    ASSERT_EQ(icons().Count(), 1);
    EXPECT_EQ(icons().Item(vb::Variant(int32_t(1)))->Description(), "Kept");
    EXPECT_FALSE(fs::exists(log())); // the shortcut removed by the load did not run
    // The tile's double click plays it the same way.
    auto again = shortcut(file, "Again", 0);
    QTest::mouseDClick(tileOf(*again), Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    ASSERT_EQ(icons().Count(), 1);
    EXPECT_EQ(icons().Item(vb::Variant(int32_t(1)))->Description(), "Kept");
}

TEST_F(ShortcutWindows, NewShortcutFromTheBackgroundMenuLandsWhereTheMouseWas) {
    ui.popupAnswers = {"UserIcon"};
    window.BackgroundPopup(QPoint(30, 40));
    // No file answer is queued the first time, so the chooser returns as cancelled.
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].title, "Load Tazmero Script");
    EXPECT_EQ(icons().Count(), 0); // cancelled: nothing added

    const std::string script = loggingScript("daily.check");
    ui.popupAnswers = {"UserIcon"};
    ui.fileAnswers = {script};
    window.BackgroundPopup(QPoint(30, 40));
    ASSERT_EQ(icons().Count(), 1);
    auto icon = icons().Item(vb::Variant(int32_t(1)));
    EXPECT_EQ(icon->Fullpath(), script);
    // The file is daily.check.bas: the description stops at the first dot, unlike the type.
    EXPECT_EQ(icon->Description(), "daily");
    EXPECT_EQ(icon->ScriptType, "BAS"); // the type follows the last dot: a script
    // At 96 dpi the point 30, 40 becomes 450, 600 twips; the tolerance of 1 allows for rounding to
    // whole twips.
    EXPECT_NEAR(icon->Left(), 30 * twips(), 1);
    EXPECT_NEAR(icon->Top(), 40 * twips(), 1);
    EXPECT_EQ(frameOf(*icon)->pos(), QPoint(30, 40));
}

TEST_F(ShortcutWindows, TheTileIsDraggedPlayedByDoubleClickAndClosedLater) {
    auto icon = shortcut(loggingScript("tile"), "A description long enough to wrap twice", 0);
    auto* tile = tileOf(*icon);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->hotLabel()->text().toStdString(), "BAS");
    // 1500 twips is 100 pixels at 96 dpi, with one pixel of tolerance. The height is the wrapped
    // name plus a fixed 450 twips, checked below.
    EXPECT_NEAR(tile->width() * twips(), 1500, twips());
    EXPECT_GT(tile->scriptName()->height(), tile->fontMetrics().height()); // wrapped
    EXPECT_NEAR((tile->height() - tile->scriptName()->height()) * twips(), 450, twips());

    QMdiSubWindow* frame = frameOf(*icon);
    const QPoint start = frame->pos();
    QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(5, 5));
    // Built by hand so that the move carries the left button as held down. From the press at 5, 5
    // to 25, 15 the frame must shift by 20, 10, and the release must add nothing.
    QMouseEvent move(QEvent::MouseMove, QPointF(25, 15), tile->mapToGlobal(QPointF(25, 15)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tile, &move);
    QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(25, 15));
    EXPECT_EQ(frame->pos(), start + QPoint(20, 10));

    QTest::mouseDClick(tile, Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    EXPECT_EQ(played(), (std::vector<std::string>{"tile"}));

    QTest::mousePress(tile, Qt::RightButton, {}, QPoint(10, 10));
    ASSERT_EQ(ui.popups.size(), 1u);
    EXPECT_EQ(ui.popups[0][0].caption, "Delete Shortcut");

    // The user's close is deferred to the main window's tick.
    frame->close();
    EXPECT_EQ(icons().Count(), 1);
    // Called directly so that the test need not wait for the timer. Until then the shortcut stays
    // in the collection although its frame was closed.
    window.tickPendingClose();
    EXPECT_EQ(icons().Count(), 0);
    QApplication::processEvents();
    EXPECT_TRUE(window.mdiArea()->subWindowList().isEmpty());
}

TEST_F(ShortcutWindows, ATileKeepsItsSizeWhenTheWindowsAreMaximizedOrArranged) {
    QMdiSubWindow* other = window.mdiArea()->addSubWindow(new QWidget);
    // QMdiArea passes the maximized state on to the next window activated, which a tile must
    // refuse.
    other->showMaximized();
    window.mdiArea()->setActiveSubWindow(other);
    auto icon = shortcut(loggingScript("small"), "Small", 0);
    window.mdiArea()->setActiveSubWindow(frameOf(*icon));
    QApplication::processEvents();
    EXPECT_FALSE(frameOf(*icon)->isMaximized());
    EXPECT_EQ(frameOf(*icon)->size(), tileOf(*icon)->size());
    EXPECT_NEAR(frameOf(*icon)->width() * twips(), 1500, twips());
    other->showNormal();
    const QSize size = frameOf(*icon)->size();
    window.mdiArea()->tileSubWindows();
    EXPECT_EQ(frameOf(*icon)->size(), size);
    window.mdiArea()->cascadeSubWindows();
    EXPECT_EQ(frameOf(*icon)->size(), size);
}

TEST_F(ShortcutWindows, ShowShortcutsBringsTheTilesToTheFrontThenSendsThemBack) {
    auto icon = shortcut(loggingScript("z"), "Z", 0);
    QMdiSubWindow* other = window.mdiArea()->addSubWindow(new QWidget);
    other->show();
    // Stacking order runs from bottom to top, so back() is the frontmost window and front() the
    // rearmost.
    auto order = [this] { return window.mdiArea()->subWindowList(QMdiArea::StackingOrder); };
    other->raise();
    ASSERT_EQ(order().back(), other);
    window.DispatchToolCommand("ShowIcons");
    EXPECT_EQ(order().back(), frameOf(*icon));
    window.DispatchToolCommand("ShowIcons");
    EXPECT_EQ(order().front(), frameOf(*icon));
    EXPECT_TRUE(ui.shown.empty()) << lastMessage();
}

TEST_F(ShortcutWindows, EditScriptShowsTheScriptInATextWindow) {
    plots::ui::installTextWinWindows(window.mdiArea());
    const std::string script = loggingScript("shown");
    auto icon = shortcut(script, "Shown", 0);
    ui.popupAnswers = {"Edit"};
    icon->ShowPopup();
    // Taken out before the first ASSERT, which would leave the test early and keep the factory
    // installed.
    plots::setTextWinWindowFactory(nullptr);
    auto& texts = *session->app->TextWins;
    ASSERT_EQ(texts.Count(), 1) << lastMessage();
    auto shown = texts.Item(vb::Variant(int32_t(1)));
    EXPECT_EQ(shown->Caption(), "shown.bas");
    EXPECT_EQ(shown->Text(), readBytes(script));
    EXPECT_FALSE(fs::exists(log())); // shown, not run
}

TEST_F(ShortcutWindows, TheEditFormWritesBackOnOkOnly) {
    auto icon = shortcut(loggingScript("edit"), "Edit me", 0);
    // Cancel leaves everything as it was.
    ui.popupAnswers = {"EditShortcut"};
    // No dialog answer is queued, so the form is shown and returns without OK.
    icon->ShowPopup();
    EXPECT_EQ(ui.dialogsShown, (std::vector<std::string>{"frmEditShortcut"}));
    EXPECT_EQ(icon->Description(), "Edit me");

    const std::string other = loggingScript("other");
    ui.fileAnswers = {other};
    // Runs while the form is open. The file answer is queued beforehand because the browse click
    // asks for it at once.
    ui.dialogAnswers.push_back([&](shell::ModalDialog& d) {
        auto& form = dynamic_cast<scripting::ui::FrmEditShortcut&>(d);
        EXPECT_EQ(form.DescriptionBox->text().toStdString(), "Edit me");
        QTest::mouseClick(form.browseButton, Qt::LeftButton);
        form.DescriptionBox->setText("Edited");
        form.ArgumentsBox->setText("1 2");
        QTest::mouseClick(form.okButton, Qt::LeftButton);
    });
    ui.popupAnswers = {"EditShortcut"};
    icon->ShowPopup();
    EXPECT_EQ(ui.fileRequests.back().title, "Choose Tazmero Script");
    EXPECT_EQ(icon->Fullpath(), other);
    EXPECT_EQ(icon->Description(), "Edited");
    EXPECT_EQ(icon->Arguments(), "1 2");
    EXPECT_EQ(tileOf(*icon)->scriptName()->text().toStdString(), "Edited");
    icon->Run();
    // The arguments "1 2" are split at the blank, so the script logs them as two parameters.
    EXPECT_EQ(played(), (std::vector<std::string>{"other|1|2"}));
}

} // namespace
