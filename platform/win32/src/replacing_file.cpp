#include "tzwin32/replacing_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tzwin32/file_attributes.h"
#include "tzwin32/file_kind.h"
#include "tzwin32/user_only.h"
#include "tzwin32/write_hold.h"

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

// Makes the temporary `name` in `folder`, with `mode` as it stands (the old
// file's) where `exact`, else with `mode` less the umask, as any new file.
int makeTemporary(int folder, const std::string& name, mode_t mode, bool exact) {
    const mode_t mask = exact ? ::umask(0) : 0;
    const int made = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    const int error = errno;
    if (exact)
        ::umask(mask);
    errno = error;
    return made;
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

std::string userName(uid_t user) {
    return accountName(user);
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

// A folder others than its owner can write in and that keeps them from
// removing or renaming each other's files, as /tmp.
bool sharedStickyFolder(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & (S_IWGRP | S_IWOTH));
}

// The rule Linux keeps as fs.protected_symlinks, kept here whatever that
// setting says (a writer follows links itself): in a shared sticky folder a
// link is followed only when the user or the folder's owner made it, since
// anyone else may have put it there to have the user's own file replaced.
bool linkMayBeFollowed(const struct stat& folder, const struct stat& link) {
    return !sharedStickyFolder(folder) || link.st_uid == ::geteuid() ||
           link.st_uid == folder.st_uid;
}

// Whether the account `account` could write the file `file` (links
// followed) by the permissions on its way, or make it where it is missing.
bool accountMayWrite(uid_t account, const fs::path& file) {
    if (account == 0)
        return true;
    std::vector<gid_t> groups(64);
    char buffer[4096];
    passwd entry{}, *found = nullptr;
    int count = 0;
    // An account the system does not name has no groups to judge by.
    if (::getpwuid_r(account, &entry, buffer, sizeof buffer, &found) == 0 && found) {
        count = int(groups.size());
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
            groups.resize(size_t(count));
            ::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count);
        }
    }
    groups.resize(size_t(std::max(count, 0)));
    // `bits` as the owner's: 2 to write, 1 to enter.
    const auto allowed = [&](const struct stat& status, mode_t bits) {
        if (status.st_uid == account)
            return (status.st_mode & (bits << 6)) != 0;
        if (std::find(groups.begin(), groups.end(), status.st_gid) != groups.end())
            return (status.st_mode & (bits << 3)) != 0;
        return (status.st_mode & bits) != 0;
    };
    std::error_code error;
    const fs::path real = fs::weakly_canonical(file, error);
    if (error)
        return false;
    fs::path place = real.root_path();
    for (const fs::path& part : real.parent_path().relative_path()) {
        place /= part;
        struct stat status {};
        if (::stat(place.c_str(), &status) != 0)
            break;
        if (!allowed(status, 1))
            return false;
    }
    struct stat status {};
    if (::stat(real.c_str(), &status) == 0)
        return allowed(status, 2);
    if (::stat(real.parent_path().c_str(), &status) == 0)
        return allowed(status, 2) && allowed(status, 1);
    return false;
}

// In a folder that others than the user can create entries in, and that
// keeps nobody's entries apart (not sticky), anyone there may have planted a
// link to the user's own files: a link another account made is followed only
// where that account could write, or make, the file it leads to itself, so
// that following it gives the user's write no reach its maker lacks. Why
// not, in words; "" when it may be followed.
std::string foreignLinkRefusal(const struct stat& folder, const struct stat& link,
                               const fs::path& name, const fs::path& leadsTo) {
    const fs::path place = name.has_parent_path() ? name.parent_path() : fs::path(".");
    if (link.st_uid == ::geteuid() || OtherWriters(place.string(), folder).empty())
        return {};
    if (accountMayWrite(link.st_uid, leadsTo))
        return {};
    std::error_code error;
    fs::path shown = fs::weakly_canonical(leadsTo, error);
    if (error)
        shown = leadsTo;
    return "'" + name.string() + "' is a link " + userName(link.st_uid) + " made in '" +
           name.parent_path().string() + "', a folder others can write in, and it leads to '" +
           shown.string() + "', which " + userName(link.st_uid) +
           " may not write: it is not followed";
}

struct Followed {
    std::filesystem::path file;
    std::string refusal;
};

