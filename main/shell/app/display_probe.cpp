#include "display_probe.h"

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>

#include "tzwin32/user_only.h"
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace shell::ui {

namespace {

bool xServerAnswers(const QByteArray& display) {
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool answers = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return answers;
}

// Qt's Wayland platform is a plugin of its own, often not installed.
bool waylandPluginInstalled() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    return !platforms.entryList({"libqwayland*.so"}, QDir::Files).isEmpty();
}

} // namespace

bool chooseWindowlessWithoutDisplay() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return false;
    const QByteArray x = qgetenv("DISPLAY");
    const bool wayland =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && waylandPluginInstalled();
    if (wayland || (!x.isEmpty() && xServerAnswers(x)))
        return false;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

void startNoSessionBus() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    // Where D-Bus itself looks before it would launch a bus of its own, if
    // that folder is the user's alone: a bus socket another account could
    // have put there is not spoken to. Without one, an address that names
    // nothing: Qt then goes without a bus rather than launch one.
    std::string runtime = qgetenv("XDG_RUNTIME_DIR").toStdString();
    if (runtime.empty() || !tzwin32::PrivateFolderProblem(runtime).empty())
        runtime = "/run/user/" + std::to_string(::geteuid());
    const std::string bus = tzwin32::PrivateFolderProblem(runtime).empty()
                                ? runtime + "/bus"
                                : std::string("/nonexistent/tazmero-no-session-bus");
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString("unix:path=" + bus));
}

} // namespace shell::ui
