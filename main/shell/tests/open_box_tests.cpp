// The file box offscreen, worked through its own keys and buttons as a user
// works it: names typed and Return, double-clicks, Enter and Backspace in the
// list, the type list, Cancel and Escape; what the program's callers get back
// is the chosen files' (the folder's) bytes, from its Open, Save and folder
// questions. With TZ_SCREENSHOT_DIR set, the box is saved there as a PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fakes.h"
#include "file_box_list.h"
#include "open_box.h"
#include "test_share.h"
#include "widget_ui.h"

namespace {

namespace fs = std::filesystem;
using shell::ui::OpenBox;

const std::string latinFile = "Mess\xfcng.quf";
const std::string latinFolder = "J\xfcrgen";
const QString replacement = QChar(0xFFFD);

// Shows the Open box of `request` through the UI services as the program
// does, runs `user` on it once it is up, and answers what the services
// answered.
std::string withBox(const std::function<std::string(shell::ui::WidgetUi&)>& ask,
                    const std::function<void(OpenBox&)>& user, const char* picture = nullptr) {
    shell::ui::WidgetUi widgets;
    QTimer::singleShot(0, [&] {
        auto* box = dynamic_cast<OpenBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(file_box_list::waitForList(*box)) << "the folder was not listed";
        if (const char* folder = std::getenv("TZ_SCREENSHOT_DIR"); folder && picture)
            box->grab().save(QString(folder) + "/" + picture);
        user(*box);
        // A box the steps left open would hang the test.
        if (box->isVisible())
            box->reject();
    });
    return ask(widgets);
}

std::string withOpenBox(shell::FileDialogRequest& request,
                        const std::function<void(OpenBox&)>& user, const char* picture = nullptr) {
    return withBox([&](shell::ui::WidgetUi& ui) { return ui.ShowOpenDialog(request); }, user,
                   picture);
}

std::vector<QString> listedNames(OpenBox& box) {
    return file_box_list::shownNames(*box.files);
}

void doubleClick(OpenBox& box, const QString& shown) {
    file_box_list::doubleClick(*box.files, shown);
}

void click(OpenBox& box, const QString& shown, Qt::KeyboardModifiers keys = {}) {
    file_box_list::click(*box.files, shown, keys);
}

// Answers the next message box over the file box with `button`, as a user
// clicks it, and keeps its text.
void noteNextMessage(QString& text, QMessageBox::StandardButton button = QMessageBox::Ok) {
    QTimer::singleShot(0, [&text, button] {
        if (auto* message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = message->text();
            ASSERT_NE(message->button(button), nullptr);
            QTest::mouseClick(message->button(button), Qt::LeftButton);
        }
    });
}

// Calls `shown` each time a file box comes up.
class WhenABoxShows : public QObject {
  public:
    explicit WhenABoxShows(std::function<void()> shown) : shown_(std::move(shown)) {
        QApplication::instance()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && dynamic_cast<OpenBox*>(watched))
            shown_();
        return false;
    }

  private:
    std::function<void()> shown_;
};

class OpenBoxWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        home = shell_test::freshHome("open_box_window");
        d = home / "d";
        fs::create_directories(d / latinFolder);
        for (const std::string& name : {latinFile, std::string("a.txt"), std::string("b.txt")})
            std::ofstream(d / name) << name;
        std::ofstream(d / latinFolder / "inner.quf") << "x";
        request.DialogTitle = "Load Channels List";
        request.Filters = {"All Kavro Files (*.QUF;*.QUV)|*.quf;*.quv", "Texts (*.TXT)|*.txt"};
        request.FilterIndex = 1;
        request.InitDir = d.string();
        request.MultiSelect = true;
    }
    fs::path home, d;
    shell::FileDialogRequest request;
};

