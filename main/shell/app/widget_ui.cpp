#include "widget_ui.h"

#include <QMessageBox>

#include <cstdio>

namespace shell::ui {

Answer WidgetUi::MessageBox(const std::string& text, Buttons buttons, const std::string& title) {
    QString caption = QString::fromStdString(title.empty() ? titleDefault : title);
    QString body = QString::fromStdString(text);
    if (buttons == Buttons::YesNo)
        return QMessageBox::question(parent, caption, body, QMessageBox::Yes | QMessageBox::No) ==
                       QMessageBox::Yes
                   ? Answer::Yes
                   : Answer::No;
    QMessageBox::information(parent, caption, body);
    return Answer::Ok;
}

Answer QuietUi::MessageBox(const std::string& text, Buttons buttons, const std::string& title) {
    Answer a = ScriptedUi::MessageBox(text, buttons, title);
    const ShownMessage& m = shown.back();
    std::fprintf(stderr, "%s: %s\n", m.title.c_str(), m.text.c_str());
    return a;
}

} // namespace shell::ui
