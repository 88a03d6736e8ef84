#include "shell/basic_script_runner.h"

#include <cstdio>

#include "basic/engine.h"

namespace shell {

namespace {

std::string fileNameOf(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string report(const std::string& path, const basic::ScriptError& e) {
    std::string text = "Error " + std::to_string(e.number) + " in " + fileNameOf(path);
    if (e.line > 0)
        text += " at line " + std::to_string(e.line);
    return text + ": " + e.description;
}

} // namespace

bool BasicScriptRunner::RunFile(const std::string& path) {
    lastErrorText_.clear();
    // One engine per run: a script run from a script (Application.RunScript)
    // gets its own module, and the files a script leaves open are closed
    // when its run ends.
    basic::Engine engine;
    engine.setOutput([](const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    });
    if (session_.app) {
        vb::Variant app(vb::ObjectRef(session_.app));
        engine.AddGlobal("Application", app);
        engine.AddGlobal("", app);
    }
    if (engine.RunFile(path))
        return true;
    basic::ScriptError error = engine.lastError().value_or(basic::ScriptError{});
    lastErrorText_ = report(path, error);
    session_.ui->MessageBox(lastErrorText_, Buttons::Ok, titleError);
    return false;
}

} // namespace shell
