#include "services/command_line.h"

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
    if (tokens.back().empty())
        tokens.pop_back();
    return tokens;
}

namespace {

// 'S', 'Q' or 'X' for a token that begins with that switch in any case; 0 otherwise.
char switchOf(const std::string& token) {
    if (token.size() < 2 || token[0] != '/')
        return 0;
    char c = char(std::toupper(static_cast<unsigned char>(token[1])));
    return c == 'S' || c == 'Q' || c == 'X' ? c : 0;
}

} // namespace

void ParseCommandLine(const std::vector<std::string>& tokens, CommandLine& line,
                      const std::function<bool(const std::string&)>& fileExists) {
    line.quietMode = false;
    line.exitAfterScript = false;
    line.startScript.clear();
    line.startFile.clear();
    line.missingStartFile.clear();
    line.error.clear();
    for (const std::string& token : tokens) {
        // A Linux path such as /srv/run.quf begins like a switch; a file that
        // is there is a file.
        char which = switchOf(token) && !fileExists(token) ? switchOf(token) : 0;
        if (which == 'S') {
            line.startScript = token.substr(2);
        } else if (which == 'Q') {
            line.quietMode = true;
        } else if (which == 'X') {
            line.exitAfterScript = true;
        } else if (line.paramCount >= maxParams) {
            // The table has room for 50 parameters; more would be lost silently.
            line.error = "Too many command-line parameters: at most " + std::to_string(maxParams) +
                         " are taken.";
        } else {
            line.params[++line.paramCount] = token;
        }
    }
    if (line.startScript.empty() && !tokens.empty()) {
        const std::string& first = tokens.front();
        if (fileExists(first))
            line.startFile = first;
        else if (!first.empty() && switchOf(first) == 0)
            line.missingStartFile = first;
    }
}

} // namespace shell
