#include "tzwin32/liveness.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>
#include <algorithm>
#include <utility>
#include <vector>

#include "tzwin32/entries.h"
#include "tzwin32/user_only.h"

namespace tzwin32 {

namespace {

// The largest process id Linux gives on any machine (PID_MAX_LIMIT).
constexpr long long largestProcess = 4194304;

std::string firstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string hostName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        return "";
    return host;
}

// What /proc says of process `pid`: whether it could be read, its start
// time (the 22nd field of its stat file) and its effective account.
struct Seen {
    bool readable = false;
    unsigned long long start = 0;
    uid_t account = uid_t(-1);
};

Seen seeProcess(long long pid) {
    Seen seen;
    const std::string folder = "/proc/" + std::to_string(pid);
    std::ifstream stat(folder + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command's name, in parentheses, may hold spaces and parentheses.
    const size_t close = all.rfind(')');
    if (close == std::string::npos)
        return seen;
    std::istringstream fields(all.substr(close + 1));
    std::string field;
    for (int index = 3; index <= 22 && fields >> field; ++index)
        if (index == 22)
            seen.start = std::strtoull(field.c_str(), nullptr, 10);
    std::ifstream status(folder + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Uid:", 0) == 0) {
            std::istringstream ids(line.substr(4));
            unsigned long real = 0, effective = 0;
            if (ids >> real >> effective)
                seen.account = uid_t(effective);
        }
    seen.readable = seen.start != 0 && seen.account != uid_t(-1);
    return seen;
}

ProcessMark makeOwnMark() {
    ProcessMark mark;
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
        if (mark.machine = firstLine(file); !mark.machine.empty())
            break;
    mark.host = hostName();
    if (mark.machine.empty())
        mark.machine = mark.host;
    mark.boot = firstLine("/proc/sys/kernel/random/boot_id");
    char link[64] = {};
    if (const ssize_t size = ::readlink("/proc/self/ns/pid", link, sizeof link - 1); size > 0)
        mark.space.assign(link, size_t(size));
    mark.process = ::getpid();
    mark.start = seeProcess(mark.process).start;
    mark.account = ::geteuid();
    return mark;
}

long long bootNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

double seconds(const timespec& t) {
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

const timespec& earlier(const timespec& a, const timespec& b) {
    return (a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec)) ? a : b;
}

std::string signature(const Sighting& s) {
    char text[256];
    std::snprintf(text, sizeof text, "%llu %llu %lld %lld.%09ld %lld.%09ld %016llx",
                  (unsigned long long)s.device, (unsigned long long)s.inode, (long long)s.size,
                  (long long)s.modified.tv_sec, s.modified.tv_nsec, (long long)s.changed.tv_sec,
                  s.changed.tv_nsec, (unsigned long long)s.contentHash);
    return text;
}

// The clocks this process reads a boot's time by: the boot, and the time
// namespace (one may set its boot clock apart), then the machine, which
// keeps its sightings apart from other machines' in a home they share.
std::string clocksOf() {
    char link[64] = {};
    const ssize_t size = ::readlink("/proc/self/ns/time", link, sizeof link - 1);
    const ProcessMark self = thisProcess();
    return self.boot + " " + (size > 0 ? std::string(link, size_t(size)) : "-") + " " +
           self.machine;
}

// A sighting as the cache keeps it: read only from a regular file (a pipe
// or anything else put at its name is never opened so that it can block).
struct Kept {
    bool whole = false;
    std::string clocks, signature;
    long long at = 0;
    struct stat status {};
};

Kept readKept(int folder, const char* name) {
    Kept kept;
    const int file = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return kept;
    char bytes[1024];
    ssize_t size = -1;
    if (::fstat(file, &kept.status) == 0 && S_ISREG(kept.status.st_mode))
        size = ::pread(file, bytes, sizeof bytes, 0);
    ::close(file);
    if (size <= 0)
        return kept;
    std::istringstream in(std::string(bytes, size_t(size)));
    kept.whole = std::getline(in, kept.clocks) && std::getline(in, kept.signature) &&
                 bool(in >> kept.at);
    return kept;
}

// When this machine first saw an entry as it is now, in the clock of its
// boot and time namespace (which every process there shares and nobody
// sets): kept in this process, and in the user's cache folder, one small
// file per entry, so that a run after a run goes on watching. A cache that
// cannot be read or written (a full disk) leaves this process's own; the
// earlier of the two counts.
long long firstSeen(const Sighting& seen) {
    static auto* inProcess = new std::map<std::string, std::pair<std::string, long long>>;
    const std::string now = signature(seen);
    const long long at = bootNanoseconds();
    const std::string clocks = clocksOf();
    char name[64];
    std::snprintf(name, sizeof name, "%016llx",
                  (unsigned long long)contentHash(thisProcess().machine + ":" +
                                                  std::to_string(seen.device) + ":" +
                                                  std::to_string(seen.inode)));
    // Kept by the clocks too: a child in a time namespace of its own
    // inherits this memory.
    auto& known = (*inProcess)[clocks + " " + name];
    if (known.first != now)
        known = {now, at};
    if (thisProcess().boot.empty())
        return known.second;
    const int folder = OpenUserCacheFolder("sightings");
    if (folder < 0)
        return known.second;
    const Kept kept = readKept(folder, name);
    if (kept.whole && kept.clocks == clocks && kept.signature == now) {
        known.second = std::min(known.second, kept.at);
        if (kept.at <= known.second) {
            ::close(folder);
            return known.second;
        }
    }
    // Written whole under a name of its own and renamed: a reader never
    // sees half.
    const std::string written = std::string(name) + ".new-" + std::to_string(::getpid()) + "-" +
                                std::to_string(bootNanoseconds());
    const std::string text = clocks + "\n" + now + "\n" + std::to_string(known.second) + "\n";
    const int out = makeFileAt(folder, written, O_WRONLY, 0600);
    if (out >= 0) {
        const bool whole = ::write(out, text.data(), text.size()) == ssize_t(text.size());
        if (!whole || renameAt(folder, written, folder, name, true) != 0)
            removeMadeFileAt(folder, written, out);
        ::close(out);
    }
    ::close(folder);
    return known.second;
}

} // namespace

ProcessMark thisProcess() {
    static pid_t known = 0;
    static ProcessMark mark;
    if (known != ::getpid()) {
        mark = makeOwnMark();
        known = ::getpid();
    }
    return mark;
}

Liveness processLiveness(const ProcessMark& mark) {
    const ProcessMark self = thisProcess();
    // Two machines cloned from one image share the machine id; their host
    // names tell them apart.
    if (mark.machine.empty() || mark.machine != self.machine ||
        (!mark.host.empty() && mark.host != self.host) || mark.boot.empty() || self.boot.empty())
        return Liveness::NotHere;
    if (mark.boot != self.boot)
        return Liveness::Ended;
    if (mark.space != self.space || self.start == 0)
        return Liveness::NotHere;
    if (mark.process <= 0 || mark.process > largestProcess)
        return Liveness::Ended;
    const Seen seen = seeProcess(mark.process);
    if (seen.readable)
        return seen.start == mark.start &&
                       (mark.account == uid_t(-1) || seen.account == mark.account)
                   ? Liveness::Running
                   : Liveness::Ended;
    if (::kill(pid_t(mark.process), 0) != 0 && errno == ESRCH)
        return Liveness::Ended;
    // There, but hidden from this user: /proc hides only other accounts'
    // processes, so it is none of the user's own.
    if (mark.account == ::geteuid())
        return Liveness::Ended;
    return Liveness::Running;
}

unsigned long long processStart(long long pid) {
    return pid > 0 ? seeProcess(pid).start : 0;
}

long long parseProcessNumber(std::string_view text) {
    if (text.empty() || text.size() > 7)
        return 0;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value <= largestProcess ? value : 0;
}

bool Sighting::operator==(const Sighting& other) const {
    return signature(*this) == signature(other);
}

Sighting sightingOf(const struct stat& status, std::uint64_t hash) {
    Sighting seen;
    seen.device = status.st_dev;
    seen.inode = status.st_ino;
    seen.size = status.st_size;
    seen.modified = status.st_mtim;
    seen.changed = status.st_ctim;
    seen.contentHash = hash;
    return seen;
}

std::uint64_t contentHash(std::string_view bytes) {
    // FNV-1a, 64 bits.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

double shareAge(const Sighting& seen, const struct stat& shareNow) {
    return seconds(shareNow.st_mtim) - seconds(earlier(seen.modified, seen.changed));
}

double unchangedSeconds(const Sighting& seen, const struct stat* shareNow) {
    const double watched = double(bootNanoseconds() - firstSeen(seen)) / 1e9;
    return shareNow ? std::max(watched, shareAge(seen, *shareNow)) : watched;
}

bool unchangedFor(const Sighting& seen, const struct stat* shareNow, std::chrono::seconds span) {
    if (shareNow && shareAge(seen, *shareNow) > double(span.count()))
        return true;
    const long long watched = bootNanoseconds() - firstSeen(seen);
    return watched >= span.count() * 1000000000LL;
}

void forgetOldSightings() {
    const int folder = OpenUserCacheFolder("sightings");
    if (folder < 0)
        return;
    const int listed = ::dup(folder);
    DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        ::close(folder);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing))
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    ::closedir(listing);
    const std::string clocks = clocksOf();
    const std::string machine = " " + thisProcess().machine;
    const long long now = bootNanoseconds();
    constexpr long long day = 86400LL * 1000000000LL;
    for (const std::string& name : names) {
        const Kept kept = readKept(folder, name.c_str());
        // Only the user's own regular files: whatever else is there stays.
        if (!S_ISREG(kept.status.st_mode) || kept.status.st_uid != ::geteuid())
            continue;
        // Another machine's (a home several share) are that machine's to
        // forget; this machine's go with their boot or after a day; a week
        // unchanged ends any.
        const bool week = ::time(nullptr) - kept.status.st_mtime > 7 * 86400;
        const bool ours = kept.whole && kept.clocks.ends_with(machine);
        if (week || (kept.whole && !ours && kept.clocks.find(' ') == std::string::npos) ||
            (ours && (kept.clocks != clocks || now - kept.at > day)) ||
            (!kept.whole && kept.status.st_size == 0)) {
            // Only while the name still leads to the file judged.
            const int judged =
                ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            struct stat now {};
            if (judged >= 0 && ::fstat(judged, &now) == 0 && now.st_ino == kept.status.st_ino &&
                now.st_dev == kept.status.st_dev)
                removeMadeFileAt(folder, name, judged);
            if (judged >= 0)
                ::close(judged);
        }
    }
    ::close(folder);
}

} // namespace tzwin32
