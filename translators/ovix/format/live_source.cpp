#include "live_source.h"

#include "live_protocol.h"
#include "tzwin32/user_only.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace ovix {

bool LiveSource::seek(int64_t offset) {
    if (offset < 0 || offset >= size())
        return false;
    int64_t sector = offset / int64_t(kSectorSize);
    // Position 0 starts a new reading, so the unit is asked again.
    if (offset == 0)
        cachedSector_ = -1;
    if (sector != cachedSector_) {
        cachedSector_ = -1;
        if (!fetcher_->fetch(sector * int64_t(kSectorSize), cache_.data()))
            return false;
        cachedSector_ = sector;
    }
    position_ = offset;
    return true;
}

size_t LiveSource::read(void* buffer, size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        if (cachedSector_ != position_ / int64_t(kSectorSize) && !seek(position_))
            break;
        size_t at = size_t(position_ % int64_t(kSectorSize));
        size_t n = std::min(count - done, kSectorSize - at);
        std::memcpy(out + done, cache_.data() + at, n);
        done += n;
        position_ += int64_t(n);
        if (position_ % int64_t(kSectorSize) == 0 && done < count && !seek(position_))
            break;
    }
    return done;
}

namespace {

// How long the unit may take to answer one request.
constexpr int kAnswerTimeoutMs = 5000;

class SocketFetcher : public SectorFetcher {
  public:
    explicit SocketFetcher(int fd) : fd_(fd) {}
    ~SocketFetcher() override { ::close(fd_); }
    bool fetch(int64_t offset, uint8_t* sector) override {
        std::string request = kGetSectorCommand + std::to_string(offset) + "\n";
        if (!sendAll(request.data(), request.size()))
            return false;
        size_t got = 0;
        while (got < kSectorSize) {
            pollfd p{fd_, POLLIN, 0};
            int ready = ::poll(&p, 1, kAnswerTimeoutMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
            ssize_t n = ::recv(fd_, sector + got, kSectorSize - got, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            got += size_t(n);
        }
        return true;
    }

  private:
    bool sendAll(const char* data, size_t size) {
        while (size > 0) {
            ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= size_t(n);
        }
        return true;
    }
    int fd_;
};

} // namespace

std::unique_ptr<SectorFetcher> connectLiveServer(const std::string& socketPath,
                                                 std::string& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A NUL first names an abstract socket: it lies in no folder, so no
    // folder's rights keep another user from taking the name first. Further
    // on, a NUL would end the path before the rest of what the file says.
    if (const std::size_t nul = socketPath.find('\0'); nul != std::string::npos) {
        std::string shown = socketPath;
        for (char& c : shown)
            if (c == '\0')
                c = '@';
        error = "the live server address \"" + shown + "\" was not used: " +
                (nul == 0 ? "it names an abstract socket, a name any user on the machine can "
                            "take; the live server must listen at a socket file"
                          : "it holds a NUL byte, which ends the path before its end");
        return nullptr;
    }
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) {
        error = "invalid live server address \"" + socketPath + "\"";
        return nullptr;
    }
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = "cannot reach the live server at " + socketPath + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    // A file names the socket, and anyone may have written the file: only
    // the user's own server is asked, so another account cannot feed a
    // recording of its choice.
    if (std::string problem = tzwin32::PeerProblem(fd); !problem.empty()) {
        error = "the live server at " + socketPath + " was not used: " + problem;
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<SocketFetcher>(fd);
}

std::unique_ptr<ByteSource> openLiveSource(const std::string& socketPath, std::string& error) {
    std::unique_ptr<SectorFetcher> fetcher = connectLiveServer(socketPath, error);
    if (!fetcher)
        return nullptr;
    return std::make_unique<LiveSource>(std::move(fetcher));
}

} // namespace ovix
