// One running copy of the program per user and documents folder. The lock
// lives in the user's private folder, so no other account can hold it, plant
// it, or point it elsewhere; what is at its name and is not a lock file of
// the user's own is no running copy and goes.
#pragma once

#include <QLockFile>

#include <memory>
#include <string>

namespace shell {

struct InstanceLock {
    enum class State { Taken, AlreadyRunning, Failed };
    State state = State::Failed;
    // Held while the program runs; empty unless Taken.
    std::unique_ptr<QLockFile> file;
    std::string path;
    // Why the lock could not be had (Failed).
    std::string error;
};

InstanceLock LockInstance(const std::string& documents);

} // namespace shell
