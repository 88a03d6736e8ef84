#include "tzwin32/write_hold.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "hold_places.h"
#include "open_writes.h"
#include "tzwin32/entries.h"
#include "tzwin32/replacing_file.h"

namespace tzwin32 {

using namespace hold_places;

namespace {

long long monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec;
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

// The tokens of the holds this copy of the code made, held or not: a hold
// naming this process that it no longer holds (its removal failed) is its
// own leftover only where its token is one of these.
std::set<std::string>& madeTokens() {
    static auto* all = new std::set<std::string>;
    return *all;
}

bool madeHere(const std::string& token) {
    return madeTokens().count(token) > 0;
}

// Whether a hold with `token` is held by this process now: by any copy of
// the code in it (the kernel's library, a translator's), each of which
// keeps its hold files open, readable, as long as it holds them. Known by
// what the open files hold, never by an inode (a share may number each name
// of one file apart).
bool heldInThisProcess(const std::string& token) {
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
        if (!held && descriptor != ::dirfd(listing) && ::fstat(int(descriptor), &open) == 0 &&
            S_ISREG(open.st_mode) && open.st_size < 4096 &&
            readHold(int(descriptor), nullptr, false).token == token)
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
    // Asked of the rename itself: where it cannot say so (EINVAL), the hold
    // is made in place below.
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
    const int made = makeFileAt(folder, file, O_RDWR, 0644);
    if (made < 0)
        return -made;
    (void)::fchmod(made, 0644);
    if (::pwrite(made, content.data(), content.size(), 0) != ssize_t(content.size())) {
        error = errno != 0 ? errno : EIO;
        removeMadeFileAt(folder, file, made);
        ::close(made);
        return error;
    }
    // The draft closed before it is removed: a share refuses to remove an
    // open file (SMB through libsmbclient). One that stays stays listed.
    const bool named = stillNamed(folder, draft.name, draft.descriptor);
    ::close(draft.descriptor);
    draft.descriptor = made;
    if (const int left = named ? whileBusy([&] { return removeFileAt(folder, draft.name); }) : 0;
        left == 0 || left == ENOENT)
        open_writes::gone(folder, draft.name);
    draft.name.clear();
    return 0;
}

// The words for a file no place of whose hold is free: what is at the
// first one, that the others are taken too, whose they are, and what the
// user can do. `makers` are the accounts that made what is in the way.
std::string noPlaceWords(int folder, const std::string& name, const std::string& first,
                         const std::set<uid_t>& makers) {
    std::string words = "no hold can be made beside it: '" + holdName(name) + "' " + first +
                        ", and '" + holdName(name, 1) + "' to '" + holdName(name, holdPlaces - 1) +
                        "' are taken as well";
    std::set<uid_t> others = makers;
    others.erase(::geteuid());
    struct stat place {};
    if (!others.empty() && ::fstat(folder, &place) == 0 && sharedStickyFolder(place) &&
        place.st_uid != ::geteuid() && ::geteuid() != 0) {
        std::string whose;
        for (const uid_t maker : others)
            whose += (whose.empty() ? "" : " and ") + accountName(maker) + "'s";
        return words + " by entries of " + whose + ", which " + accountName(::geteuid()) +
               " cannot remove in this folder; write the file in another folder, or ask " +
               accountName(place.st_uid) + ", the folder's owner, to remove them";
    }
    return words + "; remove what the program did not make there, or write under another name";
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
    static bool holds(const std::string& token) {
        for (const WriteHold* live : liveHolds())
            if (live->descriptor_ >= 0 && live->token_ == token)
                return true;
        return heldInThisProcess(token);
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
    return hold_places::content(token_, serial_);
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
    notice_.clear();
    folder_ = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    // Without its own handle on the folder the hold could not be given up.
    if (folder_ < 0)
        return errno;
    owner_ = ::getpid();
    name_ = name;
    token_ = newToken();
    madeTokens().insert(token_);
    // Listed in this copy's record, with the token, before the hold is
    // made: a copy killed while it holds the file leaves the record, and
    // the next start removes the hold that holds that token, however seldom
    // the file is written again.
    open_writes::making(folder_, listedName(name_), token_);
    listed_ = true;
    Draft draft;
    if (const int error = makeDraft(folder_, name_, content(), token_, draft); error != 0) {
        release();
        return error;
    }
    Look look(folder_, name_, &draft);
    const auto examined = [&look](const std::string& file) {
        return examine(look, file, HoldRegistry::holds, madeHere);
    };
    int outcome = EBUSY;
    std::string words, firstInTheWay;
    std::set<uid_t> makers;
    // A live hold at any of the places keeps the file, wherever a place
    // before it was freed meanwhile.
    for (int place = 0; place < holdPlaces && words.empty(); ++place)
        if (const Found found = examined(holdName(name_, place)); found.verdict == Verdict::Live)
            words = found.words;
    for (int place = 0, retries = 0; words.empty() && place < holdPlaces; ++place) {
        const std::string file = holdName(name_, place);
        int placed = placeDraft(folder_, draft, file, content());
        if (placed == ENOENT && draft.name.empty()) {
            // /proc does not lead to the file of no name (something else is
            // mounted in its place): the hold is made under a name of its own.
            dropDraft(folder_, draft);
            if (const int error = makeDraft(folder_, name_, content(), token_, draft, false);
                error != 0) {
                outcome = error;
                break;
            }
            placed = placeDraft(folder_, draft, file, content());
        }
        if (placed == 0) {
            // The hold has its name now: the draft's private one goes.
            if (!draft.name.empty()) {
                removeMadeFileAt(folder_, draft.name, draft.descriptor);
                open_writes::gone(folder_, draft.name);
                draft.name.clear();
            }
            descriptor_ = draft.descriptor;
            draft.descriptor = -1;
            file_ = file;
            // A file made without a name (or under one now gone) shows as
            // deleted in /proc through the descriptor it was made with: the
            // hold is held through one opened by its name, known as this
            // hold's by its token.
            const int named =
                ::openat(folder_, file_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (named >= 0 && readHold(named).token == token_) {
                ::close(descriptor_);
                descriptor_ = named;
            } else if (named >= 0) {
                ::close(named);
            }
            // Two writes that chose different places at the same moment (a
            // place freed between their looks) see each other now: both
            // give way rather than both write.
            for (int other = 0; other < holdPlaces && words.empty(); ++other)
                if (other != place)
                    if (const Found found = examined(holdName(name_, other));
                        found.verdict == Verdict::Live)
                        words = found.words;
            outcome = words.empty() ? 0 : EBUSY;
            break;
        }
        if (placed != EEXIST) {
            outcome = placed;
            break;
        }
        Found found = examined(file);
        if (found.verdict == Verdict::Live) {
            words = found.words;
            break;
        }
        // Gone meanwhile, or the user's own leftover taken over: this place
        // again, a few times at most.
        if ((found.verdict == Verdict::Free || found.verdict == Verdict::Leftover) && retries < 3) {
            ++retries;
            bool unreached = false;
            if (found.verdict == Verdict::Free || takeOver(folder_, file, found, &unreached) >= 0) {
                if (unreached && found.elsewhere)
                    // Nothing here can tell whether that write ended or
                    // only stands still: only that its hold stayed unchanged.
                    notice_ = "the hold of a write on the machine '" + found.hold.writer.host +
                              "' was taken over: it had not changed for " +
                              std::to_string(tzwin32::holdAbandonedAfter.count() / 60) +
                              " minutes (that write ended, or stood idle that long), so it no "
                              "longer holds the file and puts nothing in place if it goes on; "
                              "what it left beside the file goes at that machine's next start "
                              "of the program";
                --place;
                continue;
            }
            found.words = "was left by a write of " + accountName(::geteuid()) +
                          "'s that has ended, and cannot be removed (" + errorWords(errno) + ")";
        }
        retries = 0;
        if (firstInTheWay.empty())
            firstInTheWay = found.words;
        makers.insert(found.status.st_uid);
    }
    dropDraft(folder_, draft);
    if (outcome == EBUSY && words.empty())
        words = noPlaceWords(folder_, name_, firstInTheWay, makers);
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

std::string WriteHold::planTemporary(const std::string& token) {
    if (descriptor_ < 0)
        return {};
    Temporary temporary;
    // A temporary file beside the file is named by the hold's token; a
    // hidden folder (in a folder where others may make entries, who can
    // read the hold) keeps the token inside and has a name nobody can
    // foresee.
    const bool marked = token.empty() && planned_ < markedTemporaries;
    temporary.name = temporaryStem(name_) + ".writing-" +
                     (marked ? temporaryMark(token_, planned_++) : randomLetters());
    // In this copy's record before it is made, never in the hold: what a
    // copy removes is what its own record says it made, where the entry
    // holds the token the record gives (a temporary file, whose content is
    // the user's, by the hold with that token beside it).
    open_writes::making(folder_, temporary.name, token.empty() ? token_ : token);
    temporaries_.push_back(temporary);
    return temporaries_.back().name;
}

void WriteHold::letGo(const std::string& temporary) {
    for (Temporary& each : temporaries_)
        if (each.name == temporary && each.handle >= 0) {
            ::close(each.handle);
            each.handle = -1;
        }
}

void WriteHold::unplan(const std::string& temporary) {
    for (auto each = temporaries_.begin(); each != temporaries_.end(); ++each)
        if (each->name == temporary) {
            if (each->handle >= 0)
                ::close(each->handle);
            open_writes::gone(folder_, each->name);
            temporaries_.erase(each);
            return;
        }
}

bool WriteHold::record(const std::string& temporary, int made) {
    if (descriptor_ < 0)
        return true;
    auto entry = std::find_if(temporaries_.begin(), temporaries_.end(),
                              [&](const Temporary& each) { return each.name == temporary; });
    if (entry == temporaries_.end()) {
        // A name the writer chose itself: kept where it is one of the file's.
        if (!isTemporaryOf(temporary, name_))
            return true;
        open_writes::making(folder_, temporary, token_);
        temporaries_.push_back({temporary, -1});
        entry = temporaries_.end() - 1;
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
    if ((::flock(held, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
        !stillNamed(folder_, temporary, held)) {
        ::close(held);
        return false;
    }
    if (entry->handle >= 0)
        ::close(entry->handle);
    entry->handle = held;
    return true;
}

bool WriteHold::holds(int named) const {
    std::string text;
    if (readHold(named, &text).token == token_)
        return true;
    // A hold a full disk left without its content (or with a part of it)
    // holds no token: only there is the file itself compared.
    struct stat at {
    }, held{};
    return content().starts_with(text) && ::fstat(named, &at) == 0 &&
           ::fstat(descriptor_, &held) == 0 && at.st_ino == held.st_ino && at.st_dev == held.st_dev;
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
    const int named =
        ::openat(folder_, file_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (named < 0)
        return errno == ENOENT || errno == ELOOP
                   ? "its hold '" + file_ + "' beside it was removed while it was written"
                   : "its hold '" + file_ + "' beside it cannot be looked at (" +
                         errorWords(errno) + ")";
    const bool mine = holds(named);
    ::close(named);
    if (mine)
        return {};
    Look look(folder_, name_, nullptr);
    const Found found = examine(look, file_, HoldRegistry::holds, madeHere);
    const size_t who = found.words.find(" is writing it now");
    if (found.verdict == Verdict::Live && who != std::string::npos)
        return found.words.substr(0, who) + " took it over while it was written ('" + file_ +
               "' beside it says so)";
    return "another write took its hold '" + file_ + "' over while it was written";
}

std::string WriteHold::release() {
    std::string words;
    const bool own = owner_ == ::getpid();
    if (descriptor_ >= 0 && own) {
        const int named =
            ::openat(folder_, file_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        int error = named < 0 && errno != ENOENT && errno != ELOOP ? errno : 0;
        if (named >= 0) {
            // Only the hold that holds this write's token: one another copy
            // took over meanwhile stays.
            const bool mine = holds(named) && stillNamed(folder_, file_, named);
            ::close(named);
            // No handle open on it as it goes: a share that refuses to
            // remove an open file (SMB through libsmbclient) removes it then.
            if (mine) {
                ::close(descriptor_);
                descriptor_ = -1;
                error = whileBusy([&] { return removeFileAt(folder_, file_); });
            }
        }
        if (error != 0)
            words = "its hold '" + file_ + "' beside it could not be removed (" +
                    errorWords(error) + "); the next write of it by this program removes it";
    }
    // A temporary still there (its removal failed) stays listed, for the
    // next start to remove once this copy has ended; so does a hold.
    for (Temporary& temporary : temporaries_) {
        if (own &&
            !(temporary.handle >= 0 && stillNamed(folder_, temporary.name, temporary.handle)))
            open_writes::gone(folder_, temporary.name);
        if (temporary.handle >= 0)
            ::close(temporary.handle);
    }
    temporaries_.clear();
    if (listed_ && own && words.empty())
        open_writes::gone(folder_, listedName(name_));
    listed_ = false;
    if (descriptor_ >= 0)
        ::close(descriptor_);
    if (folder_ >= 0)
        ::close(folder_);
    HoldRegistry::remove(this);
    descriptor_ = folder_ = -1;
    name_.clear();
    file_.clear();
    token_.clear();
    serial_ = 0;
    planned_ = 0;
    return words;
}

void WriteHold::abandon() {
    if (descriptor_ >= 0 && owner_ == ::getpid())
        for (const Temporary& temporary : temporaries_)
            if (temporary.handle >= 0)
                removeHeldTemporary(folder_, temporary.name, temporary.handle);
    release();
}

std::string holdInUse(int folder, const std::string& name) {
    Look look(folder, name, nullptr);
    // Every place: a live hold may stand at a later one after an earlier
    // one was freed.
    for (int place = 0; place < holdPlaces; ++place) {
        const Found found = examine(look, holdName(name, place), HoldRegistry::holds, madeHere);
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
        const Found found = examine(look, file, HoldRegistry::holds, madeHere);
        if (found.verdict == Verdict::Live) {
            if (inUse)
                *inUse = found.words;
            return removed;
        }
        if (found.verdict == Verdict::Leftover && takeOver(folder, file, found) == 0)
            ++removed;
    }
    return removed;
}

namespace hold_places {

int folderEntries(int folder) {
    const int listingDescriptor = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listingDescriptor >= 0 ? ::fdopendir(listingDescriptor) : nullptr;
    if (!listing) {
        if (listingDescriptor >= 0)
            ::close(listingDescriptor);
        return -1;
    }
    int count = 0;
    while (const dirent* entry = ::readdir(listing))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ++count;
    ::closedir(listing);
    return count;
}

} // namespace hold_places

int removeHeldTemporary(int folder, const std::string& temporary, int held) {
    struct stat status {};
    if (::fstat(held, &status) != 0)
        return errno;
    if (S_ISDIR(status.st_mode)) {
        // Where the disk shows the folder this write made as another's (a
        // share that squashes owners), its entries' owners say nothing
        // either: all but folders inside go.
        const bool ownersKept = status.st_uid == ::geteuid();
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
                    !S_ISDIR(each.st_mode) && (!ownersKept || each.st_uid == ::geteuid()))
                    removeFileAt(held, file);
            }
        } else if (listingDescriptor >= 0) {
            ::close(listingDescriptor);
        }
    }
    struct stat named {};
    if (::fstatat(folder, temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    // The name compared with the handle made through that very name.
    if (named.st_ino != status.st_ino || named.st_dev != status.st_dev)
        return 0;
    return S_ISDIR(status.st_mode) ? removeEmptyFolderAt(folder, temporary)
                                   : removeMadeFileAt(folder, temporary, held);
}

int clearLeftWrites() {
    const auto clear = [] {
        forgetOldSightings();
        return open_writes::clearLeft(removeListed);
    };
    // In a process of its own, waited for a few seconds at most: a share
    // that no longer answers keeps that process, never the start (which a
    // signal ends at once meanwhile, as any other).
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0)
        return clear();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(answer[0]);
        ::close(answer[1]);
        return clear();
    }
    if (child == 0) {
        // It holds nothing of the start's: no lock (a lock file's flock is
        // held by every descriptor of it), no pipe of the caller's (a
        // "$(tazmero ...)" waits for every writer of its pipe to close it),
        // nothing else, from its first moment on, so that a share that
        // keeps it waiting keeps nothing else.
        const int out = ::fcntl(answer[1], F_DUPFD_CLOEXEC, 3);
        const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int standard = 0; standard <= 2; ++standard)
            if (devNull < 0 || ::dup2(devNull, standard) < 0)
                ::close(standard);
        if (out > 3)
            ::close_range(3, unsigned(out) - 1, 0);
        ::close_range(out < 0 ? 3 : unsigned(out) + 1, ~0U, 0);
        const int removed = clear();
        if (out < 0)
            ::_exit(0);
        answer[1] = out;
        (void)!::write(answer[1], &removed, sizeof removed);
        ::_exit(0);
    }
    ::close(answer[1]);
    int removed = 0;
    pollfd ready{answer[0], POLLIN, 0};
    if (::poll(&ready, 1, 5000) <= 0 ||
        ::read(answer[0], &removed, sizeof removed) != ssize_t(sizeof removed))
        removed = 0;
    ::close(answer[0]);
    // Reaped where it has ended; one that still waits on a share ends by
    // itself, and the system reaps it once this process is gone.
    for (int tries = 0; tries < 20 && ::waitpid(child, nullptr, WNOHANG) == 0; ++tries)
        ::usleep(5000);
    return removed;
}

} // namespace tzwin32
