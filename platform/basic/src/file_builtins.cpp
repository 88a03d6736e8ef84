// The file functions: LOF, LOC, Seek, Dir, Kill, FileLen, FileDateTime,
// MkDir, RmDir and ChDir. Paths may use \ or / between folders; names
// match patterns without regard to case, as on the system scripts were
// written for.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "basic/errors.h"
#include "builtins.h"
#include "interpreter.h"
#include "text_exchange.h"
#include "tzwin32/entries.h"
#include "tzwin32/held_folder.h"
#include "tzwin32/replacing_file.h"
#include "vbrt/conversions.h"
#include "vbrt/dates.h"

namespace basic {

using vb::Variant;
using Args = BuiltinArguments;
namespace fs = std::filesystem;

namespace {

constexpr int32_t attributeReadOnly = 1;
constexpr int32_t attributeHidden = 2;
constexpr int32_t attributeVolume = 8;
constexpr int32_t attributeDirectory = 16;
constexpr int32_t attributeArchive = 32;

std::string pathArgument(const Args& a, std::size_t i) {
    if (a[i].isNull())
        raiseError(errInvalidUseOfNull);
    return localPath(vb::CStr(a[i]));
}

int32_t fileNumber(const Args& a) {
    return vb::CLng(a[0]);
}

// Sizes and positions reach scripts as Longs: past 2 GiB they overflow, as
// the Seek statement does, rather than wrap to a wrong number.
Variant longOf(int64_t value) {
    if (value < INT32_MIN || value > INT32_MAX)
        raiseError(vb::errOverflow);
    return Variant(int32_t(value));
}

char fold(char c) {
    return char(std::tolower(static_cast<unsigned char>(c)));
}

// * for any run of characters, ? for one.
bool matches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// "name.*" also matches a name without an extension, as "*.*" matches every name.
bool matchesPattern(std::string_view pattern, std::string_view name) {
    if (matches(pattern, name))
        return true;
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
           name.find('.') == std::string_view::npos &&
           matches(pattern.substr(0, pattern.size() - 2), name);
}

struct Pattern {
    fs::path folder;
    std::string name;
};

Pattern splitPattern(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {".", path.empty() ? "*" : path};
    std::string name = path.substr(slash + 1);
    return {fs::path(slash == 0 ? "/" : path.substr(0, slash)), name.empty() ? "*" : name};
}

// The names in the pattern's folder that match it, sorted.
std::vector<std::string> listNames(const std::string& path, int32_t attributes) {
    Pattern p = splitPattern(path);
    std::vector<std::string> names;
    std::error_code ec;
    if (attributes == attributeVolume || !fs::is_directory(p.folder, ec))
        return names;
    bool directories = attributes & attributeDirectory;
    bool hidden = attributes & attributeHidden;
    for (auto it = fs::directory_iterator(p.folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.front() == '.' && !hidden)
            continue;
        bool isDirectory = it->is_directory(ec);
        if ((isDirectory && !directories) || !matchesPattern(p.name, name))
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return fold(x) < fold(y); });
    });
    // The folder itself and its parent come first, as scripts written for
    // the listing of Windows expect and skip.
    if (directories)
        for (const char* dot : {"..", "."})
            if (matchesPattern(p.name, dot))
                names.insert(names.begin(), dot);
    return names;
}

Variant fLOF(Interpreter& in, const Args& a) {
    return longOf(in.files().Length(fileNumber(a)));
}

// Binary: the byte last read or written; Random: the record; text files:
// the position in 128-byte blocks.
Variant fLOC(Interpreter& in, const Args& a) {
    int32_t number = fileNumber(a);
    int64_t position = in.files().Position(number);
    switch (in.files().mode(number)) {
    case FileMode::Binary:
        return longOf(position);
    case FileMode::Random:
        return longOf(position / in.files().recordLength(number));
    default:
        return longOf((position + 127) / 128);
    }
}

// The position of the next read or write, from 1 (a record number in Random mode).
Variant fSeek(Interpreter& in, const Args& a) {
    int32_t number = fileNumber(a);
    int64_t position = in.files().Position(number);
    if (in.files().mode(number) == FileMode::Random)
        return longOf(position / in.files().recordLength(number) + 1);
    return longOf(position + 1);
}

