#include "session_end.h"

#include <QSocketNotifier>
#include <QString>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace shell::ui {

namespace {

constexpr std::array endSignals{SIGTERM, SIGHUP, SIGINT};
constexpr std::array writeSignals{SIGPIPE, SIGXFSZ};

// The pair the handler wakes the event loop through: [0] read, [1] written.
int wake[2] = {-1, -1};
// The signal whose close request is under way; 0 when none is.
std::atomic<int> pendingSignal{0};
// The signal before this one during the close, and when the close began
// (monotonic nanoseconds).
std::atomic<int> lastSignal{0};
std::atomic<long long> closeBegan{0};
std::atomic<long long> patienceNs{0};
struct sigaction before[NSIG];

long long monotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// The handlers do not nest: each blocks the others while it runs.
void onEndSignal(int signal) {
    const int savedErrno = errno;
    const long long now = monotonicNs();
    const int previous = lastSignal.exchange(signal);
    if (pendingSignal.load() == 0) {
        closeBegan = now;
        pendingSignal = signal;
        const char byte = char(signal);
        (void)!::write(wake[1], &byte, 1);
    } else if ((signal == SIGINT && previous == SIGINT) || now - closeBegan >= patienceNs) {
        // Ctrl+C again, or a close that keeps the user waiting: the program
        // ends as the signal ends any program. A session manager's SIGTERM
        // and SIGHUP at once are one close.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
    errno = savedErrno;
}

// A handler that does nothing, rather than SIG_IGN: the write still fails
// with EPIPE or EFBIG, and programs the program starts get the default again
// (exec resets handled signals, but keeps ignored ones).
void onWriteSignal(int) {}

void install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int other : endSignals)
        sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, &before[signal]);
}

std::function<void()>* displayLossSave = nullptr;
QtMessageHandler messagesBefore = nullptr;
std::atomic<bool> lost{false};

// Qt's X platform tells of a broken connection with this warning and then
// calls exit() (from its event dispatch, or from Xlib's I/O error handler):
// the warning is the last moment at which the program is whole, its
// statics not yet destroyed.
void watchMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (messagesBefore)
        messagesBefore(type, context, text);
    if (type != QtWarningMsg || !text.startsWith(QLatin1String("The X11 connection broke")))
        return;
    const std::unique_ptr<std::function<void()>> save(std::exchange(displayLossSave, nullptr));
    if (!save)
        return;
    lost = true;
    (*save)();
}

} // namespace

SessionEndSignals::SessionEndSignals(std::function<void(int)> onEnd,
                                     std::chrono::milliseconds patience)
    : onEnd_(std::move(onEnd)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wake) != 0)
        wake[0] = wake[1] = -1;
    pendingSignal = 0;
    lastSignal = 0;
    patienceNs = std::chrono::nanoseconds(patience).count();
    if (wake[0] < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(wake[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readSignals(); });
    for (int signal : endSignals)
        install(signal, onEndSignal);
}

SessionEndSignals::~SessionEndSignals() {
    // A program ending for a signal keeps its handlers to the last: the
    // rest of that close (the kernel's end, the statics) takes time, and a
    // session manager's second signal is part of it, not a kill. The
    // handler no longer wakes anything once a close is under way.
    for (int signal : endSignals)
        if (wake[0] >= 0 && pendingSignal.load() == 0)
            ::sigaction(signal, &before[signal], nullptr);
    notifier_.reset();
    for (int& end : wake) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void SessionEndSignals::rearm() {
    pendingSignal = 0;
    lastSignal = 0;
}

void SessionEndSignals::readSignals() {
    char bytes[16];
    ssize_t n = 0;
    int last = 0;
    while ((n = ::read(wake[0], bytes, sizeof bytes)) > 0)
        last = bytes[n - 1];
    if (last != 0 && onEnd_)
        onEnd_(last);
}

namespace {

int resumed[2] = {-1, -1};
struct sigaction beforeResume {};

void onResumeSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    (void)!::write(resumed[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

ResumeSignal::ResumeSignal(std::function<void()> onResume) : onResume_(std::move(onResume)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, resumed) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(resumed[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        bool any = false;
        while (::read(resumed[0], bytes, sizeof bytes) > 0)
            any = true;
        if (any && onResume_)
            onResume_();
    });
    struct sigaction action {};
    action.sa_handler = onResumeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGCONT, &action, &beforeResume);
}

ResumeSignal::~ResumeSignal() {
    if (!notifier_)
        return;
    ::sigaction(SIGCONT, &beforeResume, nullptr);
    notifier_.reset();
    for (int& end : resumed) {
        ::close(end);
        end = -1;
    }
}

void KeepWritesFromEndingTheProgram() {
    for (int signal : writeSignals)
        install(signal, onWriteSignal);
}

SaveAtDisplayLoss::SaveAtDisplayLoss(std::function<void()> save) {
    displayLossSave = new std::function<void()>(std::move(save));
    messagesBefore = qInstallMessageHandler(watchMessages);
}

SaveAtDisplayLoss::~SaveAtDisplayLoss() {
    qInstallMessageHandler(messagesBefore);
    messagesBefore = nullptr;
    delete std::exchange(displayLossSave, nullptr);
}

bool displayLost() {
    return lost;
}

} // namespace shell::ui
