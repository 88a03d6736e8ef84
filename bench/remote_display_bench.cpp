// The live monitors on a remote display: what they send to the X server, and
// how long the display then takes to answer. The README's simulated unit
// (two channels at 100 samples a second, a notification every 10 ms) feeds,
// in turn, its own monitors (a strip chart of both channels and a gauge of
// ch1), an XY plot of ch2 against ch1, an annunciator of both, and all four
// at once, shown on an X server of the bench's own (Xvfb) through a proxy
// that counts the bytes the program sends to the server. Shared memory is off, as over ssh -X, so
// every pixel drawn travels through the socket. Three links: an unlimited one (the bytes a minute
// of monitors sends) and ones of 4 and 1 Mbit/s, where the figures are the samples the program took
// in (it stops while its writes wait for the link) and the round trip of a request it makes
// meanwhile: an answer to a key (F7) waits as long. TZ_BENCH_SECONDS sets the length of each run
// (60); TZ_BENCH_SCREENSHOT names a PNG file for the screen at the end of each run
// ("shot.png" gives shot-xy-4mbit.png and so on).
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include "simulated_monitors.h"

using namespace monitors;
using namespace bench_monitors;

namespace {

// Forwards one display number to another, counting the bytes towards the
// server and passing them no faster than `bytesPerSecond` (0: unlimited).
class CountingProxy {
  public:
    std::atomic<long long> toServer{0};
    std::atomic<long long> bytesPerSecond{0};

    bool start(int serverDisplay, int& proxyDisplay) {
        for (proxyDisplay = 150; proxyDisplay < 250; ++proxyDisplay) {
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(proxyDisplay);
            if (::access(path.c_str(), F_OK) == 0)
                continue;
            listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            path.copy(address.sun_path, sizeof address.sun_path - 1);
            if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(listener_, 8) == 0) {
                path_ = path;
                server_ = "/tmp/.X11-unix/X" + std::to_string(serverDisplay);
                thread_ = std::thread([this] { run(); });
                return true;
            }
            ::close(listener_);
        }
        return false;
    }

    ~CountingProxy() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (!path_.empty())
            ::unlink(path_.c_str());
    }

  private:
    static int connectTo(const std::string& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    static bool writeAll(int fd, const char* data, ssize_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, std::size_t(size));
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }

    // What the program sent and the link has not carried yet is queued, up
    // to what ssh keeps in flight (its channel window and socket buffers);
    // past that the program's writes wait, as they do over ssh.
    static constexpr std::size_t kMostQueued = 8 << 20;

    void run() {
        struct Link {
            int client, server;
            std::string queued, toClient;
        };
        std::vector<Link> links;
        using Clock = std::chrono::steady_clock;
        double allowance = 0;
        Clock::time_point last = Clock::now();
        static char buffer[65536];
        while (!stop_) {
            const long long rate = bytesPerSecond;
            const Clock::time_point now = Clock::now();
            // An unlimited link runs up no debt the next limited one would pay.
            allowance =
                rate == 0 ? 0
                          : std::min(allowance + std::chrono::duration<double>(now - last).count() *
                                                     double(rate),
                                     double(sizeof buffer));
            last = now;
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const Link& l : links) {
                fds.push_back({l.client, short(l.queued.size() < kMostQueued ? POLLIN : 0), 0});
                fds.push_back({l.server, POLLIN, 0});
                fds.push_back({l.client, short(l.toClient.empty() ? 0 : POLLOUT), 0});
            }
            bool waiting = false;
            for (const Link& l : links)
                waiting = waiting || !l.queued.empty();
            ::poll(fds.data(), fds.size(), waiting ? 1 : 20);
            if (fds[0].revents & POLLIN) {
                const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                const int server = client >= 0 ? connectTo(server_) : -1;
                if (server >= 0)
                    links.push_back({client, server, {}, {}});
                else if (client >= 0)
                    ::close(client);
            }
            for (std::size_t i = 0; i < links.size(); ++i) {
                Link& l = links[i];
                const pollfd& c = fds[1 + 3 * i];
                const pollfd& s = fds[2 + 3 * i];
                const pollfd& back = fds[3 + 3 * i];
                bool open = true;
                if (c.revents & (POLLIN | POLLHUP)) {
                    const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
                    open = n > 0;
                    if (n > 0) {
                        l.queued.append(buffer, std::size_t(n));
                        toServer += n;
                    }
                }
                if (open && !l.queued.empty()) {
                    std::size_t most = l.queued.size();
                    if (rate != 0)
                        most = std::min(most, std::size_t(std::max(allowance, 0.0)));
                    if (most > 0) {
                        open = writeAll(l.server, l.queued.data(), ssize_t(most));
                        l.queued.erase(0, most);
                        if (rate != 0)
                            allowance -= double(most);
                    }
                }
                // The server's answers never wait on the program's reading:
                // a program blocked writing must not stop the link.
                if (open && (s.revents & (POLLIN | POLLHUP))) {
                    const ssize_t n = ::read(s.fd, buffer, sizeof buffer);
                    open = n > 0;
                    if (n > 0)
                        l.toClient.append(buffer, std::size_t(n));
                }
                if (open && !l.toClient.empty() && (back.revents & POLLOUT)) {
                    const ssize_t n = ::send(l.client, l.toClient.data(), l.toClient.size(),
                                             MSG_DONTWAIT | MSG_NOSIGNAL);
                    if (n > 0)
                        l.toClient.erase(0, std::size_t(n));
                    else if (n < 0 && errno != EAGAIN)
                        open = false;
                }
                if (!open) {
                    ::close(l.client);
                    ::close(l.server);
                    l.client = -1;
                }
            }
            std::erase_if(links, [](const Link& l) { return l.client < 0; });
        }
        for (const Link& l : links) {
            ::close(l.client);
            ::close(l.server);
        }
        ::close(listener_);
    }

    int listener_ = -1;
    std::string path_, server_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

