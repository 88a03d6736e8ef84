// The one way a file is replaced: written under its own name in a hidden
// folder of the user's own beside it, then flushed to the disk, closed with
// its result checked, and renamed over the target. Until that rename the old file stays whole;
// any failure, or the object going without a commit, removes the temporary.
// After the rename the folder is flushed too: a power cut then leaves the
// old file or the new one under the name, never neither.
//
// The rules the file system keeps on the file itself hold on this path too,
// though a rename needs only the folder's permission: a file the user could
// not open for writing in place is not replaced, a replaced file keeps its
// group and mode, and a link in a shared sticky folder (as /tmp) is followed
// only when the user or the folder's owner made it.
//
// Every step acts in the folder that was judged, through a handle held on
// it from the start (held_folder.h): a folder renamed or swapped for a link
// meanwhile changes nothing of where the file lands. The hidden folder is
// the user's alone (0700), so the file renamed into place is the file
// written, whoever else may rename entries beside it. In a folder only the
// user can change (the user's own, that gives nobody else write), the file
// is written beside its place under the hidden name itself.
//
// What every copy of the program shares on the disk, the kernel's writer
// too (KELO::ReplacedFile): a write of "<name>" first takes the hold
// ".<name>.hold" beside it (write_hold.h), then makes its temporary
// ".<name>.writing-XXXXXX" (a hidden folder that "<name>" is written in, or
// in a folder only the user can change, the file itself), and gives the
// hold up once the file is renamed into place or removed. While another write
// holds the file, in any copy on any machine, a write of it is refused; the
// temporary of a write whose process ended goes when its hold is taken over.
#ifndef TZWIN32_REPLACING_FILE_H
#define TZWIN32_REPLACING_FILE_H

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

#include "tzwin32/held_folder.h"

namespace tzwin32 {

class WriteHold;

class ReplacingFile {
  public:
    // Creates the temporary. A symbolic link is followed (the file it points
    // at is replaced, the link stays) where replacedFile() follows it; an
    // existing file's group and permissions are kept. Refused (ok() false)
    // where writeRefusal() would refuse, or where beingWritten() finds
    // another write of the file going on (error() is then EBUSY). `succeeds`, a write of the same
    // file this one takes over from, is no other write.
    explicit ReplacingFile(const std::filesystem::path& target,
                           const ReplacingFile* succeeds = nullptr);
    // The same for a target whose folder the caller resolved and judged.
    explicit ReplacingFile(HeldFolder place, const ReplacingFile* succeeds = nullptr);
    // For a writer that makes the file itself, by name, and
    // putFinishedInPlace() then: temporary() names the file's place in a
    // hidden folder of the user's own beside the target, empty, the file's
    // own name (and so its extension) kept; files a format writes beside
    // it, named from its name, go into place with it. A kill before the
    // file is put in place leaves only that folder, which the next start
    // removes.
    struct InAFolderOfItsOwn {};
    ReplacingFile(const std::filesystem::path& target, InAFolderOfItsOwn);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False after any failure; reason() then says why.
    bool ok() const { return reason_.empty(); }
    // The temporary's descriptor, for writers that seek or read back; -1 when
    // it could not be made. Whoever writes through it reports a failure with fail().
    int descriptor() const { return descriptor_; }
    // The file that is replaced (a link's target) and the one written
    // meanwhile, named through the descriptor of the folder it is in, in
    // /proc ("/proc/self/fd/<n>/<name>"): a writer that opens it by name
    // reaches the very file, whatever the names on its way lead to by then.
    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& temporary() const { return temporary_; }
    // The folder the file is put in, held, and the file's name there: for
    // what a writer does beside the file (an empty file at its name).
    int folder() const { return place_.folder(); }
    const std::string& name() const { return place_.name(); }

