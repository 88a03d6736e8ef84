// What is at one of the names a file's hold may take, and what a write does
// about it: the hold's content as written and read, the judgment of what
// is there (write_hold.h says the rules), and the take-over of a hold the
// user's own ended write left.
#ifndef TZWIN32_HOLD_PLACES_H
#define TZWIN32_HOLD_PLACES_H

#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tzwin32/liveness.h"

namespace tzwin32::hold_places {

// The first line of every hold this program writes; a file at a hold's
// name that does not start so is no hold of the program's. Holds of the
// release before this one start with oldMark and are read too.
inline constexpr const char* mark = "tazmero write hold 2";
inline constexpr const char* oldMark = "tazmero write hold 1";

// A hold as read back.
struct Hold {
    // The program's mark and all its content (the last line "end").
    bool whole = false;
    // The writer as the hold names it: its account as written (uid_t(-1)
    // where this machine knows no account of that name).
    ProcessMark writer;
    std::string accountName;
    // What the writing copy put in it for itself alone, "" in holds of the
    // release before: it knows its own hold by that, never by an inode.
    std::string token;
};
Hold parse(const std::string& bytes);

// Whether `bytes` may be the start of a hold another copy is still writing
// in place (where the disk can link no whole one there).
bool startsAsHold(const std::string& bytes);

// Whether `temporary` is a name this program gives a temporary of the file
// `name` (".<stem>.writing-XXXXXX").
bool isTemporaryOf(const std::string& temporary, const std::string& name);

// The name of the file in a hidden folder that holds the token of the write
// that made it: its removal checks it first.
inline constexpr const char* folderTokenName = ".writer-token";

// A fresh token: 32 letters and digits from the system's random source.
std::string newToken();

// A write's own hold content under a name of no one (O_TMPFILE) or a
// private one (`name` set, listed in open_writes until it is gone): its
// stamps are the share's clock of the moment.
struct Draft {
    int descriptor = -1;
    std::string name;
    struct stat status {};
};

// What the look at the places of one file's hold knows of it.
class Look {
  public:
    // `draft` (may be null) gives the share's clock; without one a look
    // makes its own the first time it needs it.
    Look(int folder, const std::string& name, const Draft* draft);
    Look(const Look&) = delete;
    Look& operator=(const Look&) = delete;
    int folder() const { return folder_; }
    const std::string& name() const { return name_; }
    // The stamps of an entry just written in the folder, or null.
    const struct stat* shareNow();
    // Whether `account` could write the file itself (judged as links are);
    // true where the file system keeps no owners (nothing to judge by).
    bool mayWrite(uid_t account);
    // Whether the file system shows an entry this copy just made there as
    // the user's own: where it does not (a share that squashes owners), no
    // entry's owner says anything of who made it.
    bool ownersKept();

  private:
    int folder_;
    std::string name_;
    const Draft* draft_;
    bool probed_ = false;
    bool probeMade_ = false;
    struct stat probe_ {};
    int targetKnown_ = -1;
    std::string target_;
    int ownersKept_ = -1;
};

enum class Verdict {
    Free,
    // Another write goes on (or this copy's own): `words` say whose.
    Live,
    // The user's own write left it when it ended: to be taken over.
    Leftover,
    // Something the user's write must leave as it is: `words` say what.
    InTheWay
};

struct Found {
    Verdict verdict = Verdict::Free;
    // A hold of another machine's (or pid namespace's), judged by its changes.
    bool elsewhere = false;
    std::string words;
    struct stat status {};
    Hold hold;
};

// What is at the place `file` of the hold of look.name(). `heldHere` tells
// whether the hold of the token given is held by this process now, `madeHere`
// whether this process made it.
Found examine(Look& look, const std::string& file, bool (*heldHere)(const std::string&),
              bool (*madeHere)(const std::string&));

// Takes the leftover `found` at `file` over, while its name still holds
// that very hold: first what the private record of the copy that made it
// (where this user's cache keeps it) says that copy made, each entry only
// where it holds the record's token; with no record, a hold of this
// machine's, the hidden folders of the user's beside it that keep its
// token; then the hold file. A hold names nothing else to remove. 0, or -1
// (errno set) when the hold could not be removed; *unreached, where given,
// is set where no record of the user's names that copy's hold.
int takeOver(int folder, const std::string& file, const Found& found, bool* unreached = nullptr);

// Removes what a copy's record names (open_writes::Remover): a hold, a
// draft or a hidden folder only where it holds the token recorded; a
// temporary file (whose content is the user's) only where it is the user's
// and the hold with that token still stands beside it. A line without a
// token removes nothing.
int removeListed(const std::string& folder, const std::string& name, const std::string& token);

// The number of entries in the folder open as `folder` ("." and ".." left
// out), -1 where it cannot be listed.
int folderEntries(int folder);

// Removes the hold with token `token` at any of the places of `name` in
// `folder`: true when one went.
bool removeHoldByToken(int folder, const std::string& name, const std::string& token);

// A hold's content for this process with its token, rewritten in place
// with the same length as its serial changes.
std::string content(const std::string& token, unsigned long long serial);

// The hold read from an open file (at most a hold's length), or an empty
// one where it cannot be read; `asked` of the file system, never from what
// a share's cache kept (statusNow), unless the caller reads a descriptor of
// its own process's for what it wrote itself.
Hold readHold(int descriptor, std::string* text = nullptr, bool asked = true);

// Six letters or digits, as mkstemp puts in place of XXXXXX.
std::string randomLetters();

// Makes a draft of the file `name`'s hold in `folder`, holding `content`:
// a file of no name where the file system makes one (and `nameless`), else
// ".<stem>.holding-XXXXXX", listed in this copy's record with `token`
// before it is made. 0 or the errno value.
int makeDraft(int folder, const std::string& name, const std::string& content,
              const std::string& token, Draft& draft, bool nameless = true);
// Closes the draft and removes its private name, where it still has one.
void dropDraft(int folder, Draft& draft);

// Whether only the user (and root) can make, rename or remove entries in the
// folder held as `folder`: one of the user's own that gives nobody else
// write, by mode or access list, or a sticky one of the user's or root's,
// where nobody else may move the user's entries. Where that cannot be told,
// it is not so.
bool onlyTheUserChanges(int folder);

// The first temporaries of a write are named by its hold's token: the six
// letters of the `number`th one (".<stem>.writing-<mark>"). A temporary
// file's content is the user's, so its name is what shows it as the
// write's own once the write's record is gone (a cleared cache, another
// home's copy taking the dead hold over). Later ones have random letters.
inline constexpr int markedTemporaries = 100;
std::string temporaryMark(const std::string& token, int number);
// Whether the temporary's name ends in one of `token`'s marks.
bool markedBy(const std::string& temporary, const std::string& token);

// True when `name` in `folder` is still the file open as `descriptor`.
bool stillNamed(int folder, const std::string& name, int descriptor);

// Does `act` (a rename or removal through the door: 0 or an errno value)
// and does it again for a moment where it answers EBUSY: a share that
// refuses to rename or remove an open file (SMB through libsmbclient, under
// FUSE) may learn that the last handle closed only after close() returned.
int whileBusy(const std::function<int()>& act);

// The words for an errno value met on a hold: EIO as the disk's error.
std::string errorWords(int error);

} // namespace tzwin32::hold_places

#endif
