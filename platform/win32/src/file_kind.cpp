/*
 * Says in words why a path is no regular file, and makes a name absolute. The two checks follow
 * links, so a link is judged by what it leads to, and they share kindOf for their words.
 */
#include "tzwin32/file_kind.h"

namespace tzwin32 {

namespace fs = std::filesystem;

namespace {

std::string kindOf(fs::file_type type) {
    switch (type) {
    case fs::file_type::fifo:
        return "a named pipe";
    case fs::file_type::socket:
        return "a socket";
    case fs::file_type::character:
    case fs::file_type::block:
        return "a device";
    default:
        return "a special file";
    }
}

} // namespace

// An empty answer does not mean the file exists: a missing path and one that cannot be looked at
// give it too.
std::string specialFileKind(const fs::path& path) {
    std::error_code error;
    const fs::file_type type = fs::status(path, error).type();
    if (type == fs::file_type::none || type == fs::file_type::not_found ||
        type == fs::file_type::regular || type == fs::file_type::directory)
        return {};
    return kindOf(type);
}

std::string whyNotAFile(const fs::path& path) {
    std::error_code error;
    switch (const fs::file_type type = fs::status(path, error).type()) {
    case fs::file_type::regular:
        return {};
    case fs::file_type::not_found:
        return "the file does not exist";
    case fs::file_type::directory:
        return "it is a folder";
    case fs::file_type::none:
        // The name could not be looked at (a folder on its way may not be searched).
        return "the file cannot be read: " + error.message();
    default:
        return "it is not a regular file but " + kindOf(type);
    }
}

// In "/work", "./a//b/../c" becomes "/work/a/b/../c". The ".." stays, because "b" may be a link
// and its parent another folder.
std::string wholePath(const std::string& name) {
    if (name.empty())
        return name;
    std::error_code error;
    fs::path whole = name.front() == '/' ? fs::path("/") : fs::current_path(error);
    if (error)
        return name;
    // The first part of an absolute name is "/", and appending that starts the path afresh, so the
    // root is not doubled.
    for (const fs::path& part : fs::path(name))
        if (!part.empty() && part != ".")
            whole /= part;
    // "dir/" names the folder: its slash stays.
    if (name.back() == '/')
        whole /= "";
    return whole.string();
}

} // namespace tzwin32
