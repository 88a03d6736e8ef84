// The program's file box on a folder of 20,000 files: the time from making
// the box to the first paint of its list, and the process's memory once the
// box has closed, beside the box's model alone listing the same folder (the
// file system's share of the time). Offscreen; nothing is shown.
//
// TZ_FILE_BOX_FILES sets the number of files (default 20,000).
#include <QApplication>
#include <QTreeView>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include <unistd.h>

#include "open_box.h"
#include "ratio_reporter.h"

namespace {

namespace fs = std::filesystem;

fs::path folder;
shell::FileDialogRequest request;

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Notes the first paint of the list.
class FirstPaint : public QObject {
  public:
    bool painted = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Shows a box on `shown` until its list is first painted, then closes it;
// the seconds that took to the paint, and the box's rows.
std::pair<double, int> showAndClose(const shell::FileDialogRequest& shown, double* openMegabytes) {
    FirstPaint paint;
    const auto start = std::chrono::steady_clock::now();
    auto box = std::make_unique<shell::ui::OpenBox>(shown, nullptr);
    box->files->viewport()->installEventFilter(&paint);
    box->show();
    while (!paint.painted)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (openMegabytes)
        *openMegabytes = residentMegabytes();
    const int rows = int(box->model().entries().size());
    box->close();
    box.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    return {seconds, rows};
}

void BoxToFirstPaint(benchmark::State& state) {
    // Qt's own first-use share (fonts, style, the window's surface) is
    // taken by a box on an empty folder before the memory is measured.
    shell::FileDialogRequest empty = request;
    empty.InitDir = folder.string() + "-empty";
    showAndClose(empty, nullptr);
    const double before = residentMegabytes();
    double open = 0, after = 0;
    int rows = 0;
    for (auto _ : state) {
        const auto [seconds, listed] = showAndClose(request, &open);
        state.SetIterationTime(seconds);
        rows = listed;
        after = residentMegabytes();
    }
    state.counters["rows"] = rows;
    state.counters["MB_before"] = before;
    state.counters["MB_open"] = open;
    state.counters["MB_after_close"] = after;
}

void ModelListing(benchmark::State& state) {
    for (auto _ : state) {
        shell::OpenBoxModel model(request);
        benchmark::DoNotOptimize(model.entries().data());
    }
}

BENCHMARK(BoxToFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(ModelListing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int64_t files = tzbench::sizeOfRecord("TZ_FILE_BOX_FILES", 20000);
    folder = fs::temp_directory_path() / ("file-box-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::create_directories(folder.string() + "-empty");
    for (int64_t i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "run_%06lld.quf", static_cast<long long>(i));
        std::ofstream(folder / name) << i;
    }
    request.DialogTitle = "Load Channels List";
    request.Filters = {"All Kavro Files (*.QUF;*.QUV)|*.quf;*.quv", "All Files (*.*)|*.*"};
    request.FilterIndex = 1;
    request.InitDir = folder.string();
    request.MultiSelect = true;
    std::printf("A folder of %lld files\n", static_cast<long long>(files));
    const int rc = tzbench::runWithRatios(
        argc, argv,
        {{"BoxToFirstPaint/iterations:3/manual_time", "ModelListing/iterations:3/real_time", 3.0}});
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::remove_all(folder.string() + "-empty", ignored);
    return rc;
}
