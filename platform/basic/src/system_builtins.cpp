// The built-ins that reach the system: Environ and Shell. Shell starts the
// program itself with its arguments, never through a command interpreter,
// so nothing in a script's text is read as shell syntax.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "basic/errors.h"
#include "builtins.h"
#include "files.h"
#include "interpreter.h"
#include "text_exchange.h"
#include "vbrt/conversions.h"

extern char** environ;

namespace basic {

using vb::Variant;
using Args = BuiltinArguments;

std::vector<std::string> splitCommandLine(std::string_view line) {
    // The rules of the system scripts were written for: blanks separate
    // arguments, double quotes group them, and backslashes are plain
    // characters except in front of a double quote (2n of them give n and
    // the quote groups, 2n+1 give n and a literal quote).
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        std::string argument;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '\\') {
                std::size_t slashes = 0;
                while (i < line.size() && line[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < line.size() && line[i] == '"') {
                    argument.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        argument += '"';
                        ++i;
                    }
                } else {
                    argument.append(slashes, '\\');
                }
                continue;
            }
            if (line[i] == '"') {
                quoted = !quoted;
                ++i;
                continue;
            }
            argument += line[i++];
        }
        out.push_back(std::move(argument));
    }
    return out;
}

namespace {

// Environ(name) is the variable's value ("" when unset); Environ(n) the n-th
// entry of the environment as "NAME=value" ("" past the last one).
Variant fEnviron(Interpreter&, const Args& a) {
    if (a[0].isString()) {
        std::string name = exchange::toText(a[0].get<std::string>());
        if (name.empty())
            raiseError(vb::errInvalidProcedureCall);
        const char* value = std::getenv(name.c_str());
        return Variant(exchange::fromText(value ? value : ""));
    }
    if (a[0].isNull())
        raiseError(errInvalidUseOfNull);
    int32_t n = vb::CLng(a[0]);
    if (n < 1)
        raiseError(vb::errInvalidProcedureCall);
    for (char** entry = environ; *entry; ++entry)
        if (--n == 0)
            return Variant(exchange::fromText(*entry));
    return Variant(std::string());
}

// Programs Shell started end on their own; they are reaped at the next Shell
// (and when the script's services go), so none stays a zombie for long.
void reapFinished(std::vector<int>& children) {
    std::erase_if(children, [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// Shell(command[, windowstyle]): starts the program and returns its process
// id at once. The window style means nothing here but must be one of the
// language's values.
Variant fShell(Interpreter& in, const Args& a) {
    // Its words are names and texts of the system, as file names are.
    std::string command = exchange::toText(textArgument(a, 0));
    int32_t style = a.has(1) ? vb::CLng(a[1]) : 1;
    if (style < 0 || style > 6 || style == 5)
        raiseError(vb::errInvalidProcedureCall);
    std::vector<std::string> arguments = splitCommandLine(command);
    if (arguments.empty())
        raiseError(vb::errInvalidProcedureCall);
    if (arguments[0].find_first_of("/\\") != std::string::npos)
        arguments[0] = localPath(arguments[0]);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    HostServices& host = in.host();
    reapFinished(host.children);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (failed == ENOENT || failed == ENOTDIR)
        raiseError(errFileNotFound);
    if (failed == EACCES || failed == EPERM)
        raiseError(errPermissionDenied);
    if (failed)
        raiseError(vb::errInvalidProcedureCall);
    host.children.push_back(int(pid));
    return Variant(double(pid));
}

const Builtin builtins[] = {
    {"environ", 1, 1, fEnviron},
    {"shell", 1, 2, fShell},
};

} // namespace

std::span<const Builtin> systemBuiltins() {
    return builtins;
}

} // namespace basic
