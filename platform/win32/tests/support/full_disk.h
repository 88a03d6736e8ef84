// A full disk for tests, without mounting one: while a FullDisk lives, no file
// this process writes may grow past `bytes`, and a write beyond fails with
// ENOSPC, as on a disk that is full. A FileSizeLimit fails it with EFBIG
// instead, as a file system whose files may not grow past a size (FAT: 4 GiB).
//
// Both stand on the process's file-size limit (RLIMIT_FSIZE): the system
// fails every write past it with EFBIG, whoever makes it (our code, Perl, the
// C library's streams), and raises SIGXFSZ in the writing thread on its way
// back. For a full disk that signal's handler changes the call's answer to
// ENOSPC before the caller sees it.
#ifndef TZ_TESTS_FULL_DISK_H
#define TZ_TESTS_FULL_DISK_H

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <type_traits>
#include <ucontext.h>

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) : FileSizeLimit(bytes, ignored()) {}
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::sigaction(SIGXFSZ, &oldAction_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  protected:
    FileSizeLimit(rlim_t bytes, const struct sigaction& onSignal) {
        ::sigaction(SIGXFSZ, &onSignal, &oldAction_);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }

  private:
    // The signal would end the process.
    static struct sigaction ignored() {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        return action;
    }
    rlimit old_{};
    struct sigaction oldAction_ {};
};

class FullDisk : public FileSizeLimit {
  public:
    explicit FullDisk(rlim_t bytes) : FileSizeLimit(bytes, answeringFull()) {}

  private:
    static struct sigaction answeringFull() {
        struct sigaction action {};
        action.sa_sigaction = &full;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return action;
    }
    // The interrupted system call's result register holds its answer, -EFBIG.
    static void full(int, siginfo_t*, void* context) {
        auto* registers = &static_cast<ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
        auto& answer = registers->gregs[REG_RAX];
#elif defined(__aarch64__)
        auto& answer = registers->regs[0];
#else
#error "FullDisk knows the result register of x86-64 and AArch64 only"
#endif
        using Register = std::remove_reference_t<decltype(answer)>;
        if (answer == Register(-EFBIG))
            answer = Register(-ENOSPC);
    }
};

#endif
