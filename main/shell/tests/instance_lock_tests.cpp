// The one-instance lock: every start of the same user finds it, whatever its
// environment says, nothing another account or an ended copy leaves in the
// way keeps the program from starting, and a live copy still does.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "another_user.h"
#include "scoped_environment.h"
#include "services/data_folders.h"
#include "shell/instance_lock.h"
#include "sightings.h"
#include "tzwin32/liveness.h"
#include "tzwin32/user_only.h"

namespace {

namespace fs = std::filesystem;
using shell::InstanceLock;
using shell::InstanceLockPlaces;
using shell::LockInstance;

class InstanceLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "instance-lock-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        home = folder / "home";
        runtime = folder / "runtime";
        shared = folder / "tmp";
        fs::create_directory(home);
        fs::create_directory(runtime);
        fs::create_directory(shared);
        ::chmod(runtime.c_str(), 0700);
        ::chmod(shared.c_str(), 01777); // as the machine's temporary folder
        environment.set("HOME", home.string());
        environment.set("XDG_RUNTIME_DIR", runtime.string());
        environment.set("XDG_CONFIG_HOME", std::nullopt);
        environment.set("XDG_CACHE_HOME", std::nullopt);
    }
    void TearDown() override {
        ::chmod(home.c_str(), 0700);
        fs::remove_all(folder);
    }
    // A start as the program makes it: the documents folder from the
    // environment, the lock in the places the account decides.
    InstanceLock start() {
        shell::SetHomeWhenMissing();
        InstanceLockPlaces places;
        places.dataFolder = shell::AppDataFolder(shell::GetDocumentsFolder());
        places.runtimeFolder = runtime.string();
        places.temporaryFolder = shared.string();
        return LockInstance(places);
    }
    std::string dataFolder() const { return (home / "Documents/Kavro/Tazmero").string(); }

    fs::path folder, home, runtime, shared;
    ScopedEnvironment environment;
};

// Two starts of the same user in different environments: the second finds
// the first running.
TEST_F(InstanceLockTest, EveryStartOfTheUserFindsTheSameLockWhateverItsEnvironment) {
    const std::string uid = std::to_string(::geteuid());
    fs::create_directory_symlink(home, folder / "home-link");
    fs::create_directory(folder / "root-cache");
    ::chmod((folder / "root-cache").c_str(), 0755);
    if (another_user::Possible())
        ::chown((folder / "root-cache").c_str(), another_user::kUid, another_user::kGid);
    struct Environment {
        std::optional<std::string> home, runtime, cache;
    };
    const Environment desktop{home.string(), runtime.string(), std::nullopt};
    struct Case {
        const char* what;
        Environment first, second;
        // Done before the first start.
        std::function<void()> arrange = [] {};
    } cases[] = {
        {"a desktop start, then cron's (no XDG_RUNTIME_DIR)",
         desktop,
         {home.string(), std::nullopt, std::nullopt}},
        {"cron's, then the desktop's", {home.string(), std::nullopt, std::nullopt}, desktop},
        {"XDG_RUNTIME_DIR ending in \"/\"", desktop, {home.string(), runtime.string() + "/", {}}},
        {"HOME spelt through a link", desktop, {(folder / "home-link").string(), {}, {}}},
        {"HOME with a trailing \"/\"", desktop, {home.string() + "/", {}, {}}},
        {"a cache folder that is not usable (another's, mode 0755)",
         desktop,
         {home.string(), std::nullopt, (folder / "root-cache").string()}},
        {"the fallback names in /tmp taken by another account, the data folder movable by others",
         desktop,
         {home.string(), std::nullopt, std::nullopt},
         [&] {
             fs::create_directory(shared / ("tazmero-" + uid));
             fs::create_directory_symlink(folder, shared / ("tazmero-" + uid + "-aaaaaa"));
             std::ofstream(shared / ("tazmero-" + uid + "-bbbbbb")) << "x";
             if (another_user::Possible())
                 for (const char* name : {"", "-aaaaaa", "-bbbbbb"})
                     ::lchown((shared / ("tazmero-" + uid + name)).c_str(), another_user::kUid,
                              another_user::kGid);
             // Others may write in the home: no lock is kept there.
             ::chmod(home.c_str(), 0777);
             ::chmod(runtime.c_str(), 0755);
         }},
    };
    for (const Case& c : cases) {
        c.arrange();
        auto set = [&](const Environment& e) {
            environment.set("HOME", e.home);
            environment.set("XDG_RUNTIME_DIR", e.runtime);
            environment.set("XDG_CACHE_HOME", e.cache);
        };
        set(c.first);
        InstanceLock first = start();
        ASSERT_EQ(first.state, InstanceLock::State::Taken) << c.what << ": " << first.error;
        set(c.second);
        InstanceLock second = start();
        EXPECT_EQ(second.state, InstanceLock::State::AlreadyRunning) << c.what;
        EXPECT_TRUE(second.paths.empty()) << c.what;
        first.release();
        InstanceLock third = start();
        EXPECT_EQ(third.state, InstanceLock::State::Taken) << c.what << ": " << third.error;
        EXPECT_EQ(third.paths, first.paths) << c.what;
    }
    // The last case kept its lock in a new folder of the user's own in /tmp,
    // made with a name nobody could take first.
    const auto own = tzwin32::PrivateTemporaryFolders(shared.string());
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own.front().rfind(shared.string() + "/tazmero-" + uid + "-", 0), 0u) << own.front();
    EXPECT_NE(own.front(), (shared / ("tazmero-" + uid + "-aaaaaa")).string());
    EXPECT_NE(own.front(), (shared / ("tazmero-" + uid + "-bbbbbb")).string());
}

