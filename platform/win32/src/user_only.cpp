#include "tzwin32/user_only.h"

#include "tzwin32/entries.h"
#include "tzwin32/file_attributes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <vector>

namespace tzwin32 {

namespace {

// The longest name the program gives a socket or lock in the folder
// ("tazmero-" and 16 hex digits ".lock" is the longest today), so that a
// folder is taken only when every such name fits a socket address.
constexpr std::size_t kLongestName = 40;
constexpr std::size_t kLongestSocketPath = sizeof(sockaddr_un::sun_path) - 1;

std::string inQuotes(const std::string& path) {
    return "'" + path + "'";
}

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return home;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "";
}

// "/a/b/" names the folder a link "/a/b" points to: the check is of the name
// itself, so trailing slashes go.
std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool ownedByUserOrRoot(const struct stat& info, uid_t owner) {
    return info.st_uid == owner || info.st_uid == 0;
}

// Who besides `owner` and root belongs to the group `gid`, in words ("users
// of the group 'lab' (bob, carol)"); "" when the group is `owner`'s own. As
// OpenSSH judges a group-writable configuration file: the accounts whose
// primary group it is and the group's member list may name `owner` (and
// root, who may write anyway) and nobody else, and the group must have a
// member at all: one with none serves programs that run with it.
std::string othersInGroup(gid_t gid, uid_t owner) {
    const group* entry = ::getgrgid(gid);
    if (!entry)
        return "the group " + std::to_string(gid) + ", which the system does not know,";
    const std::string name = entry->gr_name ? entry->gr_name : std::to_string(gid);
    std::vector<std::string> members, others;
    for (char** member = entry->gr_mem; member && *member; ++member)
        members.emplace_back(*member);
    bool any = !members.empty();
    for (const std::string& member : members) {
        const passwd* account = ::getpwnam(member.c_str());
        if (!account || (account->pw_uid != owner && account->pw_uid != 0))
            others.push_back(member);
    }
    ::setpwent();
    while (const passwd* account = ::getpwent()) {
        if (account->pw_gid != gid)
            continue;
        any = true;
        if (account->pw_uid != owner && account->pw_uid != 0 && account->pw_name &&
            std::find(others.begin(), others.end(), account->pw_name) == others.end())
            others.emplace_back(account->pw_name);
    }
    ::endpwent();
    if (!any)
        return "programs of the group '" + name + "', which has no member,";
    if (others.empty())
        return "";
    std::string words = "users of the group '" + name + "' (";
    for (std::size_t i = 0; i < others.size(); ++i)
        words += (i ? ", " : "") + others[i];
    return words + ")";
}

// Who besides `owner` and root may write to (or, `anyAccess`, reach at all)
// the file or folder at `path`, which `info` describes, in words, and by
// what ("mode 0775", "access list entry user:bob:rw-"); `who` is "" when
// nobody may. An access list's named entries count as their accounts' and
// groups' own, as far as its mask lets them; where there is a list, the
// mode's group bits show that mask, and the owning group's own entry says
// what its members may do.
struct Others {
    std::string who, how;
};
Others otherAccess(const std::string& path, const struct stat& info, uid_t owner,
                   bool anyAccess = false) {
    const std::string mode = "mode " + octal(info.st_mode);
    if (info.st_mode & (anyAccess ? S_IRWXO : S_IWOTH))
        return {"other users", mode};
    const AccessList list = readAccessList(path);
    const bool groupMay =
        list.present ? (list.groupWrite || (anyAccess && (list.groupRead || list.groupExecute)))
                     : (info.st_mode & (anyAccess ? S_IRWXG : S_IWGRP)) != 0;
    if (groupMay)
        if (std::string members = othersInGroup(info.st_gid, owner); !members.empty())
            return {members, mode};
    for (const NamedAccess& named : list.named) {
        if (!named.write && !(anyAccess && (named.read || named.execute)))
            continue;
        std::string who;
        if (named.group)
            who = othersInGroup(gid_t(named.id), owner);
        else if (uid_t(named.id) != owner && named.id != 0) {
            const passwd* account = ::getpwuid(uid_t(named.id));
            who = account && account->pw_name ? "user " + std::string(account->pw_name)
                                              : "user id " + std::to_string(named.id);
        }
        if (!who.empty())
            return {who, "access list entry " + named.text};
    }
    return {};
}

// "tazmero" in the user's cache folder, each made (0700) when missing and
// opened part by part; "" without a home, or where a link another account
// made, or a folder on the way others may rename in, leads there.
std::string cacheBase();

std::string fitsSockets(const std::string& folder) {
    if (folder.size() + 1 + kLongestName > kLongestSocketPath)
        return "the folder " + inQuotes(folder) + " has too long a path for local sockets";
    return "";
}

} // namespace

