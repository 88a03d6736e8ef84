#include "tzwin32/replacing_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "tzwin32/file_attributes.h"
#include "tzwin32/file_kind.h"
#include "tzwin32/held_folder.h"
#include "tzwin32/write_hold.h"
#include "hold_places.h"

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

// The mode a temporary that replaces the file `old` in `folder` is made
// with: the old file's own from the start, so that a file system that
// refuses a later change of mode (a share whose server keeps the modes)
// still gets it. The group's bits wait for the group: a temporary made in
// another group than the old file's would let that group's members open
// it. The user keeps reading and writing it while it is written.
mode_t temporaryMode(int folder, const struct stat& old) {
    struct stat place {};
    const gid_t given =
        ::fstat(folder, &place) == 0 && (place.st_mode & S_ISGID) ? place.st_gid : ::getegid();
    const mode_t bits = (old.st_mode & 0777) | 0600;
    return given == old.st_gid ? bits : mode_t(bits & ~S_IRWXG);
}

// Makes the file `name` in `folder`, with `mode` as it stands (the old
// file's) where `exact`, else with `mode` less the umask, as any new file.
int makeFile(int folder, const std::string& name, mode_t mode, bool exact) {
    const mode_t mask = exact ? ::umask(0) : 0;
    const int made =
        ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    const int error = errno;
    if (exact)
        ::umask(mask);
    errno = error;
    return made;
}

