// Plot windows offscreen over the real kernel: the settle before a draw,
// zoom in place and back, panning, cross-hairs and highlight, the deferred
// close, and screenshots when TZ_PLOT_SCREENSHOTS names a folder.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../controls/tests/pdf_page.h"
#include "controls/control_host.h"
#include "gdi/gdi.h"
#include "objects/kelo_api.h"
#include "plot_fixture.h"
#include "plots/workspace_options.h"
#include "shell/changed_data_files.h"
#include "tzwin32.h"

namespace {

using namespace plots_test;
using plots::PlotView;
using vb::Variant;

// Fixture for the tests here: the base session is set up first and then switched to real windows,
// so a test can reach a plot's view, canvas and drawing surface through its window and act on them
// as a user would.
class PlotWindow : public PlotSession {
  protected:
    void SetUp() override {
        PlotSession::SetUp();
        useWindows();
    }
    // A shown OverPlot of channel 1, settled.
    std::shared_ptr<plots::Plot> shownPlot(std::initializer_list<int> channels = {1}) {
        // The plot command works on the selected channels, so the selection comes first. The plot
        // is held before the wait, because the wait runs events that may show other plots.
        select(channels);
        plots::OverPlotSelected();
        auto p = plots().Active;
        settle();
        return p;
    }
    // Waits with the event loop running, since the draw after a resize hangs on a delay that a
    // plain sleep would not let run out. The time must stay longer than that delay, or the draw
    // counts below are read too early.
    void settle() { QTest::qWait(700); }
    // Dereferences the result without a check, so the plot must have a window at that moment. A
    // test that asks whether the window still exists calls windowOf itself and compares the
    // pointer.
    plots::ui::frmPlot& window(plots::Plot& p) { return *plots::ui::windowOf(p); }
    // Does nothing unless the environment variable is set, so an ordinary run writes no pictures.
    // The grab takes the whole subwindow, frame included, and not just the canvas.
    void screenshot(plots::Plot& p, const char* name) {
        if (const char* folder = std::getenv("TZ_PLOT_SCREENSHOTS"))
            window(p).subWindow()->grab().save(QString(folder) + "/" + name + ".png");
    }
};

// Looks at one pixel in nine, every third across and down, and wants more than 50 of them darker
// than mid grey. A 300 by 300 picture gives 10000 samples, so a few stray dark dots do not pass as
// a plot.
bool notBlank(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark > 50;
}

TEST_F(PlotWindow, ShowDrawsOnceAndResizeDrawsOnceAfterSettling) {
    auto p = shownPlot();
    auto& w = window(*p);
    // Showing a window also lays it out and sizes it. All of that together must cost one draw, not
    // one for the show and another for the size.
    EXPECT_EQ(w.view().drawCount, 1);
    EXPECT_FALSE(w.view().firstDraw);
    EXPECT_TRUE(notBlank(*gdi::surfaceImage(w.dc())));
    EXPECT_EQ(p->Autoscale(1), "OFF"); // the first draw freezes the limits
    screenshot(*p, "single-plot");
    // A drag of the border: many sizes, then one draw when it stays.
    for (int i = 0; i < 8; ++i) {
        // Eight sizes from 500 by 360 to 640 by 430, 60 ms apart. Each pause is shorter than the
        // settling delay, so a new size arrives before the last one may draw.
        w.subWindow()->resize(500 + 20 * i, 360 + 10 * i);
        QTest::qWait(60);
    }
    EXPECT_EQ(w.view().drawCount, 1);
    // Still pending right after the last size: the draw has been put off, not dropped, and the
    // settle that follows lets it happen.
    EXPECT_EQ(w.view().resizePending, 1);
    settle();
    EXPECT_EQ(w.view().drawCount, 2);
    EXPECT_EQ(gdi::surfaceWidth(w.dc()), w.canvas()->width());
    EXPECT_TRUE(notBlank(*gdi::surfaceImage(w.dc())));
}

// Maximised and restored, the window draws its picture again at the size it
// now has: the whole canvas, not the old picture in a corner.
TEST_F(PlotWindow, AMaximisedOrRestoredPlotDrawsAtItsNewSize) {
    // Leaves the area clearly larger than a new plot window, so that maximising really widens the
    // canvas and the comparison with the normal size means something.
    mdi->resize(900, 620);
    auto p = shownPlot();
    auto& w = window(*p);
    const int before = w.view().drawCount;
    const QSize normal = w.canvas()->size();
    for (bool maximise : {true, false}) {
        if (maximise)
            w.subWindow()->showMaximized();
        else
            w.subWindow()->showNormal();
        // Until the size settles, what the old picture does not cover is white.
        QApplication::processEvents();
        // Checked on growing alone: after a restore the old, larger picture covers the whole
        // smaller canvas, so its corner need not be white. The pixel lies just inside the bottom
        // right corner, the last place the old picture could reach.
        if (maximise) {
            const QImage shown = w.canvas()->grab().toImage();
            EXPECT_EQ(shown.pixel(shown.width() - 2, shown.height() - 2), qRgb(255, 255, 255));
        }
        settle();
        if (maximise)
            EXPECT_GT(w.canvas()->width(), normal.width());
        else
            EXPECT_EQ(w.canvas()->size(), normal);
        // The surface must have been made anew at the canvas size. A picture merely stretched or
        // left in the corner would keep the old surface width and height.
        EXPECT_EQ(gdi::surfaceWidth(w.dc()), w.canvas()->width()) << maximise;
        EXPECT_EQ(gdi::surfaceHeight(w.dc()), w.canvas()->height()) << maximise;
        EXPECT_TRUE(notBlank(*gdi::surfaceImage(w.dc()))) << maximise;
        screenshot(*p, maximise ? "plot-maximised" : "plot-restored");
    }
    // At least one draw for the maximise and one for the restore. It is a lower bound, so an extra
    // draw caused by layout does not fail the test.
    EXPECT_GE(w.view().drawCount, before + 2);
}

TEST_F(PlotWindow, ZoomInThreeTimesAndUpThreeTimesRestoresLevelZero) {
    auto p = shownPlot();
    auto& v = window(*p).view();
    // The limits at level zero, kept to compare with after the way back. The X limits are asked
    // for with 0 and the Y limits with channel 1.
    const double x0 = p->XLower(0), x1 = p->XUpper(0), y0 = p->YLower(1), y1 = p->YUpper(1);
    for (int i = 0; i < 3; ++i) {
        // Read again in each round, because a redraw with other limits can move the plot area. The
        // drag from one quarter to three quarters halves the range: with left 60 and width 400 it
        // runs from 160 to 360.
        const int left = v.plotArea.left, width = v.plotArea.right - v.plotArea.left;
        drag(v, left + width / 4, left + width * 3 / 4);
        ASSERT_TRUE(v.hilite);
        EXPECT_TRUE(v.ButtonShown("Down"));
        EXPECT_EQ(v.EditAllowed(), "All");
        // A highlight is also written to the selected channels' range, so commands that work on
        // the selection see the same lower limit as the plot.
        EXPECT_DOUBLE_EQ(app().SelectedChannels->XLower(), p->HLXLower);
        v.ButtonClick("Down");
        EXPECT_EQ(v.zoomLevel, i + 1);
        EXPECT_FALSE(v.hilite);
    }
    // Three halvings leave an eighth of the first range. The bound is a sixth, which leaves room
    // for the rounding of drag positions to whole pixels.
    EXPECT_LT(p->XUpper(0) - p->XLower(0), (x1 - x0) / 6);
    EXPECT_TRUE(v.ButtonShown("Up"));
    screenshot(*p, "zoomed-plot");
    for (int i = 0; i < 3; ++i)
        v.ButtonClick("Up");
    EXPECT_EQ(v.zoomLevel, 0);
    // The comparison allows a few units in the last place, so the old limits have to come back as
    // they were stored. Limits worked out again from pixel positions would miss.
    EXPECT_DOUBLE_EQ(p->XLower(0), x0);
    EXPECT_DOUBLE_EQ(p->XUpper(0), x1);
    EXPECT_DOUBLE_EQ(p->YLower(1), y0);
    EXPECT_DOUBLE_EQ(p->YUpper(1), y1);
    EXPECT_FALSE(v.ButtonShown("Up"));
    EXPECT_FALSE(v.ButtonShown("Home"));
}

TEST_F(PlotWindow, PanStepsByWholeRanges) {
    auto p = shownPlot();
    auto& v = window(*p).view();
    const int left = v.plotArea.left, width = v.plotArea.right - v.plotArea.left;
    // Zooms to about a tenth of the plot first, so that a step of one range is small beside the
    // full extent.
    drag(v, left + width / 10, left + width / 5);
    v.ZoomIn();
    const double start = p->XLower(0), range = p->XUpper(0) - p->XLower(0);
    double expected = start;
    struct Step {
        int shift, steps;
    };
    // Shift and Ctrl multiply the step: 1, 10, 100 and 1000 ranges. The steps add up in expected,
    // so after the loop the lower limit stands 1111 ranges right of the start, with no stop at the
    // end of the data.
    for (Step s : {Step{0, 1}, Step{plots::shiftMask, 10}, Step{plots::ctrlMask, 100},
                   Step{plots::shiftMask | plots::ctrlMask, 1000}}) {
        v.KeyDown(plots::keyRight, s.shift);
        expected += range * s.steps;
        // The tolerance grows with the value, because rounding errors grow with the distance
        // panned; the fixed part covers values near zero.
        EXPECT_NEAR(p->XLower(0), expected, 1e-9 * std::abs(expected) + 1e-9) << s.steps;
        EXPECT_NEAR(app().SelectedChannels->XLower(), p->XLower(0), 1e-9);
        EXPECT_TRUE(v.zoomed);
    }
    // One plain step back, from 1111 to 1110 ranges past the start.
    v.KeyDown(plots::keyLeft, 0);
    EXPECT_NEAR(p->XLower(0), expected - range, 1e-6);
}

TEST_F(PlotWindow, ClickPlacesCrossHairOneAndCursorKeysMoveIt) {
    auto p = shownPlot();
    auto& v = window(*p).view();
    const int x = (v.plotArea.left + v.plotArea.right) / 2;
    const int y = (v.plotArea.top + v.plotArea.bottom) / 2;
    // Press and release at the same point make a click. Any real distance between them would be a
    // drag and set the highlight instead.
    v.MouseDown(1, 0, x, y);
    v.MouseUp(1, 0, x, y);
    EXPECT_TRUE(v.crosshair);
    EXPECT_TRUE(v.crosshair1);
    EXPECT_FALSE(v.hilite);
    EXPECT_TRUE(v.ButtonShown("Crosshair1"));
    EXPECT_FALSE(v.ButtonShown("Down"));
    const double mid = (v.zoomLimits(0, 1).XLower + v.zoomLimits(0, 1).XUpper) / 2;
    // The allowed error is a fiftieth of half the range, one percent of the whole. For limits 0
    // and 20 the middle is 10 and the cross-hair may lie 0.2 away, which covers the rounding of
    // the click to a pixel.
    EXPECT_NEAR(p->XCrossHair(), mid, (v.zoomLimits(0, 1).XUpper - mid) / 50);
    const int draws = v.drawCount;
    v.KeyDown(plots::keyUp, 0); // moves the cross-hair, never zooms
    v.KeyDown(plots::keyRight, plots::shiftMask);
    EXPECT_EQ(v.drawCount, draws); // cross-hair steps draw no plot
    EXPECT_EQ(v.zoomLevel, 0);
    screenshot(*p, "cross-hairs");
    v.ButtonClick("Crosshair_None");
    EXPECT_FALSE(v.crosshair);
}

TEST_F(PlotWindow, ClosingGoesThroughTheCloseTickAndZoomWindowsReturnToTheirParent) {
    auto p = shownPlot();
    auto& w = window(*p);
    w.subWindow()->close();
    EXPECT_EQ(plots().Count(), 1); // the close is deferred
    // The test plays the tick itself: it takes the queued key and closes by it. The shared pointer
    // keeps the plot alive, so its key can still be compared.
    const std::string key = session->state.pendingCloses.take();
    EXPECT_EQ(key, p->Key);
    plots::closeQueuedPlot(plots(), key);
    EXPECT_EQ(plots().Count(), 0);

    // With this workspace option on, zooming in opens a child window instead of changing the
    // limits of the plot in place.
    objects::modKELOapi::SetPropBool(objects::context().workspace, "NewZoomWindows", "", -1, true);
    auto root = shownPlot();
    auto& rv = window(*root).view();
    const int left = rv.plotArea.left, width = rv.plotArea.right - rv.plotArea.left;
    drag(rv, left + width / 4, left + width / 2);
    rv.ZoomIn();
    settle();
    ASSERT_EQ(plots().Count(), 2);
    // Plots are numbered from one in the order they were added, so the child just opened is number
    // 2.
    auto child = plots().Item(Variant(int32_t(2)));
    EXPECT_EQ(child->ParentKey, root->Key);
    EXPECT_TRUE(rv.hilite); // the parent keeps its highlight and level
    EXPECT_EQ(rv.zoomLevel, 0);
    EXPECT_NEAR(child->XLower(0), root->HLXLower, 1e-9);
    auto& cv = window(*child).view();
    drag(cv, cv.plotArea.left + 10, cv.plotArea.left + 60);
    // Read before the child is closed. The child's highlight was moved by the drag, so it now
    // differs from the one its parent holds.
    const double childLower = child->HLXLower;
    // In a child window that has not zoomed further, Up queues the window's close, and the parent
    // takes over the child's highlight. The parent keeps its window and stays highlighted.
    cv.ButtonClick("Up");
    plots::closeQueuedPlot(plots(), session->state.pendingCloses.take());
    EXPECT_EQ(plots().Count(), 1);
    EXPECT_DOUBLE_EQ(root->HLXLower, childLower);
    EXPECT_TRUE(rv.hilite);
}

TEST_F(PlotWindow, AFirstDrawUnderWayHoldsEveryOtherDraw) {
    auto p = shownPlot();
    auto& v = window(*p).view();
    // Progress pumps events inside a draw: a draw asked for meanwhile waits.
    PlotView::PlotFirstDrawBusy = true;
    // The flag is static and so shared by all views: raising it by hand stands for a first draw in
    // any window. It must be down again before the test ends, or later tests would not draw.
    const int draws = v.drawCount;
    v.PlotFromPerl();
    EXPECT_EQ(v.drawCount, draws);
    PlotView::PlotFirstDrawBusy = false;
    v.PlotFromPerl();
    // Exactly one more: the request made while the flag was up has not been drawn in addition to
    // this one.
    EXPECT_EQ(v.drawCount, draws + 1);
    EXPECT_FALSE(PlotView::PlotFirstDrawBusy);
}

// What a plot draws alone into a fresh picture of the given size.
QImage drawnAlone(plots::Plot& p, QSize size) {
    // The picture is copied before the surface is deleted, because surfaceImage points at the
    // surface's own image. The result then belongs to the caller.
    const int32_t surface = gdi::createImageSurface(size.width(), size.height());
    p.DrawInPicture(surface, size.width(), size.height());
    QImage picture = gdi::surfaceImage(surface)->copy();
    gdi::deleteSurface(surface);
    return picture;
}

TEST_F(PlotWindow, APlotShownWhileAnotherReadsItsDataDrawsOnlyItsOwnChannels) {
    // The program runs its events at each progress step of a draw (the main
    // window's bar does): a plot window shown meanwhile draws itself to the
    // end inside the other's draw. Here an OverPlot and an XY plot, which
    // draw through the same kernel and library as every plot.
    // The kernel's progress reaches the program through its callback window.
    const TzHwnd box = TzCreateTextWindow(
        [](void* s, TzHwnd, const char* text) {
            // The first argument is the pointer given at creation, here the session, so the box
            // hands the kernel's text to the session's own callbacks.
            return static_cast<shell::Session*>(s)->callbacks.OnCallbackText(text);
        },
        session.get());
    session->SetCallbackWindow(box);
    std::vector<std::shared_ptr<plots::Plot>> inner;
    const std::vector<std::pair<std::string, std::vector<int>>> kinds = {{"OverPlot", {2}},
                                                                         {"XYPlot", {3, 4}}};
    // The handler holds references to locals of this test, so it is cleared again as soon as the
    // outer plot is drawn.
    display.onShow = [&](const std::string&) {
        // Ends the nesting. The first call shows the OverPlot of channel 2; progress during that
        // draw calls back and shows the XY plot of 3 and 4; after that the list is full and
        // further calls return.
        if (inner.size() == kinds.size())
            return;
        const auto& [type, channels] = kinds[inner.size()];
        auto p = plots().AddByName(type);
        // Added before Show, since Show can call this handler again. With the order turned round,
        // the size would still be the old one and the same kind would be opened again and again.
        inner.push_back(p);
        for (int c : channels)
            p->Channels()->Add(Variant(vb::ObjectRef(channel(c))));
        p->Show();
    };
    auto outer = shownPlot({1});
    display.onShow = nullptr;
    // The session lets go of the box before it is destroyed, so that no progress text goes to a
    // window that is gone.
    session->SetCallbackWindow(0);
    TzDestroyTextWindow(box);
    ASSERT_EQ(inner.size(), kinds.size()) << "the draws showed no progress";
    settle();
    inner.push_back(outer);
    for (const auto& p : inner) {
        const QImage& shown = *gdi::surfaceImage(window(*p).dc());
        // Drawn at the size of the shown picture, so the two can be compared pixel by pixel.
        const QImage alone = drawnAlone(*p, shown.size());
        // Guards the comparison after it: two pictures without a trace would be equal as well and
        // prove nothing.
        EXPECT_GT(traceBluePixels(alone), 50) << p->Caption;
        EXPECT_TRUE(shown == alone) << p->Caption << " shows another plot's drawing";
        EXPECT_FALSE(window(*p).view().closePending) << p->Caption;
    }
    EXPECT_FALSE(PlotView::PlotFirstDrawBusy);
}

TEST_F(PlotWindow, APlotOverARemovedFileStaysAndSaysThatItCannotBeRead) {
    std::vector<float> values(400);
    // A sine with a period of about 126 samples, so the 400 values hold a little over three waves
    // and give a trace that is easy to count.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = float(std::sin(double(i) / 20));
    const std::string file = writeChannelFile("removed.quf", "Removed", values, 20);
    ASSERT_TRUE(app().ChannelsList->AddFile(file));
    // The file's channel was added at the end of the list, so the count is also its number.
    auto p = shownPlot({app().ChannelsList->Count()});
    auto& w = window(*p);
    // The trace must be there before the file goes. Otherwise finding no trace at the end would
    // say nothing.
    ASSERT_GT(traceBluePixels(*gdi::surfaceImage(w.dc())), 50);

    std::filesystem::remove(file);
    shell::ChangedDataFiles watch(*session);
    ui.shown.clear();
    // The watch looks off the window's thread, then asks.
    watch.Check();
    // The answer comes back through the event loop, so events are run until the look is over.
    // After 20 seconds the loop gives up, and the check on the messages fails instead of the test
    // hanging.
    QElapsedTimer looking;
    looking.start();
    while (watch.looking() && looking.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("Its channels stay in the lists and plots but cannot be read"),
              std::string::npos);
    // The warning is closed; one click inside the plot, as the user makes it.
    const auto area = w.view().plotArea;
    // Sent to the canvas as a real mouse event, so it takes the window's own path into the view
    // rather than calling the view's handlers directly.
    QTest::mouseClick(w.canvas(), Qt::LeftButton, {},
                      QPoint((area.left + area.right) / 2, (area.top + area.bottom) / 2));
    settle();
    EXPECT_FALSE(w.view().closePending);
    // An empty key means that no close is waiting.
    EXPECT_EQ(session->state.pendingCloses.take(), "");
    EXPECT_EQ(plots().Count(), 1);
    ASSERT_EQ(plots::ui::windowOf(*p), &w);
    EXPECT_TRUE(w.subWindow()->isVisible());
    // The picture says so, and shows no trace and no cross-hair.
    const QImage& now = *gdi::surfaceImage(w.dc());
    EXPECT_TRUE(p->ShowsUnreadable());
    EXPECT_EQ(traceBluePixels(now), 0);
    EXPECT_TRUE(notBlank(now));
    EXPECT_FALSE(w.view().crosshair);
    screenshot(*p, "removed-data-file");
    // Still the one warning: neither the click nor the redraw may ask or complain a second time.
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(PlotWindow, AnXYPlotThatLosesAChannelDrawsOnAndStaysOpen) {
    select({1, 2});
    plots::XYPlotSelected();
    settle();
    auto p = plots().Active;
    ASSERT_TRUE(p);
    auto& v = window(*p).view();
    ASSERT_FALSE(v.closePending);
    // A zoom and its way back read the limits of every axis the plot has.
    const int left = v.plotArea.left, width = v.plotArea.right - v.plotArea.left;
    drag(v, left + width / 4, left + width / 2);
    v.ButtonClick("Down");
    v.ButtonClick("Up");
    const int draws = v.drawCount;
    // Takes the second channel out of the plot, not out of the channel list. The XY plot has one
    // channel left and must still find limits for its axes.
    p->Channels()->Remove(Variant(int32_t(2)));
    v.PlotFromPerl();
    EXPECT_EQ(v.drawCount, draws + 1);
    EXPECT_FALSE(v.closePending);
    v.ButtonClick("Home");
    EXPECT_TRUE(notBlank(*gdi::surfaceImage(window(*p).dc())));
    screenshot(*p, "xy-plot-one-channel");
    EXPECT_TRUE(messages().empty());
}

TEST_F(PlotWindow, SetupOffersAxisTypeStyleAndScalingAsDropDowns) {
    auto p = shownPlot();
    bool checked = false;
    // Queued before the dialog opens, because the trigger below does not return until the dialog
    // is closed. The dialog's own event loop runs this function, which must close the dialog at
    // its end.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto* grid = dialog->findChild<QTableWidget*>("egrid");
        ASSERT_TRUE(grid);
        // Columns by the plot class: the axis type in column 6.
        ASSERT_EQ(grid->horizontalHeaderItem(6)->text(), "Axis type");
        grid->setCurrentCell(1, 6);
        // The drop-down exists while the cell is being edited, so editing starts before the box is
        // looked for.
        grid->editItem(grid->item(1, 6));
        auto* box = grid->findChild<QComboBox*>();
        ASSERT_TRUE(box);
        QStringList offered;
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        EXPECT_EQ(offered, (QStringList{"Linear", "Logarithmic"}));
        box->setCurrentText("Logarithmic");
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents(); // the grid takes the choice when the editor closes
        EXPECT_EQ(grid->item(1, 6)->text(), "Logarithmic");
        // The button text contains the ampersand that marks its shortcut key, so the comparison
        // needs it too.
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->text() == "&Apply")
                b->click();
        // Apply reaches the plot at once, with the dialog still open, so Cancel later has a real
        // change to take back.
        EXPECT_EQ(p->TransformationText(1), "LOG10");
        EXPECT_EQ(grid->item(1, 6)->text(), "Logarithmic");
        plots_test::screenshot(dialog, "plot-options.png");
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->text() == "Cancel")
                b->click();
        checked = true;
    });
    window(*p).button("Setup")->trigger();
    // A failed ASSERT in the function above leaves that function and not the test, so this flag
    // shows that it ran to its end.
    EXPECT_TRUE(checked);
    EXPECT_EQ(p->TransformationText(1), "LINEAR"); // Cancel undid the grid's edits
}

