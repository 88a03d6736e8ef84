#include "files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "basic/errors.h"
#include "characters.h"
#include "text_exchange.h"
#include "tzwin32/entries.h"
#include "tzwin32/replacing_file.h"
#include "tzwin32/write_hold.h"

namespace basic {

namespace fs = std::filesystem;

namespace {

constexpr int32_t maxFileNumber = 511;
constexpr int32_t maxFreeFileNumber = 255;

std::string sameFileKey(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path : p.string();
}

} // namespace

std::string localPath(std::string_view scriptPath) {
    std::string path = exchange::toText(scriptPath);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

FileTable::~FileTable() {
    try {
        CloseAll();
    } catch (...) {
        // A file that cannot be finished now has no one left to tell.
    }
}

FileTable::File& FileTable::file(int32_t number) {
    auto it = files_.find(number);
    if (it == files_.end())
        raiseError(errBadFileNumber);
    return it->second;
}

namespace {
WriteGuard& writeGuard() {
    static WriteGuard guard;
    return guard;
}
} // namespace

void setWriteGuard(WriteGuard guard) {
    writeGuard() = std::move(guard);
}

void refuseGuardedWrite(const std::string& path) {
    if (!writeGuard())
        return;
    if (const std::string why = writeGuard()(path); !why.empty())
        throw vb::Error(errPermissionDenied, "Tazmero Basic", "Cannot write " + path + ": " + why);
}

namespace {

[[noreturn]] void raiseWithWords(int32_t number, const std::string& words) {
    throw vb::Error(number, "Tazmero Basic", words);
}

// Why the user may not read `path` (EACCES): a folder on the way that cannot
// be entered, named as the writers name it, else the file itself.
std::string readRefusal(const std::string& path) {
    std::error_code ec;
    const fs::path whole = fs::absolute(path, ec);
    fs::path place = whole.root_path();
    for (const fs::path& part : whole.parent_path().relative_path()) {
        place /= part;
        struct stat status {};
        if (::stat(place.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
            ::faccessat(AT_FDCWD, place.c_str(), X_OK, AT_EACCESS) != 0)
            return tzwin32::describeWriteFailure(EACCES, path);
    }
    return "the file may not be read by this account";
}

// Why the entry `place` holds may not be removed or renamed away: another
// user's file in a sticky folder, where only its or the folder's owner may;
// "". `name` names it in the words.
std::string keptApartRefusal(const tzwin32::HeldFolder& place, const std::string& name) {
    // Root may remove and rename every file there.
    if (::geteuid() == 0 || place.folder() < 0)
        return {};
    struct stat file {
    }, folder{};
    if (::fstatat(place.folder(), place.name().c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstat(place.folder(), &folder) != 0)
        return {};
    if (!(folder.st_mode & S_ISVTX) || file.st_uid == ::geteuid() || folder.st_uid == ::geteuid())
        return {};
    return tzwin32::describeWriteFailure(EPERM, name);
}

} // namespace

void refuseLinkOnTheWay(const tzwin32::HeldFolder& place, const std::string& path) {
    if (!place.refusal().empty())
        raiseWithWords(errPathFileAccess, "Cannot write " + path + ": " + place.refusal());
}

void refuseByFileRules(const tzwin32::HeldFolder& place, const std::string& path, bool inUse,
                       bool replaces) {
    if (inUse && place.folder() >= 0)
        if (const std::string why = tzwin32::holdInUse(place.folder(), place.name()); !why.empty())
            raiseWithWords(errPermissionDenied, "Cannot write " + path + ": " + why);
    if (const std::string why = tzwin32::writeRefusal(place); !why.empty())
        raiseWithWords(errPathFileAccess, "Cannot write " + path + ": " + why);
    if (!replaces)
        return;
    if (const std::string why = keptApartRefusal(place, place.file().string()); !why.empty())
        raiseWithWords(errPathFileAccess, "Cannot write " + path + ": " + why);
}

void refuseByFileRules(const std::string& path, bool inUse, bool replaces) {
    refuseByFileRules(tzwin32::HeldFolder(path), path, inUse, replaces);
}

void refuseMovingAway(const tzwin32::HeldFolder& place, const std::string& name) {
    if (place.folder() >= 0)
        if (const std::string why = tzwin32::holdInUse(place.folder(), place.name()); !why.empty())
            raiseWithWords(errPermissionDenied, "Cannot write " + name + ": " + why);
    refuseLinkOnTheWay(place, name);
    if (const std::string why = keptApartRefusal(place, name); !why.empty())
        raiseWithWords(errPathFileAccess, "Cannot write " + name + ": " + why);
}

void refuseMovingAway(const std::string& name) {
    refuseMovingAway(tzwin32::HeldFolder(name, false), name);
}

void raiseReplacingFailure(const tzwin32::ReplacingFile& file, const std::string& path) {
    const int error = file.error();
    if (error == EBUSY || error == EACCES || error == EPERM)
        raiseWithWords(error == EBUSY ? errPermissionDenied : errPathFileAccess,
                       "Cannot write " + path + ": " + file.reason());
    raiseWriteFailure(error, path, file.reason());
}

void raiseWriteFailure(int error, const std::string& path, const std::string& reason) {
    int32_t number = errPathFileAccess;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        number = errDiskFull;
        break;
    case EIO:
        number = errDeviceIO;
        break;
    case EBUSY:
        number = errPermissionDenied;
        break;
    case EMFILE:
    case ENFILE:
        number = errTooManyFiles;
        break;
    case ENOENT:
    case ENOTDIR:
        number = errPathNotFound;
        break;
    default:
        break;
    }
    raiseWithWords(number, "Cannot write " + path + ": " +
                               (reason.empty()
                                    ? tzwin32::describeWriteFailure(error != 0 ? error : EIO, path)
                                    : reason));
}

void raiseReadFailure(int error, const std::string& path) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        raiseError(errFileNotFound);
    case EMFILE:
    case ENFILE:
        raiseError(errTooManyFiles);
    case EACCES:
    case EPERM:
        raiseWithWords(errPathFileAccess, "Cannot read " + path + ": " + readRefusal(path));
    default:
        raiseWithWords(error == EIO ? errDeviceIO : errPathFileAccess,
                       "Cannot read " + path + ": " + tzwin32::describeWriteFailure(error, path));
    }
}

void raiseNotFound(const std::error_code& error, const std::string& path) {
    if (error == std::errc::permission_denied || error == std::errc::io_error)
        raiseReadFailure(error.value(), path);
    raiseError(errFileNotFound);
}

namespace {

// The stream of a file opened for a statement; a folder is no file.
std::FILE* streamOf(int descriptor, const char* streamMode) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        raiseError(errPathFileAccess);
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    std::FILE* stream = ::fdopen(descriptor, streamMode);
    if (!stream) {
        const int error = errno;
        ::close(descriptor);
        raiseError(error == EMFILE || error == ENFILE ? errTooManyFiles : errPathFileAccess);
    }
    return stream;
}

// Opens a file to read, following links as the system does. `flags` are
// open()'s; a FIFO or device does not hold the open up.
std::FILE* openToRead(const std::string& path, const char* streamMode) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        raiseReadFailure(errno, path);
    return streamOf(descriptor, streamMode);
}

