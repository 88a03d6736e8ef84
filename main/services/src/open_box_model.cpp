#include "services/open_box_model.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include <iconv.h>
#include <langinfo.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/data_folders.h"
#include "services/file_looks.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

bool validUtf8(const std::string& bytes) {
    return QString::fromUtf8(bytes).toUtf8().toStdString() == bytes;
}

bool isUtf8Codeset(const std::string& codeset) {
    std::string lowered;
    for (char c : codeset)
        if (c != '-' && c != '_')
            lowered += char(std::tolower(static_cast<unsigned char>(c)));
    return lowered == "utf8";
}

// The bytes from one character set to another; false when a set is unknown
// or the text does not convert whole.
bool convert(const std::string& bytes, const char* from, const char* to, std::string& out) {
    iconv_t converter = iconv_open(to, from);
    if (converter == iconv_t(-1))
        return false;
    std::string in = bytes;
    out.assign(bytes.size() * 4 + 4, '\0');
    char* source = in.data();
    char* target = out.data();
    std::size_t left = in.size(), room = out.size();
    const bool whole =
        iconv(converter, &source, &left, &target, &room) != std::size_t(-1) && left == 0;
    iconv_close(converter);
    out.resize(out.size() - room);
    return whole;
}

// Sorts the way a file box does: folders first, then by the shown name
// without regard to case; names shown alike keep their byte order. Each
// name is folded once, not at every comparison.
void sortListed(std::vector<OpenBoxEntry>& entries) {
    std::vector<std::pair<QString, std::size_t>> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        keys.emplace_back(QString::fromUtf8(entries[i].shown).toCaseFolded(), i);
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        const OpenBoxEntry& x = entries[a.second];
        const OpenBoxEntry& y = entries[b.second];
        if (x.folder != y.folder)
            return x.folder;
        const int order = a.first.compare(b.first);
        return order != 0 ? order < 0 : x.name < y.name;
    });
    std::vector<OpenBoxEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(entries[key.second]));
    entries = std::move(sorted);
}

bool hasWildcard(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

std::string joined(const std::string& folder, const std::string& name) {
    return (fs::path(folder) / name).lexically_normal().string();
}

std::string parentOf(const std::string& path) {
    std::string parent = fs::path(path).parent_path().string();
    return parent.empty() ? "/" : parent;
}

std::string notFound(const std::string& typed) {
    return typed + "\nFile not found.\nCheck the file name and try again.";
}

// The patterns of one filter entry ("*.quf;*.quv"); none where every file
// passes: "*.*" and "*" take every file, as in the boxes the entries were
// written for.
std::vector<NamePattern> patternsOf(const std::string& text) {
    std::vector<NamePattern> patterns;
    bool everyFile = false;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t semicolon = std::min(text.find(';', from), text.size());
        std::string pattern = text.substr(from, semicolon - from);
        pattern.erase(0, pattern.find_first_not_of(' '));
        pattern.erase(pattern.find_last_not_of(' ') + 1);
        if (pattern == "*.*" || pattern == "*")
            everyFile = true;
        else if (!pattern.empty())
            patterns.emplace_back(pattern);
        from = semicolon + 1;
    }
    return everyFile ? std::vector<NamePattern>{} : patterns;
}

