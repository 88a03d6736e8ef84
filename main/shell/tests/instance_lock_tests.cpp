// The one-instance lock: it lives in the user's private folder, nothing that
// another account or an ended copy leaves at its name keeps the program from
// starting, and a live copy still does.
#include <gtest/gtest.h>

#include <QLockFile>
#include <QSysInfo>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "another_user.h"
#include "scoped_environment.h"
#include "shell/instance_lock.h"

namespace {

namespace fs = std::filesystem;
using shell::InstanceLock;
using shell::LockInstance;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class InstanceLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "instance-lock-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        runtime = folder / "runtime";
        shared = folder / "tmp";
        fs::create_directory(runtime);
        fs::create_directory(shared);
        ::chmod(runtime.c_str(), 0700);
        ::chmod(shared.c_str(), 01777); // as the machine's temporary folder
        environment.set("XDG_RUNTIME_DIR", runtime.string());
        environment.set("TMPDIR", shared.string());
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder, runtime, shared;
    const std::string documents = "/home/someone/Documents";
    ScopedEnvironment environment;
};

// A process id that no process has now: a child that has ended.
pid_t endedProcess() {
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(InstanceLockTest, NothingLeftAtTheLocksNameKeepsTheProgramFromStarting) {
    std::string lockPath;
    {
        InstanceLock first = LockInstance(documents);
        ASSERT_EQ(first.state, InstanceLock::State::Taken) << first.error;
        lockPath = first.path;
    }
    ASSERT_EQ(fs::path(lockPath).parent_path(), runtime);
    ASSERT_FALSE(fs::exists(fs::symlink_status(lockPath)));
    // The name the lock had in the shared temporary folder.
    const fs::path oldPlace = shared / fs::path(lockPath).filename();
    const std::string precious = (folder / "precious").string();
    // What this process's own lock file would hold: a live copy's.
    const std::string lockOfOwnPid = std::to_string(::getpid()) + "\n" +
                                     fs::read_symlink("/proc/self/exe").filename().string() + "\n" +
                                     QSysInfo::machineHostName().toStdString() + "\n";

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
        {"the lock of a copy that has ended",
         [&] {
             std::ofstream(lockPath) << endedProcess() << "\ntazmero\n"
                                     << QSysInfo::machineHostName().toStdString() << "\n";
         }},
        {"a link to nowhere at the old place in the shared temporary folder",
         [&] { fs::create_symlink(folder / "nowhere", oldPlace); }},
        {"a file of another account naming this running process",
         [&] {
             std::ofstream(lockPath) << lockOfOwnPid;
             ::chown(lockPath.c_str(), another_user::kUid, another_user::kGid);
         },
         true},
        {"the same at the old place",
         [&] {
             std::ofstream(oldPlace) << lockOfOwnPid;
             ::chown(oldPlace.c_str(), another_user::kUid, another_user::kGid);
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
        fs::remove_all(oldPlace, ignored);
        c.plant();
        // Reading a pipe as a lock file would wait for ever: a lock that
        // still did so ends the test program instead of hanging it.
        ::alarm(30);
        InstanceLock lock = LockInstance(documents);
        ::alarm(0);
        EXPECT_EQ(lock.state, InstanceLock::State::Taken) << c.what << ": " << lock.error;
        EXPECT_EQ(lock.path, lockPath) << c.what;
        struct stat info {};
        ASSERT_EQ(::lstat(lockPath.c_str(), &info), 0) << c.what;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << c.what;
        EXPECT_EQ(info.st_uid, ::geteuid()) << c.what;
    }
    EXPECT_EQ(fileText(precious), "keep me"); // a link is never followed
}

TEST_F(InstanceLockTest, ALiveCopyStillHoldsItsLock) {
    InstanceLock running = LockInstance(documents);
    ASSERT_EQ(running.state, InstanceLock::State::Taken) << running.error;
    InstanceLock second = LockInstance(documents);
    EXPECT_EQ(second.state, InstanceLock::State::AlreadyRunning);
    EXPECT_FALSE(second.file);
    // A copy for another documents folder is another user's copy.
    EXPECT_EQ(LockInstance("/home/other/Documents").state, InstanceLock::State::Taken);
    running.file.reset();
    EXPECT_EQ(LockInstance(documents).state, InstanceLock::State::Taken);
}

TEST_F(InstanceLockTest, WithoutAPlaceOfTheUsersOwnTheStartIsRefusedWithTheReason) {
    fs::path cache = folder / "cache";
    fs::create_directories(cache / "tazmero");
    ::chmod((cache / "tazmero").c_str(), 0777);
    fs::path ownTemp = shared / ("tazmero-" + std::to_string(::geteuid()));
    fs::create_directory(ownTemp);
    ::chmod(ownTemp.c_str(), 0755);
    ::chmod(runtime.c_str(), 0750);
    environment.set("XDG_CACHE_HOME", cache.string());
    InstanceLock lock = LockInstance(documents);
    EXPECT_EQ(lock.state, InstanceLock::State::Failed);
    EXPECT_FALSE(lock.file);
    EXPECT_NE(
        lock.error.find("other users can reach the folder '" + runtime.string() + "' (mode 0750)"),
        std::string::npos)
        << lock.error;
    EXPECT_NE(lock.error.find(ownTemp.string()), std::string::npos) << lock.error;
}

} // namespace
