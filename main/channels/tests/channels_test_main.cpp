// The channel-window tests run the program's session (kernel, translators,
// Application) under an offscreen QApplication, with scripted UI answers.
#include <QApplication>

#include <cstdlib>
#include <unistd.h>

#include "channels_test.h"

namespace shell_test {

namespace fs = std::filesystem;

// Sets HOME and XDG_CONFIG_HOME for the whole process, so the latest call wins; the process id
// keeps parallel runs apart.
fs::path freshHome(const std::string& name) {
    fs::path home =
        fs::temp_directory_path() / ("channels-tests-" + std::to_string(::getpid())) / name;
    // Leftovers must go: copyOfExample's copy_file throws if its target already exists.
    fs::remove_all(home);
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    return home;
}

std::string stageDir() {
    // A set variable overrides the compiled-in macro, even when it is empty.
    const char* dir = std::getenv("TZ_STAGE_DIR");
    return dir ? dir : TZ_STAGE_DIR;
}

std::string exampleFile() {
    return stageDir() + "/Examples/StrainGaugeRecording.quf";
}

void SessionTest::start(const std::vector<std::string>& tokens) {
    session = std::make_unique<shell::Session>(ui, display, host);
    std::string error;
    // A failed assertion returns only from start(), so callers check HasFatalFailure() before
    // using the session.
    ASSERT_TRUE(session->Start(tokens, stageDir(), (home / "Documents").string(), error)) << error;
}

} // namespace shell_test

#ifndef SCREENSHOT_MAIN
// An already set QT_QPA_PLATFORM is kept (overwrite is 0); QApplication reads it when constructed.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    // Removes the parent directory that all freshHome directories of this process share.
    std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                ("channels-tests-" + std::to_string(::getpid())));
    return rc;
}
#endif
