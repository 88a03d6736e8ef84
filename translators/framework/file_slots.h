// The file-access layer: every byte of a data file goes through one of these
// routines and a slot number 1..10000 (0 is never given out, -1 is failure).
// Slots are handed out lowest-free-first.
//
// A created file is written under a temporary name beside its target and
// renamed onto it when it is closed, so a failed write never loses an older
// file of the same name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace framework {

constexpr int32_t kFileSlots = 10000;

// An existing file, read-only. -1 when it cannot be opened (no message), or
// after the message "too many files" when every slot is taken.
int32_t FileOpenRead(const std::string& name);
// Makes the bytes of a slot as they are first asked for (text made from a
// file, such as its transcoding): a file refused after its first lines is
// not made whole first.
class MadeBytes {
  public:
    virtual ~MadeBytes() = default;
    // Appends to descriptor until it holds at least `bytes` bytes, or all
    // there are; false when they cannot be made.
    virtual bool extend(int descriptor, int64_t bytes) = 0;
};
// An open descriptor, read-only, that the slot owns from now on; `maker`,
// when given, makes its bytes as reads, sizes and seeks ask for them. -1 as
// FileOpenRead, the descriptor then closed.
int32_t FileOpenDescriptor(int descriptor, std::unique_ptr<MadeBytes> maker = nullptr);
// A new (or emptied) file for reading and writing; -1 as FileOpenRead.
int32_t FileCreate(const std::string& name);
// Why the last FileCreate of this thread could not make its file, in the
// user's words ("the file is read-only", "too many files are open"), and
// forgets it; empty when it made it or was told already.
std::string TakeFileCreateFailure();
// Bytes moved at the current position (fewer at the end of the file, or when
// the disk is full: the created file is then spoilt and its close fails); -1
// for a bad slot or an operating-system failure, which spoils a created file
// as well, a read's as a write's.
int64_t FileRead(int32_t slot, void* buffer, int64_t count);
int64_t FileWrite(int32_t slot, const void* buffer, int64_t count);
// Sets the byte position from the start; the new position, or -1.
int64_t FileSeek(int32_t slot, int64_t position);
int64_t FilePos(int32_t slot);
// The size in bytes, or -1.
int64_t FileSize(int32_t slot);
// Reads count bytes at position without moving the current position.
int64_t FileReadAt(int32_t slot, void* buffer, int64_t count, int64_t position);
// Replaces the first oldBytes bytes of a created file with head, moving what
// follows: a header that grew or shrank once every value was in. The file is
// rewritten under a new temporary name; false (file untouched) on failure.
bool FileReplaceHead(int32_t slot, int64_t oldBytes, const std::string& head);
// Puts what was written to a created file on the disk, without giving it its
// name: a writer of two files flushes both before either is renamed, so that
// a failure met here keeps both old files. False (the file spoilt) on
// failure, with the reason in the user's words in *reason when it is given.
bool FileFlush(int32_t slot, std::string* reason = nullptr);
// Closes the file and frees the slot; a created file gets its real name now,
// unless a write to it failed or its flush or close fails: then it is removed
// and the old file of that name stays. False on failure, with the reason in
// the user's words in *reason when it is given, else shown as "closeVesk
// failed". The slot is freed either way.
bool FileClose(int32_t slot, std::string* reason = nullptr);
// Closes a created file without giving it its name: the temporary goes.
void FileDiscard(int32_t slot);
// Spoils a created file for good (errno value `error`), as a failed write
// does: a writer that cannot get the bytes it means to write marks it so,
// and its close then keeps the old file.
void FileFail(int32_t slot, int error);

} // namespace framework
