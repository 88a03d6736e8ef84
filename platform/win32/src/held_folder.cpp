#include "tzwin32/held_folder.h"

#include <algorithm>
#include <deque>
#include <fcntl.h>
#include <grp.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tzwin32/user_only.h"
#include "tzwin32/write_hold.h"

namespace tzwin32 {

namespace fs = std::filesystem;

namespace {

// A descriptor that is closed on every way out.
class Descriptor {
  public:
    explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    operator int() const { return descriptor_; }
    void reset(int descriptor = -1) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = descriptor;
    }
    int release() { return std::exchange(descriptor_, -1); }

  private:
    int descriptor_;
};

// The rule Linux keeps as fs.protected_symlinks, kept here whatever that
// setting says (a writer follows links itself): in a shared sticky folder a
// link is followed only when the user or the folder's owner made it, since
// anyone else may have put it there to have the user's own file replaced.
bool linkMayBeFollowed(const struct stat& folder, const struct stat& link) {
    return !sharedStickyFolder(folder) || link.st_uid == ::geteuid() ||
           link.st_uid == folder.st_uid;
}

// In a folder that others than the user can create entries in, and that
// keeps nobody's entries apart (not sticky), anyone there may have planted a
// link to the user's own files: a link another account made is followed only
// where that account could write, or make, the file it leads to itself, so
// that following it gives the user's write no reach its maker lacks. Why
// not, in words; "" when it may be followed. `held` reaches the folder.
std::string foreignLinkRefusal(const struct stat& folder, const struct stat& link,
                               const fs::path& name, const fs::path& leadsTo,
                               const std::string& held) {
    if (link.st_uid == ::geteuid() || OtherWriters(held, folder).empty())
        return {};
    if (accountMayWriteFile(link.st_uid, leadsTo))
        return {};
    std::error_code error;
    fs::path shown = fs::weakly_canonical(leadsTo, error);
    if (error)
        shown = leadsTo;
    return "'" + name.string() + "' is a link " + accountName(link.st_uid) + " made in '" +
           name.parent_path().string() + "', a folder others can write in, and it leads to '" +
           shown.string() + "', which " + accountName(link.st_uid) +
           " may not write: it is not followed";
}

std::string stickyLinkRefusal(const struct stat& link, const fs::path& name) {
    return "'" + name.string() + "' is a link " + accountName(link.st_uid) + " made in '" +
           name.parent_path().string() +
           "', a folder others can write in: a link there is followed only when " +
           accountName(::geteuid()) + " or the folder's owner made it";
}

// The descriptors of a process, in /proc: their links lead to the very file
// each descriptor holds, which no text of a path could name again.
bool onProc(int folder) {
    struct statfs status {};
    return ::fstatfs(folder, &status) == 0 && status.f_type == PROC_SUPER_MAGIC;
}

std::string linkText(int link) {
    std::string text(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(link, "", text.data(), text.size());
        if (length < 0)
            return {};
        if (size_t(length) < text.size()) {
            text.resize(size_t(length));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// The folder `folder`, opened at once where no link is on its way (the
// kernel refuses every link then); -1 where one is, or the kernel cannot.
int openWithoutLinks(const fs::path& folder) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    return int(::syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof how));
}

bool hasParentParts(const fs::path& path) {
    return std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
}

} // namespace

bool accountMayWriteFile(uid_t account, const fs::path& file) {
    if (account == 0)
        return true;
    std::vector<gid_t> groups(64);
    char buffer[4096];
    passwd entry{}, *found = nullptr;
    int count = 0;
    // An account the system does not name has no groups to judge by.
    if (::getpwuid_r(account, &entry, buffer, sizeof buffer, &found) == 0 && found) {
        count = int(groups.size());
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
            groups.resize(size_t(count));
            ::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count);
        }
    }
    groups.resize(size_t(std::max(count, 0)));
    // `bits` as the owner's: 2 to write, 1 to enter.
    const auto allowed = [&](const struct stat& status, mode_t bits) {
        if (status.st_uid == account)
            return (status.st_mode & (bits << 6)) != 0;
        if (std::find(groups.begin(), groups.end(), status.st_gid) != groups.end())
            return (status.st_mode & (bits << 3)) != 0;
        return (status.st_mode & bits) != 0;
    };
    std::error_code error;
    const fs::path real = fs::weakly_canonical(file, error);
    if (error)
        return false;
    fs::path place = real.root_path();
    for (const fs::path& part : real.parent_path().relative_path()) {
        place /= part;
        struct stat status {};
        if (::stat(place.c_str(), &status) != 0)
            break;
        if (!allowed(status, 1))
            return false;
    }
    struct stat status {};
    if (::stat(real.c_str(), &status) == 0)
        return allowed(status, 2);
    if (::stat(real.parent_path().c_str(), &status) == 0)
        return allowed(status, 2) && allowed(status, 1);
    return false;
}

bool sharedStickyFolder(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & (S_IWGRP | S_IWOTH));
}

std::string pathThrough(int folder, const std::string& name) {
    const std::string reach = "/proc/self/fd/" + std::to_string(folder);
    struct stat reached {
    }, held{};
    if (folder < 0 || ::stat(reach.c_str(), &reached) != 0 || ::fstat(folder, &held) != 0 ||
        reached.st_ino != held.st_ino || reached.st_dev != held.st_dev)
        return {};
    return name.empty() ? reach : reach + "/" + name;
}

int mayWriteInPlace(int folder, const std::string& name) {
    return ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0 ? 0
                                                                                          : errno;
}

