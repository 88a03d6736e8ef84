#include "tzwin32/replacing_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// Names up to this many bytes keep their whole name in their temporaries'
// names; ".<name>.writing-XXXXXX" then stays within 255 bytes.
constexpr size_t longestKeptName = 200;

uint32_t nameHash(const std::string& name) {
    // FNV-1a, 32 bits: the kernel computes the same for its hidden folders.
    uint32_t hash = 2166136261u;
    for (const unsigned char c : name) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// Between a temporary's stem and its six random characters: the kernel's
// hidden folders and the files written here are marked alike.
constexpr std::string_view temporaryMark = ".writing-";

// The six characters mkstemp (and Perl's File::Temp) put in place of XXXXXX.
bool isTemporarySuffix(std::string_view text) {
    if (text.size() != 6)
        return false;
    for (const char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

std::string randomSuffix() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(::random());
    std::string suffix;
    for (const unsigned char b : bytes)
        suffix += letters[b % (sizeof letters - 1)];
    return suffix;
}

// The name a writer that opens the temporary itself is given: its path in
// `place`, or where that passes the system's limit (the target's own path
// does not), its path through `folder`, the descriptor of `place`, in /proc,
// a few bytes long. Without /proc the long path stays, and a writer that
// opens it is told the name is too long.
fs::path nameOfTemporary(const fs::path& place, int folder, const std::string& name) {
    fs::path whole = place / name;
    if (whole.native().size() < PATH_MAX)
        return whole;
    const std::string reach = "/proc/self/fd/" + std::to_string(folder);
    struct stat reached {
    }, held{};
    if (::stat(reach.c_str(), &reached) != 0 || ::fstat(folder, &held) != 0 ||
        reached.st_ino != held.st_ino || reached.st_dev != held.st_dev)
        return whole;
    return fs::path(reach) / name;
}

// True when `name` in `folder` is still the file open as `descriptor`.
bool stillNamed(int folder, const std::string& name, int descriptor) {
    struct stat named {
    }, held{};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(descriptor, &held) == 0 && named.st_ino == held.st_ino &&
           named.st_dev == held.st_dev;
}

// Empties and removes a hidden folder of the kernel's, held open as `held`.
void removeHiddenFolder(int folder, const std::string& name, int held) {
    const int listingDescriptor = ::fcntl(held, F_DUPFD_CLOEXEC, 0);
    if (DIR* listing = listingDescriptor >= 0 ? ::fdopendir(listingDescriptor) : nullptr) {
        std::vector<std::string> inside;
        while (const dirent* entry = ::readdir(listing))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                inside.emplace_back(entry->d_name);
        ::closedir(listing);
        for (const std::string& file : inside)
            ::unlinkat(held, file.c_str(), 0);
    } else if (listingDescriptor >= 0) {
        ::close(listingDescriptor);
    }
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
}

int removeAbandonedIn(int folder, const std::string& name) {
    const std::string start = temporaryStem(name) + std::string(temporaryMark);
    std::vector<std::string> found;
    const int listingDescriptor = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* listing = listingDescriptor >= 0 ? ::fdopendir(listingDescriptor) : nullptr;
    if (!listing) {
        if (listingDescriptor >= 0)
            ::close(listingDescriptor);
        return 0;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view entryName(entry->d_name);
        if (entryName.starts_with(start) && isTemporarySuffix(entryName.substr(start.size())))
            found.emplace_back(entryName);
    }
    ::closedir(listing);
    int removed = 0;
    for (const std::string& entryName : found) {
        const int held =
            ::openat(folder, entryName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (held < 0)
            continue;
        struct stat status {};
        // A live writer holds its temporary's lock until the temporary is gone.
        const bool abandoned =
            ::fstat(held, &status) == 0 && (S_ISDIR(status.st_mode) || S_ISREG(status.st_mode)) &&
            ::flock(held, LOCK_EX | LOCK_NB) == 0 && stillNamed(folder, entryName, held);
        if (abandoned) {
            if (S_ISDIR(status.st_mode))
                removeHiddenFolder(folder, entryName, held);
            else
                ::unlinkat(folder, entryName.c_str(), 0);
            ++removed;
        }
        ::close(held);
    }
    return removed;
}

} // namespace

std::string temporaryStem(const std::string& name) {
    if (name.size() <= longestKeptName)
        return "." + name;
    // Cut between characters, not inside one: UTF-8 continuation bytes are 10xxxxxx.
    size_t cut = longestKeptName;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    char hash[9];
    std::snprintf(hash, sizeof hash, "%08x", nameHash(name));
    return "." + name.substr(0, cut) + "~" + hash;
}

int removeAbandonedTemporaries(const fs::path& target) {
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 0;
    const int removed = removeAbandonedIn(folder, target.filename().string());
    ::close(folder);
    return removed;
}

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
    // The temporary is made, renamed and removed by its name in the folder:
    // a path near the system's limit, which the temporary's longer name
    // would pass, is still written.
    folder_ = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        fail(errno);
        return;
    }
    const std::string name = target_.filename().string();
    // A name the file system does not take is refused before anything is
    // made (the temporary's own name is kept short enough).
    const long nameMax = ::fpathconf(folder_, _PC_NAME_MAX);
    if (name.size() > size_t(nameMax > 0 ? nameMax : 255)) {
        fail(ENAMETOOLONG);
        return;
    }
    removeAbandonedIn(folder_, name);
    const std::string start = temporaryStem(name) + std::string(temporaryMark);
    for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
        const std::string candidate = start + randomSuffix();
        const int made =
            ::openat(folder_, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (made < 0 && errno == EEXIST)
            continue;
        if (made < 0) {
            fail(errno);
            return;
        }
        // Locked before another write can take it for abandoned; one that
        // such a write removed in the moment between is made again. A disk
        // that keeps no locks is written all the same: there no write can
        // take a lock either, so none removes another's temporary.
        const bool taken = ::flock(made, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        if (!taken || !stillNamed(folder_, candidate, made)) {
            ::close(made);
            continue;
        }
        descriptor_ = made;
        temporaryName_ = candidate;
    }
    if (descriptor_ < 0) {
        fail(EEXIST);
        return;
    }
    // The lock lasts while any descriptor of the open file does: this one
    // keeps it past close() until the rename.
    lock_ = ::fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
    temporary_ = nameOfTemporary(folderOf(target_), folder_, temporaryName_);
    keepModeOf(descriptor_, target_);
}

ReplacingFile::~ReplacingFile() {
    discard();
    if (folder_ >= 0)
        ::close(folder_);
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
        if (temporaryName_.empty())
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
        if (::renameat(folder_, temporaryName_.c_str(), folder_, target_.filename().c_str()) != 0)
            fail(errno);
        else
            // The rename is done; a folder that cannot be flushed changes nothing of it.
            (void)::fsync(folder_);
    }
    if (!ok()) {
        discard();
        return false;
    }
    temporary_.clear();
    temporaryName_.clear();
    if (lock_ >= 0)
        ::close(lock_);
    lock_ = -1;
    return true;
}

void ReplacingFile::discard() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    if (!temporaryName_.empty())
        ::unlinkat(folder_, temporaryName_.c_str(), 0);
    temporary_.clear();
    temporaryName_.clear();
    if (lock_ >= 0)
        ::close(lock_);
    lock_ = -1;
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
