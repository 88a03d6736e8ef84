#include "tzwin32/replacing_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tzwin32/file_kind.h"

namespace tzwin32 {

namespace fs = std::filesystem;

namespace {

fs::path folderOf(const fs::path& target) {
    fs::path folder = target.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// The permissions a new file gets: 0666 less the umask, as for any file the user creates.
mode_t newFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

fs::path replacedFile(const fs::path& target) {
    std::error_code error;
    if (!fs::is_symlink(target, error))
        return target;
    // Followed by hand, so that a link to a file not there yet names that file.
    fs::path file = target;
    for (int hops = 0; hops < 40 && fs::is_symlink(file, error); ++hops) {
        const fs::path next = fs::read_symlink(file, error);
        if (error)
            return target;
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    const fs::path resolved = fs::weakly_canonical(file, error);
    return error ? file : resolved;
}

namespace {

// The permissions a file written to take the place of `replaced` gets: the
// old file's own, or those of any new file the user makes.
unsigned modeForReplacing(const fs::path& replaced) {
    struct stat existing {};
    return ::stat(replaced.c_str(), &existing) == 0 ? existing.st_mode & 07777 : newFileMode();
}

void keepModeOf(int descriptor, const fs::path& replaced) {
    // Whatever the answer, the file is written: a file system that holds no
    // modes refuses every change, and the file keeps the mode it was made with.
    (void)::fchmod(descriptor, mode_t(modeForReplacing(replaced)));
}

} // namespace

int putInPlace(const fs::path& written, const fs::path& target) {
    (void)::chmod(written.c_str(), mode_t(modeForReplacing(target)));
    if (::rename(written.c_str(), target.c_str()) != 0)
        return errno;
    // The rename is done; a folder that cannot be flushed changes nothing of it.
    syncFolder(folderOf(target));
    return 0;
}

bool sameFile(const fs::path& a, const fs::path& b) {
    if (a == b)
        return true;
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

bool syncFolder(const fs::path& folder) {
    const fs::path place = folder.empty() ? fs::path(".") : folder;
    const int descriptor = ::open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0 || errno == EINVAL || errno == EROFS;
    ::close(descriptor);
    return synced;
}

std::string describeWriteFailure(int error, const fs::path& target) {
    const std::string folder = folderOf(target).string();
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case EFBIG:
        return "the file is larger than the disk of '" + folder + "' allows";
    case ENOENT:
    case ENOTDIR:
        return "the folder '" + folder + "' does not exist";
    case EACCES:
    case EPERM:
        return "the folder '" + folder + "' cannot be written";
    case EROFS:
        return "the disk of '" + folder + "' is read-only";
    case EISDIR:
        return "'" + target.string() + "' is a folder";
    case ENAMETOOLONG:
        return "the name is too long";
    case EIO:
        return "the disk reported an error";
    default: {
        std::string text = std::strerror(error);
        if (!text.empty())
            text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
        return text;
    }
    }
}

ReplacingFile::ReplacingFile(const fs::path& target) : target_(replacedFile(target)) {
    if (target_.filename().empty()) {
        fail(EISDIR);
        return;
    }
    // A pipe or device in the file's place (or where its link points) is no
    // file of the user's to replace.
    if (const std::string kind = specialFileKind(target_); !kind.empty()) {
        error_ = EEXIST;
        reason_ = "it is not a regular file but " + kind;
        return;
    }
    std::string pattern = (folderOf(target_) / ("." + target_.filename().string() + ".XXXXXX"));
    descriptor_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor_ < 0) {
        fail(errno);
        return;
    }
    temporary_ = pattern;
    keepModeOf(descriptor_, target_);
}

ReplacingFile::~ReplacingFile() {
    discard();
}

bool ReplacingFile::write(std::string_view bytes) {
    while (ok() && !bytes.empty()) {
        ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that takes nothing without an error is a full disk.
            fail(written < 0 ? errno : ENOSPC);
            break;
        }
        bytes.remove_prefix(size_t(written));
    }
    return ok();
}

void ReplacingFile::fail(int error) {
    if (!ok())
        return;
    error_ = error == 0 ? EIO : error;
    reason_ = describeWriteFailure(error_, target_);
}

bool ReplacingFile::close() {
    if (descriptor_ < 0) {
        if (temporary_.empty())
            fail(EBADF);
        return ok();
    }
    // A full disk may show itself only at the flush or the close.
    if (ok() && ::fsync(descriptor_) != 0 && errno != EINVAL)
        fail(errno);
    const int closed = ::close(descriptor_);
    descriptor_ = -1;
    if (closed != 0)
        fail(errno);
    return ok();
}

bool ReplacingFile::commit() {
    if (close()) {
        // The mode was given at the start, while the descriptor was open.
        if (::rename(temporary_.c_str(), target_.c_str()) != 0)
            fail(errno);
        else
            syncFolder(folderOf(target_));
    }
    if (!ok()) {
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void ReplacingFile::discard() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool replaceFileSafely(const fs::path& target, std::string_view bytes, std::string* reason) {
    ReplacingFile file(target);
    const bool written = file.write(bytes) && file.commit();
    if (!written && reason)
        *reason = file.reason();
    return written;
}

bool replaceFileByName(const fs::path& target, const std::function<bool(const fs::path&)>& produce,
                       std::string* reason) {
    ReplacingFile file(target);
    if (file.ok() && !produce(file.temporary()))
        return false;
    if (file.commit())
        return true;
    if (reason)
        *reason = file.reason();
    return false;
}

} // namespace tzwin32