struct Clock : LiveMonitorHost {
    uint32_t now = 100000;
    uint32_t TickCount() override { return now; }
    bool MaxMinStream() override { return false; }
};

CountingProxy* proxy = nullptr;

// The display's answer to one request, behind what was sent before it; the
// program goes on meanwhile, as it does while the user waits for an answer.
double roundTripMs() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return -1;
    QElapsedTimer timer;
    timer.start();
    const unsigned int request = xcb_get_input_focus(connection).sequence;
    xcb_flush(connection);
    while (timer.elapsed() < 120'000) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection, request, &reply, &error) != 0) {
            std::free(reply);
            std::free(error);
            break;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// The monitors of a run: the simulated unit's own, then the two kinds that
// drew their whole picture with every frame, then all of them.
enum MonitorSet { kStripAndGauge, kXYPlot, kAnnunciator, kAll };
const char* const kSetTags[] = {"strip-gauge", "xy", "annunciator", "all"};

const char* nameOf(MonitorSet set) {
    switch (set) {
    case kStripAndGauge:
        return "strip chart + gauge";
    case kXYPlot:
        return "XY plot";
    case kAnnunciator:
        return "annunciator";
    default:
        return "all four";
    }
}

void BM_LiveMonitorsOnRemoteDisplay(benchmark::State& state) {
    const long long linkBitsPerSecond = state.range(0);
    const auto set = MonitorSet(state.range(1));
    const char* length = std::getenv("TZ_BENCH_SECONDS");
    const int seconds = length ? std::max(1, std::atoi(length)) : 60;
    Clock clock;
    SimulatedMonitors monitors(clock);
    for (int i = 1; i <= 2; ++i)
        monitors.addChannel(100, false);
    // Side by side on the server's screen, as a user places them.
    if (set == kStripAndGauge || set == kAll) {
        monitors.open("StripChart", 2, 640, 400, false).move(0, 0);
        monitors.open("AngularGauge", 1, 320, 320, false).move(640, 0);
    }
    if (set == kXYPlot || set == kAll)
        monitors.open("XYPlot", 2, 640, 400, false).move(0, 440);
    if (set == kAnnunciator || set == kAll)
        monitors.open("Annunciator", 2, 640, 400, false).move(640, 440);
    state.SetLabel(nameOf(set));
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);

    for (auto _ : state) {
        proxy->bytesPerSecond = linkBitsPerSecond / 8;
        const long long before = proxy->toServer;
        int64_t sample = 0;
        std::vector<double> trips;
        QTimer feed, probe;
        QObject::connect(&feed, &QTimer::timeout, [&] {
            // One notification: the samples of 10 ms.
            for (int k = 0; k < 1; ++k, ++sample) {
                const double t = double(sample) / 100;
                for (int c = 1; c <= 2; ++c) {
                    const double y = 8 * std::sin(t * (1 + 0.7 * c)) + 0.5 * std::sin(t * 37 * c);
                    monitors.node->RTChans()->Item(c)->AddXYPair(0, y, t, y, y);
                }
            }
            clock.now += 10;
            monitors.notify();
        });
        bool probing = false;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (std::exchange(probing, true))
                return;
            trips.push_back(roundTripMs());
            probing = false;
        });
        feed.start(10);
        probe.start(1000);
        QElapsedTimer run;
        run.start();
        while (run.elapsed() < seconds * 1000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        feed.stop();
        probe.stop();
        // What the X server shows at the end, to be looked at.
        if (const char* shot = std::getenv("TZ_BENCH_SCREENSHOT")) {
            QString path = QString::fromLocal8Bit(shot);
            const qsizetype dot = path.lastIndexOf('.');
            path.insert(dot > path.lastIndexOf('/') ? dot : path.size(),
                        QString("-%1-%2")
                            .arg(kSetTags[set])
                            .arg(linkBitsPerSecond
                                     ? QString::number(linkBitsPerSecond / 1000000) + "mbit"
                                     : QString("unlimited")));
            QGuiApplication::primaryScreen()->grabWindow(0).save(path);
        }
        const double elapsed = double(run.nsecsElapsed()) / 1e9;
        const double sent = double(proxy->toServer - before);
        state.SetIterationTime(elapsed);
        const double perMinute = sent / elapsed * 60 / 1e6;
        state.counters["MB_per_minute"] = perMinute;
        state.counters["round_trip_p50_ms"] = percentile(trips, 0.5);
        state.counters["round_trip_max_ms"] = percentile(trips, 1.0);
        const double linkPerMinute = double(linkBitsPerSecond) / 8 * 60 / 1e6;
        std::printf("%s, link %s: %.1f MB a minute to the X server (%.2f MB/s; the link takes "
                    "%s), %zu samples in %.0f s; the display answered in %.0f ms (median), %.0f "
                    "ms (slowest) of %zu requests\n",
                    nameOf(set),
                    linkBitsPerSecond
                        ? (std::to_string(linkBitsPerSecond / 1000000) + " Mbit/s").c_str()
                        : "unlimited",
                    perMinute, sent / elapsed / 1e6,
                    linkBitsPerSecond ? (std::to_string(linkPerMinute) + " MB a minute").c_str()
                                      : "any amount",
                    std::size_t(sample), elapsed, percentile(trips, 0.5), percentile(trips, 1.0),
                    trips.size());
        // What is still queued drains before the next run.
        proxy->bytesPerSecond = 0;
        roundTripMs();
    }
    monitors.plots.Clear();
}

} // namespace

