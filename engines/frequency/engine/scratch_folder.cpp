#include "scratch_folder.h"

#include "spooled_time_history.h"

#include <tzwin32/user_only.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace morvath {

ScratchFolder::~ScratchFolder() {
    if (folder_ >= 0)
        ::close(folder_);
}

bool ScratchFolder::Take(const std::string& folder, std::string& error) {
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) {
        error = "the folder '" + folder + "' cannot be opened: " + std::strerror(errno);
        return false;
    }
    // Judged after it was opened, and the same folder still: nobody else can
    // change what its path leads to once it passes.
    error = tzwin32::SafePathProblem(folder);
    struct stat held {}, named {};
    if (error.empty() && (::fstat(opened, &held) != 0 || ::stat(folder.c_str(), &named) != 0 ||
                          held.st_dev != named.st_dev || held.st_ino != named.st_ino))
        error = "the folder '" + folder + "' was replaced while it was judged";
    if (!error.empty()) {
        ::close(opened);
        return false;
    }
    if (folder_ >= 0)
        ::close(folder_);
    folder_ = opened;
    path_ = folder;
    return true;
}

bool ScratchFolder::Open(KeloHandle analysis, std::string& error) {
    // The kernel names its temporary files in its temporary place; the name
    // itself is not used (no file has it).
    char name[4096] = {};
    if (!keloObjectGetTmpFile(analysis, name, sizeof name)) {
        error = "the kernel gave no temporary place";
        return false;
    }
    const std::string kernelFolder = std::filesystem::path(name).parent_path().string();
    std::string why;
    if (Take(kernelFolder, why))
        return true;
    std::string own, ownProblem;
    std::error_code failed;
    const std::string temporary = std::filesystem::temp_directory_path(failed).string();
    if (!failed && tzwin32::PrivateTemporaryFolder(temporary, own, ownProblem) &&
        Take(own, ownProblem))
        return true;
    error = why + "; " +
            (ownProblem.empty() ? "the system's temporary folder cannot be had" : ownProblem);
    return false;
}

int ScratchFolder::NewFile() const {
    if (folder_ < 0) {
        errno = EBADF;
        return -1;
    }
    return NewScratchFile(folder_);
}

} // namespace morvath