// Opens the file a statement checked in the folder it judged (`place`,
// held), as the replacement path does: the links on the way as the rules
// let them be followed, and the file itself without following a link, so
// that a link another user puts at the name after the check leads nowhere
// (it is judged anew). `flags` are open()'s.
std::FILE* openHeld(tzwin32::HeldFolder& place, const std::string& path, int flags,
                    const char* streamMode) {
    for (int attempt = 0;; ++attempt) {
        refuseLinkOnTheWay(place, path);
        if (place.folder() < 0)
            raiseWriteFailure(place.error(), path);
        const int descriptor = ::openat(place.folder(), place.name().c_str(),
                                        flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
        if (descriptor >= 0)
            return streamOf(descriptor, streamMode);
        const int error = errno;
        if (error != ELOOP)
            raiseWriteFailure(error, path);
        // A link at the name, put there since it was looked at: the next
        // look judges it.
        place = tzwin32::HeldFolder(path);
        if (const std::string why = tzwin32::writeRefusal(place); !why.empty())
            raiseWithWords(errPathFileAccess, "Cannot write " + path + ": " + why);
        if (attempt < 3)
            continue;
        raiseWithWords(errPathFileAccess,
                       "Cannot write " + path + ": its name keeps changing to a link");
    }
}

} // namespace

