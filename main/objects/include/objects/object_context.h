// The program-wide state the object layer reads: the root and workspace
// handles that start-up and the workspace load set, the shell's services, and
// CurrentChannel.
#pragma once

#include <memory>

#include "keloapi.h"
#include "objects/shell_services.h"

namespace objects {

class Channel;

struct ObjectContext {
    KeloHandle root = 0;      // the "KELO" root object
    KeloHandle workspace = 0; // the user's workspace object (borrowed by everyone)
    ShellServices* shell = nullptr;
    std::shared_ptr<Channel> currentChannel;
};

ObjectContext& context();
// The shell; an automation error when none is installed, so a missing shell
// is a clear failure instead of a silent no-op.
ShellServices& shell();

// Opens the progress display and closes it on every path out of the scope.
class ProgressScope {
  public:
    ProgressScope() { shell().BeginProgress(); }
    ~ProgressScope() { shell().EndProgress(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
};

} // namespace objects
