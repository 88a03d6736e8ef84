/* A user-space file system for tests: it shows a folder of the machine's
 * (the "backing" folder) at a mount point, as a network share shows a
 * server's folder, and can be told to behave as the shares labs keep their
 * data on behave:
 *
 *   -o flock=local    (the default) locks are the mount's own: two mounts of
 *                     one backing folder do not see each other's flock(),
 *                     as two machines on one sshfs or SMB share do not;
 *   -o flock=refuse   every flock() fails (ENOLCK), as on shares that keep
 *                     no locks;
 *   -o nochmod        every change of mode fails (EPERM), as on shares
 *                     whose server keeps the modes itself; a new file still
 *                     gets the mode it is made with;
 *   -o delay=MS       every listing and every look-up waits MS ms first, as
 *                     a slow share does;
 *   -o delayflag=PATH with delay=MS: the waits happen only while the file
 *                     PATH exists (outside the mount), so a test can fill
 *                     the share quickly and then make it slow;
 *   -o failflag=PATH  while the file PATH exists (outside the mount), every
 *                     open, read and listing fails with EIO, as a share that
 *                     went away for a moment;
 *   -o failunlink=PATTERN      while the file named by failunlinkflag exists
 *   -o failunlinkflag=PATH     (outside the mount), every removal of a name
 *                     that matches the shell pattern PATTERN fails with EIO,
 *                     as a share gone for a moment as a write ends;
 *   -o ownclock       a change of times to "now" stores this program's own
 *                     clock, as sshfs stores the client machine's. Writes are
 *                     stamped by the server's (the backing folder's) clock
 *                     either way;
 *   -o clockshift=S   with ownclock, this program's clock runs S seconds
 *                     ahead (behind where S is negative), as on a mount of a
 *                     machine whose clock is off;
 *   -o ioerror=PATH   while the file PATH exists (outside the mount), each of
 *                     its lines "read GLOB" or "write GLOB" makes every read
 *                     (or write) of a file whose path in the mount, as it was
 *                     opened, matches GLOB (fnmatch, '*' also across '/')
 *                     fail with EIO, as a disk that answers an error now and
 *                     then; opens, listings and other files go on. Files are
 *                     then read past the page cache, so each read gets here.
 *
 * It runs as root and serves every account: the kernel checks permissions
 * (default_permissions), and what a caller makes belongs to the caller.
 *   testfs BACKING MOUNTPOINT [-o option,...] [-f]
 * Unmounted with `fusermount3 -u MOUNTPOINT` (or umount as root). */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <fuse.h>
#include <limits.h>
#include <pthread.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

struct options {
    char* backing;
    char* flock;
    int nochmod;
    int delay;
    char* delayflag;
    char* failflag;
    char* failunlink;
    char* failunlinkflag;
    int ownclock;
    int clockshift;
    char* ioerror;
};

static struct options settings;
static int backingFolder = -1;

#define OPTION(text, member) {text, offsetof(struct options, member), 1}
static const struct fuse_opt optionSpec[] = {
    OPTION("flock=%s", flock),
    OPTION("nochmod", nochmod),
    OPTION("delay=%d", delay),
    OPTION("delayflag=%s", delayflag),
    OPTION("failflag=%s", failflag),
    OPTION("failunlink=%s", failunlink),
    OPTION("failunlinkflag=%s", failunlinkflag),
    OPTION("ownclock", ownclock),
    OPTION("clockshift=%d", clockshift),
    OPTION("ioerror=%s", ioerror),
    FUSE_OPT_END,
};

/* The path inside the backing folder, relative, as the *at() calls take it. */
static const char* inside(const char* path) {
    while (*path == '/')
        ++path;
    return *path ? path : ".";
}

static void wait_a_while(void) {
    if (settings.delay > 0 && (!settings.delayflag || access(settings.delayflag, F_OK) == 0)) {
        struct timespec pause = {settings.delay / 1000, (long)(settings.delay % 1000) * 1000000L};
        nanosleep(&pause, NULL);
    }
}

static int failing(void) {
    return settings.failflag && access(settings.failflag, F_OK) == 0;
}

static int removal_fails(const char* path) {
    if (!settings.failunlink || !settings.failunlinkflag ||
        access(settings.failunlinkflag, F_OK) != 0)
        return 0;
    const char* name = strrchr(path, '/');
    return fnmatch(settings.failunlink, name ? name + 1 : path, 0) == 0;
}

