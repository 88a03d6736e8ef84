#include "controls/control_host.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "automation/type_library.h"

namespace controls {

namespace {
ControlHost* installed = nullptr;
}

ControlHost& host() {
    if (!installed)
        automation::raiseError(automation::objectErrorBase + 1, "Tazmero",
                               "The controls are used without a program around them");
    return *installed;
}

void installHost(ControlHost* h) {
    installed = h;
}

shell::UiServices& ui() {
    ControlHost& h = host();
    if (!h.ui)
        automation::raiseError(automation::objectErrorBase + 1, "Tazmero",
                               "The controls have no UI services");
    return *h.ui;
}

void ShowHelpTopic(const std::string& topic) {
    if (installed && installed->ui)
        installed->ui->ShowHelpTopic(topic);
}

void CenterForm(QWidget& form) {
    QRect over;
    if (installed && installed->mainWindow && installed->mainWindow->isVisible())
        over = installed->mainWindow->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    else
        return;
    QRect frame = form.frameGeometry();
    frame.moveCenter(over.center());
    form.move(frame.topLeft());
}

} // namespace controls
