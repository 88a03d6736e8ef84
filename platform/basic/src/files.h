// The files a script opens with Open ... As #n: text files read line by
// line or written with CR LF line ends, as other programs on Windows read
// them, and Binary and Random files read and written in place at a
// position. A file opened For Output is written to a temporary file beside
// it and takes its place on Close, so a script that fails or is stopped
// part-way leaves the old file whole. Its name is there from the Open (an
// empty file where there was none), as the dialect gives.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>
#include <vector>

#include "basic/write_guard.h"
#include "tzwin32/held_folder.h"

namespace tzwin32 {
class ReplacingFile;
}

namespace basic {

enum class FileMode { Input, Output, Append, Binary, Random };

// A path as scripts write it, with \ or / between folders, as the system
// takes it: the characters' UTF-8, a marked character (of a name Dir read)
// as its own byte.
std::string localPath(std::string_view scriptPath);

// Raises 70 naming the file and why when the guard refuses a write to it.
void refuseGuardedWrite(const std::string& path);

// The file system's rules for a statement that writes, replaces, renames or
// removes `path`, with words that name it: 70 while another write of it goes
// on (in this or another copy of the program; not asked when `inUse` is
// false, for a writer that asks itself), 75 where the user could not write
// it in place (read-only, another user's, a link in a shared folder that is
// not followed, a folder on the way that cannot be entered) or, when the
// statement `replaces` the file (or removes it), where its folder keeps
// others' files apart and the file is another user's.
void refuseByFileRules(const std::string& path, bool inUse = true, bool replaces = false);
// The same for `path` whose folder `place` holds (held_folder.h): what a
// statement then does it does in that folder, through its handle.
void refuseByFileRules(const tzwin32::HeldFolder& place, const std::string& path, bool inUse = true,
                       bool replaces = false);

// 75 with the words where a link on the way to `path` (held as `place`) is
// one the rules do not follow.
void refuseLinkOnTheWay(const tzwin32::HeldFolder& place, const std::string& path);

// The rules for removing or renaming the entry `name` itself (a link, not
// what it leads to), with words that name it: 70 while a write of it goes
// on, 75 where its folder keeps others' files apart (sticky, as /tmp or a
// lab's shared folder) and it is another user's, which only its or the
// folder's owner may remove or rename.
void refuseMovingAway(const std::string& name);
// The same for the entry `place` holds (the link itself where it is one).
void refuseMovingAway(const tzwin32::HeldFolder& place, const std::string& name);

// A replacing file of `path` that could not be made: 70 for another write of
// it going on, 75 where the user may not write it, with the words either
// way; else the error of the system's answer (61 for a full disk).
[[noreturn]] void raiseReplacingFailure(const tzwin32::ReplacingFile& file,
                                        const std::string& path);

// A write, removal or rename of `path` the system refused with errno value
// `error`: the dialect's number (61 a full disk or a file past its limit,
// 57 the device's I/O error, 70 another write of it going on, 67 too many
// open files, 76 no folder, 75 the rest) with the words the program's
// writers give ("Cannot write <path>: the disk is full"), or `reason` where
// the writer that failed gave its own.
[[noreturn]] void raiseWriteFailure(int error, const std::string& path,
                                    const std::string& reason = {});

// A read of `path` the system refused: 53 no such file, 57 the device's I/O
// error, 67 too many open files, 75 with why where the system refused to
// look (a folder on the way the user cannot enter).
[[noreturn]] void raiseReadFailure(int error, const std::string& path);

// A file or folder that could not be found: 53, or raiseReadFailure's answer
// where the system refused to look.
[[noreturn]] void raiseNotFound(const std::error_code& error, const std::string& path);

class FileTable {
  public:
    FileTable() = default;
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;
    ~FileTable(); // closes every file