// The names of a typed text: one, or each between quotes.
std::vector<std::string> typedNames(const std::string& text) {
    std::string trimmed = text;
    trimmed.erase(0, trimmed.find_first_not_of(" \t"));
    trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
    if (trimmed.empty() || trimmed.front() != '"')
        return trimmed.empty() ? std::vector<std::string>{} : std::vector<std::string>{trimmed};
    std::vector<std::string> names;
    std::size_t at = 0;
    while ((at = trimmed.find('"', at)) != std::string::npos) {
        const std::size_t end = trimmed.find('"', at + 1);
        const std::string name =
            trimmed.substr(at + 1, (end == std::string::npos ? trimmed.size() : end) - at - 1);
        if (!name.empty())
            names.push_back(name);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return names;
}

struct Resolved {
    std::string path;
    std::string error; // "" when every folder on the way was found
};

// A typed path to bytes, part by part: a part is the name it spells when
// that exists, else the one name in its folder shown as it is typed (so
// "Mess\xef\xbf\xbdng.quf", as the list shows it, reaches "Mess\xfcng.quf").
// The last part may name nothing yet: it is then the bytes a new name is
// stored as.
Resolved resolveTyped(const std::string& absolutePath, const std::string& typed,
                      const char* codeset) {
    const fs::path given = fs::path(absolutePath).lexically_normal();
    std::string path = "/";
    std::vector<std::string> parts;
    for (const fs::path& part : given.relative_path())
        if (!part.empty())
            parts.push_back(part.string());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string candidate = joined(path, parts[i]);
        struct stat st;
        if (::lstat(candidate.c_str(), &st) == 0) {
            path = candidate;
            continue;
        }
        std::vector<std::string> alike;
        std::error_code ec;
        for (auto entry = fs::directory_iterator(path, ec);
             !ec && entry != fs::directory_iterator(); entry.increment(ec)) {
            const std::string name = entry->path().filename().string();
            if (ShownName(name, codeset) == parts[i])
                alike.push_back(name);
        }
        if (alike.size() > 1)
            return {candidate, typed + "\nSeveral names are shown as " + parts[i] +
                                   ".\nPick the one you mean in the list."};
        if (alike.empty()) {
            if (i + 1 == parts.size())
                return {joined(path, StoredName(parts[i], codeset)), ""};
            // A save would otherwise say its new file was not found.
            return {candidate, typed + "\nThe folder " + ShownName(candidate, codeset) +
                                   " does not exist.\nCheck the folder name and try again."};
        }
        path = joined(path, alike.front());
    }
    return {path, ""};
}

} // namespace

std::string ShownName(const std::string& bytes, const char* codeset) {
    if (validUtf8(bytes))
        return bytes;
    const std::string set = codeset && *codeset ? codeset : nl_langinfo(CODESET);
    std::string converted;
    if (!isUtf8Codeset(set) && convert(bytes, set.c_str(), "UTF-8", converted))
        return converted;
    return QString::fromUtf8(bytes).toStdString();
}

std::string StoredName(const std::string& typed, const char* codeset) {
    const std::string set = codeset && *codeset ? codeset : nl_langinfo(CODESET);
    std::string converted;
    if (!isUtf8Codeset(set) && validUtf8(typed) && convert(typed, "UTF-8", set.c_str(), converted))
        return converted;
    return typed;
}

OpenBoxModel::OpenBoxModel(const FileDialogRequest& request, FileBoxMode mode, const char* codeset)
    : OpenBoxModel(request, mode, codeset, nullptr) {}

OpenBoxModel::OpenBoxModel(const FileDialogRequest& request, FileBoxMode mode, const char* codeset,
                           std::function<void()> grew)
    : mode_(mode), codeset_(codeset ? codeset : ""), overwritePrompt_(request.OverwritePrompt),
      multiSelect_(mode == FileBoxMode::Open && request.MultiSelect), grew_(std::move(grew)) {
    // A folder box lists folders only: the request's types do not apply.
    for (const std::string& entry :
         mode == FileBoxMode::Folder ? std::vector<std::string>{} : request.Filters) {
        const std::size_t bar = entry.find('|');
        Filter filter;
        filter.caption = entry.substr(0, bar);
        if (bar != std::string::npos) {
            const std::string patterns = entry.substr(bar + 1);
            filter.patterns = patternsOf(patterns);
            filter.firstPattern = patterns.substr(0, patterns.find(';'));
            filter.firstPattern.erase(0, filter.firstPattern.find_first_not_of(' '));
            filter.firstPattern.erase(filter.firstPattern.find_last_not_of(' ') + 1);
        }
        filters_.push_back(std::move(filter));
    }
    if (!filters_.empty())
        filterIndex_ =
            request.FilterIndex >= 1 && std::size_t(request.FilterIndex) <= filters_.size()
                ? request.FilterIndex
                : 1;
    char here[PATH_MAX];
    current_ = ::getcwd(here, sizeof here) ? here : "/";
    folder_ = current_;
    // With no folder asked for, the user's data folder: the folder the
    // program was started in (or the install folder a test run leaves
    // current) is no place the user chose.
    start_ = request.InitDir.empty() ? DefaultFolder() : absolute(request.InitDir);
    // Before its window shows, the box cannot be cancelled: a folder slow to
    // read is read once the window can answer.
    quickOnly_ = static_cast<bool>(grew_);
    openStart();
    quickOnly_ = false;
    // The folder that was slow stays the one shown, empty until it is read.
    if (slow_) {
        entries_.clear();
        firstListed_ = false;
    }
}