// Every new plot window opens where it is seen, whatever size or place it
// asks for.
TEST_F(PlotWindow, NewWindowsOpenInsideTheArea) {
    mdi->resize(700, 450);
    QApplication::processEvents();
    const QRect room = mdi->viewport()->rect();
    for (int i = 0; i < 5; ++i) {
        // Channels 1, 2, 3, 1, 2. Five windows in a row, so that an offset from one window to the
        // next would add up and push a later one over the edge.
        select({1 + i % 3});
        plots::OverPlotSelected();
        QMdiSubWindow* sub = window(*plots().Active).subWindow();
        EXPECT_TRUE(room.contains(sub->geometry())) << i;
    }
    // Placed by a script far outside the area and larger than it.
    select({2});
    plots::MultiPlotSelected();
    auto p = plots().Active;
    p->SetValue("Position", 0, 30000.0f);
    p->SetValue("Position", 1, 20000.0f);
    p->SetValue("Position", 2, 20000.0f);
    p->SetValue("Position", 3, 15000.0f);
    p->Show();
    QMdiSubWindow* sub = window(*p).subWindow();
    EXPECT_TRUE(room.contains(sub->geometry()))
        << sub->geometry().x() << "," << sub->geometry().y();
}

// Setup's and Export's dialogs: Help opens the dialog's page, which ships.
TEST_F(PlotWindow, TheOptionsAndExportDialogsHelpButtonsOpenTheirPages) {
    // The host is a local object, so it is taken out again at the end of the test before it goes
    // out of scope.
    controls::ControlHost host;
    host.ui = &ui;
    controls::installHost(&host);
    auto p = shownPlot();
    struct Case {
        const char* button;
        const char* topic;
    };
    for (const Case& c : {Case{"Setup", "PlotOptions"}, Case{"Export", "ExportPlot"}}) {
        const std::size_t asked = ui.helpTopics.size();
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Help comes first, as Cancel closes the dialog. The outer loop runs over the labels,
            // so this order holds wherever the buttons stand in the dialog.
            for (const char* press : {"&Help", "Cancel"})
                for (auto* b : dialog->findChildren<QPushButton*>())
                    if (b->text() == press)
                        b->click();
        });
        window(*p).button(c.button)->trigger();
        ASSERT_EQ(ui.helpTopics.size(), asked + 1) << c.button;
        EXPECT_EQ(ui.helpTopics.back(), c.topic);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(TZ_STAGE_DIR) + "/help/" +
                                                     c.topic + ".htm"))
            << c.topic;
    }
    controls::installHost(nullptr);
}

