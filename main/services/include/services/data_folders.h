// The per-user data folder <Documents>/Kavro/Tazmero with Users,
// OutputFiles, Examples, VBScripts and Tmp.
#pragma once

#include <string>

#include "services/shell_state.h"

namespace shell {

// When HOME is not set (or is no full path), sets it to the home of the
// account the program runs as, so every folder of the user is found there.
// Called before anything reads HOME.
void SetHomeWhenMissing();
// The user's documents folder; "" when it cannot be found. The home part is
// HOME's bytes as they are, also where they are no valid UTF-8.
std::string GetDocumentsFolder();
// The per-user data folder below `documents`: <documents>/Kavro/Tazmero.
std::string AppDataFolder(const std::string& documents);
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