// Dir(pattern[, attributes]) starts a listing; Dir() gives its next name,
// "" at its end, and fails when called again after that.
Variant fDir(Interpreter& in, const Args& a) {
    FileTable::Listing& listing = in.files().listing();
    if (a.has(0)) {
        listing.names = listNames(pathArgument(a, 0), a.has(1) ? vb::CLng(a[1]) : 0);
        listing.next = 0;
        listing.started = true;
    } else if (!listing.started) {
        raiseError(vb::errInvalidProcedureCall);
    }
    // A name that is no UTF-8 keeps its bytes: Kill or Open of it finds it.
    if (listing.next < listing.names.size())
        return Variant(exchange::fromText(listing.names[listing.next++]));
    listing.started = false;
    listing.names.clear();
    return Variant(std::string());
}

// Kill pattern: an empty name or one that ends in a folder's "/" names no
// file (Dir's rule would take it for "*", every file of the folder), so it
// is 53 and removes nothing. Every file the pattern matches is checked
// before the first goes.
Variant fKill(Interpreter& in, const Args& a) {
    std::string path = pathArgument(a, 0);
    if (path.empty() || path.back() == '/')
        raiseError(errFileNotFound);
    const Pattern pattern = splitPattern(path);
    // The pattern's folder is held: its names are listed, judged and removed
    // there, whatever is renamed meanwhile; a link on the way that is not
    // followed is said first.
    const tzwin32::HeldFolder place(path, false);
    refuseLinkOnTheWay(place, path);
    const std::string through = tzwin32::pathThrough(place.folder());
    const fs::path folder = through.empty() ? pattern.folder : fs::path(through);
    std::error_code ec;
    // A folder the user may not read is no folder without the file.
    if (fs::is_directory(folder, ec))
        fs::directory_iterator(folder, ec);
    if (ec == std::errc::permission_denied || ec == std::errc::io_error)
        raiseNotFound(ec, path);
    std::vector<std::string> names;
    if (place.folder() >= 0)
        names = listNames((folder / pattern.name).string(), 0);
    if (names.empty()) {
        // A new file another write is making has no name yet, but is no
        // missing file either.
        if (pattern.name.find_first_of("*?") == std::string::npos)
            refuseByFileRules(path);
        raiseError(errFileNotFound);
    }
    for (const std::string& name : names) {
        const std::string file = (pattern.folder / name).string();
        if (in.files().IsOpen(file))
            raiseError(errPathFileAccess);
        refuseGuardedWrite(file);
        refuseMovingAway(tzwin32::HeldFolder(folder / name, false), file);
        refuseByFileRules(file, false);
    }
    for (const std::string& name : names)
        if (const int error = tzwin32::removeFileAt(place.folder(), name))
            raiseWriteFailure(error, (pattern.folder / name).string());
    return {};
}

Variant fFileLen(Interpreter&, const Args& a) {
    std::error_code ec;
    const std::string path = pathArgument(a, 0);
    auto size = fs::file_size(path, ec);
    if (ec)
        raiseNotFound(ec, path);
    return longOf(int64_t(size));
}

Variant fFileDateTime(Interpreter&, const Args& a) {
    std::error_code ec;
    const std::string path = pathArgument(a, 0);
    auto written = fs::last_write_time(path, ec);
    if (ec)
        raiseNotFound(ec, path);
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
    std::tm local{};
    localtime_r(&t, &local);
    return Variant(vb::fromParts({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                  local.tm_hour, local.tm_min, local.tm_sec}));
}

// Whether the folder at `name` in the folder held as `folder` holds nothing
// (a link there is followed, as to a folder).
bool emptyFolder(int folder, const std::string& name) {
    const int opened = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = opened >= 0 ? ::fdopendir(opened) : nullptr;
    if (!listing) {
        if (opened >= 0)
            ::close(opened);
        return false;
    }
    int entries = 0;
    while (const dirent* entry = ::readdir(listing))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ++entries;
    ::closedir(listing);
    return entries == 0;
}

