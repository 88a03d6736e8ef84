// ovix_live_server: serves an Ovix file image as a running unit would, over a
// local socket (see README.md).
#include "image_server.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    std::string image, socket, liveFile;
    int idleSeconds = 30;
    // Options come in pairs of name and value. A last name without a value is not looked at, and
    // an unknown name is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--image") == 0)
            image = argv[i + 1];
        else if (std::strcmp(argv[i], "--socket") == 0)
            socket = argv[i + 1];
        else if (std::strcmp(argv[i], "--live-file") == 0)
            liveFile = argv[i + 1];
        else if (std::strcmp(argv[i], "--idle-seconds") == 0)
            idleSeconds = std::atoi(argv[i + 1]);
    }
    // atoi gives 0 for text that is no number, so a bad --idle-seconds ends here too.
    if (image.empty() || socket.empty() || idleSeconds < 1) {
        std::fprintf(stderr,
                     "usage: %s --image <file> --socket <path> [--live-file <path>] "
                     "[--idle-seconds N]\n",
                     argv[0]);
        return 2;
    }
    std::ifstream in(image, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", image.c_str());
        return 2;
    }
    // The whole image is read once; changes to the file after this do not reach the clients.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (!liveFile.empty() && !ovix_live::writeLiveFile(liveFile, socket)) {
        std::fprintf(stderr, "cannot write %s\n", liveFile.c_str());
        return 2;
    }
    // serve() returns only when the server ends, so the live file has to be written before this
    // call.
    return ovix_live::serve(bytes, socket, idleSeconds);
}
