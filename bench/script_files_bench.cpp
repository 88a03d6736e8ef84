// Quiet runs of the real program that write one channel file after another:
// a batch of nested Application.RunScript runs, each writing one file
// through its own collection, and one Sub called once a file. Each run is
// watched from outside: its resident memory and its open descriptors,
// sampled while it runs, and the time. A run that kept each written file
// open grows with the batch in both.
//   script_files_bench [--benchmark_filter=...]   (TZ_STAGE_DIR: the staged program)
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* stageDir() {
    const char* stage = std::getenv("TZ_STAGE_DIR");
    return stage ? stage : TZ_STAGE_DIR;
}

const char* const kWriteOne =
    "    Dim cc As New ChannelsCollection, c As Object\n"
    "    Dim v(0 To 99) As Double, i As Long\n"
    "    cc.Init\n"
    "    cc.AddNew \"TIMHIS\", 2\n"
    "    Set c = cc.Item(cc.Count)\n"
    "    c.ChanName = \"W\"\n"
    "    c.SampleRate = 100\n"
    "    For i = 0 To 99\n"
    "        v(i) = i\n"
    "    Next i\n"
    "    If c.NewWriteHeader(name, whWrite) <> 1 Then Debug.Print \"refused\"\n"
    "    If c.PutDoubleBuffer(v, 100) <> 100 Then Debug.Print \"refused\"\n";

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

long descriptors(pid_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    long n = 0;
    while (const dirent* entry = ::readdir(dir))
        n += entry->d_name[0] != '.';
    ::closedir(dir);
    return n;
}

struct Watched {
    bool ok = false;
    long files = 0;    // files in place afterwards
    long firstRss = 0; // KiB, at a tenth of the run's time
    long lastRss = 0;  // KiB, the last sample
    long mostRss = 0;  // KiB
    long mostFds = 0;
};

// Runs the program on `script` and watches it until it ends.
Watched runWatched(const fs::path& home, const fs::path& script, const fs::path& data,
                   const std::string& prefix) {
    Watched w;
    const std::string program = (fs::path(stageDir()) / "tazmero").string();
    const std::string s = "/S" + script.string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (!std::freopen("/dev/null", "w", stdout))
            std::_Exit(127);
        ::execl(program.c_str(), program.c_str(), "/Q", s.c_str(), "/X", nullptr);
        std::_Exit(127);
    }
    std::vector<std::pair<double, long>> rss;
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        const double t =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long r = residentKiB(pid);
        if (r > 0)
            rss.emplace_back(t, r);
        w.mostFds = std::max(w.mostFds, descriptors(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    w.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!rss.empty()) {
        const double tenth = rss.back().first / 10;
        w.firstRss =
            std::find_if(rss.begin(), rss.end(), [&](auto& p) { return p.first >= tenth; })->second;
        w.lastRss = rss.back().second;
        for (auto& [t, r] : rss)
            w.mostRss = std::max(w.mostRss, r);
    }
    for (const auto& entry : fs::directory_iterator(data))
        w.files += entry.path().filename().string().rfind(prefix, 0) == 0 &&
                   fs::file_size(entry.path()) > 100;
    return w;
}

void report(benchmark::State& state, const Watched& w) {
    if (!w.ok)
        state.SkipWithError("the run failed");
    state.counters["files"] = double(w.files);
    state.counters["rss_tenth_MiB"] = double(w.firstRss) / 1024;
    state.counters["rss_last_MiB"] = double(w.lastRss) / 1024;
    state.counters["rss_most_MiB"] = double(w.mostRss) / 1024;
    state.counters["fds_most"] = double(w.mostFds);
}

// A folder of its own for a batch: the program's HOME and the files written.
struct Batch {
    fs::path folder =
        fs::temp_directory_path() / ("script_files_bench_" + std::to_string(::getpid()));
    fs::path data = folder / "data";
    Batch() {
        fs::create_directories(data);
        fs::create_directories(folder / "home");
    }
    ~Batch() { fs::remove_all(folder); }
    // Writes `script` and runs it once a benchmark iteration; counts the
    // files named from `prefix`.
    void run(benchmark::State& state, const std::string& script, const std::string& prefix) {
        write(data / "batch.bas", script);
        Watched w;
        for (auto _ : state)
            w = runWatched(folder / "home", data / "batch.bas", data, prefix);
        report(state, w);
    }
};

void NestedRuns(benchmark::State& state) {
    Batch b;
    write(b.data / "one.bas", std::string("Sub Main()\n    Dim name As String\n"
                                          "    Open \"") +
                                  (b.data / "next.txt").string() +
                                  "\" For Input As #1\n    Line Input #1, name\n    Close #1\n" +
                                  kWriteOne + "End Sub\n");
    std::ostringstream batch;
    batch << "Sub Main()\n    Dim i As Long, name As String\n    For i = 1 To " << state.range(0)
          << "\n"
          << "        name = \"" << b.data.string() << "/n\" & i & \".quf\"\n"
          << "        Open \"" << (b.data / "next.txt").string() << "\" For Output As #1\n"
          << "        Print #1, name\n        Close #1\n"
          << "        If Not Application.RunScript(\"" << (b.data / "one.bas").string()
          << "\") Then Debug.Print \"failed\"\n    Next i\nEnd Sub\n";
    b.run(state, batch.str(), "n");
}

void FilesFromOneSub(benchmark::State& state) {
    Batch b;
    std::ostringstream script;
    script << "Sub WriteOne(name As String)\n"
           << kWriteOne << "End Sub\n"
           << "Sub Main()\n    Dim i As Long\n    For i = 1 To " << state.range(0) << "\n"
           << "        WriteOne \"" << b.data.string()
           << "/f\" & i & \".quf\"\n    Next i\nEnd Sub\n";
    b.run(state, script.str(), "f");
}

} // namespace

// Batches of 1,000 to 10,000 files, one run each: the run is the measure.
void batches(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(5000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}
BENCHMARK(NestedRuns)->Apply(batches);
BENCHMARK(FilesFromOneSub)->Apply(batches);

BENCHMARK_MAIN();
