// Every analysis dialog as a new user meets it: opened fresh from its type's
// defaults and run on the example recording, every result channel read back;
// Enter and Esc; values a field does not take; the window a command is for
// in front of the others.
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>

#include <QLocale>

#include <cstdlib>
#include <set>

#include "an_playback.h"
#include "analysis/type_registry.h"
#include "dialog_window_test.h"
#include "dialogs/bin_editor.h"
#include "dialogs/pv_matrix_dialog.h"
#include "dialogs/spectral_dialogs.h"
#include "vbrt/conversions.h"

namespace {

using dialogs::AnalysisForm;
using dialogs_test::DialogWindowTest;
namespace fs = std::filesystem;

class FreshDialogTest : public DialogWindowTest {
  protected:
    // The dialog of a type opened from its defaults, as the menus open it.
    AnalysisForm* openFresh(const std::string& type) {
        auto* dialog = openByScript(type);
        EXPECT_NE(dialog, nullptr) << type;
        return dialog;
    }
    void closeDialog(AnalysisForm& dialog) {
        click(dialog.CancelButton);
        window.tickPendingClose();
    }
    // The messages shown since the last call, but the resampling's own
    // warning, which it gives on the first run of every opening.
    std::vector<std::string> takeMessages() {
        std::vector<std::string> texts;
        for (const auto& m : ui.shown)
            if (m.title != "Warning")
                texts.push_back(m.text);
        ui.shown.clear();
        return texts;
    }
    // The number box `field` of the dialog, made active with no message
    // pending; none, and a failure, where the box has no line to type in.
    QComboBox* numberBox(AnalysisForm& dialog, const std::string& field) {
        activate(dialog);
        takeMessages();
        auto* combo = dialog.form()->findChild<QComboBox*>(QString::fromStdString(field));
        if (!combo || !combo->lineEdit()) {
            ADD_FAILURE() << "no number box " << field;
            return nullptr;
        }
        return combo;
    }
    bool isOpen(const std::string& type) {
        for (const auto& a : session.app->Analyses->members())
            if (a->ObjectName == type)
                return true;
        return false;
    }
};

// The value range of every channel of a result file as its translator reads
// it from the header (a range it refuses, the translator reports); "" when
// each has minimum <= maximum.
std::string disorderedRanges(const std::string& file) {
    objects::ChannelsCollection result;
    result.Init();
    if (!result.AddFile(file))
        return "the result does not open";
    std::string faults;
    for (const auto& channel : result.members()) {
        const int32_t values = vb::CLng(channel->property("NumDims"));
        const double low = vb::CDbl(channel->dimensionProperty("MinValue", values));
        const double high = vb::CDbl(channel->dimensionProperty("MaxValue", values));
        if (low > high)
            faults += channel->text("ChanName") + ": " + vb::CStr(vb::Variant(low)) + " > " +
                      vb::CStr(vb::Variant(high)) + "; ";
    }
    result.Delete();
    return faults;
}

// Every type with a dialog but the fatigue lives and the script player,
// opened fresh and run on the example recording with nothing changed: a
// result and no message, and every channel of the result with an ordered
// header range.
TEST_F(FreshDialogTest, EveryDialogRunsWithItsDefaultsAndItsResultHasOrderedRanges) {
    session.onHistogramCompression = [](objects::Channel&) { return false; };
    openExample();
    openExample("SecondRun.quf");
    // Every kind of channel the frequency response writes.
    const auto everyOutput = [](AnalysisForm& d) {
        auto& frf = dynamic_cast<dialogs::anFRF&>(d);
        for (int i = 0; i < frf.Options->count(); ++i)
            frf.Options->item(i)->setCheckState(Qt::Checked);
    };
    struct Case {
        const char* type;
        std::vector<int32_t> picks;
        bool table = false; // the result is a table, not a file
        std::function<void(AnalysisForm&)> setUp = nullptr;
    };
    const std::vector<Case> cases = {
        {"PVMatrix", {1, 2}},
        {"Rainflow", {1, 2}},
        {"PeakValley", {1, 2}},
        {"TimeHistory", {1, 2}},
        {"BurstHistory", {1, 2}},
        {"TimeAtLevel", {1, 2}},
        {"Calculator", {1, 2}},
        {"Statistics", {1, 2}, true},
        {"WriteFile", {1, 2}},
        {"Filter", {1, 2}},
        {"FFT", {1, 2}},
        {"Resample", {1, 2}},
        {"Upsample", {1, 2}},
        {"FRF", {1, 2}},
        {"FRF", {1, 2, 3, 4}, false, everyOutput},
        // The same gauge in two runs: a coherence of exactly 1 everywhere.
        {"FRF", {1, 5}, false, everyOutput},
        {"AutoPower", {1, 2}},
        {"Rosette", {1, 2, 3}},
        {"RelativeDamage", {1, 2}, true},
        // The spectra of the FFT run above, back to time histories.
        {"IFFT", {}},
    };
    std::string spectra;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        AnalysisForm* dialog = openFresh(c.type);
        ASSERT_NE(dialog, nullptr);
        if (c.picks.empty()) {
            ASSERT_FALSE(spectra.empty());
            chanList->LoadFile(spectra);
            const int32_t last = session.app->ChannelsList->Count();
            pickChannels({last - 1, last});
        } else {
            pickChannels(c.picks);
        }
        activate(*dialog);
        if (c.setUp)
            c.setUp(*dialog);
        click(dialog->Analyze);
        for (const std::string& m : takeMessages())
            ADD_FAILURE() << "shown: " << m;
        const std::string output = dialog->analysis()->Output();
        ASSERT_FALSE(output.empty()) << "no run";
        if (!c.table) {
            ASSERT_TRUE(fs::exists(output)) << output;
            EXPECT_EQ(disorderedRanges(output), "");
            for (const std::string& m : takeMessages())
                ADD_FAILURE() << "reading the result: " << m;
        }
        if (std::string(c.type) == "FFT")
            spectra = output;
        closeDialog(*dialog);
    }
}

