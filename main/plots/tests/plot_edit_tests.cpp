// The plot data edits over the real kernel and the Pevrin engine: a poke from
// the toolbar of a highlighted plot, a chain of edits that keeps pointing at
// the first source, the scale-and-offset dialog's values and checks, the
// refusals, a MultiPlot edit that keeps its axis settings, and Append. With
// TZ_PLOT_SCREENSHOTS set, the dialog in both modes and an edited plot are
// saved there as PNGs.
#include <gtest/gtest.h>

#include <QMdiSubWindow>

#include <chrono>
#include <filesystem>

#include "controls/control_host.h"
#include "kernel_messages.h"
#include "plot_fixture.h"
#include "plots/plot_edits.h"
#include "quv/quv_writer.h"
#include "scale_offset_dialog.h"

namespace {

using namespace plots_test;
using vb::Variant;
namespace fs = std::filesystem;

// What the dialog showed when it opened.
struct ShownDialog {
    std::string caption, scaleLabel, scaleText, offsetText;
    bool scaleVisible = false, offsetLabelVisible = false;
};

// Runs the edits with real plot windows, because several tests press toolbar buttons or drag in
// the plot area. Dialogs are answered by functions queued beforehand, and the results are checked
// in the numbered edit files and in the plots that open over them.
class PlotEdits : public PlotSession {
  protected:
    void SetUp() override {
        PlotSession::SetUp();
        useWindows();
        // The control host shares the fixture's scripted UI. The pointer is set before the host is
        // installed, so the host is complete once others can reach it.
        controlHost.ui = &ui;
        controls::installHost(&controlHost);
        // These two values belong to the module and outlive a test, and the dialog proposes them
        // the next time it opens. Zeroing them gives each test the state right after start.
        plots::LastScale = plots::LastOffset = 0;
    }
    void TearDown() override {
        // The host is a member of this fixture, so the module has to let go of its pointer before
        // the fixture is destroyed.
        controls::installHost(nullptr);
        PlotSession::TearDown();
    }

