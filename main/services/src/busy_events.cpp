#include "services/busy_events.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

namespace shell {

namespace {

using Clock = std::chrono::steady_clock;

enum class Filtering { none, breakOnly, stopControlsOnly };

struct StopAction {
    const BreakScope* scope;
    std::function<void()> stop;
};

std::vector<StopAction>& stopActions() {
    static std::vector<StopAction> actions;
    return actions;
}

// X gives Ctrl+Pause as the keysym Break, for which Qt has no key of its own.
constexpr quint32 xBreakKeysym = 0xff6b;

bool isBreakKey(const QEvent* event) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->nativeVirtualKey() == xBreakKeysym)
        return true;
    return (key->key() == Qt::Key_Pause || key->key() == Qt::Key_Cancel) &&
           key->modifiers().testFlag(Qt::ControlModifier);
}

bool isUserInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Drop:
        return true;
    case QEvent::Close:
        // The window's close box; a close the program makes itself goes on.
        return event->spontaneous();
    default:
        return false;
    }
}

// Only an application with windows has modal ones.
QWindow* modalWindow() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::modalWindow()
               : nullptr;
}

bool takesInputWhileBusy(const QObject* object) {
    // A message box's buttons only answer it, as a marked box's do.
    for (; object; object = object->parent())
        if (object->property(stopControlProperty).toBool() ||
            object->property(answersWhileBusyProperty).toBool() ||
            object->inherits("QMessageBox"))
            return true;
    return false;
}

class BusyFilter : public QObject {
  public:
    Filtering filtering = Filtering::none;
    // The modal window when the pump began: one that opens during the pump
    // (a box some timer shows) takes input as Qt's modality allows.
    QWindow* modalBefore = nullptr;

    // BreakKeyWatch objects alive.
    int breakWatches = 0;
    // ScriptBoxWait objects alive: input is held back whatever window is modal.
    int boxWaits = 0;

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (filtering == Filtering::none && breakWatches == 0 && boxWaits == 0)
            return false;
        const QEvent::Type type = event->type();
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && isBreakKey(event)) {
            if (type == QEvent::KeyPress)
                RequestBreak();
            return true;
        }
        const bool held = boxWaits > 0 || (filtering == Filtering::stopControlsOnly &&
                                           modalWindow() == modalBefore);
        if (!held)
            return false;
        // The window system's own objects pass input on to the widgets, where
        // it is judged.
        if (!receiver->isWidgetType() || !isUserInput(event))
            return false;
        if (takesInputWhileBusy(receiver))
            return false;
        if (type == QEvent::Close) {
            if (receiver->property(closesWhileBusyProperty).toBool())
                return false;
            // A close box that is held back leaves its window as it was: a
            // close event dropped while still accepted would hide it.
            event->ignore();
        }
        return true;
    }
};

QPointer<BusyFilter>& installedFilter() {
    static QPointer<BusyFilter> filter;
    return filter;
}

BusyFilter* filter() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    QPointer<BusyFilter>& filter = installedFilter();
    if (!filter) {
        filter = new BusyFilter;
        filter->setParent(app);
        app->installEventFilter(filter);
    }
    return filter;
}

int pumpDepth = 0;
Clock::time_point lastPump;

// Windows closed for good that the event loop has not deleted yet; those it
// deleted read as null.
struct ClosedWindow {
    QPointer<QObject> window;
    std::function<bool()> mayDeleteNow;
};

std::vector<ClosedWindow>& closedWindows() {
    static std::vector<ClosedWindow> windows;
    return windows;
}

// Runs the pending events under `filtering`, or under a stricter one that
// an outer pump set, and restores what was before.
void runEvents(Filtering filtering) {
    BusyFilter* f = filter();
    if (!f)
        return;
    const Filtering before = f->filtering;
    QWindow* const modalBefore = std::exchange(f->modalBefore, modalWindow());
    f->filtering = std::max(before, filtering);
    ++pumpDepth;
    QCoreApplication::processEvents();
    --pumpDepth;
    if (QPointer<BusyFilter>& still = installedFilter()) {
        still->filtering = before;
        still->modalBefore = modalBefore;
    }
    lastPump = Clock::now();
}

} // namespace

BreakKeyWatch::BreakKeyWatch() {
    if (BusyFilter* f = filter())
        ++f->breakWatches;
}

BreakKeyWatch::~BreakKeyWatch() {
    if (QPointer<BusyFilter>& f = installedFilter(); f && f->breakWatches > 0)
        --f->breakWatches;
}

ScriptBoxWait::ScriptBoxWait() {
    if (BusyFilter* f = filter())
        ++f->boxWaits;
}

ScriptBoxWait::~ScriptBoxWait() {
    if (QPointer<BusyFilter>& f = installedFilter(); f && f->boxWaits > 0)
        --f->boxWaits;
}

bool StopControlsReachable() {
    const QPointer<BusyFilter>& f = installedFilter();
    return f && f->boxWaits > 0;
}

BreakScope::BreakScope(std::function<void()> stop) {
    stopActions().push_back({this, std::move(stop)});
}

BreakScope::~BreakScope() {
    auto& actions = stopActions();
    std::erase_if(actions, [this](const StopAction& action) { return action.scope == this; });
}

bool PumpBusyEvents(std::chrono::milliseconds interval) {
    if (pumpDepth > 0 || Clock::now() - lastPump < interval)
        return false;
    runEvents(Filtering::stopControlsOnly);
    return true;
}

void PumpAllEvents() {
    runEvents(Filtering::breakOnly);
}

void DeleteWhenClosed(QObject* window, std::function<bool()> mayDeleteNow) {
    if (!window)
        return;
    auto& closed = closedWindows();
    // Those the event loop deleted meanwhile are let go.
    std::erase_if(closed, [](const ClosedWindow& c) { return c.window.isNull(); });
    closed.push_back({window, std::move(mayDeleteNow)});
    window->deleteLater();
}

void DeleteClosedWindows() {
    if (pumpDepth > 0 || modalWindow())
        return;
    // A window going may close others: they join a new list, as do those
    // that must wait.
    std::vector<ClosedWindow> closed;
    closed.swap(closedWindows());
    for (ClosedWindow& c : closed) {
        if (c.window.isNull())
            continue;
        if (c.mayDeleteNow && !c.mayDeleteNow())
            closedWindows().push_back(std::move(c));
        else
            delete c.window.data();
    }
}

bool PumpingEvents() {
    return pumpDepth > 0;
}

bool InputHeldBack() {
    const QPointer<BusyFilter>& f = installedFilter();
    return f && f->filtering == Filtering::stopControlsOnly;
}

void RequestBreak() {
    // A stop action may end its operation at once: work on a copy.
    const std::vector<StopAction> actions = stopActions();
    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
        if (it->stop)
            it->stop();
}

} // namespace shell