// Enter presses OK where OK is the default button and Esc presses Cancel,
// from a field of every dialog; both close it.
TEST_F(FreshDialogTest, EnterPressesOkAndEscCancelInEveryDialog) {
    openExample();
    pickChannels({1, 2});
    std::set<std::string> enterLeavesOpen;
    for (const auto& type : analysis::analysisTypes()) {
        const std::string name = type.name;
        if (name == "Playback" || name == "MultiSplitter" || name == "MaterialsList")
            continue;
        SCOPED_TRACE(name);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            AnalysisForm* dialog = openFresh(name);
            ASSERT_NE(dialog, nullptr);
            activate(*dialog);
            // The key goes to a field, as the user types in one.
            QWidget* field = dialog->form()->findChild<QComboBox*>();
            if (!field)
                field = dialog->form()->findChild<QLineEdit*>();
            if (!field)
                field = dialog->Analyze;
            QSignalSpy ok(dialog->OKButton, &QPushButton::clicked);
            QSignalSpy cancel(dialog->CancelButton, &QPushButton::clicked);
            const bool enterIsOk = dialog->OKButton->isDefault();
            QTest::keyClick(field, key);
            QApplication::processEvents();
            window.tickPendingClose();
            if (key == Qt::Key_Escape) {
                EXPECT_EQ(cancel.count(), 1) << "Esc";
                EXPECT_EQ(ok.count(), 0) << "Esc";
                EXPECT_FALSE(isOpen(name)) << "Esc";
            } else {
                EXPECT_EQ(ok.count(), enterIsOk ? 1 : 0) << "Enter";
                EXPECT_EQ(cancel.count(), 0) << "Enter";
                EXPECT_EQ(isOpen(name), !enterIsOk) << "Enter";
                if (isOpen(name))
                    enterLeavesOpen.insert(name);
            }
            takeMessages();
            if (isOpen(name))
                closeDialog(*dialog);
        }
    }
    // The two dialogs whose OK is not the default button.
    EXPECT_EQ(enterLeavesOpen, (std::set<std::string>{"Calculator", "TimeAtLevel"}));
}

