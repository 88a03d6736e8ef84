// Starts the program as tazmero does, on the X server of DISPLAY, and looks
// at its plot windows on the screen. plot_windows_on_screen.sh runs it twice
// under Xvfb and openbox:
//   plot_windows_on_screen first <data file>
//       the start plots the file's channels, one window each;
//   plot_windows_on_screen again
//       the workspace the first start saved (with Save Plots on, as the
//       user sets it in the options) brings its windows back.
// Once the windows have drawn, each plot window's pixels on the screen must
// be those of its own plot drawn alone, at the window's size; then the
// program is closed normally, which saves the workspace. It ends with 0 when
// all is well, and prints what differs.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frm_plot.h"
#include "gdi/gdi.h"
#include "main_window.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "program.h"

namespace {

using plots::ui::frmPlot;

std::vector<frmPlot*> plotWindows(shell::ui::MainWindow& window) {
    std::vector<frmPlot*> found;
    for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
        if (auto* w = qobject_cast<frmPlot*>(sub->widget()); w && sub->isVisible())
            found.push_back(w);
    return found;
}

// Every plot window has made its first draw at the size it shows, and no
// draw or resize is under way.
bool drawn(const std::vector<frmPlot*>& windows) {
    for (frmPlot* w : windows) {
        const plots::PlotView& v = w->view();
        const int32_t s = w->canvas()->surface;
        if (v.firstDraw || v.resizePending != 0 || v.drawing || !s ||
            gdi::surfaceWidth(s) != w->canvas()->width() ||
            gdi::surfaceHeight(s) != w->canvas()->height())
            return false;
    }
    return !windows.empty();
}

// Waits, running the program's events, until the main window and its plot
// windows have kept still and drawn for a second; false after `limit` ms.
bool settle(shell::ui::MainWindow& window, int limit) {
    QElapsedTimer clock;
    clock.start();
    QRect lastGeometry;
    qint64 stillSince = 0;
    while (clock.elapsed() < limit) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        const QRect geometry = window.geometry();
        if (geometry != lastGeometry || !drawn(plotWindows(window))) {
            lastGeometry = geometry;
            stillSince = clock.elapsed();
        } else if (clock.elapsed() - stillSince > 1000) {
            return true;
        }
    }
    return false;
}

void keep(const QPixmap& picture, const char* name) {
    if (const char* folder = std::getenv("TZ_PLOT_SCREENSHOTS"))
        picture.save(QString(folder) + "/" + name + ".png");
}

// What the plot draws alone into a fresh picture of the given size.
QImage drawnAlone(plots::Plot& plot, QSize size) {
    const int32_t surface = gdi::createImageSurface(size.width(), size.height());
    plot.DrawInPicture(surface, size.width(), size.height());
    QImage picture = gdi::surfaceImage(surface)->convertToFormat(QImage::Format_RGB32);
    gdi::deleteSurface(surface);
    return picture;
}

int darkPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 160;
    return n;
}

// Each plot window in front in turn: its drawing surface on the screen, as
// the X server holds it, against its plot drawn alone.
int checkOnScreen(shell::ui::MainWindow& window, const char* run) {
    const std::vector<frmPlot*> windows = plotWindows(window);
    std::printf("%s start: %zu plot windows\n", run, windows.size());
    QScreen* screen = window.screen();
    keep(screen->grabWindow(0), run);
    int failures = 0;
    for (frmPlot* w : windows) {
        window.mdiArea()->setActiveSubWindow(w->subWindow());
        if (!settle(window, 5000)) {
            std::printf("FAILED: %s did not settle in front\n", qPrintable(w->windowTitle()));
            ++failures;
            continue;
        }
        QWidget* canvas = w->canvas();
        // The part of the surface that the MDI area shows.
        const QWidget* viewport = window.mdiArea()->viewport();
        const QRect visible =
            QRect(canvas->mapToGlobal(QPoint(0, 0)), canvas->size())
                .intersected(QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size()));
        const QPoint origin = visible.topLeft() - canvas->mapToGlobal(QPoint(0, 0));
        const QImage shown = screen
                                 ->grabWindow(0, visible.x() - screen->geometry().x(),
                                              visible.y() - screen->geometry().y(), visible.width(),
                                              visible.height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage alone =
            drawnAlone(*w->plot(), canvas->size()).copy(QRect(origin, shown.size()));
        const std::string name = w->plot()->Caption;
        int differ = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differ += shown.pixel(x, y) != alone.pixel(x, y);
        const int total = std::max(1, shown.width() * shown.height());
        std::printf("%s: %dx%d on the screen, %d pixels differ from the plot drawn alone, "
                    "%d dark pixels drawn alone\n",
                    name.c_str(), shown.width(), shown.height(), differ, darkPixels(alone));
        keep(QPixmap::fromImage(shown), ("window-" + name).c_str());
        // A plot that draws nothing proves nothing.
        if (shown.isNull() || darkPixels(alone) < 200) {
            std::printf("FAILED: %s has nothing to compare\n", name.c_str());
            ++failures;
        } else if (differ * 1000 > total) {
            std::printf("FAILED: %s does not show its own plot\n", name.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[1], "first") != 0 && std::strcmp(argv[1], "again") != 0)) {
        std::fprintf(stderr, "usage: plot_windows_on_screen first <data file> | again\n");
        return 2;
    }
    const bool first = std::strcmp(argv[1], "first") == 0;
    // The program sees its own arguments after the mode.
    std::vector<char*> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    int programArgc = int(args.size());
    args.push_back(nullptr);
    int result = 1;
    const int rc = shell::ui::runProgram(programArgc, args.data(), [&](shell::ui::MainWindow& w) {
        QTimer::singleShot(0, &w, [&] {
            // Both starts show the four channels of the example.
            if (!settle(w, 30000)) {
                std::printf("FAILED: the plot windows did not draw within 30 s (%zu shown)\n",
                            plotWindows(w).size());
            } else if (plotWindows(w).size() < 2) {
                std::printf("FAILED: %zu plot windows shown\n", plotWindows(w).size());
            } else {
                result = checkOnScreen(w, argv[1]);
            }
            if (first)
                objects::modKELOapi::SetPropBool(objects::context().workspace, "SavePlots", "", -1,
                                                 true);
            std::fflush(stdout);
            w.close();
        });
    });
    return rc != 0 ? rc : result;
}