// Names typed into the name box and Return; Cancel and Escape answer
// nothing and leave the request as the caller set it.
TEST_F(OpenBoxWindow, TypedNamesAndReturnOpenCancelAndEscapeAnswerNothing) {
    for (const bool escape : {false, true}) {
        EXPECT_EQ(withOpenBox(request,
                              [&](OpenBox& box) {
                                  box.fileName->setText("a.txt");
                                  if (escape)
                                      QTest::keyClick(box.fileName, Qt::Key_Escape);
                                  else
                                      QTest::mouseClick(box.cancelButton, Qt::LeftButton);
                              }),
                  "");
        EXPECT_EQ(request.FilterIndex, 1);
        EXPECT_EQ(request.InitDir, d.string());
    }
    // Two names typed: the answer names the last one typed first, and the
    // request learns the folder and the type in use.
    request.InitDir = home.string();
    EXPECT_EQ(withOpenBox(request,
                          [](OpenBox& box) {
                              box.fileName->setText("\"d/a.txt\" \"d/b.txt\"");
                              QTest::keyClick(box.fileName, Qt::Key_Return);
                          }),
              (d / "b.txt").string() + "|" + (d / "a.txt").string());
    EXPECT_EQ(request.InitDir, d.string());
    EXPECT_EQ(request.FilterIndex, 1);

    // The Latin-1 name typed as the list shows it, then the Open button.
    request.InitDir = d.string();
    EXPECT_EQ(withOpenBox(request,
                          [](OpenBox& box) {
                              // QTest types ASCII only: the rest is inserted
                              // as a paste would.
                              QTest::keyClicks(box.fileName, "Mess");
                              box.fileName->insert(replacement + "ng.quf");
                              QTest::mouseClick(box.openButton, Qt::LeftButton);
                          }),
              (d / latinFile).string());
}

// The list as a user works it with the mouse and the keys: a folder named
// in Latin-1 opened by a double-click and left with Backspace, entered again
// with the arrow keys and Enter; a file named in Latin-1 double-clicked is
// answered as its bytes.
TEST_F(OpenBoxWindow, DoubleClicksEnterAndBackspaceWalkTheListAndOpenTheLatin1File) {
    const QString folderShown = "J" + replacement + "rgen";
    const QString fileShown = "Mess" + replacement + "ng.quf";
    const std::string answer = withOpenBox(
        request,
        [&](OpenBox& box) {
            EXPECT_EQ(box.lookIn->text(), QString::fromStdString(d.string()));
            EXPECT_EQ(listedNames(box), (std::vector<QString>{folderShown, fileShown}));
            EXPECT_EQ(box.fileTypes->currentText(), "All Kavro Files (*.QUF;*.QUV)");
            doubleClick(box, folderShown);
            EXPECT_EQ(box.lookIn->text(), QString::fromStdString(d.string()) + "/" + folderShown);
            EXPECT_EQ(listedNames(box), std::vector<QString>{"inner.quf"});
            box.files->setFocus();
            QTest::keyClick(box.files, Qt::Key_Backspace);
            EXPECT_EQ(box.lookIn->text(), QString::fromStdString(d.string()));
            // The first row is current: Space picks it, Enter opens it.
            QTest::keyClick(box.files, Qt::Key_Space, Qt::ControlModifier);
            QTest::keyClick(box.files, Qt::Key_Return);
            EXPECT_EQ(listedNames(box), std::vector<QString>{"inner.quf"});
            QTest::mouseClick(box.upButton, Qt::LeftButton);
            doubleClick(box, fileShown);
        },
        "open_box.png");
    EXPECT_EQ(answer, (d / latinFile).string());
    EXPECT_EQ(request.InitDir, d.string());
}

// The type list shows the files of the type chosen; files picked with Ctrl
// in the list go into the name box quoted in the order picked, and Open
// answers them from the last one back; a name that is not there is told in a
// box over the Open box, which stays.
TEST_F(OpenBoxWindow, TheTypeListPickedFilesAndANameThatIsNotThere) {
    QString told;
    const std::string answer = withOpenBox(request, [&](OpenBox& box) {
        box.fileTypes->setCurrentIndex(1);
        EXPECT_EQ(listedNames(box),
                  (std::vector<QString>{"J" + replacement + "rgen", "a.txt", "b.txt"}));
        click(box, "b.txt");
        click(box, "a.txt", Qt::ControlModifier);
        EXPECT_EQ(box.fileName->text(), "\"b.txt\" \"a.txt\"");
        box.fileName->setText("c.txt");
        noteNextMessage(told);
        QTest::keyClick(box.fileName, Qt::Key_Return);
        EXPECT_TRUE(box.isVisible());
        click(box, "b.txt");
        click(box, "a.txt", Qt::ControlModifier);
        QTest::mouseClick(box.openButton, Qt::LeftButton);
    });
    EXPECT_EQ(told, "c.txt\nFile not found.\nCheck the file name and try again.");
    EXPECT_EQ(answer, (d / "a.txt").string() + "|" + (d / "b.txt").string());
    EXPECT_EQ(request.FilterIndex, 2);
}