// A number a field does not take is said as soon as the field is left, the
// field shows the value in force again, and neither Analyze nor OK goes on
// with anything else.
TEST_F(FreshDialogTest, EveryRefusedValueIsSaidAndTheFieldKeepsTheValueInForce) {
    openExample();
    pickChannels({1, 2});
    struct Case {
        const char* type;
        const char* field;
        const char* typed;
        const char* label; // the field's name in the message
        const char* rule;  // what the field takes
        const char* kept;  // the value in force it shows again
    } cases[] = {
        {"AutoPower", "Blocksize", "-5", "Block size", "a whole number from 1 up", "1024"},
        {"AutoPower", "Blocksize", "", "Block size", "a whole number from 1 up", "1024"},
        {"AutoPower", "Overlap", "150", "Overlap (%)", "a whole number from 0 to 99", "50"},
        {"Resample", "SampleRate", "-100", "New sample rate", "a number above 0", "1000"},
        {"Resample", "SampleRate", "0", "New sample rate", "a number above 0", "1000"},
        {"Statistics", "SignificantDigits", "abc", "Significant digits",
         "a whole number from 1 to 17", "6"},
        {"Filter", "Order", "0", "Order", "a whole number from 1 to 1000", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.field + " \"" + c.typed + "\"");
        AnalysisForm* dialog = openFresh(c.type);
        ASSERT_NE(dialog, nullptr);
        QComboBox* combo = numberBox(*dialog, c.field);
        ASSERT_NE(combo, nullptr);
        QLineEdit* edit = combo->lineEdit();
        const std::string rule = c.rule;
        const std::string said = std::string(c.label) + " takes " + rule + ": \"" + c.typed +
                                 "\" is not taken, it stays " + c.kept + ".";
        EXPECT_EQ(combo->toolTip().toStdString(), "Takes " + rule + ".");

        // Typed, then Enter: said at once, and OK keeps the dialog open.
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        if (std::string(c.typed).empty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Return);
        window.tickPendingClose();
        EXPECT_EQ(takeMessages(), std::vector<std::string>{said});
        EXPECT_EQ(combo->currentText().toStdString(), c.kept);
        EXPECT_TRUE(isOpen(c.type)) << "OK went on with the refused value";

        // Typed, then Analyze: said once, and no run.
        edit->setText(c.typed);
        click(dialog->Analyze);
        EXPECT_EQ(takeMessages(), std::vector<std::string>{said});
        EXPECT_EQ(combo->currentText().toStdString(), c.kept);
        EXPECT_TRUE(dialog->analysis()->Output().empty()) << "a run started";
        EXPECT_EQ(vb::CStr(dialog->analysis()->KeloObject().StrValue(c.field, -1)), c.kept);

        // The value shown is the one that runs.
        click(dialog->Analyze);
        takeMessages();
        EXPECT_FALSE(dialog->analysis()->Output().empty());
        closeDialog(*dialog);
    }
}

// Whether this run is under a locale of decimal commas (the German run of
// the number-box tests); a failure when such a locale was asked for but did
// not take, so that run cannot pass without one.
::testing::AssertionResult LocaleAsAsked(bool& comma) {
    comma = QLocale::system().decimalPoint() == ",";
    const char* asked = std::getenv("LC_ALL");
    if (asked && std::string(asked).rfind("de_DE", 0) == 0 && !comma)
        return ::testing::AssertionFailure() << asked << " was asked for but numbers have a point";
    return ::testing::AssertionSuccess();
}

