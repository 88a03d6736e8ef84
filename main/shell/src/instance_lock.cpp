#include "shell/instance_lock.h"

#include <QCryptographicHash>
#include <QLockFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "tzwin32/user_only.h"

namespace shell {

namespace {

// Removes what is at `path` when it is not a lock file of the user's own: a
// link (never followed), a folder, a device or pipe, or a file another
// account (root) left. Only the user can add names to the folder, so this
// clears the user's own debris, not a stranger's lock. "" or why not.
std::string clearNonLock(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return "";
    if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
        return "";
    int removed = S_ISDIR(info.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
    if (removed != 0)
        return "'" + path +
               "' is in the way of the lock and cannot be removed: " + std::strerror(errno);
    return "";
}

} // namespace

InstanceLock LockInstance(const std::string& documents) {
    InstanceLock lock;
    QByteArray key =
        QCryptographicHash::hash(QByteArray::fromStdString(documents), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    if (!tzwin32::PrivatePath("tazmero-" + key.toStdString() + ".lock", lock.path, lock.error))
        return lock;
    if (lock.error = clearNonLock(lock.path); !lock.error.empty())
        return lock;
    auto file = std::make_unique<QLockFile>(QString::fromStdString(lock.path));
    // A lock whose copy has ended (its process is gone) is taken over.
    if (file->tryLock(0)) {
        lock.state = InstanceLock::State::Taken;
        lock.file = std::move(file);
    } else if (file->error() == QLockFile::LockFailedError) {
        lock.state = InstanceLock::State::AlreadyRunning;
    } else {
        lock.error = "the lock '" + lock.path + "' cannot be written";
    }
    return lock;
}

} // namespace shell