// Where one file is asked for, the list picks one, and the callers of the
// simple open question get its bytes.
TEST_F(OpenBoxWindow, OneFileWhereOneIsAskedFor) {
    shell::ui::WidgetUi widgets;
    std::string answer;
    QTimer::singleShot(0, [&] {
        auto* box = dynamic_cast<OpenBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(file_box_list::waitForList(*box)) << "the folder was not listed";
        EXPECT_EQ(box->windowTitle(), "Load Material");
        EXPECT_EQ(box->files->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_EQ(box->fileTypes->count(), 2);
        box->fileTypes->setCurrentIndex(1);
        doubleClick(*box, "Mess" + replacement + "ng.quf");
        if (box->isVisible())
            box->reject();
    });
    answer = widgets.ChooseOpenFile("Load Material", "Texts (*.TXT)|*.txt|All Files (*.*)|*.*",
                                    d.string());
    EXPECT_EQ(answer, (d / latinFile).string());
}

// Save: into the folder named in Latin-1 by a double-click, a new name
// typed without extension takes the type's; an existing name asks first, No
// keeps the box open, Yes saves over it. The request learns the type and
// folder.
TEST_F(OpenBoxWindow, SaveTypesANewNameAndAsksBeforeReplacingAFile) {
    request.MultiSelect = false;
    request.OverwritePrompt = true;
    request.FilterIndex = 2;
    request.FileName = "proposed";
    auto save = [&](shell::ui::WidgetUi& ui) { return ui.ShowSaveDialog(request); };
    const QString folderShown = "J" + replacement + "rgen";
    std::string answer = withBox(
        save,
        [&](OpenBox& box) {
            EXPECT_EQ(box.windowTitle(), "Load Channels List");
            EXPECT_EQ(box.openButton->text(), "&Save");
            EXPECT_EQ(box.fileName->text(), "proposed");
            EXPECT_EQ(listedNames(box), (std::vector<QString>{folderShown, "a.txt", "b.txt"}));
            doubleClick(box, folderShown);
            box.fileName->selectAll();
            QTest::keyClicks(box.fileName, "Bericht");
            QTest::keyClick(box.fileName, Qt::Key_Return);
        },
        "save_box.png");
    EXPECT_EQ(answer, (d / latinFolder / "Bericht.txt").string());
    EXPECT_EQ(request.InitDir, (d / latinFolder).string());
    EXPECT_EQ(request.FilterIndex, 2);

    request.InitDir = d.string();
    QString asked, askedAgain;
    answer = withBox(save, [&](OpenBox& box) {
        click(box, "a.txt");
        EXPECT_EQ(box.fileName->text(), "a.txt");
        noteNextMessage(asked, QMessageBox::No);
        QTest::mouseClick(box.openButton, Qt::LeftButton);
        EXPECT_TRUE(box.isVisible());
        box.fileName->setText("b");
        noteNextMessage(askedAgain, QMessageBox::Yes);
        QTest::keyClick(box.fileName, Qt::Key_Return);
    });
    EXPECT_EQ(asked, QString::fromStdString((d / "a.txt").string()) +
                         " already exists.\nDo you want to replace it?");
    EXPECT_EQ(askedAgain, QString::fromStdString((d / "b.txt").string()) +
                              " already exists.\nDo you want to replace it?");
    EXPECT_EQ(answer, (d / "b.txt").string());
}

// After a double-click into a folder that holds files, the keys are in the
// name box and Enter, there or in the list, saves under the name typed or
// proposed, never over the list's first file; a row counts once the user
// picks it (the arrows). A name in a folder that does not exist says so.
TEST_F(OpenBoxWindow, EnterAfterADoubleClickIntoAFolderTakesTheNameNotTheFirstRow) {
    request.MultiSelect = false;
    request.OverwritePrompt = true;
    request.FilterIndex = 2;
    fs::create_directories(d / "Sub");
    for (const char* name : {"keepme.txt", "later.txt"})
        std::ofstream(d / "Sub" / name) << "kept";
    auto save = [&](shell::ui::WidgetUi& ui) { return ui.ShowSaveDialog(request); };
    QString replaceAsked;
    const struct {
        const char* how;
        const char* proposed;
        std::function<void(OpenBox&)> typeAndEnter;
        fs::path answer;
    } cases[] = {
        {"typed, Enter in the name box", "",
         [](OpenBox& box) {
             QTest::keyClicks(box.fileName, "victim");
             doubleClick(box, "Sub");
             ASSERT_EQ(QApplication::focusWidget(), box.fileName);
             QTest::keyClick(box.fileName, Qt::Key_Return);
         },
         d / "Sub" / "victim.txt"},
        {"proposed, Enter in the list", "sim",
         [](OpenBox& box) {
             doubleClick(box, "Sub");
             box.files->setFocus();
             QTest::keyClick(box.files, Qt::Key_Return);
         },
         d / "Sub" / "sim.txt"},
        {"proposed, a row picked with the arrows", "sim",
         [&replaceAsked](OpenBox& box) {
             doubleClick(box, "Sub");
             box.files->setFocus();
             QTest::keyClick(box.files, Qt::Key_Down);
             EXPECT_EQ(box.fileName->text(), "later.txt");
             noteNextMessage(replaceAsked, QMessageBox::Yes);
             QTest::keyClick(box.files, Qt::Key_Return);
         },
         d / "Sub" / "later.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        request.InitDir = d.string();
        request.FileName = c.proposed;
        const std::string answer = withBox(save, [&](OpenBox& box) {
            box.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
            box.fileName->setFocus();
            c.typeAndEnter(box);
        });
        EXPECT_EQ(answer, c.answer.string());
    }
    EXPECT_EQ(replaceAsked, QString::fromStdString((d / "Sub" / "later.txt").string()) +
                                " already exists.\nDo you want to replace it?");

    request.InitDir = d.string();
    request.FileName = "";
    QString told;
    const std::string answer = withBox(save, [&](OpenBox& box) {
        box.fileName->setText("nowhere/victim");
        noteNextMessage(told);
        QTest::keyClick(box.fileName, Qt::Key_Return);
        EXPECT_TRUE(box.isVisible());
    });
    EXPECT_EQ(answer, "");
    EXPECT_EQ(told,
              QString::fromStdString("nowhere/victim\nThe folder " + (d / "nowhere").string() +
                                     " does not exist.\nCheck the folder name and try again."));
}

// A limit a user would notice, in ms. Only the sanitized stage scales it:
// there every step of the window costs several times as much, and with
// sixteen copies of these tests on two busy cores the box closed up to 1.6 s
// after Escape and the window once did not answer for 2 s, where the normal
// build, loaded alike, kept within its limits.
qint64 noticedAfter(qint64 ms) {
    const char* sanitized = std::getenv("TZ_SANITIZED_STAGE");
    return sanitized && std::string(sanitized) == "1" ? ms * 5 : ms;
}

// A folder on a slow share (each look-up 100 ms): the box comes up, shows
// the entries as they are read while the window keeps answering, and
// Escape or Cancel closes it at once, the read ended.
TEST_F(OpenBoxWindow, ASlowShareIsListedAsItComesAndEscapeOrCancelEndsItAtOnce) {
    const fs::path backing = home / "backing", mount = home / "share";
    fs::create_directories(backing / "runs");
    const int files = 20;
    for (int i = 0; i < files; ++i)
        std::ofstream(backing / "runs" / ("run" + std::to_string(i) + ".quf")) << i;
    TestShare share(backing, mount, "delay=100");
    if (!share.mounted())
        GTEST_SKIP() << share.skipReason();
    request.InitDir = (mount / "runs").string();
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        shell::ui::WidgetUi widgets;
        QElapsedTimer clock, sinceTick;
        qint64 longestGap = 0, pressedAt = -1;
        int rowsWhilstReading = -1;
        bool readingWhenPressed = false;
        // The window answers from the moment the box is up.
        WhenABoxShows shown([&] { sinceTick.restart(); });
        QTimer ticks;
        ticks.setInterval(50);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            auto* box = dynamic_cast<OpenBox*>(QApplication::activeModalWidget());
            if (!box || pressedAt >= 0)
                return;
            if (sinceTick.isValid())
                longestGap = std::max(longestGap, sinceTick.elapsed());
            sinceTick.restart();
            const int rows = box->files->model()->rowCount();
            if (rows < 3 || !box->model().listing())
                return;
            rowsWhilstReading = rows;
            readingWhenPressed = true;
            if (const char* folder = std::getenv("TZ_SCREENSHOT_DIR"); folder && escape)
                box->grab().save(QString(folder) + "/open_box_slow_share.png");
            pressedAt = clock.elapsed();
            if (escape)
                QTest::keyClick(box->fileName, Qt::Key_Escape);
            else
                QTest::mouseClick(box->cancelButton, Qt::LeftButton);
        });
        clock.start();
        ticks.start();
        shell::FileDialogRequest asked = request;
        const std::string answer = widgets.ShowOpenDialog(asked);
        const qint64 closedAt = clock.elapsed();
        ticks.stop();
        EXPECT_EQ(answer, "");
        ASSERT_GE(pressedAt, 0) << "the entries never showed while the folder was read";
        EXPECT_TRUE(readingWhenPressed);
        EXPECT_GE(rowsWhilstReading, 3);
        EXPECT_LT(rowsWhilstReading, files);
        EXPECT_LT(closedAt - pressedAt, noticedAfter(1000))
            << "the box closed " << closedAt - pressedAt << " ms after the key";
        EXPECT_LT(longestGap, noticedAfter(500))
            << "the window did not answer for " << longestGap << " ms";
        EXPECT_EQ(asked.InitDir, request.InitDir);
    }
}