void FileTable::Open(const std::string& scriptPath, FileMode mode, int32_t number,
                     int32_t recordLength, bool readOnly) {
    if (number < 1 || number > maxFileNumber)
        raiseError(errBadFileNumber);
    if (files_.count(number))
        raiseError(errFileAlreadyOpen);
    if (scriptPath.empty())
        raiseError(errBadFileName);
    if (recordLength < 0 || recordLength > 32767)
        raiseError(errBadRecordLength);
    std::string path = localPath(scriptPath);
    // A file may be read through several numbers, but never written through
    // one while it is open through another.
    std::string key = sameFileKey(path);
    auto reads = [](FileMode m, bool readOnly) {
        return m == FileMode::Input || (readOnly && m != FileMode::Output && m != FileMode::Append);
    };
    for (auto& [n, f] : files_)
        if ((!reads(mode, readOnly) || !reads(f.mode, f.readOnly)) && sameFileKey(f.path) == key)
            raiseError(errFileAlreadyOpen);
    std::error_code ec;
    if (fs::is_directory(path, ec))
        raiseError(errPathFileAccess);
    // A file written is written in the folder judged, held from here on.
    tzwin32::HeldFolder place;
    if (!reads(mode, readOnly)) {
        refuseGuardedWrite(path);
        place = tzwin32::HeldFolder(path);
        // The replacing file of Output looks for other writes itself.
        refuseByFileRules(place, path, mode != FileMode::Output, mode == FileMode::Output);
    }
    File f;
    f.path = path;
    f.mode = mode;
    f.readOnly = readOnly;
    f.recordLength = mode == FileMode::Random && recordLength == 0 ? 128 : recordLength;
    switch (mode) {
    case FileMode::Input:
        f.stream = openToRead(path, "rb");
        break;
    case FileMode::Binary:
    case FileMode::Random:
        // Read and written in place: these files are records, not a text
        // that is produced whole.
        if (readOnly) {
            f.stream = openToRead(path, "rb");
            break;
        }
        if (!fs::is_directory(fs::absolute(path, ec).parent_path(), ec))
            raiseError(errPathNotFound);
        f.stream = openHeld(place, path, O_RDWR | O_CREAT, "r+b");
        break;
    case FileMode::Append:
    case FileMode::Output: {
        fs::path parent = fs::absolute(path, ec).parent_path();
        if (!fs::is_directory(parent, ec))
            raiseError(errPathNotFound);
        if (mode == FileMode::Append) {
            f.stream = openHeld(place, path, O_WRONLY | O_APPEND | O_CREAT, "ab");
            break;
        }
        f.replacing = std::make_shared<tzwin32::ReplacingFile>(std::move(place));
        // The stream has a descriptor of its own; the replacing file keeps
        // its one to flush the content to the disk at Close.
        const int descriptor =
            f.replacing->ok() ? ::fcntl(f.replacing->descriptor(), F_DUPFD_CLOEXEC, 0) : -1;
        if (descriptor >= 0 && !(f.stream = ::fdopen(descriptor, "wb")))
            ::close(descriptor);
        if (!f.replacing->ok()) {
            if (f.stream)
                std::fclose(f.stream);
            raiseReplacingFailure(*f.replacing, path);
        }
        // The name is there from the Open, as the dialect gives: a new one as
        // an empty file, which the content takes the place of at Close. A
        // script stopped or ended by an error removes it again (while the
        // write still holds the file); an existing file keeps its old
        // content until Close.
        f.replacing->showNameNow();
        break;
    }
    }
    if (!f.stream)
        raiseError(errno == EMFILE || errno == ENFILE ? errTooManyFiles : errPathFileAccess);
    files_.emplace(number, std::move(f));
}

void FileTable::Write(int32_t number, const std::string& text) {
    File& f = file(number);
    if (f.mode != FileMode::Output && f.mode != FileMode::Append)
        raiseError(errBadFileMode);
    std::string wrapped;
    const std::string* out = &text;
    if (f.width > 0) {
        wrapped.reserve(text.size() + text.size() / f.width * 2);
        out = &wrapped;
    }
    std::size_t column = f.column;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = characters::length(text, at);
        const bool lineEnd = text[at] == '\r' || text[at] == '\n';
        if (f.width > 0 && !lineEnd && column >= f.width) {
            wrapped += "\r\n";
            column = 0;
        }
        if (f.width > 0)
            wrapped.append(text, at, length);
        column = lineEnd ? 0 : column + 1;
        at += length;
    }
    put(f, exchange::toText(*out));
    f.column = column;
}

