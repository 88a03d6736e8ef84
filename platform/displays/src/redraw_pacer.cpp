#include "displays/redraw_pacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace displays {

namespace {

using std::chrono::milliseconds;

xcb_connection_t* xConnection() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui)
        return nullptr;
    auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

class Pacer : public QObject {
  public:
    Pacer() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        sinceFrame_.start();
    }

    void request(QWidget* widget) {
        if (std::find(pending_.begin(), pending_.end(), widget) == pending_.end())
            pending_.emplace_back(widget);
        if (!timer_.isActive())
            timer_.start(inFlight_ ? milliseconds(5) : untilNextFrame());
    }

  protected:
    // Posted after the frame's repaint requests, at their low priority: the
    // frame's pictures were sent to the display when it arrives.
    bool event(QEvent* e) override {
        if (e->type() != frameSent)
            return QObject::event(e);
        if (xcb_connection_t* connection = xConnection();
            connection && !xcb_connection_has_error(connection)) {
            connection_ = connection;
            sync_ = xcb_get_input_focus(connection).sequence;
            xcb_flush(connection);
            inFlight_ = true;
            taking_.start();
            if (!timer_.isActive())
                timer_.start(milliseconds(5));
        }
        return true;
    }

  private:
    static inline const QEvent::Type frameSent = QEvent::Type(QEvent::registerEventType());

    milliseconds untilNextFrame() const {
        const auto since = milliseconds(sinceFrame_.elapsed());
        return std::max(milliseconds(0), std::max(kFrameInterval, rest_) - since);
    }

    void tick() {
        if (inFlight_) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            // A display that has not answered in a few seconds is waited
            // for no longer: the monitors go on at their slowest.
            if (xcb_connection_has_error(connection_) == 0 && taking_.elapsed() < 20000 &&
                xcb_poll_for_reply(connection_, sync_, &reply, &error) == 0) {
                timer_.start(milliseconds(5));
                return;
            }
            std::free(reply);
            std::free(error);
            inFlight_ = false;
            // The display took the frame in this time: the link gets as long
            // again for everything else (the answers to the user's keys).
            rest_ = milliseconds(taking_.elapsed());
            sinceFrame_.restart();
        }
        if (pending_.empty())
            return;
        if (const milliseconds wait = untilNextFrame(); wait.count() > 0) {
            timer_.start(wait);
            return;
        }
        for (const QPointer<QWidget>& widget : std::exchange(pending_, {}))
            if (widget)
                widget->update();
        sinceFrame_.restart();
        rest_ = milliseconds(0);
        QCoreApplication::postEvent(this, new QEvent(frameSent), Qt::LowEventPriority);
    }

    QTimer timer_;
    std::vector<QPointer<QWidget>> pending_;
    QElapsedTimer sinceFrame_, taking_;
    milliseconds rest_{0};
    bool inFlight_ = false;
    xcb_connection_t* connection_ = nullptr;
    unsigned int sync_ = 0;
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

void RequestRedraw(QWidget* widget) {
    if (Pacer* p = pacer())
        p->request(widget);
    else
        widget->update();
}

} // namespace displays
