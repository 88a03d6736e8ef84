// The digital filter dialog through the main window over a 1000 Hz
// recording: cutoffs in Hz against the stored fractions, the scroll bars,
// the controls each filter uses, the response preview drawn from the
// kernel's design, the coefficient file and the stored zero-phase choice.
#include <QLineEdit>
#include <QScrollBar>

#include <fstream>
#include <sstream>

#include "dialog_window_test.h"
#include "dialogs/filter_dialog.h"
#include "keloapi.h"
#include "objects/object_context.h"
#include "plots/plot_services.h"
#include "vbrt/conversions.h"

namespace {

using dialogs::anFilter;
using FilterDialogTest = dialogs_test::DialogWindowTest;
namespace fs = std::filesystem;

const QStringList kFilterMenu = {"&Tools", "Filtering", "Digital Filter Design..."};

// A recording of one noisy sine channel at the given rate.
void writeFilterInput(const std::string& file, double rate, int32_t points) {
    KeloHandle c = keloChannelCreate(objects::context().root, "TIMHIS", 2);
    ASSERT_NE(c, 0u);
    keloObjectSetCString(c, "ChanName", nullptr, -1, "Accel");
    keloObjectSetDouble(c, "SampleRate", nullptr, -1, rate);
    keloObjectSetDouble(c, "SampleInc", nullptr, -1, 1 / rate);
    std::vector<float> values(static_cast<std::size_t>(points));
    for (int32_t i = 0; i < points; ++i)
        values[std::size_t(i)] = float(std::sin(i * 0.3) + 0.25 * std::sin(i * 2.5));
    ASSERT_EQ(keloChannelWriteHeader(c, file.c_str(), "WRITE"), 1);
    ASSERT_EQ(keloChannelSetDataFloat(c, points, values.data()), points);
    keloObjectDelete(c);
    ASSERT_EQ(keloObjectCallSub(objects::context().root, "CloseOutputFiles"), 1);
}

std::string filterFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class FilterDialogAt1000Hz : public FilterDialogTest {
  protected:
    anFilter* open(double rate = 1000) {
        const std::string file = (home / "accel.quf").string();
        writeFilterInput(file, rate, 2000);
        chanList->LoadFile(file);
        auto* filter = openFromMenu<anFilter>(kFilterMenu);
        if (filter) {
            pickChannels({1});
            activate(*filter);
        }
        return filter;
    }
    // The dialog loses the focus (and stores), then gets it back.
    void leaveAndReturn(anFilter& filter) {
        leaveDialog();
        activate(filter);
    }
    double stored(anFilter& filter, const char* prop) {
        return vb::CDbl(filter.object().value(prop));
    }
};

TEST_F(FilterDialogAt1000Hz, CutoffsShowInHertzAndStoreAsFractionsOfNyquist) {
    auto* filter = open();
    ASSERT_NE(filter, nullptr);
    ASSERT_DOUBLE_EQ(stored(*filter, "Cutoff1"), 0.1);
    EXPECT_EQ(filter->Cutoff1->text(), "50");
    EXPECT_EQ(filter->HScroll1->value(), 10);
    EXPECT_EQ(filter->NyquistLabel->text(), "500");
    struct Step {
        std::function<void()> act;
        const char* text;
        int scroll;
        double storedAfter; // "Cutoff1" after the dialog lost the focus
    } steps[] = {
        {[&] { filter->Cutoff1->setText("125"); }, "125", 25, 0.25},
        // Beyond Nyquist: the text becomes Nyquist, the fraction 1 is not kept.
        {[&] { filter->Cutoff1->setText("600"); }, "500", 100, 0.25},
        {[&] { filter->HScroll1->setValue(30); }, "150", 30, 0.3},
        {[&] { QTest::keyClick(filter->HScroll1, Qt::Key_PageUp); }, "100", 20, 0.2},
        {[&] { filter->Cutoff1->setText("0"); }, "0", 0, 0.2},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(filter->Cutoff1->text(), s.text);
        EXPECT_EQ(filter->HScroll1->value(), s.scroll) << s.text;
        leaveAndReturn(*filter);
        EXPECT_DOUBLE_EQ(stored(*filter, "Cutoff1"), s.storedAfter) << s.text;
    }
    // Letters are not typed into a cutoff.
    filter->Cutoff1->setText("");
    QTest::keyClicks(filter->Cutoff1, "1a2.5.");
    EXPECT_EQ(filter->Cutoff1->text(), "12.5");
}

TEST_F(FilterDialogAt1000Hz, TheChosenFilterEnablesTheControlsItUses) {
    auto* filter = open();
    ASSERT_NE(filter, nullptr);
    struct Case {
        int filterType, passType;
        bool window, cutoff2;
    } cases[] = {{0, 0, false, false},
                 {1, 1, true, false},
                 {1, 2, true, true},
                 {0, 3, false, true},
                 {0, 1, false, false}};
    for (const Case& c : cases) {
        click(filter->FilterType[c.filterType]);
        click(filter->PassType[c.passType]);
        EXPECT_EQ(filter->Window->isEnabled(), c.window) << c.filterType << c.passType;
        EXPECT_EQ(filter->WindowLabel->isEnabled(), c.window);
        EXPECT_EQ(filter->Cutoff2->isEnabled(), c.cutoff2) << c.filterType << c.passType;
        EXPECT_EQ(filter->HScroll2->isEnabled(), c.cutoff2);
        EXPECT_TRUE(filter->Cutoff1->isEnabled());
        EXPECT_FALSE(filter->ZeroPhase->isEnabled());
    }
    leaveDialog();
    EXPECT_EQ(vb::CStr(filter->object().value("FilterType")), "Butterworth");
    EXPECT_EQ(vb::CStr(filter->object().value("PassType")), "High Pass");
}

// A click on the prompt designs the filter and draws magnitude and phase
// from a file of two 200-value channels; any change brings the prompt back.
TEST_F(FilterDialogAt1000Hz, ThePreviewDrawsTheDesignedResponse) {
    auto* filter = open();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->previewState(), anFilter::Preview::Prompt);
    EXPECT_EQ(filter->previewText(), "Click Here to Plot Filter Response!");
    QTest::mouseClick(filter->Plot, Qt::LeftButton);
    ASSERT_EQ(filter->previewState(), anFilter::Preview::Plot)
        << filter->previewText().toStdString();
    const std::string preview = plots::requireServices().dataFolder() + "/frf.quf";
    objects::ChannelsCollection file;
    file.Init();
    ASSERT_TRUE(file.AddFile(preview));
    ASSERT_EQ(file.Count(), 2);
    struct Expected {
        const char *name, *units;
    } expected[] = {{"Phase", "Deg"}, {"Magnitude", "dB"}};
    std::vector<double> magnitude;
    for (int k = 0; k < 2; ++k) {
        auto c = file.members()[std::size_t(k)];
        EXPECT_EQ(c->text("ChanName"), expected[k].name);
        EXPECT_EQ(vb::CStr(c->dimensionProperty("Units", 1)), "Hz");
        EXPECT_EQ(vb::CStr(c->dimensionProperty("Units", 2)), expected[k].units);
        EXPECT_EQ(vb::CLng(c->property("NumPoints")), 200);
        EXPECT_NEAR(vb::CDbl(c->property("SampleRate")), 200.0 / 500, 1e-7);
        vb::Array values = vb::Array::vector(vb::VarType::Single, 0, 199);
        ASSERT_EQ(c->GetScaledBuffer(values, 200), 200);
        if (k == 1)
            for (int i = 0; i < 200; ++i)
                magnitude.push_back(vb::CDbl(values.get(i)));
    }
    file.Clear();
    file.Delete();
    // Low pass at 50 Hz: flat at 0 Hz, -3 dB at the cutoff (point 20 of 200).
    EXPECT_NEAR(magnitude[0], 0, 1e-3);
    EXPECT_NEAR(magnitude[20], -3.01, 0.05);
    EXPECT_LT(magnitude[60], -30);
    // The drawn plot is not a blank area.
    const QImage shot = filter->Plot->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, y)) < 128;
    EXPECT_GT(dark, 200);

    filter->Order->setEditText("6");
    EXPECT_EQ(filter->previewState(), anFilter::Preview::Prompt);
    // A custom filter set by a script shows no option; without its
    // coefficient file there is nothing to design.
    leaveDialog();
    filter->object().setValue("FilterType", -1, vb::Variant(std::string("Custom")));
    activate(*filter);
    EXPECT_FALSE(filter->FilterType[0]->isChecked() || filter->FilterType[1]->isChecked());
    const std::string before = filterFileBytes(preview);
    QTest::mouseClick(filter->Plot, Qt::LeftButton);
    EXPECT_EQ(filter->previewState(), anFilter::Preview::Message);
    EXPECT_EQ(filter->previewText().toStdString(),
              "No filter can be designed from these settings: check the order and the cutoff "
              "frequencies.");
    EXPECT_EQ(filterFileBytes(preview), before) << "the last preview stays";
    EXPECT_TRUE(filter->Analyze->isEnabled()) << "controls enabled again";
    EXPECT_EQ(vb::CStr(filter->object().value("FilterType")), "Custom") << "not stored over";
}

