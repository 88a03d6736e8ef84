/*
 * Carries the extended attributes of an old file, its access list among them, over to the file
 * made in its place, and reads access lists into plain values. keepAttributes lists the old file's
 * names, copies the values that differ, then takes away an access list that the old file did not
 * have. It goes on past a failed attribute and gathers what was lost as words; "" means there is
 * nothing to report. The attribute helpers answer 0 or an errno value, which whyNotSet turns into
 * the end of a sentence.
 */
#include "tzwin32/file_attributes.h"

#include <acl/libacl.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tzwin32 {

namespace {

constexpr const char* accessListName = "system.posix_acl_access";

// The descriptor's file by a path, for the calls that take no O_PATH descriptor.
std::string reached(int descriptor) {
    // Descriptor 7 gives "/proc/self/fd/7". Following that link reaches the open file itself, even
    // when its name has changed since; it needs /proc to be mounted.
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// Whether the file open as `descriptor` is on a mount of smbnetfs (an SMB
// share through libsmbclient): a listing of attributes there ends its link
// to the share for seconds, every call failing meanwhile, and it keeps none
// that a program could give another file.
bool onSmbnetfs(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return false;
    // The third field of a mountinfo line has this form, such as "0:52".
    const std::string device =
        std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string id, parent, numbers;
        fields >> id >> parent >> numbers;
        // The number of optional fields before " - " varies, so type and source are found from
        // this separator and not by counting fields.
        const std::size_t dash = line.find(" - ");
        if (numbers != device || dash == std::string::npos)
            continue;
        std::istringstream rest(line.substr(dash + 3));
        std::string type, source;
        rest >> type >> source;
        return type == "fuse.smbnetfs" || (type == "fuse" && source == "smbnetfs");
    }
    return false;
}

// The names of the attributes of the file open as `descriptor`, or an errno value.
int attributeNames(int descriptor, std::vector<std::string>& names) {
    // keepAttributes takes ENOTSUP as a file system with nothing to keep, so no loss is reported
    // there.
    if (onSmbnetfs(descriptor))
        return ENOTSUP;
    std::string list;
    // Size and content are asked for in two calls, and the list can grow in between. ERANGE then
    // starts again with a new size, four times at most.
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t size = ::flistxattr(descriptor, nullptr, 0);
        // An O_PATH descriptor fails with EBADF. The answer is remembered, so that the second call
        // goes the same way as the first.
        const bool byPath = size < 0 && errno == EBADF;
        if (byPath)
            size = ::listxattr(reached(descriptor).c_str(), nullptr, 0);
        if (size < 0)
            return errno;
        list.resize(std::size_t(size));
        // With a buffer size of 0 the call would again answer just the size needed; an attribute
        // added meanwhile would then count bytes that were never filled in.
        const ssize_t got = size == 0 ? 0
                            : byPath
                                ? ::listxattr(reached(descriptor).c_str(), list.data(), list.size())
                                : ::flistxattr(descriptor, list.data(), list.size());
        if (got < 0 && errno == ERANGE)
            continue; // an attribute was added meanwhile
        if (got < 0)
            return errno;
        list.resize(std::size_t(got));
        // Each name ends in a null byte. "user.a\0user.b\0" has 14 bytes: the first name ends at
        // 6, the second runs from 7 to 13, and start then becomes 14, which ends the loop.
        for (std::size_t start = 0; start < list.size();) {
            const std::size_t end = list.find('\0', start);
            names.push_back(list.substr(start, end - start));
            start = end == std::string::npos ? list.size() : end + 1;
        }
        return 0;
    }
    return ERANGE;
}

