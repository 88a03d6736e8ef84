#include "hold_places.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "open_writes.h"
#include "tzwin32/entries.h"
#include "tzwin32/replacing_file.h"
#include "tzwin32/write_hold.h"

namespace tzwin32::hold_places {

namespace {

// A hold another copy still writes in place is whole within moments; one
// that stays half-written for longer was left so.
constexpr std::chrono::seconds beingMadeFor{10};

constexpr size_t longestHold = 4096;

bool named(const std::string& text, const std::string& name, const char* kind) {
    const std::string start = temporaryStem(name) + kind;
    if (text.size() != start.size() + 6 || !text.starts_with(start))
        return false;
    for (size_t i = start.size(); i < text.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

std::string number(unsigned long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%020llu", value);
    return text;
}

// "a named pipe (FIFO) bob made": what a name holds that is no hold.
std::string entryKind(const struct stat& status) {
    const std::string maker = accountName(status.st_uid) + " made";
    if (S_ISLNK(status.st_mode))
        return "a link " + maker;
    if (S_ISDIR(status.st_mode))
        return "a folder " + maker;
    if (S_ISFIFO(status.st_mode))
        return "a named pipe (FIFO) " + maker;
    if (S_ISSOCK(status.st_mode))
        return "a socket " + maker;
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return "a device file " + maker;
    return "a file " + maker;
}

bool sameProcess(const ProcessMark& a, const ProcessMark& b) {
    return a.machine == b.machine && a.boot == b.boot && a.space == b.space &&
           a.process == b.process && a.start == b.start && b.start != 0;
}

// "bob's copy of the program (process 4242 on the machine 'lab-pc-7') is
// writing it now ...": the words every writer gives for a file in use.
std::string inUseWords(const Hold& hold, uid_t maker, bool thisCopy, const std::string& file) {
    const ProcessMark self = thisProcess();
    std::string who;
    if (maker != ::geteuid())
        who = accountName(maker) + "'s copy of the program";
    else if (thisCopy)
        who = "this copy of the program";
    else
        who = "another copy of the program";
    const bool here = hold.writer.machine == self.machine &&
                      (hold.writer.host.empty() || hold.writer.host == self.host);
    who += " (process " + std::to_string(hold.writer.process) + " on " +
           (here ? "this machine, " : "the machine ") + "'" + hold.writer.host + "')";
    return who + " is writing it now ('" + file +
           "' beside it says so); try again when that write has ended";
}

// When another machine's hold no longer counts unless it changes, in
// words that follow the words of a write going on; for one whose stamp lies
// ahead of the share's clock, also that it does, and how to remove it.
std::string whenTakenOver(const Sighting& seen, const struct stat* shareNow,
                          const std::string& file) {
    const double span = double(holdAbandonedAfter.count());
    const double left = span - unchangedSeconds(seen, shareNow);
    const long minutes = std::max(1L, long((left + 59) / 60));
    const std::string more = std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
    if (shareNow && seen.modified.tv_sec > shareNow->st_mtim.tv_sec + 1)
        return " (its stamp lies ahead of the share's clock, so it counts until this machine has "
               "watched it unchanged for " +
               std::to_string(holdAbandonedAfter.count() / 60) + " minutes, " + more +
               " more; if no write of it is going on, remove '" + file + "')";
    return " (unless it changes, it no longer counts in " + more + ")";
}

// errno tells why not, where not all could be written.
bool writeAll(int descriptor, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t written =
            ::pwrite(descriptor, bytes.data() + done, bytes.size() - done, off_t(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        done += size_t(written);
    }
    return true;
}

bool procFolder() {
    static const bool there = ::access("/proc/self/fd", X_OK) == 0;
    return there;
}

} // namespace

namespace {

// The account a hold names as its writer's: "user N" for an id the writing
// machine did not name.
uid_t accountNamed(const std::string& name) {
    if (name.starts_with("user ")) {
        const long long id = parseProcessNumber(name.substr(5));
        if (id > 0 || name == "user 0")
            return uid_t(id);
    }
    char buffer[4096];
    passwd entry{}, *found = nullptr;
    if (!name.empty() && ::getpwnam_r(name.c_str(), &entry, buffer, sizeof buffer, &found) == 0 &&
        found)
        return found->pw_uid;
    return uid_t(-1);
}

} // namespace

Hold parse(const std::string& bytes) {
    Hold hold;
    std::istringstream lines(bytes);
    std::string line;
    if (!std::getline(lines, line) || (line != mark && line != oldMark))
        return hold;
    const bool old = line == oldMark;
    bool ended = false;
    while (std::getline(lines, line)) {
        ended = line == "end";
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "host")
            hold.writer.host = value;
        else if (key == "machine")
            hold.writer.machine = value;
        else if (key == "boot")
            hold.writer.boot = value;
        else if (key == "pidns")
            hold.writer.space = value;
        else if (key == "account")
            hold.accountName = value;
        else if (key == "token")
            hold.token = value;
        else if (key == "process") {
            const size_t gap = value.find(' ');
            hold.writer.process = parseProcessNumber(value.substr(0, gap));
            if (gap != std::string::npos)
                hold.writer.start = std::strtoull(value.c_str() + gap + 1, nullptr, 10);
        }
        // Temporaries and drafts a hold of the release before names are
        // no business of a reader's: nothing is removed at a hold's word.
    }
    hold.writer.account = accountNamed(hold.accountName);
    hold.whole = (old || ended) && hold.writer.process > 0 && !hold.writer.machine.empty();
    return hold;
}

bool startsAsHold(const std::string& bytes) {
    const std::string start = std::string(mark) + "\n";
    return bytes.size() < start.size() ? start.starts_with(bytes) : bytes.starts_with(start);
}

bool isTemporaryOf(const std::string& temporary, const std::string& name) {
    return named(temporary, name, ".writing-");
}

std::string newToken() {
    std::string token;
    while (token.size() < 32)
        token += randomLetters();
    return token.substr(0, 32);
}

std::string content(const std::string& token, unsigned long long serial) {
    const ProcessMark self = thisProcess();
    return std::string(mark) + "\naccount " + accountName(::geteuid()) + "\nhost " + self.host +
           "\nmachine " + self.machine + "\nboot " + self.boot + "\npidns " + self.space +
           "\nprocess " + std::to_string(self.process) + " " + std::to_string(self.start) +
           "\ntoken " + (token.empty() ? "-" : token) + "\nserial " + number(serial) + "\nend\n";
}

Hold readHold(int descriptor, std::string* text, bool asked) {
    // Read from the file system, not from what a share's cache kept: there
    // a hold another machine put at the name can show the one this copy
    // wrote there before, under the same number.
    if (asked) {
        const int before = errno;
        struct stat now {};
        (void)statusNow(descriptor, now);
        errno = before;
    }
    char bytes[longestHold];
    const ssize_t size = ::pread(descriptor, bytes, sizeof bytes, 0);
    if (size < 0)
        return {};
    const std::string read(bytes, size_t(size));
    if (text)
        *text = read;
    return parse(read);
}

std::string randomLetters() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(std::rand());
    std::string text;
    for (const unsigned char b : bytes)
        text += letters[b % (sizeof letters - 1)];
    return text;
}

int makeDraft(int folder, const std::string& name, const std::string& content,
              const std::string& token, Draft& draft, bool nameless) {
    draft = Draft{};
    // A file of no name needs /proc to be linked to one.
    if (nameless && procFolder()) {
        draft.descriptor = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
        if (draft.descriptor < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL &&
            errno != ENOENT)
            return errno;
    }
    if (draft.descriptor < 0) {
        for (int attempt = 0; attempt < 100 && draft.descriptor < 0; ++attempt) {
            draft.name = temporaryStem(name) + ".holding-" + randomLetters();
            open_writes::making(folder, draft.name, token);
            draft.descriptor = makeFileAt(folder, draft.name, O_RDWR, 0644);
            if (draft.descriptor >= 0)
                break;
            const int error = -draft.descriptor;
            draft.descriptor = -1;
            open_writes::gone(folder, draft.name);
            draft.name.clear();
            if (error != EEXIST)
                return error;
        }
        if (draft.descriptor < 0)
            return EEXIST;
    }
    // Readable by whoever can see the folder, whatever the umask: its words
    // say who holds the file. A disk that keeps no modes refuses.
    (void)::fchmod(draft.descriptor, 0644);
    errno = 0;
    const bool written = writeAll(draft.descriptor, content);
    // A full disk (or a limit on file sizes) leaves no room for the hold's
    // content: the write goes on all the same, and fails where it writes its
    // first bytes, as it would without a hold. Others take such a hold for
    // one being made for a moment, and then for no hold; it is removed with
    // the write as any other.
    const bool noRoom = errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
    if ((!written && !noRoom) || ::fstat(draft.descriptor, &draft.status) != 0) {
        const int error = errno != 0 ? errno : EIO;
        dropDraft(folder, draft);
        return error;
    }
    return 0;
}

void dropDraft(int folder, Draft& draft) {
    if (!draft.name.empty()) {
        // Closed before it is removed: a share refuses to remove an open
        // file (SMB through libsmbclient).
        const bool named = draft.descriptor >= 0 && stillNamed(folder, draft.name, draft.descriptor);
        if (draft.descriptor >= 0)
            ::close(draft.descriptor);
        draft.descriptor = -1;
        // One that could not go stays listed, for the next start.
        if (const int left =
                named ? whileBusy([&] { return removeFileAt(folder, draft.name); }) : 0;
            left == 0 || left == ENOENT)
            open_writes::gone(folder, draft.name);
    }
    if (draft.descriptor >= 0)
        ::close(draft.descriptor);
    draft = Draft{};
}

Look::Look(int folder, const std::string& name, const Draft* draft)
    : folder_(folder), name_(name), draft_(draft) {}

const struct stat* Look::shareNow() {
    if (draft_ && draft_->status.st_ino != 0)
        return &draft_->status;
    if (!probed_) {
        probed_ = true;
        // The probe is a hold's content that is never linked: a start after
        // a kill knows it by that, as any draft.
        Draft probe;
        const std::string token = newToken();
        if (makeDraft(folder_, name_, content(token, 0), token, probe) == 0) {
            probe_ = probe.status;
            probeMade_ = true;
        }
        dropDraft(folder_, probe);
    }
    return probeMade_ ? &probe_ : nullptr;
}

bool Look::ownersKept() {
    if (ownersKept_ < 0) {
        const struct stat* made = shareNow();
        // Where nothing can be made, the owners shown are taken as they are.
        ownersKept_ = !made || made->st_uid == ::geteuid() ? 1 : 0;
    }
    return ownersKept_ == 1;
}

bool Look::mayWrite(uid_t account) {
    if (account == ::geteuid() || account == 0 || !ownersKept())
        return true;
    if (targetKnown_ < 0) {
        char path[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(folder_);
        const ssize_t size = ::readlink(link.c_str(), path, sizeof path - 1);
        targetKnown_ = size > 0 && path[0] == '/' ? 1 : 0;
        if (targetKnown_)
            target_ = std::string(path, size_t(size)) + "/" + name_;
    }
    // Without the folder's path the maker cannot be judged: its hold counts.
    return !targetKnown_ || accountMayWriteFile(account, target_);
}

Found examine(Look& look, const std::string& file, bool (*heldHere)(const std::string&),
              bool (*madeHere)(const std::string&)) {
    Found found;
    const int folder = look.folder();
    if (::fstatat(folder, file.c_str(), &found.status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return found;
        found.verdict = Verdict::InTheWay;
        found.words = "cannot be looked at (" + errorWords(errno) + ")";
        return found;
    }
    found.verdict = Verdict::InTheWay;
    const uid_t owner = found.status.st_uid;
    if (!S_ISREG(found.status.st_mode) || found.status.st_size > off_t(longestHold)) {
        found.words = "is " + entryKind(found.status) + ", not a hold of this program's";
        return found;
    }
    const int descriptor =
        ::openat(folder, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        found.words = "is " + entryKind(found.status) + " that " + accountName(::geteuid()) +
                      " cannot read (" + errorWords(errno) + ")";
        return found;
    }
    std::string text;
    errno = 0;
    found.hold = readHold(descriptor, &text);
    const bool read = errno == 0 && ::fstat(descriptor, &found.status) == 0;
    ::close(descriptor);
    if (!read) {
        found.words = "cannot be read (" + errorWords(errno) + ")";
        return found;
    }
    const Sighting seen = sightingOf(found.status, contentHash(text));
    // Whose write it is: where the file system keeps owners, its owner's
    // (a hold that names another account than its maker's is its maker's),
    // unless the file shows as the user's own while it names another
    // account (a view that shows every file as its viewer's); where it
    // keeps none (a share that squashes owners), the account it names.
    const bool ownersKept = look.ownersKept();
    uid_t account = found.hold.writer.account;
    if (ownersKept && owner != account && (owner != ::geteuid() || account == uid_t(-1)))
        account = owner;
    if (!found.hold.whole) {
        // Where the disk could link no whole hold in place, another copy
        // makes it there and writes it: while that lasts it is a write.
        if (startsAsHold(text) && look.mayWrite(ownersKept ? owner : ::geteuid()) &&
            !unchangedFor(seen, look.shareNow(), beingMadeFor)) {
            found.verdict = Verdict::Live;
            found.words = "another copy of the program is taking the file's hold now ('" + file +
                          "' beside it says so); try again when that write has ended";
            return found;
        }
        found.words = "is " + entryKind(found.status) + " that is no hold of this program's";
        return found;
    }
    const std::string maker =
        account == uid_t(-1) ? "'" + found.hold.accountName + "'" : accountName(account);
    // A file that shows as the user's own while it names another account is
    // seen through a view that shows every file as its viewer's: what the
    // view shows of anyone's permissions says nothing there either.
    const bool viewersOwn = owner == ::geteuid() && account != ::geteuid();
    if (account != uid_t(-1) && !viewersOwn && !look.mayWrite(account)) {
        found.words = "is the hold of a write of " + maker + "'s, which does not count: " + maker +
                      " may not write '" + look.name() + "'";
        return found;
    }
    found.hold.writer.account = account;
    const bool mine = account == ::geteuid();
    bool ended = false, here = false;
    if (sameProcess(found.hold.writer, thisProcess())) {
        // A copy knows the holds it holds, by the token it put in them.
        if (!found.hold.token.empty() && heldHere(found.hold.token)) {
            found.verdict = Verdict::Live;
            found.words = inUseWords(found.hold, account, true, file);
            return found;
        }
        ended = here = true;
    } else {
        const Liveness liveness = processLiveness(found.hold.writer);
        here = liveness != Liveness::NotHere;
        found.elsewhere = !here;
        ended = liveness == Liveness::Ended ||
                (liveness == Liveness::NotHere &&
                 unchangedFor(seen, look.shareNow(), holdAbandonedAfter));
    }
    if (!ended) {
        found.verdict = Verdict::Live;
        found.words = inUseWords(found.hold, account, false, file);
        if (!here)
            found.words += whenTakenOver(seen, look.shareNow(), file);
        return found;
    }
    // A hold of this machine is the user's leftover only where this process,
    // or the record of the copy that made it, knows its token: a file of
    // hers that merely looks like one (renamed to the hold's name by someone
    // who may rename entries here) stays as it is.
    // A hold of this machine is the user's leftover where it holds a token
    // (as every hold of this release does), whatever record is there or not
    // (a throwaway home, a cache cleared after a crash): the user's own
    // ended writes never fill the names a hold may take. Taking it over
    // removes that hold alone, and what holds its token; a file of hers
    // that merely looks like an older hold, with no token (renamed to the
    // hold's name by someone who may rename entries here), stays as it is.
    (void)madeHere;
    if (mine && (!here || !found.hold.token.empty())) {
        found.verdict = Verdict::Leftover;
        return found;
    }
    found.words = mine ? "names a write of " + maker +
                             "'s that has ended, but holds no token of this program's, so it "
                             "stays as it is"
                       : "was left by a write of " + maker + "'s that has ended";
    return found;
}

namespace {

// The hold with `token` at one of the names a hold of the files with the
// stem `stem` may take in `folder` (the user's own where `usersOwn`): its
// descriptor, with its name in `file`; -1 where none stands.
int openHoldWithToken(int folder, const std::string& stem, const std::string& token,
                      bool usersOwn, std::string& file) {
    if (token.empty())
        return -1;
    for (int place = 0; place < holdPlaces; ++place) {
        file = stem + (place == 0 ? ".hold" : ".hold-" + std::to_string(place + 1));
        const int held =
            ::openat(folder, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (held < 0)
            continue;
        struct stat status {};
        if (::fstat(held, &status) == 0 && S_ISREG(status.st_mode) &&
            (!usersOwn || status.st_uid == ::geteuid()) && readHold(held).token == token)
            return held;
        ::close(held);
    }
    return -1;
}

} // namespace

bool removeHoldByToken(int folder, const std::string& name, const std::string& token) {
    std::string file;
    const int held = openHoldWithToken(folder, temporaryStem(name), token, false, file);
    if (held < 0)
        return false;
    const bool removed = removeMadeFileAt(folder, file, held) == 0;
    ::close(held);
    return removed;
}

namespace {

// The stem of the names beside a file that the hold `file` is one of
// (".<stem>" of ".<stem>.hold" or ".<stem>.hold-N"), "" for another name.
std::string stemOfHold(const std::string& file) {
    size_t end = file.rfind(".hold");
    if (end == std::string::npos || end == 0)
        return "";
    const std::string rest = file.substr(end + 5);
    if (!rest.empty() && !(rest.size() == 2 && rest[0] == '-' && rest[1] >= '2' &&
                           rest[1] < char('1' + holdPlaces)))
        return "";
    return file.substr(0, end);
}

// Whether a hold of the user's own with `token` stands at one of the names
// a hold of the files with the names' stem `stem` may take, in `folder`.
bool holdBeside(int folder, const std::string& stem, const std::string& token) {
    std::string file;
    const int held = openHoldWithToken(folder, stem, token, true, file);
    if (held < 0)
        return false;
    ::close(held);
    return true;
}

// The token a hidden folder held as `held` keeps, "" where none can be read.
std::string folderToken(int held, bool* there = nullptr) {
    std::string kept;
    const int tokenFile =
        ::openat(held, folderTokenName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (there)
        *there = tokenFile >= 0;
    if (tokenFile >= 0) {
        struct stat status {};
        char bytes[64];
        const ssize_t size = ::fstat(tokenFile, &status) == 0 && S_ISREG(status.st_mode)
                                 ? ::pread(tokenFile, bytes, sizeof bytes, 0)
                                 : -1;
        kept.assign(bytes, size_t(std::max<ssize_t>(size, 0)));
        ::close(tokenFile);
    }
    return kept;
}

// Removes the hidden folders beside the files of stem `stem` that are the
// user's own, open to nobody else, and keep `token` (the token of the ended
// write's hold): what that write made, known by what its entries hold when
// no record of it is there. The number removed.
int removeFoldersHolding(int folder, const std::string& stem, const std::string& token) {
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return 0;
    }
    const std::string start = stem + ".writing-";
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing))
        if (std::string name = entry->d_name; name.size() == start.size() + 6 && name.starts_with(start))
            names.push_back(std::move(name));
    ::closedir(listing);
    int removed = 0;
    for (const std::string& name : names) {
        const int held =
            ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (held < 0)
            continue;
        struct stat status {};
        if (::fstat(held, &status) == 0 && status.st_uid == ::geteuid() &&
            (status.st_mode & 077) == 0 && folderToken(held) == token &&
            removeHeldTemporary(folder, name, held) == 0)
            ++removed;
        ::close(held);
    }
    return removed;
}

// Removes the temporary files beside the files of stem `stem` whose names
// carry `token`'s marks, the user's own, where only the user can change the
// folder (elsewhere a write's temporaries are in hidden folders, and a name
// says nothing of what someone else may have renamed to it). The number
// removed.
int removeFilesMarked(int folder, const std::string& stem, const std::string& token) {
    if (stem.empty() || token.empty() || !onlyTheUserChanges(folder))
        return 0;
    int removed = 0;
    for (int number = 0; number < markedTemporaries; ++number) {
        const std::string name = stem + ".writing-" + temporaryMark(token, number);
        const int held =
            ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (held < 0)
            continue;
        struct stat status {};
        if (::fstat(held, &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == ::geteuid() && removeMadeFileAt(folder, name, held) == 0)
            ++removed;
        ::close(held);
    }
    return removed;
}

} // namespace

int takeOver(int folder, const std::string& file, const Found& found, bool* unreached) {
    // Only while the name still holds the hold judged, the same content:
    // one another write took meanwhile stays.
    const int held = ::openat(folder, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (held < 0)
        return errno == ENOENT ? 0 : -1;
    struct stat now {};
    const Hold again = readHold(held);
    const bool same = ::fstat(held, &now) == 0 && now.st_ino == found.status.st_ino &&
                      now.st_size == found.status.st_size && again.token == found.hold.token &&
                      again.writer.process == found.hold.writer.process &&
                      stillNamed(folder, file, held);
    if (!same) {
        ::close(held);
        return 0;
    }
    // What that copy made goes first, while its hold still stands beside it
    // to show its temporaries as its own: what its record says it made,
    // where this user's cache keeps the record; else the hidden folders
    // that keep its token, where the hold is of this machine.
    if (!open_writes::clearLeftOf(found.hold.token, removeListed)) {
        if (unreached)
            *unreached = true;
        if (!found.elsewhere && !found.hold.token.empty()) {
            removeFoldersHolding(folder, stemOfHold(file), found.hold.token);
            removeFilesMarked(folder, stemOfHold(file), found.hold.token);
        }
    }
    const int error = removeMadeFileAt(folder, file, held);
    ::close(held);
    if (error == 0 || error == ENOENT || error == EEXIST)
        return 0;
    errno = error;
    return -1;
}

namespace {

// The folder at `path` as a record wrote it (where /proc showed it, no link
// on the way): opened only while no link is on the way now either.
int openRecordedFolder(const std::string& path) {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    return int(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
}

bool unreachable(int error) {
    return error == EIO || error == ENOTCONN || error == ESTALE || error == EHOSTDOWN ||
           error == EHOSTUNREACH || error == ETIMEDOUT || error == EINTR;
}

} // namespace

int removeListed(const std::string& folderPath, const std::string& name, const std::string& token) {
    const int folder = openRecordedFolder(folderPath);
    if (folder < 0)
        return unreachable(errno) ? -1 : 0;
    int outcome = 0;
    if (name.starts_with('/')) {
        outcome = removeHoldByToken(folder, name.substr(1), token) ? 1 : 0;
        ::close(folder);
        return outcome;
    }
    const int held = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (held < 0 || ::fstat(held, &status) != 0) {
        outcome = held < 0 && errno != ENOENT && errno != ELOOP ? -1 : 0;
    } else if (S_ISDIR(status.st_mode)) {
        // A hidden folder: only where the token in it is the one its write
        // put there (or, killed as it was being made, it holds nothing more
        // than a beginning of that token).
        bool tokenThere = false;
        const std::string kept = folderToken(held, &tokenThere);
        const bool whole = !token.empty() && kept == token;
        const bool begun = !token.empty() && token.starts_with(kept) && folderEntries(held) <=
                                                                          (tokenThere ? 1 : 0);
        if (whole || begun)
            outcome = removeHeldTemporary(folder, name, held) == 0 ? 1 : -1;
    } else if (S_ISREG(status.st_mode) && !token.empty()) {
        // A line without a token names nothing to remove. A hold or its
        // draft holds the token itself (or, killed as it was written, no
        // more than a beginning of a hold); a temporary file of the user's,
        // whose content is the user's data, is known by the hold of its
        // write that still stands beside it with that token.
        std::string text;
        const Hold hold = readHold(held, &text);
        const std::string writing = ".writing-";
        const size_t at = name.size() > writing.size() + 6 ? name.size() - writing.size() - 6 : 0;
        const bool temporary = at > 0 && name.compare(at, writing.size(), writing) == 0;
        const bool ours =
            (hold.whole && hold.token == token) ||
            (!hold.whole && startsAsHold(text) && status.st_uid == ::geteuid()) ||
            (temporary && status.st_uid == ::geteuid() &&
             (holdBeside(folder, name.substr(0, at), token) ||
              (markedBy(name, token) && onlyTheUserChanges(folder))));
        if (ours) {
            const int error = removeMadeFileAt(folder, name, held);
            outcome = error == 0 ? 1 : error == EEXIST || error == ENOENT ? 0 : -1;
        }
    }
    if (held >= 0)
        ::close(held);
    ::close(folder);
    return outcome;
}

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

std::string temporaryMark(const std::string& token, int number) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uint64_t hash = contentHash(token + "/" + std::to_string(number));
    std::string mark;
    for (int i = 0; i < 6; ++i, hash /= sizeof letters - 1)
        mark += letters[hash % (sizeof letters - 1)];
    return mark;
}

bool markedBy(const std::string& temporary, const std::string& token) {
    if (token.empty() || temporary.size() < 6)
        return false;
    const std::string mark = temporary.substr(temporary.size() - 6);
    for (int number = 0; number < markedTemporaries; ++number)
        if (temporaryMark(token, number) == mark)
            return true;
    return false;
}

int whileBusy(const std::function<int()>& act) {
    int error = act();
    for (int wait = 5; error == EBUSY && wait <= 640; wait *= 2) {
        ::usleep(useconds_t(wait) * 1000);
        error = act();
    }
    return error;
}

bool stillNamed(int folder, const std::string& name, int descriptor) {
    struct stat named {
    }, held{};
    return statusNowAt(folder, name, named) == 0 && ::fstat(descriptor, &held) == 0 &&
           named.st_ino == held.st_ino &&
           named.st_dev == held.st_dev;
}

std::string errorWords(int error) {
    switch (error) {
    case EIO:
        return "the disk reported an error";
    case ENOTCONN:
    case ESTALE:
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return "the share could not be reached";
    case EACCES:
    case EPERM:
        return "permission denied";
    default:
        return errorText(error);
    }
}

} // namespace tzwin32::hold_places
