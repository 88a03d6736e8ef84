#include "open_writes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/random.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>
#include <vector>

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
            descriptor_ = -1;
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
        if (out_ <= 0) {
            ::unlink(file_.c_str());
            ::close(descriptor_);
            descriptor_ = -1;
            out_ = 0;
        }
    }

  private:
    bool open() {
        const std::string folder = UserCacheFolder("writes");
        if (folder.empty())
            return false;
        const ProcessMark self = thisProcess();
        unsigned char token[4] = {};
        if (::getrandom(token, sizeof token, 0) != ssize_t(sizeof token))
            return false;
        char name[96];
        std::snprintf(name, sizeof name, "%lld.%llu.%02x%02x%02x%02x", self.process, self.start,
                      token[0], token[1], token[2], token[3]);
        file_ = folder + "/" + name;
        const std::string head = std::string(listMark) + "\nmachine " + self.machine + "\nhost " +
                                 self.host + "\nboot " + self.boot + "\npidns " + self.space +
                                 "\nprocess " + std::to_string(self.process) + " " +
                                 std::to_string(self.start) + "\n";
        // Written whole before it has its name, where the disk makes files
        // without one: a kill meanwhile leaves no list without its head.
        descriptor_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (descriptor_ >= 0) {
            const std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
            if (::write(descriptor_, head.data(), head.size()) == ssize_t(head.size()) &&
                ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file_.c_str(), AT_SYMLINK_FOLLOW) ==
                    0) {
                // Appended to from here on.
                (void)::fcntl(descriptor_, F_SETFL, O_APPEND);
                return true;
            }
            ::close(descriptor_);
        }
        descriptor_ = ::open(file_.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor_ < 0)
            return false;
        if (::write(descriptor_, head.data(), head.size()) != ssize_t(head.size())) {
            ::unlink(file_.c_str());
            ::close(descriptor_);
            descriptor_ = -1;
            return false;
        }
        return true;
    }

    pid_t pid_ = 0;
    int descriptor_ = -1;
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

// One list as read: its writer, and what it names that is still out, with
// the token of each.
struct Left {
    bool whole = false;
    ProcessMark writer;
    std::map<std::pair<std::string, std::string>, std::pair<int, std::string>> out;
};

Left readList(const std::string& path) {
    Left left;
    std::ifstream in(path);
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

// Removes what the list at `path` names; the list goes where all went.
int clearList(const std::string& path, const Left& left, const Remover& remove) {
    int removed = 0;
    bool failed = false;
    // The last first: a write made in a hidden folder (a translator's own)
    // goes before that folder, whose path begins its folder's.
    for (auto each = left.out.rbegin(); each != left.out.rend(); ++each) {
        const auto& [entry, count] = *each;
        if (count.first <= 0)
            continue;
        const int outcome = remove(entry.first, entry.second, count.second);
        removed += outcome > 0 ? 1 : 0;
        failed = failed || outcome < 0;
    }
    if (!failed)
        ::unlink(path.c_str());
    return removed;
}

std::vector<std::string> listFiles(std::string& folder) {
    folder = UserCacheFolder("writes");
    std::vector<std::string> files;
    DIR* listing = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!listing)
        return files;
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
    std::string folder;
    // Every ended copy's list first: the names of all of them are removed
    // together, the last first, so a write one copy of the code made in
    // another's hidden folder (a translator's own) goes before that folder.
    std::vector<std::pair<std::string, Left>> ended;
    for (const std::string& file : listFiles(folder)) {
        const std::string path = folder + "/" + file;
        Left left = readList(path);
        if (!left.whole) {
            // A list without its head was made where the disk makes no file
            // without a name, and its copy killed at once: it names nothing.
            struct stat status {};
            if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                status.st_size < off_t(std::string(listMark).size() + 200) &&
                ::time(nullptr) - status.st_mtime > 3600)
                ::unlink(path.c_str());
            continue;
        }
        // A live copy's list, or another machine's (a home several share),
        // is its own business.
        if (processLiveness(left.writer) == Liveness::Ended)
            ended.emplace_back(path, std::move(left));
    }
    std::map<std::pair<std::string, std::string>, std::pair<std::string, size_t>> names;
    for (size_t list = 0; list < ended.size(); ++list)
        for (const auto& [entry, count] : ended[list].second.out)
            if (count.first > 0)
                names[entry] = {count.second, list};
    int removed = 0;
    std::vector<bool> failed(ended.size(), false);
    for (auto each = names.rbegin(); each != names.rend(); ++each) {
        const int outcome = remove(each->first.first, each->first.second, each->second.first);
        removed += outcome > 0 ? 1 : 0;
        if (outcome < 0)
            failed[each->second.second] = true;
    }
    for (size_t list = 0; list < ended.size(); ++list)
        if (!failed[list])
            ::unlink(ended[list].first.c_str());
    return removed;
}

bool clearLeftOf(const std::string& token, const Remover& remove) {
    if (token.empty())
        return false;
    std::string folder;
    for (const std::string& file : listFiles(folder)) {
        const std::string path = folder + "/" + file;
        const Left left = readList(path);
        if (left.whole && namesToken(left, token) &&
            processLiveness(left.writer) != Liveness::Running) {
            clearList(path, left, remove);
            return true;
        }
    }
    return false;
}

bool recorded(const std::string& token) {
    if (token.empty())
        return false;
    std::string folder;
    for (const std::string& file : listFiles(folder))
        if (namesToken(readList(folder + "/" + file), token))
            return true;
    return false;
}

} // namespace tzwin32::open_writes