std::string OpenBoxModel::ListFirstFolder() {
    if (firstListed_)
        return "";
    firstListed_ = true;
    slow_ = false;
    return openStart();
}

std::string OpenBoxModel::openStart() {
    // A folder gone or closed since it was remembered: the nearest one above.
    std::string start = start_;
    for (;;) {
        const std::string error = OpenFolder(start);
        if (error.empty() || slow_)
            return "";
        if (start == "/")
            break;
        start = parentOf(start);
    }
    if (OpenFolder(current_).empty() || slow_)
        return "";
    folder_ = "/";
    return "";
}

std::string OpenBoxModel::DefaultFolder() {
    const std::string documents = GetDocumentsFolder();
    if (!documents.empty())
        return AppDataFolder(documents);
    const char* home = std::getenv("HOME");
    return home && *home == '/' ? home : "/";
}

std::string OpenBoxModel::absolute(const std::string& typed) const {
    std::string path = typed;
    if (path == "~" || path.rfind("~/", 0) == 0) {
        const char* home = std::getenv("HOME");
        path = std::string(home ? home : "/") + path.substr(1);
    }
    if (path.empty() || path.front() != '/')
        path = folder_ + "/" + path;
    std::string normal = fs::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

std::string OpenBoxModel::shown(const std::string& bytes) const {
    return ShownName(bytes, codeset_.c_str());
}

bool OpenBoxModel::passes(const std::string& name, bool typed) const {
    const std::vector<NamePattern>* patterns = &typedPatterns_;
    if (!typed) {
        if (filterIndex_ == 0)
            return true;
        patterns = &filters_[std::size_t(filterIndex_ - 1)].patterns;
    }
    return patterns->empty() || std::any_of(patterns->begin(), patterns->end(),
                                            [&](const NamePattern& p) { return p.matches(name); });
}

std::string OpenBoxModel::list(const std::string& folder, std::vector<OpenBoxEntry>& out) {
    return listWith(folder, !typedPattern_.empty(), out);
}

namespace {

// How long a read may hold the caller before the window's events run beside
// it: a local folder is read well within it, so a box shows it whole. The
// box's first folder may take longer before the box shows, so a box does not
// open empty on a loaded machine.
constexpr int kQuickReadMs = 250;
constexpr int kFirstReadMs = 1000;
// The reader's exit code where it cannot enter the folder: this plus errno.
constexpr int kEntryFailed = 100;
// Its exit code where stdbuf or find cannot be started.
constexpr int kReaderMissing = 99;

// The reader: it takes the folder's bytes on its standard input, enters the
// folder and becomes the program its arguments name. QProcess holds the
// window until the started child runs a program of its own, so a look-up
// made before that (a slow share answers in seconds) would stop the window.
QString enterFolder() {
    return QStringLiteral("local $/; my $folder = <STDIN>; open(STDIN, '<', '/dev/null');"
                          "chdir($folder) or exit(%1 + ($! < 100 ? $! + 0 : 0));"
                          "exec { $ARGV[0] } @ARGV; exit %2;")
        .arg(kEntryFailed)
        .arg(kReaderMissing);
}

} // namespace

// A folder is read by find(1) in a process of its own: the look-ups, which a
// slow share answers in seconds, are that process's, so the window runs its
// events meanwhile and killing the process ends the read at once. Names come
// as the bytes they are, NUL-separated; the reader enters the folder itself,
// so a path in any bytes needs no text form.
struct OpenBoxModel::Reading {
    std::unique_ptr<QProcess> find = std::make_unique<QProcess>();
    // While the window's events run beside it.
    QEventLoop* loop = nullptr;
    bool cancelled = false;
    Reading* outer = nullptr;
};

bool OpenBoxModel::CancelListing() {
    if (!reading_)
        return false;
    for (Reading* r = reading_; r; r = r->outer) {
        r->cancelled = true;
        QObject::disconnect(r->find.get(), nullptr, nullptr, nullptr);
        r->find->kill();
        if (r->loop)
            r->loop->quit();
    }
    return true;
}

// One record of the reader: type, size, time of change and name, the first
// three ended by '/', which no name holds.
void OpenBoxModel::take(const std::string& record, bool typedPattern,
                        std::vector<OpenBoxEntry>& out) const {
    const std::size_t sizeEnd = record.find('/', 2);
    const std::size_t timeEnd =
        sizeEnd == std::string::npos ? sizeEnd : record.find('/', sizeEnd + 1);
    if (record.size() < 2 || record[1] != '/' || timeEnd == std::string::npos)
        return;
    const std::string name = record.substr(timeEnd + 1);
    if (name.empty() || name.front() == '.')
        return;
    // Through links: a link is what it points at, and a broken one ('l') is
    // nothing that can be opened; devices, pipes and sockets are left out.
    const char type = record[0];
    OpenBoxEntry listed;
    listed.folder = type == 'd';
    if (!listed.folder && (type != 'f' || mode_ == FileBoxMode::Folder ||
                           !passes(name, typedPattern && !typedPattern_.empty())))
        return;
    listed.name = name;
    listed.shown = shown(name);
    listed.size = listed.folder ? 0 : std::strtoull(record.c_str() + 2, nullptr, 10);
    listed.modified = std::time_t(std::strtoll(record.c_str() + sizeEnd + 1, nullptr, 10));
    out.push_back(std::move(listed));
}

std::string OpenBoxModel::listWith(const std::string& folder, bool typedPattern,
                                   std::vector<OpenBoxEntry>& out, bool* cancelled) {
    out.clear();
    Reading read;
    const QByteArray where = QByteArray::fromStdString(folder);
    QProcess& find = *read.find;
    // Numbers in the C locale whatever the user's is.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C");
    find.setProcessEnvironment(environment);
    find.setStandardErrorFile(QProcess::nullDevice());
    // Each entry ends in NUL and a line end, and goes out at its line end,
    // so it comes as it is read (unbuffered output costs a folder of 20,000
    // files three times as long). The reader enters the folder once it runs,
    // so that look-up too is the reader's.
    find.start("perl", {"-e", enterFolder(), "stdbuf", "-oL", "find", "-L", ".", "-mindepth", "1",
                        "-maxdepth", "1", "-printf", "%y/%s/%T@/%f\\0\\n"});
    find.write(where);
    find.closeWriteChannel();
    const std::string cannot = "The folder " + shown(folder) + " cannot be listed: ";
    std::string pending;
    auto takeWhatCame = [&] {
        pending += find.readAllStandardOutput().toStdString();
        std::size_t from = 0, end;
        while ((end = pending.find('\0', from)) != std::string::npos) {
            // The line end of the entry before; no entry starts with one.
            const std::size_t start = pending[from] == '\n' ? from + 1 : from;
            take(pending.substr(start, end - start), typedPattern, out);
            from = end + 1;
        }
        pending.erase(0, from);
    };
    if (!find.waitForFinished(quickOnly_ ? kFirstReadMs : kQuickReadMs)) {
        if (quickOnly_) {
            AbandonProcess(std::move(read.find));
            out.clear();
            slow_ = true;
            return "slow";
        }
        if (grew_ && &out == &entries_) {
            // Shown as it comes, a few times a second at most.
            takeWhatCame();
            grew_();
            QElapsedTimer shownLast;
            shownLast.start();
            QObject::connect(&find, &QProcess::readyReadStandardOutput, [&] {
                takeWhatCame();
                if (shownLast.elapsed() >= 100) {
                    shownLast.restart();
                    grew_();
                }
            });
            QEventLoop loop;
            read.loop = &loop;
            QObject::connect(&find, &QProcess::finished, &loop, &QEventLoop::quit);
            read.outer = std::exchange(reading_, &read);
            if (find.state() != QProcess::NotRunning)
                loop.exec();
            reading_ = read.outer;
            read.loop = nullptr;
            if (read.cancelled) {
                // What was read stays to the caller: a later read may have
                // filled the list meanwhile.
                AbandonProcess(std::move(read.find));
                if (cancelled)
                    *cancelled = true;
                return "";
            }
            QObject::disconnect(&find, nullptr, nullptr, nullptr);
        }
        find.waitForFinished(-1);
    }
    const int code = find.exitStatus() == QProcess::NormalExit ? find.exitCode() : -1;
    if (find.error() == QProcess::FailedToStart || code == kReaderMissing)
        return cannot + "the programs perl, stdbuf and find could not be started.";
    takeWhatCame();
    if (code >= kEntryFailed || code < 0) {
        out.clear();
        const int error = code > kEntryFailed ? code - kEntryFailed : EIO;
        return cannot + std::generic_category().message(error) + ".";
    }
    sortListed(out);
    return "";
}

std::string OpenBoxModel::OpenFolder(const std::string& path) {
    const std::string target = absolute(path);
    // A typed pattern looks into the folder it was typed for; another
    // folder is listed by the type shown.
    const bool keepPattern = target == folder_ && !reading_;
    // Another folder asked for while one is read: that read ends, and a
    // failure goes back to what was shown before it.
    if (!CancelListing()) {
        settledFolder_ = folder_;
        if (grew_)
            settledEntries_ = entries_;
    }
    const unsigned number = ++readNumber_;
    std::vector<OpenBoxEntry> listed;
    if (grew_) {
        // The list being read is the one shown.
        folder_ = target;
        entries_.clear();
    }
    bool cancelled = false;
    const std::string error = listWith(target, keepPattern, grew_ ? entries_ : listed, &cancelled);
    if (number != readNumber_)
        return ""; // a later read has the list
    if (slow_)
        return error;
    if (cancelled || !error.empty()) {
        folder_ = settledFolder_;
        if (grew_)
            entries_ = std::move(settledEntries_);
        return error;
    }
    if (!grew_)
        entries_ = std::move(listed);
    if (!keepPattern)
        dropTypedPattern();
    folder_ = target;
    return "";
}

void OpenBoxModel::dropTypedPattern() {
    typedPattern_.clear();
    typedPatterns_.clear();
}

std::string OpenBoxModel::Up() {
    return OpenFolder(parentOf(folder_));
}

std::vector<std::string> OpenBoxModel::FilterCaptions() const {
    std::vector<std::string> captions;
    for (const Filter& f : filters_)
        captions.push_back(f.caption);
    return captions;
}

void OpenBoxModel::ChooseFilter(int32_t oneBased) {
    if (oneBased < 1 || std::size_t(oneBased) > filters_.size())
        return;
    filterIndex_ = oneBased;
    dropTypedPattern();
    // Listed again where it stands; a folder that went away meanwhile
    // shows empty.
    list(folder_, entries_);
}

OpenBoxOutcome OpenBoxModel::Activate(const std::vector<std::size_t>& rows) {
    OpenBoxOutcome outcome;
    const OpenBoxEntry* firstFolder = nullptr;
    for (std::size_t row : rows) {
        if (row >= entries_.size())
            continue;
        const OpenBoxEntry& e = entries_[row];
        if (e.folder) {
            firstFolder = firstFolder ? firstFolder : &e;
            continue;
        }
        // It may have gone since the list was made.
        const std::string path = joined(folder_, e.name);
        if (mode_ == FileBoxMode::Save)
            return save(path, e.shown);
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return {OpenBoxOutcome::Kind::Refused, {}, notFound(e.shown)};
        outcome.paths.push_back(path);
        if (!multiSelect_)
            break;
    }
    if (!outcome.paths.empty()) {
        outcome.kind = OpenBoxOutcome::Kind::Chosen;
        return outcome;
    }
    if (!firstFolder)
        return outcome;
    const std::string error = OpenFolder(joined(folder_, firstFolder->name));
    if (!error.empty())
        return {OpenBoxOutcome::Kind::Refused, {}, error};
    return {OpenBoxOutcome::Kind::Navigated, {}, ""};
}

OpenBoxOutcome OpenBoxModel::Pick(const std::vector<std::size_t>& rows) {
    if (mode_ == FileBoxMode::Folder)
        for (std::size_t row : rows)
            if (row < entries_.size() && entries_[row].folder)
                return chooseFolder(joined(folder_, entries_[row].name), entries_[row].shown);
    return Activate(rows);
}

OpenBoxOutcome OpenBoxModel::save(std::string path, const std::string& typed) const {
    // A name typed without an extension takes the first pattern of its type.
    const std::string name = fs::path(path).filename().string();
    const std::size_t dot = name.rfind('.');
    const std::string& pattern =
        filterIndex_ > 0 ? filters_[std::size_t(filterIndex_ - 1)].firstPattern : std::string();
    if ((dot == std::string::npos || dot + 1 == name.size()) && pattern.rfind("*.", 0) == 0 &&
        pattern != "*.*" && !hasWildcard(pattern.substr(1)))
        path += pattern.substr(1);
    const std::string folder = parentOf(path);
    if (fs::path(path).filename().string().size() > NAME_MAX)
        return {OpenBoxOutcome::Kind::Refused, {}, typed + "\nThe name is too long."};
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return {OpenBoxOutcome::Kind::Refused,
                {},
                "The folder " + shown(folder) + " cannot be written: " +
                    std::generic_category().message(errno) + ".\nChoose another folder."};
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        // A pipe or a device would hold the program in its first write.
        if (!S_ISREG(st.st_mode))
            return {OpenBoxOutcome::Kind::Refused,
                    {},
                    shown(path) + "\nis no file that can be saved over."};
        if (const std::string refusal = readOnlyRefusal(path, st); !refusal.empty())
            return {OpenBoxOutcome::Kind::Refused, {}, refusal};
        if (overwritePrompt_)
            return {OpenBoxOutcome::Kind::Replace,
                    {path},
                    shown(path) + " already exists.\nDo you want to replace it?"};
    }
    return {OpenBoxOutcome::Kind::Chosen, {path}, ""};
}