TEST_F(InstanceLockTest, WithoutHomeTheDocumentsFolderIsTheAccountsOwn) {
    const std::string account = tzwin32::AccountHome();
    ASSERT_FALSE(account.empty());
    environment.set("HOME", account);
    const std::string withHome = shell::GetDocumentsFolder();
    environment.set("HOME", std::nullopt);
    shell::SetHomeWhenMissing();
    EXPECT_EQ(shell::GetDocumentsFolder(), withHome);
    EXPECT_NE(withHome.rfind("//", 0), 0u) << withHome;
}

TEST_F(InstanceLockTest, AHomeNamedInLatin1IsKeptAsTheBytesItHas) {
    const fs::path latin = folder / "J\xfcrgen";
    fs::create_directory(latin);
    environment.set("HOME", latin.string());
    EXPECT_EQ(shell::GetDocumentsFolder(), latin.string() + "/Documents");
    InstanceLock lock = start();
    ASSERT_EQ(lock.state, InstanceLock::State::Taken) << lock.error;
    EXPECT_EQ(lock.paths.front(), latin.string() + "/Documents/Kavro/Tazmero/.tazmero.lock");
    // No sibling with U+FFFD in its name.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("\xef\xbf\xbd"), std::string::npos);
}

TEST_F(InstanceLockTest, NothingLeftAtTheLocksNameKeepsTheProgramFromStarting) {
    std::string lockPath;
    {
        InstanceLock first = start();
        ASSERT_EQ(first.state, InstanceLock::State::Taken) << first.error;
        ASSERT_EQ(first.paths.size(), 2u); // the data folder's and the runtime folder's
        lockPath = first.paths.front();
    }
    ASSERT_EQ(lockPath, dataFolder() + "/.tazmero.lock");
    const std::string precious = (folder / "precious").string();
    struct Case {
        const char* what;
        std::function<void()> plant;
        bool needsRoot = false;
    } cases[] = {
        {"a link to nowhere", [&] { fs::create_symlink(folder / "nowhere", lockPath); }},
        {"a link to a file of the user's",
         [&] {
             std::ofstream(precious) << "keep me";
             fs::create_symlink(precious, lockPath);
         }},
        {"a folder", [&] { fs::create_directory(lockPath); }},
        {"a pipe", [&] { ::mkfifo(lockPath.c_str(), 0600); }},
        {"the file an ended copy left, open to all",
         [&] {
             std::ofstream(lockPath) << "12345\ntazmero\n";
             ::chmod(lockPath.c_str(), 0666);
         }},
        {"a file of another account",
         [&] {
             std::ofstream(lockPath) << "1\n";
             ::chown(lockPath.c_str(), another_user::kUid, another_user::kGid);
         },
         true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !another_user::Possible()) {
            std::printf("skipped (only root can make a file of another user): %s\n", c.what);
            continue;
        }
        std::error_code ignored;
        fs::remove_all(lockPath, ignored);
        c.plant();
        // Opening a pipe as a lock file would wait for ever: a lock that
        // still did so ends the test program instead of hanging it.
        ::alarm(30);
        InstanceLock lock = start();
        ::alarm(0);
        EXPECT_EQ(lock.state, InstanceLock::State::Taken) << c.what << ": " << lock.error;
        ASSERT_FALSE(lock.paths.empty()) << c.what;
        EXPECT_EQ(lock.paths.front(), lockPath) << c.what;
        struct stat info {};
        ASSERT_EQ(::lstat(lockPath.c_str(), &info), 0) << c.what;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << c.what;
        EXPECT_EQ(info.st_uid, ::geteuid()) << c.what;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << c.what;
    }
    std::ifstream in(precious);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me"); // never followed
}

