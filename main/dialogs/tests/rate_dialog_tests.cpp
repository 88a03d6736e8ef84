// The resampling, upsampling and rosette dialogs through the main window:
// the user's runs from the menus to the result plots, the one warning of a
// resampling dialog, the upsampling modes and common rate, the rosette's
// output list; and the analysis file each frequency dialog exports, byte for
// byte.
#include <QListWidget>

#include <fstream>
#include <sstream>

#include "dialog_window_test.h"
#include "dialogs/filter_dialog.h"
#include "dialogs/rate_dialogs.h"
#include "dialogs/rosette_dialog.h"
#include "dialogs/spectral_dialogs.h"
#include "keloapi.h"
#include "objects/object_context.h"
#include "vbrt/conversions.h"

namespace {

using RateDialogTest = dialogs_test::DialogWindowTest;
namespace fs = std::filesystem;

// The entries are matched against the menus as written, including the & that marks a shortcut
// letter.
const QStringList kResampleMenu = {"&Tools", "Filtering", "Resampling..."};
const QStringList kUpsampleMenu = {"&Tools", "Filtering", "Upsampling..."};
const QStringList kRosetteMenu = {"&Tools", "Rosette Analysis..."};

// One channel per rate, 2 s of a slow sine each.
void writeRates(const std::string& file, const std::vector<double>& rates) {
    // The first channel creates the file and the later ones are appended to it.
    bool first = true;
    int n = 0;
    for (double rate : rates) {
        KeloHandle c = keloChannelCreate(objects::context().root, "TIMHIS", 2);
        // A handle of 0 means that no channel was created. A failed assertion here leaves only
        // this helper, not the test that called it.
        ASSERT_NE(c, 0u);
        const std::string name = "R" + std::to_string(++n);
        keloObjectSetCString(c, "ChanName", nullptr, -1, name.c_str());
        keloObjectSetDouble(c, "SampleRate", nullptr, -1, rate);
        // The increment is the reciprocal of the rate, so both describe the same time axis: 200
        // samples per second give 0.005 s.
        keloObjectSetDouble(c, "SampleInc", nullptr, -1, 1 / rate);
        // Fractions of a point are cut off: a rate of 2000.0625 gives 4000.125 and so 4000 points.
        const auto points = int32_t(2 * rate);
        std::vector<float> values(static_cast<std::size_t>(points));
        for (int32_t i = 0; i < points; ++i)
            values[std::size_t(i)] = float(std::sin(2 * M_PI * 5 * i / rate));
        // The header goes to the file before the data, and the channel object is deleted once both
        // are written.
        ASSERT_EQ(keloChannelWriteHeader(c, file.c_str(), first ? "WRITE" : "APPEND"), 1);
        ASSERT_EQ(keloChannelSetDataFloat(c, points, values.data()), points);
        keloObjectDelete(c);
        first = false;
    }
    // The output files are closed before the function returns, since the callers load the file
    // straight afterwards.
    ASSERT_EQ(keloObjectCallSub(objects::context().root, "CloseOutputFiles"), 1);
}

// Binary mode keeps line ends as they are, which a byte comparison needs. A file that cannot be
// opened gives an empty string.
std::string rateFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Each dialog from its menu, Analyze with automatic plots on: the result file
// and one multi plot of its channels over time.
TEST_F(RateDialogTest, EachDialogRunsFromItsMenuAndPlotsItsResult) {
    setWorkspaceFlag("AutomaticPlots", true);
    const std::string file = (home / "rates.quf").string();
    // These become rows 1 to 3 of the channel list, and the picks in the table below refer to them
    // by that number.
    writeRates(file, {200, 300, 250});
    chanList->LoadFile(file);
    // Three gauges of one rosette, rows 4 to 6.
    const std::string gauges = (home / "gauges.quf").string();
    writeRates(gauges, {200, 200, 200});
    chanList->LoadFile(gauges);
    // Each case names the menu, the rows to pick, an optional change in the dialog and what the
    // first result channel must look like. A channel count of 0 means that the number of plotted
    // channels is not checked.
    struct Case {
        QStringList menu;
        std::vector<int32_t> picks;
        std::function<void(dialogs::AnalysisForm&)> set;
        int32_t points; // of the first result channel
        double rate;    // of the first result channel
        int32_t channels;
    } cases[] = {
        {kResampleMenu,
         {1},
         [](dialogs::AnalysisForm& d) {
             // The source lasts 2 s, so a new rate of 500 must give 1000 points.
             dynamic_cast<dialogs::anResample&>(d).SampleRate->setEditText("500");
         },
         1000,
         500,
         1},
        {kUpsampleMenu,
         {1, 2},
         [](dialogs::AnalysisForm& d) {
             auto& up = dynamic_cast<dialogs::anUpsample&>(d);
             // Setting the index from code does not emit activated, which Qt sends only for a
             // choice by the user, so the signal is raised by hand. This mode takes the least
             // common multiple of the picked rates: 200 and 300 give 600, or 1200 points in 2 s.
             up.Mode->setCurrentIndex(1);
             up.Mode->activated(1);
         },
         1200,
         600,
         2},
        {kUpsampleMenu,
         {3},
         [](dialogs::AnalysisForm& d) {
             auto& up = dynamic_cast<dialogs::anUpsample&>(d);
             // Index 0 multiplies by the factor: 250 times 3 is 750, or 1500 points in 2 s.
             up.Mode->setCurrentIndex(0);
             up.Mode->activated(0);
             up.Factor->setEditText("3");
         },
         1500,
         750,
         1},
        {kRosetteMenu, {4, 5, 6}, nullptr, 400, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu.join(" > ").toStdString());
        auto* dialog = openFromMenu(c.menu);
        ASSERT_NE(dialog, nullptr);
        // The channels are picked while the dialog is already open; activating it afterwards makes
        // it take up the new selection.
        pickChannels(c.picks);
        activate(*dialog);
        if (c.set)
            c.set(*dialog);
        // Plots of earlier cases stay in the collection, so only the increase is checked and the
        // newest plot is taken from the end.
        const int before = session.app->Plots->Count();
        click(dialog->Analyze);
        // Messages titled "Warning" are allowed, as resampling shows one on purpose. Any other
        // message fails the case, and the list is cleared so that the next case starts empty.
        for (const auto& m : ui.shown)
            if (m.title != "Warning")
                ADD_FAILURE() << "shown: " << m.text;
        ui.shown.clear();
        const std::string output = dialog->analysis()->Output();
        ASSERT_TRUE(fs::exists(output)) << output;
        ASSERT_EQ(session.app->Plots->Count(), before + 1);
        auto plot = session.app->Plots->members().back();
        EXPECT_EQ(plot->PlotType(), "MultiPlot");
        auto first = plot->Channels()->members().at(0);
        EXPECT_EQ(vb::CLng(first->property("NumPoints")), c.points);
        EXPECT_DOUBLE_EQ(vb::CDbl(first->property("SampleRate")), c.rate);
        if (c.channels > 0) {
            EXPECT_EQ(plot->Channels()->Count(), c.channels);
        }
        // Cancel is followed by a tick that carries out the pending close, so the next case does
        // not meet this dialog.
        click(dialog->CancelButton);
        window.tickPendingClose();
    }
}

TEST_F(RateDialogTest, ResamplingWarnsOncePerOpening) {
    const std::string file = (home / "rates.quf").string();
    // The rate lies exactly halfway between 2000.062 and 2000.063; the label is expected to show
    // the lower one.
    writeRates(file, {2000.0625});
    chanList->LoadFile(file);
    // Counts over all messages so far. The list is not cleared in this test, so the count goes
    // from 1 to 2 with the second opening.
    auto warnings = [&] {
        int n = 0;
        for (const auto& m : ui.shown)
            n += m.title == "Warning" && m.text.find("ringing noise") != std::string::npos;
        return n;
    };
    auto* resample = openFromMenu<dialogs::anResample>(kResampleMenu);
    ASSERT_NE(resample, nullptr);
    EXPECT_EQ(resample->CurrentRate->text(), "Unavailable");
    // Without a channel: the warning, then the run's own message.
    click(resample->Analyze);
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].text,
              "The Resampling analysis tool may, in some cases, introduce\r\nringing noise into "
              "the resampled result. This is most apparent\r\nwith square wave type wave forms. "
              "Most continuous type \r\nwaveforms are unaffected");
    EXPECT_EQ(ui.shown[1].text, "You need some channels");
    pickChannels({1});
    // The label changes from "Unavailable" to a rate only once the dialog is activated with a
    // channel picked.
    activate(*resample);
    EXPECT_EQ(resample->CurrentRate->text(), "2000.062");
    click(resample->Analyze);
    EXPECT_EQ(warnings(), 1) << "once per opening";
    click(resample->CancelButton);
    window.tickPendingClose();
    resample = openFromMenu<dialogs::anResample>(kResampleMenu);
    ASSERT_NE(resample, nullptr);
    // Channel 1 is still picked, and the reopened dialog warns once more because the warning is
    // remembered per opening.
    click(resample->Analyze);
    EXPECT_EQ(warnings(), 2) << "again after the dialog was opened again";
}

