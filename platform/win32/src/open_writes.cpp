#include "open_writes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <algorithm>
#include <sstream>
#include <map>
#include <sys/random.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>
#include <vector>

#include "tzwin32/entries.h"
#include "tzwin32/user_only.h"

namespace tzwin32::open_writes {

namespace {

constexpr const char* listMark = "tazmero names being made 1";

// Names may hold any byte but '/' and NUL: a line and a tab are written as
// %0A and %09, and % itself as %25.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '%' || c == '\n' || c == '\t') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", unsigned(static_cast<unsigned char>(c)));
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

std::string unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const std::string code = text[i] == '%' ? text.substr(i + 1, 2) : std::string();
        char* end = nullptr;
        const long value = code.size() == 2 ? std::strtol(code.c_str(), &end, 16) : -1;
        if (value >= 0 && end && *end == '\0') {
            out += char(value);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string folderPath(int folder) {
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    const ssize_t size = ::readlink(link.c_str(), path, sizeof path);
    if (size <= 0 || size >= ssize_t(sizeof path) || path[0] != '/')
        return "";
    return std::string(path, size_t(size));
}

// This copy's list: one file per copy (a process may hold several copies
// of this code, one per library), there only while a name is out.
class List {
  public:
    void add(char sign, int folder, const std::string& name, const std::string& token) {
        if (pid_ != ::getpid()) {
            // A forked child's names are its own.
            pid_ = ::getpid();
            descriptor_ = folder_ = -1;
            out_ = 0;
            file_.clear();
        }
        const std::string place = folderPath(folder);
        if (place.empty())
            return;
        if (descriptor_ < 0 && sign == '+' && !open())
            return;
        if (descriptor_ < 0)
            return;
        const std::string line = std::string(1, sign) + " " + escaped(place) + "\t" +
                                 escaped(name) + (token.empty() ? "" : "\t" + token) + "\n";
        if (::write(descriptor_, line.data(), line.size()) != ssize_t(line.size()))
            return;
        out_ += sign == '+' ? 1 : -1;
        if (out_ <= 0)
            drop();
    }

  private:
    // Removes the list, through the handle of the folder it was made in and
    // only where its name still leads to it.
    void drop() {
        removeMadeFileAt(folder_, file_, descriptor_);
        ::close(descriptor_);
        ::close(folder_);
        descriptor_ = folder_ = -1;
        out_ = 0;
    }

    bool open() {
        folder_ = OpenUserCacheFolder("writes");
        if (folder_ < 0)
            return false;
        const ProcessMark self = thisProcess();
        unsigned char token[4] = {};
        if (::getrandom(token, sizeof token, 0) != ssize_t(sizeof token)) {
            ::close(folder_);
            folder_ = -1;
            return false;
        }
        char name[96];
        std::snprintf(name, sizeof name, "%lld.%llu.%02x%02x%02x%02x", self.process, self.start,
                      token[0], token[1], token[2], token[3]);
        file_ = name;
        const std::string head = std::string(listMark) + "\nmachine " + self.machine + "\nhost " +
                                 self.host + "\nboot " + self.boot + "\npidns " + self.space +
                                 "\nprocess " + std::to_string(self.process) + " " +
                                 std::to_string(self.start) + "\n";
        // Written whole before it has its name, where the disk makes files
        // without one: a kill meanwhile leaves no list without its head.
        descriptor_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (descriptor_ >= 0) {
            const std::string unnamed = "/proc/self/fd/" + std::to_string(descriptor_);
            if (::write(descriptor_, head.data(), head.size()) == ssize_t(head.size()) &&
                ::linkat(AT_FDCWD, unnamed.c_str(), folder_, file_.c_str(), AT_SYMLINK_FOLLOW) ==
                    0) {
                // Appended to from here on.
                (void)::fcntl(descriptor_, F_SETFL, O_APPEND);
                return true;
            }
            ::close(descriptor_);
        }
        descriptor_ = makeFileAt(folder_, file_, O_WRONLY | O_APPEND, 0600);
        if (descriptor_ >= 0 &&
            ::write(descriptor_, head.data(), head.size()) == ssize_t(head.size()))
            return true;
        if (descriptor_ >= 0) {
            drop();
        } else {
            ::close(folder_);
        }
        descriptor_ = folder_ = -1;
        return false;
    }

    pid_t pid_ = 0;
    int descriptor_ = -1;
    // The user's cache folder of lists, held while the list is there.
    int folder_ = -1;
    int out_ = 0;
    std::string file_;
};

List& list() {
    // Never destroyed: a name still out at the process's end stays listed.
    static List* own = new List;
    return *own;
}

} // namespace

void making(int folder, const std::string& name, const std::string& token) {
    list().add('+', folder, name, token);
}

void gone(int folder, const std::string& name) {
    list().add('-', folder, name, {});
}

namespace {

// One list as read: its name in the folder of lists, the file it was
// read from, its writer, and what it names that is still out, with the
// token of each.
struct Left {
    std::string file;
    struct stat status {};
    bool whole = false;
    ProcessMark writer;
    std::map<std::pair<std::string, std::string>, std::pair<int, std::string>> out;
};

// The largest list read: a copy lists a few names per write it has going.
constexpr off_t longestList = 4 << 20;

// Reads the list `file` of the folder open as `folder`: only a regular file
// of the user's own (a pipe, or anything else put there, is never opened so
// that it can block, nor read).
Left readList(int folder, const std::string& file) {
    Left left;
    left.file = file;
    const int descriptor =
        ::openat(folder, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return left;
    std::string bytes;
    if (::fstat(descriptor, &left.status) == 0 && S_ISREG(left.status.st_mode) &&
        left.status.st_uid == ::geteuid() && left.status.st_size <= longestList) {
        bytes.resize(size_t(left.status.st_size));
        const ssize_t size = ::pread(descriptor, bytes.data(), bytes.size(), 0);
        bytes.resize(size_t(std::max<ssize_t>(size, 0)));
    }
    ::close(descriptor);
    std::istringstream in(bytes);
    std::string line;
    if (!std::getline(in, line) || line != listMark)
        return left;
    left.writer.account = ::geteuid();
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "machine")
            left.writer.machine = value;
        else if (key == "host")
            left.writer.host = value;
        else if (key == "boot")
            left.writer.boot = value;
        else if (key == "pidns")
            left.writer.space = value;
        else if (key == "process") {
            const size_t gap = value.find(' ');
            left.writer.process = parseProcessNumber(value.substr(0, gap));
            if (gap != std::string::npos)
                left.writer.start = std::strtoull(value.c_str() + gap + 1, nullptr, 10);
            left.whole = left.writer.process > 0;
        } else if ((key == "+" || key == "-") && value.find('\t') != std::string::npos) {
            const size_t tab = value.find('\t');
            const size_t second = value.find('\t', tab + 1);
            auto& entry = left.out[{unescaped(value.substr(0, tab)),
                                    unescaped(value.substr(tab + 1, second == std::string::npos
                                                                        ? std::string::npos
                                                                        : second - tab - 1))}];
            entry.first += key == "+" ? 1 : -1;
            if (key == "+" && second != std::string::npos)
                entry.second = value.substr(second + 1);
        }
    }
    return left;
}

// Removes the list as it was read, where its name still leads to it.
void dropList(int folder, const Left& left) {
    const int read =
        ::openat(folder, left.file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat now {};
    if (read >= 0 && ::fstat(read, &now) == 0 && now.st_ino == left.status.st_ino &&
        now.st_dev == left.status.st_dev)
        removeMadeFileAt(folder, left.file, read);
    if (read >= 0)
        ::close(read);
}

// The order names are removed in: every temporary before the holds (a
// temporary is known as the write's by the hold that still stands beside
// it), and among them the last first, so that a write made in a hidden
// folder (a translator's own) goes before that folder, whose path begins
// its folder's.
using Named = std::pair<std::string, std::string>;
std::vector<Named> removalOrder(const std::vector<Named>& names) {
    std::vector<Named> order(names.rbegin(), names.rend());
    std::stable_partition(order.begin(), order.end(),
                          [](const Named& each) { return !each.second.starts_with('/'); });
    return order;
}

// Removes what `left` names; the list goes where all went.
int clearList(int folder, const Left& left, const Remover& remove) {
    std::vector<Named> names;
    for (const auto& [entry, count] : left.out)
        if (count.first > 0)
            names.push_back(entry);
    int removed = 0;
    bool failed = false;
    for (const Named& entry : removalOrder(names)) {
        const int outcome = remove(entry.first, entry.second, left.out.at(entry).second);
        removed += outcome > 0 ? 1 : 0;
        failed = failed || outcome < 0;
    }
    if (!failed)
        dropList(folder, left);
    return removed;
}

std::vector<std::string> listFiles(int folder) {
    std::vector<std::string> files;
    const int listed = ::dup(folder);
    DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return files;
    }
    while (const dirent* entry = ::readdir(listing))
        if (entry->d_name[0] != '.')
            files.emplace_back(entry->d_name);
    ::closedir(listing);
    return files;
}

bool namesToken(const Left& left, const std::string& token) {
    for (const auto& [entry, count] : left.out)
        if (entry.second.starts_with('/') && count.first > 0 && count.second == token)
            return true;
    return false;
}

} // namespace

int clearLeft(const Remover& remove) {
    const int folder = OpenUserCacheFolder("writes");
    if (folder < 0)
        return 0;
    // Every ended copy's list first: the names of all of them are removed
    // together, so a write one copy of the code made in another's hidden
    // folder (a translator's own) goes before that folder.
    std::vector<Left> ended;
    for (const std::string& file : listFiles(folder)) {
        Left left = readList(folder, file);
        if (!left.whole) {
            // A list without its head was made where the disk makes no file
            // without a name, and its copy killed at once: it names nothing.
            if (S_ISREG(left.status.st_mode) && left.status.st_uid == ::geteuid() &&
                left.status.st_size < off_t(std::string(listMark).size() + 200) &&
                ::time(nullptr) - left.status.st_mtime > 3600)
                dropList(folder, left);
            continue;
        }
        // A live copy's list, or another machine's (a home several share),
        // is its own business.
        if (processLiveness(left.writer) == Liveness::Ended)
            ended.push_back(std::move(left));
    }
    std::map<Named, std::pair<std::string, size_t>> names;
    for (size_t list = 0; list < ended.size(); ++list)
        for (const auto& [entry, count] : ended[list].out)
            if (count.first > 0)
                names[entry] = {count.second, list};
    std::vector<Named> all;
    for (const auto& [entry, from] : names)
        all.push_back(entry);
    int removed = 0;
    std::vector<bool> failed(ended.size(), false);
    for (const Named& entry : removalOrder(all)) {
        const auto& [token, list] = names.at(entry);
        const int outcome = remove(entry.first, entry.second, token);
        removed += outcome > 0 ? 1 : 0;
        if (outcome < 0)
            failed[list] = true;
    }
    for (size_t list = 0; list < ended.size(); ++list)
        if (!failed[list])
            dropList(folder, ended[list]);
    ::close(folder);
    return removed;
}

bool clearLeftOf(const std::string& token, const Remover& remove) {
    if (token.empty())
        return false;
    const int folder = OpenUserCacheFolder("writes");
    if (folder < 0)
        return false;
    bool found = false;
    for (const std::string& file : listFiles(folder)) {
        const Left left = readList(folder, file);
        if (left.whole && namesToken(left, token) &&
            processLiveness(left.writer) != Liveness::Running) {
            clearList(folder, left, remove);
            found = true;
            break;
        }
    }
    ::close(folder);
    return found;
}

bool recorded(const std::string& token) {
    if (token.empty())
        return false;
    const int folder = OpenUserCacheFolder("writes");
    if (folder < 0)
        return false;
    bool found = false;
    for (const std::string& file : listFiles(folder))
        if (namesToken(readList(folder, file), token)) {
            found = true;
            break;
        }
    ::close(folder);
    return found;
}

} // namespace tzwin32::open_writes