std::string OpenBoxModel::readOnlyRefusal(const std::string& path, const struct stat& st) const {
    // A file marked read-only for everybody stays so for the administrator
    // too, whom the system would let write it.
    const bool markedReadOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    if (!markedReadOnly && ::access(path.c_str(), W_OK) == 0)
        return "";
    if (markedReadOnly || st.st_uid == ::geteuid())
        return shown(path) +
               "\nis read-only.\nSave under another name, or make the file writable first.";
    std::string owner = "user " + std::to_string(st.st_uid);
    if (const passwd* account = ::getpwuid(st.st_uid); account && account->pw_name)
        owner = account->pw_name;
    return shown(path) + "\nbelongs to " + owner +
           " and is read-only for you.\nSave under another name.";
}

OpenBoxOutcome OpenBoxModel::chooseFolder(const std::string& path, const std::string& typed) const {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {OpenBoxOutcome::Kind::Refused, {}, typed + "\nFolder not found."};
    if (::access(path.c_str(), R_OK | X_OK) != 0)
        return {OpenBoxOutcome::Kind::Refused,
                {},
                "The folder " + shown(path) +
                    " cannot be read: " + std::generic_category().message(errno) + "."};
    return {OpenBoxOutcome::Kind::Chosen, {path}, ""};
}

