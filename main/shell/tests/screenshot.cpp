// Runs the program's start-up with the given arguments and saves the main
// window to the PNG named by TZ_SCREENSHOT, then closes the program normally.
// Run it from the stage folder with QT_QPA_PLATFORM=offscreen.
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "main_window.h"
#include "program.h"

int main(int argc, char** argv) {
    const char* target = std::getenv("TZ_SCREENSHOT");
    if (!target) {
        std::fprintf(stderr, "tazmero_screenshot: set TZ_SCREENSHOT to the PNG to write\n");
        return 2;
    }
    bool saved = false;
    int rc = shell::ui::runProgram(argc, argv, [&](shell::ui::MainWindow& window) {
        // Windows that settle before they draw (plots) need a longer wait.
        const char* delay = std::getenv("TZ_SCREENSHOT_DELAY_MS");
        QTimer::singleShot(delay ? std::atoi(delay) : 300, &window, [&] {
            saved = window.grab().save(target);
            window.close();
        });
    });
    if (!saved)
        std::fprintf(stderr, "tazmero_screenshot: no screenshot written\n");
    return saved ? rc : 1;
}