BENCHMARK(BM_LiveMonitorsOnRemoteDisplay)
    ->ArgsProduct({{0, 4'000'000, 1'000'000}, {kStripAndGauge, kXYPlot, kAnnunciator, kAll}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    // An X server of the bench's own.
    int displayPipe[2];
    if (::pipe(displayPipe) != 0)
        return 1;
    const pid_t xvfb = ::fork();
    if (xvfb == 0) {
        ::close(displayPipe[0]);
        const std::string fd = std::to_string(displayPipe[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                 "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(displayPipe[1]);
    char number[32] = {};
    const ssize_t n = ::read(displayPipe[0], number, sizeof number - 1);
    ::close(displayPipe[0]);
    if (n <= 0) {
        std::fprintf(stderr, "remote display bench: Xvfb did not start\n");
        return 1;
    }
    int result = 1;
    {
        CountingProxy counting;
        int proxyDisplay = 0;
        if (counting.start(std::atoi(number), proxyDisplay)) {
            proxy = &counting;
            qputenv("DISPLAY", ":" + QByteArray::number(proxyDisplay));
            qputenv("QT_QPA_PLATFORM", "xcb");
            // As over ssh -X: no shared memory with a server elsewhere.
            qputenv("QT_XCB_NO_MITSHM", "1");
            QApplication app(argc, argv);
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            result = 0;
        } else {
            std::fprintf(stderr, "remote display bench: no display number for the proxy\n");
        }
    }
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
    return result;
}
