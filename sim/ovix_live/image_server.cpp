/*
 * Serves an in-memory image sector by sector over a connected socket, to one client at a time.
 * serve() runs the loop: it accepts a client, gathers its bytes into lines, lets answerRequest()
 * turn a line into one sector and returns that with sendAll(). A malformed line or a failed send
 * ends the client's connection but not the server. writeLiveFile() stands apart from the loop and
 * writes the file that carries the socket path.
 */
#include "image_server.h"

#include "live_protocol.h"
#include "tzwin32/user_only.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ovix_live {

namespace {

volatile std::sig_atomic_t stopping = 0;
void onSignal(int) {
    stopping = 1;
}

// send() may take only part of the data, so this goes on from where it stopped until all is sent.
// MSG_NOSIGNAL turns a vanished peer into a false return instead of a SIGPIPE.
bool sendAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

bool answerRequest(const std::vector<uint8_t>& image, const std::string& line, uint8_t* sector) {
    std::string command = ovix::kGetSectorCommand;
    if (line.compare(0, command.size(), command) != 0)
        return false;
    std::string digits = line.substr(command.size());
    // Twelve digits at most keep the number below 10^12, so strtoull cannot overflow.
    if (digits.empty() || digits.size() > 12 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long long offset = std::strtoull(digits.c_str(), nullptr, 10);
    if (offset % ovix::kSectorSize != 0)
        return false;
    // Zeros first, so that a short last sector is padded: offset 1024 in a 1300-byte image copies
    // 276 bytes and leaves 236 zeros. An offset past the end is still answered, with zeros only.
    std::memset(sector, 0, ovix::kSectorSize);
    if (offset < image.size()) {
        size_t n = std::min<size_t>(ovix::kSectorSize, image.size() - size_t(offset));
        std::memcpy(sector, image.data() + offset, n);
    }
    return true;
}

int serve(const std::vector<uint8_t>& image, const std::string& socketPath, int idleSeconds) {
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    std::string error;
    int listener = tzwin32::ListenPrivate(socketPath, error);
    if (listener < 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    int client = -1;
    std::string pending;
    std::time_t lastRequest = std::time(nullptr);
    while (!stopping && std::time(nullptr) - lastRequest < idleSeconds) {
        // With a client connected only that client is polled; others wait at the listener until it
        // is gone. The 200 ms limit lets the loop look at stopping and the idle time regularly.
        pollfd p{client >= 0 ? client : listener, POLLIN, 0};
        int ready = ::poll(&p, 1, 200);
        if (ready <= 0)
            continue;
        if (client < 0) {
            client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            pending.clear();
            // The unit's data is the user's: another account gets not a sector.
            if (client >= 0 && !tzwin32::PeerProblem(client).empty()) {
                ::close(client);
                client = -1;
            }
            continue;
        }
        char buffer[256];
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ::close(client);
            client = -1;
            continue;
        }
        pending.append(buffer, size_t(n));
        bool keep = true;
        // One recv() may bring several lines or part of one; whole lines are answered here and the
        // rest stays in pending for the next round.
        for (size_t end; keep && (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            uint8_t sector[ovix::kSectorSize];
            keep = answerRequest(image, line, sector) && sendAll(client, sector, sizeof sector);
            lastRequest = std::time(nullptr);
        }
        if (pending.size() > ovix::kLongestRequest)
            keep = false;
        if (!keep) {
            ::close(client);
            client = -1;
        }
    }
    if (client >= 0)
        ::close(client);
    ::close(listener);
    ::unlink(socketPath.c_str());
    return 0;
}

bool writeLiveFile(const std::string& path, const std::string& socketPath) {
    std::string bytes;
    bytes += char(32);
    bytes += char(0);
    std::string prefix(76, '\0');
    prefix[0] = char(7);
    std::memcpy(&prefix[1], "OSTlive", 7);
    bytes += prefix;
    // The path starts at byte 78, after the two single bytes and the 76-byte prefix, and its
    // newline marks the end.
    bytes += socketPath + "\n";
    if (bytes.size() < 512)
        bytes.resize(512, '\0');
    // Written beside the target and then renamed, so a reader of path sees no half-written file.
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out)
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace ovix_live
