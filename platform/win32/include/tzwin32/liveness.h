// Whether the copy of the program that wrote a hold or a lock still runs,
// decided by facts that no clock of another machine and no name of a process
// can forge:
//   - on this machine (the same machine id and host name, the same boot and
//     pid namespace), by the process itself: its id, its start time and its
//     account must all be the record's. A process that exists but that /proc
//     hides from this user (hidepid) is not taken for one that ended, unless
//     it would be the user's own, which /proc never hides from the user;
//   - from anywhere else, by whether the record still changes: its writer
//     rewrites it as it goes on, and the server that keeps it stamps each
//     change with the server's own clock. That stamp is compared with the
//     stamp the same server gives an entry this copy has just written there
//     (the share's own clock), never with this machine's clock. A stamp that
//     lies ahead of the share's clock (planted, or a clock set back) proves
//     nothing: such a record counts only until this machine has watched it
//     unchanged for the same span.
#ifndef TZWIN32_LIVENESS_H
#define TZWIN32_LIVENESS_H

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace tzwin32 {

// What names one running copy of the program.
struct ProcessMark {
    std::string machine; // the machine id (/etc/machine-id), else the host name
    std::string host;    // the host name, shown in words
    std::string boot;    // the boot id: process ids start again at each boot
    std::string space;   // the pid namespace: a container has its own ids
    long long process = 0;
    unsigned long long start = 0; // clock ticks since the boot; 0 when unknown
    uid_t account = uid_t(-1);    // uid_t(-1) where the record names none
};

// This process's own mark (a child forked since has its own).
ProcessMark thisProcess();

enum class Liveness {
    Running,
    Ended,
    // Not this machine's, boot's or pid namespace's to ask: judged by
    // whether its record changes (unchangedFor()).
    NotHere
};

// The process `mark` names, asked where it can be (see above). A mark of
// this machine from an earlier boot has ended.
Liveness processLiveness(const ProcessMark& mark);

// The start time of process `pid` (clock ticks since the boot), 0 where
// /proc does not show it.
unsigned long long processStart(long long pid);

// A process number as a record writes it: 1 up to the largest id Linux
// gives; 0 for anything else (a sign, a number too large to be one, junk).
long long parseProcessNumber(std::string_view text);

// How an entry looked when it was judged: anything its writer changes as it
// goes on (its content, through `contentHash`, and so its size and stamps).
struct Sighting {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    std::uint64_t contentHash = 0;
    bool operator==(const Sighting& other) const;
};
Sighting sightingOf(const struct stat& status, std::uint64_t contentHash);
std::uint64_t contentHash(std::string_view bytes);

// Whether the entry seen as `seen` has gone unchanged for longer than
// `span`: by the share's clock (its last change, the earlier of its
// modification and change times, against `shareNow`, the stamps of an entry
// just written in the same folder; without one, not by the clock), or by how
// long this machine has watched it unchanged (in this process, and in
// earlier ones of this boot and time namespace where the user's cache
// folder keeps the sightings; only sightings taken by the same clocks are
// compared). Every call is one more look.
bool unchangedFor(const Sighting& seen, const struct stat* shareNow, std::chrono::seconds span);

// How long the entry seen as `seen` has gone unchanged, in seconds: by the
// share's clock where `shareNow` is given, or by this machine's watching,
// the longer. A look as unchangedFor() is.
double unchangedSeconds(const Sighting& seen, const struct stat* shareNow);

// How many seconds the entry `seen` was last changed before `shareNow` by
// the share's clock; negative where it lies ahead of it.
double shareAge(const Sighting& seen, const struct stat& shareNow);

// Forgets this machine's sightings kept in the user's cache folder from
// earlier boots (or other clocks), or older than a day, and any left
// unchanged for a week; another machine's (a home both share) stay for it.
// For a start to call.
void forgetOldSightings();

} // namespace tzwin32

#endif