// Coefficients of the last run, TAB-separated, CR LF, '.' as the decimal
// point whatever the locale.
TEST_F(FilterDialogAt1000Hz, ExportWritesTheCoefficientsOfTheLastRun) {
    setWorkspaceFlag("AutomaticPlots", true);
    auto* filter = open();
    ASSERT_NE(filter, nullptr);
    const std::string flt = (home / "lowpass.flt").string();
    ui.saveAnswers.push_back({flt, 2});
    click(filter->ExportButton);
    ASSERT_EQ(ui.saveRequests.back().Filters,
              (std::vector<std::string>{dialogs::kAnalysisFileFilter,
                                        dialogs::kFilterCoefficientFilter}));
    EXPECT_EQ(filterFileBytes(flt), "\r\n") << "no run yet, no coefficients";

    const int plots = plotWindows();
    click(filter->Analyze);
    for (const auto& m : ui.shown)
        ADD_FAILURE() << "shown: " << m.text;
    EXPECT_EQ(plotWindows(), plots + 1);
    ASSERT_TRUE(fs::exists(filter->analysis()->Output()));
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string keep = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    ui.saveAnswers.push_back({flt, 2});
    click(filter->ExportButton);
    std::setlocale(LC_NUMERIC, keep.c_str());
    const std::string golden = std::string(TZ_DIALOGS_TEST_DATA) + "/butterworth_lowpass_4.flt";
    if (std::getenv("TZ_UPDATE_GOLDEN"))
        fs::copy_file(flt, golden, fs::copy_options::overwrite_existing);
    EXPECT_EQ(filterFileBytes(flt), filterFileBytes(golden));
    EXPECT_EQ(dialogs::FilterCoefficientText({1, -0.5}, {0.25}), "1\t0.25\r\n-0.5\t0\r\n\r\n");
}

