/*
 * Replaces a file's content through a temporary that is filled, flushed and then renamed over the
 * target. The temporary is made in the target's own folder because a rename cannot cross file
 * systems. Flushing comes before the rename, so the target's name is not moved to data that was
 * never written out.
 */
#include "replace_file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tzwin32 {

namespace {

namespace fs = std::filesystem;

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// A new file in the folder that no one else holds; mode 0666 lets the umask
// decide, as for any file the user creates.
int createTemporary(const fs::path& folder, const std::string& stem, fs::path& created) {
    // A name already taken moves on to the next number, such as ".a.ini.42.0" then ".a.ini.42.1"
    // for process 42; another error ends the tries at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = folder / ("." + stem + "." + std::to_string(::getpid()) + "." +
                                       std::to_string(attempt));
        int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            created = candidate;
            return descriptor;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

bool replaceFileSafely(const fs::path& target, std::string_view bytes) {
    std::error_code error;
    fs::path path = target;
    // A rename onto a link would replace the link itself, so the path it leads to is used.
    if (fs::is_symlink(target, error)) {
        path = fs::canonical(target, error);
        if (error)
            return false;
    }
    fs::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";

    fs::path temporary;
    int descriptor = createTemporary(folder, path.filename().string(), temporary);
    if (descriptor < 0)
        return false;

    struct stat existing {};
    bool ok = true;
    if (::stat(path.c_str(), &existing) == 0)
        ok = ::fchmod(descriptor, existing.st_mode & 07777) == 0;
    ok = ok && writeAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    // The close stands first so that it runs even after a failed step, and its own error still
    // stops the rename.
    ok = (::close(descriptor) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace tzwin32