// The file a write of `target` replaces, links followed part by part (the
// folders on the way too) under linkMayBeFollowed. The target itself where
// its own last part is no link; its refusal where a link may not be followed.
Followed followLinks(const fs::path& target) {
    if (target.filename().empty())
        return {target, {}};
    std::error_code error;
    const fs::path whole = fs::absolute(target, error);
    if (error)
        return {target, {}};
    std::deque<fs::path> rest;
    for (const fs::path& part : whole.relative_path())
        rest.push_back(part);
    fs::path done = whole.root_path();
    bool lastIsLink = false;
    for (int hops = 0; !rest.empty();) {
        const fs::path part = rest.front();
        rest.pop_front();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            done = done.parent_path();
            continue;
        }
        const fs::path next = done / part;
        struct stat link {
        }, folder{};
        if (::lstat(next.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            done = next;
            continue;
        }
        // As many links as the system follows; past them, the write's own
        // open says what is wrong.
        if (++hops > 40)
            return {target, {}};
        const bool folderKnown = ::stat(done.c_str(), &folder) == 0;
        if (folderKnown && !linkMayBeFollowed(folder, link))
            return {target, "'" + next.string() + "' is a link " + userName(link.st_uid) +
                                " made in '" + done.string() +
                                "', a folder others can write in: a link there is followed "
                                "only when " +
                                userName(::geteuid()) + " or the folder's owner made it"};
        const fs::path to = fs::read_symlink(next, error);
        if (error)
            return {target, {}};
        if (folderKnown && !sharedStickyFolder(folder)) {
            // Where the write would land through this link, the rest of the
            // path after it included.
            fs::path leadsTo = to.is_absolute() ? to : done / to;
            for (const fs::path& later : rest)
                leadsTo /= later;
            if (const std::string refusal = foreignLinkRefusal(folder, link, next, leadsTo);
                !refusal.empty())
                return {target, refusal};
        }
        lastIsLink = rest.empty();
        if (to.is_absolute())
            done = to.root_path();
        const fs::path relative = to.relative_path();
        std::vector<fs::path> parts(relative.begin(), relative.end());
        rest.insert(rest.begin(), parts.begin(), parts.end());
    }
    return {lastIsLink ? done : target, {}};
}

} // namespace

bool accountMayWriteFile(uid_t account, const fs::path& file) {
    return accountMayWrite(account, file);
}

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
    const int removed = clearAbandoned(folder, target.filename().string());
    ::close(folder);
    return removed;
}

fs::path replacedFile(const fs::path& target) {
    return followLinks(target).file;
}