void FileTable::SetWidth(int32_t number, int32_t width) {
    File& f = file(number);
    if (width < 0 || width > 255)
        raiseError(vb::errInvalidProcedureCall);
    if (f.mode != FileMode::Output && f.mode != FileMode::Append)
        raiseError(errBadFileMode);
    f.width = std::size_t(width);
}

std::string FileTable::ReadLine(int32_t number) {
    File& f = file(number);
    if (f.mode != FileMode::Input)
        raiseError(errBadFileMode);
    int c = std::fgetc(f.stream);
    if (c == EOF)
        raiseError(errInputPastEnd);
    std::string line;
    while (c != EOF && c != '\r' && c != '\n') {
        line += char(c);
        c = std::fgetc(f.stream);
    }
    if (c == '\r') {
        int next = std::fgetc(f.stream);
        if (next != '\n' && next != EOF)
            std::ungetc(next, f.stream);
    }
    return exchange::fromText(line);
}

namespace {

// The byte offset where the line holding `from` ends, and whether its bytes
// from there are UTF-8; the stream stays where it was. Nothing for a stream
// that cannot go back (a pipe).
std::optional<std::pair<long, bool>> lineAhead(std::FILE* stream) {
    const long from = std::ftell(stream);
    if (from < 0)
        return std::nullopt;
    std::string line;
    for (int c = std::fgetc(stream); c != EOF && c != '\r' && c != '\n'; c = std::fgetc(stream))
        line += char(c);
    const long end = from + long(line.size());
    if (std::fseek(stream, from, SEEK_SET) != 0)
        return std::nullopt;
    return std::make_pair(end, exchange::isUtf8(line));
}

} // namespace

bool FileTable::lineIsUtf8(File& f, long here, bool& known) {
    if (here < 0 || here < f.lineFrom || here > f.lineEnd) {
        f.lineFrom = here;
        f.lineEnd = -1;
        if (auto ahead = lineAhead(f.stream)) {
            f.lineEnd = ahead->first;
            f.lineUtf8 = ahead->second;
        }
    }
    known = here >= 0 && here <= f.lineEnd;
    return f.lineUtf8;
}

std::string FileTable::ReadField(int32_t number, bool& quoted) {
    File& f = file(number);
    if (f.mode != FileMode::Input)
        raiseError(errBadFileMode);
    quoted = false;
    // Whether the text is UTF-8 is the whole line's to say, not each field's;
    // unknown for a pipe, where the field decides for itself.
    bool lineKnown = false;
    const bool lineUtf8 = lineIsUtf8(f, std::ftell(f.stream), lineKnown);
    int c = std::fgetc(f.stream);
    while (c == ' ' || c == '\t')
        c = std::fgetc(f.stream);
    if (c == EOF)
        raiseError(errInputPastEnd);
    std::string field;
    if (c == '"') {
        quoted = true;
        for (c = std::fgetc(f.stream); c != EOF && c != '"'; c = std::fgetc(f.stream))
            field += char(c);
        c = std::fgetc(f.stream);
        // What follows the closing quote up to the separator is dropped.
        while (c != EOF && c != ',' && c != '\r' && c != '\n')
            c = std::fgetc(f.stream);
    } else {
        while (c != EOF && c != ',' && c != '\r' && c != '\n') {
            field += char(c);
            c = std::fgetc(f.stream);
        }
        while (!field.empty() && (field.back() == ' ' || field.back() == '\t'))
            field.pop_back();
    }
    if (c == '\r') {
        int next = std::fgetc(f.stream);
        if (next != '\n' && next != EOF)
            std::ungetc(next, f.stream);
    }
    if (!lineKnown)
        return exchange::fromText(field);
    return exchange::fromText(field, lineUtf8);
}

FileMode FileTable::mode(int32_t number) {
    return file(number).mode;
}

int32_t FileTable::recordLength(int32_t number) {
    return file(number).recordLength;
}