TEST_F(InstanceLockTest, AChildOfTheRunningCopyOrAnotherDataFolderIsNoSecondCopy) {
    InstanceLock running = start();
    ASSERT_EQ(running.state, InstanceLock::State::Taken) << running.error;
    // Another data folder (another HOME) is another workspace: it may run.
    const fs::path other = folder / "other";
    fs::create_directory(other);
    environment.set("HOME", other.string());
    EXPECT_EQ(start().state, InstanceLock::State::Taken);
    // The lock goes with the process that holds it, however it ends.
    environment.set("HOME", home.string());
    pid_t child = ::fork();
    if (child == 0) {
        InstanceLock own = start();
        ::_exit(own.state == InstanceLock::State::AlreadyRunning ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    running.release();
    EXPECT_EQ(start().state, InstanceLock::State::Taken);
}

TEST_F(InstanceLockTest, WithoutAPlaceOfTheUsersOwnTheStartIsRefusedWithEachCause) {
    ::chmod(home.c_str(), 0777);
    ::chmod(runtime.c_str(), 0705);
    ::chmod(shared.c_str(), 0777); // not sticky: others could move a folder away
    InstanceLock lock = start();
    EXPECT_EQ(lock.state, InstanceLock::State::Failed);
    EXPECT_TRUE(lock.paths.empty());
    for (const std::string& cause :
         {"other users can move '" + home.string() + "/Documents' away",
          "other users can reach the folder '" + runtime.string() + "' (mode 0705)",
          std::string("other users can move '")})
        EXPECT_NE(lock.error.find(cause), std::string::npos) << lock.error;
}

// Under umask 002 every folder the user makes is group-writable; a group of
// the user alone (root's own group here) is no other user, so the lock lives
// in the data folder and stays when the runtime folder goes. A group with
// another member ("nogroup" holds "nobody") is others.
TEST_F(InstanceLockTest, TheUsersOwnGroupMayWriteInTheDataFolder) {
    if (!another_user::Possible())
        GTEST_SKIP() << "only root can give the folders a group of one or of others";
    const mode_t before = ::umask(002);
    InstanceLock first = start();
    ::umask(before);
    ASSERT_EQ(first.state, InstanceLock::State::Taken) << first.error;
    ::chmod(home.c_str(), 0775);
    for (fs::path f = dataFolder(); f != home; f = f.parent_path())
        ::chmod(f.c_str(), 0775);
    first.release();
    InstanceLock own = start();
    ASSERT_EQ(own.state, InstanceLock::State::Taken) << own.error;
    EXPECT_EQ(own.paths.front(), dataFolder() + "/.tazmero.lock");
    // The runtime folder goes (the desktop session ended): a second start
    // still finds the lock in the data folder.
    fs::remove_all(runtime);
    EXPECT_EQ(start().state, InstanceLock::State::AlreadyRunning);
    own.release();
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    ASSERT_EQ(::chown(home.c_str(), ::geteuid(), another_user::kGid), 0);
    InstanceLock others = start();
    ASSERT_EQ(others.state, InstanceLock::State::Taken) << others.error;
    EXPECT_EQ(others.paths.front().rfind(runtime.string(), 0), 0u) << others.paths.front();
}

} // namespace

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void setAge(const fs::path& path, std::chrono::seconds age) {
    const timespec then{std::time(nullptr) - age.count(), 0};
    const timespec times[2] = {then, then};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// What a lock of this release says of the copy that holds it.
std::string lockNaming(const std::string& host, long long process, const std::string& machineId,
                       const std::string& boot, unsigned long long start) {
    const tzwin32::ProcessMark self = tzwin32::thisProcess();
    return "machine=" + host + "\nprocess=" + std::to_string(process) +
           "\naccount=someone\nmachine-id=" + machineId + "\nboot=" + boot +
           "\npidns=" + self.space + "\nstart=" + std::to_string(start) +
           "\nuid=" + std::to_string(::geteuid()) + "\nserial=00000000000000000000\n";
}

unsigned long long startOf(pid_t pid) {
    return tzwin32::processStart(pid);
}

// A process that runs until it is killed: as the user, or as another
// account, named as the program is named.
struct LiveProcess {
    pid_t pid = -1;
    explicit LiveProcess(bool otherAccount) {
        pid = ::fork();
        if (pid == 0) {
            if (otherAccount &&
                (::setgroups(0, nullptr) != 0 || ::setgid(another_user::kGid) != 0 ||
                 ::setuid(another_user::kUid) != 0))
                ::_exit(99);
            ::prctl(PR_SET_NAME, "tazmero");
            ::pause();
            ::_exit(0);
        }
        struct stat info {};
        for (int i = 0; i < 500; ++i) {
            if (::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0 &&
                info.st_uid == (otherAccount ? another_user::kUid : ::geteuid()))
                break;
            ::usleep(2000);
        }
    }
    ~LiveProcess() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

} // namespace

// A network home: the data folder's lock says which machine and process
// hold it, and a start decides by that where flock cannot see the copy:
// on this machine only the very process the lock names (its id, start
// time, boot and account, never its name) runs; another machine's copy
// runs while its lock changes by the share's own clock (5 minutes), or,
// stamped ahead of it, until this machine has watched it unchanged that
// long.
TEST_F(InstanceLockTest, TheLockNamesItsMachineAndIsTakenOverOnlyWhenAbandoned) {
    environment.set("XDG_CACHE_HOME", (folder / "cache").string());
    const fs::path lockFile = fs::path(dataFolder()) / ".tazmero.lock";
    const tzwin32::ProcessMark self = tzwin32::thisProcess();
    {
        InstanceLock running = start();
        ASSERT_EQ(running.state, InstanceLock::State::Taken) << running.error;
        const std::string written = readAll(lockFile);
        EXPECT_EQ(written.rfind("machine=" + shell::MachineName() +
                                    "\nprocess=" + std::to_string(::getpid()) +
                                    "\naccount=" + ::getpwuid(::geteuid())->pw_name +
                                    "\nmachine-id=" + self.machine + "\nboot=" + self.boot + "\n",
                                0),
                  0u)
            << written;
        // Written again while it runs, so that the share's server stamps it.
        setAge(lockFile, std::chrono::minutes(4));
        running.refresh();
        struct stat info {};
        ASSERT_EQ(::stat(lockFile.c_str(), &info), 0);
        EXPECT_LE(std::time(nullptr) - info.st_mtim.tv_sec, 5);
        EXPECT_NE(readAll(lockFile), written) << "its serial goes on";
    }
    // An ended copy leaves nothing that names it.
    EXPECT_EQ(readAll(lockFile), "");

    pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    LiveProcess ours(false);
    const std::string other = "0123456789abcdef0123456789abcdef";
    const std::string host = shell::MachineName();
    struct Case {
        const char* what;
        std::string record;
        std::chrono::seconds age;
        bool refused;
        long long process = 4242;
    };
    std::vector<Case> cases = {
        {"another machine's, written now", lockNaming("lab-pc-07", 4242, other, "b", 99),
         std::chrono::seconds(0), true},
        {"another machine's, 4 minutes old", lockNaming("lab-pc-07", 4242, other, "b", 99),
         std::chrono::minutes(4), true},
        {"another machine's, 6 minutes old", lockNaming("lab-pc-07", 4242, other, "b", 99),
         std::chrono::minutes(6), false},
        {"an older release's of another machine, written now",
         "machine=lab-pc-07\nprocess=4242\naccount=alice\n", std::chrono::seconds(0), true},
        {"a live copy of this machine",
         lockNaming(host, ours.pid, self.machine, self.boot, startOf(ours.pid)),
         std::chrono::minutes(60), true, ours.pid},
        {"this machine's, its process gone",
         lockNaming(host, gone, self.machine, self.boot, startOf(::getpid())),
         std::chrono::seconds(0), false},
        {"an older release's of this machine, its process gone",
         "machine=" + host + "\nprocess=" + std::to_string(gone) + "\n", std::chrono::seconds(0),
         false},
        {"this machine's, a process with another start time at its number",
         lockNaming(host, ours.pid, self.machine, self.boot, startOf(ours.pid) + 1),
         std::chrono::seconds(0), false},
        {"this machine's, from an earlier boot",
         lockNaming(host, ours.pid, self.machine, "earlier-boot", startOf(ours.pid)),
         std::chrono::seconds(0), false},
        {"a number no process can have",
         "machine=" + host + "\nprocess=99999999999999999999\naccount=alice\n",
         std::chrono::seconds(0), false},
        {"not a lock's content", "garbage\n", std::chrono::seconds(0), false},
    };
    std::optional<LiveProcess> theirs;
    if (another_user::Possible()) {
        // The user's copy was killed, and another account's process named
        // as the program got its number.
        theirs.emplace(true);
        cases.push_back(
            {"this machine's, another account's process named tazmero at its number",
             lockNaming(host, theirs->pid, self.machine, self.boot, startOf(theirs->pid)),
             std::chrono::seconds(0), false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        { std::ofstream(lockFile, std::ios::binary | std::ios::trunc) << c.record; }
        setAge(lockFile, c.age);
        InstanceLock lock = start();
        if (c.refused) {
            EXPECT_EQ(lock.state, InstanceLock::State::AlreadyRunning);
            EXPECT_EQ(lock.heldOnMachine, c.record.substr(8, c.record.find('\n') - 8));
            EXPECT_EQ(lock.heldByProcess, c.process);
            // The other copy's lock is left as it was.
            EXPECT_EQ(readAll(lockFile), c.record);
        } else {
            EXPECT_EQ(lock.state, InstanceLock::State::Taken) << lock.error;
            EXPECT_NE(readAll(lockFile).find("process=" + std::to_string(::getpid()) + "\n"),
                      std::string::npos);
        }
    }

    // Stamped ten years ahead of the share's clock (planted, or the
    // server's clock set back): it holds only until this machine has
    // watched it unchanged for 5 minutes.
    const std::string ahead = lockNaming("lab-pc-07", 4242, other, "b", 99);
    { std::ofstream(lockFile, std::ios::binary | std::ios::trunc) << ahead; }
    setAge(lockFile, -std::chrono::hours(24 * 3650));
    EXPECT_EQ(start().state, InstanceLock::State::AlreadyRunning);
    ASSERT_EQ(BackdateSightings(folder / "cache", std::chrono::seconds(301)), 1);
    EXPECT_EQ(start().state, InstanceLock::State::Taken);
}

// What happens to a running copy's lock meanwhile, and what the copy makes
// of it when it looks (as it does every minute and when continued): only
// another copy that runs takes it. A lock emptied (a sync tool, a cleaner),
// removed, or naming a copy that no longer runs is made and written again,
// and the copy goes on; a start refused meanwhile changes no lock. A lock
// another running copy took over is left to it, at the look and at the end.
TEST_F(InstanceLockTest, OnlyAnotherRunningCopyTakesALockOver) {
    const fs::path lockFile = fs::path(dataFolder()) / ".tazmero.lock";
    const std::string ours = "process=" + std::to_string(::getpid()) + "\n";
    const tzwin32::ProcessMark self = tzwin32::thisProcess();
    pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // A start in a process of its own, as a second copy is: its state.
    auto secondStart = [&] {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(int(start().state));
        int status = 0;
        ::waitpid(child, &status, 0);
        return InstanceLock::State(WEXITSTATUS(status));
    };
    const std::string another =
        lockNaming("lab-pc-07", 4242, "0123456789abcdef0123456789abcdef", "b", 99);
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        bool taken; // by another running copy
        std::string leftAtEnd;
    };
    const std::vector<Case> cases = {
        {"another machine's copy took it, and runs",
         [&] { std::ofstream(lockFile, std::ios::binary | std::ios::trunc) << another; }, true,
         another},
        {"emptied", [&] { std::ofstream(lockFile, std::ios::binary | std::ios::trunc); }, false,
         ""},
        {"removed", [&] { fs::remove(lockFile); }, false, ""},
        {"removed, then a second start",
         [&] {
             fs::remove(lockFile);
             EXPECT_EQ(secondStart(), InstanceLock::State::AlreadyRunning);
             std::error_code none;
             EXPECT_EQ(fs::exists(lockFile) ? readAll(lockFile) : "", "")
                 << "the refused start wrote its name";
         },
         false, ""},
        {"names a copy of this machine that ended",
         [&] {
             std::ofstream(lockFile, std::ios::binary | std::ios::trunc)
                 << lockNaming(shell::MachineName(), gone, self.machine, self.boot, 12345);
         },
         false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (fs::exists(lockFile))
            std::ofstream(lockFile, std::ios::binary | std::ios::trunc);
        {
            InstanceLock running = start();
            ASSERT_EQ(running.state, InstanceLock::State::Taken) << running.error;
            EXPECT_TRUE(running.refresh());
            c.meanwhile();
            EXPECT_EQ(running.stillHeld(), !c.taken);
            EXPECT_EQ(running.refresh(), !c.taken);
            if (c.taken) {
                EXPECT_EQ(readAll(lockFile), another) << "written over";
                EXPECT_EQ(running.heldOnMachine, "lab-pc-07");
                EXPECT_EQ(running.heldByProcess, 4242);
                EXPECT_LT(running.sinceWritten(), std::chrono::seconds(5));
            } else {
                EXPECT_NE(readAll(lockFile).find(ours), std::string::npos) << readAll(lockFile);
                // Held as a lock again: a start of this machine is refused
                // by the data folder's lock alone.
                const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
                EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
                ::close(fd);
            }
        }
        EXPECT_EQ(readAll(lockFile), c.leftAtEnd);
    }
}

namespace {

// A home under a folder others may write in keeps no lock in the data
// folder: the start says that copies on other machines do not see it.
TEST_F(InstanceLockTest, AStartThatCannotKeepTheLockInTheDataFolderSaysSo) {
    ::chmod(home.c_str(), 0777);
    InstanceLock lock = start();
    ASSERT_EQ(lock.state, InstanceLock::State::Taken) << lock.error;
    EXPECT_EQ(lock.notice, "the lock is not kept in the per-user folder '" + dataFolder() +
                               "', so a copy started on another machine that shares that "
                               "folder does not see this one: other users can move '" +
                               home.string() + "/Documents' away: they can write in '" +
                               home.string() + "' (mode 0777)");
    ::chmod(home.c_str(), 0700);
    lock.release();
    EXPECT_EQ(start().notice, "");
}

} // namespace