// The folder question: the box lists folders only and has no types; a
// folder named in Latin-1 picked and Choose answers its bytes; Choose with
// nothing picked answers the folder shown; Escape answers nothing. A start
// folder that is gone opens the nearest one above.
TEST_F(OpenBoxWindow, TheFolderQuestionChoosesAFolderPickedOrShown) {
    const QString folderShown = "J" + replacement + "rgen";
    auto browse = [&](shell::ui::WidgetUi& ui) {
        return ui.BrowseForFolder("Output Folder", (d / "gone" / "deeper").string(), true);
    };
    std::string answer = withBox(
        browse,
        [&](OpenBox& box) {
            EXPECT_EQ(box.windowTitle(), "Output Folder");
            EXPECT_EQ(box.lookIn->text(), QString::fromStdString(d.string()));
            EXPECT_FALSE(box.fileTypes->isVisible());
            EXPECT_EQ(listedNames(box), std::vector<QString>{folderShown});
            click(box, folderShown);
            EXPECT_EQ(box.fileName->text(), folderShown);
            QTest::mouseClick(box.openButton, Qt::LeftButton);
        },
        "folder_box.png");
    EXPECT_EQ(answer, (d / latinFolder).string());
    answer = withBox(browse, [&](OpenBox& box) {
        box.files->setFocus();
        QTest::keyClick(box.files, Qt::Key_Space, Qt::ControlModifier);
        QTest::keyClick(box.files, Qt::Key_Return);
        EXPECT_EQ(listedNames(box), std::vector<QString>{});
        QTest::mouseClick(box.openButton, Qt::LeftButton);
    });
    EXPECT_EQ(answer, (d / latinFolder).string());
    EXPECT_EQ(withBox(browse, [](OpenBox& box) { QTest::keyClick(box.fileName, Qt::Key_Escape); }),
              "");
}

