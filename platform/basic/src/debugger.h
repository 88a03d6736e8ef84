// Breakpoints, stepping and pausing of a running script. The interpreter
// asks the debugger before each statement while it is armed; when the script
// must stop, the debugger calls its host, which waits (an event loop or a
// test's callback) and answers with the next command. The script's own C++
// stack stays where it stopped, so locals can be watched.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace basic {

class Interpreter;
struct Stmt;
struct Block;

class Debugger {
  public:
    // Called when the script stops at `line` of `module`; returns when the
    // host decided how to go on (which it sets with the requests below).
    std::function<void(const std::string& module, int line)> onStop;

    // Read by the interpreter before each statement; true when any of the
    // checks below could stop the script.
    bool armed = false;

    // Breakpoints by module name (compared without case) and source line.
    void setBreakpoints(const std::string& module, const std::set<int>& lines);
    void clearBreakpoints();

    // Requests, also made while the script runs (from an event) or is stopped.
    void requestPause();
    void requestStepInto();
    void requestRunToLine(const std::string& module, int line);
    void requestEnd();
    void requestContinue();
    // Drops every pending request; the breakpoints stay.
    void reset();

    bool stopped() const { return stoppedIn_ != nullptr; }
    const std::string& stoppedModule() const { return stoppedModule_; }
    int stoppedLine() const { return stoppedLine_; }

    // The value of an expression in the stopped procedure, as text; the error
    // text when it cannot be evaluated, and a note when nothing is stopped.
    std::string evaluate(const std::string& expression);

    // The interpreter's per-statement check (only while armed) and the Stop
    // statement, which stops like a breakpoint whenever a debugger is attached.
    void statement(Interpreter& interpreter, const Block& block, std::size_t index);
    void stopStatement(Interpreter& interpreter, const Stmt& statement);
    // The end of a pass of a loop, before its Next, Loop or Wend goes on.
    void loopEnd(Interpreter& interpreter, const Stmt& loop);

  private:
    void rearm();
    bool wantsStop(const std::string& module, int line) const;
    void stop(Interpreter& interpreter, const std::string& module, int line);

    std::map<std::string, std::set<int>> breakpoints_; // by lower-case module name
    bool pause_ = false;
    bool step_ = false;
    bool end_ = false;
    std::string cursorModule_;
    int cursorLine_ = 0;
    // The statement seen before, so that a one-line If or loop stops once at
    // its breakpoint and not again at its body. Compared, never dereferenced.
    const Stmt* last_ = nullptr;
    int lastLine_ = 0;
    bool lastCompound_ = false;
    Interpreter* stoppedIn_ = nullptr;
    std::string stoppedModule_;
    int stoppedLine_ = 0;
};

} // namespace basic
