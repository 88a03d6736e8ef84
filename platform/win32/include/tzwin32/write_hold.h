// What tells every copy of the program, on this machine or another one that
// sees the same folder, that a file is being written: one hold file of a
// fixed name beside it, ".<stem>.hold", made with O_CREAT|O_EXCL (which every
// file system keeps, shares and FAT sticks included, unlike flock) and naming
// the account, the machine and the process that writes, and the temporary it
// writes through. Whether a file is in use is then one look at one name.
//
// A hold counts as abandoned only when the process it names is gone: on the
// same machine (the same machine id and boot), by its process id and start
// time; from another machine, by its modification time, which a write keeps
// fresh as it goes on, left unchanged for holdAbandonedAfter. Only then is it
// taken over, and the temporary it names removed, through handles: the entry
// of that name, never through a link, only where it is still the very file
// or folder the hold recorded and the user's own.
#ifndef TZWIN32_WRITE_HOLD_H
#define TZWIN32_WRITE_HOLD_H

#include <chrono>
#include <string>
#include <sys/types.h>

namespace tzwin32 {

// How long a hold from another machine (or one whose content cannot be read)
// may stay unchanged before it counts as abandoned. Writes touch their hold
// every holdRefreshEvery while they go on.
constexpr std::chrono::seconds holdAbandonedAfter{600};
constexpr std::chrono::seconds holdRefreshEvery{15};

// The account's name, or "user N" for an id the system does not name.
std::string accountName(uid_t user);

// The hold's name for a file named `name`: temporaryStem(name) + ".hold".
std::string holdName(const std::string& name);

class WriteHold {
  public:
    WriteHold() = default;
    // Gives the hold up (release()).
    ~WriteHold();
    WriteHold(const WriteHold&) = delete;
    WriteHold& operator=(const WriteHold&) = delete;

    // Takes the hold of the file `name` in the folder open as `folder` (the
    // descriptor is duplicated and kept). 0, EBUSY with *inUse set to the
    // words when another write holds it, or the errno value that refused the
    // hold file. An abandoned hold is cleared first (see clearAbandoned()).
    int take(int folder, const std::string& name, std::string* inUse);
    // Records the temporary the write goes through (a file or folder in the
    // same folder), by its name and the file it is, so that a clean-up after
    // this process ends removes that one and nothing else.
    void record(const std::string& temporary);
    // Touches the hold, at most once every holdRefreshEvery.
    void refresh();
    // Removes the hold file where it is still this hold's.
    void release();
    bool held() const { return descriptor_ >= 0; }

  private:
    void writeContent();
    int folder_ = -1;
    int descriptor_ = -1;
    std::string name_;
    std::string temporary_;
    long long lastTouch_ = 0;
};

// The words for another write of `name` in the folder open as `folder` that
// is going on now, "" when none is (no hold, or an abandoned one).
std::string holdInUse(int folder, const std::string& name);

// Clears the hold of `name` in `folder` when it is abandoned: the temporary
// it names where that is still the file or folder it recorded and the
// user's own, then the hold. The number of temporaries removed (0 or 1); a
// live hold stays, and its words go to *inUse when given.
int clearAbandoned(int folder, const std::string& name, std::string* inUse = nullptr);

// Removes the temporary `temporary` in the folder open as `folder`, held
// open as `held` by the write that made it: its entries where it is a
// folder (files and links only, never a folder inside), then the name
// itself, each only while it still names the file or folder held.
void removeHeldTemporary(int folder, const std::string& temporary, int held);

} // namespace tzwin32

#endif