std::string OtherWriters(const std::string& path, const struct stat& info, uid_t owner) {
    return otherAccess(path, info, owner).who;
}

std::string AccountHome() {
    const passwd* entry = ::getpwuid(::geteuid());
    if (!entry || !entry->pw_dir || *entry->pw_dir != '/')
        return "";
    char* real = ::realpath(entry->pw_dir, nullptr);
    if (!real)
        return withoutTrailingSlash(entry->pw_dir);
    std::string home = real;
    std::free(real);
    return home;
}

std::string SafePathProblem(const std::string& folder, uid_t owner) {
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved)
        return "the folder " + inQuotes(folder) + " cannot be used: " + std::strerror(errno);
    const std::filesystem::path real = resolved;
    std::free(resolved);
    struct stat info {};
    if (::stat(real.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return inQuotes(folder) + " is not a folder";
    if (info.st_uid != owner)
        return "the folder " + inQuotes(real.string()) + " belongs to another user (user id " +
               std::to_string(info.st_uid) + ")";
    if (const Others writers = otherAccess(real.string(), info, owner); !writers.who.empty())
        return writers.who + " can write in the folder " + inQuotes(real.string()) + " (" +
               writers.how + ")";
    // Whoever may rename an entry of a folder on the way can move the whole
    // branch aside and put one of their own in its place.
    for (std::filesystem::path child = real; child.has_relative_path();) {
        const std::filesystem::path parent = child.parent_path();
        struct stat above {
        }, below{};
        if (::stat(parent.c_str(), &above) != 0 || ::stat(child.c_str(), &below) != 0)
            return "the folder " + inQuotes(parent.string()) +
                   " cannot be used: " + std::strerror(errno);
        if (!ownedByUserOrRoot(above, owner))
            return "the folder " + inQuotes(parent.string()) + " on the way to " +
                   inQuotes(real.string()) + " belongs to another user (user id " +
                   std::to_string(above.st_uid) + ")";
        const Others writers = otherAccess(parent.string(), above, owner);
        const bool guarded = (above.st_mode & S_ISVTX) && ownedByUserOrRoot(below, owner);
        if (!writers.who.empty() && !guarded)
            return writers.who + " can move " + inQuotes(child.string()) +
                   " away: they can write in " + inQuotes(parent.string()) + " (" + writers.how +
                   ")";
        child = parent;
    }
    return "";
}

std::string PrivateFolderProblem(const std::string& given, uid_t owner) {
    struct stat info {};
    const std::string folder = withoutTrailingSlash(given);
    if (folder.empty() || folder.front() != '/')
        return "the folder " + inQuotes(folder) + " is not a full path";
    if (::lstat(folder.c_str(), &info) != 0)
        return "the folder " + inQuotes(folder) + " cannot be used: " + std::strerror(errno);
    if (S_ISLNK(info.st_mode))
        return inQuotes(folder) + " is a symbolic link, not a folder of the user's own";
    if (!S_ISDIR(info.st_mode))
        return inQuotes(folder) + " is not a folder";
    if (info.st_uid != owner)
        return "the folder " + inQuotes(folder) + " belongs to another user (user id " +
               std::to_string(info.st_uid) + ")";
    // The user's own group (a private group of one) may reach it.
    if (const Others reaching = otherAccess(folder, info, owner, true); !reaching.who.empty())
        return reaching.who + " can reach the folder " + inQuotes(folder) + " (" + reaching.how +
               ")";
    return SafePathProblem(folder, owner);
}

std::vector<std::string> PrivateTemporaryFolders(const std::string& temporary) {
    const std::string prefix = "tazmero-" + std::to_string(::geteuid()) + "-";
    std::vector<std::string> found;
    std::error_code ec;
    for (auto entry = std::filesystem::directory_iterator(temporary, ec);
         !ec && entry != std::filesystem::directory_iterator(); entry.increment(ec)) {
        const std::string name = entry->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0 &&
            PrivateFolderProblem(entry->path().string()).empty())
            found.push_back(entry->path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool PrivateTemporaryFolder(const std::string& temporary, std::string& folder, std::string& error) {
    const std::string base = withoutTrailingSlash(temporary);
    if (const auto found = PrivateTemporaryFolders(base); !found.empty()) {
        folder = found.front();
        return true;
    }
    // A name nobody can know beforehand, mode 0700, made in the folder held.
    const int held = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int made = held < 0 ? errno : EEXIST;
    std::string pattern;
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; held >= 0 && made == EEXIST && attempt < 100; ++attempt) {
        unsigned char random[6] = {};
        if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) {
            made = errno;
            break;
        }
        std::string name = "tazmero-" + std::to_string(::geteuid()) + "-";
        for (const unsigned char each : random)
            name += letters[each % (sizeof letters - 1)];
        made = makeFolderAt(held, name, 0700);
        pattern = (base == "/" ? "/" : base + "/") + name;
    }
    if (held >= 0)
        ::close(held);
    if (made != 0) {
        error = "no folder of the user's own can be made in " + inQuotes(base) + ": " +
                std::strerror(made);
        return false;
    }
    if (error = PrivateFolderProblem(pattern); !error.empty())
        return false;
    folder = pattern;
    return true;
}

namespace {

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The parts of a path between its slashes, the last first, so that a link's
// target can be put in front of what is left.
void pushParts(std::vector<std::string>& pending, const std::string& path) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

// Why someone other than `owner` or root could replace the entry `name`
// (whose status is `entry`) of `folder` (whose status is `info`).
// `reach` is a path that reaches the folder itself (its handle's), where
// `folder` is only its name in words.
std::string replaceableIn(const std::string& folder, const struct stat& info,
                          const std::string& name, const struct stat& entry, uid_t owner,
                          const std::string& reach = {}) {
    if (info.st_uid != owner && info.st_uid != 0)
        return "the folder " + inQuotes(folder) + " belongs to another user (user id " +
               std::to_string(info.st_uid) + ")";
    const Others writers = otherAccess(reach.empty() ? folder : reach, info, owner);
    if (writers.who.empty())
        return "";
    if (!(info.st_mode & S_ISVTX))
        return writers.who + " can write in the folder " + inQuotes(folder) + " (" + writers.how +
               ")";
    if (!ownedByUserOrRoot(entry, owner))
        return inQuotes(joined(folder, name)) + " lies in " + inQuotes(folder) + ", which " +
               writers.who + " can write in, and belongs to another user (user id " +
               std::to_string(entry.st_uid) + ")";
    return "";
}

std::string through(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// One part of a folder's path as it is opened: made (mode 0700) where it is
// missing, and where `ownOnly`, no link and no folder but the user's alone.
struct Part {
    std::string name;
    bool make = false;
    bool ownOnly = false;
};

// Opens the folder `parts` lead to from the root, part by part, each folder
// held while the next is looked at, so that what is judged is what is
// entered, whatever is renamed meanwhile. Every folder on the way belongs
// to `owner` or root; one that others may write in is passed only where it
// is sticky and the entry taken in it is `owner`'s or root's; a link is
// followed only where it is `owner`'s or root's and it was read between two
// looks that found the same link (a link is never changed, only exchanged).
// The folder's descriptor, or -1 with the reason in `problem`.
int openJudged(const std::string& path, const std::vector<Part>& made, uid_t owner,
               std::string& problem) {
    if (path.empty() || path.front() != '/') {
        problem = inQuotes(path) + " is not a full path";
        return -1;
    }
    // The folders entered, the root first: ".." goes back to the one before.
    struct Held {
        int descriptor;
        struct stat info;
        std::string where;
    };
    std::vector<Held> way;
    const auto closeAll = [&] {
        for (const Held& held : way)
            ::close(held.descriptor);
        way.clear();
    };
    const auto enterRoot = [&] {
        closeAll();
        Held root{::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), {}, "/"};
        if (root.descriptor < 0 || ::fstat(root.descriptor, &root.info) != 0) {
            if (root.descriptor >= 0)
                ::close(root.descriptor);
            problem = std::string("the root folder cannot be used: ") + std::strerror(errno);
            return false;
        }
        way.push_back(root);
        return true;
    };
    if (!enterRoot())
        return -1;
    // One step into the entry `name` of the folder held last: 1 entered, 0
    // a link whose target is now pending, -1 refused.
    std::vector<std::string> pending;
    int links = 0;
    const auto step = [&](const std::string& name, const Part* part) -> int {
        if (name == ".")
            return 1;
        if (name == "..") {
            if (part) {
                problem = inQuotes(path) + " names a folder of the program's as '..'";
                return -1;
            }
            if (way.size() > 1) {
                ::close(way.back().descriptor);
                way.pop_back();
            }
            return 1;
        }
        const Held& here = way.back();
        const std::string full = joined(here.where, name);
        int next = ::openat(here.descriptor, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && part && part->make) {
            makeFolderAt(here.descriptor, name, 0700);
            next = ::openat(here.descriptor, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        struct stat entry {};
        if (next >= 0 ? ::fstat(next, &entry) != 0
                      : ::fstatat(here.descriptor, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            problem = inQuotes(full) + " cannot be used: " + std::strerror(errno);
            if (next >= 0)
                ::close(next);
            return -1;
        }
        if (std::string refused =
                replaceableIn(here.where, here.info, name, entry, owner, through(here.descriptor));
            !refused.empty()) {
            problem = refused;
            if (next >= 0)
                ::close(next);
            return -1;
        }
        if (next >= 0) {
            if (!ownedByUserOrRoot(entry, owner)) {
                problem = "the folder " + inQuotes(full) + " belongs to another user (user id " +
                          std::to_string(entry.st_uid) + ")";
                ::close(next);
                return -1;
            }
            way.push_back({next, entry, full});
            return 1;
        }
        if (!S_ISLNK(entry.st_mode)) {
            problem = inQuotes(full) + " is not a folder";
            return -1;
        }
        if (part && part->ownOnly) {
            problem = inQuotes(full) + " is a link, not a folder";
            return -1;
        }
        if (!ownedByUserOrRoot(entry, owner)) {
            problem = "the link " + inQuotes(full) + " belongs to another user (user id " +
                      std::to_string(entry.st_uid) + ")";
            return -1;
        }
        if (++links > 40) {
            problem = inQuotes(path) + " leads through too many links";
            return -1;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t size = ::readlinkat(here.descriptor, name.c_str(), target.data(), target.size());
        struct stat again {};
        if (size <= 0 || ::fstatat(here.descriptor, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 ||
            again.st_ino != entry.st_ino || again.st_dev != entry.st_dev ||
            again.st_uid != entry.st_uid) {
            problem = inQuotes(full) + " changed while it was followed";
            return -1;
        }
        target.resize(std::size_t(size));
        if (target.front() == '/' && !enterRoot())
            return -1;
        pushParts(pending, target);
        return 0;
    };
    pushParts(pending, path);
    const auto walk = [&](const Part* part) {
        while (!pending.empty()) {
            const std::string name = pending.back();
            pending.pop_back();
            if (step(name, pending.empty() ? part : nullptr) < 0)
                return false;
        }
        return true;
    };
    bool entered = walk(nullptr);
    for (std::size_t each = 0; entered && each < made.size(); ++each) {
        pending.push_back(made[each].name);
        entered = walk(&made[each]);
        if (entered && made[each].ownOnly) {
            // Nobody else may reach it at all: what it keeps is the user's alone.
            const Held& own = way.back();
            const Others others = otherAccess(through(own.descriptor), own.info, owner, true);
            if (own.info.st_uid != owner) {
                problem = "the folder " + inQuotes(own.where) + " belongs to another user (user id " +
                          std::to_string(own.info.st_uid) + ")";
                entered = false;
            } else if (!others.who.empty()) {
                problem = others.who + " can reach the folder " + inQuotes(own.where) + " (" +
                          others.how + ")";
                entered = false;
            }
        }
    }
    int folder = -1;
    if (entered) {
        folder = ::openat(way.back().descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            problem = "the folder " + inQuotes(way.back().where) + " cannot be opened: " +
                      std::strerror(errno);
    }
    closeAll();
    return folder;
}

} // namespace

std::string UserOnlyFileProblem(const std::string& path, uid_t owner) {
    if (path.empty() || path.front() != '/')
        return inQuotes(path) + " is not a full path";
    std::string folder = "/";
    struct stat info {};
    // The root folder is judged as the folder of the path's first part.
    if (::lstat("/", &info) != 0)
        return std::string("the root folder cannot be used: ") + std::strerror(errno);
    std::vector<std::string> pending;
    pushParts(pending, path);
    int links = 0;
    while (!pending.empty()) {
        const std::string name = pending.back();
        pending.pop_back();
        if (name == ".")
            continue;
        if (name == "..") {
            // The folder is where the links led, so its parent is the real one.
            folder = std::filesystem::path(folder).parent_path().string();
            if (::lstat(folder.c_str(), &info) != 0)
                return "the folder " + inQuotes(folder) +
                       " cannot be used: " + std::strerror(errno);
            continue;
        }
        const std::string full = joined(folder, name);
        struct stat entry {};
        if (::lstat(full.c_str(), &entry) != 0)
            return inQuotes(full) + " cannot be used: " + std::strerror(errno);
        if (std::string problem = replaceableIn(folder, info, name, entry, owner); !problem.empty())
            return problem;
        if (S_ISLNK(entry.st_mode)) {
            if (++links > 40)
                return inQuotes(path) + " leads through too many links";
            std::string target(PATH_MAX, '\0');
            const ssize_t size = ::readlink(full.c_str(), target.data(), target.size());
            if (size <= 0)
                return inQuotes(full) + " cannot be followed: " + std::strerror(errno);
            target.resize(std::size_t(size));
            if (target.front() == '/') {
                folder = "/";
                ::lstat("/", &info);
            }
            pushParts(pending, target);
            continue;
        }
        if (!pending.empty()) {
            if (!S_ISDIR(entry.st_mode))
                return inQuotes(full) + " is not a folder";
            folder = full;
            info = entry;
            continue;
        }
        if (!S_ISREG(entry.st_mode))
            return inQuotes(full) + " is not a regular file";
        // A file root owns is trusted as the system's own (scripts a lab
        // installed read-only) when no one else can write it.
        if (!ownedByUserOrRoot(entry, owner))
            return "the file " + inQuotes(full) + " belongs to another user (user id " +
                   std::to_string(entry.st_uid) + ")";
        if (const Others writers = otherAccess(full, entry, owner); !writers.who.empty())
            return writers.who + " can change the file " + inQuotes(full) + " (" + writers.how +
                   ")";
        return "";
    }
    // The path ended in a folder ("/", "..").
    return inQuotes(path) + " is not a regular file";
}

bool UserPrivateFolder(std::string& folder, std::string& error) {
    std::vector<std::string> reasons;
    auto take = [&](const std::string& candidate) {
        std::string problem = PrivateFolderProblem(candidate);
        if (problem.empty())
            problem = fitsSockets(candidate);
        if (problem.empty()) {
            folder = candidate;
            return true;
        }
        reasons.push_back(problem);
        return false;
    };

    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        if (take(withoutTrailingSlash(runtime)))
            return true;
    } else {
        reasons.push_back("XDG_RUNTIME_DIR is not set");
    }

    if (const std::string cache = cacheBase(); !cache.empty()) {
        if (take(cache))
            return true;
    } else {
        reasons.push_back("the user has no cache folder that a link or a folder of another "
                          "account does not lead to");
    }

    std::error_code ignored;
    std::string temporary = std::filesystem::temp_directory_path(ignored).string();
    if (temporary.empty())
        temporary = "/tmp";
    while (temporary.size() > 1 && temporary.back() == '/')
        temporary.pop_back();
    std::string own, problem;
    if (PrivateTemporaryFolder(temporary, own, problem) && take(own))
        return true;
    if (!problem.empty())
        reasons.push_back(problem);

    error = "no folder that only this user can reach was found for the program's sockets and "
            "locks: ";
    for (std::size_t i = 0; i < reasons.size(); ++i)
        error += (i ? "; " : "") + reasons[i];
    return false;
}

namespace {

// The path a descriptor of this process holds, "" where /proc does not say.
std::string heldPath(int folder) {
    char path[PATH_MAX];
    const ssize_t size = ::readlink(through(folder).c_str(), path, sizeof path);
    return size > 0 && size < ssize_t(sizeof path) && path[0] == '/' ? std::string(path, size_t(size))
                                                                     : std::string();
}

// "tazmero" in $XDG_CACHE_HOME (or ~/.cache), with `more` in it, opened as
// openJudged() does: the cache folder itself is made where it is missing,
// as the folders of the program's own in it. -1 where there is none.
int openCacheBase(std::vector<Part> more, std::string& problem) {
    std::string cache;
    if (const char* cacheHome = std::getenv("XDG_CACHE_HOME"); cacheHome && *cacheHome == '/')
        cache = cacheHome;
    else if (std::string home = homeFolder(); !home.empty())
        cache = home + "/.cache";
    if (cache.empty()) {
        problem = "the user has no home folder";
        return -1;
    }
    cache = withoutTrailingSlash(cache);
    const std::size_t slash = cache.rfind('/');
    const std::string last = cache.substr(slash + 1);
    std::string base = cache;
    std::vector<Part> parts;
    if (!last.empty() && last != "." && last != "..") {
        base = slash == 0 ? "/" : cache.substr(0, slash);
        parts.push_back({last, true, false});
    }
    parts.push_back({"tazmero", true, !more.empty()});
    parts.insert(parts.end(), more.begin(), more.end());
    return openJudged(base, parts, ::geteuid(), problem);
}

std::string cacheBase() {
    std::string problem;
    const int folder = openCacheBase({}, problem);
    if (folder < 0)
        return "";
    std::string path = heldPath(folder);
    ::close(folder);
    return path;
}

} // namespace

int OpenUserCacheFolder(const std::string& part) {
    std::string problem;
    std::vector<Part> more;
    if (!part.empty())
        more.push_back({part, true, true});
    if (const int folder = openCacheBase(more, problem); folder >= 0) {
        // Nobody else may reach the folder the program keeps its records in.
        struct stat info {};
        if (!part.empty() || (::fstat(folder, &info) == 0 && info.st_uid == ::geteuid() &&
                              otherAccess(through(folder), info, ::geteuid(), true).who.empty()))
            return folder;
        ::close(folder);
    }
    // A cache folder that is no folder of the user's alone, or that another
    // account could reach on its way, gives way to one in the user's own
    // temporary folder.
    std::error_code ignored;
    std::string temporary = withoutTrailingSlash(std::filesystem::temp_directory_path(ignored).string());
    std::string own;
    if (!PrivateTemporaryFolder(temporary.empty() ? "/tmp" : temporary, own, problem))
        return -1;
    std::vector<Part> parts = {{"cache", true, true}};
    if (!part.empty())
        parts.push_back({part, true, true});
    return openJudged(own, parts, ::geteuid(), problem);
}

std::string UserCacheFolder(const std::string& part) {
    const int folder = OpenUserCacheFolder(part);
    if (folder < 0)
        return "";
    std::string path = heldPath(folder);
    ::close(folder);
    return path;
}

bool PrivatePath(const std::string& name, std::string& path, std::string& error) {
    if (name.empty()) {
        error = "no socket name was given";
        return false;
    }
    if (name.find('/') != std::string::npos) {
        path = name;
    } else {
        std::string folder;
        if (!UserPrivateFolder(folder, error))
            return false;
        path = folder + "/" + name;
    }
    if (path.size() > kLongestSocketPath) {
        error = "the path " + inQuotes(path) + " is too long for a local socket";
        return false;
    }
    return true;
}

std::string PeerProblem(int descriptor, uid_t expected) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return std::string("the user it runs as cannot be told (") + std::strerror(errno) + ")";
    if (size != sizeof peer)
        return "the user it runs as cannot be told (the system gave no credentials)";
    if (peer.uid != expected)
        return "it runs as another user (user id " + std::to_string(peer.uid) + ")";
    return "";
}

int ListenPrivate(const std::string& path, std::string& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() > kLongestSocketPath) {
        error = "the path " + inQuotes(path) + " cannot name a local socket";
        return -1;
    }
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (std::string problem = PrivateFolderProblem(folder); !problem.empty()) {
        error = "will not listen at " + inQuotes(path) + ": " + problem;
        return -1;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        error = std::strerror(errno);
        return -1;
    }
    // Only the user can have put anything in the folder: a socket left by an
    // earlier run goes. Anything else at that name is the user's own and
    // stays; binding then fails and says so.
    if (const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        held >= 0) {
        const std::string name = std::filesystem::path(path).filename().string();
        if (struct stat info{}; ::fstatat(held, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                                S_ISSOCK(info.st_mode))
            removeFileAt(held, name);
        ::close(held);
    }
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(listener, 4) != 0) {
        error = "cannot listen at " + inQuotes(path) + ": " + std::strerror(errno);
        ::close(listener);
        return -1;
    }
    return listener;
}

} // namespace tzwin32
