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
//
// A home on a network share is seen by several machines, and flock there
// holds per machine (or per mount) or is refused. So the data folder's lock
// file also names the machine, process and account that hold it (and the
// machine id, boot, pid namespace and start time that make the process
// one); the running copy writes it again every minute and empties it when
// it ends. A start finds the copy it names running when that very process
// still runs on this machine (its id, start time, boot and account, never
// its name), or, from another machine, when the lock changed within
// kAbandonedAfter by the share's own clock (the stamp the server gives
// ".tazmero.clock" beside it as the start writes it), never by this
// machine's clock, or while this machine has watched it change (liveness.h);
// past that, the machine went away and the lock is taken over.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <unistd.h>

namespace shell {

struct InstanceLock {
    enum class State { Taken, AlreadyRunning, Failed };
    // How long another machine's lock stays in force without being refreshed.
    static constexpr std::chrono::minutes kAbandonedAfter{5};
    static constexpr std::chrono::minutes kRefreshEvery{1};
    InstanceLock() = default;
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    ~InstanceLock();
    // Lets every lock go; the data folder's lock no longer names this copy.
    void release();
    // Shows copies on other machines that this one still runs; false, and
    // nothing written, once another copy took the lock over.
    bool refresh();
    // Whether this copy still holds the data folder's lock: false once the
    // lock file, read afresh, names another copy that runs (on another
    // machine, one whose start found this copy's lock unchanged for longer
    // than kAbandonedAfter); heldBy, heldOnMachine and heldByProcess then
    // name it. A lock found emptied, removed, or naming a copy that no
    // longer runs is this copy's again: it is made and written anew. A
    // lock that cannot be read is taken to be held still.
    bool stillHeld();
    // How long ago this copy last wrote its name into the data folder's
    // lock, by the machine's clock since boot (which counts the time the
    // copy was stopped or the machine slept).
    std::chrono::seconds sinceWritten() const;

    State state = State::Failed;
    // The lock files held while the program runs, the first place's first.
    std::vector<std::string> paths;
    // The lock file a running copy holds (AlreadyRunning, or once it took
    // this copy's over), and the machine and process that copy runs as,
    // when its lock file names them.
    std::string heldBy;
    std::string heldOnMachine;
    long heldByProcess = 0;
    // Why the lock could not be had (Failed): each place and its cause.
    std::string error;
    // The places passed over and why, also when the lock was taken.
    std::vector<std::string> passedOver;
    // Where the lock was taken but not in the data folder: words that say
    // copies on other machines sharing it cannot see this one.
    std::string notice;

  private:
    friend struct InstanceLockTaker;
    // Writes this copy's name into the lock `fd`; false where it could not.
    bool writeRecord(int fd);
    // Makes the data folder's lock this copy's again: the file at its path
    // (made where it is missing) locked and naming this copy.
    void reclaim();
    std::vector<int> descriptors_;
    // The data folder's lock, whose content names this copy; -1 when none.
    int ownerRecord_ = -1;
    std::string ownerPath_;
    bool takenOver_ = false;
    // How often this copy wrote its lock again.
    unsigned long long serial_ = 0;
    // When it was last written, in seconds since boot.
    long long writtenAt_ = 0;
};

// This machine's name, as lock files give it.
std::string MachineName();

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
