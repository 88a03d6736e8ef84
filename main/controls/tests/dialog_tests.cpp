/*
 * Drives the dialogs and window helpers without a user. A test builds a form, fills it, queues in
 * ui the answers a user would give, runs the call and then reads the form's fields and what ui
 * recorded. A queued dialog answer runs while ShowModal has the form up, so that is where buttons
 * are pressed and final sizes are read; with none queued the dialog counts as cancelled. Answers
 * therefore have to be queued before the call that uses them. The font dialog is reached by a
 * timer instead, since it runs its own event loop.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>

#include <QFontDialog>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "controls/form_helpers.h"
#include "controls/input_box_dialog.h"
#include "controls/ordered_list_dialog.h"
#include "controls/small_dialogs.h"
#include "controls_test.h"
#include "services/busy_events.h"

namespace controls_test {

using controls::frmOrderedList;

class DialogTest : public ControlsTest {};

// Reads the list widget, not the stored candidates, so the tests see which candidates are hidden
// and in which order the others stand.
std::vector<std::string> candidatesShown(const frmOrderedList& d) {
    std::vector<std::string> shown;
    for (int i = 0; i < d.InList->count(); ++i)
        shown.push_back(d.InList->item(i)->text().toStdString());
    return shown;
}

// GetChoice counts from 1 to NumChoices; 0 and NumChoices + 1 give the empty text.
std::vector<std::string> choices(const frmOrderedList& d) {
    std::vector<std::string> chosen;
    for (int32_t i = 1; i <= d.NumChoices; ++i)
        chosen.push_back(d.GetChoice(i));
    return chosen;
}

// Selects candidates by their exact text and adds them. Every text must be shown in the list at
// that moment, since front() on an empty result is undefined. The order of the texts does not
// matter, and where they go depends on the current row of OutList.
void pick(frmOrderedList& d, std::initializer_list<const char*> texts) {
    d.InList->clearSelection();
    for (const char* t : texts)
        d.InList->findItems(t, Qt::MatchExactly).front()->setSelected(true);
    d.AddSelected();
}

TEST_F(DialogTest, OrderedListKeepsOneGroupAndHidesChosenCandidates) {
    frmOrderedList d;
    d.ResetOrderedList();
    d.AddCandidate("A", "X");
    d.AddCandidate("B", "X");
    d.AddCandidate("C", "Y");
    d.StartOrderedList();
    EXPECT_EQ(d.Label1->text(), "Candidates (3)");
    EXPECT_EQ(d.Label2->text(), "Selections (0)");
    // B belongs to X and C to Y. The mixed selection is refused as a whole, so not even B is
    // added.
    pick(d, {"B", "C"});
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "Cannot add items from different groups");
    EXPECT_EQ(d.NumChoices, 0);
    pick(d, {"A"});
    EXPECT_EQ(candidatesShown(d), std::vector<std::string>{"B"}) << "only A's group stays";
    // Removing the only choice also lifts the limit to its group: C comes back along with A, and
    // the candidates stand in the order they were added.
    d.OutList->setCurrentRow(0);
    d.RemoveChosen();
    EXPECT_EQ(candidatesShown(d), (std::vector<std::string>{"A", "B", "C"}));

    d.Mode = controls::olCopy;
    // The new mode shows in the list only after it is formed again.
    d.ReformCandidates();
    pick(d, {"A"});
    // Works a second time because copy mode leaves A among the candidates; pick would otherwise
    // not find it.
    pick(d, {"A"});
    EXPECT_EQ(candidatesShown(d).size(), 3u) << "copy mode shows every candidate";
    EXPECT_EQ(choices(d), (std::vector<std::string>{"A", "A"}));
}

TEST_F(DialogTest, OrderedListOrdersAndChecksItsLimits) {
    frmOrderedList d;
    d.ResetOrderedList();
    for (const char* c : {"a", "b", "c", "d", "e"})
        d.AddCandidate(c);
    // A choice made before the start counts as chosen: of five candidates, the four without c are
    // left to show.
    d.AddChoice("c");
    d.StartOrderedList();
    EXPECT_EQ(d.Label1->text(), "Candidates (4)");
    // Adding while the end marker is chosen appends, in list order.
    pick(d, {"e", "a"});
    EXPECT_EQ(choices(d), (std::vector<std::string>{"c", "a", "e"}));
    // Adding before a chosen entry inserts there.
    d.OutList->setCurrentRow(1);
    pick(d, {"b"});
    EXPECT_EQ(choices(d), (std::vector<std::string>{"c", "b", "a", "e"}));
    // Row 0 cannot go up, and row 3 is the last of the four entries, so it cannot go below the end
    // marker in row 4.
    d.OutList->setCurrentRow(0);
    d.MoveUp();
    d.OutList->setCurrentRow(3);
    d.MoveDown();
    EXPECT_EQ(choices(d), (std::vector<std::string>{"c", "b", "a", "e"}))
        << "nothing past the ends";
    // Row 2 holds a, which changes places with the b above it.
    d.OutList->setCurrentRow(2);
    d.MoveUp();
    EXPECT_EQ(choices(d), (std::vector<std::string>{"c", "a", "b", "e"}));
    // OutList has one row more than there are choices: with four of them, row 4 is the end marker.
    d.OutList->setCurrentRow(d.OutList->count() - 1);
    d.RemoveChosen();
    EXPECT_EQ(d.NumChoices, 4) << "the end marker is not removed";
    EXPECT_EQ(d.GetChoice(0), "");
    EXPECT_EQ(d.GetChoice(5), "");

    // Four entries are chosen at this point, one over the limit, so OK gives a message and the
    // request stays open to correction.
    d.MaximumChoices = 3;
    d.PressOK();
    EXPECT_FALSE(d.OKSelected);
    EXPECT_EQ(ui.shown.back().text, "You are may choose up to 3 items or Cancel");
    EXPECT_EQ(ui.shown.back().title, "Too Many Selections");
    d.ClearSelections();
    // A maximum of 0 sets no upper limit: the two choices made below are accepted with it.
    d.MaximumChoices = 0;
    d.MinimumChoices = 2;
    pick(d, {"a"});
    d.PressOK();
    EXPECT_EQ(ui.shown.back().text, "You must choose at least 2 items or Cancel");
    EXPECT_FALSE(d.OKSelected);
    pick(d, {"b"});
    d.PressOK();
    EXPECT_TRUE(d.OKSelected);
}

TEST_F(DialogTest, OrderedListStartsEveryRequestWithoutAnEarlierOk) {
    // One form serves two requests. If the OK of the first stayed set, the cancelled second one
    // would look accepted to its caller.
    frmOrderedList d;
    d.ResetOrderedList();
    d.AddCandidate("a");
    d.StartOrderedList();
    ui.dialogAnswers.push_back([](shell::ModalDialog& m) {
        // The cast to a reference throws if some other dialog is shown, so the script cannot
        // silently act on the wrong form.
        auto& dialog = dynamic_cast<frmOrderedList&>(m);
        pick(dialog, {"a"});
        dialog.OKButton->click();
    });
    d.ShowModal();
    EXPECT_TRUE(d.OKSelected);
    d.StartOrderedList();
    d.ShowModal(); // nobody answers: cancelled
    EXPECT_FALSE(d.OKSelected);
}

TEST_F(DialogTest, InputBoxLaysOutRowsAndAnswersKeysOrTexts) {
    controls::frmInputBox box;
    box.AddParam(controls::ctltextbox, "Name", "run 1");
    // Lays the row out without showing the box, so its positions can be read straight away.
    box.activate();
    const auto& rows = box.rows();
    EXPECT_EQ(box.pixelsToTwips(rows[0].label->y()), 240);
    // A pixel is 15 twips at 96 dots per inch; the tolerances here allow one or two pixels of
    // rounding.
    EXPECT_NEAR(box.pixelsToTwips(rows[0].control->y()), 495, 15);
    EXPECT_NEAR(box.pixelsToTwips(box.OKButton->y()), 1080, 30);
    EXPECT_NEAR(box.pixelsToTwips(box.height()), 2080, 30);

    box.AddParam(controls::ctllistbox, "Live Monitor Type", "");
    box.AddItem("StripChart", "Strip Chart");
    box.AddItem("XYPlot", "XY Plot");
    box.AddItem("Table", "Tabular (Selected Channels)");
    EXPECT_NEAR(box.pixelsToTwips(box.rows()[1].control->height()), 765, 15);
    // The preset is none of the row's entries, yet it has to survive as the row's text.
    box.AddParam(controls::ctlcombobox, "Scheme", "typed");
    box.AddItem("k1", "Shown one");
    // 99 is no kind of input: the row has only its label, the item added to it is dropped, and its
    // value is the empty text.
    box.AddParam(99, "Just a label", "");
    box.AddItem("ignored");
    ui.dialogAnswers.push_back([](shell::ModalDialog& m) {
        auto& b = dynamic_cast<controls::frmInputBox&>(m);
        // rows() counts from 0 and GetParam from 1, so this is the row read below as parameter 2.
        // Its second entry shows "XY Plot", but the answer is the key, XYPlot.
        static_cast<QListWidget*>(b.rows()[1].control)->setCurrentRow(1);
        b.OKButton->click();
    });
    box.ShowModal();
    EXPECT_TRUE(box.OK);
    EXPECT_EQ(box.GetParam(1), "run 1");
    EXPECT_EQ(box.GetParam(2), "XYPlot");
    EXPECT_EQ(box.GetParam(3), "typed") << "a combo row gives its text, not a key";
    EXPECT_EQ(box.GetParam(4), "");
    // Past the last of the four rows GetParam throws, whereas a row without an input gives the
    // empty text.
    EXPECT_THROW(box.GetParam(5), vb::Error);
}

// An operation that lets events run (a plot behind redrawn with its progress
// shown) holds other input back; an input box that is up takes what is typed.
TEST_F(DialogTest, AnInputBoxTakesItsKeysWhileAWindowBehindRedraws) {
    controls::frmInputBox box;
    box.AddParam(controls::ctltextbox, "Run Description", "");
    bool heldBack = false;
    ui.dialogAnswers.push_back([&heldBack](shell::ModalDialog& m) {
        auto& b = dynamic_cast<controls::frmInputBox&>(m);
        auto* edit = static_cast<QLineEdit*>(b.rows()[0].control);
        // The timer only queues the typing. It runs inside PumpBusyEvents below, which is the
        // moment when other input is held back.
        QTimer::singleShot(0, edit, [&heldBack, edit] {
            // Recorded to prove that the case really arose: had the keys been typed with nothing
            // held back, the text alone would pass for the wrong reason.
            heldBack = shell::InputHeldBack();
            QTest::keyClicks(edit, "typed");
        });
        shell::PumpBusyEvents(std::chrono::milliseconds(0));
        b.OKButton->click();
    });
    box.ShowModal();
    EXPECT_TRUE(heldBack) << "the keys were not typed while events ran held back";
    EXPECT_EQ(box.GetParam(1), "typed");
}

TEST_F(DialogTest, AnInputBoxIsWideEnoughForItsCaption) {
    // The title bar draws the caption in the desktop's bold font, beside the
    // window's icon and buttons: a box that is too narrow cuts it.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    // The short caption fits the box as drawn and must leave its width alone; the two long ones
    // must widen it.
    const struct {
        const char* caption;
        bool widens;
    } cases[] = {
        {"Input Box", false},
        {"Load Setup from Connected Ruxa", true},
        {"A caption much longer than any box of the program was drawn for", true},
    };
    for (const auto& c : cases) {
        controls::frmInputBox box;
        box.setWindowTitle(c.caption);
        box.AddParam(controls::ctltextbox, "Ruxa IP Address", "");
        // Taken after the row is added and before the box is shown, so a difference to the shown
        // width comes from showing it.
        const int designed = box.width();
        int shown = 0;
        ui.dialogAnswers.push_back(
            [&shown](shell::ModalDialog& m) { shown = dynamic_cast<QWidget&>(m).width(); });
        box.ShowModal();
        // The caption's width in bold plus four times the font's height, which stands for the icon
        // and the buttons beside it.
        EXPECT_GE(shown, metrics.horizontalAdvance(c.caption) + 4 * metrics.height()) << c.caption;
        if (c.widens)
            EXPECT_GT(shown, designed) << c.caption;
        else
            EXPECT_EQ(shown, designed) << c.caption;
    }
}

// The rows are placed where the box was sized for them: a box the user or a
// window manager can resize only shows bare space (under a window manager, a
// resizing border along its bottom edge), so it keeps its size, whatever its
// rows, with its buttons inside.
TEST_F(DialogTest, AnInputBoxKeepsTheSizeItsRowsWerePlacedFor) {
    // One case for each kind of input. The long caption also widens its box, so the fixed size has
    // to be the widened one.
    const struct {
        const char* caption;
        int16_t kind;
    } cases[] = {
        {"Load Setup from Connected Ruxa", controls::ctlcombobox},
        {"Run Description", controls::ctltextbox},
        {"Post Run Task Type", controls::ctllistbox},
    };
    for (const auto& c : cases) {
        controls::frmInputBox box;
        box.setWindowTitle(c.caption);
        box.AddParam(c.kind, "Value", "");
        box.AddItem("first");
        box.AddItem("second");
        QSize shown, least, most;
        QRect buttons;
        // Read while the box is up, when its size is final. No button is pressed, so ShowModal
        // ends as a cancel.
        ui.dialogAnswers.push_back([&](shell::ModalDialog& m) {
            auto& b = dynamic_cast<controls::frmInputBox&>(m);
            shown = b.size();
            least = b.minimumSize();
            most = b.maximumSize();
            // The smallest rectangle around both buttons; if the box contains it, neither button
            // is cut.
            buttons = b.OKButton->geometry().united(b.CancelButton->geometry());
        });
        box.ShowModal();
        // With the least and the greatest size both equal to the shown one, the window cannot be
        // resized.
        EXPECT_EQ(least, shown) << c.caption;
        EXPECT_EQ(most, shown) << c.caption;
        EXPECT_TRUE(QRect(QPoint(0, 0), shown).contains(buttons)) << c.caption;
    }
}

TEST_F(DialogTest, InputBoxListChoosesItsFirstEntryAndCancelLeavesOkFalse) {
    controls::frmInputBox box;
    box.AddParam(controls::ctllistbox, "Post Run Task Type", "");
    box.AddItem("Copy");
    box.AddItem("Plot");
    box.ShowModal();
    // After a cancel GetParam still gives a value, here the entry the list chose by itself, so a
    // caller has to look at OK first.
    EXPECT_FALSE(box.OK);
    EXPECT_EQ(box.GetParam(1), "Copy");
}

TEST_F(DialogTest, MessageListShowsItsLinesAndAnswersTheButton) {
    controls::MessageList empty;
    // With no lines added the box is still shown, with empty text and the OK button. Show answers
    // with the numbers of MsgBox: 1 for OK, 6 for Yes and 7 for No.
    EXPECT_EQ(empty.Show(), 1);
    EXPECT_EQ(ui.shown.back().text, "");
    EXPECT_EQ(ui.shown.back().buttons, shell::Buttons::Ok);

    controls::MessageList list;
    list.title = "Q";
    list.Style = vb::Variant(int16_t(4 + 32));
    list.Add("A");
    list.Add("B");
    ui.answers.push_back(shell::Answer::No);
    EXPECT_EQ(list.Show(), 7);
    // Each line ends in CR LF, the last one included.
    EXPECT_EQ(ui.shown.back().text, "A\r\nB\r\n");
    EXPECT_EQ(ui.shown.back().title, "Q");
    EXPECT_EQ(ui.shown.back().buttons, shell::Buttons::YesNo);
    // Show does not empty the list, so C joins the two lines already shown.
    list.Add("C");
    ui.answers.push_back(shell::Answer::Yes);
    EXPECT_EQ(list.Show(), 6);
    EXPECT_EQ(ui.shown.back().text, "A\r\nB\r\nC\r\n");

    // With this text as its style the list returns 0 without asking; the unchanged count shows
    // that no box came up.
    std::size_t before = ui.shown.size();
    list.Style = vb::Variant("OnTop");
    EXPECT_EQ(list.Show(), 0);
    EXPECT_EQ(ui.shown.size(), before);
}

TEST_F(DialogTest, FolderBrowserPassesOnlyAFolderThatExists) {
    // One answer for each call below; the empty text is how a cancel arrives.
    ui.folderAnswers = {"/tmp/chosen", ""};
    EXPECT_EQ(controls::modFolder::BrowseForFolder("Browse for Output Folder",
                                                   QDir::tempPath().toStdString(), true),
              "/tmp/chosen");
    EXPECT_EQ(
        controls::modFolder::BrowseForFolder("Browse for Output Folder", "/no/such/folder", true),
        "")
        << "a cancel gives the empty text";
    // The existing folder is passed on as the place to start, while the one that does not exist is
    // replaced by the empty text.
    EXPECT_EQ(ui.folderStarts, (std::vector<std::string>{QDir::tempPath().toStdString(), ""}));
}

TEST_F(DialogTest, TextEditorReturnsTheTextOnlyAfterOk) {
    controls::frmEditMultiLineStr editor;
    editor.TxtString = "first\r\nsecond";
    ui.dialogAnswers.push_back([](shell::ModalDialog& m) {
        auto& e = dynamic_cast<controls::frmEditMultiLineStr&>(m);
        // An edit followed by Cancel: it must not reach TxtString.
        e.MultiBox->setPlainText("changed");
        e.CancelButton->click();
    });
    editor.ShowModal();
    EXPECT_FALSE(editor.OK);
    EXPECT_EQ(editor.TxtString, "first\r\nsecond");
    ui.dialogAnswers.push_back([](shell::ModalDialog& m) {
        dynamic_cast<controls::frmEditMultiLineStr&>(m).OKButton->click();
    });
    // The same form opens again and must be filled from TxtString anew; text left over from the
    // cancelled edit would come back as "changed". The CR LF between the lines must also survive
    // the trip through the text box.
    editor.ShowModal();
    EXPECT_TRUE(editor.OK);
    EXPECT_EQ(editor.TxtString, "first\r\nsecond") << "OK without edits gives the text back";

    editor.show();
    editor.resizeTwips(10000, 6000);
    // The resize has to be delivered before the positions are read. At a width of 10000 twips OK
    // moves to 8080 and Cancel to 9040, while Help stays at 120 from the left.
    QApplication::processEvents();
    EXPECT_NEAR(editor.pixelsToTwips(editor.OKButton->x()), 10000 - 1920, 15);
    EXPECT_NEAR(editor.pixelsToTwips(editor.CancelButton->x()), 10000 - 960, 15);
    EXPECT_NEAR(editor.pixelsToTwips(editor.CancelButton->y()), 6000 - 465, 15);
    EXPECT_NEAR(editor.pixelsToTwips(editor.HelpButton->x()), 120, 15);
    EXPECT_NEAR(editor.pixelsToTwips(editor.MultiBox->width()), 10000 - 225, 15);
}

TEST_F(DialogTest, FormHelpersShowHideRestoreAndPlaceWindows) {
    QWidget form;
    form.resize(300, 200);
    controls::SetFormVisible(form, true);
    EXPECT_TRUE(form.isVisible());
    form.showMinimized();
    EXPECT_FALSE(controls::IsNotMinimized(form));
    // Safe to call for a window that may be absent: see the null below.
    controls::RestoreIfMinimized(&form);
    EXPECT_TRUE(controls::IsNotMinimized(form));
    controls::RestoreIfMinimized(nullptr); // no window: nothing
    controls::SetFormVisible(form, false);
    EXPECT_FALSE(form.isVisible());
    // A window hidden while maximised stays hidden.
    form.setWindowState(Qt::WindowMaximized);
    controls::SetFormVisible(form, true);
    EXPECT_FALSE(form.isVisible());
    // Takes the maximised state off again, so that the hidden form ends in its normal state.
    form.setWindowState(Qt::WindowNoState);

    QWidget prompt;
    prompt.resize(240, 120);
    prompt.show();
    controls::PlaceFormCentred(prompt, true);
    EXPECT_TRUE(prompt.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Setting window flags with setWindowFlags hides a Qt window, so being visible after the
    // change is not a matter of course.
    EXPECT_TRUE(prompt.isVisible());
    const QPoint centre = prompt.screen()->availableGeometry().center();
    // Centring halves odd sizes, which can put the centre a pixel off in each direction.
    EXPECT_LE((prompt.frameGeometry().center() - centre).manhattanLength(), 2);
    controls::PlaceFormCentred(prompt, false);
    EXPECT_FALSE(prompt.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    const QScreen* screen = prompt.screen();
    // A height of 15750 must come out as the whole screen height in twips: 800 pixels at 96 dots
    // per inch would give 12000.
    EXPECT_NEAR(controls::ScaleByScreenHeight(15750, &prompt),
                screen->geometry().height() * 1440.0 / screen->logicalDotsPerInchY(), 1e-9);
    // True is -1 in Visual Basic, not 1.
    EXPECT_TRUE(controls::LongToBoolean(-1));
    EXPECT_FALSE(controls::LongToBoolean(0));
}

TEST_F(DialogTest, ChooseFontKeepsTheSpecOnCancelAndTakesTheChoiceOnOK) {
    for (bool accept : {false, true}) {
        shell::FontDescription font =
            shell::ParseFontDescription("Liberation Sans|9|True|False|True|False|255");
        // Queued before ChooseFont blocks, the timer fires inside the dialog's own event loop,
        // when that dialog is the active modal widget.
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (!accept) {
                dialog->reject();
                return;
            }
            dialog->accept();
        });
        EXPECT_EQ(controls::ChooseFont(font, nullptr), accept);
        if (!accept) {
            // After a cancel the whole description is compared, so no field may have changed on
            // the way.
            EXPECT_EQ(shell::FormatFontDescription(font),
                      "Liberation Sans|9|True|False|True|False|255");
            continue;
        }
        // OK on the preset gives the same font description back.
        EXPECT_EQ(font.Size, 9);
        EXPECT_TRUE(font.Bold);
        EXPECT_FALSE(font.Italic);
        EXPECT_TRUE(font.Underline);
        EXPECT_EQ(font.Color, 255) << "the dialog has no colour: it stays";
    }
}

} // namespace controls_test
