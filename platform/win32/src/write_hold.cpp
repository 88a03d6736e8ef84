#include "tzwin32/write_hold.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tzwin32/replacing_file.h"

namespace tzwin32 {

namespace {

// The first line of every hold: a file of that name that does not start so
// is no hold of this program's.
constexpr const char* holdMark = "tazmero write hold 1";

std::string firstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// What tells this machine from others that see the same share: its machine
// id, where the system has one, else its host name.
const std::string& machineId() {
    static const std::string id = [] {
        for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
            if (std::string line = firstLine(file); !line.empty())
                return line;
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        return std::string(host);
    }();
    return id;
}

// Process ids start again at each boot: a hold of an earlier boot is no
// process's now.
const std::string& bootId() {
    static const std::string id = firstLine("/proc/sys/kernel/random/boot_id");
    return id;
}

// Process ids name processes only within one pid namespace: a container on
// the same machine (same machine id, same boot) has its own.
const std::string& processNamespace() {
    static const std::string space = [] {
        char link[64] = {};
        const ssize_t size = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
        return size > 0 ? std::string(link, size_t(size)) : std::string();
    }();
    return space;
}

std::string hostName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        return "an unnamed machine";
    return host;
}

// The start time of process `pid` in clock ticks since the boot (the 22nd
// field of /proc/<pid>/stat), 0 when there is no such process. Together with
// the pid it names one process: a pid taken again later has another.
unsigned long long processStart(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command's name, in parentheses, may hold spaces and parentheses.
    const size_t close = all.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(all.substr(close + 1));
    std::string field;
    for (int index = 3; index <= 22 && fields >> field; ++index)
        if (index == 22)
            return std::strtoull(field.c_str(), nullptr, 10);
    return 0;
}

// This process's own start time; a child forked since has its own.
unsigned long long ownStart() {
    static pid_t known = 0;
    static unsigned long long start = 0;
    if (known != ::getpid()) {
        known = ::getpid();
        start = processStart(known);
    }
    return start;
}

long long monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec;
}

// A hold as read from the disk.
struct Hold {
    bool readable = false;
    uid_t owner = 0;
    std::string account, host, machine, boot, space, temporary;
    long pid = 0;
    unsigned long long start = 0;
    dev_t temporaryDevice = 0;
    ino_t temporaryInode = 0;
    struct stat status {};
};

