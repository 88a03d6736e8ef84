// The shell state: what start-up sets and the rest of the shell reads
// (folders, start-up modes, the command line, the root and progress handles,
// the display flags). Folders carry no trailing separator.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "keloapi.h"
#include "objects/kelo_object.h"
#include "services/command_line.h"
#include "services/progress.h"
#include "services/utilities.h"

namespace shell {

struct ShellState {
    std::string installDir;
    std::string makerDir;   // <Documents>/Kavro
    std::string appDataDir; // <Documents>/Kavro/Tazmero
    std::string usersDir, outputFilesDir, examplesDir, vbScriptsDir, tmpDir;
    // The shipped examples and scripts this start could not copy into the
    // data folder, and why; "" when none.
    std::string examplesNotCopied;
    // Last-used folders, read from the workspace and written back to it.
    std::string inputChannelsDir, saveChannelsDir, xmlDir, scriptsDir, vbideDir;
    bool replaceCurrent = false;
    // The types last chosen in File > Open and File > Save As (1-based; 0
    // before the first).
    int32_t openFilterIndex = 0, saveFilterIndex = 0;

    CommandLine command;
    bool opening = false, initialStartup = false, closing = false;
    std::string userName, workspaceFile;

    KeloHandle rootHandle = 0;                          // owned
    KeloHandle progressHandle = 0;                      // owned
    std::shared_ptr<objects::keloObject> historyObject; // borrowed from the root

    PendingCloses pendingCloses;
    std::string activeMDIChildType;
    bool viewerInterface = false;
    bool mainFrmEnabled = true;
    DisplayFlags flags;
    // The results of analyses that a cancel or a stop kept from being
    // written since the outermost script began: a script stopped meanwhile
    // names them with its own files.
    std::vector<std::string> resultsNotWritten;
};

} // namespace shell