    // Appends bytes at the current position; false (and kept failed) when
    // they did not all go to the disk.
    bool write(std::string_view bytes);
    // Tells other machines this write still goes on (its hold is touched
    // now and then); write() does it itself, writers through descriptor()
    // call it as they write.
    void keepHeld();
    // Marks the file failed by errno value `error`; the first failure is kept.
    void fail(int error);
    // Flushes to the disk and closes, checked, but leaves the target as it
    // is: true when everything written is on the disk. commit() does this
    // first when it was not done.
    bool close();
    // Flush, close, rename and flush the folder: true when the target now
    // holds what was written.
    bool commit();
    // Closes and removes the temporary; the target stays as it was.
    void discard();
    // For a writer whose file has its name from the start (a script's Open
    // For Output of a new name): where nothing has the target's name, an
    // empty file is made there now, which commit() puts the content in
    // place of. A write that ends without commit() removes it again, but
    // only while this write still holds the file and the name, asked of
    // the file system itself, still leads to that empty file: once another
    // write took the file over, the name is that write's.
    void showNameNow();
    // For a file made whole elsewhere (by a writer that names its own file)
    // while this write held the target from its start: puts `written` in
    // the target's place as putInPlace() does, this write's own temporary
    // being no other write, then removes the temporary. 0 or the errno value.
    int putFinishedInPlace(const std::filesystem::path& written);
    // The files beside it that putFinishedInPlace() put in place, also when
    // the file itself then failed: the old file no longer goes with them.
    const std::vector<std::string>& placedBeside() const { return placedBeside_; }

    // Why the file could not be written, in the user's words ("the disk is
    // full"); empty while nothing failed.
    const std::string& reason() const { return reason_; }
    // The errno value of the first failure, 0 while nothing failed.
    int error() const { return error_; }
    // What of the old file could not be kept (its group, where the user is
    // no member of it), in words; empty when all was. A commit tells it on
    // standard error.
    const std::string& notice() const { return notice_; }