TEST_F(RateDialogTest, UpsamplingModesAndTheCommonRateOfTheSelection) {
    const std::string file = (home / "rates.quf").string();
    writeRates(file, {200, 300, 250});
    chanList->LoadFile(file);
    pickChannels({1, 2});
    auto* up = openFromMenu<dialogs::anUpsample>(kUpsampleMenu);
    ASSERT_NE(up, nullptr);
    activate(*up);
    // The dialog starts in factor mode: the factor and its label can be used and the common rate
    // reads "N/A". The other mode swaps which of them is enabled.
    EXPECT_EQ(up->Mode->currentIndex(), 0);
    EXPECT_TRUE(up->Factor->isEnabled());
    EXPECT_TRUE(up->Label2->isEnabled());
    EXPECT_EQ(up->Label3->text(), "N/A");
    EXPECT_FALSE(up->Label3->isEnabled());
    up->Mode->setCurrentIndex(1);
    // Raised by hand, because setting the index alone does not emit this signal.
    up->Mode->activated(1);
    EXPECT_FALSE(up->Factor->isEnabled());
    EXPECT_FALSE(up->Label2->isEnabled());
    EXPECT_TRUE(up->Label3->isEnabled());
    EXPECT_EQ(up->Label3->text(), "600");
    // A new selection shows its own common rate when the dialog is back.
    pickChannels({1, 3});
    activate(*up);
    // The rates are now 200 and 250, whose least common multiple is 1000.
    EXPECT_EQ(up->Label3->text(), "1000");
    // Leaving the dialog stores its settings in the analysis object, where the mode is kept as
    // text and not as an index.
    leaveDialog();
    EXPECT_EQ(vb::CStr(up->object().value("Mode")), "Least Common Multiple");
}

