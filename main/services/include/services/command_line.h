// The command line: /S<file> runs a start script, /X ends the program after
// it, /Q starts quiet and hidden; every other token is a script parameter,
// and the first token is also the start file when it names an existing file
// and no script is given. A path is never a switch: a token that names an
// existing file or folder, or whose first folder exists (/srv/...), is a
// parameter however it begins.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace shell {

// Parameters are kept from index 1; index 0 is never written.
inline constexpr int maxParams = 50;

struct CommandLine {
    bool quietMode = false;
    bool exitAfterScript = false;
    std::string startScript;
    std::string startFile;
    // The first token when it would have been the start file but names no
    // existing file: start-up tells the user.
    std::string missingStartFile;
    std::vector<std::string> params = std::vector<std::string>(maxParams + 1);
    int paramCount = 0;
    // Set when the line holds more tokens than the parameter table takes.
    std::string error;
};

// Splits a command-line text into tokens: a double quote flips quoting and is
// dropped; each blank outside quotes ends a token, so two blanks leave an
// empty token between them; a trailing blank adds no token.
std::vector<std::string> SplitCommandLine(const std::string& text);

// How the parse asks the file system: whether a file, or a folder, is there.
struct PathProbes {
    std::function<bool(const std::string&)> fileExists;
    std::function<bool(const std::string&)> folderExists;
};
// The probes of the program: FileExists and DirExists.
PathProbes FileSystemProbes();

// Fills `line` from tokens. The parameters and their count are kept from the
// previous contents, as scripts may have set them; the switches are cleared.
// The probes find the start file among the first token and tell paths from
// switches.
void ParseCommandLine(const std::vector<std::string>& tokens, CommandLine& line,
                      const PathProbes& probes);

} // namespace shell
