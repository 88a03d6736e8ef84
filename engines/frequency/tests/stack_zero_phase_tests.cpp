// Zero-phase filtering through the whole stack, with its forward result in a
// scratch file in the kernel's temporary place: the result as the in-memory
// passes give it, a stop and a full disk that keep the old result and leave
// nothing behind, and a record of 10^8 points inside a memory limit.
#include "backward_spool_writer.h"
#include "codes.h"
#include "filter_design.h"
#include "filtering_engine.h"
#include "memory_channels.h"
#include "kelo_stack_gtest.h"
#include "stack_fixture.h"

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using namespace morvath_test;
namespace fs = std::filesystem;

std::string Bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The names in a folder; none where there is no folder.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(folder, missing))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The 4th-order Butterworth low pass at 0.1 of Nyquist, forwards and
// backwards, with the forward result and the output stored as floats, as the
// data files store them: the passes run in memory.
std::vector<double> InMemoryZeroPhase(const std::vector<double>& x,
                                      const std::vector<int32_t>& bursts) {
    morvath::FilterDesign design(morvath::kButterworth, morvath::kLowPass, 4, 0.1, 0.0, 0);
    EXPECT_TRUE(design.Design());
    MemoryChannel input(x, 1000.0, bursts);
    const auto stored = [](const MemoryWriter& written) {
        std::vector<double> values;
        for (double v : written.channels.at(0).data)
            values.push_back(static_cast<float>(v));
        return values;
    };
    MemoryWriter forward;
    EXPECT_TRUE(morvath::FilteringEngine(input, design).Run(forward));
    MemoryChannel reopened(stored(forward), 1000.0, bursts);
    MemoryWriter output;
    EXPECT_TRUE(morvath::FilteringEngine(reopened, design).RunBackward(output));
    return stored(output);
}

class ZeroPhase : public StackRun {
  protected:
    void SetUp() override {
        StackRun::SetUp();
        temporary_ = folder_ / "tmp";
        ASSERT_EQ(keloObjectSetCString(Root(), "KELOTmpDir", nullptr, -1, temporary_.c_str()), 1);
    }
    void TearDown() override {
        keloObjectSetCString(Root(), "KELOTmpDir", nullptr, -1, "");
        StackRun::TearDown();
    }

    // A first result in out.quf, to be kept by the runs that fail.
    std::string OldResult(const std::vector<KeloHandle>& in) {
        const std::string out = Path("out.quf");
        EXPECT_EQ(RunQuiet(ZeroPhaseFilter(in, out)), 1);
        EXPECT_EQ(keloObjectCallSub(Root(), "CloseOutputFiles"), 1);
        const std::string bytes = Bytes(out);
        EXPECT_FALSE(bytes.empty());
        return bytes;
    }

    // What a failed run must leave: the old result byte for byte, beside it
    // only the input and the scratch place, which is empty.
    void ExpectOnlyTheOldResult(const std::string& old) {
        EXPECT_EQ(keloObjectCallSub(Root(), "CloseOutputFiles"), 1);
        EXPECT_TRUE(Bytes(Path("out.quf")) == old) << "the old result was not kept whole";
        EXPECT_EQ(WritesLeft(), std::vector<std::string>{});
        EXPECT_EQ(Entries(folder_), (std::vector<std::string>{"in.quf", "out.quf", "tmp"}));
        EXPECT_EQ(Entries(temporary_), std::vector<std::string>{});
    }

    fs::path temporary_;
};

