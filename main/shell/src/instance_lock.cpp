#include "shell/instance_lock.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <chrono>
#include <utility>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>

#include "services/data_folders.h"
#include "tzwin32/entries.h"
#include "tzwin32/liveness.h"
#include "tzwin32/user_only.h"

namespace shell {

namespace {

namespace fs = std::filesystem;

std::string inQuotes(const std::string& path) {
    return "'" + path + "'";
}

enum class Outcome { Taken, Held, Unusable };

// Removes what is at `path` when it is not a file of the user's own: a link
// (never followed), a folder, a device or pipe, or a file another account
// (root) left. Only the user can add names to the folder, so this clears the
// user's own debris, not a stranger's lock. "" or why not.
std::string clearNonLock(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return "";
    if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
        return "";
    const int removed =
        S_ISDIR(info.st_mode) ? tzwin32::removeEmptyFolder(path) : tzwin32::removeFile(path);
    if (removed != 0)
        return inQuotes(path) +
               " is in the way of the lock and cannot be removed: " + std::strerror(removed);
    return "";
}

// Opens the file at `path` (the lock, the share's clock) with `access`,
// made (0600) where it is missing, through the door; its name never
// followed through a link; the descriptor, or -errno.
int openOrMake(const std::string& path, int access) {
    const int fd = ::open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT)
        return fd >= 0 ? fd : -errno;
    const fs::path lock(path);
    const int folder = ::open(lock.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return -errno;
    const int made =
        tzwin32::makeFileAt(folder, lock.filename().string(), access | O_NONBLOCK, 0600);
    ::close(folder);
    return made;
}

// Who holds the data folder's lock, as its content says. "machine",
// "process" and "account" name it in words (older releases wrote only
// those); the rest tells the very process: its machine id, boot, pid
// namespace, start time and account.
struct Owner {
    std::string machine;
    long long process = 0;
    std::string account;
    bool marked = false;
    tzwin32::ProcessMark mark;
    unsigned long long serial = 0;
    std::string bytes;
};

Owner readOwner(int fd) {
    Owner owner;
    // Asked of the file system itself: where the share is mounted to keep
    // what it read (sshfs's kernel_cache), even a lock opened afresh reads
    // back what this copy wrote after another machine wrote over it.
    struct stat asked {};
    (void)tzwin32::statusNow(fd, asked);
    char buffer[1024];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return owner;
    owner.bytes.assign(buffer, std::size_t(n));
    const std::string& text = owner.bytes;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "machine")
            owner.machine = value;
        else if (key == "account")
            owner.account = value;
        else if (key == "process")
            owner.process = tzwin32::parseProcessNumber(value);
        else if (key == "machine-id")
            owner.mark.machine = value;
        else if (key == "boot")
            owner.mark.boot = value;
        else if (key == "pidns")
            owner.mark.space = value;
        else if (key == "start")
            owner.mark.start = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "serial")
            owner.serial = std::strtoull(value.c_str(), nullptr, 10);
    }
    owner.marked = !owner.mark.machine.empty() && !owner.mark.boot.empty();
    owner.mark.host = owner.machine;
    owner.mark.process = owner.process;
    // Whatever the file says of its account, it is the user's own file: a
    // copy of the user's is a process of the user's.
    owner.mark.account = ::geteuid();
    return owner;
}

std::string accountName() {
    if (const passwd* entry = ::getpwuid(::geteuid()))
        return entry->pw_name;
    return std::to_string(::geteuid());
}

bool namesThisCopy(const Owner& owner) {
    const tzwin32::ProcessMark self = tzwin32::thisProcess();
    return owner.marked && owner.mark.machine == self.machine && owner.mark.boot == self.boot &&
           owner.mark.space == self.space && owner.process == self.process &&
           owner.mark.start == self.start;
}

