// The frequency dialogs (autopower, frequency response, FFT, inverse FFT)
// through the main window: menu, channel picks, Analyze, the spectrum plots
// over frequency; the read-outs each dialog works out for the first selected
// channel; the autopower's dB reference box.
#include <QLineEdit>
#include <QListWidget>

#include "dialog_window_test.h"
#include "dialogs/spectral_dialogs.h"
#include "keloapi.h"
#include "vbrt/conversions.h"

namespace {

using dialogs::AnalysisForm;
using dialogs_test::DialogWindowTest;
using SpectralDialogTest = DialogWindowTest;
namespace fs = std::filesystem;

// Drives the frequency dialogs through the main window and checks what they show, plot and store.
// Each test opens a dialog from its menu, with channels coming from the example recording or from
// sine files written here. Channel picks reach a dialog's read-outs once the dialog is activated,
// and its settings are read from its object after the dialog is left. Where one test opens several
// dialogs in turn, it cancels each and calls tickPendingClose before going on, while the channel
// picks stay in force.
QStringList frequencyMenu(const char* entry) {
    return {"&Tools", "Fre&quency Analysis", entry};
}

// A recording of sine channels (one per name) at the given rate.
void writeSines(const std::string& file, double rate, int32_t points,
                const std::vector<std::string>& names) {
    // The channels differ only in name and amplitude, which doubles from one to the next: 1, 2, 4.
    // A failed ASSERT in here leaves just this helper; the calling test carries on and fails at
    // its own checks.
    KeloHandle root = objects::context().root;
    bool first = true;
    double amplitude = 1;
    for (const std::string& name : names) {
        KeloHandle c = keloChannelCreate(root, "TIMHIS", 2);
        ASSERT_NE(c, 0u);
        keloObjectSetCString(c, "ChanName", nullptr, -1, name.c_str());
        keloObjectSetDouble(c, "SampleRate", nullptr, -1, rate);
        // The increment is the reciprocal of the rate and must stay so: 1000 Hz gives 0.001 s.
        keloObjectSetDouble(c, "SampleInc", nullptr, -1, 1 / rate);
        const char* const axes[2][2] = {{"Time", "s"}, {"Load", "kN"}};
        // Index 0 is the time axis, index 1 the value axis, matching the rows of axes.
        for (int d = 0; d < 2; ++d) {
            KeloHandle dimension = 0;
            ASSERT_EQ(keloObjectGetObject(c, "Dimensions", nullptr, d, &dimension), 1);
            keloObjectSetCString(dimension, "AxisLabel", nullptr, -1, axes[d][0]);
            keloObjectSetCString(dimension, "AxisUnits", nullptr, -1, axes[d][1]);
        }
        // A 50 Hz sine: at 1000 samples a second one period takes 20 points, and point 5 holds the
        // first peak, sin(pi/2) times the amplitude.
        std::vector<float> values(static_cast<std::size_t>(points));
        for (int32_t i = 0; i < points; ++i)
            values[std::size_t(i)] = float(amplitude * std::sin(2 * M_PI * 50 * i / rate));
        // The first channel starts the file and the later ones are appended; with WRITE for each
        // of them the earlier channels would not be kept. The header goes out before the channel's
        // data.
        ASSERT_EQ(keloChannelWriteHeader(c, file.c_str(), first ? "WRITE" : "APPEND"), 1);
        ASSERT_EQ(keloChannelSetDataFloat(c, points, values.data()), points);
        keloObjectDelete(c);
        first = false;
        amplitude *= 2;
    }
    // Closes the file so that the test can load it right after this call.
    ASSERT_EQ(keloObjectCallSub(root, "CloseOutputFiles"), 1);
}

std::string text(QLabel* label) {
    return label->text().toStdString();
}

// Each dialog from its menu over the example recording, automatic plots on:
// the plots it opens show a channel over frequency in Hz with a unit axis.
TEST_F(SpectralDialogTest, EachSpectrumDialogRunsFromItsMenuAndPlotsOverFrequency) {
    // The plot counts below rely on this flag, since nothing in the test asks for a plot itself.
    setWorkspaceFlag("AutomaticPlots", true);
    openExample();
    struct Case {
        QStringList menu;
        std::function<void(AnalysisForm&)> setUp;
        int plots;
        const char* someLabel; // a y-axis label one of the plots shows
    } cases[] = {
        {frequencyMenu("AutoPower..."), nullptr, 2, "Strain (microstrain^2)"},
        {frequencyMenu("FRF..."),
         [](AnalysisForm& d) {
             // The cast to a reference throws std::bad_cast if the menu entry opened another kind
             // of dialog, so a wrong dialog cannot pass unnoticed.
             auto& frf = dynamic_cast<dialogs::anFRF&>(d);
             frf.Options->item(2)->setCheckState(Qt::Checked); // Save Coherence
         },
         1, "Strain ("},
        {frequencyMenu("FFT..."), nullptr, 1, "Strain (microstrain)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu.join(" > ").toStdString());
        // Plots of the earlier cases may still be in the collection, so a case looks only at those
        // from this index on.
        const int before = session.app->Plots->Count();
        auto* dialog = openFromMenu(c.menu);
        ASSERT_NE(dialog, nullptr);
        // Two channels, because the frequency response takes the first as reference and the rest
        // as responses.
        pickChannels({1, 2});
        activate(*dialog);
        if (c.setUp)
            c.setUp(*dialog);
        click(dialog->Analyze);
        for (const auto& m : ui.shown)
            ADD_FAILURE() << "shown: " << m.text;
        // Cleared so that a message from this case is not reported again under the next one.
        ui.shown.clear();
        ASSERT_TRUE(fs::exists(dialog->analysis()->Output()));
        const auto plots = session.app->Plots->members();
        ASSERT_EQ(int(plots.size()) - before, c.plots);
        // Dimension 1 must be frequency in Hz for every new channel. The dimension 2 labels are
        // gathered as "Labels (Units)", for example "Strain (microstrain^2)", and it is enough
        // that one of them contains the expected text. The frequency response case gives only
        // "Strain (", which leaves its unit open.
        std::vector<std::string> labels;
        for (std::size_t p = std::size_t(before); p < plots.size(); ++p)
            for (const auto& channel : plots[p]->Channels()->members()) {
                EXPECT_EQ(vb::CStr(channel->dimensionProperty("Units", 1)), "Hz");
                EXPECT_EQ(vb::CStr(channel->dimensionProperty("Labels", 1)), "Frequency");
                labels.push_back(vb::CStr(channel->dimensionProperty("Labels", 2)) + " (" +
                                 vb::CStr(channel->dimensionProperty("Units", 2)) + ")");
            }
        std::string all;
        for (const auto& l : labels)
            all += l + "; ";
        EXPECT_NE(all.find(c.someLabel), std::string::npos) << all;
        click(dialog->CancelButton);
        window.tickPendingClose();
    }
}

// The FFT's line spacing is the spacing of the lines it writes; the inverse
// transform of those lines gives back the record's length and rate.
TEST_F(SpectralDialogTest, FftAndInverseFftShowTheRecordTheyTransform) {
    setWorkspaceFlag("AutomaticPlots", true);
    const std::string file = (home / "k1000.quf").string();
    writeSines(file, 1000, 4096, {"Load1"});
    chanList->LoadFile(file);
    auto* fft = openFromMenu<dialogs::anFFT>(frequencyMenu("FFT..."));
    ASSERT_NE(fft, nullptr);
    EXPECT_EQ(text(fft->FFTSize), "");
    pickChannels({1});
    activate(*fft);
    // 4096 points at 1000 Hz: the highest frequency is half the rate, 500 Hz, and the line spacing
    // is 1000 / 4096 = 0.244140625 Hz.
    EXPECT_EQ(text(fft->FFTSize), "4096");
    EXPECT_EQ(text(fft->MaxFrequency), "500");
    EXPECT_EQ(text(fft->DeltaFrequency), "0.244140625");
    click(fft->Analyze);
    const std::string spectrum = fft->analysis()->Output();
    ASSERT_TRUE(fs::exists(spectrum));
    click(fft->CancelButton);
    window.tickPendingClose();

    chanList->LoadFile(spectrum);
    QApplication::processEvents();
    // The newly loaded spectrum is the last channel in the list. Its SampleRate counts lines per
    // Hz, so the reciprocal is the line spacing.
    const auto lines = session.app->ChannelsList->members().back();
    // The file keeps the spacing as a float.
    EXPECT_NEAR(1 / vb::CDbl(lines->property("SampleRate")), 1000.0 / 4096, 1e-7);
    auto* ifft = openFromMenu<dialogs::anIFFT>(frequencyMenu("Inverse FFT..."));
    ASSERT_NE(ifft, nullptr);
    // Picks count from 1, so the list's count is the number of its last channel, the spectrum.
    pickChannels({session.app->ChannelsList->Count()});
    activate(*ifft);
    EXPECT_EQ(text(ifft->FFTSize), "4096");
    EXPECT_EQ(text(ifft->MaxFrequency), "500");
    // The same spacing as in the FFT dialog, but shown here with six decimals.
    EXPECT_EQ(text(ifft->DeltaFrequency), "0.244141");
    const int before = plotWindows();
    click(ifft->Analyze);
    ASSERT_EQ(plotWindows(), before + 1);
    // The plotted result must be the time record again: 4096 points at 1000 Hz, as written at the
    // start.
    auto back = session.app->Plots->members().back()->Channels()->members().at(0);
    EXPECT_EQ(vb::CLng(back->property("NumPoints")), 4096);
    EXPECT_DOUBLE_EQ(vb::CDbl(back->property("SampleRate")), 1000);
    for (const auto& m : ui.shown)
        ADD_FAILURE() << "shown: " << m.text;
}

// The block-size read-outs of autopower and frequency response at 1000 Hz.
TEST_F(SpectralDialogTest, BlockSizeReadoutsFollowTheTypedBlockSize) {
    const std::string file = (home / "k1000.quf").string();
    writeSines(file, 1000, 4096, {"A", "B", "C"});
    chanList->LoadFile(file);
    // The spacing is the rate over the block size, to six decimals: 1000 / 2048 = 0.488281. Empty,
    // non-numeric and zero entries come right after 1024 and must show the same 0.976562, so the
    // order of the steps matters. 65536 is longer than the 4096-point record and still counts:
    // 1000 / 65536 = 0.015259. The maximum stays at half the rate throughout.
    struct Step {
        const char* blocksize;
        const char* maxFrequency;
        const char* delta;
    } steps[] = {
        {"2048", "500", "0.488281"},  {"4000", "500", "0.25"},    {"1024", "500", "0.976562"},
        {"", "500", "0.976562"},      {"abc", "500", "0.976562"}, {"0", "500", "0.976562"},
        {"65536", "500", "0.015259"},
    };
    for (const QStringList& menu : {frequencyMenu("AutoPower..."), frequencyMenu("FRF...")}) {
        SCOPED_TRACE(menu.join(" > ").toStdString());
        auto* dialog = openFromMenu<dialogs::BlockSpectrumForm>(menu);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Blocksize->count(), 21);
        // Holds for the autopower pass only, which comes first; by the frequency response pass
        // three channels are already picked.
        if (menu.back() == "AutoPower...") {
            EXPECT_EQ(text(dialog->MaxFrequency), "") << "nothing picked yet";
        }
        pickChannels({1, 2, 3});
        activate(*dialog);
        for (const Step& s : steps) {
            dialog->Blocksize->setEditText(s.blocksize);
            EXPECT_EQ(text(dialog->MaxFrequency), s.maxFrequency) << s.blocksize;
            EXPECT_EQ(text(dialog->DeltaFrequency), s.delta) << s.blocksize;
        }
        // Picked from the list or typed: the same value stored.
        dialog->Blocksize->setCurrentIndex(dialog->Blocksize->findText("65536"));
        // Leaving the dialog stores its controls, so this has to come before the object's value is
        // read.
        leaveDialog();
        EXPECT_EQ(vb::CLng(dialog->object().value("Blocksize")), 65536);
        click(dialog->CancelButton);
        window.tickPendingClose();
    }
    // No new pick here: channels 1 to 3 are still selected from the loop. The first becomes the
    // reference, and the others are listed behind their count.
    auto* frf = openFromMenu<dialogs::anFRF>(frequencyMenu("FRF..."));
    ASSERT_NE(frf, nullptr);
    activate(*frf);
    EXPECT_EQ(text(frf->Reference), "Reference: k1000.quf-A");
    EXPECT_EQ(text(frf->Response), "Response: (2) B, C");
    // A single channel is taken as the reference, which leaves the response list empty and without
    // a count.
    pickChannels({2});
    activate(*frf);
    EXPECT_EQ(text(frf->Reference), "Reference: k1000.quf-B");
    EXPECT_EQ(text(frf->Response), "Response: ");
}

TEST_F(SpectralDialogTest, AutoPowerReferenceBoxStoresZeroWhenUnticked) {
    auto* ap = openFromMenu<dialogs::anAutoPower>(frequencyMenu("AutoPower..."));
    ASSERT_NE(ap, nullptr);
    EXPECT_EQ(ap->dBRefCheck->checkState(), Qt::Unchecked);
    EXPECT_FALSE(ap->dBRef->isEnabled());
    // Ticking the box enables the field; the typed number reaches the object when the dialog is
    // left.
    click(ap->dBRefCheck);
    EXPECT_TRUE(ap->dBRef->isEnabled());
    ap->dBRef->setText("2e-5");
    leaveDialog();
    EXPECT_DOUBLE_EQ(vb::CDbl(ap->object().value("dBRef")), 2e-5);
    // Activating reads the object back into the controls, so the stored 2e-5 has to show as a
    // ticked box.
    activate(*ap);
    EXPECT_EQ(ap->dBRefCheck->checkState(), Qt::Checked);
    click(ap->dBRefCheck);
    leaveDialog();
    EXPECT_DOUBLE_EQ(vb::CDbl(ap->object().value("dBRef")), 0);
    // A negative reference set by a script shows unticked and stores 0.
    ap->object().setValue("dBRef", -1, vb::Variant(-3.0));
    activate(*ap);
    EXPECT_EQ(ap->dBRefCheck->checkState(), Qt::Unchecked);
    EXPECT_FALSE(ap->dBRef->isEnabled());
    // Nothing was edited since the activation, yet leaving replaces the script's -3 with 0,
    // because the box is unticked.
    leaveDialog();
    EXPECT_DOUBLE_EQ(vb::CDbl(ap->object().value("dBRef")), 0);
}

} // namespace
