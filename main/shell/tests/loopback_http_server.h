// A small HTTP server on 127.0.0.1 for the web-request tests. It runs on its
// own thread because the kernel's transfer blocks the test's thread until the
// reply is in. Each connection gets one reply and is closed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace shell_test {

// Connections are answered one at a time on the server thread. pages_, listener_ and port_ are set
// before that thread starts and only read while it runs, so they need no lock; posted_ is shared
// and guarded by mutex_.
class LoopbackHttpServer {
  public:
    // pages: path => body served with 200; any other path gets 404. A POST
    // is answered 200 and its body kept.
    explicit LoopbackHttpServer(std::map<std::string, std::string> pages)
        : pages_(std::move(pages)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The port in address is still 0, so the system picks a free one and getsockname reads it
        // back. On failure no thread is started and port_ stays 0.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The thread polls listener_ until it sees stop_, so the socket is closed only after the join.
    // An idle server ends within about 50 ms.
    ~LoopbackHttpServer() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int port() const { return port_; }
    // The body of the last POST.
    std::string posted() {
        std::lock_guard lock(mutex_);
        return posted_;
    }

  private:
    void serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            // The timeout brings the loop back to stop_ regularly; a bare accept would block until
            // the next connection.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            int client = ::accept(listener_, nullptr, nullptr);
            if (client >= 0) {
                answer(client);
                ::close(client);
            }
        }
    }

    void answer(int client) {
        std::string request;
        char buffer[65536];
        std::size_t headEnd;
        // The head can arrive in several pieces, so the whole request is searched again after each
        // read. A client that closes early gets no reply.
        while ((headEnd = request.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            request.append(buffer, std::size_t(n));
        }
        std::string head = request.substr(0, headEnd);
        // The last read may already have brought in part or all of the body; the 4 skips the blank
        // line's own bytes.
        std::string body = request.substr(headEnd + 4);
        std::string lower = head;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        std::size_t length = 0;
        // Header names ignore case, hence the lowered copy. 15 is the length of the searched text,
        // and stoul skips the space after it and stops at the line end. Without the header, length
        // stays 0 and no body is awaited.
        if (auto at = lower.find("content-length:"); at != std::string::npos)
            length = std::stoul(lower.substr(at + 15));
        while (body.size() < length) {
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            body.append(buffer, std::size_t(n));
        }
        // For "GET /a HTTP/1.1" the method is "GET", pathStart is 4 and the path is the two
        // characters "/a". It is cut from head, not lower, so its case is kept.
        std::string method = head.substr(0, head.find(' '));
        std::size_t pathStart = method.size() + 1;
        std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);

        std::string status = "404 Not Found", reply = "no such page";
        if (method == "POST") {
            // The body is stored before the reply goes out, so a client that has its reply finds
            // it in posted().
            std::lock_guard lock(mutex_);
            posted_ = body;
            status = "200 OK", reply = "stored";
        } else if (auto page = pages_.find(path); page != pages_.end()) {
            status = "200 OK", reply = page->second;
        }
        std::string response = "HTTP/1.1 " + status +
                               "\r\nContent-Length: " + std::to_string(reply.size()) +
                               "\r\nConnection: close\r\n\r\n" + reply;
        // send may take only part of the response, so the rest is sent in further rounds.
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a signal that would end
        // the test process.
        for (std::size_t sent = 0; sent < response.size();) {
            ssize_t n =
                ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += std::size_t(n);
        }
    }

    std::map<std::string, std::string> pages_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::string posted_;
};

} // namespace shell_test
