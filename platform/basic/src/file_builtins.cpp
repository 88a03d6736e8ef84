// The file functions: LOF, LOC, Seek, Dir, Kill, FileLen, FileDateTime,
// MkDir, RmDir and ChDir. Paths may use \ or / between folders; names
// match patterns without regard to case, as on the system scripts were
// written for.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "basic/errors.h"
#include "builtins.h"
#include "interpreter.h"
#include "text_exchange.h"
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
    std::error_code ec;
    // A folder the user may not read is no folder without the file.
    if (fs::is_directory(pattern.folder, ec))
        fs::directory_iterator(pattern.folder, ec);
    if (ec == std::errc::permission_denied || ec == std::errc::io_error)
        raiseNotFound(ec, path);
    std::vector<std::string> names = listNames(path, 0);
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
        refuseMovingAway(file);
        refuseByFileRules(file, false);
    }
    for (const std::string& name : names) {
        const std::string file = (pattern.folder / name).string();
        if (::unlink(file.c_str()) != 0)
            raiseWriteFailure(errno, file);
    }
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

Variant fMkDir(Interpreter&, const Args& a) {
    fs::path path = pathArgument(a, 0);
    std::error_code ec;
    if (fs::exists(path, ec))
        raiseError(errPathFileAccess);
    fs::path parent = fs::absolute(path, ec).parent_path();
    if (!fs::is_directory(parent, ec))
        raiseError(errPathNotFound);
    if (!fs::create_directory(path, ec) || ec)
        raiseWriteFailure(ec.value(), path.string());
    return {};
}

Variant fRmDir(Interpreter&, const Args& a) {
    fs::path path = pathArgument(a, 0);
    std::error_code ec;
    if (!fs::is_directory(path, ec))
        raiseError(errPathNotFound);
    if (!fs::is_empty(path, ec) || !fs::remove(path, ec) || ec)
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
    refuseByFileRules(destination, false, true);
    if (fs::is_directory(destination, ec))
        raiseError(errPathFileAccess);
    if (!fs::is_directory(fs::absolute(destination, ec).parent_path(), ec))
        raiseError(errPathNotFound);
    const bool existed = fs::exists(destination, ec);
    tzwin32::ReplacingFile copy(destination);
    if (!copy.ok())
        raiseReplacingFailure(copy, destination);
    std::ifstream from(source, std::ios::binary);
    if (!from)
        raiseReadFailure(errno, source);
    // A new copy takes the source's permissions, a replaced file keeps its own.
    if (!existed)
        fs::permissions(copy.temporary(), fs::status(source, ec).permissions(), ec);
    std::vector<char> buffer(1 << 20);
    while (copy.ok() && from) {
        from.read(buffer.data(), std::streamsize(buffer.size()));
        copy.write({buffer.data(), std::size_t(from.gcount())});
    }
    if (from.bad())
        copy.fail(EIO);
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
    constexpr fs::perms write =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (attributes & attributeReadOnly)
        fs::permissions(path, write, fs::perm_options::remove, ec);
    else
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    if (ec)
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