std::string beingWritten(const fs::path& target) {
    const Followed followed = followLinks(target);
    const int folder = ::open(folderOf(followed.file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return {};
    std::string words = holdInUse(folder, followed.file.filename().string());
    ::close(folder);
    return words;
}

std::string linkRefusal(const fs::path& target) {
    return followLinks(target).refusal;
}

std::string writeRefusal(const fs::path& target) {
    const Followed followed = followLinks(target);
    if (!followed.refusal.empty())
        return followed.refusal;
    const fs::path file = followed.file;
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0)
        return errno == EACCES ? describeWriteFailure(EACCES, file) : std::string();
    if (!S_ISDIR(status.st_mode) && ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
        return describeWriteFailure(errno, file);
    return {};
}

namespace {

// Gives the file open as `descriptor` (or named `written`) the group of the
// old file `old` (its owner too, for root), its access list and other
// extended attributes (read through `oldFile`, a descriptor of it), then its
// mode: the group first, since a change of owner or group drops the set-ID
// bits. What could not be kept, in words; empty when all was kept. A new
// file has the group its folder gives, as any file made there, and the mode
// of a new file.
std::string keepOwnership(int descriptor, const char* written, const struct stat* old,
                          int oldFile) {
    if (!old) {
        // A temporary made here got a new file's mode when it was made; a
        // file a writer made itself is given it. Whatever the answer, the
        // file is written: a file system that holds no modes refuses every
        // change, and the file keeps its own mode.
        if (descriptor < 0)
            (void)::chmod(written, newFileMode());
        return {};
    }
    std::vector<std::string> lost;
    struct stat made {};
    const int status = descriptor >= 0 ? ::fstat(descriptor, &made) : ::stat(written, &made);
    const uid_t owner = ::geteuid() == 0 ? old->st_uid : uid_t(-1);
    bool groupKept = true;
    if (status == 0 &&
        (made.st_gid != old->st_gid || (owner != uid_t(-1) && owner != made.st_uid))) {
        const int changed = descriptor >= 0 ? ::fchown(descriptor, owner, old->st_gid)
                                            : ::chown(written, owner, old->st_gid);
        // FAT and exFAT keep no owners and refuse the change: nothing is lost there.
        if (changed != 0 && errno != ENOSYS && errno != EOPNOTSUPP) {
            groupKept = false;
            lost.push_back("its group is now '" + groupName(made.st_gid) + "', not '" +
                           groupName(old->st_gid) + "' as before, since " + userName(::geteuid()) +
                           " is no member of '" + groupName(old->st_gid) + "'");
        }
    }
    // Only root gives a file away: a colleague's file the user rewrites
    // becomes the user's, and its owner can no longer change its mode.
    if (status == 0 && owner == uid_t(-1) && old->st_uid != made.st_uid)
        lost.push_back("it now belongs to " + userName(made.st_uid) + ", not to " +
                       userName(old->st_uid) + " as before, so only " + userName(made.st_uid) +
                       " may change its mode");
    if (oldFile >= 0) {
        const int handle =
            descriptor >= 0 ? descriptor : ::open(written, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (handle >= 0)
            if (std::string attributes = keepAttributes(oldFile, handle); !attributes.empty())
                lost.push_back(attributes);
        if (handle >= 0 && handle != descriptor)
            ::close(handle);
    }
    const mode_t wanted = old->st_mode & 07777;
    (void)(descriptor >= 0 ? ::fchmod(descriptor, wanted) : ::chmod(written, wanted));
    // A file system that refuses modes (FAT, a share whose server keeps
    // them) leaves the mode the file was made with; the temporary was made
    // with the old mode, so only what that could not give is lost. Where the
    // group was not kept, its set-group-ID bit goes with it.
    const mode_t compared = groupKept ? 07777 : mode_t(07777 & ~S_ISGID);
    struct stat now {};
    if ((descriptor >= 0 ? ::fstat(descriptor, &now) : ::stat(written, &now)) == 0 &&
        (now.st_mode & compared) != (wanted & compared))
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

// putInPlace(), where `own` is true for a write that holds the target itself.
int placeFinished(const fs::path& written, const fs::path& target, bool own) {
    // The rules of any other write: a file the user could not write in
    // place, or that another write still holds, is not replaced.
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (replacing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    if (!own && !beingWritten(target).empty())
        return EBUSY;
    const int oldFile = replacing ? ::open(target.c_str(), O_PATH | O_CLOEXEC) : -1;
    tellKept(target, keepOwnership(-1, written.c_str(), replacing ? &old : nullptr, oldFile));
    if (oldFile >= 0)
        ::close(oldFile);
    if (::rename(written.c_str(), target.c_str()) != 0)
        return errno;
    // The rename is done; a folder that cannot be flushed changes nothing of it.
    syncFolder(folderOf(target));
    return 0;
}

} // namespace

int putInPlace(const fs::path& written, const fs::path& target) {
    return placeFinished(written, target, false);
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

namespace {

// Why the user may not write `target` (EACCES or EPERM), from what the file
// system shows: a folder on the way that cannot be entered, a file that is
// read-only or another user's, a shared sticky folder that keeps others'
// files, and only else the folder itself.
std::string refusedAccess(const fs::path& target) {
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
                       userName(::geteuid()) + " (it is " + userName(status.st_uid) + "'s, mode " +
                       octal(status.st_mode) + ")";
        }
    }
    struct stat file {
    }, place{};
    const bool exists = ::lstat(target.c_str(), &file) == 0;
    if (exists && !S_ISDIR(file.st_mode) &&
        ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return file.st_uid == ::geteuid() ? "the file is read-only"
                                          : "the file is " + userName(file.st_uid) +
                                                "'s and read-only for " + userName(::geteuid());
    if (exists && ::stat(folder.c_str(), &place) == 0 && sharedStickyFolder(place) &&
        file.st_uid != ::geteuid() && place.st_uid != ::geteuid())
        return "the file is " + userName(file.st_uid) + "'s, and in '" + folder.string() +
               "' only a file's owner may replace or remove it";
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
        return refusedAccess(target);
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

ReplacingFile::ReplacingFile(const fs::path& target, const ReplacingFile* succeeds) {
    const Followed followed = followLinks(target);
    target_ = followed.file;
    if (!followed.refusal.empty()) {
        error_ = EACCES;
        reason_ = followed.refusal;
        return;
    }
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
    // would pass, is still written, and a folder renamed meanwhile gets the
    // file where it now is.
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
    // A file the user could not open for writing in place (read-only, or
    // another user's) is not replaced either: the rename would need only
    // the folder's permission.
    struct stat old {};
    const bool replacing =
        ::fstatat(folder_, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    if (replacing && ::faccessat(folder_, name.c_str(), W_OK, AT_EACCESS) != 0) {
        fail(errno);
        return;
    }
    // The hold comes first: whether another write of the file goes on, in
    // any copy of the program on any machine, is the one look at its name.
    // A write that takes over from one of the same file (a rewrite) shares
    // that write's hold.
    if (succeeds && succeeds->hold_ && succeeds->hold_->held() &&
        sameFile(succeeds->target_, target_)) {
        hold_ = succeeds->hold_;
    } else {
        hold_ = std::make_shared<WriteHold>();
        std::string inUse;
        if (const int refused = hold_->take(folder_, name, &inUse); refused != 0) {
            hold_.reset();
            if (refused == EBUSY) {
                error_ = EBUSY;
                reason_ = inUse;
            } else {
                fail(refused);
            }
            return;
        }
    }
    const mode_t mode = replacing ? temporaryMode(folder_, old) : 0666;
    for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
        // Named in the hold before it is made: a write that ends at any
        // moment leaves nothing its hold does not name.
        const std::string candidate = hold_->planTemporary();
        const int made = makeTemporary(folder_, candidate, mode, replacing);
        if (made < 0 && errno == EEXIST)
            continue;
        if (made < 0) {
            fail(errno);
            hold_.reset();
            return;
        }
        // One an earlier release's clean-up took meanwhile is made again.
        if (!hold_->record(candidate)) {
            ::close(made);
            continue;
        }
        descriptor_ = made;
        temporaryName_ = candidate;
    }
    if (descriptor_ < 0) {
        fail(EEXIST);
        hold_.reset();
        return;
    }
    temporary_ = nameOfTemporary(folderOf(target_), folder_, temporaryName_);
    // The old file's attributes are read through a handle on it, the file
    // checked for writing above, not whatever its name holds later.
    int oldFile = replacing ? ::openat(folder_, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
    struct stat opened {};
    if (oldFile >= 0 && (::fstat(oldFile, &opened) != 0 || opened.st_ino != old.st_ino ||
                         opened.st_dev != old.st_dev)) {
        ::close(oldFile);
        oldFile = -1;
    }
    notice_ = keepOwnership(descriptor_, nullptr, replacing ? &old : nullptr, oldFile);
    if (oldFile >= 0)
        ::close(oldFile);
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
        if (::renameat(folder_, temporaryName_.c_str(), folder_, target_.filename().c_str()) != 0)
            failRename(errno);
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
    // The file is in place: only now may another write of it begin (unless
    // a rewrite that took over from this one still holds it). A hold that
    // could not be removed is told.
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
    if (error == ENOENT &&
        ::fstatat(folder_, temporaryName_.c_str(), &gone, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == ENOENT && ::fstat(folder_, &gone) == 0 && gone.st_nlink > 0) {
        error_ = ENOENT;
        reason_ = "its temporary '" + temporaryName_ + "' was removed while it was written";
        return;
    }
    fail(error);
}

int ReplacingFile::putFinishedInPlace(const fs::path& written) {
    if (!ok())
        return error_;
    // The temporary held the file for this write until now; the file put
    // in place is `written`, and the temporary goes.
    const int failure = placeFinished(written, target_, hold_ && hold_->held());
    discard();
    return failure;
}

void ReplacingFile::discard() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    if (!temporaryName_.empty())
        ::unlinkat(folder_, temporaryName_.c_str(), 0);
    temporary_.clear();
    temporaryName_.clear();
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
