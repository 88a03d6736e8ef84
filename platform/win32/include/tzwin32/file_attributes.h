// What a file carries beyond its owner, group and mode: its access list (the
// POSIX ACL, named users and groups with their own permissions) and its
// other extended attributes. A replaced file keeps them, and the rule that
// judges who besides the user may write a file counts the access list's
// entries as that account's write.
//
// The attributes are copied as the kernel stores them (system.posix_acl_access
// among the rest), byte for byte, so one loop keeps the access list and every
// other attribute alike; the access list is read through libacl where its
// entries must be understood.
#ifndef TZWIN32_FILE_ATTRIBUTES_H
#define TZWIN32_FILE_ATTRIBUTES_H

#include <string>
#include <sys/types.h>
#include <vector>

namespace tzwin32 {

// Gives the file open as `made` the extended attributes of the file open as
// `old` (an O_PATH descriptor serves for either): its access list and every
// other attribute the user may set. An attribute `made` holds already with
// the same value is left; an access list `made` got from its folder where
// the old file had none goes, so the replacement grants no more than the old
// file did. What could not be kept, in words ("its access list
// (user:carol:r--) was lost: the file system keeps none"), "" when all was.
std::string keepAttributes(int old, int made);

// An entry of an access list that names an account or a group, with the
// permissions the mask leaves it (what it really grants).
struct NamedAccess {
    bool group = false;
    id_t id = 0;
    bool read = false, write = false, execute = false;
    // As getfacl shows it: "user:carol:r--", "group:lab:rw-".
    std::string text;
};

// The access list of the file or folder at `path` (a link is followed), as
// far as it grants more than the mode shows: its named entries, and what
// the owning group may do (the mode's group bits show the mask instead).
// `present` is false for a file with no list, or on a file system that
// keeps none; the mode then tells everything.
struct AccessList {
    bool present = false;
    bool groupRead = false, groupWrite = false, groupExecute = false;
    std::vector<NamedAccess> named;
};
AccessList readAccessList(const std::string& path);

} // namespace tzwin32

#endif