// Whether only the user (and root) can make, rename or remove entries in the
// folder held as `folder`: one of the user's own that gives nobody else
// write, by mode or access list, or a sticky one of the user's or root's,
// where nobody else may move the user's entries. Where that cannot be told,
// it is not so.
bool onlyTheUserChanges(int folder) {
    struct stat status {};
    if (::fstat(folder, &status) != 0)
        return false;
    const uid_t user = ::geteuid();
    if (status.st_mode & S_ISVTX)
        return status.st_uid == user || status.st_uid == 0;
    if (status.st_uid != user || (status.st_mode & (S_IWGRP | S_IWOTH)))
        return false;
    if (::fgetxattr(folder, "system.posix_acl_access", nullptr, 0) >= 0)
        return false;
    return errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP;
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

std::string groupName(gid_t group) {
    char buffer[8192];
    struct group entry {
    }, *found = nullptr;
    if (::getgrgid_r(group, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->gr_name;
    return "group " + std::to_string(group);
}

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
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

int makeTemporaryFolder(int folder, WriteHold& hold, std::string& name) {
    int error = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Listed in this copy's record, with the token it will hold, before
        // it is made: a write that ends at any moment leaves nothing the
        // record does not name.
        const std::string token = hold_places::newToken();
        const std::string candidate = hold.planTemporary(token);
        if (candidate.empty())
            return -EBADF;
        if (::mkdirat(folder, candidate.c_str(), 0700) != 0) {
            error = errno;
            hold.unplan(candidate);
            if (error == EEXIST)
                continue;
            return -error;
        }
        // Held from its making on, and known as this write's by the token
        // it puts in it, alone there: a folder put at its name meanwhile by
        // someone who may rename entries here holds other things, or none
        // of this write's, and is passed over as it is.
        const int held =
            ::openat(folder, candidate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        error = held < 0 ? errno : EEXIST;
        int marked = -1;
        if (held >= 0) {
            marked = ::openat(held, hold_places::folderTokenName,
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (marked < 0)
                error = errno;
        }
        if (marked >= 0) {
            const bool written =
                ::write(marked, token.data(), token.size()) == ssize_t(token.size());
            error = written ? EEXIST : (errno != 0 ? errno : EIO);
            ::close(marked);
            if (written && hold_places::folderEntries(held) == 1) {
                // The hold locks it as earlier releases look for; one their
                // clean-up took meanwhile is made again.
                if (hold.record(candidate, held)) {
                    name = candidate;
                    return held;
                }
                removeHeldTemporary(folder, candidate, held);
            } else {
                ::unlinkat(held, hold_places::folderTokenName, 0);
            }
        }
        if (held >= 0)
            ::close(held);
        hold.unplan(candidate);
        // The disk's own refusal ends the tries; anything else put at the
        // name meanwhile is passed over, for another name.
        if (error == ENOSPC || error == EDQUOT || error == EIO || error == EROFS)
            return -error;
    }
    return -error;
}

int removeAbandonedTemporaries(const fs::path& target) {
    const HeldFolder place(target, false);
    return place.folder() >= 0 ? clearAbandoned(place.folder(), place.name()) : 0;
}

fs::path replacedFile(const fs::path& target) {
    return HeldFolder(target).file();
}

std::string beingWritten(const fs::path& target) {
    const HeldFolder place(target);
    return place.folder() >= 0 ? holdInUse(place.folder(), place.name()) : std::string();
}

std::string linkRefusal(const fs::path& target) {
    return HeldFolder(target).refusal();
}

std::string writeRefusal(const HeldFolder& place) {
    if (!place.refusal().empty())
        return place.refusal();
    if (place.folder() < 0)
        return place.error() == EACCES ? describeWriteFailure(EACCES, place.file()) : std::string();
    struct stat status {};
    if (::fstatat(place.folder(), place.name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == EACCES ? describeWriteFailure(EACCES, place.file()) : std::string();
    if (S_ISDIR(status.st_mode))
        return {};
    if (const int refused = mayWriteInPlace(place.folder(), place.name()); refused != 0)
        return describeWriteFailure(refused, place.file());
    return {};
}

std::string writeRefusal(const fs::path& target) {
    return writeRefusal(HeldFolder(target));
}

namespace {

// Gives the file open as `descriptor` the group of the old file `old` (its
// owner too, for root), its access list and other extended attributes (read
// through `oldFile`, a descriptor of it), then its mode: the group first,
// since a change of owner or group drops the set-ID bits. Every change is
// made on the open file, never through a name that may lead elsewhere by
// then. What could not be kept, in words; empty when all was kept. A new
// file (`old` null) has the group its folder gives, as any file made there;
// `newMode`, when given, is its mode.
std::string keepOwnership(int descriptor, const struct stat* old, int oldFile,
                          std::optional<mode_t> newMode = std::nullopt) {
    if (!old) {
        // Whatever the answer, the file is written: a file system that holds
        // no modes refuses every change, and the file keeps its own mode.
        if (newMode)
            (void)::fchmod(descriptor, *newMode);
        return {};
    }
    std::vector<std::string> lost;
    struct stat made {};
    const int status = ::fstat(descriptor, &made);
    const uid_t owner = ::geteuid() == 0 ? old->st_uid : uid_t(-1);
    bool groupKept = true;
    if (status == 0 &&
        (made.st_gid != old->st_gid || (owner != uid_t(-1) && owner != made.st_uid))) {
        // FAT and exFAT keep no owners and refuse the change: nothing is lost there.
        if (::fchown(descriptor, owner, old->st_gid) != 0 && errno != ENOSYS &&
            errno != EOPNOTSUPP) {
            groupKept = false;
            lost.push_back("its group is now '" + groupName(made.st_gid) + "', not '" +
                           groupName(old->st_gid) + "' as before, since " +
                           accountName(::geteuid()) + " is no member of '" +
                           groupName(old->st_gid) + "'");
        }
    }
    // Only root gives a file away: a colleague's file the user rewrites
    // becomes the user's, and its owner can no longer change its mode.
    if (status == 0 && owner == uid_t(-1) && old->st_uid != made.st_uid)
        lost.push_back("it now belongs to " + accountName(made.st_uid) + ", not to " +
                       accountName(old->st_uid) + " as before, so only " +
                       accountName(made.st_uid) + " may change its mode");
    if (oldFile >= 0)
        if (std::string attributes = keepAttributes(oldFile, descriptor); !attributes.empty())
            lost.push_back(attributes);
    const mode_t wanted = old->st_mode & 07777;
    (void)::fchmod(descriptor, wanted);
    // A file system that refuses modes (FAT, a share whose server keeps
    // them) leaves the mode the file was made with; the temporary was made
    // with the old mode, so only what that could not give is lost. Where the
    // group was not kept, its set-group-ID bit goes with it.
    const mode_t compared = groupKept ? 07777 : mode_t(07777 & ~S_ISGID);
    struct stat now {};
    if (::fstat(descriptor, &now) == 0 && (now.st_mode & compared) != (wanted & compared))
        lost.push_back("its mode is now " + octal(now.st_mode) + ", not " + octal(wanted) +
                       " as before: the file system refused the change");
    std::string words;
    for (const std::string& part : lost)
        words += (words.empty() ? "" : "; ") + part;
    return words;
}

void tellKept(const fs::path& target, const std::string& notice) {
    if (!notice.empty())
        std::fprintf(stderr, "%s was written, but %s.\n", target.c_str(), notice.c_str());
}

// Flushes the folder held as `folder`; one held only to be reached (O_PATH)
// is opened for it where the user may.
void syncHeldFolder(int folder) {
    if (::fsync(folder) == 0 || errno != EBADF)
        return;
    const int readable = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable >= 0) {
        (void)::fsync(readable);
        ::close(readable);
    }
}

bool sameEntry(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

// The old file at `name` in the folder held as `folder`, through a handle
// on it, with what it is: the file checked is the file whose attributes
// are kept. -1 where there is none (or no regular file).
int openOld(int folder, const std::string& name, struct stat& old) {
    if (::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode))
        return -1;
    const int handle = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {};
    if (handle >= 0 && (::fstat(handle, &opened) != 0 || !sameEntry(opened, old))) {
        ::close(handle);
        return -1;
    }
    return handle;
}

// putInPlace() into the folder `place` holds, where `own` is true for a
// write that holds the target itself.
int placeFinished(const fs::path& written, const HeldFolder& place, bool own) {
    if (!place.refusal().empty())
        return EACCES;
    if (place.folder() < 0)
        return place.error();
    // The finished file through its own folder, a link at its name not followed.
    const HeldFolder from(written, false);
    if (!from.ok())
        return from.refusal().empty() ? from.error() : EACCES;
    const int made = ::openat(from.folder(), from.name().c_str(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (made < 0)
        return errno;
    struct stat finished {};
    if (::fstat(made, &finished) != 0 || !S_ISREG(finished.st_mode)) {
        ::close(made);
        return EINVAL;
    }
    // The rules of any other write: a file the user could not write in
    // place, or that another write still holds, is not replaced.
    struct stat old {};
    const int oldFile = openOld(place.folder(), place.name(), old);
    int failure = 0;
    if (oldFile >= 0 && mayWriteInPlace(place.folder(), place.name()) != 0)
        failure = errno;
    else if (!own && !holdInUse(place.folder(), place.name()).empty())
        failure = EBUSY;
    if (failure == 0)
        tellKept(place.file(),
                 keepOwnership(made, oldFile >= 0 ? &old : nullptr, oldFile, newFileMode()));
    if (oldFile >= 0)
        ::close(oldFile);
    ::close(made);
    if (failure != 0)
        return failure;
    // The entry renamed is the file given the old one's group and mode.
    struct stat now {};
    if (::fstatat(from.folder(), from.name().c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameEntry(now, finished))
        return ESTALE;
    if (::renameat(from.folder(), from.name().c_str(), place.folder(), place.name().c_str()) != 0)
        return errno;
    // The rename is done; a folder that cannot be flushed changes nothing of it.
    syncHeldFolder(place.folder());
    return 0;
}

} // namespace

int putInPlace(const fs::path& written, const fs::path& target) {
    return placeFinished(written, HeldFolder(target), false);
}

bool sameFile(const fs::path& a, const fs::path& b) {
    if (a == b)
        return true;
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

namespace {

// The files a writer put beside `name` in the folder open as `folder`: all
// regular files but `name` itself, the folder's token and the holds and
// temporaries of writes made in it.
std::vector<std::string> companionsOf(int folder, const std::string& name) {
    std::vector<std::string> companions;
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return companions;
    }
    const auto writesOwn = [](const std::string& entry) {
        if (!entry.starts_with('.'))
            return false;
        const size_t hold = entry.rfind(".hold");
        if (hold != std::string::npos && hold > 0 &&
            (hold + 5 == entry.size() ||
             (hold + 7 == entry.size() && entry[hold + 5] == '-' &&
              std::isdigit(static_cast<unsigned char>(entry[hold + 6])))))
            return true;
        for (const char* kind : {".holding-", ".writing-"})
            if (const size_t at = entry.rfind(kind);
                at != std::string::npos && at > 0 && entry.size() == at + std::strlen(kind) + 6)
                return true;
        return false;
    };
    while (const dirent* entry = ::readdir(listing)) {
        const std::string each = entry->d_name;
        struct stat status {};
        if (each == "." || each == ".." || each == name || each == hold_places::folderTokenName ||
            writesOwn(each) || ::fstatat(folder, each.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        companions.push_back(each);
    }
    ::closedir(listing);
    std::sort(companions.begin(), companions.end());
    return companions;
}

} // namespace

bool syncFolder(const fs::path& folder) {
    const fs::path place = folder.empty() ? fs::path(".") : folder;
    const int descriptor = ::open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0 || errno == EINVAL || errno == EROFS;
    ::close(descriptor);
    return synced;
}

namespace {

// Why the user may not write `target` (EACCES or EPERM), from what the file
// system shows: a folder on the way that cannot be entered, a file that is
// read-only or another user's, a shared sticky folder that keeps others'
// files, a file system that refused the step itself in a folder the user
// may write (`refusal` the errno value it gave), and only else the folder.
std::string refusedAccess(const fs::path& target, int refusal) {
    const fs::path folder = folderOf(target);
    std::error_code error;
    const fs::path whole = fs::absolute(folder, error);
    if (!error) {
        fs::path place = whole.root_path();
        for (const fs::path& part : whole.relative_path()) {
            place /= part;
            struct stat status {};
            if (::stat(place.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
                ::faccessat(AT_FDCWD, place.c_str(), X_OK, AT_EACCESS) != 0)
                return "the folder '" + place.string() + "' cannot be opened by " +
                       accountName(::geteuid()) + " (it is " + accountName(status.st_uid) +
                       "'s, mode " + octal(status.st_mode) + ")";
        }
    }
    struct stat file {
    }, place{};
    const bool exists = ::lstat(target.c_str(), &file) == 0;
    if (exists && !S_ISDIR(file.st_mode) &&
        ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return file.st_uid == ::geteuid() ? "the file is read-only"
                                          : "the file is " + accountName(file.st_uid) +
                                                "'s and read-only for " + accountName(::geteuid());
    if (exists && ::stat(folder.c_str(), &place) == 0 && sharedStickyFolder(place) &&
        file.st_uid != ::geteuid() && place.st_uid != ::geteuid())
        return "the file is " + accountName(file.st_uid) + "'s, and in '" + folder.string() +
               "' only a file's owner may replace or remove it";
    // A folder the user may write, and a file she may: the file system
    // itself refused this step (a share that refuses a rename over a file,
    // a FAT driver that grows no file by truncation).
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
        return "the file system of '" + folder.string() + "' refused the change (" +
               errorText(refusal) + ")";
    return "the folder '" + folder.string() + "' cannot be written";
}

} // namespace

std::string describeWriteFailure(int error, const fs::path& target) {
    const std::string folder = folderOf(target).string();
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case EFBIG: {
        // A limit set on the program (ulimit -f) is no limit of the disk's.
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            return "the file would be larger than the program may write (ulimit -f: " +
                   std::to_string(limit.rlim_cur) + " bytes)";
        return "the file is larger than the disk of '" + folder + "' allows";
    }
    case EMFILE:
    case ENFILE:
        return "too many files are open. Close files or windows you no longer need and try "
               "again";
    case ENOENT:
    case ENOTDIR:
        return "the folder '" + folder + "' does not exist";
    case EACCES:
    case EPERM:
        return refusedAccess(target, error);
    case EBUSY:
        if (std::string inUse = beingWritten(target); !inUse.empty())
            return inUse;
        break;
    case EROFS:
        return "the disk of '" + folder + "' is read-only";
    case EISDIR:
        return "'" + target.string() + "' is a folder";
    case ENAMETOOLONG:
        return "the name is too long";
    case EIO:
        return "the disk reported an error";
    case ESTALE:
        return "what was written was replaced by another file before it could be put in place";
    default:
        break;
    }
    return errorText(error);
}

std::string errorText(int error) {
    std::string text = std::strerror(error);
    if (!text.empty())
        text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

ReplacingFile::ReplacingFile(const fs::path& target, const ReplacingFile* succeeds)
    : ReplacingFile(HeldFolder(target), succeeds) {}

ReplacingFile::ReplacingFile(HeldFolder place, const ReplacingFile* succeeds)
    : ReplacingFile(std::move(place), succeeds, false) {}

ReplacingFile::ReplacingFile(const fs::path& target, InAFolderOfItsOwn)
    : ReplacingFile(HeldFolder(target), nullptr, true) {}

ReplacingFile::ReplacingFile(HeldFolder place, const ReplacingFile* succeeds, bool ownFolder)
    : place_(std::move(place)), ownFolder_(ownFolder) {
    target_ = place_.file();
    if (!place_.refusal().empty()) {
        error_ = EACCES;
        reason_ = place_.refusal();
        return;
    }
    if (place_.folder() < 0) {
        fail(place_.error());
        return;
    }
    const int folder = place_.folder();
    const std::string& name = place_.name();
    if (name.empty()) {
        fail(EISDIR);
        return;
    }
    // A name the file system does not take is refused before anything is
    // made (the temporary's own name is kept short enough).
    const long nameMax = ::fpathconf(folder, _PC_NAME_MAX);
    if (name.size() > size_t(nameMax > 0 ? nameMax : 255)) {
        fail(ENAMETOOLONG);
        return;
    }
    struct stat old {};
    if (::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        // A pipe or device in the file's place is no file of the user's to replace.
        if (const std::string kind = specialFileKind(pathThrough(folder, name)); !kind.empty()) {
            error_ = EEXIST;
            reason_ = "it is not a regular file but " + kind;
            return;
        }
        if (S_ISDIR(old.st_mode)) {
            fail(EISDIR);
            return;
        }
    }
    // The old file's attributes are read through a handle on it, the very
    // file checked here, not whatever its name holds later.
    const struct OldFile {
        int descriptor;
        ~OldFile() {
            if (descriptor >= 0)
                ::close(descriptor);
        }
    } oldFile{openOld(folder, name, old)};
    const bool replacing = oldFile.descriptor >= 0;
    // A file the user could not open for writing in place (read-only, or
    // another user's) is not replaced either: the rename would need only
    // the folder's permission.
    if (replacing && mayWriteInPlace(folder, name) != 0) {
        fail(errno);
        return;
    }
    // The hold comes first: whether another write of the file goes on, in
    // any copy of the program on any machine, is the one look at its name.
    // A write that takes over from one of the same file (a rewrite) shares
    // that write's hold.
    std::string takenOver;
    if (succeeds && succeeds->hold_ && succeeds->hold_->held() &&
        sameFile(succeeds->target_, target_)) {
        hold_ = succeeds->hold_;
    } else {
        hold_ = std::make_shared<WriteHold>();
        std::string inUse;
        if (const int refused = hold_->take(folder, name, &inUse); refused != 0) {
            hold_.reset();
            if (refused == EBUSY) {
                error_ = EBUSY;
                reason_ = inUse;
            } else {
                fail(refused);
            }
            return;
        }
        takenOver = hold_->notice();
    }
    // Where another account may rename entries of the folder, the file is
    // written under its own name in a hidden folder of the user's own beside
    // its place: nobody else can rename or replace what is in there, so the
    // rename that puts it in place moves the very file written. In a folder
    // only the user can change, a hidden name beside the file serves as well.
    // Either is named in the hold before it is made: a write that ends at
    // any moment leaves nothing its hold does not name.
    int made = -1;
    if (!ownFolder && onlyTheUserChanges(folder)) {
        for (int attempt = 0; attempt < 100 && made < 0; ++attempt) {
            const std::string candidate = hold_->planTemporary();
            made = makeFile(folder, candidate, replacing ? temporaryMode(folder, old) : 0666,
                            replacing);
            if (made < 0) {
                const int error = errno;
                hold_->unplan(candidate);
                errno = error;
                if (error != EEXIST)
                    break;
                continue;
            }
            // The hold locks it as earlier releases look for; one their
            // clean-up took meanwhile is made again.
            if (!hold_->record(candidate, made)) {
                removeHeldTemporary(folder, candidate, made);
                hold_->unplan(candidate);
                ::close(made);
                made = -1;
                errno = EEXIST;
                continue;
            }
            temporaryName_ = candidate;
        }
    } else {
        const int hidden = makeTemporaryFolder(folder, *hold_, temporaryName_);
        if (hidden < 0) {
            fail(-hidden);
            hold_.reset();
            return;
        }
        temporaryFolder_ = hidden;
        if (!ownFolder)
            made = makeFile(hidden, name, replacing ? temporaryMode(hidden, old) : 0666, replacing);
    }
    // Writers that open it by name reach it through the handle on the folder
    // it is in, whatever the names on its way lead to meanwhile.
    const auto nameTemporary = [&] {
        temporary_ = pathThrough(madeIn(), madeAs());
        if (temporary_.empty())
            temporary_ = temporaryFolder_ >= 0 ? folderOf(target_) / temporaryName_ / name
                                               : folderOf(target_) / temporaryName_;
    };
    if (ownFolder) {
        // The old file's group and mode are given to the finished file as it
        // is put in place.
        nameTemporary();
        if (!takenOver.empty())
            notice_ = takenOver;
        return;
    }
    descriptor_ = made;
    struct stat written {};
    if (descriptor_ < 0 || ::fstat(descriptor_, &written) != 0) {
        fail(descriptor_ < 0 && errno == EEXIST ? EEXIST : errno);
        discard();
        return;
    }
    writtenDevice_ = written.st_dev;
    writtenInode_ = written.st_ino;
    nameTemporary();
    notice_ = keepOwnership(descriptor_, replacing ? &old : nullptr, oldFile.descriptor);
    if (!takenOver.empty())
        notice_ += (notice_.empty() ? "" : "; ") + takenOver;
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
    keepHeld();
    return ok();
}

void ReplacingFile::keepHeld() {
    if (hold_)
        hold_->refresh();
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
    // A write whose hold another copy took over (or removed) is no longer
    // the file's: it is not put in place, and says why.
    if (const std::string lost = ok() && hold_ ? hold_->lost() : std::string(); !lost.empty()) {
        error_ = EBUSY;
        reason_ = lost;
    }
    if (close()) {
        // The mode was given at the start, while the descriptor was open.
        // What is renamed is the file written: nobody else can put another
        // in the hidden folder, but this is checked, not assumed.
        struct stat now {};
        const std::string from = madeAs();
        if (::fstatat(madeIn(), from.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
            failRename(errno);
        else if (now.st_ino != writtenInode_ || now.st_dev != writtenDevice_)
            fail(ESTALE);
        else if (::renameat(madeIn(), from.c_str(), place_.folder(), place_.name().c_str()) != 0)
            failRename(errno);
        else
            // The rename is done; a folder that cannot be flushed changes nothing of it.
            syncHeldFolder(place_.folder());
    }
    if (!ok()) {
        discard();
        return false;
    }
    // Only the hidden folder is left, empty; then the hold goes: only now
    // may another write of the file begin (unless a rewrite that took over
    // from this one still holds it). A hold that could not be removed is
    // told.
    if (const std::string left = removeTemporaryFolder(); !left.empty())
        notice_ += (notice_.empty() ? "" : "; ") + left;
    if (hold_ && hold_.use_count() == 1)
        if (const std::string left = hold_->release(); !left.empty())
            notice_ += (notice_.empty() ? "" : "; ") + left;
    hold_.reset();
    tellKept(target_, notice_);
    return true;
}

void ReplacingFile::failRename(int error) {
    struct stat gone {};
    // The temporary went while it was written (another copy took the write
    // over, or someone removed it): not a missing folder.
    const std::string written = madeAs();
    if (error == ENOENT && ::fstatat(madeIn(), written.c_str(), &gone, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == ENOENT && ::fstat(place_.folder(), &gone) == 0 && gone.st_nlink > 0) {
        error_ = ENOENT;
        reason_ = "its temporary '" +
                  (temporaryFolder_ >= 0 ? temporaryName_ + "/" + written : written) +
                  "' was removed while it was written";
        return;
    }
    fail(error);
}

int ReplacingFile::putFinishedInPlace(const fs::path& written) {
    if (!ok())
        return error_;
    // The temporary held the file for this write until now; the file put
    // in place is `written`, and the temporary goes. What the writer put
    // beside it in the folder of its own (a format's companion, named from
    // the file's name) goes first, as the writer itself places it.
    int failure = 0;
    if (ownFolder_ && temporaryFolder_ >= 0)
        for (const std::string& companion : companionsOf(temporaryFolder_, place_.name())) {
            failure = placeFinished(pathThrough(temporaryFolder_, companion),
                                    HeldFolder(pathThrough(place_.folder(), companion), false),
                                    false);
            if (failure != 0)
                break;
            placedBeside_.push_back(companion);
        }
    if (failure == 0)
        failure = placeFinished(written, place_, hold_ && hold_->held());
    discard();
    return failure;
}

int ReplacingFile::madeIn() const {
    return temporaryFolder_ >= 0 ? temporaryFolder_ : place_.folder();
}

std::string ReplacingFile::madeAs() const {
    return temporaryFolder_ >= 0 ? place_.name() : temporaryName_;
}

std::string ReplacingFile::removeTemporaryFolder() {
    std::string words;
    if (temporaryFolder_ >= 0) {
        if (const int error = removeHeldTemporary(place_.folder(), temporaryName_, temporaryFolder_);
            error != 0)
            words = "its hidden folder '" + temporaryName_ + "' beside it could not be removed (" +
                    errorText(error) + "); the next start of the program removes it";
        ::close(temporaryFolder_);
    }
    temporaryFolder_ = -1;
    temporary_.clear();
    temporaryName_.clear();
    return words;
}

void ReplacingFile::discard() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    // The file written goes where it is still the one written; then the
    // hidden folder, where its name still names it.
    struct stat now {};
    const std::string written = madeAs();
    if (!written.empty() && writtenInode_ != 0 &&
        ::fstatat(madeIn(), written.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_ino == writtenInode_ && now.st_dev == writtenDevice_)
        ::unlinkat(madeIn(), written.c_str(), 0);
    writtenInode_ = 0;
    removeTemporaryFolder();
    hold_.reset();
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