// Reads the hold `file` in `folder`; false when there is none. A name there
// that is no regular file (a link, a folder) counts as a hold that cannot be
// read, so it is never followed and never taken for free.
bool readHold(int folder, const std::string& file, Hold& hold) {
    const int descriptor =
        ::openat(folder, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT ||
            ::fstatat(folder, file.c_str(), &hold.status, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        hold.owner = hold.status.st_uid;
        return true;
    }
    char bytes[4096];
    ssize_t size = -1;
    if (::fstat(descriptor, &hold.status) == 0 && S_ISREG(hold.status.st_mode))
        size = ::pread(descriptor, bytes, sizeof bytes, 0);
    ::close(descriptor);
    hold.owner = hold.status.st_uid;
    if (size <= 0)
        return true;
    std::istringstream lines(std::string(bytes, size_t(size)));
    std::string line;
    if (!std::getline(lines, line) || line != holdMark)
        return true;
    while (std::getline(lines, line)) {
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        std::istringstream fields(value);
        if (key == "account")
            hold.account = value;
        else if (key == "host")
            hold.host = value;
        else if (key == "machine")
            hold.machine = value;
        else if (key == "boot")
            hold.boot = value;
        else if (key == "pidns")
            hold.space = value;
        else if (key == "process")
            fields >> hold.pid >> hold.start;
        else if (key == "temporary") {
            unsigned long long device = 0, inode = 0;
            fields >> hold.temporary >> device >> inode;
            hold.temporaryDevice = dev_t(device);
            hold.temporaryInode = ino_t(inode);
        }
    }
    hold.readable = hold.pid > 0 && !hold.machine.empty();
    return true;
}

// Whether the process a hold names can be asked here: the same machine, the
// same boot and the same pid namespace, with /proc to ask.
bool sameMachine(const Hold& hold) {
    return hold.machine == machineId() && hold.boot == bootId() &&
           hold.space == processNamespace() && ownStart() != 0;
}

bool abandoned(const Hold& hold) {
    if (hold.readable && sameMachine(hold))
        return processStart(hold.pid) != hold.start;
    // Another machine's process cannot be asked: its hold counts while it
    // changes. A hold of this machine from before its last boot is gone too.
    if (hold.readable && hold.machine == machineId() && hold.boot != bootId() && !bootId().empty())
        return true;
    const time_t age = ::time(nullptr) - hold.status.st_mtim.tv_sec;
    return age > time_t(holdAbandonedAfter.count());
}

std::string inUseWords(const Hold& hold, const std::string& file) {
    std::string who;
    if (hold.owner != ::geteuid())
        who = accountName(hold.owner) + "'s copy of the program";
    else if (hold.readable && sameMachine(hold) && hold.pid == ::getpid())
        who = "this copy of the program";
    else
        who = "another copy of the program";
    if (hold.readable)
        who += " (process " + std::to_string(hold.pid) + " on " +
               (hold.machine == machineId() ? "this machine, " : "the machine ") + "'" + hold.host +
               "')";
    return who + " is writing it now ('" + file +
           "' beside it says so); try again when that write has ended";
}

// True when `name` in `folder` is still the file open as `descriptor`.
bool stillNamed(int folder, const std::string& name, int descriptor) {
    struct stat named {
    }, held{};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(descriptor, &held) == 0 && named.st_ino == held.st_ino &&
           named.st_dev == held.st_dev;
}

// A temporary's name as this program makes them for the file `name`: no
// hold may lead a clean-up to any other name, or out of the folder.
bool isTemporaryOf(const std::string& temporary, const std::string& name) {
    const std::string start = temporaryStem(name) + ".writing-";
    return temporary.size() == start.size() + 6 && temporary.starts_with(start) &&
           temporary.find('/') == std::string::npos;
}

// Removes the temporary an abandoned hold of the user's names, only where it
// is the very file or folder the hold recorded, and the user's.
int removeNamedTemporary(int folder, const std::string& name, const Hold& hold) {
    if (hold.owner != ::geteuid() || !isTemporaryOf(hold.temporary, name))
        return 0;
    const int held =
        ::openat(folder, hold.temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (held < 0)
        return 0;
    struct stat status {};
    const bool ours = ::fstat(held, &status) == 0 && status.st_uid == ::geteuid() &&
                      status.st_dev == hold.temporaryDevice &&
                      status.st_ino == hold.temporaryInode &&
                      (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode));
    if (ours)
        removeHeldTemporary(folder, hold.temporary, held);
    ::close(held);
    return ours ? 1 : 0;
}

// Removes the hold `file` read as `hold`, where the name still names it: one
// taken over by another write meanwhile stays.
void removeHold(int folder, const std::string& file, const Hold& hold) {
    struct stat now {};
    if (::fstatat(folder, file.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_ino == hold.status.st_ino && now.st_dev == hold.status.st_dev)
        ::unlinkat(folder, file.c_str(), 0);
}

} // namespace

std::string accountName(uid_t user) {
    char buffer[4096];
    passwd entry{}, *found = nullptr;
    if (::getpwuid_r(user, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->pw_name;
    return "user " + std::to_string(user);
}

std::string holdName(const std::string& name) {
    return temporaryStem(name) + ".hold";
}

std::string holdInUse(int folder, const std::string& name) {
    Hold hold;
    const std::string file = holdName(name);
    if (!readHold(folder, file, hold) || abandoned(hold))
        return {};
    return inUseWords(hold, file);
}

int clearAbandoned(int folder, const std::string& name, std::string* inUse) {
    Hold hold;
    const std::string file = holdName(name);
    if (!readHold(folder, file, hold))
        return 0;
    if (!abandoned(hold)) {
        if (inUse)
            *inUse = inUseWords(hold, file);
        return 0;
    }
    // A link or folder in the hold's place is nobody's hold: it stays, and
    // keeps the file from being written until someone looks at it.
    if (!S_ISREG(hold.status.st_mode)) {
        if (inUse)
            *inUse = "'" + file + "' beside it is not a hold this program made; remove it";
        return 0;
    }
    const int removed = removeNamedTemporary(folder, name, hold);
    removeHold(folder, file, hold);
    return removed;
}

void removeHeldTemporary(int folder, const std::string& temporary, int held) {
    struct stat status {};
    if (::fstat(held, &status) != 0)
        return;
    if (S_ISDIR(status.st_mode)) {
        const int listingDescriptor = ::openat(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (DIR* listing = listingDescriptor >= 0 ? ::fdopendir(listingDescriptor) : nullptr) {
            std::vector<std::string> inside;
            while (const dirent* entry = ::readdir(listing))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    inside.emplace_back(entry->d_name);
            ::closedir(listing);
            for (const std::string& file : inside) {
                struct stat each {};
                if (::fstatat(held, file.c_str(), &each, AT_SYMLINK_NOFOLLOW) == 0 &&
                    !S_ISDIR(each.st_mode) && each.st_uid == ::geteuid())
                    ::unlinkat(held, file.c_str(), 0);
            }
        } else if (listingDescriptor >= 0) {
            ::close(listingDescriptor);
        }
    }
    if (stillNamed(folder, temporary, held))
        ::unlinkat(folder, temporary.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0);
}

WriteHold::~WriteHold() {
    release();
}

int WriteHold::take(int folder, const std::string& name, std::string* inUse) {
    release();
    const std::string file = holdName(name);
    // A few rounds: an abandoned hold cleared here may be taken by another
    // write in the moment between, which then holds the file.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int made = ::openat(folder, file.c_str(),
                                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (made >= 0) {
            folder_ = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
            // Without its own handle on the folder the hold could not be
            // given up: it would stay, naming a live process, until that
            // process ended.
            if (folder_ < 0) {
                const int error = errno;
                ::unlinkat(folder, file.c_str(), 0);
                ::close(made);
                return error;
            }
            descriptor_ = made;
            name_ = file;
            temporary_.clear();
            // Readable by whoever can see the folder, whatever the umask: its
            // words say who holds the file. A disk that keeps no modes refuses.
            (void)::fchmod(made, 0644);
            writeContent();
            return 0;
        }
        if (errno != EEXIST)
            return errno;
        std::string words;
        clearAbandoned(folder, name, &words);
        if (!words.empty()) {
            if (inUse)
                *inUse = words;
            return EBUSY;
        }
    }
    if (inUse) {
        *inUse = holdInUse(folder, name);
        // An abandoned hold this user may not remove (another account's, in
        // a folder that keeps each one's files) stays in the way.
        Hold hold;
        if (inUse->empty() && readHold(folder, file, hold))
            *inUse = "'" + file + "' beside it, left by a write of " + accountName(hold.owner) +
                     "'s that has ended, cannot be removed by " + accountName(::geteuid());
    }
    return EBUSY;
}

void WriteHold::writeContent() {
    std::string content = std::string(holdMark) + "\naccount " + accountName(::geteuid()) +
                          "\nhost " + hostName() + "\nmachine " + machineId() + "\nboot " +
                          bootId() + "\npidns " + processNamespace() + "\nprocess " +
                          std::to_string(::getpid()) + " " + std::to_string(ownStart()) + "\n";
    struct stat status {};
    if (!temporary_.empty() &&
        ::fstatat(folder_, temporary_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        content += "temporary " + temporary_ + " " +
                   std::to_string((unsigned long long)status.st_dev) + " " +
                   std::to_string((unsigned long long)status.st_ino) + "\n";
    // Whatever the disk answers, the write goes on: the hold is already made
    // under its name, and a hold that cannot be read counts while it is fresh.
    if (::pwrite(descriptor_, content.data(), content.size(), 0) == ssize_t(content.size()))
        (void)::ftruncate(descriptor_, off_t(content.size()));
    lastTouch_ = monotonicSeconds();
}

void WriteHold::record(const std::string& temporary) {
    if (descriptor_ < 0)
        return;
    temporary_ = temporary;
    writeContent();
}

void WriteHold::refresh() {
    if (descriptor_ < 0)
        return;
    const long long now = monotonicSeconds();
    if (now - lastTouch_ < holdRefreshEvery.count())
        return;
    lastTouch_ = now;
    (void)::futimens(descriptor_, nullptr);
}

void WriteHold::release() {
    if (descriptor_ >= 0) {
        if (stillNamed(folder_, name_, descriptor_))
            ::unlinkat(folder_, name_.c_str(), 0);
        ::close(descriptor_);
    }
    if (folder_ >= 0)
        ::close(folder_);
    descriptor_ = folder_ = -1;
    name_.clear();
    temporary_.clear();
}

} // namespace tzwin32