OpenBoxOutcome OpenBoxModel::Type(const std::string& text) {
    std::vector<std::string> names = typedNames(text);
    if (mode_ == FileBoxMode::Folder && names.empty())
        names.push_back(".");
    if (names.empty())
        return {};
    if (names.size() > 1 && !multiSelect_)
        return {OpenBoxOutcome::Kind::Refused,
                {},
                mode_ == FileBoxMode::Open ? "Only one file can be opened here."
                                           : "Only one name can be given here."};
    if (names.size() == 1) {
        const std::string& typed = names.front();
        const Resolved r = resolveTyped(absolute(typed), typed, codeset_.c_str());
        if (!r.error.empty())
            return {OpenBoxOutcome::Kind::Refused, {}, r.error};
        if (mode_ == FileBoxMode::Folder)
            return chooseFolder(r.path, typed);
        struct stat st;
        const bool exists = ::stat(r.path.c_str(), &st) == 0;
        const std::string last = fs::path(r.path).filename().string();
        if (!exists && hasWildcard(last)) {
            // A pattern lists what it matches in its folder.
            const std::string error = OpenFolder(parentOf(r.path));
            if (!error.empty())
                return {OpenBoxOutcome::Kind::Refused, {}, error};
            typedPatterns_ = patternsOf(last);
            typedPattern_ = last;
            list(folder_, entries_);
            return {OpenBoxOutcome::Kind::Filtered, {}, ""};
        }
        if (exists && S_ISDIR(st.st_mode)) {
            const std::string error = OpenFolder(r.path);
            if (!error.empty())
                return {OpenBoxOutcome::Kind::Refused, {}, error};
            return {OpenBoxOutcome::Kind::Navigated, {}, ""};
        }
        if (mode_ == FileBoxMode::Save)
            return save(r.path, typed);
    }
    OpenBoxOutcome outcome{OpenBoxOutcome::Kind::Chosen, {}, ""};
    for (const std::string& typed : names) {
        const Resolved r = resolveTyped(absolute(typed), typed, codeset_.c_str());
        if (!r.error.empty())
            return {OpenBoxOutcome::Kind::Refused, {}, r.error};
        struct stat st;
        if (::stat(r.path.c_str(), &st) != 0)
            return {OpenBoxOutcome::Kind::Refused, {}, notFound(typed)};
        // A pipe or a device would hold the program in its first read.
        if (!S_ISREG(st.st_mode))
            return {OpenBoxOutcome::Kind::Refused, {}, typed + "\nis no file that can be opened."};
        outcome.paths.push_back(r.path);
    }
    return outcome;
}