/* The path each open descriptor was opened by, for -o ioerror. */
#define TRACKED_DESCRIPTORS 4096
static char* openedAs[TRACKED_DESCRIPTORS];
static pthread_mutex_t openedLock = PTHREAD_MUTEX_INITIALIZER;

static void remember_opened(int descriptor, const char* path, struct fuse_file_info* file) {
    if (!settings.ioerror)
        return;
    file->direct_io = 1;
    if (descriptor < 0 || descriptor >= TRACKED_DESCRIPTORS)
        return;
    pthread_mutex_lock(&openedLock);
    free(openedAs[descriptor]);
    openedAs[descriptor] = strdup(path);
    pthread_mutex_unlock(&openedLock);
}

static void forget_opened(int descriptor) {
    if (!settings.ioerror || descriptor < 0 || descriptor >= TRACKED_DESCRIPTORS)
        return;
    pthread_mutex_lock(&openedLock);
    free(openedAs[descriptor]);
    openedAs[descriptor] = NULL;
    pthread_mutex_unlock(&openedLock);
}

/* Whether the -o ioerror file now fails `operation` ("read" or "write") on
 * the open descriptor. */
static int io_error(const char* operation, int descriptor) {
    if (!settings.ioerror || descriptor < 0 || descriptor >= TRACKED_DESCRIPTORS)
        return 0;
    FILE* rules = fopen(settings.ioerror, "r");
    if (!rules)
        return 0;
    char path[PATH_MAX];
    pthread_mutex_lock(&openedLock);
    snprintf(path, sizeof path, "%s", openedAs[descriptor] ? openedAs[descriptor] : "");
    pthread_mutex_unlock(&openedLock);
    int fails = 0;
    char line[PATH_MAX + 16], glob[PATH_MAX];
    while (!fails && fgets(line, sizeof line, rules)) {
        char which[16];
        if (sscanf(line, "%15s %4095s", which, glob) == 2 && strcmp(which, operation) == 0)
            fails = *path && fnmatch(glob, path, 0) == 0;
    }
    fclose(rules);
    return fails;
}

/* Gives what the caller made to the caller, its group from a setgid folder. */
static void give_to_caller(const char* path, int descriptor) {
    struct fuse_context* caller = fuse_get_context();
    gid_t group = caller->gid;
    char parent[PATH_MAX];
    snprintf(parent, sizeof parent, "%s", inside(path));
    char* slash = strrchr(parent, '/');
    struct stat folder;
    if (slash) {
        *slash = 0;
        if (fstatat(backingFolder, parent, &folder, 0) == 0 && (folder.st_mode & S_ISGID))
            group = folder.st_gid;
    } else if (fstat(backingFolder, &folder) == 0 && (folder.st_mode & S_ISGID)) {
        group = folder.st_gid;
    }
    if (descriptor >= 0)
        (void)fchown(descriptor, caller->uid, group);
    else
        (void)fchownat(backingFolder, inside(path), caller->uid, group, AT_SYMLINK_NOFOLLOW);
}

static int fs_getattr(const char* path, struct stat* status, struct fuse_file_info* file) {
    wait_a_while();
    int result = file ? fstat((int)file->fh, status)
                      : fstatat(backingFolder, inside(path), status, AT_SYMLINK_NOFOLLOW);
    return result == 0 ? 0 : -errno;
}

static int fs_readlink(const char* path, char* buffer, size_t size) {
    ssize_t length = readlinkat(backingFolder, inside(path), buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[length] = 0;
    return 0;
}

static int fs_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                      struct fuse_file_info* file, enum fuse_readdir_flags flags) {
    if (failing())
        return -EIO;
    int descriptor = openat(backingFolder, inside(path), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0)
        return -errno;
    DIR* listing = fdopendir(descriptor);
    if (!listing) {
        close(descriptor);
        return -errno;
    }
    struct dirent* entry;
    while ((entry = readdir(listing)) != NULL) {
        wait_a_while();
        struct stat status;
        memset(&status, 0, sizeof status);
        status.st_ino = entry->d_ino;
        status.st_mode = (mode_t)entry->d_type << 12;
        if (fill(buffer, entry->d_name, &status, 0, 0))
            break;
    }
    closedir(listing);
    return 0;
}

static int fs_mkdir(const char* path, mode_t mode) {
    if (mkdirat(backingFolder, inside(path), mode) != 0)
        return -errno;
    give_to_caller(path, -1);
    return 0;
}