// Lengths against the passes' blocks of 8192 and the scratch file's blocks of
// 2^20, a record of 1 and of 2 points, and bursts, one of which crosses a
// scratch block: the file gives each point the in-memory passes give.
TEST_F(ZeroPhase, ResultEqualsTheInMemoryPasses) {
    const struct {
        std::size_t points;
        std::vector<int32_t> bursts;
    } records[] = {{1, {}},
                   {2, {}},
                   {8191, {}},
                   {8192, {}},
                   {8193, {}},
                   {(1 << 20) + 8192 + 3, {}},
                   {21199, {8192, 3000, 10000, 7}},
                   {(1 << 20) + 10, {5, (1 << 20) - 3, 8}}};
    for (const auto& record : records) {
        SCOPED_TRACE(std::to_string(record.points) + " points, " +
                     std::to_string(record.bursts.size()) + " bursts");
        const std::vector<double> x = EngineSignal(record.points, 5);
        const std::string file = Path("in.quf");
        std::vector<KeloHandle> in;
        if (record.bursts.empty()) {
            in = WriteInputs(file, {{"Noise", 1000.0, x}});
        } else {
            std::vector<Burst> bursts;
            for (std::size_t i = 0; i < record.bursts.size(); ++i)
                bursts.push_back({10.0 * double(i), record.bursts[i], 0});
            in = {WriteBurstChannel(file, "Noise", x, bursts)};
        }
        const std::string out = Path("out.quf");
        ASSERT_EQ(RunQuiet(ZeroPhaseFilter(in, out)), 1);
        const auto result = AddFile(out);
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(Text(result[0], "ChanName"), "Noise.f.f");
        EXPECT_TRUE(RealValues(result[0]) == InMemoryZeroPhase(x, record.bursts))
            << "the output differs from the in-memory passes";
        EXPECT_EQ(Entries(temporary_), std::vector<std::string>{});
        ASSERT_EQ(keloObjectCallSub(Root(), "CloseOutputFiles"), 1);
    }
}

// A stop in the forward pass (at its first report) and in the backward pass
// (at the backward pass's first report, the forward result whole in the
// scratch file): the run answers 0 without an error, the old result stays
// byte for byte, and neither the output's write nor the scratch file is left.
TEST_F(ZeroPhase, AStopKeepsTheOldResultAndLeavesNothing) {
    auto in = WriteInputs(Path("in.quf"), {{"Noise", 1000.0, EngineSignal(6'000'000, 9)}});
    const std::string old = OldResult(in);
    // The user's stop at the first report of a pass, through the kernel's
    // cancel: a pass begins where a run's progress starts or falls back.
    ASSERT_EQ(keloObjectRunPerl(Root(), R"(
        no warnings 'redefine';
        my $report = \&KELO::Progress::keloProgress;
        my ( $progress, $pass, $last ) = ( '', 0, 0 );
        *KELO::Progress::keloProgress = sub {
            my ( $self, $done ) = @_;
            if ( "$self" ne $progress ) { ( $progress, $pass ) = ( "$self", 1 ) }
            elsif ( $done < $last ) { ++$pass }
            $last = $done;
            $self->root->{_values}{WinCancelFlag} = 1
              if defined $main::StopAtPass && $pass == $main::StopAtPass;
            return $report->(@_);
        };
        1;
    )"),
              1);
    for (int pass : {1, 2}) {
        SCOPED_TRACE(pass == 1 ? "forward pass" : "backward pass");
        ASSERT_EQ(keloObjectRunPerl(
                      Root(), ("$main::StopAtPass = " + std::to_string(pass) + "; 1;").c_str()),
                  1);
        std::string messages;
        EXPECT_EQ(RunQuiet(ZeroPhaseFilter(in, Path("out.quf")), &messages), 0);
        EXPECT_EQ(messages.find("Type=ERROR"), std::string::npos) << messages;
        EXPECT_EQ(Long(Root(), "WinCancelFlag"), 0) << "the stop was not taken";
        ASSERT_EQ(keloObjectRunPerl(Root(), "$main::StopAtPass = undef; 1;"), 1);
        ASSERT_EQ(keloObjectSetLong(Root(), "WinCancelFlag", nullptr, -1, 0), 1);
        ExpectOnlyTheOldResult(old);
    }
}