// A number box takes a text that is wholly a number (blanks aside) whatever
// the locale: "12,5", typed with a German keypad's decimal comma, is no
// number, so it is refused with a word and the value in force stays, where it
// was read up to the comma before. Leaving the dialog stores its boxes.
TEST_F(FreshDialogTest, ANumberBoxTakesAWholeNumberAndSaysWhenTheTextIsNone) {
    bool comma = false;
    ASSERT_TRUE(LocaleAsAsked(comma));
    std::cout << "decimal separator of the locale: " << (comma ? "comma" : "point") << "\n";
    openExample();
    pickChannels({1});
    auto* dialog = dynamic_cast<dialogs::anPVMatrix*>(openFresh("Rainflow"));
    ASSERT_NE(dialog, nullptr);
    auto stored = [&](const std::string& field) {
        objects::keloObject& obj =
            field == "Hysteresis"
                ? dialog->analysis()->KeloObject()
                : *dialog->analysis()->HistDimensions()->Item(vb::Variant(int32_t(1)));
        return vb::CStr(obj.StrValue(field, -1));
    };
    const struct {
        const char* field; // Hysteresis, or UpperBound ("Max. Amplitude")
        const char* typed;
        const char* taken; // the value stored; nullptr: refused
        const char* hint;  // what the refusal adds
    } cases[] = {
        {"Hysteresis", "12,5", nullptr, " Decimals follow a point: 12.5."},
        {"Hysteresis", "12.5", "12.5", ""},
        {"Hysteresis", " 1 2.5 ", "12.5", ""},
        {"Hysteresis", "1.5e1", "15", ""},
        {"Hysteresis", "12 units", nullptr, ""},
        {"UpperBound", "1234,75", nullptr, " Decimals follow a point: 1234.75."},
        {"UpperBound", "1234.75", "1234.75", ""},
        {"UpperBound", "1.234,5", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.typed + "\"");
        QComboBox* combo = numberBox(*dialog, c.field);
        ASSERT_NE(combo, nullptr);
        QLineEdit* edit = combo->lineEdit();
        const std::string before = stored(c.field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        leaveDialog();
        const std::vector<std::string> said = takeMessages();
        if (c.taken) {
            EXPECT_EQ(stored(c.field), c.taken);
            EXPECT_TRUE(said.empty()) << said.front();
            continue;
        }
        EXPECT_EQ(stored(c.field), before) << "the value in force stays";
        EXPECT_EQ(combo->currentText().toStdString(), before) << "and the box shows it again";
        ASSERT_EQ(said.size(), 1u);
        const std::string tail =
            ": \"" + std::string(c.typed) + "\" is not taken, it stays " + before + "." + c.hint;
        EXPECT_TRUE(said.front().size() > tail.size() &&
                    said.front().compare(said.front().size() - tail.size(), tail.size(), tail) == 0)
            << said.front();
    }
    closeDialog(*dialog);
}

// A refusal said as the box was left is answered by the correction typed
// after it: one OK then stores the corrected value and closes the dialog.
TEST_F(FreshDialogTest, ANumberBoxCorrectedAfterItsRefusalNeedsOneOk) {
    bool comma = false;
    ASSERT_TRUE(LocaleAsAsked(comma));
    openExample();
    pickChannels({1});
    for (const char* type : {"Rainflow", "PeakValley"}) {
        SCOPED_TRACE(type);
        AnalysisForm* dialog = openFresh(type);
        ASSERT_NE(dialog, nullptr);
        QComboBox* combo = numberBox(*dialog, "Hysteresis");
        ASSERT_NE(combo, nullptr);
        QLineEdit* edit = combo->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "12,5");
        // Tab leaves the box, as a click on OK first does: said at once.
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_EQ(takeMessages().size(), 1u) << "the refusal is said as the box is left";
        ASSERT_TRUE(isOpen(type));
        // The user mends the text and presses OK once.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "12.5");
        click(dialog->OKButton);
        window.tickPendingClose();
        EXPECT_TRUE(takeMessages().empty());
        if (isOpen(type)) {
            ADD_FAILURE() << "one OK after the correction leaves the dialog open";
            closeDialog(*dialog);
            continue;
        }
        // Stored: the dialog opened again shows it.
        dialog = openFresh(type);
        ASSERT_NE(dialog, nullptr);
        combo = numberBox(*dialog, "Hysteresis");
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->currentText().toStdString(), "12.5");
        closeDialog(*dialog);
    }
}