  private:
    ReplacingFile(HeldFolder place, const ReplacingFile* succeeds, bool ownFolder);
    // A failed rename of the temporary, in words.
    void failRename(int error);
    // Removes the hidden folder; the words where it could not be.
    std::string removeTemporaryFolder();
    // The hold's handle on a temporary file written beside its place goes
    // before the file is renamed or removed.
    void letGoOfTemporary();
    // The folder the file is written in (the hidden one, or the target's)
    // and its name there.
    int madeIn() const;
    std::string madeAs() const;
    // The target's folder, which everything is done in through its handle.
    HeldFolder place_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int descriptor_ = -1;
    // The hidden folder, held, where the file is written in one; the name
    // of the hidden folder, or of the file written beside its place.
    int temporaryFolder_ = -1;
    std::string temporaryName_;
    // The file written, as the rename must find it.
    dev_t writtenDevice_ = 0;
    ino_t writtenInode_ = 0;
    // Made as a folder of its own for a writer that names its own file.
    bool ownFolder_ = false;
    // The empty file showNameNow() made at the target's name, as made.
    bool shownName_ = false;
    dev_t shownDevice_ = 0;
    ino_t shownInode_ = 0;
    void removeShownName();
    std::vector<std::string> placedBeside_;
    // Held from before the temporary is made until it is renamed or
    // removed; shared with a write that takes over from this one.
    std::shared_ptr<WriteHold> hold_;
    std::string reason_;
    std::string notice_;
    int error_ = 0;
};

// The file a write to `target` replaces: the file a symbolic link names,
// through every link on the way (the links stay), else `target` itself. In
// a folder others can write that keeps their files apart (sticky, as /tmp),
// a link another user made is not followed (Linux's fs.protected_symlinks
// rule, kept whatever the system's setting); in one that does not, a link
// another account made is followed only where that account could write the
// file it leads to. Where one is not, `target` itself is answered, which
// writeRefusal() and ReplacingFile refuse.
std::filesystem::path replacedFile(const std::filesystem::path& target);

// Why a link on the way to `target` is not followed, in words that follow
// "Cannot write <target>: ", or "" when every one is: one in a shared sticky
// folder (see replacedFile()), or one another account made in a folder others
// can create entries in that leads where its maker could not write.
std::string linkRefusal(const std::filesystem::path& target);

// Why no write may replace or remove `target`, in words that follow "Cannot
// write <target>: ", or "" when one may: a link that is not followed, a
// folder on the way that cannot be entered, a file the user may not write in
// place (read-only, another user's). A write of it going on now is
// beingWritten()'s to tell. The second form judges a target already held.
std::string writeRefusal(const std::filesystem::path& target);
std::string writeRefusal(const HeldFolder& place);

// The words for a write of `target` that is going on now (a live hold
// beside it), "" when none is.
std::string beingWritten(const std::filesystem::path& target);

// Puts the finished file `written` in the place of `target` (the file a
// write replaces, a link's target): the old file's group and permissions (or
// a new file's) as far as its file system holds them (FAT and exFAT refuse
// any change of mode, and the file then keeps its own), given to the open
// file, the rename between the two folders held, the folder flushed. 0, or
// the errno value of a refusal (EACCES for a file the user may not write,
// EBUSY for one another write holds, ESTALE where the name `written` came to
// name another file meanwhile) or of a failed rename (`written` is then
// still there).
int putInPlace(const std::filesystem::path& written, const std::filesystem::path& target);

// True when the two names name one file: the same text, or the same file on
// disk (links followed).
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Flushes a folder's entries to the disk, so that a file renamed into it is
// found there, under its name, after a power cut. False when the disk
// refused; a file system that keeps no such state is no failure.
bool syncFolder(const std::filesystem::path& folder);

// The beginning of the hidden names a write of a file named `name` uses
// beside it: "." and the name, or, for a name too long to take a suffix
// within the file system's 255 bytes, "." and the name's first bytes, "~"
// and a hash of the whole name. Its temporaries are ".<stem>.writing-XXXXXX":
// files written here, folders the kernel writes a file and its companions in.
std::string temporaryStem(const std::string& name);

// Makes the hidden folder of the write held by `hold` ("<stem>.writing-XXXXXX",
// named in the hold before it is made) of the user's own (0700) in the
// folder held as `folder`, holds it and has the hold record and lock it:
// its descriptor, with its name in `name`, or minus the errno value that
// refused it. What its handle shows is taken only where it is the user's
// own folder, empty; a folder another account put at its name stays his
// (and goes back where he had it, where the folder's moves were seen), and
// the user's own is not left where he moved it. Where `file`, the name of
// the file written in it, names a file there now, anything made in the
// folder gets no more than that file's mode from the start.
int makeTemporaryFolder(int folder, WriteHold& hold, std::string& name,
                        const std::string& file = {});

// Removes the hidden folder `name` in the folder held as `folder`, held as
// `held` by the write that made it, as removeHeldTemporary() does; where
// someone moved it within the folder, it goes from where its handle finds
// it, and a folder he put at its name goes back there. 0, or the errno
// value that kept it there.
int removeHiddenFolder(int folder, const std::string& name, int held);

// Removes the temporary that a write of `target` left when its process
// ended before it could (a kill, a power cut), with that write's hold: the
// one its abandoned hold names. The number removed.
int removeAbandonedTemporaries(const std::filesystem::path& target);

// What an errno value met while writing `target` means to the user.
std::string describeWriteFailure(int error, const std::filesystem::path& target);
// The words for a file system that refused to replace or remove `target`
// while it is open (EBUSY from a rename or removal, as SMB gives), where no
// other write holds it.
std::string openFileRefused(const std::filesystem::path& target);
// The system's words for an errno value, as a sentence goes on with them.
std::string errorText(int error);

// The whole of `bytes` through a ReplacingFile. True on success; otherwise
// false, with the reason in *reason when it is given.
bool replaceFileSafely(const std::filesystem::path& target, std::string_view bytes,
                       std::string* reason = nullptr);

// For writers that open the file themselves by name: `produce` writes the
// temporary named to it and says whether it succeeded; the result is then
// committed. False when the temporary could not be made, `produce` failed or
// the commit failed; *reason, when given, then holds the cause in the user's
// words, or stays empty when `produce` failed (the producer reports its own).
bool replaceFileByName(const std::filesystem::path& target,
                       const std::function<bool(const std::filesystem::path&)>& produce,
                       std::string* reason = nullptr);

} // namespace tzwin32

#endif