static int fs_unlink(const char* path) {
    if (removal_fails(path))
        return -EIO;
    return unlinkat(backingFolder, inside(path), 0) == 0 ? 0 : -errno;
}

static int fs_rmdir(const char* path) {
    if (removal_fails(path))
        return -EIO;
    return unlinkat(backingFolder, inside(path), AT_REMOVEDIR) == 0 ? 0 : -errno;
}

static int fs_symlink(const char* to, const char* path) {
    if (symlinkat(to, backingFolder, inside(path)) != 0)
        return -errno;
    give_to_caller(path, -1);
    return 0;
}

static int fs_rename(const char* from, const char* to, unsigned int flags) {
    /* A file still open is removed by a rename to a hidden name first. */
    if (removal_fails(from))
        return -EIO;
    return renameat2(backingFolder, inside(from), backingFolder, inside(to), flags) == 0 ? 0
                                                                                       : -errno;
}

static int fs_link(const char* from, const char* to) {
    return linkat(backingFolder, inside(from), backingFolder, inside(to), 0) == 0 ? 0 : -errno;
}

static int fs_chmod(const char* path, mode_t mode, struct fuse_file_info* file) {
    if (settings.nochmod)
        return -EPERM;
    int result = file ? fchmod((int)file->fh, mode) : fchmodat(backingFolder, inside(path), mode, 0);
    return result == 0 ? 0 : -errno;
}

static int fs_chown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* file) {
    int result = file ? fchown((int)file->fh, uid, gid)
                      : fchownat(backingFolder, inside(path), uid, gid, AT_SYMLINK_NOFOLLOW);
    return result == 0 ? 0 : -errno;
}

static int fs_truncate(const char* path, off_t size, struct fuse_file_info* file) {
    if (file)
        return ftruncate((int)file->fh, size) == 0 ? 0 : -errno;
    int descriptor = openat(backingFolder, inside(path), O_WRONLY);
    if (descriptor < 0)
        return -errno;
    int result = ftruncate(descriptor, size) == 0 ? 0 : -errno;
    close(descriptor);
    return result;
}

static int fs_utimens(const char* path, const struct timespec given[2],
                      struct fuse_file_info* file) {
    struct timespec own[2];
    const struct timespec* times = given;
    if (settings.ownclock) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        now.tv_sec += settings.clockshift;
        for (int i = 0; i < 2; ++i)
            own[i] = !given || given[i].tv_nsec == UTIME_NOW ? now : given[i];
        times = own;
    }
    int result = file ? futimens((int)file->fh, times)
                      : utimensat(backingFolder, inside(path), times, AT_SYMLINK_NOFOLLOW);
    return result == 0 ? 0 : -errno;
}

static int fs_create(const char* path, mode_t mode, struct fuse_file_info* file) {
    int descriptor = openat(backingFolder, inside(path), file->flags | O_NOFOLLOW, mode);
    if (descriptor < 0)
        return -errno;
    give_to_caller(path, descriptor);
    file->fh = (uint64_t)descriptor;
    remember_opened(descriptor, path, file);
    return 0;
}

static int fs_open(const char* path, struct fuse_file_info* file) {
    wait_a_while();
    if (failing())
        return -EIO;
    int descriptor = openat(backingFolder, inside(path), file->flags | O_NOFOLLOW);
    if (descriptor < 0)
        return -errno;
    file->fh = (uint64_t)descriptor;
    remember_opened(descriptor, path, file);
    return 0;
}

static int fs_read(const char* path, char* buffer, size_t size, off_t offset,
                   struct fuse_file_info* file) {
    if (failing() || io_error("read", (int)file->fh))
        return -EIO;
    ssize_t got = pread((int)file->fh, buffer, size, offset);
    return got < 0 ? -errno : (int)got;
}

static int fs_write(const char* path, const char* buffer, size_t size, off_t offset,
                    struct fuse_file_info* file) {
    if (io_error("write", (int)file->fh))
        return -EIO;
    ssize_t put = pwrite((int)file->fh, buffer, size, offset);
    return put < 0 ? -errno : (int)put;
}

static int fs_statfs(const char* path, struct statvfs* status) {
    return fstatvfs(backingFolder, status) == 0 ? 0 : -errno;
}

static int fs_release(const char* path, struct fuse_file_info* file) {
    forget_opened((int)file->fh);
    close((int)file->fh);
    return 0;
}