TEST_F(RateDialogTest, RosetteOutputListFollowsTheObject) {
    auto* rosette = openFromMenu<dialogs::anRosette>(kRosetteMenu);
    ASSERT_NE(rosette, nullptr);
    ASSERT_EQ(rosette->Options->count(), 9);
    EXPECT_EQ(rosette->Options->item(4)->text(), "Von Mises Stress Seq");
    for (int i = 0; i < 9; ++i) {
        // Each row carries the name of the property it stands for, so the loop checks every row
        // against the object.
        const std::string key =
            rosette->Options->item(i)->data(Qt::UserRole).toString().toStdString();
        EXPECT_EQ(rosette->Options->item(i)->checkState() == Qt::Checked,
                  vb::CBool(rosette->object().value(key)))
            << key;
    }
    // The row must start checked, or unchecking it below would change nothing and prove nothing.
    ASSERT_EQ(rosette->Options->item(4)->checkState(), Qt::Checked);
    rosette->Options->item(4)->setCheckState(Qt::Unchecked);
    leaveDialog();
    // Coming back loads the rows from the object again, so the unchecked box shows that the value
    // was really stored.
    activate(*rosette);
    EXPECT_EQ(rosette->Options->item(4)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(vb::CBool(rosette->object().value("OutputVonMisesStress")));
    // A modulus that is no number is refused with a word; the other
    // settings are stored.
    const double modulus = vb::CDbl(rosette->object().value("Modulus"));
    ui.shown.clear();
    rosette->Modulus->setEditText("abc");
    // This valid change is made together with the bad modulus, to show that one refused box does
    // not hold back the others.
    rosette->RosetteType->setCurrentIndex(1);
    leaveDialog();
    EXPECT_EQ(vb::CDbl(rosette->object().value("Modulus")), modulus);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_NE(ui.shown[0].text.find("\"abc\" is not taken"), std::string::npos) << ui.shown[0].text;
    EXPECT_EQ(vb::CStr(rosette->object().value("RosetteType")), "Delta");
}

// The export of each frequency dialog after a setting changed in the
// window: the file kinds offered and the analysis file byte for byte
// (TZ_UPDATE_GOLDEN=1 writes the expected files after a deliberate change);
// Help opens the type's page.
TEST_F(RateDialogTest, ExportWritesEachAnalysisAsSetInTheWindow) {
    // Each case changes a few settings in the window before the export; the inverse FFT has no
    // function and is exported with its defaults. The coefficients flag marks the dialog that
    // offers a second kind of file, which only the filter design does.
    struct Case {
        QStringList menu;
        const char* type;
        std::function<void(dialogs::AnalysisForm&)> set;
        bool coefficients;
    } cases[] = {
        {{"&Tools", "Fre&quency Analysis", "AutoPower..."},
         "AutoPower",
         [](dialogs::AnalysisForm& d) {
             auto& ap = dynamic_cast<dialogs::anAutoPower&>(d);
             ap.Blocksize->setEditText("2048");
             ap.Window->setCurrentIndex(ap.Window->findText("FlatTop"));
         },
         false},
        {{"&Tools", "Fre&quency Analysis", "FRF..."},
         "FRF",
         [](dialogs::AnalysisForm& d) {
             auto& frf = dynamic_cast<dialogs::anFRF&>(d);
             frf.Overlap->setEditText("75");
             frf.Options->item(2)->setCheckState(Qt::Checked);
         },
         false},
        {{"&Tools", "Fre&quency Analysis", "FFT..."},
         "FFT",
         [](dialogs::AnalysisForm& d) {
             auto& fft = dynamic_cast<dialogs::anFFT&>(d);
             fft.Window->setCurrentIndex(fft.Window->findText("Hamming"));
         },
         false},
        {{"&Tools", "Fre&quency Analysis", "Inverse FFT..."}, "IFFT", nullptr, false},
        {{"&Tools", "Filtering", "Digital Filter Design..."},
         "Filter",
         [](dialogs::AnalysisForm& d) {
             auto& f = dynamic_cast<dialogs::anFilter&>(d);
             f.FilterType[1]->click();
             f.PassType[2]->click();
             f.Order->setEditText("12");
             f.Cutoff2->setText("0.75");
         },
         true},
        {kResampleMenu, "Resample",
         [](dialogs::AnalysisForm& d) {
             dynamic_cast<dialogs::anResample&>(d).SampleRate->setEditText("2048");
         },
         false},
        {kUpsampleMenu, "Upsample",
         [](dialogs::AnalysisForm& d) {
             dynamic_cast<dialogs::anUpsample&>(d).Factor->setEditText("4");
         },
         false},
        {kRosetteMenu, "Rosette",
         [](dialogs::AnalysisForm& d) {
             auto& r = dynamic_cast<dialogs::anRosette&>(d);
             r.ModulusUnits->setCurrentIndex(1);
             r.Modulus->setEditText("29000");
             r.Options->item(6)->setCheckState(Qt::Checked);
         },
         false},
    };
    // Only the presence of the variable counts, not its value.
    const bool update = std::getenv("TZ_UPDATE_GOLDEN") != nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto* dialog = openFromMenu(c.menu);
        ASSERT_NE(dialog, nullptr);
        if (c.set)
            c.set(*dialog);
        const std::string file = (home / (std::string(c.type) + ".ana")).string();
        // The answer must be waiting before the click, since Export asks for the file name at
        // once.
        ui.saveAnswers.push_back({file, 1});
        click(dialog->ExportButton);
        // The order matters in the comparison: the analysis file comes first and the coefficients,
        // where offered, second.
        std::vector<std::string> kinds{dialogs::kAnalysisFileFilter};
        if (c.coefficients)
            kinds.push_back(dialogs::kFilterCoefficientFilter);
        ASSERT_FALSE(ui.saveRequests.empty());
        EXPECT_EQ(ui.saveRequests.back().Filters, kinds);
        EXPECT_EQ(ui.saveRequests.back().DialogTitle,
                  "Export " + std::string(c.type) + " Analysis");
        // The type name serves for the export, the expected file, the dialog title and the help
        // page, so it must be spelled the same in all four.
        const std::string golden = std::string(TZ_DIALOGS_TEST_DATA) + "/" + c.type + ".ana";
        // In update mode the export replaces the expected file first, so the comparison that
        // follows reads two equal files.
        if (update)
            fs::copy_file(file, golden, fs::copy_options::overwrite_existing);
        EXPECT_EQ(rateFileBytes(file), rateFileBytes(golden));
        click(dialog->HelpButton);
        EXPECT_EQ(ui.helpTopics.back(), c.type);
        // The topic alone is not enough: the page it names must also exist in the staged program
        // folder.
        EXPECT_TRUE(fs::exists(shell_test::stageDir() + "/help/" + c.type + ".htm"));
        click(dialog->CancelButton);
        window.tickPendingClose();
    }
}

} // namespace