void FileTable::WriteBytes(int32_t number, std::string_view bytes) {
    File& f = file(number);
    if (f.mode != FileMode::Binary && f.mode != FileMode::Random)
        raiseError(errBadFileMode);
    if (f.readOnly)
        raiseError(errPathFileAccess);
    // A write after a read needs a positioning call in between.
    if (std::fseek(f.stream, 0, SEEK_CUR) != 0)
        failedWrite(f);
    put(f, bytes);
}

std::string FileTable::ReadBytes(int32_t number, std::size_t count) {
    File& f = file(number);
    if (f.mode != FileMode::Binary && f.mode != FileMode::Random)
        raiseError(errBadFileMode);
    std::fseek(f.stream, 0, SEEK_CUR);
    std::string bytes(count, '\0');
    bytes.resize(std::fread(bytes.data(), 1, count, f.stream));
    return bytes;
}

std::string FileTable::ReadCharacters(int32_t number, std::size_t count) {
    File& f = file(number);
    if (f.mode != FileMode::Input && f.mode != FileMode::Binary)
        raiseError(errBadFileMode);
    int64_t left = Length(number) - Position(number);
    if (int64_t(count) > left)
        raiseError(errInputPastEnd);
    std::fseek(f.stream, 0, SEEK_CUR);
    const long start = std::ftell(f.stream);
    bool lineKnown = false;
    if (f.mode == FileMode::Binary || start < 0) {
        // A Binary file gives a character a byte (a pipe: its text as it comes).
        std::string bytes(count, '\0');
        if (std::fread(bytes.data(), 1, count, f.stream) != count)
            raiseError(errInputPastEnd);
        return f.mode == FileMode::Binary ? exchange::fromBytes(bytes) : exchange::fromText(bytes);
    }
    // A text file gives `count` characters, each line's as Line Input reads
    // them: a piece never ends inside a character, and the pieces joined are
    // the file's text. Fewer are left at the end when its characters are
    // fewer than its bytes, so Input(LOF(n), #n) is still the whole file.
    std::string out, bytes;
    for (std::size_t got = 0; got < count && std::ftell(f.stream) < start + long(left);) {
        const long here = std::ftell(f.stream);
        const bool utf8 = lineIsUtf8(f, here, lineKnown);
        std::size_t wanted = (count - got) * 4;
        if (lineKnown && f.lineEnd >= here)
            wanted = std::min(wanted, std::size_t(f.lineEnd - here));
        // At the end of a line: its CR or LF.
        wanted = std::max<std::size_t>(wanted, 1);
        bytes.resize(wanted);
        bytes.resize(std::fread(bytes.data(), 1, wanted, f.stream));
        if (bytes.empty()) {
            std::fseek(f.stream, start, SEEK_SET);
            raiseError(errInputPastEnd);
        }
        std::size_t at = 0;
        for (; at < bytes.size() && got < count; ++got)
            at += exchange::appendTextCharacter(out, bytes, at, utf8);
        if (at < bytes.size())
            std::fseek(f.stream, here + long(at), SEEK_SET);
    }
    return out;
}

void FileTable::Lock(int32_t number, int64_t first, int64_t last, bool lock) {
    File& f = file(number);
    if (first < 0 || last < 0)
        raiseError(errBadRecordNumber);
    if (last < first)
        raiseError(vb::errInvalidProcedureCall);
    struct flock region {};
    region.l_whence = SEEK_SET;
    bool records = f.mode == FileMode::Random || f.mode == FileMode::Binary;
    if (records && last > 0) {
        int64_t unit = f.mode == FileMode::Random ? f.recordLength : 1;
        region.l_start = off_t((first - 1) * unit);
        region.l_len = off_t((last - first + 1) * unit);
    }
    // A file open only for reading can hold a shared lock alone.
    bool writable = f.mode != FileMode::Input && !f.readOnly;
    region.l_type = short(!lock ? F_UNLCK : writable ? F_WRLCK : F_RDLCK);
    std::fflush(f.stream);
    if (fcntl(fileno(f.stream), F_SETLK, &region) != 0)
        raiseError(errPermissionDenied);
}

int64_t FileTable::Position(int32_t number) {
    return int64_t(std::ftell(file(number).stream));
}