    std::string writeChannel(const std::string& file, const std::string& name,
                             const std::vector<float>& values, bool bursts = false) {
        return writeChannelFile(file, name, values, 1, bursts);
    }
    // Adds the file's channels to the main list; the position of its first.
    int addFile(const std::string& path) {
        // Taken before the file is added: positions count from 1, so with three channels in the
        // list the first new one will be at 4.
        const int first = app().ChannelsList->Count() + 1;
        EXPECT_TRUE(app().ChannelsList->AddFile(path)) << path;
        return first;
    }
    // With step 1 each value equals its own index, so a moved or changed sample shows at once.
    // ramp(3, 10) gives 0, 10, 20.
    std::vector<float> ramp(int n, float step = 1) {
        std::vector<float> v;
        for (int i = 0; i < n; ++i)
            v.push_back(float(i) * step);
        return v;
    }
    // The values of a channel of a plot.
    std::vector<float> valuesOf(objects::Channel& c) {
        const int32_t n = vb::CLng(c.property("NumPoints"));
        // An empty channel would give an upper bound of -1. The bound is held at 0, so the array
        // keeps one unused element and the read of 0 values can still be made.
        vb::Array all = vb::Array::vector(vb::VarType::Single, 0, std::max(0, n - 1));
        // The read begins at the current position, so it is set back to the start for the whole
        // channel to be returned.
        EXPECT_TRUE(c.SetPosition(0));
        EXPECT_EQ(c.GetScaledBuffer(all, n), n);
        std::vector<float> values;
        for (int32_t i = 0; i < n; ++i)
            values.push_back(vb::CSng(all.get(i)));
        return values;
    }
    // The path an edit is expected to write: numbering starts at 0 with five digits, so tmpEdit(1)
    // ends in TmpEdit_00001.quf. Tests also use it to show that no file was written.
    std::string tmpEdit(int n) {
        char name[32];
        std::snprintf(name, sizeof name, "TmpEdit_%05d.quf", n);
        return (fs::path(session->state.outputFilesDir) / name).string();
    }
    // Lets the event loop run so that new windows are laid out and painted before a test reads
    // their plot area or grabs them.
    void settle() { QTest::qWait(700); }
    // Dereferences the result at once, so the plot must already have its window.
    plots::ui::frmPlot& window(plots::Plot& p) { return *plots::ui::windowOf(p); }
    // Highlights the middle third of the plot area with a drag.
    void highlightMiddle(plots::Plot& p) {
        plots::PlotView& v = window(p).view();
        uint32_t now = 1000;
        // Replaces the view's clock, so the drag lasts 150 ticks however fast or slow the test
        // runs.
        v.tick = [&now] { return now; };
        const auto& a = v.plotArea;
        const int32_t w = a.right - a.left, y = (a.top + a.bottom) / 2;
        // The drag goes from one third to two thirds of the width: in an area 300 pixels wide,
        // from 100 to 200 pixels off the left edge.
        v.MouseDown(1, 0, a.left + w / 3, y);
        now += 150;
        v.MouseMove(1, 0, a.left + 2 * w / 3, y + 5);
        v.MouseUp(1, 0, a.left + 2 * w / 3, y + 5);
        // The clock refers to a local variable, so it must be removed before this function
        // returns. That includes the early return of a failing assertion, hence the order of these
        // two lines.
        v.tick = nullptr;
        // A failed assertion leaves just this helper, not the test that called it.
        ASSERT_TRUE(v.hilite);
    }
    // Answers the next scale-and-offset dialog: records what it showed, types
    // the texts into its boxes and presses OK (or Cancel).
    void answerDialog(const std::string& scale, const std::string& offset, bool ok = true,
                      const char* screenshotName = nullptr) {
        // The function runs later, when the dialog opens, so the texts are captured by copy. The
        // screenshot name is copied as a pointer and must refer to text that lasts, such as a
        // literal.
        ui.dialogAnswers.push_back([=, this](shell::ModalDialog& d) {
            // A cast to a reference throws if some other dialog opens, so an unexpected dialog
            // does not pass unnoticed.
            auto& form = dynamic_cast<plots::ui::frmScaleOffset&>(d);
            // Recorded before anything is typed, so the entry holds what the dialog proposed.
            // isVisibleTo asks whether a widget would show if the form did, which makes the answer
            // independent of the form being on screen.
            shown.push_back(
                {form.windowTitle().toStdString(), form.ScaleLabel->text().toStdString(),
                 form.ScaleBox->text().toStdString(), form.OffsetBox->text().toStdString(),
                 form.ScaleBox->isVisibleTo(&form), form.OffsetLabel->isVisibleTo(&form)});
            if (screenshotName)
                screenshot(&form, screenshotName);
            form.ScaleBox->setText(QString::fromStdString(scale));
            form.OffsetBox->setText(QString::fromStdString(offset));
            (ok ? form.OKButton : form.CancelButton)->click();
        });
    }
    controls::ControlHost controlHost;
    // One entry for each dialog handled by answerDialog, in order of opening, so the size also
    // tells whether a dialog came up at all.
    std::vector<ShownDialog> shown;
};

// The stages build on each other: the poke needs the highlight, and the later scale-and-offset
// edit works on the plot that the poke made and proposes the values that it left behind.
TEST_F(PlotEdits, APokeFromTheToolbarWritesATmpEditFileThatAChainOfEditsTraces) {
    const std::string source = writeChannel("ramp.quf", "load", ramp(30));
    const int index = addFile(source);
    select({index});
    plots::OverPlotSelected();
    auto original = plots().Active;
    settle();
    plots::ui::frmPlot& w = window(*original);
    // Nothing highlighted: only scale and offset are offered.
    EXPECT_FALSE(w.button("Poke")->isEnabled());
    EXPECT_TRUE(w.button("ScaleOffset")->isEnabled());
    highlightMiddle(*original);
    ASSERT_TRUE(w.button("Poke")->isEnabled());
    const double lower = app().SelectedChannels->XLower(), upper = app().SelectedChannels->XUpper();
    // The drag has also set the X range of the selection. It must lie well inside the ramp of 0 to
    // 29, so that untouched samples remain on both sides for the comparison below.
    ASSERT_GT(lower, 1);
    ASSERT_LT(upper, 28);

    // Queued before the button is triggered, because the dialog opens and is answered during the
    // trigger. The scale text is no number on purpose: a poke hides that box and must not check
    // it. The blank in " 5" must be accepted.
    answerDialog("ignored", " 5", true, "scale-offset-poke.png");
    w.button("Poke")->trigger();
    ASSERT_EQ(shown.size(), 1u) << "the poke dialog opened";
    EXPECT_EQ(shown[0].caption, "Poke");
    EXPECT_EQ(shown[0].scaleLabel, "Value to replace");
    EXPECT_FALSE(shown[0].scaleVisible);
    EXPECT_FALSE(shown[0].offsetLabelVisible);
    EXPECT_EQ(shown[0].offsetText, "0");
    EXPECT_EQ(plots::LastScale, 0) << "a poke carries scale 0";
    EXPECT_EQ(plots::LastOffset, 5);
    EXPECT_TRUE(messages().empty()) << messages().front();

    // The result: a new plot of the same kind over TmpEdit_00000.quf, the
    // highlighted samples 5, the others as they were, the source untouched.
    auto poked = plots().Active;
    // Asserted, because if the edit had made no plot the checks below would look at the unedited
    // one.
    ASSERT_NE(poked, original);
    EXPECT_EQ(poked->PlotType(), "OverPlot");
    EXPECT_EQ(plots().Count(), 2) << "the edited plot stays open";
    ASSERT_TRUE(fs::exists(tmpEdit(0)));
    ASSERT_EQ(poked->Channels()->Count(), 1);
    auto result = poked->Channels()->Item(Variant(int32_t(1)));
    EXPECT_EQ(result->text("FilePath"), tmpEdit(0));
    // The result remembers the file and channel it came from in keywords; the second edit further
    // down relies on them.
    EXPECT_EQ(result->Keyword("OriginalFile"), source);
    EXPECT_EQ(result->Keyword("OriginalChanNum"), "1");
    const std::vector<float> values = valuesOf(*result);
    ASSERT_EQ(values.size(), 30u);
    // Values of the ramp equal their x, so x itself is the expected value outside the range. Both
    // ends count as inside: a range of 9.7 to 19.3 would change samples 10 to 19.
    for (int x = 0; x < 30; ++x)
        EXPECT_EQ(values[std::size_t(x)], x >= lower && x <= upper ? 5.0f : float(x)) << x;
    EXPECT_EQ(valuesOf(*channel(index)), ramp(30));
    settle();
    screenshot(window(*poked).subWindow(), "edited-plot.png");

    // Scale and offset of the result with nothing highlighted: the zoom range,
    // here the whole channel. The dialog offers scale 1 and the poked 5.
    window(*poked).view().MakeMeSelected();
    answerDialog("2", "1", true, "scale-offset.png");
    window(*poked).button("ScaleOffset")->trigger();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].caption, "Scale and Offset Data");
    EXPECT_EQ(shown[1].scaleLabel, "Scale");
    EXPECT_TRUE(shown[1].scaleVisible && shown[1].offsetLabelVisible);
    // The poke left LastScale at 0, yet the box shows 1: a stored scale of 0 is not proposed,
    // while the stored offset is.
    EXPECT_EQ(shown[1].scaleText, "1");
    EXPECT_EQ(shown[1].offsetText, "5");
    auto scaled = plots().Active;
    ASSERT_NE(scaled, poked);
    auto chained = scaled->Channels()->Item(Variant(int32_t(1)));
    // The second edit takes the next number and leaves the file of the first in place.
    EXPECT_EQ(chained->text("FilePath"), tmpEdit(1));
    EXPECT_EQ(chained->Keyword("OriginalFile"), source) << "the first source, not TmpEdit_00000";
    EXPECT_EQ(chained->Keyword("OriginalChanNum"), "1");
    const std::vector<float> twice = valuesOf(*chained);
    ASSERT_EQ(twice.size(), 30u);
    // Applied to the poked values, not to the source: a sample poked to 5 becomes 2 * 5 + 1 = 11,
    // and an untouched 3 becomes 7. Such small whole numbers are exact as floats, so plain
    // equality will do.
    for (std::size_t x = 0; x < 30; ++x)
        EXPECT_EQ(twice[x], 2 * values[x] + 1) << x;
    EXPECT_EQ(plots::LastScale, 2);
    EXPECT_EQ(plots::LastOffset, 1);
}