TEST_F(FilterDialogAt1000Hz, TheStoredZeroPhaseChoiceIsKept) {
    auto* filter = open();
    ASSERT_NE(filter, nullptr);
    filter->object().setValue("ZeroPhase", -1, vb::Variant(true));
    leaveAndReturn(*filter);
    EXPECT_EQ(filter->ZeroPhase->checkState(), Qt::Checked);
    EXPECT_FALSE(filter->ZeroPhase->isEnabled());
    leaveDialog();
    EXPECT_TRUE(vb::CBool(filter->object().value("ZeroPhase")));
}

// Without a channel the cutoffs show as fractions of a Nyquist of 1; a
// channel whose rate gives a Nyquist of 0 is refused, its cutoffs kept.
TEST_F(FilterDialogTest, CutoffsWithoutAChannelAndWithoutARate) {
    auto* filter = openFromMenu<anFilter>(kFilterMenu);
    ASSERT_NE(filter, nullptr);
    // Set while the dialog is in the background, as a script sets it.
    leaveDialog();
    filter->object().setValue("Cutoff1", -1, vb::Variant(0.5));
    activate(*filter);
    EXPECT_EQ(filter->NyquistLabel->text(), "1");
    EXPECT_EQ(filter->Cutoff1->text(), "0.5");
    EXPECT_EQ(filter->HScroll1->value(), 50);

    const std::string file = (home / "slow.quf").string();
    writeFilterInput(file, 0.0004, 100);
    chanList->LoadFile(file);
    pickChannels({1});
    activate(*filter);
    EXPECT_EQ(filter->NyquistLabel->text(), "no sample rate");
    EXPECT_FALSE(filter->Cutoff1->isEnabled());
    EXPECT_FALSE(filter->HScroll1->isEnabled());
    QTest::mouseClick(filter->Plot, Qt::LeftButton);
    EXPECT_EQ(filter->previewState(), anFilter::Preview::Message);
    leaveDialog();
    EXPECT_DOUBLE_EQ(vb::CDbl(filter->object().value("Cutoff1")), 0.5);
}

} // namespace
