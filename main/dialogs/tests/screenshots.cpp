// Saves PNGs of the channel list (two files, a pick, the filter dialog) and
// of the options dialog into the folder named on the command line, for
// looking at; not a test.
#include <QApplication>
#include <QDir>

#include <cstdio>

#include "channels/chan_filter_dialog.h"
#include "channels/chan_list_window.h"
#include "channels_test.h"
#include "dialogs/metadata_editor.h"
#include "dialogs/options_dialog.h"
#include "fakes.h"

namespace {

// Positions count from 1 and model rows from 0. The click goes to the viewport because that is the
// widget in which an item view receives the mouse, and visualRect is given in its coordinates.
void click(channels::frmChanList& w, int32_t position, Qt::KeyboardModifiers modifiers = {}) {
    auto& view = w.listView(w.CurrentTab);
    QPoint p = view.visualRect(view.list().index(position - 1, 1)).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, p);
}

void run(const QString& folder) {
    auto home = shell_test::freshHome("screenshots");
    shell::ScriptedUi ui;
    shell_test::RecordingDisplay display;
    shell_test::RecordingHost host;
    shell::Session session(ui, display, host);
    std::string error;
    // When the session does not start, the reason is printed and no picture is taken.
    if (!session.Start({}, shell_test::stageDir(), (home / "Documents").string(), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return;
    }
    session.RestoreSession("tester");
    {
        // The window and the dialogs live in an inner block so that they are destroyed before the
        // session they refer to is shut down.
        channels::frmChanList window(*session.app, ui);
        window.resize(960, 360);
        window.show();
        // A copy under another name gives the list a second file with the same channels.
        std::filesystem::copy_file(shell_test::exampleFile(), home / "SecondRun.quf");
        window.LoadFile(shell_test::exampleFile());
        window.LoadFile((home / "SecondRun.quf").string());
        // Pending events are handled before each picture, so that layout and painting are up to
        // date.
        QApplication::processEvents();
        click(window, 2);
        click(window, 5, Qt::ControlModifier);
        QApplication::processEvents();
        window.grab().save(folder + "/chanlist.png");
        window.OpenFilterDialog();
        QApplication::processEvents();
        window.filterDialog().grab().save(folder + "/chanfilter.png");
        window.filterDialog().ApplyFilter();
        QApplication::processEvents();
        window.grab().save(folder + "/chanlist_groups.png");
        dialogs::frmOptions options(*session.app->workspace, *session.workspace->TestControlObject,
                                    session.app->localIPs, ui);
        options.show();
        QApplication::processEvents();
        options.grab().save(folder + "/options_general.png");
        options.EnterTab(2);
        QApplication::processEvents();
        options.grab().save(folder + "/options_testcontrol.png");
        // A plain click replaces the earlier pick of two, so the editor opens for one channel.
        click(window, 1);
        dialogs::frmEditMetadata editor(*session.app->SelectedChannels, ui);
        editor.show();
        editor.chooseRow(5);
        editor.typeValue("R. Vantongeren");
        QApplication::processEvents();
        editor.grab().save(folder + "/metadata.png");
    }
    session.Shutdown();
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The platform must be chosen before the application object exists. The variable is set
    // without overwriting, so a platform given by the caller is kept.
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: dialogs_screenshots FOLDER\n");
        return 2;
    }
    // The folder and its missing parents are created first, because saving a picture does not
    // create them.
    QDir().mkpath(argv[1]);
    run(argv[1]);
    return 0;
}
