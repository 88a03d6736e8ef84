/*
 * Starts and stops the Kelo kernel, keeping its handles in the shell state and the shared object
 * context. StartKernel makes the root object first, since the history object, the class loading
 * and the progress object all hang on its handle. A failure in the history or class step ends in
 * StopKernel, so the state is left with zero handles.
 */
#include "shell/kernel_session.h"

#include "objects/kelo_api.h"
#include "objects/object_context.h"

namespace shell {

namespace {

// The workspace classes are not among those the kernel loads at start.
const char* loadShellClasses = "require KELO::User; 1;";

} // namespace

bool StartKernel(ShellState& state, std::string& error) {
    keloInit(1);
    state.rootHandle = objects::modKELOapi::NewObject(0, "KELO");
    objects::context().root = state.rootHandle;
    if (state.rootHandle != 0) {
        std::string tmp = state.appDataDir + "/Tmp";
        objects::modKELOapi::SetPropString(state.rootHandle, "KELOTmpDir", "", -1, tmp);
        objects::modKELOapi::SetPropString(state.rootHandle, "AppDataDir", "", -1,
                                           state.appDataDir);
    }
    state.historyObject = std::make_shared<objects::keloObject>();
    // The zero test comes first, so nothing is attached to a missing root.
    if (state.rootHandle == 0 ||
        !state.historyObject->AttachProperty(state.rootHandle, "HistoryObj")) {
        error = "The Kelo kernel did not start.";
        // Dropped before StopKernel deletes the root it was to be attached to.
        state.historyObject.reset();
        StopKernel(state);
        return false;
    }
    // The script ends in "1;", so any other result counts as a failed load.
    if (keloObjectRunPerl(state.rootHandle, loadShellClasses) != 1) {
        error = "The Kelo kernel has no workspace class (KELO::User).";
        state.historyObject.reset();
        StopKernel(state);
        return false;
    }
    state.progressHandle = keloProgressNew(state.rootHandle, "progress");
    return true;
}

// Also clears up a partly started kernel, since zero handles are skipped. The progress object goes
// before the root it was made under.
void StopKernel(ShellState& state) {
    if (state.progressHandle != 0)
        keloObjectDelete(state.progressHandle);
    if (state.rootHandle != 0)
        keloObjectDelete(state.rootHandle);
    state.progressHandle = 0;
    state.rootHandle = 0;
    objects::context().root = 0;
    objects::context().workspace = 0;
    keloDestroy();
}

} // namespace shell
