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

struct Recorded {
    std::string name;
    unsigned long long inode = 0; // 0 until the temporary is made
};

// A hold as read back.
struct Hold {
    // The program's mark and all its content (the last line "end").
    bool whole = false;
    ProcessMark writer;
    std::string draft;
    std::vector<Recorded> temporaries;
};
Hold parse(const std::string& bytes);

// Whether `bytes` may be the start of a hold another copy is still writing
// in place (where the disk can link no whole one there).
bool startsAsHold(const std::string& bytes);

// Whether `temporary` is a name this program gives a temporary of the file
// `name` (".<stem>.writing-XXXXXX"), and `draft` one it gives a hold's
// content before it is linked (".<stem>.holding-XXXXXX"): no hold leads a
// removal to any other name, or out of its folder.
bool isTemporaryOf(const std::string& temporary, const std::string& name);
bool isDraftOf(const std::string& draft, const std::string& name);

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
    // Whether `account` could write the file itself (judged as links are).
    bool mayWrite(uid_t account);

  private:
    int folder_;
    std::string name_;
    const Draft* draft_;
    bool probed_ = false;
    bool probeMade_ = false;
    struct stat probe_ {};
    int targetKnown_ = -1;
    std::string target_;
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
    std::string words;
    struct stat status {};
    Hold hold;
};

// What is at the place `file` of the hold of look.name(). `heldHere` tells
// whether a hold file this process made is still held by it.
Found examine(Look& look, const std::string& file, bool (*heldHere)(const struct stat&));

// Takes the leftover `found` at `file` over: removes the temporaries it
// names, where they are still what it recorded and the user's, its draft,
// then the hold itself. The number of temporaries removed, or -1 (errno
// set) when the hold could not be removed.
int takeOver(int folder, const std::string& name, const std::string& file, const Found& found);

// Removes the temporary `recorded` of the file `name` where it is still what
// was recorded (or, not yet recorded, the user's file or folder of that
// name) and the user's own. 1 when it went.
int removeRecordedTemporary(int folder, const std::string& name, const Recorded& recorded);

// A hold's content for this process, naming `draft` (its private name, ""
// for none) and the temporaries `temporaries` (names of `width` bytes, ""
// for none), rewritten in place with the same length as they change.
std::string content(const std::string& draft, const std::vector<Recorded>& temporaries,
                    size_t width, unsigned long long serial);

// Six letters or digits, as mkstemp puts in place of XXXXXX.
std::string randomLetters();

// Makes a draft of the file `name`'s hold in `folder`, holding what
// `content` gives for the draft's private name: a file of no name where the
// file system makes one (and `nameless`), else ".<stem>.holding-XXXXXX". 0
// or the errno value.
int makeDraft(int folder, const std::string& name,
              const std::function<std::string(const std::string&)>& content, Draft& draft,
              bool nameless = true);
// Closes the draft and removes its private name, where it still has one.
void dropDraft(int folder, Draft& draft);

// True when `name` in `folder` is still the file open as `descriptor`.
bool stillNamed(int folder, const std::string& name, int descriptor);

// The words for an errno value met on a hold: EIO as the disk's error.
std::string errorWords(int error);

} // namespace tzwin32::hold_places

#endif