// Each step of a test below and what the box shows after it.
struct Shown {
    QString lookIn, name, type;
    std::vector<QString> names;
};

Shown shownBy(OpenBox& box) {
    return {box.lookIn->text(), box.fileName->text(), box.fileTypes->currentText(),
            listedNames(box)};
}

void expectShown(const Shown& seen, const Shown& expected, const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(seen.lookIn, expected.lookIn);
    EXPECT_EQ(seen.name, expected.name);
    EXPECT_EQ(seen.type, expected.type);
    EXPECT_EQ(seen.names, expected.names);
}

// A name typed into a Save box, or proposed by its caller, stays while the
// user walks the folders (double-clicks, Enter, Backspace, Up); a name the
// list put there goes with the folder it was picked in.
TEST_F(OpenBoxWindow, ASaveBoxKeepsTheNameTypedOrProposedWhileTheUserWalksTheFolders) {
    request.MultiSelect = false;
    request.FilterIndex = 2;
    request.FileName = "sim";
    const QString folderShown = "J" + replacement + "rgen";
    const QString here = QString::fromStdString(d.string());
    const QString inner = here + "/" + folderShown;
    const std::string answer =
        withBox([&](shell::ui::WidgetUi& ui) { return ui.ShowSaveDialog(request); },
                [&](OpenBox& box) {
                    const QString texts = "Texts (*.TXT)";
                    const std::vector<QString> top = {folderShown, "a.txt", "b.txt"};
                    expectShown(shownBy(box), {here, "sim", texts, top}, "opened");
                    doubleClick(box, folderShown);
                    expectShown(shownBy(box), {inner, "sim", texts, {}}, "folder double-clicked");
                    QTest::mouseClick(box.upButton, Qt::LeftButton);
                    expectShown(shownBy(box), {here, "sim", texts, top}, "Up");
                    box.fileName->selectAll();
                    QTest::keyClicks(box.fileName, "keepme");
                    doubleClick(box, folderShown);
                    expectShown(shownBy(box), {inner, "keepme", texts, {}}, "typed, folder opened");
                    box.files->setFocus();
                    QTest::keyClick(box.files, Qt::Key_Backspace);
                    expectShown(shownBy(box), {here, "keepme", texts, top}, "Backspace");
                    click(box, "a.txt");
                    expectShown(shownBy(box), {here, "a.txt", texts, top}, "a file picked");
                    doubleClick(box, folderShown);
                    expectShown(shownBy(box), {inner, "", texts, {}}, "picked, folder opened");
                    box.fileName->setText("keepme");
                    QTest::keyClick(box.fileName, Qt::Key_Return);
                });
    EXPECT_EQ(answer, (d / latinFolder / "keepme.txt").string());
}

