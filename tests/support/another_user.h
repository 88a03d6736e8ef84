// Another account on the same machine, for tests of what such a user can do
// to ours: a forked child that drops to user "nobody" and talks through local
// sockets as that account would. Only a test run as root can become another
// user; the others skip (GTEST_SKIP) or fake the peer's user id instead.
//
// The child runs in a copy of a possibly threaded test program, so its body
// makes plain system calls only (no allocation, no locks, no Qt).
#ifndef TZ_TESTS_ANOTHER_USER_H
#define TZ_TESTS_ANOTHER_USER_H

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace another_user {

inline constexpr uid_t kUid = 65534; // "nobody" on Debian
inline constexpr gid_t kGid = 65534;

inline bool Possible() {
    return ::geteuid() == 0;
}

// Forks a child that becomes the other user and exits with body()'s result
// (99 when it could not become that user).
template <class Body> pid_t Start(Body body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kGid) != 0 || ::setuid(kUid) != 0)
            ::_exit(99);
        ::_exit(body());
    }
    return pid;
}

// The child's exit status, -1 when it did not exit by itself within 20 s.
inline int Finish(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 2000; ++i) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

inline bool FillAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Exit statuses of the child's bodies below.
enum Outcome {
    kHungUpSilently = 0,
    kHeardSomething = 1,
    kNoPeer = 2,
    kSocketFailed = 3,
    kKeptWaiting = 4
};

// How the other end of `fd` behaved: hung up without a byte to read, sent
// something, or neither within the wait.
inline int Listen(int fd, int waitMs) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, waitMs) <= 0)
        return kKeptWaiting;
    char byte;
    return ::recv(fd, &byte, 1, 0) > 0 ? kHeardSomething : kHungUpSilently;
}

// The body of a child that listens at `path` (in a folder the other user
// may write; `bound` is a second name there), takes one connection and says
// whether the program sent it anything before hanging up. The socket is open
// to everyone, as a hostile listener's would be, and appears under `path`
// only once it listens.
inline int ListenAndReport(const char* path, const char* bound) {
    sockaddr_un address;
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || !FillAddress(bound, address) ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(bound, 0777) != 0 || ::listen(fd, 4) != 0 || ::rename(bound, path) != 0)
        return kSocketFailed;
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, 15000) != 1)
        return kNoPeer;
    int client = ::accept(fd, nullptr, nullptr);
    if (client < 0)
        return kNoPeer;
    return Listen(client, 5000);
}

// The body of a child that connects to `path`, sends `line` and says whether
// anything came back before the server hung up.
inline int ConnectAndReport(const char* path, const char* line) {
    sockaddr_un address;
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || !FillAddress(path, address) ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return kSocketFailed;
    ::send(fd, line, std::strlen(line), MSG_NOSIGNAL);
    return Listen(fd, 5000);
}

// A fresh folder under /tmp that belongs to the other user (mode 0700), for
// its listeners; "" when it could not be made.
inline std::string MakeFolder() {
    char pattern[] = "/tmp/another-user-XXXXXX";
    if (!::mkdtemp(pattern) || ::chown(pattern, kUid, kGid) != 0)
        return "";
    return pattern;
}

// Waits until a socket is at `path` (the child listens), at most 10 s.
inline bool WaitForSocket(const std::string& path) {
    struct stat info {};
    for (int i = 0; i < 1000; ++i) {
        if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            return true;
        ::usleep(10000);
    }
    return false;
}

// A listener of the other user at "<a folder of its own>/<name>": a child
// that runs ListenAndReport. Going, it ends the child and its folder.
class Listener {
  public:
    explicit Listener(const std::string& name) : folder_(MakeFolder()) {
        if (folder_.empty())
            return;
        path_ = folder_ + "/" + name;
        bound_ = folder_ + "/bound";
        pid_ = Start([this] { return ListenAndReport(path_.c_str(), bound_.c_str()); });
        ready_ = pid_ > 0 && WaitForSocket(path_);
    }
    ~Listener() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Finish(pid_);
        }
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // The socket listens at path().
    bool ready() const { return ready_; }
    const std::string& path() const { return path_; }
    // How the program treated the listener (an Outcome), once it is done.
    int outcome() {
        int result = Finish(pid_);
        pid_ = -1;
        return result;
    }

  private:
    std::string folder_, path_, bound_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

} // namespace another_user

#endif