// A workspace written elsewhere may hold an export type that is none of the
// three formats: the dialog then opens with no format chosen, and Copy To
// Clipboard copies nothing. The clipboard keeps what it held, the stored type
// stays and the sizes are kept.
TEST_F(PlotWindow, ExportWithNoFormatChosenCopiesNothing) {
    auto p = shownPlot();
    // A reference to the program's own workspace handle: assigning to it switches the workspace
    // for all code that reads the context. The old handle is kept aside and put back near the end.
    KeloHandle& ws = objects::context().workspace;
    const KeloHandle own = ws;
    objects::modKELOapi::SetPropDouble(ws, "ExportPlotSize", "", 0, 4.0);
    objects::modKELOapi::SetPropDouble(ws, "ExportPlotSize", "", 1, 3.0);
    const std::string file = (home / "other.wrk").string();
    ASSERT_EQ(keloObjectSave(ws, file.c_str()), 1);
    std::string text;
    {
        std::ifstream in(file);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto at = text.find("\"EMF\"");
    ASSERT_NE(at, std::string::npos);
    // Old and new text are both five characters with their quotes, so the file keeps its length
    // and nothing after this place moves.
    text.replace(at, 5, "\"WMF\"");
    // The temporary stream closes at the end of this statement, so the text is fully written
    // before the file is restored on the next line.
    std::ofstream(file) << text;
    ws = objects::modKELOapi::RestoreObject(objects::context().root, file);
    ASSERT_NE(ws, 0);
    ASSERT_EQ(plots::workspaceText("ExportPlotType"), "WMF");
    QGuiApplication::clipboard()->setText("before");
    bool noneChosen = false, pressed = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        noneChosen = true;
        for (auto* option : dialog->findChildren<QRadioButton*>())
            noneChosen = noneChosen && !option->isChecked();
        // Changes the width and leaves the height alone, so the sizes read later should be 5 and
        // 3.
        dialog->findChild<QLineEdit*>("WidthBox")->setText("5");
        auto* copy = dialog->findChild<QPushButton*>("ClipboardButton");
        // The button stays enabled with no format chosen, so the click really reaches the copy
        // code.
        pressed = copy->isEnabled();
        copy->click();
        // Closes the dialog if the click left it open; without this the trigger would wait on.
        if (dialog->isVisible())
            dialog->reject();
    });
    ::testing::internal::CaptureStderr();
    window(*p).button("Export")->trigger();
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Read while the restored workspace is still the current one. It is then deleted and the
    // test's own put back, and the results are checked after that.
    const std::string type = plots::workspaceText("ExportPlotType");
    const double width = plots::workspaceElement("ExportPlotSize", 0);
    const double height = plots::workspaceElement("ExportPlotSize", 1);
    objects::modKELOapi::DeleteObject(ws);
    ws = own;
    EXPECT_TRUE(noneChosen);
    EXPECT_TRUE(pressed);
    const QMimeData* held = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(held);
    EXPECT_FALSE(held->hasFormat("image/svg+xml"));
    EXPECT_FALSE(held->hasImage());
    EXPECT_EQ(held->text(), "before");
    EXPECT_EQ(type, "WMF");
    // An unknown stored type must not lead to an error text about that property either.
    EXPECT_EQ(said.find("ExportPlotType"), std::string::npos) << said;
    EXPECT_EQ(width, 5.0);
    EXPECT_EQ(height, 3.0);
}

