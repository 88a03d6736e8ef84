// A disk that gives back less than was written to it (seen through a FAT
// driver): the unnamed scratch files this process holds open in a folder are
// cut short, so that the next read of their values ends early.
#pragma once

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scratch_test {

// Cuts every scratch file in folder that is open here (a file without a name,
// shown as "... (deleted)") to `keep` of its length, in whole 8-byte values.
// The number of files cut.
inline int cutScratchFiles(const std::filesystem::path& folder, double keep) {
    namespace fs = std::filesystem;
    const std::string prefix = fs::weakly_canonical(folder).string() + "/";
    const std::string deleted = " (deleted)";
    int cut = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        std::string target = fs::read_symlink(entry.path(), error).string();
        if (error || target.rfind(prefix, 0) != 0 || target.size() < deleted.size() ||
            target.compare(target.size() - deleted.size(), deleted.size(), deleted) != 0)
            continue;
        int fd = std::stoi(entry.path().filename().string());
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_size == 0)
            continue;
        off_t size = off_t(double(st.st_size) * keep) / 8 * 8;
        if (::ftruncate(fd, size) == 0)
            ++cut;
    }
    return cut;
}

} // namespace scratch_test