// The share's own clock in `folder`: the stamps the server gives a file of
// the user's there as it is written now, ".tazmero.clock" beside the lock.
bool shareClock(const std::string& folder, struct stat& now) {
    const std::string path = folder + "/.tazmero.clock";
    const int fd = openOrMake(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool stamped = ::fstat(fd, &now) == 0 && S_ISREG(now.st_mode) &&
                         now.st_uid == ::geteuid() && ::pwrite(fd, "\n", 1, 0) == 1 &&
                         ::fstat(fd, &now) == 0;
    ::close(fd);
    return stamped;
}

// The copy the lock file names still runs: on this machine its very
// process (id, start time, boot and account); another machine's while its
// lock still changes, by the share's clock or by this machine's watching,
// never by this machine's clock.
bool ownerRuns(const Owner& owner, int fd, const std::string& folder) {
    if (owner.process == 0 || namesThisCopy(owner))
        return false;
    if (owner.marked) {
        const tzwin32::Liveness liveness = tzwin32::processLiveness(owner.mark);
        if (liveness != tzwin32::Liveness::NotHere)
            return liveness == tzwin32::Liveness::Running;
    } else if (owner.machine == MachineName() && ::kill(pid_t(owner.process), 0) != 0 &&
               errno == ESRCH) {
        // An older release's lock of this machine names no start time: a
        // process that is gone is gone; one that is there proves nothing.
        return false;
    }
    struct stat info {
    }, now{};
    if (::fstat(fd, &info) != 0)
        return false;
    const bool clock = shareClock(folder, now);
    return !tzwin32::unchangedFor(tzwin32::sightingOf(info, tzwin32::contentHash(owner.bytes)),
                                  clock ? &now : nullptr, InstanceLock::kAbandonedAfter);
}

// The lock's content naming this copy; the same length at every refresh,
// so that a reader on another machine never finds half of it.
std::string ownerRecord(unsigned long long serial) {
    const tzwin32::ProcessMark self = tzwin32::thisProcess();
    char number[24];
    std::snprintf(number, sizeof number, "%020llu", serial);
    return "machine=" + MachineName() + "\nprocess=" + std::to_string(::getpid()) +
           "\naccount=" + accountName() + "\nmachine-id=" + self.machine + "\nboot=" + self.boot +
           "\npidns=" + self.space + "\nstart=" + std::to_string(self.start) +
           "\nuid=" + std::to_string(::geteuid()) + "\nserial=" + number + "\n";
}

// The lock at `path` as the share holds it now: opened afresh, since a
// descriptor held open may read back what this copy wrote (the share's pages
// kept on this machine) after another machine wrote over it. False where it
// cannot be read.
bool readAfresh(const std::string& path, Owner& owner) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    owner = readOwner(fd);
    struct stat info {};
    const bool read = !owner.bytes.empty() || (::fstat(fd, &info) == 0 && info.st_size == 0);
    ::close(fd);
    return read;
}

bool writeOwner(int fd, unsigned long long serial) {
    const std::string record = ownerRecord(serial);
    if (::pwrite(fd, record.data(), record.size(), 0) != ssize_t(record.size()) ||
        ::ftruncate(fd, off_t(record.size())) != 0)
        return false;
    // Another machine reads it through the share's server.
    ::fdatasync(fd);
    return true;
}

} // namespace

std::string MachineName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0])
        return "localhost";
    return name;
}

// Opens and locks the lock files; a friend of InstanceLock for its descriptors.
struct InstanceLockTaker {
    InstanceLock& lock;

    // Locks the file `path` in a folder that passed the checks. A file
    // already there is locked also where nothing can be written (a home
    // that became read-only or full), since a lock on an open file writes
    // nothing. `why` tells why a place could not be used. With
    // `namesOwner` (a folder other machines may see) the file's content
    // decides too, and then names this copy.
    Outcome take(const std::string& path, std::string& why, bool namesOwner) {
        if (why = clearNonLock(path); !why.empty())
            return Outcome::Unusable;
        int fd = openOrMake(path, O_RDWR);
        const int createError = -fd;
        if (fd < 0)
            fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            why =
                "the lock " + inQuotes(path) + " cannot be written: " + std::strerror(createError);
            return Outcome::Unusable;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
            ::close(fd);
            why = "the lock " + inQuotes(path) + " is not a file of the user's own";
            return Outcome::Unusable;
        }
        // Whoever can open the file could hold its lock: it is the user's alone.
        if (info.st_mode & 077)
            ::fchmod(fd, 0600);
        auto held = [&](const Owner& owner) {
            lock.heldBy = path;
            lock.heldOnMachine = owner.machine;
            lock.heldByProcess = long(owner.process);
            ::close(fd);
            return Outcome::Held;
        };
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK)
                return held(namesOwner ? readOwner(fd) : Owner{});
            // A share that refuses flock: only the content can tell.
            if (!namesOwner) {
                ::close(fd);
                why = "the lock " + inQuotes(path) + " cannot be taken: " + std::strerror(error);
                return Outcome::Unusable;
            }
        }
        if (namesOwner) {
            // flock holds per machine (per mount) on shares: the copy the
            // file names may run on another.
            const std::string folder = fs::path(path).parent_path().string();
            if (const Owner owner = readOwner(fd); ownerRuns(owner, fd, folder))
                return held(owner);
            // Written once every other place is taken (claim()): a start
            // that another place refuses changes nothing here.
            lock.ownerRecord_ = fd;
            lock.ownerPath_ = path;
        }
        lock.descriptors_.push_back(fd);
        lock.paths.push_back(path);
        return Outcome::Taken;
    }

    // The start is refused: the data folder's lock is not written, nor
    // emptied at the release.
    void leaveRecord() { lock.ownerRecord_ = -1; }

    // Writes this copy's name into the data folder's lock. Of two machines
    // writing at once, the later write stays: the other reads it back and
    // gives way (false). A lock that cannot be written (a home that became
    // read-only or full) stays locked, unnamed.
    bool claim() {
        const int fd = lock.ownerRecord_;
        if (fd < 0)
            return true;
        if (!lock.writeRecord(fd)) {
            lock.ownerRecord_ = -1;
            return true;
        }
        const std::string folder = fs::path(lock.ownerPath_).parent_path().string();
        if (const Owner now = readOwner(fd); !namesThisCopy(now) && ownerRuns(now, fd, folder)) {
            lock.heldBy = lock.ownerPath_;
            lock.heldOnMachine = now.machine;
            lock.heldByProcess = long(now.process);
            return false;
        }
        return true;
    }

    // Takes the lock `name` in `folder` when no other account can reach the
    // folder. False when a running copy holds it.
    bool takeIn(const std::string& folder, const std::string& name, bool privateFolder,
                bool& taken) {
        std::string why = privateFolder ? tzwin32::PrivateFolderProblem(folder)
                                        : tzwin32::SafePathProblem(folder);
        if (why.empty()) {
            // The private places are this machine's own; the data folder
            // may be a network home.
            const Outcome outcome = take(folder + "/" + name, why, !privateFolder);
            if (outcome == Outcome::Held)
                return false;
            taken = taken || outcome == Outcome::Taken;
        }
        if (!why.empty())
            lock.passedOver.push_back(why);
        return true;
    }
};