// The value of attribute `name`, or an errno value.
int attributeValue(int descriptor, const std::string& name, std::string& value) {
    // Sized and retried as in attributeNames. A value is raw bytes that may hold nulls, so its
    // length comes from the call and not from a terminator.
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t size = ::fgetxattr(descriptor, name.c_str(), nullptr, 0);
        const bool byPath = size < 0 && errno == EBADF;
        if (byPath)
            size = ::getxattr(reached(descriptor).c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            return errno;
        value.resize(std::size_t(size));
        const ssize_t got =
            size == 0 ? 0
            : byPath
                ? ::getxattr(reached(descriptor).c_str(), name.c_str(), value.data(), value.size())
                : ::fgetxattr(descriptor, name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return errno;
        value.resize(std::size_t(got));
        return 0;
    }
    return ERANGE;
}

// The flags of 0 let the call create the attribute or replace one that is there. Errors other than
// EBADF are final and do not lead to the path.
int setAttribute(int descriptor, const std::string& name, const std::string& value) {
    if (::fsetxattr(descriptor, name.c_str(), value.data(), value.size(), 0) == 0)
        return 0;
    if (errno != EBADF)
        return errno;
    return ::setxattr(reached(descriptor).c_str(), name.c_str(), value.data(), value.size(), 0) == 0
               ? 0
               : errno;
}

int removeAttribute(int descriptor, const std::string& name) {
    if (::fremovexattr(descriptor, name.c_str()) == 0)
        return 0;
    if (errno != EBADF)
        return errno;
    return ::removexattr(reached(descriptor).c_str(), name.c_str()) == 0 ? 0 : errno;
}

bool unsupported(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// The words follow "was lost: ", so the system's own text gets a small first letter: "Input/output
// error" becomes "input/output error".
std::string whyNotSet(int error) {
    if (unsupported(error))
        return "the file system keeps none";
    if (error == EPERM || error == EACCES) {
        const passwd* account = ::getpwuid(::geteuid());
        return (account && account->pw_name ? std::string(account->pw_name)
                                            : "user " + std::to_string(::geteuid())) +
               " may not set it";
    }
    if (error == ENOSPC || error == E2BIG || error == EDQUOT)
        return "the file system has no room for it";
    std::string text = std::strerror(error);
    if (!text.empty())
        text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string permissionsText(bool read, bool write, bool execute) {
    return std::string(read ? "r" : "-") + (write ? "w" : "-") + (execute ? "x" : "-");
}

std::string accountName(bool group, id_t id) {
    if (group) {
        // The parameter `group` hides the type of that name, hence the `struct` here.
        const struct group* entry = ::getgrgid(gid_t(id));
        return entry && entry->gr_name ? entry->gr_name : std::to_string(id);
    }
    const passwd* entry = ::getpwuid(uid_t(id));
    return entry && entry->pw_name ? entry->pw_name : std::to_string(id);
}

// The list stays the caller's to free, and a null one gives an AccessList as it starts out.
// `present` is set by a mask or a named entry alone: for a file with no access list the library
// makes up owner, group and others entries from its mode, and those do not count.
AccessList accessListOf(acl_t list) {
    AccessList result;
    if (!list)
        return result;
    // All true, so that a list without a mask entry narrows nothing.
    bool maskRead = true, maskWrite = true, maskExecute = true;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(list, which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        acl_permset_t permissions = nullptr;
        if (acl_get_tag_type(entry, &tag) != 0 || acl_get_permset(entry, &permissions) != 0)
            continue;
        const bool read = acl_get_perm(permissions, ACL_READ) == 1;
        const bool write = acl_get_perm(permissions, ACL_WRITE) == 1;
        const bool execute = acl_get_perm(permissions, ACL_EXECUTE) == 1;
        if (tag == ACL_MASK) {
            result.present = true;
            maskRead = read, maskWrite = write, maskExecute = execute;
        } else if (tag == ACL_GROUP_OBJ) {
            result.groupRead = read, result.groupWrite = write, result.groupExecute = execute;
        } else if (tag == ACL_USER || tag == ACL_GROUP) {
            result.present = true;
            NamedAccess named;
            named.group = tag == ACL_GROUP;
            // The library allocates the qualifier, so it is freed here once the id has been copied
            // out.
            if (void* qualifier = acl_get_qualifier(entry)) {
                named.id = named.group ? id_t(*static_cast<gid_t*>(qualifier))
                                       : id_t(*static_cast<uid_t*>(qualifier));
                acl_free(qualifier);
            }
            named.read = read, named.write = write, named.execute = execute;
            // The text keeps the permissions as granted, before the mask narrows the flags below.
            named.text = std::string(named.group ? "group:" : "user:") +
                         accountName(named.group, named.id) + ":" +
                         permissionsText(read, write, execute);
            result.named.push_back(std::move(named));
        }
    }
    // The mask bounds every entry but the owner's and others'.
    result.groupRead &= maskRead, result.groupWrite &= maskWrite,
        result.groupExecute &= maskExecute;
    // This waits until the loop is over, since the mask can come after entries it bounds. With a
    // mask of r-x, "user:bob:rwx" keeps its text but ends with write false.
    for (NamedAccess& named : result.named)
        named.read &= maskRead, named.write &= maskWrite, named.execute &= maskExecute;
    return result;
}

// The named entries of the access list of the file open as `descriptor`,
// as getfacl shows them, for the words of a list that was lost.
std::string namedEntriesOf(int descriptor) {
    acl_t list = acl_get_file(reached(descriptor).c_str(), ACL_TYPE_ACCESS);
    const AccessList access = accessListOf(list);
    if (list)
        acl_free(list);
    std::string text;
    for (const NamedAccess& named : access.named)
        text += (text.empty() ? "" : ", ") + named.text;
    return text;
}

} // namespace

// A list that cannot be read gives the same answer as a null one, so the caller cannot tell the
// two apart.
AccessList readAccessList(const std::string& path) {
    acl_t list = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    AccessList access = accessListOf(list);
    if (list)
        acl_free(list);
    return access;
}

std::string keepAttributes(int old, int made) {
    std::vector<std::string> names;
    // A file system with no attributes at all has none to keep.
    if (const int error = attributeNames(old, names); error != 0)
        return unsupported(error) ? std::string()
                                  : "its extended attributes were lost: " + whyNotSet(error);
    std::vector<std::string> lost;
    bool hadAccessList = false;
    for (const std::string& name : names) {
        // A folder's default list has no meaning on a file.
        if (name == "system.posix_acl_default")
            continue;
        const bool accessList = name == accessListName;
        // Noted before the value is read: even if the copy fails, the new file's own list is then
        // not taken for an inherited one and removed.
        hadAccessList |= accessList;
        std::string value, there;
        int error = attributeValue(old, name, value);
        if (error == ENODATA)
            continue; // gone meanwhile
        // An equal value is not set again, since setting it may be refused although nothing would
        // change, as with a security label the new file got when it was made.
        if (error == 0 && attributeValue(made, name, there) == 0 && there == value)
            continue;
        if (error == 0)
            error = setAttribute(made, name, value);
        if (error == 0)
            continue;
        const std::string what = accessList ? "its access list (" + namedEntriesOf(old) + ")"
                                            : "its extended attribute '" + name + "'";
        lost.push_back(what + " was lost: " + whyNotSet(error));
    }
    // A list the temporary took from its folder's default list widens or
    // narrows who may reach the file; the old file had none.
    if (!hadAccessList) {
        std::string inherited;
        // The read serves as a test for presence; when it fails for whatever reason, no removal is
        // tried.
        if (attributeValue(made, accessListName, inherited) == 0)
            if (const int error = removeAttribute(made, accessListName); error != 0)
                lost.push_back("it has the access list of its folder (" + namedEntriesOf(made) +
                               "), which it did not have before: " + whyNotSet(error));
    }
    std::string words;
    for (const std::string& part : lost)
        words += (words.empty() ? "" : "; ") + part;
    return words;
}

} // namespace tzwin32
