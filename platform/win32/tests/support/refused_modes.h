// A file system that holds no modes, for tests: while a RefusedModes lives,
// every change of a file's mode in this process (chmod, fchmod, fchmodat, by
// our code, the C++ library, Perl or Qt) fails with the given errno value,
// as FAT and exFAT drivers answer it (ENOSYS, or EPERM for a mode they cannot
// hold). Files are made and written as usual. Linking the library that
// defines these calls puts them in front of the C library's.
#ifndef TZ_TESTS_REFUSED_MODES_H
#define TZ_TESTS_REFUSED_MODES_H

extern "C" {
// Refuses every change of mode with `error` from now on; 0 lets them through.
void tzTestsRefuseModeChanges(int error);
// The changes refused since the last tzTestsRefuseModeChanges.
int tzTestsModeChangesRefused();
}

class RefusedModes {
  public:
    explicit RefusedModes(int error) { tzTestsRefuseModeChanges(error); }
    ~RefusedModes() { tzTestsRefuseModeChanges(0); }
    RefusedModes(const RefusedModes&) = delete;
    RefusedModes& operator=(const RefusedModes&) = delete;
    // So a test sees that the writer did ask for a mode.
    int refused() const { return tzTestsModeChangesRefused(); }
};

#endif