// Squares are used because they do not lie on a line, so interpolated samples differ visibly from
// the originals.
TEST_F(PlotEdits, DeleteAndInterpolateRunOverTheSelectionsRange) {
    const int index = addFile(writeChannel("squares.quf", "load", {0, 1, 4, 9, 16, 25, 36}));
    select({index});
    plots::OverPlotSelected();
    auto original = plots().Active;
    // An edit reads its range from the selection, so setting the range here has the effect of a
    // highlight without any mouse events.
    app().SelectedChannels->setXLower(2);
    app().SelectedChannels->setXUpper(4);
    // The samples in the range are replaced by a line between the neighbours just outside it. The
    // step is (25 - 1) / 4 = 6, which turns 4, 9, 16 into 7, 13, 19.
    plots::EditInterpolate();
    auto line = valuesOf(*plots().Active->Channels()->Item(Variant(int32_t(1))));
    // From 1 at x 1 to 25 at x 5.
    EXPECT_EQ(line, (std::vector<float>{0, 1, 7, 13, 19, 25, 36}));
    // The result's window took the selection; the range is set again as a
    // highlight on the original would.
    plots().Active = original;
    app().SelectedChannels->setXLower(2);
    app().SelectedChannels->setXUpper(4);
    plots::EditDelete();
    auto cut = valuesOf(*plots().Active->Channels()->Item(Variant(int32_t(1))));
    // Samples 2, 3 and 4 are removed and the rest close up, so seven become four. The values are
    // again the squares, since this edit started from the original plot and not from the
    // interpolated one.
    EXPECT_EQ(cut, (std::vector<float>{0, 1, 25, 36}));
    EXPECT_TRUE(fs::exists(tmpEdit(1)));
    // Deleting every sample leaves an empty channel, not a header that still
    // claims the seven.
    plots().Active = original;
    // The range 0 to 6 takes in all seven samples, including both ends.
    app().SelectedChannels->setXLower(0);
    app().SelectedChannels->setXUpper(6);
    plots::EditDelete();
    EXPECT_EQ(
        vb::CLng(plots().Active->Channels()->Item(Variant(int32_t(1)))->property("NumPoints")), 0);
    EXPECT_TRUE(ui.dialogsShown.empty()) << "delete and interpolate ask nothing";
    // No active plot: nothing happens.
    plots().Active = nullptr;
    const int32_t count = plots().Count();
    plots::EditDelete();
    // A poke would normally ask for a value, so the empty dialog list below shows that it stops
    // before the question when no plot is active.
    plots::EditPoke();
    EXPECT_EQ(plots().Count(), count);
    EXPECT_TRUE(ui.dialogsShown.empty());
}

