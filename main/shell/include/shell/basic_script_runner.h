// Runs start scripts and Application.RunScript files in the Basic engine:
// Application is a global object, and its members (ChannelsList ...) are
// global names too. Debug.Print goes to standard output; a script that
// fails is reported once through the session's UI services as a
// "Tazmero Error" with its number, text and line.
#pragma once

#include <string>

#include "shell/session.h"

namespace shell {

class BasicScriptRunner : public ScriptRunner {
  public:
    explicit BasicScriptRunner(Session& session) : session_(session) {}
    bool RunFile(const std::string& path) override;

    // The text of the report of a failed run ("" after a run that succeeded).
    const std::string& lastErrorText() const { return lastErrorText_; }

  private:
    Session& session_;
    std::string lastErrorText_;
};

} // namespace shell
