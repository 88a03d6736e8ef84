// Another account's renames in a folder the user writes in (a lab's group
// folder, 2775, where every member may rename every entry), for tests of
// where the user's writes land meanwhile: the swapper of folder_swapper.c,
// run as that account, and a record of a folder that shows any change made
// in it. Only root can become another account; tests skip otherwise.
#ifndef TZ_TESTS_FOLDER_SWAPS_H
#define TZ_TESTS_FOLDER_SWAPS_H

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace folder_swaps {

// The swapper program, where the build made it.
inline std::string Program() {
#ifdef TZ_FOLDER_SWAPPER
    return TZ_FOLDER_SWAPPER;
#else
    return "";
#endif
}

// Why a test of another account's swaps cannot run here, "" when it can.
inline std::string WhyNot() {
    if (::geteuid() != 0)
        return "only root can run a second account that renames the user's entries";
    if (Program().empty() || ::access(Program().c_str(), X_OK) != 0)
        return "the swapper program was not built";
    return "";
}

// The swapper, run as `user` in the group `group` with `arguments` (its
// mode and the names it works on), until it is stopped through `stopFile`.
class Swapper {
  public:
    Swapper(uid_t user, gid_t group, const std::vector<std::string>& arguments,
            std::string stopFile)
        : stop_(std::move(stopFile)) {
        std::vector<std::string> words{Program()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // The child of a possibly threaded program: system calls only.
            ::dup2(out[1], 1);
            ::close(out[0]);
            if (::setgroups(1, &group) != 0 || ::setresgid(group, group, group) != 0 ||
                ::setresuid(user, user, user) != 0)
                ::_exit(99);
            ::execv(argv[0], argv.data());
            ::_exit(98);
        }
        ::close(out[1]);
        output_ = out[0];
    }
    ~Swapper() { stop(); }
    Swapper(const Swapper&) = delete;
    Swapper& operator=(const Swapper&) = delete;

    bool started() const { return pid_ > 0; }

    // Ends the swapper: how many swaps it made, -1 where it failed.
    long stop() {
        if (pid_ <= 0)
            return swaps_;
        std::ofstream(stop_) << "";
        std::string said;
        char buffer[64];
        for (ssize_t n; (n = ::read(output_, buffer, sizeof buffer)) > 0;)
            said.append(buffer, size_t(n));
        ::close(output_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        swaps_ =
            WIFEXITED(status) && WEXITSTATUS(status) == 0 && !said.empty() ? std::stol(said) : -1;
        return swaps_;
    }

  private:
    std::string stop_;
    pid_t pid_ = -1;
    int output_ = -1;
    long swaps_ = -1;
};

// Every entry of `folder` and below, each with its kind, owner, mode, size,
// times of change and content (a link's text): two records differ where
// anything in the folder was made, removed, renamed, written or given
// another mode or owner, even where the mode was set back.
inline std::string Record(const std::filesystem::path& folder) {
    std::vector<std::string> lines;
    std::error_code error;
    struct stat itself {};
    if (::lstat(folder.c_str(), &itself) == 0)
        lines.push_back(". mode " + std::to_string(itself.st_mode) + " changed " +
                        std::to_string(itself.st_ctim.tv_sec) + "." +
                        std::to_string(itself.st_ctim.tv_nsec));
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        struct stat status {};
        const std::string path = it->path().string();
        if (::lstat(path.c_str(), &status) != 0)
            continue;
        std::ostringstream line;
        line << it->path().lexically_relative(folder).string() << " mode " << std::oct
             << status.st_mode << std::dec << " owner " << status.st_uid << ":" << status.st_gid
             << " size " << status.st_size << " changed " << status.st_ctim.tv_sec << "."
             << status.st_ctim.tv_nsec << " modified " << status.st_mtim.tv_sec << "."
             << status.st_mtim.tv_nsec;
        if (S_ISLNK(status.st_mode)) {
            line << " -> " << std::filesystem::read_symlink(path, error).string();
        } else if (S_ISREG(status.st_mode)) {
            std::ifstream in(path, std::ios::binary);
            line << " holds '"
                 << std::string(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>())
                 << "'";
        }
        lines.push_back(line.str());
    }
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

} // namespace folder_swaps

#endif
