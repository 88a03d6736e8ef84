// The one door through which the program creates, removes and renames
// entries of a folder. Every call acts on a folder already held open (a
// HeldFolder, a descriptor of the caller's own), so what was judged is what
// is acted on: a folder swapped for another, or for a link, between a look
// and the act cannot redirect it. Nothing here removes a folder with what is
// in it, and nothing follows a link at the entry's own name.
//
// The calls answer 0 (a descriptor for the make calls) or an errno value
// (negated for the make calls that answer a descriptor). A name is one
// entry: "", ".", ".." and names holding '/' are refused with EINVAL, and a
// folder that is not a descriptor (AT_FDCWD among them) with EBADF.
#ifndef TZWIN32_ENTRIES_H
#define TZWIN32_ENTRIES_H

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace tzwin32 {

// Makes the folder `name` in `folder` with `mode` (less the umask): 0, or
// the errno value (EEXIST where anything has the name).
int makeFolderAt(int folder, const std::string& name, mode_t mode);

// Makes the file `name` in `folder`, which must not exist, and opens it with
// `flags` (O_RDWR, O_WRONLY, ...; O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC are
// added): the descriptor, or -errno.
int makeFileAt(int folder, const std::string& name, int flags, mode_t mode);

// A file in `folder` that has no name, open for reading and writing, gone
// with its last descriptor, so nothing is left for anyone to find or
// remove: the descriptor, or -errno. Where the file system cannot make one
// unnamed, it is made under a random name that is removed at once, through
// the descriptor it was made with.
int makeUnnamedFileAt(int folder, mode_t mode);
// The same in the folder `folder` names (held as it is resolved).
int makeUnnamedFile(const std::filesystem::path& folder, mode_t mode);

// What `name` in `folder` (a link itself, not followed), or the file open
// as `descriptor`, is now, asked of the file system itself: a share that
// keeps what it saw for a while (sshfs mounted to cache) is asked again,
// and the file's content kept from an earlier read is dropped, so what
// another machine changed meanwhile shows. 0 or the errno value.
int statusNowAt(int folder, const std::string& name, struct stat& status);
int statusNow(int descriptor, struct stat& status);
// Removes the entry `name` of `folder` that is not a folder.
int removeFileAt(int folder, const std::string& name);

// Removes `name` from `folder` only where it still leads to the very file
// `made` holds (the descriptor it was made with): EEXIST where the name now
// leads elsewhere, which stays.
int removeMadeFileAt(int folder, const std::string& name, int made);

// Removes the folder `name` of `folder` where it is empty (ENOTEMPTY where
// not: what is in it stays).
int removeEmptyFolderAt(int folder, const std::string& name);

// Renames `fromName` in `from` to `toName` in `to`. Without `replace`, an
// entry at `toName` is never replaced (EEXIST), also on file systems that
// cannot say so in the rename itself.
int renameAt(int from, const std::string& fromName, int to, const std::string& toName,
             bool replace);

// The path forms, for a name the user gave (a script's Kill, MkDir, RmDir):
// the folder is resolved and held first, links on the way judged as a
// write's are, then the act goes through the calls above. A link at the
// last name is removed itself, never followed.
int removeFile(const std::filesystem::path& file);
int removeEmptyFolder(const std::filesystem::path& folder);
int makeFolder(const std::filesystem::path& folder, mode_t mode);
// Makes every folder of `folder` that is missing, each in the one held
// before it; 0 where it was there already.
int makeFolders(const std::filesystem::path& folder, mode_t mode);
int renameEntry(const std::filesystem::path& from, const std::filesystem::path& to, bool replace);

} // namespace tzwin32

#endif