InstanceLock::InstanceLock(InstanceLock&& other) noexcept {
    *this = std::move(other);
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        release();
        state = other.state;
        paths = std::move(other.paths);
        heldBy = std::move(other.heldBy);
        heldOnMachine = std::move(other.heldOnMachine);
        heldByProcess = other.heldByProcess;
        ownerRecord_ = std::exchange(other.ownerRecord_, -1);
        ownerPath_ = std::move(other.ownerPath_);
        takenOver_ = other.takenOver_;
        serial_ = other.serial_;
        writtenAt_ = other.writtenAt_;
        error = std::move(other.error);
        passedOver = std::move(other.passedOver);
        notice = std::move(other.notice);
        descriptors_ = std::move(other.descriptors_);
        other.descriptors_.clear();
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    release();
}

void InstanceLock::release() {
    // An ended copy leaves no name that a start on another machine would
    // wait for; a lock another copy took over is that copy's.
    Owner owner;
    if (ownerRecord_ >= 0 && !takenOver_ && readAfresh(ownerPath_, owner) && namesThisCopy(owner))
        (void)!::ftruncate(ownerRecord_, 0);
    ownerRecord_ = -1;
    for (int fd : descriptors_)
        ::close(fd);
    descriptors_.clear();
}

bool InstanceLock::writeRecord(int fd) {
    if (!writeOwner(fd, ++serial_))
        return false;
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    writtenAt_ = now.tv_sec;
    return true;
}

std::chrono::seconds InstanceLock::sinceWritten() const {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::seconds(now.tv_sec - writtenAt_);
}

void InstanceLock::reclaim() {
    // The data folder is judged at the start; the lock's own name is never
    // followed through a link.
    const int fd = openOrMake(ownerPath_, O_RDWR);
    if (fd < 0)
        return;
    struct stat made {
    }, held{};
    if (::fstat(fd, &made) != 0 || !S_ISREG(made.st_mode) || made.st_uid != ::geteuid() ||
        (::fstat(ownerRecord_, &held) == 0 && held.st_dev == made.st_dev &&
         held.st_ino == made.st_ino)) {
        ::close(fd);
        writeRecord(ownerRecord_);
        return;
    }
    // A start on this machine that holds the new file now is refused by the
    // locks this copy keeps elsewhere, and lets it go: the next look takes it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return;
    }
    if (!writeRecord(fd)) {
        ::close(fd);
        return;
    }
    std::replace(descriptors_.begin(), descriptors_.end(), ownerRecord_, fd);
    ::close(ownerRecord_);
    ownerRecord_ = fd;
}

