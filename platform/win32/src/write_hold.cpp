#include "tzwin32/write_hold.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "hold_places.h"
#include "open_writes.h"
#include "tzwin32/replacing_file.h"

namespace tzwin32 {

using namespace hold_places;

namespace {

long long monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

// How a file whose hold a copy takes is named in its record of open writes:
// after a '/', which no name of an entry holds, so that it is never taken
// for a name the copy made.
std::string listedName(const std::string& name) {
    return "/" + name;
}

// The holds of this copy of the code (one per library that links it) that
// are held now.
std::vector<WriteHold*>& liveHolds() {
    // Never destroyed: the holds still held at the process's end are
    // abandoned from an exit handler, after static destructors may have run.
    static auto* all = new std::vector<WriteHold*>;
    return *all;
}

// A write going on when its process ends (exit(), a lost display) leaves
// nothing: its temporaries go, then its hold.
void abandonLiveHolds() {
    const std::vector<WriteHold*> live = liveHolds();
    for (WriteHold* hold : live)
        hold->abandon();
}

// Whether a hold file this process made is held by it now: by this copy of
// the code, or by any other in the process (the kernel's library, a
// translator's), which keep their hold files open as long as they hold them.
bool heldInThisProcess(const struct stat& hold) {
    const int folder = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = folder >= 0 ? ::fdopendir(folder) : nullptr;
    if (!listing) {
        if (folder >= 0)
            ::close(folder);
        // Without /proc only this copy's own can be known: any other counts.
        return true;
    }
    bool held = false, sawListing = false;
    while (const dirent* entry = ::readdir(listing)) {
        char* end = nullptr;
        const long descriptor = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0')
            continue;
        sawListing = sawListing || descriptor == ::dirfd(listing);
        struct stat open {};
        if (descriptor != ::dirfd(listing) && ::fstat(int(descriptor), &open) == 0 &&
            S_ISREG(open.st_mode) && sameFile(open, hold))
            held = true;
    }
    ::closedir(listing);
    // A folder in /proc's place that does not show the listing's own
    // descriptor is no list of this process's: any hold counts.
    return held || !sawListing;
}

// Links the draft to the hold's name `file`, where nothing is there: 0,
// EEXIST, or the errno value of another failure.
int placeDraft(int folder, Draft& draft, const std::string& file, const std::string& content) {
    if (draft.name.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(draft.descriptor);
        return ::linkat(AT_FDCWD, self.c_str(), folder, file.c_str(), AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
    }
    if (::linkat(folder, draft.name.c_str(), folder, file.c_str(), 0) == 0)
        return 0;
    int error = errno;
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS && error != EMLINK)
        return error;
    // A disk without links (FAT): a rename that replaces nothing is as
    // exclusive, and takes the draft's name away with it.
    if (::renameat2(folder, draft.name.c_str(), folder, file.c_str(), RENAME_NOREPLACE) == 0) {
        open_writes::gone(folder, draft.name);
        draft.name.clear();
        return 0;
    }
    error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
        return error;
    // Neither: made in place and written at once; while it is half-written
    // other copies take it for a hold being made.
    const int made =
        ::openat(folder, file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (made < 0)
        return errno;
    (void)::fchmod(made, 0644);
    if (::pwrite(made, content.data(), content.size(), 0) != ssize_t(content.size())) {
        error = errno != 0 ? errno : EIO;
        ::unlinkat(folder, file.c_str(), 0);
        ::close(made);
        return error;
    }
    if (stillNamed(folder, draft.name, draft.descriptor))
        ::unlinkat(folder, draft.name.c_str(), 0);
    open_writes::gone(folder, draft.name);
    draft.name.clear();
    ::close(draft.descriptor);
    draft.descriptor = made;
    return 0;
}

// The words for a file no place of whose hold is free: what is at the
// first one, and that the others are taken too.
std::string noPlaceWords(const std::string& name, const std::string& first) {
    return "no hold can be made beside it: '" + holdName(name) + "' " + first + ", and '" +
           holdName(name, 1) + "' to '" + holdName(name, holdPlaces - 1) +
           "' are taken as well; remove what the program did not make there, or write under "
           "another name";
}

} // namespace

// Registers and unregisters the holds of this copy; a friend of WriteHold.
struct HoldRegistry {
    static void add(WriteHold* hold) {
        static const bool registered = std::atexit(abandonLiveHolds) == 0;
        (void)registered;
        liveHolds().push_back(hold);
    }
    static void remove(WriteHold* hold) { std::erase(liveHolds(), hold); }
    static bool holds(const struct stat& hold) {
        for (const WriteHold* live : liveHolds()) {
            struct stat open {};
            if (live->descriptor_ >= 0 && ::fstat(live->descriptor_, &open) == 0 &&
                sameFile(open, hold))
                return true;
        }
        return heldInThisProcess(hold);
    }
};

std::string accountName(uid_t user) {
    char buffer[4096];
    passwd entry{}, *found = nullptr;
    if (::getpwuid_r(user, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->pw_name;
    return "user " + std::to_string(user);
}

std::string holdName(const std::string& name, int place) {
    return temporaryStem(name) + (place == 0 ? ".hold" : ".hold-" + std::to_string(place + 1));
}

WriteHold::~WriteHold() {
    release();
}

std::string WriteHold::content() const {
    std::vector<Recorded> recorded;
    for (const Temporary& temporary : temporaries_)
        recorded.push_back({temporary.name, (unsigned long long)temporary.inode});
    return hold_places::content(draft_, recorded, temporaryStem(name_).size() + 15, serial_);
}

void WriteHold::rewrite() {
    // The same length each time, in place: a reader sees the hold whole.
    const std::string bytes = content();
    if (descriptor_ >= 0)
        (void)!::pwrite(descriptor_, bytes.data(), bytes.size(), 0);
    lastTouch_ = monotonicSeconds();
}

int WriteHold::take(int folder, const std::string& name, std::string* inUse) {
    release();
    folder_ = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    // Without its own handle on the folder the hold could not be given up.
    if (folder_ < 0)
        return errno;
    owner_ = ::getpid();
    name_ = name;
    // Listed in this copy's record before the hold is made: a copy killed
    // while it holds the file leaves the record, and the next start takes
    // the hold over, with what it names, however seldom the file is
    // written again.
    open_writes::making(folder_, listedName(name_));
    listed_ = true;
    Draft draft;
    if (const int error = makeDraft(
            folder_, name_,
            [this](const std::string& own) {
                draft_ = own;
                return content();
            },
            draft);
        error != 0) {
        release();
        return error;
    }
    Look look(folder_, name_, &draft);
    int outcome = EBUSY;
    std::string words, firstInTheWay;
    for (int place = 0, retries = 0; place < holdPlaces; ++place) {
        const std::string file = holdName(name_, place);
        int placed = placeDraft(folder_, draft, file, content());
        if (placed == ENOENT && draft.name.empty()) {
            // /proc does not lead to the file of no name (something else is
            // mounted in its place): the hold is made under a name of its own.
            dropDraft(folder_, draft);
            if (const int error = makeDraft(
                    folder_, name_,
                    [this](const std::string& own) {
                        draft_ = own;
                        return content();
                    },
                    draft, false);
                error != 0) {
                outcome = error;
                break;
            }
            placed = placeDraft(folder_, draft, file, content());
        }
        if (placed == 0) {
            // The hold has its name now: the draft's private one goes.
            if (!draft.name.empty()) {
                if (stillNamed(folder_, draft.name, draft.descriptor))
                    ::unlinkat(folder_, draft.name.c_str(), 0);
                open_writes::gone(folder_, draft.name);
                draft.name.clear();
            }
            descriptor_ = draft.descriptor;
            draft.descriptor = -1;
            file_ = file;
            // A file made without a name (or under one now gone) shows as
            // deleted in /proc through the descriptor it was made with: the
            // hold is held through one opened by its name.
            const int named =
                ::openat(folder_, file_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            struct stat made {
            }, opened{};
            if (named >= 0 && ::fstat(descriptor_, &made) == 0 && ::fstat(named, &opened) == 0 &&
                sameFile(made, opened)) {
                ::close(descriptor_);
                descriptor_ = named;
            } else if (named >= 0) {
                ::close(named);
            }
            // Two writes that chose different places at the same moment (a
            // place freed between their looks) see each other now: both
            // give way rather than both write.
            for (int other = 0; other < holdPlaces; ++other) {
                if (other == place)
                    continue;
                const Found found = examine(look, holdName(name_, other), HoldRegistry::holds);
                if (found.verdict == Verdict::Free && other > place)
                    break;
                if (found.verdict == Verdict::Live) {
                    words = found.words;
                    break;
                }
            }
            outcome = words.empty() ? 0 : EBUSY;
            break;
        }
        if (placed != EEXIST) {
            outcome = placed;
            break;
        }
        Found found = examine(look, file, HoldRegistry::holds);
        if (found.verdict == Verdict::Live) {
            words = found.words;
            break;
        }
        // Gone meanwhile, or the user's own leftover taken over: this place
        // again, a few times at most.
        if ((found.verdict == Verdict::Free || found.verdict == Verdict::Leftover) && retries < 3) {
            ++retries;
            if (found.verdict == Verdict::Free || takeOver(folder_, name_, file, found) >= 0) {
                --place;
                continue;
            }
            found.words = "was left by a write of " + accountName(::geteuid()) +
                          "'s that has ended, and cannot be removed (" + errorWords(errno) + ")";
        }
        retries = 0;
        if (firstInTheWay.empty())
            firstInTheWay = found.words;
    }
    dropDraft(folder_, draft);
    if (outcome == EBUSY && words.empty())
        words = noPlaceWords(name_, firstInTheWay);
    if (outcome != 0) {
        release();
        if (inUse)
            *inUse = words;
        return outcome;
    }
    HoldRegistry::add(this);
    lastTouch_ = monotonicSeconds();
    return 0;
}

std::string WriteHold::planTemporary() {
    if (descriptor_ < 0)
        return {};
    // The older of the two, unless one was never used.
    const int entry = temporaries_[0].name.empty()   ? 0
                      : temporaries_[1].name.empty() ? 1
                                                     : 1 - latest_;
    if (locks_[entry] >= 0)
        ::close(locks_[entry]);
    locks_[entry] = -1;
    temporaries_[entry] = {temporaryStem(name_) + ".writing-" + randomLetters(), 0};
    latest_ = entry;
    rewrite();
    return temporaries_[entry].name;
}

bool WriteHold::record(const std::string& temporary, int made) {
    if (descriptor_ < 0)
        return true;
    int entry = temporaries_[0].name == temporary ? 0 : temporaries_[1].name == temporary ? 1 : -1;
    if (entry < 0) {
        // A name the writer chose itself: kept where it is one of the file's.
        if (!isTemporaryOf(temporary, name_))
            return true;
        entry = temporaries_[0].name.empty() ? 0 : 1 - latest_;
        temporaries_[entry] = {temporary, 0};
        latest_ = entry;
    }
    // The very file or folder made, where the maker holds it open; else
    // what the name leads to, checked below to be what it still names.
    const int held = made >= 0 ? ::fcntl(made, F_DUPFD_CLOEXEC, 0)
                               : ::openat(folder_, temporary.c_str(),
                                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (held < 0)
        return false;
    // Earlier releases of the program remove a temporary whose lock they
    // can take: the lock stays while the hold does. A disk that keeps no
    // locks is written all the same.
    struct stat status {};
    if ((::flock(held, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
        ::fstat(held, &status) != 0 || !stillNamed(folder_, temporary, held)) {
        ::close(held);
        return false;
    }
    if (locks_[entry] >= 0)
        ::close(locks_[entry]);
    locks_[entry] = held;
    temporaries_[entry].inode = status.st_ino;
    rewrite();
    return true;
}

void WriteHold::refresh() {
    if (descriptor_ < 0 || monotonicSeconds() - lastTouch_ < holdRefreshEvery.count())
        return;
    ++serial_;
    rewrite();
}

std::string WriteHold::lost() const {
    if (descriptor_ < 0)
        return {};
    struct stat named {
    }, held{};
    if (::fstatat(folder_, file_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT
                   ? "its hold '" + file_ + "' beside it was removed while it was written"
                   : "its hold '" + file_ + "' beside it cannot be looked at (" +
                         errorWords(errno) + ")";
    if (::fstat(descriptor_, &held) == 0 && sameFile(named, held))
        return {};
    Look look(folder_, name_, nullptr);
    const Found found = examine(look, file_, HoldRegistry::holds);
    const size_t who = found.words.find(" is writing it now");
    if (found.verdict == Verdict::Live && who != std::string::npos)
        return found.words.substr(0, who) + " took it over while it was written ('" + file_ +
               "' beside it says so)";
    return "another write took its hold '" + file_ + "' over while it was written";
}

std::string WriteHold::release() {
    std::string words;
    if (descriptor_ >= 0 && owner_ == ::getpid()) {
        struct stat named {
        }, held{};
        if (::fstatat(folder_, file_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0) {
            if (::fstat(descriptor_, &held) == 0 && sameFile(named, held) &&
                ::unlinkat(folder_, file_.c_str(), 0) != 0)
                words = "its hold '" + file_ + "' beside it could not be removed (" +
                        errorWords(errno) + "); the next write of it by this program removes it";
        } else if (errno != ENOENT) {
            words = "its hold '" + file_ + "' beside it could not be removed (" +
                    errorWords(errno) + "); the next write of it by this program removes it";
        }
    }
    // A hold that stays (its removal failed) stays listed, for the next
    // start to take over once this copy has ended.
    if (listed_ && owner_ == ::getpid() && words.empty())
        open_writes::gone(folder_, listedName(name_));
    listed_ = false;
    if (descriptor_ >= 0)
        ::close(descriptor_);
    for (int& lock : locks_) {
        if (lock >= 0)
            ::close(lock);
        lock = -1;
    }
    if (folder_ >= 0)
        ::close(folder_);
    HoldRegistry::remove(this);
    descriptor_ = folder_ = -1;
    name_.clear();
    file_.clear();
    draft_.clear();
    temporaries_[0] = temporaries_[1] = Temporary{};
    latest_ = 1;
    serial_ = 0;
    return words;
}

void WriteHold::abandon() {
    if (descriptor_ >= 0 && owner_ == ::getpid())
        for (const Temporary& temporary : temporaries_)
            removeRecordedTemporary(folder_, name_,
                                    {temporary.name, (unsigned long long)temporary.inode});
    release();
}

std::string holdInUse(int folder, const std::string& name) {
    Look look(folder, name, nullptr);
    for (int place = 0; place < holdPlaces; ++place) {
        const Found found = examine(look, holdName(name, place), HoldRegistry::holds);
        if (found.verdict == Verdict::Free)
            break;
        if (found.verdict == Verdict::Live)
            return found.words;
    }
    return {};
}

int clearAbandoned(int folder, const std::string& name, std::string* inUse) {
    Look look(folder, name, nullptr);
    int removed = 0;
    for (int place = 0; place < holdPlaces; ++place) {
        const std::string file = holdName(name, place);
        const Found found = examine(look, file, HoldRegistry::holds);
        if (found.verdict == Verdict::Free)
            break;
        if (found.verdict == Verdict::Live) {
            if (inUse)
                *inUse = found.words;
            return removed;
        }
        if (found.verdict == Verdict::Leftover)
            removed += std::max(0, takeOver(folder, name, file, found));
    }
    return removed;
}

void removeHeldTemporary(int folder, const std::string& temporary, int held) {
    struct stat status {};
    if (::fstat(held, &status) != 0)
        return;
    if (S_ISDIR(status.st_mode)) {
        const int listingDescriptor = ::openat(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (DIR* listing = listingDescriptor >= 0 ? ::fdopendir(listingDescriptor) : nullptr) {
            std::vector<std::string> inside;
            while (const dirent* entry = ::readdir(listing))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    inside.emplace_back(entry->d_name);
            ::closedir(listing);
            for (const std::string& file : inside) {
                struct stat each {};
                if (::fstatat(held, file.c_str(), &each, AT_SYMLINK_NOFOLLOW) == 0 &&
                    !S_ISDIR(each.st_mode) && each.st_uid == ::geteuid())
                    ::unlinkat(held, file.c_str(), 0);
            }
        } else if (listingDescriptor >= 0) {
            ::close(listingDescriptor);
        }
    }
    struct stat named {};
    if (::fstatat(folder, temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(named, status))
        ::unlinkat(folder, temporary.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0);
}

int clearLeftWrites() {
    forgetOldSightings();
    return open_writes::clearLeft([](const ProcessMark& writer, const std::string& folderPath,
                                     const std::string& name) {
        const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return false;
        if (name.starts_with('/')) {
            // A file that process held: its holds are taken over where they
            // are the user's own and their writer ended, as the next write
            // of the file would (whatever is there now is judged anew).
            const std::string file = name.substr(1);
            struct stat status {};
            const bool held =
                ::fstatat(folder, holdName(file).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
            const int temporaries = clearAbandoned(folder, file);
            const bool gone =
                ::fstatat(folder, holdName(file).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 &&
                errno == ENOENT;
            ::close(folder);
            return temporaries > 0 || (held && gone);
        }
        // Only the very draft that process made: the user's own file of
        // the name it chose at random, with that process in it, or as it
        // was when the process was killed making it (empty, or half of it).
        bool removed = false;
        const int draft =
            ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat status {};
        char bytes[4096];
        if (draft >= 0 && ::fstat(draft, &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == ::geteuid()) {
            const ssize_t size = ::pread(draft, bytes, sizeof bytes, 0);
            const Hold hold = parse(size > 0 ? std::string(bytes, size_t(size)) : std::string());
            struct stat named {};
            const std::string text = size > 0 ? std::string(bytes, size_t(size)) : std::string();
            const bool made = hold.whole ? hold.writer.process == writer.process &&
                                               hold.writer.start == writer.start &&
                                               hold.writer.boot == writer.boot &&
                                               hold.writer.machine == writer.machine
                                         : size >= 0 && startsAsHold(text);
            removed = made && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                      sameFile(named, status) && ::unlinkat(folder, name.c_str(), 0) == 0;
        }
        if (draft >= 0)
            ::close(draft);
        ::close(folder);
        return removed;
    });
}

} // namespace tzwin32
