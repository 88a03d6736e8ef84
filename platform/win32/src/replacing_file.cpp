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
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "tzwin32/entries.h"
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

using hold_places::onlyTheUserChanges;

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

namespace {

// The moves of entries in one folder, watched (inotify) from before a
// hidden folder is made there until it is held: where another account that
// may rename entries there put the folder made, and which entry he put at
// its name instead. Watched only where the system lets it be; a folder on a
// share changed from another machine shows no moves, and nothing is found.
class MoveWatch {
  public:
    explicit MoveWatch(int folder) {
        watch_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        const std::string place = "/proc/self/fd/" + std::to_string(folder);
        if (watch_ >= 0 &&
            ::inotify_add_watch(watch_, place.c_str(), IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR) < 0) {
            ::close(watch_);
            watch_ = -1;
        }
    }
    ~MoveWatch() {
        if (watch_ >= 0)
            ::close(watch_);
    }
    MoveWatch(const MoveWatch&) = delete;
    MoveWatch& operator=(const MoveWatch&) = delete;

    // The name the entry that was at `name` has now, following every move
    // seen so far; "" where it left the folder or no move of it was seen.
    std::string follow(std::string name) {
        read();
        bool moved = false;
        for (size_t each = 0; each < moves_.size(); ++each) {
            if (moves_[each].first != name)
                continue;
            name = moves_[each].second;
            moved = true;
            // An exchange of two entries shows as two moves, the second the
            // first's reverse: that one is the other entry's.
            if (each + 1 < moves_.size() && moves_[each + 1].first == moves_[each].second &&
                moves_[each + 1].second == moves_[each].first)
                ++each;
        }
        return moved ? name : std::string();
    }
    // Forgets the moves seen so far: those the caller made itself among them.
    void forget() {
        read();
        moves_.clear();
    }

  private:
    void read() {
        if (watch_ < 0)
            return;
        alignas(struct inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t got = ::read(watch_, buffer, sizeof buffer);
            if (got <= 0)
                return;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
                at += ssize_t(sizeof *event) + ssize_t(event->len);
                const std::string name = event->len ? event->name : "";
                if (event->mask & IN_MOVED_FROM) {
                    from_.emplace_back(event->cookie, name);
                } else if (event->mask & IN_MOVED_TO) {
                    const auto source =
                        std::find_if(from_.begin(), from_.end(),
                                     [&](const auto& each) { return each.first == event->cookie; });
                    if (source != from_.end()) {
                        moves_.emplace_back(source->second, name);
                        from_.erase(source);
                    }
                } else if (event->mask & IN_Q_OVERFLOW) {
                    // Moves were lost: none seen is to be trusted.
                    moves_.clear();
                    from_.clear();
                }
            }
            // A move out of the folder leaves its name nowhere here.
            for (const auto& gone : from_)
                moves_.emplace_back(gone.second, std::string());
            from_.clear();
        }
    }
    int watch_ = -1;
    std::vector<std::pair<uint32_t, std::string>> from_;
    std::vector<std::pair<std::string, std::string>> moves_;
};

