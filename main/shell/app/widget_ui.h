// The UI services over real dialogs, and the quiet set that a run without a
// user gets: it answers at once and reports each box on standard error.
#pragma once

#include <QWidget>

#include "shell/ui_services.h"

namespace shell::ui {

class WidgetUi : public UiServices {
  public:
    Answer MessageBox(const std::string& text, Buttons buttons, const std::string& title) override;
    QWidget* parent = nullptr;
};

class QuietUi : public ScriptedUi {
  public:
    Answer MessageBox(const std::string& text, Buttons buttons, const std::string& title) override;
};

} // namespace shell::ui