void FileTable::SeekTo(int32_t number, int64_t offset) {
    File& f = file(number);
    if (offset < 0)
        raiseError(errBadRecordNumber);
    if (std::fseek(f.stream, long(offset), SEEK_SET) != 0) {
        // A seek writes what is pending first; that write is what failed.
        if (std::ferror(f.stream))
            failedWrite(f);
        raiseError(errPathFileAccess);
    }
}

int64_t FileTable::Length(int32_t number) {
    File& f = file(number);
    long here = std::ftell(f.stream);
    std::fseek(f.stream, 0, SEEK_END);
    long length = std::ftell(f.stream);
    std::fseek(f.stream, here, SEEK_SET);
    return int64_t(length);
}

bool FileTable::IsOpen(const std::string& path) const {
    std::string key = sameFileKey(localPath(path));
    for (auto& [n, f] : files_)
        if (sameFileKey(f.path) == key)
            return true;
    return false;
}

bool FileTable::AtEnd(int32_t number) {
    File& f = file(number);
    if (f.mode == FileMode::Binary || f.mode == FileMode::Random)
        return Position(number) >= Length(number);
    if (f.mode != FileMode::Input)
        return true;
    int c = std::fgetc(f.stream);
    if (c == EOF)
        return true;
    std::ungetc(c, f.stream);
    return false;
}

std::size_t FileTable::column(int32_t number) {
    return file(number).column;
}

// Each statement's bytes go to the system at once, so a full disk fails the
// statement that wrote them, not a later one, nor none at all when the
// script ends without Close and the file is closed after it.
void FileTable::put(File& f, std::string_view bytes) {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.stream) != bytes.size() ||
        std::fflush(f.stream) != 0)
        failedWrite(f);
    if (f.replacing)
        f.replacing->keepHeld();
}

void FileTable::failedWrite(File& f) {
    f.writeError = errno != 0 ? errno : EIO;
    // A file written in place has lost only what this statement wrote, and
    // the script is told now; one that replaces another stays spoilt, and
    // its Close says so again (the old file stays).
    if (!f.replacing)
        std::clearerr(f.stream);
    raiseWriteFailure(f.writeError, f.path);
}

void FileTable::finish(File& f) {
    // A file one of whose writes failed is not put in place, even when the
    // rest reaches the disk at the close.
    int error = std::ferror(f.stream) ? (f.writeError != 0 ? f.writeError : EIO) : 0;
    errno = 0;
    if (std::fclose(f.stream) != 0 && error == 0)
        error = errno != 0 ? errno : EIO;
    f.stream = nullptr;
    std::string reason;
    if (f.replacing) {
        if (error != 0)
            f.replacing->fail(error);
        error = f.replacing->commit() ? 0 : f.replacing->error();
        // A new file that could not be written is not left empty under its
        // name: the failed commit removed it.
        if (error != 0)
            reason = f.replacing->reason();
        f.replacing.reset();
    }
    if (error != 0)
        raiseWriteFailure(error, f.path, reason);
}

void FileTable::Close(int32_t number) {
    auto it = files_.find(number);
    if (it == files_.end())
        return;
    File f = std::move(it->second);
    files_.erase(it);
    finish(f);
}

void FileTable::CloseAll() {
    // Every file is closed even when one of them fails; the first failure is raised.
    std::optional<vb::Error> first;
    while (!files_.empty()) {
        try {
            Close(files_.begin()->first);
        } catch (const vb::Error& e) {
            if (!first)
                first = e;
        }
    }
    if (first)
        throw *first;
}

std::vector<std::string> FileTable::Abandon() {
    std::vector<std::string> unwritten;
    for (auto& [number, f] : files_) {
        std::fclose(f.stream);
        if (!f.replacing)
            continue;
        f.replacing->discard();
        unwritten.push_back(f.path);
    }
    files_.clear();
    return unwritten;
}

int32_t FileTable::FreeFile(bool upperRange) const {
    int32_t first = upperRange ? maxFreeFileNumber + 1 : 1;
    int32_t last = upperRange ? maxFileNumber : maxFreeFileNumber;
    for (int32_t n = first; n <= last; ++n)
        if (!files_.count(n))
            return n;
    raiseError(errTooManyFiles);
}

} // namespace basic