// A pattern typed lists what it matches in the folder typed for, shown as
// the type in force; in another folder, or once a type is chosen (the one
// shown before too), the type's files are listed again.
TEST_F(OpenBoxWindow, ATypedPatternIsTheTypeShownAndHoldsInItsFolderOnly) {
    fs::create_directories(d / "big");
    for (const char* name : {"x.txt", "y.quf"})
        std::ofstream(d / "big" / name) << name;
    const QString folderShown = "J" + replacement + "rgen";
    const QString fileShown = "Mess" + replacement + "ng.quf";
    const QString here = QString::fromStdString(d.string());
    const QString kavro = "All Kavro Files (*.QUF;*.QUV)";
    withOpenBox(request, [&](OpenBox& box) {
        auto type = [&](const char* text) {
            box.fileName->setText(text);
            QTest::keyClick(box.fileName, Qt::Key_Return);
        };
        const std::vector<QString> top = {"big", folderShown, fileShown};
        expectShown(shownBy(box), {here, "", kavro, top}, "opened");
        type("big/*.txt");
        expectShown(shownBy(box), {here + "/big", "big/*.txt", "*.txt", {"x.txt"}},
                    "big/*.txt typed");
        type("..");
        expectShown(shownBy(box), {here, "", kavro, top}, ".. typed");
        EXPECT_EQ(box.fileTypes->count(), 2);
        type("*.txt");
        expectShown(shownBy(box), {here, "*.txt", "*.txt", {"big", folderShown, "a.txt", "b.txt"}},
                    "*.txt typed");
        // The type list worked from the keyboard: Home chooses its first
        // entry, the type that was shown before the pattern.
        box.fileTypes->setFocus();
        QTest::keyClick(box.fileTypes, Qt::Key_Home);
        expectShown(shownBy(box), {here, "", kavro, top}, "first type chosen");
        EXPECT_EQ(box.fileTypes->count(), 2);
        type("*.txt");
        doubleClick(box, "big");
        expectShown(shownBy(box), {here + "/big", "", kavro, {"y.quf"}}, "folder double-clicked");
    });
}

