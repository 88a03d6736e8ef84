#include "tzwin32/entries.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tzwin32 {

namespace {

// 0 where `name` is one entry of a folder held as `folder`, else why not.
int refusedName(int folder, const std::string& name) {
    if (folder < 0)
        return EBADF;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return EINVAL;
    return 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A name no one else could have chosen in advance.
std::string randomName() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = ".tz-unnamed-";
    for (int i = 0; i < 16; ++i)
        name += letters[generator() % (sizeof letters - 1)];
    return name;
}

} // namespace

int makeFolderAt(int folder, const std::string& name, mode_t mode) {
    if (const int refused = refusedName(folder, name))
        return refused;
    return ::mkdirat(folder, name.c_str(), mode) == 0 ? 0 : errno;
}

int makeFileAt(int folder, const std::string& name, int flags, mode_t mode) {
    if (const int refused = refusedName(folder, name))
        return -refused;
    const int made =
        ::openat(folder, name.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    return made >= 0 ? made : -errno;
}

int makeUnnamedFileAt(int folder, mode_t mode) {
    if (folder < 0)
        return -EBADF;
    const int unnamed = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (unnamed >= 0)
        return unnamed;
    const int error = errno;
    // Only "this file system has no unnamed files" falls back; a folder the
    // user may not write in, or a full disk, is the answer itself.
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL && error != ENOENT)
        return -error;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = randomName();
        const int made = makeFileAt(folder, name, O_RDWR, mode);
        if (made == -EEXIST)
            continue;
        if (made < 0)
            return made;
        if (const int gone = removeMadeFileAt(folder, name, made)) {
            ::close(made);
            return -gone;
        }
        return made;
    }
    return -EEXIST;
}

namespace {

// Whether the file system of `held` (a folder or file) is a disk of this
// machine's, whose kernel sees every change as it is made: there nothing
// kept needs asking again, and dropping a file's pages would only cost a
// write to the disk.
bool onThisMachine(int held) {
    struct statfs kind {};
    if (::fstatfs(held, &kind) != 0)
        return false;
    switch (static_cast<unsigned long>(kind.f_type)) {
    case 0xEF53:     // ext2/3/4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0x794C7630: // overlayfs
    case 0xF2F52010: // f2fs
    case 0x2FC12FC1: // zfs
    case 0x3153464A: // jfs
    case 0x52654973: // reiserfs
    case 0x4D44:     // vfat
    case 0x2011BAB0: // exfat
    case 0x7366746E: // ntfs3
        return true;
    default:
        return false;
    }
}

int asked(int folder, const char* name, int flags, struct stat& status) {
    struct statx now {};
    const int sync = onThisMachine(folder) ? AT_STATX_SYNC_AS_STAT : AT_STATX_FORCE_SYNC;
    if (::statx(folder, name, flags | sync, STATX_BASIC_STATS, &now) != 0) {
        if (errno != ENOSYS)
            return errno;
        return ::fstatat(folder, name, &status, flags) == 0 ? 0 : errno;
    }
    status = {};
    status.st_dev = makedev(now.stx_dev_major, now.stx_dev_minor);
    status.st_rdev = makedev(now.stx_rdev_major, now.stx_rdev_minor);
    status.st_ino = now.stx_ino;
    status.st_mode = now.stx_mode;
    status.st_nlink = now.stx_nlink;
    status.st_uid = now.stx_uid;
    status.st_gid = now.stx_gid;
    status.st_size = off_t(now.stx_size);
    status.st_blksize = blksize_t(now.stx_blksize);
    status.st_blocks = blkcnt_t(now.stx_blocks);
    status.st_atim = {now.stx_atime.tv_sec, now.stx_atime.tv_nsec};
    status.st_mtim = {now.stx_mtime.tv_sec, now.stx_mtime.tv_nsec};
    status.st_ctim = {now.stx_ctime.tv_sec, now.stx_ctime.tv_nsec};
    return 0;
}

} // namespace

int statusNowAt(int folder, const std::string& name, struct stat& status) {
    if (const int refused = refusedName(folder, name))
        return refused;
    return asked(folder, name.c_str(), AT_SYMLINK_NOFOLLOW, status);
}

int statusNow(int descriptor, struct stat& status) {
    if (const int error = asked(descriptor, "", AT_EMPTY_PATH, status))
        return error;
    // What the kernel kept of its content from before goes: the next read
    // asks the file system (a share's cache may hold another file's bytes
    // under this one's number).
    if (S_ISREG(status.st_mode) && !onThisMachine(descriptor))
        (void)::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
    return 0;
}

int removeFileAt(int folder, const std::string& name) {
    if (const int refused = refusedName(folder, name))
        return refused;
    return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
}

int removeMadeFileAt(int folder, const std::string& name, int made) {
    if (const int refused = refusedName(folder, name))
        return refused;
    struct stat mine {}, there {};
    if (::fstat(made, &mine) != 0)
        return errno;
    if (const int error = statusNowAt(folder, name, there))
        return error;
    if (!S_ISREG(there.st_mode) || !sameFile(mine, there))
        return EEXIST;
    return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
}

int removeEmptyFolderAt(int folder, const std::string& name) {
    if (const int refused = refusedName(folder, name))
        return refused;
    return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int renameAt(int from, const std::string& fromName, int to, const std::string& toName,
             bool replace) {
    if (const int refused = refusedName(from, fromName))
        return refused;
    if (const int refused = refusedName(to, toName))
        return refused;
    if (replace)
        return ::renameat(from, fromName.c_str(), to, toName.c_str()) == 0 ? 0 : errno;
    if (::renameat2(from, fromName.c_str(), to, toName.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
        return error;
    // A file system that cannot refuse in the rename itself (some shares):
    // a new link is as exclusive for a file, and the old name then goes
    // where it still leads to the file linked.
    struct stat before {};
    if (::fstatat(from, fromName.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(before.st_mode)) {
        if (::linkat(from, fromName.c_str(), to, toName.c_str(), 0) == 0) {
            struct stat linked {}, still {};
            if (::fstatat(to, toName.c_str(), &linked, AT_SYMLINK_NOFOLLOW) == 0 &&
                ::fstatat(from, fromName.c_str(), &still, AT_SYMLINK_NOFOLLOW) == 0 &&
                sameFile(linked, still))
                return ::unlinkat(from, fromName.c_str(), 0) == 0 ? 0 : errno;
            return 0;
        }
        error = errno;
        if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS && error != EMLINK &&
            error != EXDEV)
            return error;
    }
    // Neither: the name is looked at just before the rename, asked of the
    // file system itself (what a share kept of a name removed elsewhere
    // neither refuses nor allows); only a name made in between by someone
    // else is then replaced.
    struct stat there {};
    if (const int looked = statusNowAt(to, toName, there); looked != ENOENT)
        return looked == 0 ? EEXIST : looked;
    return ::renameat(from, fromName.c_str(), to, toName.c_str()) == 0 ? 0 : errno;
}

} // namespace tzwin32
