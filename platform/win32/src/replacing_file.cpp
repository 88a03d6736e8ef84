#include "tzwin32/replacing_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "tzwin32/file_attributes.h"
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

// What a clean-up of a file's temporaries found still held: how many, and
// the name and owner of one of them.
struct LiveWrites {
    int count = 0;
    uid_t owner = 0;
    std::string entry;
    void add(const std::string& name, uid_t by) {
        if (count++ == 0)
            entry = name, owner = by;
    }
};

// Whether a process holds a lock on the file `status` describes, by the
// system's table of locks, which every account may read: another account's
// temporary may be closed to the user.
bool heldInLockTable(const struct stat& status) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:56789 0 EOF"; a waiter's line has "->".
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        if (!(fields >> number >> kind) || kind != "FLOCK" ||
            !(fields >> mode >> access >> pid >> where))
            continue;
        unsigned long major = 0, minor = 0, inode = 0;
        if (std::sscanf(where.c_str(), "%lx:%lx:%lu", &major, &minor, &inode) == 3 &&
            major == ::major(status.st_dev) && minor == ::minor(status.st_dev) &&
            inode == status.st_ino)
            return true;
    }
    return false;
}

// Removes the abandoned temporaries of `name` in `folder`, all through the
// folder's descriptor: a name swapped for a link or another folder meanwhile
// is never followed. `skipped` (a temporary this process hands on) is left
// and this write's own are left alone and not counted. The number removed; *live, when given,
// counts those a live writer still holds.
int removeAbandonedIn(int folder, const std::string& name, LiveWrites* live = nullptr,
                      const std::vector<std::string>& skipped = {}) {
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
        if (entryName.starts_with(start) && isTemporarySuffix(entryName.substr(start.size())) &&
            std::find(skipped.begin(), skipped.end(), entryName) == skipped.end())
            found.emplace_back(entryName);
    }
    ::closedir(listing);
    int removed = 0;
    for (const std::string& entryName : found) {
        const int held =
            ::openat(folder, entryName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (held < 0) {
            struct stat closed {};
            if (live && (errno == EACCES || errno == EPERM) &&
                ::fstatat(folder, entryName.c_str(), &closed, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISLNK(closed.st_mode) && heldInLockTable(closed))
                live->add(entryName, closed.st_uid);
            continue;
        }
        struct stat status {};
        const bool kind =
            ::fstat(held, &status) == 0 && (S_ISDIR(status.st_mode) || S_ISREG(status.st_mode));
        // A live writer holds its temporary's lock until the temporary is gone.
        const bool locked = kind && ::flock(held, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (locked && live)
            live->add(entryName, status.st_uid);
        if (kind && !locked && stillNamed(folder, entryName, held)) {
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

std::string userName(uid_t user) {
    char buffer[4096];
    passwd entry{}, *found = nullptr;
    if (::getpwuid_r(user, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->pw_name;
    return "user " + std::to_string(user);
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

// The words for a write that another one of the same file still holds; the
// kernel's writer says the same.
std::string inUseWords(const LiveWrites& live) {
    const std::string by = live.owner == ::geteuid()
                               ? "this or another copy of the program"
                               : userName(live.owner) + "'s copy of the program";
    return by + " is writing it now ('" + live.entry +
           "' beside it is in use); try again when that write has ended";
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
        if (::stat(done.c_str(), &folder) == 0 && !linkMayBeFollowed(folder, link))
            return {target, "'" + next.string() + "' is a link " + userName(link.st_uid) +
                                " made in '" + done.string() +
                                "', a folder others can write in: a link there is followed "
                                "only when " +
                                userName(::geteuid()) + " or the folder's owner made it"};
        const fs::path to = fs::read_symlink(next, error);
        if (error)
            return {target, {}};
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
    return followLinks(target).file;
}

namespace {

// beingWritten(), where the temporary named `own` is this process's own.
std::string beingWrittenBesides(const fs::path& target, const std::string& own) {
    const Followed followed = followLinks(target);
    const int folder = ::open(folderOf(followed.file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return {};
    LiveWrites live;
    removeAbandonedIn(folder, followed.file.filename().string(), &live,
                      own.empty() ? std::vector<std::string>{} : std::vector<std::string>{own});
    ::close(folder);
    return live.count > 0 ? inUseWords(live) : std::string();
}

} // namespace

std::string beingWritten(const fs::path& target) {
    return beingWrittenBesides(target, {});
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

// putInPlace(), where the temporary named `own` is the caller's own.
int placeFinished(const fs::path& written, const fs::path& target, const std::string& own) {
    // The rules of any other write: a file the user could not write in
    // place, or that another write still holds, is not replaced.
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (replacing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    if (!beingWrittenBesides(target, own).empty())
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
    return placeFinished(written, target, {});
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
    const std::string start = temporaryStem(name) + std::string(temporaryMark);
    const mode_t mode = replacing ? temporaryMode(folder_, old) : 0666;
    for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
        const std::string candidate = start + randomSuffix();
        const int made = makeTemporary(folder_, candidate, mode, replacing);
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
    // Another write of the file, by this program or any other copy of it
    // (another user's, another home's), holds its temporary's lock while it
    // goes on: the file is then in use, and the later write gives way. Made
    // and locked first, so that two writes that start at once see each other.
    LiveWrites live;
    const std::string handedOn =
        succeeds && succeeds->folder_ >= 0 && sameFile(succeeds->target_, target_)
            ? succeeds->temporaryName_
            : std::string();
    removeAbandonedIn(folder_, name, &live, {temporaryName_, handedOn});
    if (live.count > 0) {
        discard();
        error_ = EBUSY;
        reason_ = inUseWords(live);
        return;
    }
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
    tellKept(target_, notice_);
    return true;
}

int ReplacingFile::putFinishedInPlace(const fs::path& written) {
    if (!ok())
        return error_;
    // The temporary held the file for this write until now; the file put
    // in place is `written`, and the temporary goes.
    const int failure = placeFinished(written, target_, temporaryName_);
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