bool InstanceLock::stillHeld() {
    if (takenOver_)
        return false;
    if (ownerRecord_ < 0)
        return true;
    const int fd = ::open(ownerPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Removed (by the user, as the README says, or a cleaner): made
        // again. A lock that cannot be read is taken to be held still.
        if (errno == ENOENT)
            reclaim();
        return true;
    }
    const Owner owner = readOwner(fd);
    struct stat info {};
    const bool read = !owner.bytes.empty() || (::fstat(fd, &info) == 0 && info.st_size == 0);
    if (!read || namesThisCopy(owner)) {
        ::close(fd);
        return true;
    }
    // Only another copy that runs, on this machine or another, took it; an
    // empty lock (a sync tool or a cleaner emptied it) or one naming a copy
    // that ended is this copy's again.
    const std::string folder = fs::path(ownerPath_).parent_path().string();
    const bool taken = ownerRuns(owner, fd, folder);
    ::close(fd);
    if (!taken) {
        reclaim();
        return true;
    }
    takenOver_ = true;
    heldBy = ownerPath_;
    heldOnMachine = owner.machine;
    heldByProcess = long(owner.process);
    return false;
}

bool InstanceLock::refresh() {
    // A lock another running copy took over is left to it. The lock is
    // written again, not only touched: the share's server stamps a write
    // with its own clock, where some shares stamp a touch with this
    // machine's.
    if (!stillHeld())
        return false;
    if (ownerRecord_ >= 0)
        writeRecord(ownerRecord_);
    return true;
}

InstanceLock LockInstance(const std::string& documents) {
    InstanceLockPlaces places;
    places.dataFolder = AppDataFolder(documents);
    return LockInstance(places);
}

InstanceLock LockInstance(const InstanceLockPlaces& places) {
    InstanceLock lock;
    InstanceLockTaker taker{lock};
    // The data folder by its real path: every spelling of it (a HOME through
    // a link) is the same folder and gives the same key.
    const int made = tzwin32::makeFolders(places.dataFolder, 0777);
    std::error_code probe;
    const bool dataFolderMade = made == 0 || fs::is_directory(places.dataFolder, probe);
    std::string dataFolder = places.dataFolder;
    if (char* real = ::realpath(places.dataFolder.c_str(), nullptr)) {
        dataFolder = real;
        std::free(real);
    }
    const std::string key =
        QCryptographicHash::hash(QByteArray::fromStdString(dataFolder), QCryptographicHash::Sha1)
            .toHex()
            .left(16)
            .toStdString();
    const std::string name = "tazmero-" + key + ".lock";
    bool taken = false;
    auto running = [&] {
        // A refused start leaves every lock as it found it.
        taker.leaveRecord();
        lock.release();
        lock.paths.clear();
        lock.state = InstanceLock::State::AlreadyRunning;
        return std::move(lock);
    };
    if (!dataFolderMade)
        lock.passedOver.push_back("the data folder " + inQuotes(dataFolder) +
                                  " cannot be made: " + std::strerror(made));
    else if (!taker.takeIn(dataFolder, ".tazmero.lock", false, taken))
        return running();
    // Only the data folder's lock is seen by copies on other machines that
    // share the folder: a start that cannot keep it there says so.
    if (!lock.passedOver.empty() && lock.paths.empty())
        lock.notice = "the lock is not kept in the per-user folder " + inQuotes(dataFolder) +
                      ", so a copy started on another machine that shares that folder does "
                      "not see this one: " +
                      lock.passedOver.front();
    if (!taker.takeIn(places.runtimeFolder, name, true, taken))
        return running();
    // A copy that could use neither place above keeps its lock in a folder
    // of its own in /tmp: every start looks into each of them.
    std::vector<std::string> temporary = tzwin32::PrivateTemporaryFolders(places.temporaryFolder);
    if (!taken) {
        std::string own, why;
        if (tzwin32::PrivateTemporaryFolder(places.temporaryFolder, own, why)) {
            if (!taker.takeIn(own, name, true, taken))
                return running();
            // Every other folder too, found after this one was locked: of two
            // starts at the same moment, at least the later one sees the other.
            temporary = tzwin32::PrivateTemporaryFolders(places.temporaryFolder);
        } else {
            lock.passedOver.push_back(why);
        }
    }
    for (const std::string& folder : temporary)
        if (std::find(lock.paths.begin(), lock.paths.end(), folder + "/" + name) ==
                lock.paths.end() &&
            !taker.takeIn(folder, name, true, taken))
            return running();
    if (!taken) {
        lock.error = "no place for the lock that is the user's alone can be used:";
        for (std::size_t i = 0; i < lock.passedOver.size(); ++i)
            lock.error += (i ? "; " : " ") + lock.passedOver[i];
        return lock;
    }
    if (!taker.claim())
        return running();
    lock.state = InstanceLock::State::Taken;
    return lock;
}

} // namespace shell