    // `recordLength` is Random's Len (0: 128); `readOnly` is Access Read.
    void Open(const std::string& path, FileMode mode, int32_t number, int32_t recordLength = 0,
              bool readOnly = false);
    // Writes a script's text as UTF-8 (a marked character as the byte it was
    // read as); Print supplies the line ends. With a line width set, a line
    // end goes in wherever a line would grow past it.
    void Write(int32_t number, const std::string& text);
    // Width #: the characters a line of an Output or Append file may hold
    // before the next starts by itself, 1 to 255; 0 for no limit.
    void SetWidth(int32_t number, int32_t width);
    // The next line without its line end (CR LF, CR or LF), as a script's
    // text: UTF-8 when the line is, else a marked character a byte.
    std::string ReadLine(int32_t number);
    // The next field of Input #: text up to a comma or line end, or a quoted
    // text (`quoted` is then true) with the rest of the field skipped; read
    // as ReadLine reads its line.
    std::string ReadField(int32_t number, bool& quoted);
    bool AtEnd(int32_t number);

    FileMode mode(int32_t number);
    int32_t recordLength(int32_t number);
    // Binary and Random: bytes at the file's position, which they move on.
    // ReadBytes gives fewer at the end of the file.
    void WriteBytes(int32_t number, std::string_view bytes);
    std::string ReadBytes(int32_t number, std::size_t count);
    // Input$: `count` bytes of an Input or Binary file; 62 when fewer are
    // left. A Binary file's are a character a byte, an Input file's its text
    // (as ReadLine reads it).
    std::string ReadCharacters(int32_t number, std::size_t count);
    // Lock and Unlock: records `first` to `last` of a Random file (bytes of a
    // Binary one), from 1; 0 for both, and every text file, the whole file.
    // A range another program holds raises 70.
    void Lock(int32_t number, int64_t first, int64_t last, bool lock);
    // Byte offset from 0 of the next read or write.
    int64_t Position(int32_t number);
    void SeekTo(int32_t number, int64_t offset);
    // LOF: the length in bytes (for Output, of what was written so far).
    int64_t Length(int32_t number);
    // True when the file at `path` is open under any number.
    bool IsOpen(const std::string& path) const;
    // Ignores a number that is not open.
    void Close(int32_t number);
    void CloseAll();
    // Lets go of every file of a script that did not reach its end (stopped,
    // or ended by an error it did not handle): a file opened For Output is
    // not put in place, so the old one stays, and a new name's empty file
    // goes again; Append, Binary and Random files
    // were written in place and are closed. Gives the paths of the files
    // that were not written.
    std::vector<std::string> Abandon();
    // The lowest number not open: 1 to 255, or 256 to 511 in the upper range.
    int32_t FreeFile(bool upperRange) const;

    // Characters after the last line end written to the file, for the
    // 14-column zones of Print's ",".
    std::size_t column(int32_t number);

    // The listing a Dir with a pattern made, which Dir() goes on with.
    struct Listing {
        std::vector<std::string> names;
        std::size_t next = 0;
        bool started = false;
    };
    Listing& listing() { return listing_; }

  private:
    struct File {
        std::string path;
        // Output: the new content, put at path on Close.
        std::shared_ptr<tzwin32::ReplacingFile> replacing;
        FileMode mode = FileMode::Input;
        std::FILE* stream = nullptr;
        std::size_t column = 0;
        std::size_t width = 0;
        int32_t recordLength = 0;
        bool readOnly = false;
        // The system's error of a write that failed, 0 while none did.
        int writeError = 0;
        // The line Input # and Input read from: from where, to its end (-1
        // for none), and whether it is UTF-8.
        long lineFrom = -1;
        long lineEnd = -1;
        bool lineUtf8 = true;
    };
    File& file(int32_t number);
    // Whether the line holding byte `here` of a file read as text is UTF-8
    // (lineFrom ... lineUtf8 brought up to it); false in `known` where it
    // cannot be told (a pipe).
    static bool lineIsUtf8(File& f, long here, bool& known);
    static void put(File& f, std::string_view bytes);
    // Keeps the system's error of a failed write and raises it.
    [[noreturn]] static void failedWrite(File& f);
    void finish(File& f);
    std::map<int32_t, File> files_;
    Listing listing_;
};

} // namespace basic
