/* The mode calls of the C library, refused on request (refused_modes.h). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdatomic.h>
#include <sys/stat.h>

#define VISIBLE __attribute__((visibility("default")))

/* Zero at load, so mode calls pass through until a test stores an errno value here. */
static atomic_int refusal;
static atomic_int refusedCount;

/* Nonzero when the call is to fail: errno is then set. */
static int refuse(void) {
    const int error = atomic_load(&refusal);
    if (error == 0)
        return 0;
    atomic_fetch_add(&refusedCount, 1);
    errno = error;
    return 1;
}

VISIBLE void tzTestsRefuseModeChanges(int error) {
    atomic_store(&refusal, error);
    /* Each setting starts the count anew, 0 included, so it must be read before refusals are
       switched off. */
    atomic_store(&refusedCount, 0);
}

VISIBLE int tzTestsModeChangesRefused(void) {
    return atomic_load(&refusedCount);
}

VISIBLE int chmod(const char* path, mode_t mode) {
    static int (*real)(const char*, mode_t);
    /* RTLD_NEXT finds the next definition after this library's; calling chmod by name would come
       back here. */
    if (!real)
        real = (int (*)(const char*, mode_t))dlsym(RTLD_NEXT, "chmod");
    return refuse() ? -1 : real(path, mode);
}

VISIBLE int fchmod(int descriptor, mode_t mode) {
    static int (*real)(int, mode_t);
    if (!real)
        real = (int (*)(int, mode_t))dlsym(RTLD_NEXT, "fchmod");
    /* The lookup is done by now, so nothing overwrites the errno that refuse sets. */
    return refuse() ? -1 : real(descriptor, mode);
}

VISIBLE int fchmodat(int folder, const char* path, mode_t mode, int flags) {
    static int (*real)(int, const char*, mode_t, int);
    if (!real)
        real = (int (*)(int, const char*, mode_t, int))dlsym(RTLD_NEXT, "fchmodat");
    /* With refusal at EPERM, this returns -1 with errno EPERM and the real call is never made. */
    return refuse() ? -1 : real(folder, path, mode, flags);
}
