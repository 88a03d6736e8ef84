#include "displays/redraw_pacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace displays {

namespace {

using std::chrono::milliseconds;

// Whether the X server has taken what was drawn: a request sent with a frame
// is answered once the server has handled everything sent before it.
class ServerPace {
  public:
    ServerPace() {
        if (auto* x11 =
                qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
            connection_ = x11->connection();
    }

    // True once the request sent with the frame before last is answered (or
    // there is no X server to ask).
    bool caughtUp() {
        if (!connection_ || !pending_ || xcb_connection_has_error(connection_))
            return true;
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection_, *pending_, &reply, &error) == 0)
            return false;
        std::free(reply);
        std::free(error);
        pending_.reset();
        return true;
    }

    void frameSent() {
        if (!connection_ || xcb_connection_has_error(connection_))
            return;
        pending_ = xcb_get_input_focus(connection_).sequence;
        xcb_flush(connection_);
    }

  private:
    xcb_connection_t* connection_ = nullptr;
    std::optional<unsigned int> pending_;
};

class Pacer : public QObject {
  public:
    Pacer() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { frame(); });
        sinceFrame_.start();
    }

    void request(QWidget* widget, std::function<void()> draw) {
        if (std::none_of(pending_.begin(), pending_.end(),
                         [widget](const Pending& p) { return p.widget == widget; }))
            pending_.push_back({widget, std::move(draw)});
        if (!timer_.isActive())
            timer_.start(
                std::max(milliseconds(0), kFrameInterval - milliseconds(sinceFrame_.elapsed())));
    }

  private:
    struct Pending {
        QPointer<QWidget> widget;
        std::function<void()> draw;
    };

    void frame() {
        // A display that has not taken the frames before (a slow link) gets
        // the next one once it has: what waits is drawn then, as it is by
        // that time, and the answers to the user's keys do not queue behind
        // pictures.
        if (!server_.caughtUp()) {
            timer_.start(kServerPoll);
            return;
        }
        for (const Pending& p : std::exchange(pending_, {}))
            if (p.widget) {
                if (p.draw)
                    p.draw();
                else
                    p.widget->update();
            }
        server_.frameSent();
        sinceFrame_.restart();
    }

    static constexpr milliseconds kServerPoll{10};
    QTimer timer_;
    std::vector<Pending> pending_;
    QElapsedTimer sinceFrame_;
    ServerPace server_;
};

Pacer* pacer() {
    static QPointer<Pacer> instance;
    if (!instance && QCoreApplication::instance()) {
        instance = new Pacer;
        instance->setParent(QCoreApplication::instance());
    }
    return instance;
}

} // namespace

void RequestRedraw(QWidget* widget, std::function<void()> draw) {
    if (Pacer* p = pacer())
        p->request(widget, std::move(draw));
    else if (draw)
        draw();
    else
        widget->update();
}

} // namespace displays
