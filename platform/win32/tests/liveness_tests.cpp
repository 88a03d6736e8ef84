// Whether the copy that wrote a hold or a lock still runs: on this machine
// by its very process (id, start time, boot, account; never its name, and a
// process /proc hides is not taken for one that ended), from anywhere else
// by whether its record changes, by the share's clock or this machine's
// watching, never by this machine's clock.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "another_user.h"
#include "scoped_environment.h"
#include "sightings.h"
#include "tzwin32/liveness.h"
#include "tzwin32/user_only.h"
#include "tzwin32/write_hold.h"

namespace liveness_tests {
namespace {

namespace fs = std::filesystem;
using tzwin32::Liveness;
using tzwin32::ProcessMark;

// A process of another account that runs until it is killed, named as the
// program is named.
struct OtherAccountsProcess {
    pid_t pid = -1;
    OtherAccountsProcess() {
        pid = another_user::Start([] {
            ::prctl(PR_SET_NAME, "tazmero");
            ::pause();
            return 0;
        });
        // Until it has become the other account.
        for (int i = 0; i < 500 && owner() != another_user::kUid; ++i)
            ::usleep(2000);
    }
    ~OtherAccountsProcess() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    uid_t owner() const {
        struct stat info {};
        return ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0 ? info.st_uid
                                                                            : uid_t(-1);
    }
    unsigned long long start() const { return tzwin32::processStart(pid); }
};

TEST(Liveness, AProcessOfThisMachineRunsOnlyAsTheVeryOneTheRecordNames) {
    const ProcessMark self = tzwin32::thisProcess();
    ASSERT_NE(self.start, 0u) << "needs /proc";
    pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    auto with = [&](auto change) {
        ProcessMark mark = self;
        change(mark);
        return mark;
    };
    const struct {
        const char* what;
        ProcessMark mark;
        Liveness expected;
    } cases[] = {
        {"this process", self, Liveness::Running},
        {"its id with another start time", with([](ProcessMark& m) { m.start += 7; }),
         Liveness::Ended},
        {"its id and start with another account",
         with([](ProcessMark& m) { m.account = another_user::kUid; }), Liveness::Ended},
        {"no start time", with([](ProcessMark& m) { m.start = 0; }), Liveness::Ended},
        {"a process that ended", with([&](ProcessMark& m) { m.process = gone; }), Liveness::Ended},
        {"a number no process has", with([](ProcessMark& m) { m.process = 4999999; }),
         Liveness::Ended},
        {"an earlier boot of this machine", with([](ProcessMark& m) { m.boot = "earlier"; }),
         Liveness::Ended},
        {"another machine", with([](ProcessMark& m) { m.machine = "0123456789abcdef"; }),
         Liveness::NotHere},
        {"a machine cloned from this one (its own host name)",
         with([](ProcessMark& m) { m.host = "lab-pc-clone"; }), Liveness::NotHere},
        {"another pid namespace (a container)", with([](ProcessMark& m) { m.space = "pid:[1]"; }),
         Liveness::NotHere},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tzwin32::processLiveness(c.mark), c.expected) << c.what;

    if (!another_user::Possible())
        GTEST_SKIP() << "only root can start a process of another account";
    // Another account's process named as the program at the recorded id is
    // no copy of the user's; with its own start time and account it runs.
    OtherAccountsProcess other;
    ASSERT_EQ(other.owner(), another_user::kUid);
    ProcessMark theirs = self;
    theirs.process = other.pid;
    theirs.start = other.start();
    EXPECT_EQ(tzwin32::processLiveness(theirs), Liveness::Ended) << "recorded as the user's";
    theirs.account = another_user::kUid;
    EXPECT_EQ(tzwin32::processLiveness(theirs), Liveness::Running);
}

// Where /proc hides other accounts' processes (hidepid=2), root's live
// write is not taken for an ended one by another member; a hidden process
// is never the user's own, which /proc always shows.
TEST(Liveness, AProcessThatProcHidesIsNotTakenForOneThatEnded) {
    if (!another_user::Possible())
        GTEST_SKIP() << "only root can mount /proc with hidepid and become another account";
    const ProcessMark root = tzwin32::thisProcess();
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        char answer[3] = {'s', 's', 's'};
        if (::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("proc", "/proc", "proc", 0, "hidepid=2") == 0 && ::setgroups(0, nullptr) == 0 &&
            ::setgid(another_user::kGid) == 0 && ::setuid(another_user::kUid) == 0) {
            struct stat hidden {};
            answer[0] =
                ::stat(("/proc/" + std::to_string(root.process)).c_str(), &hidden) != 0 ? 'h' : 'v';
            ProcessMark roots = root;
            roots.account = 0;
            answer[1] = tzwin32::processLiveness(roots) == Liveness::Running ? 'r' : 'e';
            roots.account = another_user::kUid;
            answer[2] = tzwin32::processLiveness(roots) == Liveness::Ended ? 'e' : 'r';
        }
        (void)!::write(report[1], answer, sizeof answer);
        ::_exit(0);
    }
    ::close(report[1]);
    char answer[3] = {};
    const ssize_t got = ::read(report[0], answer, sizeof answer);
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    ASSERT_EQ(got, 3);
    if (answer[0] == 's')
        GTEST_SKIP() << "/proc with hidepid=2 could not be mounted here";
    ASSERT_EQ(answer[0], 'h') << "hidepid=2 hides root's process from the member";
    EXPECT_EQ(answer[1], 'r') << "root's hidden process runs";
    EXPECT_EQ(answer[2], 'e') << "a hidden process is none of the member's own";
}

TEST(Liveness, AProcessNumberIsReadOnlyAsOneLinuxGives) {
    const struct {
        const char* text;
        long long expected;
    } cases[] = {
        {"4242", 4242}, {"4194304", 4194304},
        {"4194305", 0}, {"99999999999999999999", 0},
        {"-1", 0},      {"+5", 0},
        {"0", 0},       {"12a", 0},
        {"", 0},        {" 7", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tzwin32::parseProcessNumber(c.text), c.expected) << "'" << c.text << "'";
}

// The share's clock: a record changed more than the span before an entry
// just written beside it has gone unchanged; a stamp ahead of the share's
// clock proves nothing, and counts only until this machine has watched the
// record unchanged for the span (the sightings outlive the process, in the
// user's cache folder).
TEST(Liveness, ARecordCountsWhileItChangesByTheSharesClockOrThisMachinesWatching) {
    std::string pattern = (fs::temp_directory_path() / "liveness-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    ScopedEnvironment environment;
    environment.set("XDG_CACHE_HOME", (folder / "cache").string());
    std::ofstream(folder / "record") << "serial 1\n";
    std::ofstream(folder / "now") << "x";
    struct stat record {
    }, now{};
    ASSERT_EQ(::stat((folder / "record").c_str(), &record), 0);
    ASSERT_EQ(::stat((folder / "now").c_str(), &now), 0);
    const std::chrono::seconds span{600};
    auto at = [&](long shift) {
        struct stat shifted = record;
        shifted.st_mtim.tv_sec = now.st_mtim.tv_sec + shift;
        shifted.st_ctim.tv_sec = now.st_mtim.tv_sec + shift;
        return tzwin32::sightingOf(shifted, 1);
    };
    EXPECT_TRUE(tzwin32::unchangedFor(at(-601), &now, span)) << "changed 601 s before";
    EXPECT_FALSE(tzwin32::unchangedFor(at(-599), &now, span)) << "changed 599 s before";
    // A change time the server set now outweighs a planted modification time.
    struct stat planted = now;
    planted.st_mtim.tv_sec += 10 * 365 * 86400;
    EXPECT_NEAR(tzwin32::shareAge(tzwin32::sightingOf(planted, 2), now), 0.0, 1.0);

    const tzwin32::Sighting ahead = at(10 * 365 * 86400);
    EXPECT_FALSE(tzwin32::unchangedFor(ahead, &now, span)) << "first seen now";
    EXPECT_FALSE(tzwin32::unchangedFor(ahead, nullptr, span)) << "seen again at once";
    // As if this machine had first seen it 601 s ago.
    ASSERT_EQ(BackdateSightings(folder / "cache", std::chrono::seconds(601)), 1);
    EXPECT_TRUE(tzwin32::unchangedFor(ahead, &now, span)) << "watched unchanged for the span";
    // Any change starts the watching again.
    EXPECT_FALSE(tzwin32::unchangedFor(tzwin32::sightingOf(planted, 3), &now, span));
    fs::remove_all(folder);
}

// What this machine saw of a record whose stamp lies ahead, and when: kept
// in the process where the cache cannot be made or written (a full disk),
// so the watch goes on within one run; compared only within the clocks it
// was taken by (a time namespace that sets its boot clock an hour on reads
// no hour of watching into it); and a start forgets only this machine's.
TEST(Liveness, SightingsAreKeptAndComparedWithinTheirClocks) {
    std::string pattern = (fs::temp_directory_path() / "sightings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    std::ofstream(folder / "record") << "serial 1\n";
    std::ofstream(folder / "not-a-folder") << "x";
    struct stat record {};
    ASSERT_EQ(::stat((folder / "record").c_str(), &record), 0);
    // In a child of its own (a process keeps what it saw): 0 where the
    // first look is no watching and one 1.1 s later is a watch of 1 s.
    const auto watches = [&](const std::function<void()>& setUp, std::uint64_t hash) {
        const pid_t child = ::fork();
        if (child == 0) {
            setUp();
            const tzwin32::Sighting seen = tzwin32::sightingOf(record, hash);
            const bool first = tzwin32::unchangedFor(seen, nullptr, std::chrono::seconds(1));
            ::usleep(1100000);
            const bool second = tzwin32::unchangedFor(seen, nullptr, std::chrono::seconds(1));
            ::_exit(!first && second ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const struct {
        const char* what;
        std::function<void()> setUp;
    } cases[] = {
        {"the cache folder cannot be made",
         [&] { ::setenv("XDG_CACHE_HOME", (folder / "not-a-folder").c_str(), 1); }},
        {"the cache's disk is full",
         [&] {
             ::setenv("XDG_CACHE_HOME", (folder / "full").c_str(), 1);
             fs::create_directories(folder / "full/tazmero/sightings");
             ::signal(SIGXFSZ, SIG_IGN);
             const rlimit none{0, 0};
             ::setrlimit(RLIMIT_FSIZE, &none);
         }},
        {"the cache is there", [&] { ::setenv("XDG_CACHE_HOME", (folder / "kept").c_str(), 1); }},
    };
    std::uint64_t hash = 10;
    for (const auto& each : cases)
        EXPECT_EQ(watches(each.setUp, ++hash), 0) << each.what;

    // A time namespace whose boot clock is an hour on: the sighting this
    // clock took counts no hour there.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("XDG_CACHE_HOME", (folder / "clocks").c_str(), 1);
        const tzwin32::Sighting seen = tzwin32::sightingOf(record, 99);
        tzwin32::unchangedFor(seen, nullptr, std::chrono::seconds(1800));
        if (::unshare(CLONE_NEWTIME) != 0 ||
            !(std::ofstream("/proc/self/timens_offsets") << "boottime 3600 0\n"))
            ::_exit(77);
        const pid_t inside = ::fork();
        if (inside == 0)
            ::_exit(tzwin32::unchangedFor(seen, nullptr, std::chrono::seconds(1800)) ? 1 : 0);
        int status = 0;
        ::waitpid(inside, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        std::printf("no time namespace could be made here: that case is not tried\n");
    else
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a sighting read across time namespaces";

    // A start forgets this machine's sightings of another boot, and leaves
    // another machine's (a home both share).
    ScopedEnvironment environment;
    environment.set("XDG_CACHE_HOME", (folder / "shared").string());
    const fs::path kept = folder / "shared/tazmero/sightings";
    fs::create_directories(kept);
    for (const fs::path& made : {kept.parent_path(), kept})
        fs::permissions(made, fs::perms::owner_all);
    std::ofstream(kept / "0000000000000001")
        << "b0 time:[4026531834] 0123456789abcdef0123456789abcdef\nsignature\n5\n";
    std::ofstream(kept / "0000000000000002")
        << "b0 time:[4026531834] " << tzwin32::thisProcess().machine << "\nsignature\n5\n";
    tzwin32::forgetOldSightings();
    EXPECT_TRUE(fs::exists(kept / "0000000000000001")) << "another machine's";
    EXPECT_FALSE(fs::exists(kept / "0000000000000002")) << "this machine's of another boot";
    fs::remove_all(folder);
}

// Whatever is put in the user's cache folder at a sighting's or a record's
// name, a look and a start end at once: a named pipe is never opened so
// that it waits for a writer, a link never followed. A start leaves them
// as they are; a look puts its sighting in the pipe's place.
TEST(Liveness, APipeOrALinkInTheCacheBlocksNoLookAndNoStart) {
    std::string pattern = (fs::temp_directory_path() / "cache-pipes-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    std::ofstream(folder / "record") << "serial 1\n";
    std::ofstream(folder / "notes.txt") << "my notes";
    struct stat record {};
    ASSERT_EQ(::stat((folder / "record").c_str(), &record), 0);
    ScopedEnvironment environment;
    environment.set("XDG_CACHE_HOME", (folder / "cache").string());
    // The sighting's own name, where the first look keeps it.
    const tzwin32::Sighting seen = tzwin32::sightingOf(record, 7);
    tzwin32::unchangedFor(seen, nullptr, std::chrono::seconds(600));
    const fs::path sightings = tzwin32::UserCacheFolder("sightings");
    const fs::path writes = tzwin32::UserCacheFolder("writes");
    ASSERT_EQ(sightings, folder / "cache/tazmero/sightings");
    fs::path kept;
    for (const auto& entry : fs::directory_iterator(sightings))
        kept = entry.path();
    ASSERT_FALSE(kept.empty()) << "no sighting was kept";
    // Each step in a child of its own, which a step that waits never ends.
    const auto endsAtOnce = [](const std::function<void()>& step) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(10);
            step();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    const struct {
        const char* what;
        fs::path at;
        std::function<void(const fs::path&)> plant;
        std::function<void()> step;
        fs::file_type after = fs::file_type::unknown; // unknown: as before
    } cases[] = {
        {"a pipe at the sighting's name, looked at", kept,
         [](const fs::path& at) { ::mkfifo(at.c_str(), 0600); },
         [&] { tzwin32::unchangedFor(seen, nullptr, std::chrono::seconds(600)); },
         fs::file_type::regular},
        {"a pipe among the sightings, at a start", sightings / "00000000000000aa",
         [](const fs::path& at) { ::mkfifo(at.c_str(), 0600); },
         [] { tzwin32::forgetOldSightings(); }},
        {"a pipe among the records, at a start", writes / "1.5.00000000",
         [](const fs::path& at) { ::mkfifo(at.c_str(), 0600); },
         [] { tzwin32::clearLeftWrites(); }},
        {"a link to the user's file among the records, at a start", writes / "2.5.00000000",
         [&](const fs::path& at) { fs::create_symlink(folder / "notes.txt", at); },
         [] { tzwin32::clearLeftWrites(); }},
    };
    for (const auto& c : cases) {
        fs::remove(c.at);
        c.plant(c.at);
        const auto before = fs::symlink_status(c.at).type();
        EXPECT_TRUE(endsAtOnce(c.step)) << c.what;
        EXPECT_EQ(fs::symlink_status(c.at).type(),
                  c.after == fs::file_type::unknown ? before : c.after)
            << c.what;
    }
    std::ifstream notes(folder / "notes.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "my notes");
    fs::remove_all(folder);
}

} // namespace
} // namespace liveness_tests
