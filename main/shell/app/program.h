// The program's start-up procedure and its end: start-up in order, then the
// message loop, then shutdown in reverse. `afterStartup` runs once start-up
// has finished (a screenshot tool grabs the window there).
#pragma once

#include <functional>

namespace shell::ui {

class MainWindow;

// `driverAnswersDialogs`: the code behind `afterStartup` works the windows as
// a user and answers the program's dialogs, also without a display.
int runProgram(int argc, char** argv, const std::function<void(MainWindow&)>& afterStartup = {},
               bool driverAnswersDialogs = false);

} // namespace shell::ui