// MkDir and RmDir act in the folder held, and look there: a link on the
// way that is not followed is said first.
Variant fMkDir(Interpreter&, const Args& a) {
    fs::path path = pathArgument(a, 0);
    const tzwin32::HeldFolder place(path, false);
    refuseLinkOnTheWay(place, path.string());
    if (place.folder() < 0)
        raiseError(errPathNotFound);
    if (place.name().empty())
        raiseError(errPathFileAccess);
    if (const int error = tzwin32::makeFolderAt(place.folder(), place.name(), 0777)) {
        if (error == EEXIST)
            raiseError(errPathFileAccess);
        raiseWriteFailure(error, path.string());
    }
    return {};
}

Variant fRmDir(Interpreter&, const Args& a) {
    fs::path path = pathArgument(a, 0);
    const tzwin32::HeldFolder place(path, false);
    refuseLinkOnTheWay(place, path.string());
    const int folder = place.folder();
    const char* name = place.name().c_str();
    struct stat entry {
    }, led{};
    if (folder < 0 || place.name().empty() ||
        ::fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstatat(folder, name, &led, 0) != 0 || !S_ISDIR(led.st_mode))
        raiseError(errPathNotFound);
    // A link to a folder goes itself, as a link does, and nothing it leads to.
    if (!emptyFolder(folder, place.name()) ||
        (S_ISLNK(entry.st_mode) ? tzwin32::removeFileAt(folder, place.name())
                                : tzwin32::removeEmptyFolderAt(folder, place.name())) != 0)
        raiseError(errPathFileAccess);
    return {};
}

Variant fChDir(Interpreter&, const Args& a) {
    fs::path path = pathArgument(a, 0);
    std::error_code ec;
    if (!fs::is_directory(path, ec))
        raiseError(errPathNotFound);
    fs::current_path(path, ec);
    if (ec)
        raiseError(errPathFileAccess);
    return {};
}

// The user's umask, read where the system tells it (/proc): umask() only
// sets it, and setting it back and forth would make a file another thread
// creates meanwhile with no mask at all.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// FileCopy source, destination: the copy is written beside the destination
// and takes its place whole, so a failed copy never leaves half a file.
Variant fFileCopy(Interpreter& in, const Args& a) {
    std::string source = pathArgument(a, 0), destination = pathArgument(a, 1);
    std::error_code ec;
    if (source.empty() || destination.empty())
        raiseError(errBadFileName);
    if (!fs::is_regular_file(source, ec)) {
        if (ec)
            raiseNotFound(ec, source);
        raiseError(fs::is_directory(source, ec) ? errPathFileAccess : errFileNotFound);
    }
    if (in.files().IsOpen(source) || in.files().IsOpen(destination))
        raiseError(errPermissionDenied);
    refuseGuardedWrite(destination);
    // The copy is made and put in place in the folder judged here.
    tzwin32::HeldFolder place(destination);
    refuseByFileRules(place, destination, false, true);
    if (fs::is_directory(destination, ec))
        raiseError(errPathFileAccess);
    if (!fs::is_directory(fs::absolute(destination, ec).parent_path(), ec))
        raiseError(errPathNotFound);
    struct stat there {};
    const bool existed =
        place.folder() >= 0 && ::fstatat(place.folder(), place.name().c_str(), &there, 0) == 0;
    tzwin32::ReplacingFile copy(std::move(place));
    if (!copy.ok())
        raiseReplacingFailure(copy, destination);
    const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat original {};
    if (from < 0 || ::fstat(from, &original) != 0)
        raiseReadFailure(errno, source);
    // A new copy takes the source's permissions less the user's umask, as
    // cp gives them (a colleague's 0777 file gives no one else write to the
    // user's copy); a replaced file keeps its own. Given to the open copy,
    // never through a name.
    if (!existed)
        (void)::fchmod(copy.descriptor(), original.st_mode & 0777 & ~currentUmask());
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            copy.fail(errno);
        if (got <= 0 || !copy.write({buffer.data(), std::size_t(got)}))
            break;
    }
    ::close(from);
    if (!copy.commit())
        raiseWriteFailure(copy.error(), destination, copy.reason());
    return {};
}

// Input$(count, [#]filenumber): the next count bytes of an Input or Binary file.
Variant fInput(Interpreter& in, const Args& a) {
    int32_t count = vb::CLng(a[0]);
    if (count < 0)
        raiseError(vb::errInvalidProcedureCall);
    vb::checkTextSize(std::size_t(count));
    return Variant(in.files().ReadCharacters(vb::CLng(a[1]), std::size_t(count)));
}

