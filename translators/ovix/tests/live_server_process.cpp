/*
 * Spawns the live server as a child process and polls for about five seconds until both its socket
 * and its live file exist; stop() terminates that child and waits for it. The state shared between
 * calls is pid_: a positive value is a child still to be stopped, -1 means there is none.
 */
#include "live_server_process.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace ovix_test {

bool LiveServerProcess::start(const std::string& image, const std::string& socket,
                              const std::string& liveFile) {
    std::vector<std::string> args = {OVIX_LIVE_SERVER, "--image",        image,
                                     "--socket",       socket,           "--live-file",
                                     liveFile,         "--idle-seconds", "20"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // A live file left by an earlier server would otherwise meet its half of the poll below too
    // early.
    std::filesystem::remove(liveFile);
    if (::posix_spawn(&pid_, OVIX_LIVE_SERVER, nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        return false;
    }
    for (int i = 0; i < 100; ++i) {
        if (std::filesystem::exists(socket) && std::filesystem::exists(liveFile))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop();
    return false;
}

void LiveServerProcess::stop() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Makes a second stop(), such as the destructor's, do nothing.
    pid_ = -1;
}

} // namespace ovix_test
