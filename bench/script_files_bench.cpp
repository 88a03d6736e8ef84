// Quiet runs of the real program that write one channel file after another:
// a batch of nested Application.RunScript runs, each writing one file
// through its own collection, one Sub called once a file (into one folder,
// a hundred to a folder, and into a folder that already holds 50,000
// files), and a converter that reads each of its inputs
// and writes it anew. Each run is watched from
// outside: its resident memory and its open descriptors, sampled while it
// runs, and the time, with the time per file over the batch's first and
// last tenth (the script prints a time stamp every tenth). A run that kept
// each written file open grows with the batch in memory and descriptors;
// one that kept something per written file and went through it, or looked
// through the folder it writes into, grows in time per file
// ("last_over_first": the last tenth's time per file over the first's).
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
#include <utility>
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

// The CPU time the process has used, in seconds (user and system).
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = all.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(all.substr(close + 1));
    std::string field;
    double ticks = 0;
    // Fields 14 and 15 of the line: utime and stime.
    for (int index = 3; index <= 15 && fields >> field; ++index)
        if (index >= 14)
            ticks += std::stod(field);
    return ticks / double(::sysconf(_SC_CLK_TCK));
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
    double firstMs = 0;    // ms a file over the batch's first tenth
    double lastMs = 0;     // and over its last
    double firstCpuMs = 0; // CPU ms a file over the first tenth: what a
    double lastCpuMs = 0;  // busy machine changes least
    long files = 0;        // files in place afterwards
    long firstRss = 0;     // KiB, at a tenth of the run's time
    long lastRss = 0;      // KiB, the last sample
    long mostRss = 0;      // KiB
    long mostFds = 0;
};

// Runs the program on `script` and watches it until it ends.
Watched runWatched(const fs::path& home, const fs::path& script, const fs::path& data,
                   const std::string& prefix) {
    Watched w;
    const std::string program = (fs::path(stageDir()) / "tazmero").string();
    const std::string s = "/S" + script.string();
    fs::remove(data / "console.txt");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (!std::freopen((data / "console.txt").c_str(), "w", stdout))
            std::_Exit(127);
        ::execl(program.c_str(), program.c_str(), "/Q", s.c_str(), "/X", nullptr);
        std::_Exit(127);
    }
    std::vector<std::pair<double, long>> rss;
    // "tenth <k> <files>" lines, k = 0 .. 10, stamped as they come, with
    // the CPU time the program had used then.
    std::vector<std::pair<double, double>> marks(11, {-1, 0});
    std::vector<double> cpuAt(11, 0);
    std::ifstream console;
    std::string pending;
    auto readMarks = [&](double t) {
        if (!console.is_open())
            console.open(data / "console.txt");
        console.clear();
        for (char c; console.get(c);) {
            if (c != '\n') {
                pending += c;
                continue;
            }
            std::istringstream in(std::exchange(pending, {}));
            std::string word;
            int k = -1;
            double files = 0;
            if (in >> word >> k >> files && word == "tenth" && k >= 0 && k <= 10) {
                marks[std::size_t(k)] = {files, t};
                cpuAt[std::size_t(k)] = cpuSeconds(pid);
            }
        }
    };
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        const double t =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        readMarks(t);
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
    for (const auto& entry : fs::recursive_directory_iterator(data))
        w.files += entry.is_regular_file() &&
                   entry.path().filename().string().rfind(prefix, 0) == 0 &&
                   fs::file_size(entry.path()) > 100;
    auto perFile = [&](int from, int to) {
        const auto [f0, t0] = marks[std::size_t(from)];
        const auto [f1, t1] = marks[std::size_t(to)];
        return f0 >= 0 && f1 > f0 ? 1000 * (t1 - t0) / (f1 - f0) : 0.0;
    };
    w.firstMs = perFile(0, 1);
    w.lastMs = perFile(9, 10);
    auto cpuPerFile = [&](int from, int to) {
        const double f0 = marks[std::size_t(from)].first, f1 = marks[std::size_t(to)].first;
        return f0 >= 0 && f1 > f0
                   ? 1000 * (cpuAt[std::size_t(to)] - cpuAt[std::size_t(from)]) / (f1 - f0)
                   : 0.0;
    };
    w.firstCpuMs = cpuPerFile(0, 1);
    w.lastCpuMs = cpuPerFile(9, 10);
    return w;
}

