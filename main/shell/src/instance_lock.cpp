#include "shell/instance_lock.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>

#include "services/data_folders.h"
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
    int removed = S_ISDIR(info.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
    if (removed != 0)
        return inQuotes(path) +
               " is in the way of the lock and cannot be removed: " + std::strerror(errno);
    return "";
}

} // namespace

// Opens and locks the lock files; a friend of InstanceLock for its descriptors.
struct InstanceLockTaker {
    InstanceLock& lock;

    // Locks the file `path` in a folder that passed the checks. A file
    // already there is locked also where nothing can be written (a home
    // that became read-only or full), since a lock on an open file writes
    // nothing. `why` tells why a place could not be used.
    Outcome take(const std::string& path, std::string& why) {
        if (why = clearNonLock(path); !why.empty())
            return Outcome::Unusable;
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        const int createError = errno;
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
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) {
                lock.heldBy = path;
                return Outcome::Held;
            }
            why = "the lock " + inQuotes(path) + " cannot be taken: " + std::strerror(error);
            return Outcome::Unusable;
        }
        lock.descriptors_.push_back(fd);
        lock.paths.push_back(path);
        return Outcome::Taken;
    }

    // Takes the lock `name` in `folder` when no other account can reach the
    // folder. False when a running copy holds it.
    bool takeIn(const std::string& folder, const std::string& name, bool privateFolder,
                bool& taken) {
        std::string why = privateFolder ? tzwin32::PrivateFolderProblem(folder)
                                        : tzwin32::SafePathProblem(folder);
        if (why.empty()) {
            const Outcome outcome = take(folder + "/" + name, why);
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
        error = std::move(other.error);
        passedOver = std::move(other.passedOver);
        descriptors_ = std::move(other.descriptors_);
        other.descriptors_.clear();
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    release();
}

void InstanceLock::release() {
    for (int fd : descriptors_)
        ::close(fd);
    descriptors_.clear();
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
    std::error_code ec;
    fs::create_directories(places.dataFolder, ec);
    std::error_code probe;
    const bool dataFolderMade = !ec || fs::is_directory(places.dataFolder, probe);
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
        lock.release();
        lock.paths.clear();
        lock.state = InstanceLock::State::AlreadyRunning;
        return std::move(lock);
    };
    if (!dataFolderMade)
        lock.passedOver.push_back("the data folder " + inQuotes(dataFolder) +
                                  " cannot be made: " + ec.message());
    else if (!taker.takeIn(dataFolder, ".tazmero.lock", false, taken))
        return running();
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
    lock.state = InstanceLock::State::Taken;
    return lock;
}

} // namespace shell
