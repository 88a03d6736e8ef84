// One running copy of the program per user and data folder, whatever the
// environment of the start: a desktop, ssh, su or cron start of the same
// user finds the same lock.
//
// The lock is a lock on an open file (flock), which the system lets go when
// its process ends, however it ends; nothing an ended copy leaves behind
// counts. Every start takes it in each of these places that it can use, and
// a start that finds it held in any of them ends:
//   1. ".tazmero.lock" in the data folder itself, by its real path (the
//      documents folder comes from the account's home when HOME is not set);
//   2. "tazmero-<key>.lock" in /run/user/<user id>, the folder the system
//      makes for the account, when it is there and the user's alone;
//   3. the same name in each folder "tazmero-<user id>-XXXXXX" of the user's
//      own in /tmp; when neither 1 nor 2 could be used, a new such folder is
//      made (mkdtemp), so no name another account can take first is needed.
// <key> is taken from the data folder's real path. A place is used only when
// no other account can write in it or move it (its whole path is checked);
// what is at the lock's name and is not a file of the user's own goes.
#pragma once

#include <string>
#include <vector>

#include <unistd.h>

namespace shell {

struct InstanceLock {
    enum class State { Taken, AlreadyRunning, Failed };
    InstanceLock() = default;
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    ~InstanceLock();
    // Lets every lock go.
    void release();

    State state = State::Failed;
    // The lock files held while the program runs, the first place's first.
    std::vector<std::string> paths;
    // The lock file a running copy holds (AlreadyRunning).
    std::string heldBy;
    // Why the lock could not be had (Failed): each place and its cause.
    std::string error;
    // The places passed over and why, also when the lock was taken.
    std::vector<std::string> passedOver;

  private:
    friend struct InstanceLockTaker;
    std::vector<int> descriptors_;
};

// Where a start looks for the lock. The defaults are the program's; tests
// point them elsewhere.
struct InstanceLockPlaces {
    std::string dataFolder;
    std::string runtimeFolder = "/run/user/" + std::to_string(::geteuid());
    std::string temporaryFolder = "/tmp";
};

// The lock for the data folder below `documents`, in the program's places.
InstanceLock LockInstance(const std::string& documents);
InstanceLock LockInstance(const InstanceLockPlaces& places);

} // namespace shell
