// The folder a write acts in, resolved once and then held open: whatever is
// renamed meanwhile (a folder swapped for a link by another account that may
// rename entries beside it), every later step of the write (create, open,
// rename, change of mode or owner, removal) acts relative to this handle,
// so it lands in the folder that was judged, never elsewhere.
//
// The path is resolved part by part, no part opened through a link: a link
// met on the way is judged by the rule of replacedFile() before it is
// followed (or refused with words), so a link the rule refuses is never
// followed, whatever moment it appears at. A path without links is opened
// at once with openat2() where the kernel has it. A link in /proc (a
// process's own descriptors, "/proc/self/fd/<n>") is followed by the kernel
// itself, to the very file or folder the descriptor holds.
#ifndef TZWIN32_HELD_FOLDER_H
#define TZWIN32_HELD_FOLDER_H

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace tzwin32 {

class HeldFolder {
  public:
    // An empty hold: ok() is false, error() EBADF.
    HeldFolder() = default;
    // Resolves the folder of `target` and the name `target` has in it. A
    // link at the target's own name is followed too (the file it names is
    // the one written) where `followLastLink`; else the name is the link.
    explicit HeldFolder(const std::filesystem::path& target, bool followLastLink = true);
    ~HeldFolder();
    HeldFolder(HeldFolder&& other) noexcept;
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // True when the folder is held and no link on the way was refused.
    bool ok() const { return folder_ >= 0 && refusal_.empty(); }
    // The folder's descriptor: readable where the user may list the folder,
    // else one that only reaches it (O_PATH); -1 when it is not held.
    int folder() const { return folder_; }
    // The name of the target in the folder; empty for a path that names a
    // folder itself ("dir/", "/").
    const std::string& name() const { return name_; }
    // The file a write of the target replaces, as a path: where the links on
    // the way led (the links stay), else the target as it was given.
    const std::filesystem::path& file() const { return file_; }
    // Why a link on the way is not followed, in words that follow "Cannot
    // write <target>: ", or "".
    const std::string& refusal() const { return refusal_; }
    // The errno value that stopped the resolution (ENOENT for a folder on
    // the way that is missing, EACCES for one that cannot be entered or a
    // link refused), 0 when none did.
    int error() const { return error_; }
    // The folder as a path of a few bytes that reaches it through its handle
    // ("/proc/self/fd/<n>"), for code that opens names itself; empty where
    // /proc is not there.
    std::string through() const;
    // Hands the folder's descriptor over to the caller, who closes it.
    int release();

  private:
    void resolve(const std::filesystem::path& target, bool followLastLink);
    int folder_ = -1;
    std::string name_;
    std::filesystem::path file_;
    std::string refusal_;
    int error_ = EBADF;
};

// The path of an entry of the folder held as `folder` that reaches it
// through the folder's handle ("/proc/self/fd/<folder>/<name>"); empty where
// /proc does not reach that handle.
std::string pathThrough(int folder, const std::string& name = {});

// A folder others than its owner can write in that keeps them from removing
// or renaming each other's files, as /tmp.
bool sharedStickyFolder(const struct stat& folder);

// Whether the account `account` could write the file `file` (links
// followed) by the permissions on its way, or make it where it is missing:
// a link, or a hold, another account made counts only where it could.
bool accountMayWriteFile(uid_t account, const std::filesystem::path& file);

// Whether the account that runs the program may write the entry `name` of
// the folder held as `folder` in place (a link there is judged itself, not
// followed): 0, or the errno value that refuses it.
int mayWriteInPlace(int folder, const std::string& name);

} // namespace tzwin32

#endif