// Whether the folder open as `held` is one this user just made there: a
// folder, empty, and the user's own, as far as the file system of `folder`
// shows owners at all (`look` tells; where it shows every entry as someone
// else's, a share that squashes owners, no owner tells whose it is).
bool madeByUser(int held, hold_places::Look& look) {
    struct stat status {};
    if (::fstat(held, &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    // Made in a hidden folder whose default access list limits files to a
    // replaced file's mode, the folder came without the right to enter it:
    // the user's own is given it back before it is looked into.
    if ((status.st_uid == ::geteuid() || !look.ownersKept()) && (status.st_mode & 0700) != 0700)
        (void)::fchmod(held, (status.st_mode & 07777) | 0700);
    if (hold_places::folderEntries(held) != 0)
        return false;
    return status.st_uid == ::geteuid() || !look.ownersKept();
}

// Opens the folder just made at `name` in `folder` and takes it where it is
// the user's own and empty. Another account that may rename entries there
// may have moved it and put his own at its name meanwhile: where the watch
// saw where the user's went, it goes from there (empty), his goes back to
// that name, where he had it, and the folder is made again at its name, a
// few times at most. The folder's descriptor, or -1 with errno set; nothing
// the user made is left where the watch saw it go.
int takeMadeFolder(int folder, const std::string& name, MoveWatch& watch,
                   hold_places::Look& look) {
    for (int round = 0; round < 4; ++round) {
        const int held = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        if (held >= 0 && madeByUser(held, look))
            return held;
        if (held >= 0)
            ::close(held);
        const std::string at = watch.follow(name);
        if (at.empty() || at == name) {
            errno = held >= 0 ? EEXIST : error;
            return -1;
        }
        const int moved = ::openat(folder, at.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const bool own = moved >= 0 && madeByUser(moved, look) && hold_places::stillNamed(folder, at, moved);
        if (moved >= 0)
            ::close(moved);
        if (!own || removeEmptyFolderAt(folder, at) != 0) {
            errno = EEXIST;
            return -1;
        }
        // His, a folder at the user's name, back where he had it; then the
        // user's own made again there.
        if (held >= 0)
            (void)renameAt(folder, name, folder, at, false);
        watch.forget();
        if (round == 3 || makeFolderAt(folder, name, 0700) != 0)
            break;
    }
    errno = EEXIST;
    return -1;
}

// Makes the folder held as `held` the user's alone: 0700 (its set-group-ID
// bit kept, which gives new files the folder's group), no access list that
// lets others in, and, where it is given, a default access list that gives
// every file made in it no more than `mode`, which a file there is made
// with so from the start (a writer that names its own file makes it with
// the process's umask). A file system that keeps no modes or lists keeps
// what it has.
void keepToTheUser(int held, std::optional<mode_t> mode) {
    struct stat status {};
    if (::fstat(held, &status) != 0)
        return;
    (void)::fremovexattr(held, "system.posix_acl_access");
    (void)::fremovexattr(held, "system.posix_acl_default");
    // Only where it is needed: a change of mode by one who is no member of
    // the folder's group takes the set-group-ID bit away.
    if ((status.st_mode & 0777) != 0700)
        (void)::fchmod(held, 0700 | (status.st_mode & S_ISGID));
    if (!mode)
        return;
    // Set through the handle's own name in /proc: the library sets a
    // default list only by a path.
    // The owner's right to enter is kept for folders made in it (a writer's
    // own hidden folder); files are made without it asked, so they get none.
    if (acl_t limit = ::acl_from_mode((*mode & 0777) | S_IXUSR)) {
        const std::string through = "/proc/self/fd/" + std::to_string(held);
        (void)::acl_set_file(through.c_str(), ACL_TYPE_DEFAULT, limit);
        ::acl_free(limit);
    }
}

} // namespace

int makeTemporaryFolder(int folder, WriteHold& hold, std::string& name, const std::string& file) {
    // The mode files made in it are limited to: the replaced file's own.
    std::optional<mode_t> limit;
    struct stat old {};
    if (!file.empty() && ::fstatat(folder, file.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode))
        limit = temporaryMode(folder, old);
    hold_places::Look look(folder, file.empty() ? std::string("folder") : file, nullptr);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Listed in this copy's record, with the token it will hold, before
        // it is made: a write that ends at any moment leaves nothing the
        // record does not name.
        const std::string token = hold.token().empty() ? hold_places::newToken() : hold.token();
        const std::string candidate = hold.planTemporary(token);
        if (candidate.empty())
            return -EBADF;
        // Watched from before it is made: where it went, if it is moved.
        MoveWatch watch(folder);
        if (const int refused = makeFolderAt(folder, candidate, 0700); refused != 0) {
            error = refused;
            hold.unplan(candidate);
            if (error == EEXIST)
                continue;
            return -error;
        }
        // Taken only where the handle shows the user's own folder, empty:
        // anything put at its name meanwhile by someone who may rename
        // entries here is passed over as it is.
        const int held = takeMadeFolder(folder, candidate, watch, look);
        error = held < 0 ? errno : EEXIST;
        int marked = -1;
        if (held >= 0) {
            keepToTheUser(held, limit);
            marked = makeFileAt(held, hold_places::folderTokenName, O_WRONLY, 0600);
            if (marked < 0)
                error = -marked;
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
                removeHiddenFolder(folder, candidate, held);
            } else {
                // In the user's own folder, which nobody else enters.
                (void)removeFileAt(held, hold_places::folderTokenName);
            }
        }
        // A folder of the user's own this try made and that holds nothing
        // (its token could not be written: a full disk) goes, through its
        // handle; anything else put at the name stays as it is.
        struct stat made {};
        if ((error == ENOSPC || error == EDQUOT) && held >= 0 && ::fstat(held, &made) == 0 &&
            made.st_uid == ::geteuid() && (made.st_mode & 077) == 0 &&
            hold_places::folderEntries(held) == 0)
            removeHiddenFolder(folder, candidate, held);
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

namespace {

// The name the entry open as `held` has in the folder `folder` now, where
// another account moved it: the folder is looked through for it. "" where
// it is not there.
std::string foundAt(int folder, int held) {
    struct stat wanted {};
    if (::fstat(held, &wanted) != 0)
        return {};
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return {};
    }
    std::string found;
    while (const dirent* entry = ::readdir(listing)) {
        struct stat each {};
        // The entry's number first where the file system gives it; a share
        // may give none that is true, and every folder is looked at.
        if ((entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) ||
            std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0 ||
            ::fstatat(folder, entry->d_name, &each, AT_SYMLINK_NOFOLLOW) != 0 ||
            each.st_ino != wanted.st_ino || each.st_dev != wanted.st_dev)
            continue;
        found = entry->d_name;
        break;
    }
    ::closedir(listing);
    return found;
}

} // namespace

int removeHiddenFolder(int folder, const std::string& name, int held) {
    // Moved within the folder by someone who may rename entries here (and
    // his own put at its name, maybe): the user's goes from where it is,
    // found by its handle, and a folder of his at its name goes back there.
    if (!hold_places::stillNamed(folder, name, held)) {
        struct stat status {};
        const std::string at =
            ::fstat(held, &status) == 0 && S_ISDIR(status.st_mode) ? foundAt(folder, held) : "";
        if (!at.empty()) {
            const int error = removeHeldTemporary(folder, at, held);
            struct stat his {};
            if (error == 0 && ::fstatat(folder, name.c_str(), &his, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(his.st_mode))
                (void)renameAt(folder, name, folder, at, false);
            return error;
        }
    }
    return removeHeldTemporary(folder, name, held);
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
    if (const int refused = hold_places::whileBusy(
            [&] { return renameAt(from.folder(), from.name(), place.folder(), place.name(), true); }))
        return refused;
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

std::string openFileRefused(const fs::path& target) {
    return "the file system of '" + folderOf(target).string() +
           "' refused to replace it while it is open (device or resource busy), as an SMB share "
           "does while any program has the file open; close it wherever it is open and try again";
}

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
        return openFileRefused(target);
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
        const int hidden = makeTemporaryFolder(folder, *hold_, temporaryName_, name);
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
        // Whatever the writer makes in the folder has no more than the old
        // file's mode from the start; its group, and the mode itself where
        // the writer's umask gave less, come as it is put in place.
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
        // No handle open on it as it is renamed: a share that refuses to
        // rename an open file (SMB through libsmbclient) removes the old
        // file first and then keeps the new one where it is.
        letGoOfTemporary();
        if (::fstatat(madeIn(), from.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
            failRename(errno);
        else if (now.st_ino != writtenInode_ || now.st_dev != writtenDevice_)
            fail(ESTALE);
        else if (const int refused = hold_places::whileBusy(
                     [&] { return renameAt(madeIn(), from, place_.folder(), place_.name(), true); }))
            failRename(refused);
        else {
            // The rename is done (and took the empty file's place); a folder
            // that cannot be flushed changes nothing of it.
            shownName_ = false;
            syncHeldFolder(place_.folder());
        }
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
    // This write's own hold is no other write: the file system refused.
    if (error == EBUSY && ok()) {
        error_ = EBUSY;
        reason_ = openFileRefused(target_);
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

void ReplacingFile::letGoOfTemporary() {
    if (hold_ && temporaryFolder_ < 0 && !temporaryName_.empty())
        hold_->letGo(temporaryName_);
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
        if (const int error = removeHiddenFolder(place_.folder(), temporaryName_, temporaryFolder_);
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

void ReplacingFile::showNameNow() {
    if (!ok() || shownName_)
        return;
    const int made = makeFileAt(place_.folder(), place_.name(), O_WRONLY, 0666);
    struct stat status {};
    if (made >= 0 && ::fstat(made, &status) == 0) {
        shownName_ = true;
        shownDevice_ = status.st_dev;
        shownInode_ = status.st_ino;
    }
    if (made >= 0)
        ::close(made);
}

void ReplacingFile::removeShownName() {
    if (!shownName_)
        return;
    shownName_ = false;
    // Only under this write's own hold, read anew: a share that keeps what
    // it saw shows the empty file long after another machine put its own
    // file at the name, and numbers both alike.
    struct stat now {};
    if (hold_ && hold_->held() && hold_->lost().empty() &&
        statusNowAt(place_.folder(), place_.name(), now) == 0 && S_ISREG(now.st_mode) &&
        now.st_size == 0 && now.st_dev == shownDevice_ && now.st_ino == shownInode_)
        (void)hold_places::whileBusy([&] { return removeFileAt(place_.folder(), place_.name()); });
}

void ReplacingFile::discard() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
    // The file written goes where it is still the one written; then the
    // empty file at the target's name, and the hidden folder, where its
    // name still names it.
    struct stat now {};
    const std::string written = madeAs();
    letGoOfTemporary();
    if (!written.empty() && writtenInode_ != 0 &&
        ::fstatat(madeIn(), written.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_ino == writtenInode_ && now.st_dev == writtenDevice_)
        (void)hold_places::whileBusy([&] { return removeFileAt(madeIn(), written); });
    writtenInode_ = 0;
    removeShownName();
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