HeldFolder::HeldFolder(const fs::path& target, bool followLastLink) {
    resolve(target, followLastLink);
}

HeldFolder::~HeldFolder() {
    if (folder_ >= 0)
        ::close(folder_);
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)), name_(std::move(other.name_)),
      file_(std::move(other.file_)), refusal_(std::move(other.refusal_)),
      error_(std::exchange(other.error_, EBADF)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
    if (this != &other) {
        if (folder_ >= 0)
            ::close(folder_);
        folder_ = std::exchange(other.folder_, -1);
        name_ = std::move(other.name_);
        file_ = std::move(other.file_);
        refusal_ = std::move(other.refusal_);
        error_ = std::exchange(other.error_, EBADF);
    }
    return *this;
}

std::string HeldFolder::through() const {
    return pathThrough(folder_);
}

int HeldFolder::release() {
    return std::exchange(folder_, -1);
}

void HeldFolder::resolve(const fs::path& target, bool followLastLink) {
    file_ = target;
    error_ = 0;
    if (target.empty()) {
        error_ = ENOENT;
        return;
    }
    std::error_code failed;
    // The folder reached so far as the words name it.
    fs::path shown = target.is_absolute() ? target.root_path() : fs::current_path(failed);
    std::deque<std::string> rest;
    for (const fs::path& part : target.relative_path())
        rest.push_back(part.string());
    Descriptor folder;
    // The usual path, with no link on it, is one call; the walk below is
    // the same resolution, step by step.
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string last = target.filename().string();
    if (!last.empty() && last != "." && last != ".." && !hasParentParts(parent) && !failed) {
        folder.reset(openWithoutLinks(parent));
        if (folder >= 0) {
            shown = fs::absolute(parent, failed).lexically_normal();
            if (shown.has_parent_path() && shown.filename().empty())
                shown = shown.parent_path();
            rest = {last};
        }
    }
    if (folder < 0)
        folder.reset(::open(target.is_absolute() ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder < 0) {
        error_ = errno;
        return;
    }
    // Where the links led: the file itself is named anew only where its own
    // last part was a link (a link to a folder on the way keeps the name).
    bool lastWasLink = false;
    const auto stop = [&](int error, const std::string& part) {
        error_ = error;
        if (lastWasLink) {
            file_ = shown / part;
            for (const std::string& later : rest)
                file_ /= later;
        }
    };
    for (int hops = 0; !rest.empty();) {
        const std::string part = rest.front();
        rest.pop_front();
        const bool last = rest.empty();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            const int up = ::openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (up < 0)
                return stop(errno, part);
            folder.reset(up);
            shown = shown.parent_path();
            continue;
        }
        if (!last) {
            const int next =
                ::openat(folder, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next >= 0) {
                folder.reset(next);
                shown /= part;
                continue;
            }
            if (errno != ENOTDIR && errno != ELOOP)
                return stop(errno, part);
        } else {
            struct stat entry {};
            if (!followLastLink ||
                ::fstatat(folder, part.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISLNK(entry.st_mode)) {
                name_ = part;
                break;
            }
        }
        // A link, or a name that is no folder: what it is now is judged
        // through a handle on it, so the link judged is the link followed.
        Descriptor link(::openat(folder, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat linkStatus {};
        if (link < 0 || ::fstat(link, &linkStatus) != 0)
            return stop(errno, part);
        if (!S_ISLNK(linkStatus.st_mode)) {
            // Put back meanwhile: the folder itself, held now.
            if (S_ISDIR(linkStatus.st_mode) && !last) {
                folder.reset(link.release());
                shown /= part;
                continue;
            }
            if (last) {
                name_ = part;
                break;
            }
            return stop(ENOTDIR, part);
        }
        if (onProc(folder)) {
            if (last) {
                name_ = part;
                break;
            }
            const int reached = ::openat(folder, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (reached < 0)
                return stop(errno, part);
            folder.reset(reached);
            shown /= part;
            continue;
        }
        // As many links as the system follows; past them, ELOOP as its own.
        if (++hops > 40)
            return stop(ELOOP, part);
        const fs::path linkName = shown / part;
        struct stat folderStatus {};
        if (::fstat(folder, &folderStatus) != 0)
            return stop(errno, part);
        if (!linkMayBeFollowed(folderStatus, linkStatus)) {
            refusal_ = stickyLinkRefusal(linkStatus, linkName);
            return stop(EACCES, part);
        }
        const std::string to = linkText(link);
        if (to.empty())
            return stop(errno != 0 ? errno : ENOENT, part);
        if (!sharedStickyFolder(folderStatus)) {
            // Where the write would land through this link, the rest of the
            // path after it included.
            fs::path leadsTo = to.front() == '/' ? fs::path(to) : shown / to;
            for (const std::string& later : rest)
                leadsTo /= later;
            refusal_ = foreignLinkRefusal(folderStatus, linkStatus, linkName, leadsTo,
                                          pathThrough(folder));
            if (!refusal_.empty())
                return stop(EACCES, part);
        }
        lastWasLink = last;
        if (to.front() == '/') {
            folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (folder < 0)
                return stop(errno, part);
            shown = "/";
        }
        const fs::path parts(to);
        std::vector<std::string> inside;
        for (const fs::path& each : parts.relative_path())
            inside.push_back(each.string());
        rest.insert(rest.begin(), inside.begin(), inside.end());
    }
    if (lastWasLink)
        file_ = name_.empty() ? shown : shown / name_;
    // Readable where the user may list it: a folder's flush needs that.
    const int readable = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable >= 0)
        folder.reset(readable);
    folder_ = folder.release();
}

} // namespace tzwin32