std::string OpenBoxModel::NameBoxText(const std::vector<std::size_t>& rows) const {
    std::vector<std::string> names;
    for (std::size_t row : rows)
        if (row < entries_.size() && entries_[row].folder == (mode_ == FileBoxMode::Folder))
            names.push_back(entries_[row].shown);
    if (names.size() == 1)
        return names.front();
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "\"" : " \"") + name + "\"";
    return text;
}

void OpenBoxModel::WriteBack(FileDialogRequest& request, const OpenBoxOutcome& chosen) const {
    if (chosen.kind != OpenBoxOutcome::Kind::Chosen || chosen.paths.empty())
        return;
    if (filterIndex_ > 0)
        request.FilterIndex = filterIndex_;
    request.InitDir = parentOf(chosen.paths.front());
}

std::vector<OpenBoxPlace> OpenBoxModel::Places() {
    std::vector<OpenBoxPlace> places;
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        places.push_back({"Home", home});
    const std::string documents = GetDocumentsFolder();
    std::error_code ec;
    if (!documents.empty() && fs::is_directory(documents, ec))
        places.push_back({"Documents", documents});
    places.push_back({"File System", "/"});
    return places;
}

std::string BoxFolders::kindOf(const FileDialogRequest& request, FileBoxMode mode) {
    return mode == FileBoxMode::Folder ? std::string("|folder|") : FilterString(request);
}

FileDialogRequest BoxFolders::StartOf(const FileDialogRequest& request, FileBoxMode mode) const {
    FileDialogRequest start = request;
    if (start.InitDir.empty())
        if (auto last = lastFolder_.find(kindOf(request, mode)); last != lastFolder_.end())
            start.InitDir = last->second;
    return start;
}

void BoxFolders::Remember(const FileDialogRequest& request, FileBoxMode mode,
                          const std::string& folder) {
    if (!folder.empty())
        lastFolder_[kindOf(request, mode)] = folder;
}

} // namespace shell