// The script lines that print a time stamp at every tenth of a batch of
// `count` files, after file `i` (0 before the first).
std::string tenthMark(long count, const std::string& i) {
    const long step = std::max(1L, count / 10);
    std::ostringstream s;
    s << "        If " << i << " Mod " << step << " = 0 Then Debug.Print \"tenth \" & " << i
      << " \\ " << step << " & \" \" & " << i << "\n";
    return s.str();
}

void report(benchmark::State& state, const Watched& w) {
    if (!w.ok)
        state.SkipWithError("the run failed");
    state.counters["files"] = double(w.files);
    state.counters["rss_tenth_MiB"] = double(w.firstRss) / 1024;
    state.counters["rss_last_MiB"] = double(w.lastRss) / 1024;
    state.counters["rss_most_MiB"] = double(w.mostRss) / 1024;
    state.counters["fds_most"] = double(w.mostFds);
    state.counters["ms_per_file_first_tenth"] = w.firstMs;
    state.counters["ms_per_file_last_tenth"] = w.lastMs;
    // The goal: the last tenth within 10 % of the first.
    if (w.firstMs > 0)
        state.counters["last_over_first"] = w.lastMs / w.firstMs;
    state.counters["cpu_ms_per_file_first_tenth"] = w.firstCpuMs;
    state.counters["cpu_ms_per_file_last_tenth"] = w.lastCpuMs;
    if (w.firstCpuMs > 0)
        state.counters["cpu_last_over_first"] = w.lastCpuMs / w.firstCpuMs;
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
    batch << "Sub Main()\n    Dim i As Long, name As String\n"
          << tenthMark(state.range(0), "0") << "    For i = 1 To " << state.range(0) << "\n"
          << "        name = \"" << b.data.string() << "/n\" & i & \".quf\"\n"
          << "        Open \"" << (b.data / "next.txt").string() << "\" For Output As #1\n"
          << "        Print #1, name\n        Close #1\n"
          << "        If Not Application.RunScript(\"" << (b.data / "one.bas").string()
          << "\") Then Debug.Print \"failed\"\n"
          << tenthMark(state.range(0), "i") << "    Next i\nEnd Sub\n";
    b.run(state, batch.str(), "n");
}

// One Sub called once a file, the files into one folder or a hundred to a
// folder: the latter shows what a run costs a file apart from the size of
// the folder it writes into. `already` files are in the folder before the
// batch starts, as in a folder a night's batches have filled.
void writeFromOneSub(benchmark::State& state, bool foldersOfAHundred, long already = 0) {
    Batch b;
    const std::string data = b.data.string();
    for (long i = 1; i <= already; ++i)
        write(b.data / ("earlier" + std::to_string(i) + ".quf"), "an earlier output");
    std::ostringstream script;
    script << "Sub WriteOne(name As String)\n"
           << kWriteOne << "End Sub\n"
           << "Sub Main()\n    Dim i As Long\n"
           << tenthMark(state.range(0), "0") << "    For i = 1 To " << state.range(0) << "\n";
    if (foldersOfAHundred)
        script << "        If i Mod 100 = 1 Then MkDir \"" << data << "/d\" & (i \\ 100)\n"
               << "        WriteOne \"" << data
               << "/d\" & ((i - 1) \\ 100) & \"/f\" & i & \".quf\"\n";
    else
        script << "        WriteOne \"" << data << "/f\" & i & \".quf\"\n";
    script << tenthMark(state.range(0), "i") << "    Next i\nEnd Sub\n";
    b.run(state, script.str(), "f");
}

void FilesFromOneSub(benchmark::State& state) {
    writeFromOneSub(state, false);
}

void FilesIntoFoldersOfAHundred(benchmark::State& state) {
    writeFromOneSub(state, true);
}

void FilesIntoAFolderOf50000(benchmark::State& state) {
    writeFromOneSub(state, false, 50000);
}