// Covers the dialog from three sides: what it proposes and what Cancel leaves alone, how a bad
// entry is met, and the rules of the form itself without any widgets.
TEST_F(PlotEdits, TheDialogsValuesAndChecks) {
    // Right after start: scale 1, offset 0. Cancel keeps the module values.
    const int index = addFile(writeChannel("ramp.quf", "load", ramp(10)));
    select({index});
    plots::OverPlotSelected();
    answerDialog("3", "4", false);
    plots::EditScaleOffset();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].scaleText, "1");
    EXPECT_EQ(shown[0].offsetText, "0");
    // 3 and 4 were typed before Cancel, so these zeros show that the module values are written on
    // OK and not while typing.
    EXPECT_EQ(plots::LastScale, 0);
    EXPECT_EQ(plots::LastOffset, 0);
    EXPECT_EQ(plots().Count(), 1) << "a cancelled dialog edits nothing";

    // A letter in the scale box: the message, and the dialog stays open
    // until Cancel.
    ui.dialogAnswers.push_back([this](shell::ModalDialog& d) {
        auto& form = dynamic_cast<plots::ui::frmScaleOffset&>(d);
        form.ScaleBox->setText("x2");
        form.OKButton->click();
        // The form must not count as accepted after the refusal. Since it is still open, Cancel
        // can be pressed on the same form.
        EXPECT_FALSE(form.result() == QDialog::Accepted);
        form.CancelButton->click();
    });
    plots::EditScaleOffset();
    EXPECT_EQ(messages(), std::vector<std::string>{"Must be valid numbers."});
    EXPECT_EQ(plots().Count(), 1);

    // The form's checks without widgets.
    struct Case {
        // An empty refusal means that Accept must succeed; sf and so are compared in that case
        // alone.
        std::string mode, scale, offset, refusal;
        double sf, so;
    };
    // Leading blanks are allowed; a decimal comma, an empty text and letters are not. In POKE mode
    // the scale text is ignored and the scale becomes 0, while the offset box is checked as usual.
    const std::vector<Case> cases = {
        {"SCALEOFFSET", " 2.5", "-1", "", 2.5, -1},
        {"SCALEOFFSET", "2,5", "1", "Must be valid numbers.", 0, 0},
        {"SCALEOFFSET", "", "1", "Must be valid numbers.", 0, 0},
        {"SCALEOFFSET", "1", "abc", "Must be valid numbers.", 0, 0},
        {"POKE", "not asked", "7", "", 0, 7},
        {"POKE", "3", "", "Must be valid numbers.", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode + " " + c.scale + " / " + c.offset);
        // A new form for each case, so that OK and the two numbers cannot carry over from the case
        // before.
        plots::ScaleOffsetForm form;
        form.Mode = c.mode;
        form.Activate();
        EXPECT_EQ(form.Accept(c.scale, c.offset), c.refusal);
        EXPECT_EQ(form.OK, c.refusal.empty());
        if (form.OK) {
            EXPECT_EQ(form.sf, c.sf);
            EXPECT_EQ(form.so, c.so);
        }
    }
}

