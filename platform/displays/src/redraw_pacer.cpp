#include "displays/redraw_pacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace displays {

namespace {

using std::chrono::milliseconds;

class Pacer : public QObject {
  public:
    Pacer() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { frame(); });
        sinceFrame_.start();
    }

    void request(QWidget* widget) {
        if (std::find(pending_.begin(), pending_.end(), widget) == pending_.end())
            pending_.emplace_back(widget);
        if (!timer_.isActive())
            timer_.start(
                std::max(milliseconds(0), kFrameInterval - milliseconds(sinceFrame_.elapsed())));
    }

  private:
    void frame() {
        for (const QPointer<QWidget>& widget : std::exchange(pending_, {}))
            if (widget)
                widget->update();
        sinceFrame_.restart();
    }

    QTimer timer_;
    std::vector<QPointer<QWidget>> pending_;
    QElapsedTimer sinceFrame_;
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
