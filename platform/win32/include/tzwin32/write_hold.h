// What tells every copy of the program, on this machine or another one that
// sees the same folder, that a file is being written: a hold file beside it,
// ".<stem>.hold", naming the account, the machine and the process that
// writes, and a token of the write's own, drawn at random for it. A hold
// appears whole or not at all: its content is written first, in a file of
// no name where the file system makes one (O_TMPFILE), else under a private
// name, and then linked to the hold's name, which fails where anything is
// there already, as an exclusive create does. Whether a file is in use is
// then a look at a few names. A copy knows its own hold by its token, never
// by an inode number (a share may number each name of one file apart).
//
// A hold only ever says that a write goes on: it names nothing for anyone to
// remove. What a write makes beside the file (its temporaries, a draft of
// its hold) is listed in the copy's own record (open_writes.h) before it is
// made, with the token it holds, and is removed through the handle it was
// made with, or, after a kill, by the next start from that record alone.
//
// A hold counts while its writer lives (liveness.h: on this machine by its
// process, from another machine while it changes by the share's own clock),
// judged by the account it names where the file system keeps no owners. A
// hold of the user's own whose writer ended is taken over: on this machine
// where it holds a token (whatever record is kept or not: a throwaway home,
// a cleared cache), from another machine where it went unchanged for the
// span. The hold goes, and what holds its token: what the record of its
// copy names, or, with no record, its hidden folders that keep that token.
// Whatever else is at the hold's name stays as it is, whatever its age: a
// link, a pipe, a folder, a file without the hold's first line, another
// account's ended write, a hold of an account that could not write the
// file. The write then takes its hold at the next of a few fixed names
// (".<stem>.hold-2" ... ".<stem>.hold-8"), which every copy looks at, all of
// them, before it takes one, so none of those can keep the user from writing
// the file and no live hold at a later name is missed.
#ifndef TZWIN32_WRITE_HOLD_H
#define TZWIN32_WRITE_HOLD_H

#include <chrono>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/types.h>

namespace tzwin32 {

// How long a hold from another machine may stay unchanged before it counts
// as abandoned, by the share's clock or by this machine's watching. Writes
// rewrite their hold every holdRefreshEvery while they go on.
constexpr std::chrono::seconds holdAbandonedAfter{600};
constexpr std::chrono::seconds holdRefreshEvery{15};
// The names a hold may take beside its file, the first one first.
constexpr int holdPlaces = 8;

// The account's name, or "user N" for an id the system does not name.
std::string accountName(uid_t user);

// The name of the hold of a file named `name` at `place` (0 to
// holdPlaces - 1): temporaryStem(name) + ".hold", then ".hold-2" ...
std::string holdName(const std::string& name, int place = 0);

class WriteHold {
  public:
    WriteHold() = default;
    // Gives the hold up (release()).
    ~WriteHold();
    WriteHold(const WriteHold&) = delete;
    WriteHold& operator=(const WriteHold&) = delete;

    // Takes the hold of the file `name` in the folder open as `folder` (the
    // descriptor is duplicated and kept). 0, EBUSY with *inUse set to the
    // words when another write holds it (or nothing but others' entries
    // leave it a place), or the errno value that refused the hold file. A
    // hold of the user's own whose writer ended is taken over first.
    int take(int folder, const std::string& name, std::string* inUse);
    // A name for a temporary of this write (a file or folder beside the
    // file), listed in this copy's record before the temporary is made,
    // with `token`, the token a hidden folder will hold, so that a write
    // that ends at any moment leaves nothing its record does not name. Each
    // call gives another name. Without `token` (a temporary file beside the
    // file, in a folder only the user changes) the name carries a mark of
    // the hold's own token, which shows it as this write's after a kill
    // once no record of it is left.
    std::string planTemporary(const std::string& token = {});
    // A planned temporary that was not made (its name taken): no longer listed.
    void unplan(const std::string& temporary);
    // Records the temporary `temporary`, now made (and open as `made`, where
    // the maker holds it), holds it, and locks it as earlier releases of the
    // program look for (flock), for as long as the hold is held. False when
    // the name no longer names what was made, or an earlier release's
    // clean-up holds it: make another one.
    bool record(const std::string& temporary, int made = -1);
    // Closes the handle this hold keeps on the temporary `temporary` (its
    // lock goes with it), which stays listed: for the rename or removal of
    // a file, which a share refuses while the file is open (SMB through
    // libsmbclient).
    void letGo(const std::string& temporary);
    // Rewrites the hold, at most once every holdRefreshEvery: the server
    // stamps the change with its own clock.
    void refresh();
    // Why the hold is no longer this write's, "" while it is: it was
    // removed, or another copy took it over (the write must not be put in
    // place then).
    std::string lost() const;
    // Removes the hold file where it is still this hold's. The words when it
    // could not be removed (a share gone for a moment); "" otherwise.
    std::string release();
    // Removes the temporaries this write made, through the handles it holds
    // on them, then gives the hold up: for a process that ends while it
    // writes.
    void abandon();
    bool held() const { return descriptor_ >= 0; }
    // The token this write put in its hold, "" while nothing is held. A
    // hidden folder of the write keeps it too: after a kill that left no
    // record, the hold and the folder show each other as the write's.
    const std::string& token() const { return token_; }
    // What the user should know of the taking (another machine's ended
    // write taken over, whose leftovers are that machine's), or "".
    const std::string& notice() const { return notice_; }
    // The hold file's name beside the file.
    const std::string& file() const { return file_; }

  private:
    friend struct HoldRegistry;
    struct Temporary {
        std::string name;
        int handle = -1; // held (and locked) once made
    };
    std::string content() const;
    void rewrite();
    // Whether the hold file open as `named` is this hold.
    bool holds(int named) const;
    int folder_ = -1;
    int descriptor_ = -1;
    pid_t owner_ = 0;
    std::string name_;
    std::string file_;
    std::string token_;
    std::string notice_;
    std::vector<Temporary> temporaries_;
    bool listed_ = false;
    unsigned long long serial_ = 0;
    // The temporaries planned so far: the first are named by the token.
    int planned_ = 0;
    long long lastTouch_ = 0;
};

// The words for another write of `name` in the folder open as `folder` that
// is going on now, "" when none is.
std::string holdInUse(int folder, const std::string& name);

// Takes over the holds of `name` in `folder` that the user's writes left
// when they ended (and removes what their copies' records, where this user
// can read them, say those copies made). The number of holds removed; a
// live hold stays, and its words go to *inUse.
int clearAbandoned(int folder, const std::string& name, std::string* inUse = nullptr);

// Removes the temporary `temporary` in the folder open as `folder`, held
// open as `held` by the write that made it: its entries where it is a
// folder (the user's files and links only, where the disk keeps owners;
// never a folder inside), then the name itself, only while it still names
// the file or folder held. 0, or the errno value that kept it there.
int removeHeldTemporary(int folder, const std::string& temporary, int held);

// Removes what writes of this user on this machine made and left when their
// process ended before it could (killed, a power cut): their holds, their
// temporaries and the names a write makes its hold under where it cannot
// make it without one (a share without O_TMPFILE), each only where it holds
// the token the record gives. Each copy keeps the list of what it makes, in
// the user's cache folder while it writes: no folder is looked through. For
// a start to call; the number of holds, temporaries and names removed.
int clearLeftWrites();

} // namespace tzwin32

#endif
