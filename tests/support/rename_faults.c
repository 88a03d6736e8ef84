/* A process that puts files in place meets a fault at one step, for tests:
 * loaded with LD_PRELOAD into a program under test, its rename, renameat
 * and fsync come before the C library's (the kernel's Perl and the
 * program's writer call them) and, where the environment asks for it, fail
 * or stop the process there:
 *
 *   TZ_TEST_FAULT         "rename-eio"     the rename fails with EIO;
 *                         "rename-stop"    the process stops before it;
 *                         "rename-stopped" the process stops after it;
 *                         "fsync-eio"      the flush fails with EIO;
 *   TZ_TEST_FAULT_SUFFIX  which calls: renames whose target ends so, into a
 *                         folder that is none of the hidden folders files
 *                         are written in (".writing-"); flushes of files
 *                         whose name ends so;
 *   TZ_TEST_FAULT_MARK    a file made when the process stops, so that the
 *                         test knows it is there and may kill it.
 * Every other call goes on to the C library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define VISIBLE __attribute__((visibility("default")))

static int endsWith(const char* text, const char* suffix) {
    const size_t t = strlen(text), s = strlen(suffix);
    return t >= s && strcmp(text + t - s, suffix) == 0;
}

/* The fault asked for a call of `kind` on a file named `name` in `folder`
 * (a real path), or NULL. */
static const char* faultFor(const char* kind, const char* folder, const char* name) {
    const char* fault = getenv("TZ_TEST_FAULT");
    const char* suffix = getenv("TZ_TEST_FAULT_SUFFIX");
    if (fault == NULL || suffix == NULL || name == NULL || strncmp(fault, kind, strlen(kind)) != 0)
        return NULL;
    if (!endsWith(name, suffix) || (folder != NULL && strstr(folder, ".writing-") != NULL))
        return NULL;
    return fault + strlen(kind);
}

/* The real path of the folder open as `descriptor` into `path`. */
static int folderOf(int descriptor, char* path, size_t size) {
    char link[64];
    if (descriptor == AT_FDCWD)
        return getcwd(path, size) != NULL ? 0 : -1;
    snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t n = readlink(link, path, size - 1);
    if (n <= 0)
        return -1;
    path[n] = '\0';
    return 0;
}

/* The fault for a rename to `name` in the folder `folder` (a real path). */
static const char* renameFault(const char* folder, const char* name) {
    return faultFor("rename-", folder, name);
}

static void stopHere(void) {
    const char* mark = getenv("TZ_TEST_FAULT_MARK");
    if (mark != NULL) {
        const int made = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (made >= 0)
            close(made);
    }
    for (;;)
        pause();
}

/* Fails or stops the rename where asked: 1 when it is to fail (errno set). */
static int before(const char* fault) {
    if (fault != NULL && strcmp(fault, "eio") == 0) {
        errno = EIO;
        return 1;
    }
    if (fault != NULL && strcmp(fault, "stop") == 0)
        stopHere();
    return 0;
}

static int after(const char* fault, int result) {
    if (fault != NULL && strcmp(fault, "stopped") == 0)
        stopHere();
    return result;
}

VISIBLE int rename(const char* from, const char* to) {
    static int (*real)(const char*, const char*);
    if (!real)
        real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    char copy[4096], folder[4096];
    snprintf(copy, sizeof copy, "%s", to);
    char* slash = strrchr(copy, '/');
    const char* name = slash ? slash + 1 : copy;
    if (slash)
        *slash = '\0';
    const char* fault =
        realpath(slash ? (copy[0] ? copy : "/") : ".", folder) != NULL ? renameFault(folder, name) : NULL;
    if (before(fault))
        return -1;
    return after(fault, real(from, to));
}

VISIBLE int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static int (*real)(int, const char*, int, const char*);
    if (!real)
        real = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
    char folder[4096];
    const char* fault = to != NULL && strchr(to, '/') == NULL && folderOf(toFolder, folder, sizeof folder) == 0
                            ? renameFault(folder, to)
                            : NULL;
    if (before(fault))
        return -1;
    return after(fault, real(fromFolder, from, toFolder, to));
}

VISIBLE int fsync(int descriptor) {
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    char link[64], name[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t n = readlink(link, name, sizeof name - 1);
    if (n > 0) {
        name[n] = '\0';
        const char* fault = faultFor("fsync-", NULL, name);
        if (fault != NULL && strcmp(fault, "eio") == 0) {
            errno = EIO;
            return -1;
        }
    }
    return real(descriptor);
}
