// One step of the program's writes for the hold tests, in a process of its
// own that a test may kill at any system call:
//   hold_writer write FILE TEXT   writes TEXT to FILE as every writer does
//                                 (exit 0 when it is in place; the words on
//                                 standard error otherwise)
//   hold_writer start             what a start of the program does first:
//                                 removes what killed copies left
#include <cstdio>
#include <cstring>
#include <string>

#include "tzwin32/replacing_file.h"
#include "tzwin32/write_hold.h"

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) {
        std::string reason;
        if (tzwin32::replaceFileSafely(argv[2], argv[3], &reason))
            return 0;
        std::fprintf(stderr, "Cannot write %s: %s\n", argv[2], reason.c_str());
        return 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "start") == 0) {
        std::printf("%d\n", tzwin32::clearLeftWrites());
        return 0;
    }
    std::fprintf(stderr, "usage: hold_writer write FILE TEXT | hold_writer start\n");
    return 2;
}