static int fs_fsync(const char* path, int dataOnly, struct fuse_file_info* file) {
    int result = dataOnly ? fdatasync((int)file->fh) : fsync((int)file->fh);
    return result == 0 ? 0 : -errno;
}

static int fs_opendir(const char* path, struct fuse_file_info* file) {
    wait_a_while();
    return failing() ? -EIO : 0;
}

static int fs_flock(const char* path, struct fuse_file_info* file, int operation) {
    return -ENOLCK;
}

static int fs_setxattr(const char* path, const char* name, const char* value, size_t size,
                       int flags) {
    char whole[PATH_MAX];
    snprintf(whole, sizeof whole, "%s/%s", settings.backing, inside(path));
    return lsetxattr(whole, name, value, size, flags) == 0 ? 0 : -errno;
}

static int fs_getxattr(const char* path, const char* name, char* value, size_t size) {
    char whole[PATH_MAX];
    snprintf(whole, sizeof whole, "%s/%s", settings.backing, inside(path));
    ssize_t got = lgetxattr(whole, name, value, size);
    return got < 0 ? -errno : (int)got;
}

static int fs_listxattr(const char* path, char* list, size_t size) {
    char whole[PATH_MAX];
    snprintf(whole, sizeof whole, "%s/%s", settings.backing, inside(path));
    ssize_t got = llistxattr(whole, list, size);
    return got < 0 ? -errno : (int)got;
}

static int fs_removexattr(const char* path, const char* name) {
    char whole[PATH_MAX];
    snprintf(whole, sizeof whole, "%s/%s", settings.backing, inside(path));
    return lremovexattr(whole, name) == 0 ? 0 : -errno;
}

static void* fs_init(struct fuse_conn_info* connection, struct fuse_config* config) {
    /* Every look-up goes to the backing folder: another mount's changes are
     * seen at once, as on a share whose clients keep no cache. */
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 1;
    config->direct_io = 0;
    if (settings.flock && strcmp(settings.flock, "refuse") == 0)
        connection->want |= FUSE_CAP_FLOCK_LOCKS;
    return NULL;
}

int main(int argc, char* argv[]) {
    struct fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &settings, optionSpec, NULL) != 0)
        return 1;
    /* The first plain argument is the backing folder; fuse takes the rest. */
    for (int i = 1; i < args.argc; ++i) {
        if (args.argv[i][0] != '-' && !settings.backing) {
            settings.backing = realpath(args.argv[i], NULL);
            for (int j = i; j + 1 < args.argc; ++j)
                args.argv[j] = args.argv[j + 1];
            --args.argc;
            break;
        }
        if (strcmp(args.argv[i], "-o") == 0)
            ++i;
    }
    if (!settings.backing) {
        fprintf(stderr, "testfs: usage: testfs BACKING MOUNTPOINT [-o options] [-f]\n");
        return 1;
    }
    backingFolder = open(settings.backing, O_RDONLY | O_DIRECTORY);
    if (backingFolder < 0) {
        perror(settings.backing);
        return 1;
    }
    /* The kernel has taken the caller's umask off the mode a file is made
     * with already: the server's own must not take off more. */
    umask(0);
    fuse_opt_add_arg(&args, "-odefault_permissions,allow_other");
    static struct fuse_operations operations = {
        .getattr = fs_getattr,
        .readlink = fs_readlink,
        .mkdir = fs_mkdir,
        .unlink = fs_unlink,
        .rmdir = fs_rmdir,
        .symlink = fs_symlink,
        .rename = fs_rename,
        .link = fs_link,
        .chmod = fs_chmod,
        .chown = fs_chown,
        .truncate = fs_truncate,
        .open = fs_open,
        .read = fs_read,
        .write = fs_write,
        .statfs = fs_statfs,
        .release = fs_release,
        .fsync = fs_fsync,
        .setxattr = fs_setxattr,
        .getxattr = fs_getxattr,
        .listxattr = fs_listxattr,
        .removexattr = fs_removexattr,
        .opendir = fs_opendir,
        .readdir = fs_readdir,
        .init = fs_init,
        .create = fs_create,
        .utimens = fs_utimens,
    };
    if (settings.flock && strcmp(settings.flock, "refuse") == 0)
        operations.flock = fs_flock;
    return fuse_main(args.argc, args.argv, &operations, NULL);
}