// GetAttr(path): vbReadOnly (1) when its owner may not write it, vbHidden
// (2) for a name that starts with ".", vbDirectory (16) or vbArchive (32).
Variant fGetAttr(Interpreter&, const Args& a) {
    fs::path path = pathArgument(a, 0);
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status))
        raiseNotFound(ec, path.string());
    int32_t attributes = fs::is_directory(status) ? attributeDirectory : attributeArchive;
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
        attributes |= attributeReadOnly;
    std::string name = path.filename().string();
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attributes |= attributeHidden;
    return Variant(int16_t(attributes));
}

// SetAttr path, attributes: vbReadOnly takes the write permissions away
// (and its absence gives the owner's back); hidden, system and archive mean
// nothing to this file system and are accepted.
Variant fSetAttr(Interpreter& in, const Args& a) {
    fs::path path = pathArgument(a, 0);
    int32_t attributes = vb::CLng(a[1]);
    if (attributes & ~(attributeReadOnly | attributeHidden | 4 | attributeArchive))
        raiseError(vb::errInvalidProcedureCall);
    std::error_code ec;
    if (!fs::exists(path, ec))
        raiseError(errFileNotFound);
    if (in.files().IsOpen(path.string()))
        raiseError(errPathFileAccess);
    // The mode is given in the folder judged, to the very entry found there
    // (a link the rules follow leads on to its file), never through the name
    // again: a folder on the way swapped for a link meanwhile changes
    // nothing of which file it is.
    const tzwin32::HeldFolder place(path);
    refuseLinkOnTheWay(place, path.string());
    if (place.folder() < 0)
        raiseError(errPathFileAccess);
    const int entry = place.name().empty() ? ::fcntl(place.folder(), F_DUPFD_CLOEXEC, 0)
                                           : ::openat(place.folder(), place.name().c_str(),
                                                      O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (entry < 0 || ::fstat(entry, &status) != 0 || S_ISLNK(status.st_mode)) {
        if (entry >= 0)
            ::close(entry);
        raiseError(errPathFileAccess);
    }
    constexpr mode_t write = S_IWUSR | S_IWGRP | S_IWOTH;
    const mode_t mode = (attributes & attributeReadOnly) ? (status.st_mode & 07777 & ~write)
                                                         : (status.st_mode & 07777) | S_IWUSR;
    // A handle that only reaches the entry takes a mode through /proc.
    const std::string reached = tzwin32::pathThrough(entry);
    const int failed = reached.empty() ? -1 : ::chmod(reached.c_str(), mode);
    ::close(entry);
    if (failed != 0)
        raiseError(errPathFileAccess);
    return {};
}

// CurDir([drive]): the current folder (drives mean nothing here).
Variant fCurDir(Interpreter&, const Args&) {
    std::error_code ec;
    fs::path here = fs::current_path(ec);
    if (ec)
        raiseError(errPathNotFound);
    return Variant(exchange::fromText(here.string()));
}

// Reset closes every file, as Close without numbers does.
Variant fReset(Interpreter& in, const Args&) {
    in.files().CloseAll();
    return {};
}

const Builtin builtins[] = {
    {"getattr", 1, 1, fGetAttr},
    {"setattr", 2, 2, fSetAttr},
    {"curdir", 0, 1, fCurDir},
    {"reset", 0, 0, fReset},
    {"filecopy", 2, 2, fFileCopy},
    {"input", 2, 2, fInput},
    {"lof", 1, 1, fLOF},
    {"loc", 1, 1, fLOC},
    {"seek", 1, 1, fSeek},
    {"dir", 0, 2, fDir},
    {"kill", 1, 1, fKill},
    {"filelen", 1, 1, fFileLen},
    {"filedatetime", 1, 1, fFileDateTime},
    {"mkdir", 1, 1, fMkDir},
    {"rmdir", 1, 1, fRmDir},
    {"chdir", 1, 1, fChDir},
};

} // namespace

std::span<const Builtin> fileBuiltins() {
    return builtins;
}

} // namespace basic