// Tries the same delete on plots of several kinds. Plain channels come first, then a file with a
// message channel and a histogram, which needs its own writer.
TEST_F(PlotEdits, RefusalsCreateNothing) {
    const int ramp1 = addFile(writeChannel("ramp.quf", "load", ramp(10)));
    const int ramp2 = addFile(writeChannel("ramp2.quf", "strain", ramp(10, 2)));
    const int bursty = addFile(writeChannel("bursty.quf", "bursty", ramp(10), true));
    // Checked beforehand, or the burst refusals below might be tried on an ordinary channel.
    ASSERT_TRUE(channel(bursty)->IsBurst());
    struct Case {
        std::vector<int> channels;
        void (*command)();
        std::string message; // "" when the command makes its result
    };
    const std::vector<Case> cases = {
        {{ramp1, ramp2}, plots::XYPlotSelected, "Cannot edit from XYPLot"},
        {{bursty}, plots::OverPlotSelected, "Cannot edit Burst channels"},
        {{ramp1, bursty}, plots::MultiPlotSelected, "Cannot edit Burst channels"},
        // An XYXYOverPlot is not refused by the command itself.
        {{ramp1, ramp2}, plots::XYXYOverPlotSelected, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        app().SelectedChannels->Clear();
        for (int i : c.channels)
            app().SelectedChannels->Add(Variant(vb::ObjectRef(channel(i))));
        c.command();
        auto plot = plots().Active;
        ASSERT_TRUE(plot);
        // Counted after the plotting command, and the messages are cleared after it too, so that
        // what is compared below comes from the edit alone.
        const int32_t count = plots().Count();
        ui.shown.clear();
        app().SelectedChannels->setXLower(2);
        app().SelectedChannels->setXUpper(4);
        plots::EditDelete();
        if (c.message.empty()) {
            EXPECT_TRUE(messages().empty());
            EXPECT_EQ(plots().Count(), count + 1);
            // An accepted edit opens its result in a plot of the same kind as the edited one.
            EXPECT_EQ(plots().Active->PlotType(), plot->PlotType());
        } else {
            EXPECT_EQ(messages(), std::vector<std::string>{c.message});
            EXPECT_EQ(plots().Count(), count);
        }
    }
    // Just the last case was accepted, and it got number 0. The refusals before it used up no
    // number.
    EXPECT_TRUE(fs::exists(tmpEdit(0)));
    EXPECT_FALSE(fs::exists(tmpEdit(1))) << "refused edits write no file";

    // A histogram plot, and a MultiPlot with a message channel.
    app().ChannelsList->Clear();
    const std::string quv = (home / "events.quv").string();
    {
        // The inner block ends the writer's life before the file is read back below.
        quv::Writer w(quv);
        const uint32_t test = w.test({{"core:test_count", "1"}});
        // The histogram is declared with one dimension more than the two other channels.
        std::vector<quv::WriterDimension> two(2), three(3);
        const uint32_t seq = w.channel("load", test, two,
                                       {{"core:schema", "kavro:sequential"},
                                        {"kavro:datamode_type", "time_history"},
                                        {"core:sample_rate", "1"}});
        w.block(seq, 4,
                {quv::WriterColumn::linear(0, 1),
                 quv::WriterColumn::of(quv::WriterColumn::Float64, {1, 2, 3, 4})});
        const uint32_t msgs =
            w.channel("msgs", test, two,
                      {{"core:schema", "kavro:message"}, {"kavro:datamode_type", "message_log"}});
        w.block(msgs, 1,
                {quv::WriterColumn::of(quv::WriterColumn::Float64, {1}),
                 quv::WriterColumn::bytes({"valve open"})});
        const uint32_t levels = w.channel(
            "levels", test, three,
            {{"core:schema", "kavro:histogram"}, {"kavro:datamode_type", "time_at_level/levels"}});
        quv::WriterAxis axis;
        axis.lower = {0, 10};
        axis.upper = {10, 20};
        // The axis has two bins, 0 to 10 and 10 to 20, so the histogram needs two values.
        w.histogram(levels, {axis}, {1.5, 2.5});
        std::string error;
        ASSERT_TRUE(w.finish(&error)) << error;
    }
    ASSERT_TRUE(app().ChannelsList->AddFile(quv));
    // The list was cleared before, so the positions follow the order of writing: 1 is the
    // sequential channel, 2 the messages and 3 the histogram.
    ASSERT_EQ(app().ChannelsList->Count(), 3);
    plots::PlotHistogram(channel(3));
    ASSERT_EQ(plots().Active->PlotType(), "Histogram");
    // The selection now names channels 1 and 2, yet the edit is refused for the histogram: what
    // counts is the active plot. The same selection then feeds the MultiPlot, whose second channel
    // is the message log.
    select({1, 2});
    ui.shown.clear();
    plots::EditDelete();
    EXPECT_EQ(messages(), std::vector<std::string>{"Cannot edit histogram channel"});
    plots::MultiPlotSelected();
    ASSERT_EQ(plots().Active->PlotType(), "MultiPlot");
    ui.shown.clear();
    plots::EditDelete();
    EXPECT_EQ(messages(), std::vector<std::string>{"Cannot edit message channels."});

    // Append refuses a histogram; a message channel is not refused.
    select({1, 3});
    ui.shown.clear();
    // Append goes by the selection and not by the active plot, so it is the histogram at position
    // 3 that is refused here.
    plots::AppendChannels();
    EXPECT_EQ(messages(), std::vector<std::string>{"Cannot edit histogram channel"});
    EXPECT_FALSE(fs::exists(tmpEdit(1)));
}

// An edit or an append over a file that changed on disk after its channels
// were read writes no TmpEdit file, opens no plot and says which file.
TEST_F(PlotEdits, EditsOfAChangedFileWriteNothingAndSayWhichFile) {
    const std::string source = writeChannel("ramp.quf", "load", ramp(30));
    const int index = addFile(source);
    select({index});
    plots::OverPlotSelected();
    settle();
    const int32_t count = plots().Count();
    // Touched: the file's time moved on.
    fs::last_write_time(source, fs::last_write_time(source) + std::chrono::seconds(2));
    ui.shown.clear();
    {
        KernelMessagesShown told(*session);
        // One answer is enough: the edit asks for scale and offset before the changed file stops
        // it, while the append puts no question.
        answerDialog("2", "1");
        window(*plots().Active).button("ScaleOffset")->trigger();
        plots::AppendChannels();
    }
    EXPECT_EQ(plots().Count(), count) << "no plot of an empty result";
    EXPECT_FALSE(fs::exists(tmpEdit(0)));
    EXPECT_FALSE(fs::exists(tmpEdit(1)));
    // Both messages share this ending and differ in the words before it, so the file name is
    // checked in the two of them.
    const std::string why = ": the data file '" + source +
                            "' changed on disk after its channels were read. Reload the file "
                            "and run again.";
    EXPECT_EQ(messages(), (std::vector<std::string>{"The edit gave no result" + why,
                                                    "Append gave no result" + why}));
}

TEST_F(PlotEdits, AMultiPlotEditKeepsTheAxisSettings) {
    const int first = addFile(writeChannel("ramp.quf", "load", ramp(20)));
    addFile(writeChannel("ramp2.quf", "strain", ramp(20, 2)));
    select({first, first + 1});
    plots::MultiPlotSelected();
    auto original = plots().Active;
    ASSERT_EQ(original->PlotType(), "MultiPlot");
    const int32_t axes = original->NumAxes();
    // Axis 0 is X, and each of the two channels needs a Y axis of its own.
    ASSERT_GE(axes, 3);
    // The numbers and labels depend on the axis, so a setting carried over to the wrong axis would
    // show. Axis 2, for example, gets the limits -20 and 200, point size 11 and 5 divisions. The
    // limits of axis 0 are left alone because they are not carried over.
    for (int32_t i = 0; i < axes; ++i) {
        if (i >= 1) {
            original->setYLower(i, -10.0 * i);
            original->setYUpper(i, 100.0 * i);
        }
        original->setFaceName(i, "Liberation Serif");
        original->setPointSize(i, 9 + i);
        original->setDrawStyle(i, "PointsOnly");
        original->setNumDivs(i, int16_t(3 + i));
        original->setNumDP(i, int16_t(i % 3));
        original->setAxisLabel(i, "axis " + std::to_string(i));
    }
    // Both plots cover the same 20 samples, so the edited plot's own X range is expected to equal
    // this one.
    const double xLower = original->XLower(0), xUpper = original->XUpper(0);
    answerDialog("1", "0.5");
    plots::EditScaleOffset();
    auto edited = plots().Active;
    // Without a new plot the loop below would compare the original with itself and pass.
    ASSERT_NE(edited, original);
    ASSERT_EQ(edited->PlotType(), "MultiPlot");
    EXPECT_EQ(edited->Channels()->Count(), 2);
    for (int32_t i = 0; i < axes; ++i) {
        SCOPED_TRACE(i);
        if (i >= 1) {
            EXPECT_EQ(edited->YLower(i), -10.0 * i);
            EXPECT_EQ(edited->YUpper(i), 100.0 * i);
        }
        EXPECT_EQ(edited->FaceName(i), "Liberation Serif");
        EXPECT_EQ(edited->PointSize(i), 9 + i);
        EXPECT_EQ(edited->DrawStyle(i), "PointsOnly");
        EXPECT_EQ(edited->NumDivs(i), 3 + i);
        EXPECT_EQ(edited->NumDP(i), i % 3);
        EXPECT_EQ(edited->AxisLabel(i), "axis " + std::to_string(i));
    }
    // The X axis keeps the new plot's own range.
    EXPECT_EQ(edited->XLower(0), xLower);
    EXPECT_EQ(edited->XUpper(0), xUpper);
    EXPECT_TRUE(messages().empty());
}

TEST_F(PlotEdits, AppendJoinsTheSelectionIntoANewOverPlot) {
    const std::string a = writeChannel("a.quf", "load", ramp(5));
    const int first = addFile(a);
    // The same channel name as in the first file, which is what makes the two join. Steps of 10
    // show where the second part begins: five samples, then three, eight in all.
    const int second = addFile(writeChannel("b.quf", "load", ramp(3, 10)));
    select({first, second});
    plots::AppendChannels();
    auto plot = plots().Active;
    // If there is no plot, the last message is printed as a clue. The test for an empty list comes
    // first because back() on an empty vector is undefined.
    ASSERT_TRUE(plot) << (messages().empty() ? "" : messages().back());
    EXPECT_EQ(plot->PlotType(), "OverPlot");
    ASSERT_TRUE(fs::exists(tmpEdit(0)));
    ASSERT_EQ(plot->Channels()->Count(), 1) << "channels of one name join";
    auto joined = plot->Channels()->Item(Variant(int32_t(1)));
    EXPECT_EQ(joined->text("FilePath"), tmpEdit(0));
    EXPECT_EQ(valuesOf(*joined), (std::vector<float>{0, 1, 2, 3, 4, 0, 10, 20}));
    // A joined channel names the first selected file as its origin.
    EXPECT_EQ(joined->Keyword("OriginalFile"), a);
    EXPECT_TRUE(messages().empty());
}

} // namespace
