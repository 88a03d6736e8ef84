// The per-user data folder <Documents>/Kavro/Tazmero with Users,
// OutputFiles, Examples, VBScripts and Tmp.
#pragma once

#include <string>

#include "services/shell_state.h"

namespace shell {

// The user's documents folder; "" when it cannot be found.
std::string GetDocumentsFolder();
// Creates one folder; false on any error, an existing folder included.
bool MakeFolder(const std::string& path);

// Sets the folder variables below `documents` and creates the folders that
// are missing. On the user's first run (no data folder yet) the install
// folder's Examples and VBScripts are copied in, each file whole or not at
// all; until every one is there, later starts copy those still missing, and
// state.examplesNotCopied says which were not and why. Answers whether this
// was the first run.
bool LayOutDataFolders(ShellState& state, const std::string& documents);

} // namespace shell