// The scratch place on a disk too small for the forward result: the run
// fails saying so, naming the place; the old result stays and the disk is
// left empty.
TEST_F(ZeroPhase, AFullDiskKeepsTheOldResultAndSaysWhy) {
    auto in = WriteInputs(Path("in.quf"), {{"Noise", 1000.0, EngineSignal(1'000'000, 3)}});
    const std::string old = OldResult(in);
    fs::create_directories(temporary_);
    if (::mount("tmpfs", temporary_.c_str(), "tmpfs", 0, "size=1m,mode=700") != 0)
        GTEST_SKIP() << "a small disk cannot be mounted here: " << std::strerror(errno);
    std::string messages;
    const int result = RunQuiet(ZeroPhaseFilter(in, Path("out.quf")), &messages);
    const std::vector<std::string> left = Entries(temporary_);
    struct statvfs disk {};
    ::statvfs(temporary_.c_str(), &disk);
    const bool emptied = disk.f_bfree == disk.f_blocks;
    ::umount2(temporary_.c_str(), MNT_DETACH);
    EXPECT_EQ(result, 0);
    EXPECT_NE(messages.find("Type=ERROR,Category=Filter,Message=Cannot write the temporary file of "
                            "zero-phase filtering in '" +
                            temporary_.string() + "': the disk is full\n"),
              std::string::npos)
        << messages;
    EXPECT_EQ(messages.find("Could not write results"), std::string::npos) << messages;
    EXPECT_EQ(left, std::vector<std::string>{});
    EXPECT_TRUE(emptied) << "the scratch file kept its room";
    ExpectOnlyTheOldResult(old);
}

// The memory limit of a run in a child process: a cgroup v2 group of its own
// where the system lets one be made with a memory controller (its memory
// counted as the system counts it, page cache too), else a limit on the
// child's address space (ulimit -v).
class MemoryLimit {
  public:
    explicit MemoryLimit(std::size_t bytes) : bytes_(bytes) {
        std::ifstream cgroups("/proc/self/cgroup");
        std::string line, own;
        while (std::getline(cgroups, line))
            if (line.rfind("0::", 0) == 0)
                own = line.substr(3);
        std::ifstream mounts("/proc/self/mounts");
        std::string device, point, type, rest;
        while (mounts >> device >> point >> type && std::getline(mounts, rest))
            if (type == "cgroup2" && !own.empty()) {
                const fs::path parent = fs::path(point) / fs::path(own).relative_path();
                const std::string controls = Bytes((parent / "cgroup.subtree_control").string());
                const fs::path group = parent / ("zero-phase-" + std::to_string(::getpid()));
                if (controls.find("memory") != std::string::npos &&
                    ::mkdir(group.c_str(), 0755) == 0) {
                    group_ = group;
                    break;
                }
            }
        if (!group_.empty() && !(std::ofstream(group_ / "memory.max") << bytes_ << std::flush)) {
            ::rmdir(group_.c_str());
            group_.clear();
        }
        if (!group_.empty())
            std::ofstream(group_ / "memory.swap.max") << 0 << std::flush;
        kind_ = group_.empty() ? "address space (ulimit -v)" : "cgroup " + group_.string();
    }
    ~MemoryLimit() {
        if (!group_.empty())
            ::rmdir(group_.c_str());
    }
    const std::string& Kind() const { return kind_; }
    // In the child: false where the limit could not be set.
    bool Enter() const {
        if (!group_.empty())
            return bool(std::ofstream(group_ / "cgroup.procs") << ::getpid() << std::flush);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = VirtualBytes() + bytes_;
        return ::setrlimit(RLIMIT_AS, &limit) == 0;
    }
    // The group's peak where it keeps one, in bytes; 0 elsewhere.
    std::size_t Peak() const {
        std::size_t peak = 0;
        if (!group_.empty())
            std::ifstream(group_ / "memory.peak") >> peak;
        return peak;
    }
    // The address space the process holds now, and its resident part.
    static std::size_t VirtualBytes() { return Status("VmSize:"); }
    static std::size_t ResidentBytes() { return Status("VmRSS:"); }

