// Whether a name the user gave is a file to read or to replace. A named
// pipe, socket or device is refused before it is opened, since reading one
// waits for a writer or never ends, and it is never replaced by a file. The
// words are the kernel's too.
#ifndef TZWIN32_FILE_KIND_H
#define TZWIN32_FILE_KIND_H

#include <filesystem>
#include <string>

namespace tzwin32 {

// What `path` is when it is there but neither a regular file nor a folder
// ("a named pipe", "a socket", "a device"); empty otherwise. A link counts as
// what it names.
std::string specialFileKind(const std::filesystem::path& path);

// Why `path` is no file to read, in the user's words ("the file does not
// exist", "it is a folder", "it is not a regular file but a named pipe");
// empty for a regular file.
std::string whyNotAFile(const std::filesystem::path& path);

// A name as the program keeps it: a relative one is joined to the current
// folder, so that a start from another folder still finds it; "." parts and
// doubled slashes go, ".." parts and links stay as given, and so do the
// name's bytes.
std::string wholePath(const std::string& name);

} // namespace tzwin32

#endif
