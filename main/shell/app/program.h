// The program's start-up procedure and its end: start-up in order, then the
// message loop, then shutdown in reverse. `afterStartup` runs once start-up
// has finished (a screenshot tool grabs the window there).
#pragma once

#include <functional>

namespace shell::ui {

class MainWindow;

int runProgram(int argc, char** argv, const std::function<void(MainWindow&)>& afterStartup = {});

} // namespace shell::ui
