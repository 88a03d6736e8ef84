// A share mounted for one test: the test file system (testfs) shows a
// backing folder at a mount point, with the behaviour of a network share
// given as its options ("flock=local", "flock=refuse", "nochmod",
// "delay=MS", "delayflag=PATH" (the delay only while PATH exists),
// "failflag=PATH", "failunlink=PATTERN,failunlinkflag=PATH", "ownclock",
// "clockshift=S" (with ownclock, its clock S seconds off),
// "ioerror=PATH" (reads or writes of files the lines of PATH name fail);
// testfs.c says what each does. Two TestShares of one backing folder are
// two machines' views of one share: each keeps its own flock() locks.
// Mounting needs root and /dev/fuse; where it cannot be done, skipReason()
// says why and the test skips with it.
#ifndef TZ_TESTS_TEST_SHARE_H
#define TZ_TESTS_TEST_SHARE_H

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TestShare {
  public:
    TestShare(const std::filesystem::path& backing, const std::filesystem::path& mountPoint,
              const std::string& options = "flock=local")
        : mountPoint_(mountPoint) {
#ifndef TZ_TESTFS_PROGRAM
        skip_ = "the test file system was not built (libfuse3-dev is missing)";
        return;
#else
        if (::geteuid() != 0) {
            skip_ = "only root can mount the test file system";
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            skip_ = "this machine has no /dev/fuse";
            return;
        }
        std::error_code error;
        std::filesystem::create_directories(mountPoint, error);
        struct stat before {};
        ::stat(mountPoint.c_str(), &before);
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl(TZ_TESTFS_PROGRAM, "testfs", backing.c_str(), mountPoint.c_str(), "-o",
                    options.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        struct stat after {};
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            ::stat(mountPoint.c_str(), &after) != 0 || after.st_dev == before.st_dev) {
            skip_ = "the test file system could not be mounted at " + mountPoint.string();
            return;
        }
        mounted_ = true;
#endif
    }
    ~TestShare() {
        if (mounted_) {
            // Lazily: a test that failed may still hold a file there open.
            const pid_t child = ::fork();
            if (child == 0) {
                ::execlp("umount", "umount", "-l", mountPoint_.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
        }
    }
    TestShare(const TestShare&) = delete;
    TestShare& operator=(const TestShare&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& skipReason() const { return skip_; }
    const std::filesystem::path& path() const { return mountPoint_; }

  private:
    std::filesystem::path mountPoint_;
    std::string skip_;
    bool mounted_ = false;
};

#endif
