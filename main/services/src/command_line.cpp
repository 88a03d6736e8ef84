#include "services/command_line.h"

#include <cctype>
#include <filesystem>

#include "services/utilities.h"
#include "tzwin32/file_kind.h"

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

// A Linux path begins with the switch character, so a token that names an
// existing file or folder, or whose first folder exists (/srv/results/out.txt
// before the script writes it), is a path and never a switch.
bool isPath(const std::string& token, const PathProbes& probes) {
    if (probes.fileExists(token) || probes.folderExists(token))
        return true;
    const std::size_t slash = token.find('/', 1);
    return slash != std::string::npos && probes.folderExists(token.substr(0, slash));
}

// 'S', 'Q' or 'X' for a token that begins with that switch in any case; 0
// otherwise, and for a path.
char switchOf(const std::string& token, const PathProbes& probes) {
    if (token.size() < 2 || token[0] != '/')
        return 0;
    char c = char(std::toupper(static_cast<unsigned char>(token[1])));
    if (c != 'S' && c != 'Q' && c != 'X')
        return 0;
    return isPath(token, probes) ? 0 : c;
}

// The start file as a full path: the workspace keeps it, and a later start
// from another folder must still find it. The name's bytes are kept as they
// are; only "." parts go, and ".." stays, since a link may lie before it.
} // namespace

PathProbes FileSystemProbes() {
    return {[](const std::string& p) { return FileExists(p); },
            [](const std::string& p) { return DirExists(p); }};
}

void ParseCommandLine(const std::vector<std::string>& tokens, CommandLine& line,
                      const PathProbes& probes) {
    line.quietMode = false;
    line.exitAfterScript = false;
    line.startScript.clear();
    line.startFile.clear();
    line.missingStartFile.clear();
    line.error.clear();
    for (const std::string& token : tokens) {
        const char which = switchOf(token, probes);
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
        if (probes.fileExists(first))
            line.startFile = tzwin32::wholePath(first);
        else if (!first.empty() && switchOf(first, probes) == 0)
            line.missingStartFile = tzwin32::wholePath(first);
    }
}

} // namespace shell