TEST_F(PlotWindow, Screenshots) {
    if (!std::getenv("TZ_PLOT_SCREENSHOTS"))
        GTEST_SKIP() << "TZ_PLOT_SCREENSHOTS names no folder";
    mdi->resize(900, 620);
    auto over = shownPlot({1, 2, 3});
    screenshot(*over, "over-plot");
    select({1, 2, 3, 4});
    plots::MultiPlotSelected();
    settle();
    screenshot(*plots().Active, "multi-plot");
    select({1, 2});
    plots::XYPlotSelected();
    settle();
    screenshot(*plots().Active, "xy-plot");
}

} // namespace

namespace {

TEST_F(PlotWindow, PrintingFollowsPrintSetupsPrinterPaperOrientationAndMargins) {
    auto p = shownPlot();
    const KeloHandle ws = objects::context().workspace;
    objects::modKELOapi::SetPropString(ws, "PrinterDeviceName", "", -1, "No Such Printer");
    ui.shown.clear();
    p->PrintPlot();
    // One message and no more: without its printer the plot stops there instead of printing
    // elsewhere.
    EXPECT_EQ(messages(), std::vector<std::string>{"Can't find printer No Such Printer"});
    // Paper (Windows codes: 1 Letter, 9 A4, 11 A5) and orientation; the
    // picture is the paper less the margins (inches: left, right, top, bottom).
    const struct {
        int paper, orientation;
        double width, height; // points
        double margins[4];
    } cases[] = {{1, 1, 612, 792, {0.5, 0.5, 0.5, 0.5}},
                 {9, 2, 842, 595, {1.0, 0.5, 0.75, 0.25}},
                 {11, 1, 420, 595, {0.25, 0.25, 1.5, 1.5}}};
    // A file name ending in .pdf as the printer makes the print go to that file, where paper and
    // picture can be measured.
    for (const auto& c : cases) {
        const std::string pdf = (home / ("printed-" + std::to_string(c.paper) + ".pdf")).string();
        objects::modKELOapi::SetPropString(ws, "PrinterDeviceName", "", -1, pdf);
        objects::modKELOapi::SetPropLong(ws, "PaperSize", "", -1, c.paper);
        objects::modKELOapi::SetPropLong(ws, "PrintOrientation", "", -1, c.orientation);
        // Margins are stored in thousandths of an inch, so 0.5 becomes 500.
        for (int i = 0; i < 4; ++i)
            objects::modKELOapi::SetPropDouble(ws, "PrintMargins", "", i, c.margins[i] * 1000);
        ui.shown.clear();
        ::testing::internal::CaptureStderr();
        p->PrintPlot();
        // Nothing asked of the workspace that it does not hold.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.paper;
        EXPECT_TRUE(messages().empty()) << c.paper;
        const QString file = QString::fromStdString(pdf);
        const QSizeF paper = pdf_page::paper(file);
        EXPECT_NEAR(paper.width(), c.width, 1) << c.paper;
        EXPECT_NEAR(paper.height(), c.height, 1) << c.paper;
        const QSize picture = pdf_page::picture(file);
        ASSERT_TRUE(picture.isValid()) << c.paper;
        // Points are 72 to the inch. For the first case this gives 8.5 - 1 = 7.5 wide and 11 - 1 =
        // 10 high, a ratio of 0.75. Comparing ratios keeps the check free of the picture's
        // resolution.
        const double wide = c.width / 72 - c.margins[0] - c.margins[1];
        const double high = c.height / 72 - c.margins[2] - c.margins[3];
        EXPECT_NEAR(double(picture.width()) / picture.height(), wide / high, 0.02) << c.paper;
    }
    // Margins that leave some paper, yet too little for the axes and their
    // text (a hairline of a plot under numbers drawn over each other at 0.9
    // inch high), print nothing and say so with the sizes; a room that holds
    // the plot prints it.
    const struct {
        double width, height; // inches the margins leave
        bool printed;
    } rooms[] = {{0.3, 10, false},  {0.8, 10, false}, {7.5, 0.5, false},
                 {7.5, 0.9, false}, {2.5, 2.5, true}, {7.5, 2.5, true}};
    for (const auto& r : rooms) {
        // The room goes into the file name, so each case has its own file and an earlier print
        // cannot be taken for this one.
        const std::string room = std::to_string(r.width) + " by " + std::to_string(r.height);
        const std::string pdf = (home / ("room-" + room + ".pdf")).string();
        objects::modKELOapi::SetPropString(ws, "PrinterDeviceName", "", -1, pdf);
        objects::modKELOapi::SetPropLong(ws, "PaperSize", "", -1, 1);
        objects::modKELOapi::SetPropLong(ws, "PrintOrientation", "", -1, 1);
        // Shares what the room leaves of a Letter sheet equally between opposite sides. For 2.5 by
        // 2.5 that is 3 inches left and right and 4.25 top and bottom.
        const double m[4] = {(8.5 - r.width) / 2, (8.5 - r.width) / 2, (11 - r.height) / 2,
                             (11 - r.height) / 2};
        for (int i = 0; i < 4; ++i)
            objects::modKELOapi::SetPropDouble(ws, "PrintMargins", "", i, m[i] * 1000);
        ui.shown.clear();
        p->PrintPlot();
        // A refused print must not leave an empty or half-written file behind.
        EXPECT_EQ(std::filesystem::exists(pdf), r.printed) << room;
        if (r.printed) {
            EXPECT_TRUE(messages().empty()) << room;
            continue;
        }
        char sizes[64];
        // The %g format drops trailing zeros, so the sizes read 0.3 by 10, as the message is
        // expected to show them.
        std::snprintf(sizes, sizeof sizes, "%g by %g inches", r.width, r.height);
        ASSERT_EQ(messages().size(), 1u) << room;
        EXPECT_EQ(messages()[0], std::string("Nothing was printed: the margins leave ") + sizes +
                                     " of the paper, too little to draw the plot in. Make them "
                                     "smaller in File > Print Setup.");
    }
}

} // namespace
