// The path forms of the door: each resolves and holds the folder first.
#include <cerrno>
#include <sys/stat.h>

#include "tzwin32/entries.h"
#include "tzwin32/held_folder.h"

namespace tzwin32 {

namespace {

// The hold's errno value where it is not usable, else 0.
int holdError(const HeldFolder& held) {
    if (held.ok())
        return held.name().empty() ? EINVAL : 0;
    // A failed hold that carries no errno value becomes EACCES, so callers that test for non-zero
    // never take it for success.
    return held.error() != 0 ? held.error() : EACCES;
}

} // namespace

int makeUnnamedFile(const std::filesystem::path& folder, mode_t mode) {
    // The folder itself is the target: hold it as the folder of a name in it.
    HeldFolder held(folder / "unnamed", false);
    if (!held.ok())
        return -holdError(held);
    // The result is an open descriptor, or a negated errno value as in the failure above.
    return makeUnnamedFileAt(held.folder(), mode);
}

int removeFile(const std::filesystem::path& file) {
    HeldFolder held(file, false);
    if (const int error = holdError(held))
        return error;
    // unlinkat is called without AT_REMOVEDIR here, so a folder at this name is refused.
    return removeFileAt(held.folder(), held.name());
}

int removeEmptyFolder(const std::filesystem::path& folder) {
    // "a/b/" has an empty last part; its parent_path is "a/b", which gives the name "b" to remove.
    HeldFolder held(folder.has_filename() ? folder : folder.parent_path(), false);
    if (const int error = holdError(held))
        return error;
    return removeEmptyFolderAt(held.folder(), held.name());
}

int makeFolder(const std::filesystem::path& folder, mode_t mode) {
    HeldFolder held(folder.has_filename() ? folder : folder.parent_path(), false);
    if (const int error = holdError(held))
        return error;
    return makeFolderAt(held.folder(), held.name(), mode);
}

int makeFolders(const std::filesystem::path& folder, mode_t mode) {
    const std::filesystem::path path = folder.has_filename() ? folder : folder.parent_path();
    HeldFolder held(path, false);
    // Only a missing parent recurses: with just "a" there, "a/b/c" first makes "a/b", then is held
    // again. The last two tests end the recursion at a bare name or the root.
    if (!held.ok() && held.error() == ENOENT && path.has_parent_path() &&
        path.parent_path() != path) {
        if (const int error = makeFolders(path.parent_path(), mode))
            return error;
        held = HeldFolder(path, false);
    }
    if (held.ok() && held.name().empty())
        return 0; // "/" and the like
    if (const int error = holdError(held))
        return error;
    const int made = makeFolderAt(held.folder(), held.name(), mode);
    // Making first and looking only on EEXIST lets a folder that another process made meanwhile
    // count as success.
    if (made != EEXIST)
        return made;
    struct stat there {};
    // Flags of 0 follow a link, so a link to a folder passes, while a file or a dangling link
    // gives EEXIST.
    if (::fstatat(held.folder(), held.name().c_str(), &there, 0) == 0 && S_ISDIR(there.st_mode))
        return 0;
    return EEXIST;
}

int renameEntry(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) {
    HeldFolder heldFrom(from, false);
    if (const int error = holdError(heldFrom))
        return error;
    HeldFolder heldTo(to, false);
    if (const int error = holdError(heldTo))
        return error;
    // Both folders are held by now, so the rename works on descriptors and bare names, without
    // resolving either path again.
    return renameAt(heldFrom.folder(), heldFrom.name(), heldTo.folder(), heldTo.name(), replace);
}

} // namespace tzwin32
