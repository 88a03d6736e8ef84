/*
 * Cuts a command line into tokens at unquoted spaces, then sorts the tokens into switches,
 * numbered parameters and a start script or file in the caller's CommandLine.
 */
#include "shell/command_line.h"

#include <cctype>

namespace shell {

std::vector<std::string> SplitCommandLine(const std::string& text) {
    std::vector<std::string> tokens(1);
    bool inQuotes = false;
    for (char c : text) {
        if (c == '"')
            inQuotes = !inQuotes;
        else if (c == ' ' && !inQuotes)
            tokens.emplace_back();
        else
            tokens.back() += c;
    }
    // Drops the token opened by a trailing space or by empty text; inner ones stay, so `a  "b c" `
    // gives "a", "" and "b c".
    if (tokens.back().empty())
        tokens.pop_back();
    return tokens;
}

void ParseCommandLine(const std::vector<std::string>& tokens, CommandLine& line,
                      const std::function<bool(const std::string&)>& fileExists) {
    line.quietMode = false;
    line.exitAfterScript = false;
    line.startScript.clear();
    line.startFile.clear();
    line.error.clear();
    for (const std::string& token : tokens) {
        std::string head = token.substr(0, 2);
        for (char& c : head)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        // Only the first two characters decide, in either case: "/srun.bas" sets startScript to
        // "run.bas", and "/quiet" counts as /Q.
        if (head == "/S") {
            line.startScript = token.substr(2);
        } else if (head == "/Q") {
            line.quietMode = true;
        } else if (head == "/X") {
            line.exitAfterScript = true;
        } else if (line.paramCount >= maxParams) {
            // The table has room for 50 parameters; more would be lost silently.
            line.error = "Too many command-line parameters: at most " + std::to_string(maxParams) +
                         " are taken.";
        } else {
            // Incremented before use, so the first parameter lands in params[1].
            line.params[++line.paramCount] = token;
        }
    }
    if (line.startScript.empty() && !tokens.empty() && fileExists(tokens.front()))
        line.startFile = tokens.front();
}

} // namespace shell