// The bin-table editor opens centred over the main window.
TEST_F(FreshDialogTest, TheBinTableEditorOpensCentred) {
    openExample();
    pickChannels({1});
    auto* dialog = dynamic_cast<dialogs::anPVMatrix*>(openFresh("Rainflow"));
    ASSERT_NE(dialog, nullptr);
    activate(*dialog);
    QPoint centre, windowCentre = window.frameGeometry().center();
    QSize size;
    ui.dialogAnswers.push_back([&](shell::ModalDialog& d) {
        auto& editor = dynamic_cast<dialogs::frmBinEdit&>(d);
        editor.show();
        QApplication::processEvents();
        centre = editor.frameGeometry().center();
        size = editor.size();
        editor.PressCancel();
    });
    click(dialog->EditBins);
    ASSERT_TRUE(size.isValid());
    EXPECT_GT(size.width(), 150);
    EXPECT_LE((centre - windowCentre).manhattanLength(), 4)
        << "editor centre " << centre.x() << "," << centre.y() << ", window centre "
        << windowCentre.x() << "," << windowCentre.y();
}

// After a run that failed with a message the dialog is in front again and
// keeps the keyboard, not the channel list; F3 brings the open Script Player in front of the window
// that covered it.
TEST_F(FreshDialogTest, TheWindowACommandIsForComesToTheFront) {
    // The main window has the keyboard, so the focus moves as the user sees it.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    openExample();
    auto* dialog = openFresh("TimeHistory");
    ASSERT_NE(dialog, nullptr);
    auto* frame = static_cast<QMdiSubWindow*>(dialog->window());
    pickChannels({1}); // one channel: the time history needs two
    activate(*dialog);
    dialog->Analyze->setFocus();
    ASSERT_TRUE(dialog->Analyze->hasFocus());
    click(dialog->Analyze);
    EXPECT_FALSE(takeMessages().empty()) << "the run says why it failed";
    // The error box: a window of its own takes the keyboard and gives it
    // back; the dialog keeps it, in front.
    QDialog box;
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    box.close();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QApplication::processEvents();
    EXPECT_EQ(window.mdiArea()->activeSubWindow(), frame);
    EXPECT_EQ(window.mdiArea()->subWindowList(QMdiArea::StackingOrder).back(), frame);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(frame->isAncestorOf(QApplication::focusWidget()))
        << QApplication::focusWidget()->metaObject()->className();
    closeDialog(*dialog);

    scripting::ui::registerScriptPlayer(*session.app, window.mdiArea());
    struct Unregister {
        ~Unregister() { analysis::registerDialogKind("anPlayback", nullptr); }
    } unregister;
    QAction* showPlayer = window.menuEntry({"&Window", "Show Script Player"});
    ASSERT_NE(showPlayer, nullptr);
    showPlayer->trigger();
    QApplication::processEvents();
    QMdiSubWindow* player = window.mdiArea()->activeSubWindow();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->property("formName").toString(), "anPlayback");
    // Another window comes over it, then F3.
    window.mdiArea()->setActiveSubWindow(chanListWindow);
    QApplication::processEvents();
    ASSERT_NE(window.mdiArea()->activeSubWindow(), player);
    QTest::keyClick(&window, Qt::Key_F3);
    QApplication::processEvents();
    EXPECT_EQ(window.mdiArea()->activeSubWindow(), player);
    EXPECT_EQ(window.mdiArea()->subWindowList(QMdiArea::StackingOrder).back(), player);
    int players = 0;
    for (const auto& a : session.app->Analyses->members())
        players += a->AnalysisType() == "Playback";
    EXPECT_EQ(players, 1);
    session.app->Analyses->Clear();
}

} // namespace