// From the keyboard: Shift+Tab from the name box reaches the list with its
// first row current but not picked, and Enter opens that row; Ctrl+Down
// moves the focus without picking, and Enter opens the row it is on.
TEST_F(OpenBoxWindow, EnterOpensTheRowWithTheFocusWhenNoneIsPicked) {
    const QString folderShown = "J" + replacement + "rgen";
    const QString here = QString::fromStdString(d.string());
    const std::string answer = withOpenBox(request, [&](OpenBox& box) {
        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        box.fileName->setFocus();
        QTest::keyClick(box.fileName, Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), box.files);
        EXPECT_EQ(box.files->currentIndex().row(), 0);
        EXPECT_TRUE(box.files->selectionModel()->selectedRows().isEmpty());
        QTest::keyClick(box.files, Qt::Key_Return);
        expectShown(shownBy(box),
                    {here + "/" + folderShown, "", "All Kavro Files (*.QUF;*.QUV)", {"inner.quf"}},
                    "Shift+Tab, Enter");
        QTest::keyClick(box.files, Qt::Key_Backspace);
        QTest::keyClick(box.files, Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(box.files->currentIndex().row(), 1);
        EXPECT_TRUE(box.files->selectionModel()->selectedRows().isEmpty());
        QTest::keyClick(box.files, Qt::Key_Return);
    });
    EXPECT_EQ(answer, (d / latinFile).string());
}

// A file the user may not write in place is not offered for replacing: the
// box says it is read-only and stays open, whatever the caller asked.
TEST_F(OpenBoxWindow, SavingOverAReadOnlyFileIsRefusedSayingSo) {
    request.MultiSelect = false;
    request.FilterIndex = 2;
    fs::permissions(d / "a.txt",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (const bool ask : {true, false}) {
        request.OverwritePrompt = ask;
        QString told;
        const std::string answer =
            withBox([&](shell::ui::WidgetUi& ui) { return ui.ShowSaveDialog(request); },
                    [&](OpenBox& box) {
                        box.fileName->setText("a");
                        noteNextMessage(told);
                        QTest::keyClick(box.fileName, Qt::Key_Return);
                        EXPECT_TRUE(box.isVisible());
                        EXPECT_EQ(box.fileName->text(), "a");
                    });
        EXPECT_EQ(answer, "");
        EXPECT_EQ(told, QString::fromStdString((d / "a.txt").string()) +
                            "\nis read-only.\nSave under another name, or make the file "
                            "writable first.");
    }
}

// A box whose caller names no folder opens in the user's data folder, and
// next time in the folder its kind of box chose last.
TEST_F(OpenBoxWindow, ABoxWithNoFolderOpensInTheDataFolderThenWhereItsKindChoseLast) {
    request.InitDir.clear();
    request.MultiSelect = false;
    const fs::path data = home / "Documents" / "Kavro" / "Tazmero";
    fs::create_directories(data);
    shell::ui::WidgetUi widgets;
    auto openOnce = [&](const std::function<void(OpenBox&)>& user) {
        QTimer::singleShot(0, [&] {
            auto* box = dynamic_cast<OpenBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(file_box_list::waitForList(*box)) << "the folder was not listed";
            user(*box);
            if (box->isVisible())
                box->reject();
        });
        shell::FileDialogRequest asked = request;
        return widgets.ShowOpenDialog(asked);
    };
    QString opened;
    EXPECT_EQ(openOnce([&](OpenBox& box) {
                  opened = box.lookIn->text();
                  box.fileName->setText(QString::fromStdString((d / "a.txt").string()));
                  box.fileTypes->setCurrentIndex(1);
                  QTest::keyClick(box.fileName, Qt::Key_Return);
              }),
              (d / "a.txt").string());
    EXPECT_EQ(opened, QString::fromStdString(data.string()));
    openOnce([&](OpenBox& box) { opened = box.lookIn->text(); });
    EXPECT_EQ(opened, QString::fromStdString(d.string()));
    // Another kind of box has its own.
    request.Filters = {"Plot Scripts (*.PLT)|*.plt"};
    openOnce([&](OpenBox& box) { opened = box.lookIn->text(); });
    EXPECT_EQ(opened, QString::fromStdString(data.string()));
}

} // namespace