// A converter: each input (a recording of its own) read through a
// collection and written anew under another name, channel by channel.
void Converter(benchmark::State& state) {
    Batch b;
    {
        // The first input, written by the program itself; the others are copies.
        std::ostringstream make;
        make << "Sub Main()\n    Dim name As String\n    name = \"" << b.data.string()
             << "/in1.quf\"\n"
             << kWriteOne << "End Sub\n";
        write(b.data / "make.bas", make.str());
        if (!runWatched(b.folder / "home", b.data / "make.bas", b.data, "in").ok) {
            state.SkipWithError("the first input was not written");
            return;
        }
        for (long i = 2; i <= state.range(0); ++i)
            fs::copy_file(b.data / "in1.quf", b.data / ("in" + std::to_string(i) + ".quf"));
    }
    std::ostringstream script;
    script << "Sub Convert(source As String, target As String)\n"
           << "    Dim cc As New ChannelsCollection, out As New ChannelsCollection, c As Object\n"
           << "    Dim v(0 To 99) As Double, n As Long\n"
           << "    cc.Init\n    cc.AddFile source\n    out.Init\n"
           << "    out.AddNew \"TIMHIS\", 2\n    Set c = out.Item(1)\n"
           << "    c.ChanName = cc(1).ChanName\n    c.SampleRate = cc(1).SampleRate\n"
           << "    cc(1).SetPosition 0\n    n = cc(1).GetDoubleBuffer(v, 100)\n"
           << "    If c.NewWriteHeader(target, whWrite) <> 1 Then Debug.Print \"refused\"\n"
           << "    If c.PutDoubleBuffer(v, n) <> 100 Then Debug.Print \"refused\"\n"
           << "End Sub\n"
           << "Sub Main()\n    Dim i As Long\n"
           << tenthMark(state.range(0), "0") << "    For i = 1 To " << state.range(0) << "\n"
           << "        Convert \"" << b.data.string() << "/in\" & i & \".quf\", \""
           << b.data.string() << "/out\" & i & \".quf\"\n"
           << tenthMark(state.range(0), "i") << "    Next i\nEnd Sub\n";
    b.run(state, script.str(), "out");
}

// One file of 200 blocks of 1,000 points, with (1) or without (0) a read of
// the block just written after each block: a read of a file being written
// costs in proportion to what it reads, not to the file.
void ReadBackEachBlock(benchmark::State& state) {
    Batch b;
    std::ostringstream script;
    script
        << "Sub Main()\n    Dim cc As New ChannelsCollection, c As Object, i As Long, j As Long\n"
        << "    Dim v(0 To 999) As Double, back(0 To 999) As Double\n"
        << "    cc.Init\n    cc.AddNew \"TIMHIS\", 2\n    Set c = cc.Item(1)\n"
        << "    c.ChanName = \"W\"\n    c.SampleRate = 100\n"
        << "    If c.NewWriteHeader(\"" << b.data.string()
        << "/r1.quf\", whWrite) <> 1 Then Debug.Print \"refused\"\n"
        << "    For i = 0 To 199\n        For j = 0 To 999\n            v(j) = i * 1000 + j\n"
        << "        Next j\n"
        << "        If c.PutDoubleBuffer(v, 1000) <> 1000 Then Debug.Print \"refused\"\n";
    if (state.range(0)) {
        script << "        c.SetPosition i * 1000\n"
               << "        If c.GetDoubleBuffer(back, 1000) <> 1000 Then Debug.Print \"refused\"\n"
               << "        If back(999) <> v(999) Then Debug.Print \"refused\"\n";
    }
    script << "    Next i\nEnd Sub\n";
    b.run(state, script.str(), "r");
}

} // namespace

// Batches of 1,000 to 10,000 files, one run each: the run is the measure.
void batches(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(5000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}
BENCHMARK(NestedRuns)->Apply(batches);
BENCHMARK(FilesFromOneSub)->Apply(batches);
BENCHMARK(FilesIntoFoldersOfAHundred)->Apply(batches);
BENCHMARK(FilesIntoAFolderOf50000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(Converter)->Apply(batches);
BENCHMARK(ReadBackEachBlock)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

BENCHMARK_MAIN();