  private:
    static std::size_t Status(const std::string& wanted) {
        std::ifstream status("/proc/self/status");
        std::string key;
        std::size_t kib = 0;
        while (status >> key)
            if (key == wanted && status >> kib)
                break;
        return kib * 1024;
    }

    std::size_t bytes_;
    fs::path group_;
    std::string kind_;
};

// A record of 10^8 points, 400 MB as floats, filtered in a child process that
// may take 256 MB beyond what it holds at its start: the forward result lives
// in the scratch file, so the run ends whole, in bounded memory and time.
TEST_F(ZeroPhase, ARecordOf100MillionPointsRunsInBoundedMemory) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // The sanitizer keeps freed blocks in quarantine and maps shadow memory:
    // what the process holds then says nothing of the filter's own bound.
    GTEST_SKIP() << "memory is not measurable under the address sanitizer; the normal build checks it";
#endif
#endif
    constexpr int32_t kPoints = 100'000'000;
    constexpr std::size_t kAllowed = 256u << 20;
    const std::string file = Path("in.quf"), out = Path("out.quf");
    {
        KeloHandle c = kelo_stack::newHistory("Long", 1000.0, kelo_stack::expect);
        ASSERT_EQ(keloChannelWriteHeader(c, file.c_str(), "WRITE"), 1);
        std::vector<float> block(1 << 20);
        uint32_t state = 1;
        for (int32_t at = 0; at < kPoints; at += int32_t(block.size())) {
            const int32_t n = std::min(int32_t(block.size()), kPoints - at);
            for (int32_t j = 0; j < n; ++j) {
                state = 1664525u * state + 1013904223u;
                block[std::size_t(j)] = float(std::sin(0.0439 * double(at + j)) +
                                              (double(state) / 4294967296.0 - 0.5));
            }
            ASSERT_EQ(keloChannelSetDataFloat(c, n, block.data()), n);
        }
        keloObjectDelete(c);
        ASSERT_EQ(keloObjectCallSub(Root(), "CloseOutputFiles"), 1);
    }
    const auto in = AddFile(file);
    ASSERT_EQ(in.size(), 1u);
    KeloHandle a = ZeroPhaseFilter(in, out);

    const MemoryLimit limit(kAllowed);
    const double startMiB = double(MemoryLimit::ResidentBytes()) / 1048576.0;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        if (!limit.Enter())
            ::_exit(3);
        const int ran = kelo_stack::runEngine(a);
        const int closed = keloObjectCallSub(Root(), "CloseOutputFiles");
        ::_exit(ran == 1 && closed == 1 ? 0 : ran != 1 ? 1 : 2);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    rusage usage{};
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "no memory limit can be set here";
    const double peakMiB = double(usage.ru_maxrss) / 1024.0;
    std::printf("10^8 points under a limit of %zu MiB (%s): %.1f s, peak resident %.0f MiB "
                "(%.0f MiB at the start)%s\n",
                kAllowed >> 20, limit.Kind().c_str(), seconds, peakMiB, startMiB,
                limit.Peak() ? (", group peak " + std::to_string(limit.Peak() >> 20) + " MiB").c_str()
                             : "");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                : "exit " + std::to_string(WEXITSTATUS(status)));
    // The forward result alone would take 381 MiB in memory; the run takes
    // a few blocks of 4 MiB and the kernel's read and write buffers.
    EXPECT_LT(peakMiB, startMiB + 64.0);
    // About 5 s on an idle machine; the bound leaves room for a loaded one.
    EXPECT_LT(seconds, 60.0);

    const auto result = AddFile(out);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(Long(result[0], "NumPoints"), kPoints);
    EXPECT_EQ(Entries(temporary_), std::vector<std::string>{});
}

} // namespace
