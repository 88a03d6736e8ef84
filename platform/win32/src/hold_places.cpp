#include "hold_places.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/random.h>
#include <unistd.h>

#include "open_writes.h"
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

std::string padded(const std::string& text, size_t width) {
    std::string field = text.empty() ? "-" : text;
    if (field.size() < width)
        field.append(width - field.size(), ' ');
    return field;
}

std::string number(unsigned long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%020llu", value);
    return text;
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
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
        else if (key == "draft")
            hold.draft = value == "-" ? "" : value;
        else if (key == "process") {
            const size_t gap = value.find(' ');
            hold.writer.process = parseProcessNumber(value.substr(0, gap));
            if (gap != std::string::npos)
                hold.writer.start = std::strtoull(value.c_str() + gap + 1, nullptr, 10);
        } else if (key == "temporary") {
            // The name (padded to its width), then the file's inode; the
            // release before wrote the name, the device and the inode.
            std::string rest = trimmed(value);
            Recorded recorded;
            size_t inode = rest.rfind(' ');
            if (inode == std::string::npos)
                continue;
            recorded.inode = std::strtoull(rest.c_str() + inode + 1, nullptr, 10);
            rest = trimmed(rest.substr(0, inode));
            if (old)
                rest = rest.substr(0, rest.find(' '));
            recorded.name = rest;
            if (recorded.name != "-" && !recorded.name.empty())
                hold.temporaries.push_back(recorded);
        }
    }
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

bool isDraftOf(const std::string& draft, const std::string& name) {
    return named(draft, name, ".holding-");
}

std::string content(const std::string& draft, const std::vector<Recorded>& temporaries,
                    size_t width, unsigned long long serial) {
    const ProcessMark self = thisProcess();
    std::string text = std::string(mark) + "\naccount " + accountName(::geteuid()) + "\nhost " +
                       self.host + "\nmachine " + self.machine + "\nboot " + self.boot +
                       "\npidns " + self.space + "\nprocess " + std::to_string(self.process) + " " +
                       std::to_string(self.start) + "\ndraft " + (draft.empty() ? "-" : draft) +
                       "\n";
    for (const Recorded& recorded : temporaries)
        text += "temporary " + padded(recorded.name, width) + " " + number(recorded.inode) + "\n";
    return text + "serial " + number(serial) + "\nend\n";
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

int makeDraft(int folder, const std::string& name,
              const std::function<std::string(const std::string&)>& content, Draft& draft,
              bool nameless) {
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
            open_writes::making(folder, draft.name);
            draft.descriptor = ::openat(folder, draft.name.c_str(),
                                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (draft.descriptor >= 0)
                break;
            const int error = errno;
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
    const bool written = writeAll(draft.descriptor, content(draft.name));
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
        if (draft.descriptor >= 0 && stillNamed(folder, draft.name, draft.descriptor))
            ::unlinkat(folder, draft.name.c_str(), 0);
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
        if (makeDraft(
                folder_, name_, [](const std::string& own) { return content(own, {}, 0, 0); },
                probe) == 0) {
            probe_ = probe.status;
            probeMade_ = true;
        }
        dropDraft(folder_, probe);
    }
    return probeMade_ ? &probe_ : nullptr;
}

bool Look::mayWrite(uid_t account) {
    if (account == ::geteuid() || account == 0)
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

Found examine(Look& look, const std::string& file, bool (*heldHere)(const struct stat&)) {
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
    const uid_t maker = found.status.st_uid;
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
    char bytes[longestHold];
    const ssize_t size = ::pread(descriptor, bytes, sizeof bytes, 0);
    const bool read = size >= 0 && ::fstat(descriptor, &found.status) == 0;
    ::close(descriptor);
    if (!read) {
        found.words = "cannot be read (" + errorWords(errno) + ")";
        return found;
    }
    const std::string text(bytes, size_t(size));
    found.hold = parse(text);
    const Sighting seen = sightingOf(found.status, contentHash(text));
    if (!found.hold.whole) {
        // Where the disk could link no whole hold in place, another copy
        // makes it there and writes it: while that lasts it is a write.
        if (startsAsHold(text) && look.mayWrite(maker) &&
            !unchangedFor(seen, look.shareNow(), beingMadeFor)) {
            found.verdict = Verdict::Live;
            found.words = "another copy of the program is taking the file's hold now ('" + file +
                          "' beside it says so); try again when that write has ended";
            return found;
        }
        found.words = "is " + entryKind(found.status) + " that is no hold of this program's";
        return found;
    }
    if (!look.mayWrite(maker)) {
        found.words = "is the hold of a write of " + accountName(maker) +
                      "'s, which does not count: " + accountName(maker) + " may not write '" +
                      look.name() + "'";
        return found;
    }
    found.hold.writer.account = maker;
    bool ended = false;
    if (sameProcess(found.hold.writer, thisProcess())) {
        // A copy knows the holds it holds: one naming it that it no longer
        // holds (its removal failed) is its own leftover.
        if (heldHere(found.status)) {
            found.verdict = Verdict::Live;
            found.words = inUseWords(found.hold, maker, true, file);
            return found;
        }
        ended = true;
    } else {
        const Liveness liveness = processLiveness(found.hold.writer);
        ended = liveness == Liveness::Ended ||
                (liveness == Liveness::NotHere &&
                 unchangedFor(seen, look.shareNow(), holdAbandonedAfter));
    }
    if (!ended) {
        found.verdict = Verdict::Live;
        found.words = inUseWords(found.hold, maker, false, file);
        return found;
    }
    if (maker == ::geteuid()) {
        found.verdict = Verdict::Leftover;
        return found;
    }
    // Another account's: what its write made is its to remove.
    found.words = "was left by a write of " + accountName(maker) + "'s that has ended";
    return found;
}

int removeRecordedTemporary(int folder, const std::string& name, const Recorded& recorded) {
    if (!isTemporaryOf(recorded.name, name))
        return 0;
    const int held =
        ::openat(folder, recorded.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (held < 0)
        return 0;
    // By its inode alone: another machine's view of a share gives it another
    // device number.
    struct stat status {};
    const bool ours = ::fstat(held, &status) == 0 && status.st_uid == ::geteuid() &&
                      (recorded.inode == 0 || status.st_ino == ino_t(recorded.inode)) &&
                      (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode));
    if (ours)
        removeHeldTemporary(folder, recorded.name, held);
    ::close(held);
    return ours ? 1 : 0;
}

int takeOver(int folder, const std::string& name, const std::string& file, const Found& found) {
    int removed = 0;
    for (const Recorded& recorded : found.hold.temporaries)
        removed += removeRecordedTemporary(folder, name, recorded);
    struct stat now {};
    if (isDraftOf(found.hold.draft, name) &&
        ::fstatat(folder, found.hold.draft.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_ino == found.status.st_ino)
        ::unlinkat(folder, found.hold.draft.c_str(), 0);
    // Only while the name still names the hold judged: one another write
    // took meanwhile stays.
    if (::fstatat(folder, file.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_ino == found.status.st_ino && now.st_dev == found.status.st_dev &&
        ::unlinkat(folder, file.c_str(), 0) != 0)
        return -1;
    return removed;
}

bool stillNamed(int folder, const std::string& name, int descriptor) {
    struct stat named {
    }, held{};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(descriptor, &held) == 0 && named.st_ino == held.st_ino &&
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
