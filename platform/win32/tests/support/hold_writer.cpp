// One step of the program's writes for the hold tests, in a process of its
// own that a test may kill at any system call:
//   hold_writer write FILE TEXT   writes TEXT to FILE as every writer does
//                                 (exit 0 when it is in place; the words on
//                                 standard error otherwise)
//   hold_writer slow FILE TEXT FLAGS
//                                 the same, holding the file from its start
//                                 until the file FLAGS/release is there (60 s
//                                 at most); FLAGS/ready once it holds it, or
//                                 FLAGS/refused once it was refused
//   hold_writer named FILE TEXT   writes TEXT as a writer that makes its own
//                                 file by name does (an analysis run): in a
//                                 folder of its own, then put in place
//   hold_writer start [LOCK]      what a start of the program does first:
//                                 removes what killed copies left; with
//                                 LOCK, first takes the lock file LOCK as
//                                 the program's one-copy lock does (flock),
//                                 and ends with 3 where another holds it
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tzwin32/replacing_file.h"
#include "tzwin32/write_hold.h"

namespace {

int slowWrite(const char* target, const char* text, const std::filesystem::path& flags) {
    tzwin32::ReplacingFile file(target);
    if (!file.ok()) {
        std::ofstream(flags / "refused") << file.reason() << "\n";
        std::fprintf(stderr, "Cannot write %s: %s\n", target, file.reason().c_str());
        return 1;
    }
    file.write(text);
    std::ofstream(flags / "ready") << "";
    for (int waited = 0; waited < 1200 && !std::filesystem::exists(flags / "release"); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        file.keepHeld();
    }
    if (file.commit())
        return 0;
    std::fprintf(stderr, "Cannot write %s: %s\n", target, file.reason().c_str());
    return 1;
}

int namedWrite(const char* target, const char* text) {
    tzwin32::ReplacingFile file(target, tzwin32::ReplacingFile::InAFolderOfItsOwn{});
    std::string reason = file.reason();
    if (file.ok() && tzwin32::replaceFileSafely(file.temporary(), text, &reason)) {
        const int failure = file.putFinishedInPlace(file.temporary());
        if (failure == 0)
            return 0;
        reason = tzwin32::describeWriteFailure(failure, target);
    }
    std::fprintf(stderr, "Cannot write %s: %s\n", target, reason.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) {
        std::string reason;
        if (tzwin32::replaceFileSafely(argv[2], argv[3], &reason))
            return 0;
        std::fprintf(stderr, "Cannot write %s: %s\n", argv[2], reason.c_str());
        return 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "named") == 0)
        return namedWrite(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "slow") == 0)
        return slowWrite(argv[2], argv[3], argv[4]);
    if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "start") == 0) {
        if (argc == 3) {
            const int lock = ::open(argv[2], O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
                std::fprintf(stderr, "already running\n");
                return 3;
            }
        }
        std::printf("%d\n", tzwin32::clearLeftWrites());
        return 0;
    }
    std::fprintf(stderr, "usage: hold_writer write FILE TEXT | hold_writer slow FILE TEXT FLAGS | "
                         "hold_writer start\n");
    return 2;
}
