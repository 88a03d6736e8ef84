#include "shell/file_save_as.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/analysis.h"
#include "export/ascii_output.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "objects/write_targets.h"
#include "plots/copy_as.h"
#include "plots/plot_commands.h"
#include "plots/plots_collection.h"
#include "plots/text_windows.h"
#include "services/callback_messages.h"
#include "shell/session.h"
#include "tzwin32/entries.h"
#include "tzwin32/held_folder.h"
#include "tzwin32/liveness.h"
#include "tzwin32/write_hold.h"
#include "tzwin32/user_only.h"
#include "vbrt/conversions.h"

namespace shell::modMain {

namespace fs = std::filesystem;
using namespace objects::modKELOapi;
using vb::Variant;

namespace {

const std::string kNoChannels = "No channels selected!";

std::vector<std::string> rootList(const std::string& property) {
    const KeloHandle root = objects::context().root;
    std::vector<std::string> items;
    const int32_t n = root ? GetPropSize(root, property, "", -1) : 0;
    for (int32_t i = 0; i < n; ++i)
        items.push_back(vb::CStr(GetPropString(root, property, "", i, "")));
    return items;
}

// The folder and type of a save that went through: the next Save As opens there.
void rememberSave(Session& session, int32_t filterIndex, const std::string& folder) {
    session.state.saveFilterIndex = filterIndex;
    session.state.saveChannelsDir = folder;
    if (const KeloHandle ws = objects::context().workspace)
        SetPropString(ws, "SaveChannelsDir", "", -1, folder);
}

void reportNotWritten(Session& session, const std::string& path, const std::string& why = {}) {
    session.ui->MessageBox(why.empty() ? path + " was not written." : why, Buttons::Ok, titleError);
}

// Runs a write with the kernel's messages held back: a failed write is told
// in one box, the one that names the file and says why when the kernel gave
// it; a write that succeeded shows what it warned of (channels padded, parts
// a format does not keep). Answers whether the write succeeded.
bool writeTellingOnce(Session& session, const std::string& path,
                      const std::function<bool()>& write) {
    return WriteTellingOnce(
        session.state.flags, session.ui,
        [&](std::string&) {
            try {
                return write();
            } catch (const vb::Error&) {
                return false;
            }
        },
        path + " was not written");
}

// What a save writes, said in its dialog: how many channels, and the window
// they were selected in (a plot window that is active makes the selection
// its own channels).
std::string SelectionNote(Session& session) {
    const auto& selected = *session.app->SelectedChannels;
    const int32_t n = selected.Count();
    std::string from = "the channel list";
    const std::string& source = selected.SelectionSource;
    if (!source.empty() && source.rfind("ChanList", 0) != 0 && session.app->Plots)
        for (const auto& plot : session.app->Plots->members())
            if (plot && plot->Key == source)
                from = "the plot window \"" + plot->Caption + "\"";
    return "Saves " + std::to_string(n) + (n == 1 ? " channel" : " channels") + ", selected in " +
           from + ".";
}

// Writes the selection through the kernel's writer of one output type;
// true when it was written.
bool saveThroughTranslator(Session& session, const std::string& outputType, const std::string& path,
                           int32_t filterIndex, const std::string& folder) {
    auto& selected = *session.app->SelectedChannels;
    if (selected.Count() == 0) {
        session.ui->MessageBox(kNoChannels, Buttons::Ok, "");
        return false;
    }
    analysis::Analysis writer;
    if (!writer.Create("WriteFile")) {
        writer.Delete();
        reportNotWritten(session, path);
        return false;
    }
    auto& obj = writer.KeloObject();
    obj.setValue("OutputType", -1, Variant(outputType));
    obj.setValue("Output", -1, Variant(path));
    if (const KeloHandle ws = objects::context().workspace)
        obj.setValue("MakeNewDirectory", -1,
                     Variant(vb::CBool(GetPropBool(ws, "MakeNewDirectory", "", -1, false))));
    auto channels = writer.Channels();
    for (const auto& c : selected.members())
        channels->Add(Variant(vb::ObjectRef(c)));
    plots::CopyXLimits(*channels, selected);
    if (vb::CBool(obj.value("FilesExist", -1)) &&
        !ConfirmReplaceFile(vb::CStr(GetPropString(obj.Handle(), "OutputNames", "", 0, "")),
                            *session.ui)) {
        writer.setChannels(nullptr);
        writer.Delete();
        return false;
    }
    bool written = false;
    {
        objects::ProgressScope progress;
        written = writeTellingOnce(session, path, [&] { return writer.Run(); });
    }
    rememberSave(session, filterIndex, folder);
    writer.setChannels(nullptr);
    writer.Delete();
    return written;
}

} // namespace

bool CheckChannelSelection(objects::ChannelsCollection& channels, ChannelSelectionInfo& info,
                           UiServices& ui) {
    if (channels.Count() == 0) {
        ui.MessageBox(kNoChannels, Buttons::Ok, "");
        return false;
    }
    info = ChannelSelectionInfo();
    int32_t histograms = 0;
    double firstRate = 0;
    int32_t firstPoints = 0;
    bool first = true;
    for (const auto& c : channels.members()) {
        const double rate = vb::CDbl(c->property("SampleRate"));
        const int32_t points = vb::CLng(c->property("NumPoints"));
        const int32_t dims = vb::CLng(c->property("NumDims"));
        if (first) {
            firstRate = rate;
            firstPoints = points;
            info.MinPoints = info.MaxPoints = points;
            first = false;
        }
        info.MaxPoints = std::max(info.MaxPoints, points);
        info.MinPoints = std::min(info.MinPoints, points);
        info.RatesDiffer = info.RatesDiffer || rate != firstRate;
        info.PointsDiffer = info.PointsDiffer || points != firstPoints;
        const std::string type = c->text("ChanType");
        if (type == "SEQUENTIAL") {
            info.HasSequential = true;
            if (dims > 1)
                info.SeriesCount += dims - 1;
        } else if (type == "HISTOGRAM" || type == "HISTANDSEQ") {
            ++histograms;
            info.MaxDims = std::max(info.MaxDims, dims);
            info.HasHistogram = true;
            info.SeriesCount += 1;
        } else if (type == "MESSAGE") {
            info.HasMessage = true;
            info.SeriesCount += 1;
        } else {
            ui.MessageBox(type + " channels not supported.", Buttons::Ok, "");
            return false;
        }
    }
    info.Incompatible = histograms > 1 || (info.HasSequential && info.HasHistogram) ||
                        (info.HasSequential && info.HasMessage) ||
                        (info.HasMessage && info.HasHistogram);
    return true;
}

bool ConfirmReplaceFile(const std::string& path, UiServices& ui) {
    std::error_code error;
    if (!fs::exists(path, error))
        return true;
    // The old file is not deleted here: the writer puts the new one in its
    // place only once it is whole, so a failed write loses nothing.
    return ui.MessageBox(path + " already exists.\r\nDo you want to replace it?", Buttons::YesNo,
                         "SaveAs DataFile") == Answer::Yes;
}

FileDialogRequest OpenDataFilesRequest(Session& session) {
    FileDialogRequest request;
    request.DialogTitle = "Load Channels List";
    request.Filters = {"All Kavro Files (*.QUF;*.QUV)|*.quf;*.quv"};
    for (const std::string& filter : rootList("ReadTranslatorDisplayChoices"))
        request.Filters.push_back(filter);
    request.Filters.push_back("All Files (*.*)|*.*");
    if (session.state.openFilterIndex == 0)
        session.state.openFilterIndex = 1;
    request.FilterIndex = session.state.openFilterIndex;
    request.InitDir = session.state.inputChannelsDir;
    request.MultiSelect = true;
    return request;
}

FileDialogRequest SaveAsRequest(Session& session) {
    const std::vector<std::string> filters = rootList("WriteTranslatorDisplayChoices");
    FileDialogRequest request;
    request.DialogTitle = "SaveAs Data File";
    request.Filters = filters;
    request.Filters.push_back("Verbose ASCII File (*.TXT)|*.TXT");
    request.Filters.push_back("Verbose ASCII File with Time (*.TXT)|*.TXT");
    request.Filters.push_back("Entire Channels List (*.CHL)|*.CHL");
    if (session.state.saveFilterIndex == 0)
        session.state.saveFilterIndex = 1;
    request.FilterIndex = session.state.saveFilterIndex;
    request.InitDir = session.state.saveChannelsDir;
    request.OverwritePrompt = false;
    return request;
}

namespace {

std::string lowered(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// True when the entry's patterns (after the bar, split at ';') name the
// extension itself; "*.*" names none.
bool filterNamesExtension(const std::string& filter, const std::string& extension) {
    const std::size_t bar = filter.find('|');
    if (bar == std::string::npos)
        return false;
    std::stringstream patterns(filter.substr(bar + 1));
    std::string pattern;
    while (std::getline(patterns, pattern, ';'))
        if (lowered(pattern) == "*." + extension)
            return true;
    return false;
}

// The path with the extension of the filter entry added when its own is not
// one the entry names, so that the file reads back as the format chosen (an
// MDAS file is read only under its data extension). An entry of "*.*"
// keeps every name.
std::string withFilterExtension(const std::string& filter, const std::string& path) {
    const std::string extension = lowered(fs::path(path).extension().string());
    if (extension.size() >= 2 && filterNamesExtension(filter, extension.substr(1)))
        return path;
    const std::size_t bar = filter.find('|');
    if (bar == std::string::npos)
        return path;
    const std::string first = filter.substr(bar + 1, filter.find(';', bar) - bar - 1);
    if (first.size() < 3 || first.compare(0, 2, "*.") != 0 || first == "*.*")
        return path;
    return path + first.substr(1);
}

} // namespace

int32_t FilterForName(const std::vector<std::string>& filters, int32_t chosen,
                      const std::string& path) {
    const std::string extension = lowered(fs::path(path).extension().string());
    if (extension.size() < 2)
        return chosen;
    const std::string bare = extension.substr(1);
    const auto count = int32_t(filters.size());
    if (chosen >= 1 && chosen <= count &&
        filterNamesExtension(filters[std::size_t(chosen - 1)], bare))
        return chosen;
    for (int32_t k = 1; k <= count; ++k)
        if (filterNamesExtension(filters[std::size_t(k - 1)], bare))
            return k;
    return chosen;
}

void SaveDataFileAs(Session& session) {
    if (!session.app || !session.app->SelectedChannels ||
        session.app->SelectedChannels->Count() == 0) {
        session.ui->MessageBox(kNoChannels, Buttons::Ok, "");
        return;
    }
    const std::vector<std::string> types = rootList("WriteTranslatorOutputTypes");
    FileDialogRequest request = SaveAsRequest(session);
    request.Note = SelectionNote(session);
    const int32_t n = int32_t(request.Filters.size()) - 3;
    if (n != int32_t(types.size())) {
        session.ui->MessageBox("The kernel's lists of writable types do not agree.", Buttons::Ok,
                               titleError);
        return;
    }
    const std::string typed = session.ui->ShowSaveDialog(request);
    if (typed.empty())
        return;
    // "run.wav" is a WAV file whatever type the filter box was left on.
    const int32_t d = FilterForName(request.Filters, request.FilterIndex, typed);
    const std::string path =
        d >= 1 && d <= n ? withFilterExtension(request.Filters[std::size_t(d - 1)], typed) : typed;
    // A file of the channels being saved is refused before anything is asked.
    const auto& saved = d == n + 3 ? *session.app->ChannelsList : *session.app->SelectedChannels;
    if (objects::RefuseOwnInput(path, objects::FilesOfChannels(saved), "the channels to save"))
        return;
    if (d >= 1 && d <= n) {
        if (saveThroughTranslator(session, types[std::size_t(d - 1)], path, d, request.InitDir) &&
            path != typed)
            session.ui->MessageBox("The channels were saved as " + path +
                                       ", with the extension of the format chosen, so that "
                                       "the file opens again as that format.",
                                   Buttons::Ok, titleInfo);
    } else if (d == n + 1 || d == n + 2) {
        if (!ConfirmReplaceFile(path, *session.ui))
            return;
        if (writeTellingOnce(session, path, [&] {
                return modASCII::SaveChannelsToASCII(*session.app->SelectedChannels, path,
                                                     d == n + 2);
            }))
            objects::FileReplaced(path);
        rememberSave(session, d, request.InitDir);
    } else if (d == n + 3) {
        if (!ConfirmReplaceFile(path, *session.ui))
            return;
        session.app->ChannelsList->Save(path);
        objects::FileReplaced(path);
    }
}

namespace {

// The number in a line "<key> <number> kB" of /proc/meminfo or
// /proc/self/status, in bytes; none when the line is not there.
std::optional<uint64_t> procKilobytes(const char* file, const std::string& key) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0)
            return uint64_t(std::strtoull(line.c_str() + key.size(), nullptr, 10)) * 1024;
    return std::nullopt;
}

// The room one memory group leaves below its limit: v2 names them
// memory.max and memory.current, v1 memory.limit_in_bytes and
// memory.usage_in_bytes. None where the group sets no limit or its files
// cannot be read.
std::optional<uint64_t> roomInGroup(const fs::path& group, bool v2) {
    std::ifstream max(group / (v2 ? "memory.max" : "memory.limit_in_bytes"));
    std::ifstream current(group / (v2 ? "memory.current" : "memory.usage_in_bytes"));
    std::string limit;
    uint64_t used = 0;
    if (!(max >> limit) || limit == "max" || !(current >> used))
        return std::nullopt;
    const uint64_t most = std::strtoull(limit.c_str(), nullptr, 10);
    return most > used ? most - used : 0;
}

// What the memory groups of the process leave it, v1 and v2 alike: the
// least room over its group and those above it, in every hierarchy that
// counts its memory, wherever that hierarchy is mounted (/sys/fs/cgroup,
// /sys/fs/cgroup/memory, /sys/fs/cgroup/unified, a container's own).
std::optional<uint64_t> groupRoom() {
    // The group of each hierarchy: "0::<group>" for v2, "<n>:<controllers>:
    // <group>" for v1, where only the one with the memory controller counts.
    std::optional<std::string> unified, memory;
    std::ifstream self("/proc/self/cgroup");
    for (std::string line; std::getline(self, line);) {
        const auto first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string group = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty())
            unified = std::move(group);
        else if (("," + controllers + ",").find(",memory,") != std::string::npos)
            memory = std::move(group);
    }
    std::optional<uint64_t> room;
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        // "<id> <parent> <dev> <root> <mount point> <options> [tags] - <type> <source> <super options>"
        std::istringstream in(line);
        std::string id, parent, dev, root, point, field;
        in >> id >> parent >> dev >> root >> point;
        while (in >> field && field != "-") {
        }
        std::string type, source, options;
        in >> type >> source >> options;
        const bool v2 = type == "cgroup2";
        if (!v2 && (type != "cgroup" ||
                    ("," + options + ",").find(",memory,") == std::string::npos))
            continue;
        const std::optional<std::string>& group = v2 ? unified : memory;
        // The mount shows the hierarchy from its root down: a group outside
        // it (above a namespace's root, "/.." on) cannot be read there.
        const std::string base = root == "/" ? std::string() : root;
        if (!group || !(*group == base || group->starts_with(base + "/")) ||
            group->find("/..") != std::string::npos)
            continue;
        const fs::path top = point;
        const fs::path below = fs::path(group->substr(base.size())).relative_path();
        fs::path at = below.empty() ? top : top / below;
        for (;; at = at.parent_path()) {
            if (const auto left = roomInGroup(at, v2))
                room = room ? std::min(*room, *left) : *left;
            if (at == top || at == at.parent_path())
                break;
        }
    }
    return room;
}

// What a limit of the process (setrlimit, ulimit) leaves it, against the
// size /proc/self/status gives for what that limit counts.
std::optional<uint64_t> limitRoom(int resource, const char* counted) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    const uint64_t used = procKilobytes("/proc/self/status", counted).value_or(0);
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

// The largest value a cell of the copy can take in characters: the
// times with 10 significant digits ("-1.234567891e-100"), the values with 7.
constexpr uint64_t kTimeCell = 17, kValueCell = 14;

// The scans of a channel the copy writes: its X range, or all of it.
uint64_t copiedScans(const objects::Channel& channel) {
    const int32_t points = std::max(0, vb::CLng(channel.property("NumPoints")));
    const double lower = vb::CDbl(channel.property("XLower"));
    const double upper = vb::CDbl(channel.property("XUpper"));
    if (upper <= lower || points == 0)
        return uint64_t(points);
    int32_t first = 0, last = 0;
    const auto handle = KeloHandle(channel.Handle());
    if (!keloChannelTimeToScan(handle, 1, &lower, &first, "UPPER") ||
        !keloChannelTimeToScan(handle, 1, &upper, &last, "LOWER"))
        return uint64_t(points);
    first = std::clamp(first, 0, points);
    return uint64_t(std::clamp(last + 1, first, points) - first);
}

std::string megabytes(uint64_t bytes) {
    return std::to_string((bytes + 999999) / 1000000) + " MB";
}

// The working file of Copy As Data, in a folder of the copy's own.
const char* const kWorkingFileName = "tmp.txt";
// A copy's folder is named for the process that made it,
// "copy-<process>-<start>", so that a later start knows the folders of
// copies that were killed: their process no longer runs.
const std::string kCopyFolderPrefix = "copy-";

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// The folder `name` in the folder held as `at`, opened where it is a folder
// of the user's own that nobody else may enter; -1 with errno otherwise.
int openOwnFolder(int at, const std::string& name) {
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 &&
        (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 077))) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

// The user's own folders in the system's temporary folder.
std::vector<std::string> ownTemporaryFolders() {
    std::error_code failed;
    const fs::path system = fs::temp_directory_path(failed);
    return failed ? std::vector<std::string>{} : tzwin32::PrivateTemporaryFolders(system.string());
}

// "tmp.txt" in the data folder, where the release before wrote its copies:
// removed only where it is a regular file of the user's own.
void removeOlderWorkingFile(const std::string& appData) {
    const Descriptor folder(::open(appData.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return;
    const Descriptor file(
        ::openat(folder.get(), kWorkingFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.get() >= 0 && ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == ::geteuid())
        tzwin32::removeMadeFileAt(folder.get(), kWorkingFileName, file.get());
}

// The folder of one copy, made in the user's own temporary folder and
// removed with the file written in it when the copy ends.
class WorkingFolder {
  public:
    explicit WorkingFolder(std::string& why) {
        std::error_code failed;
        const fs::path system = fs::temp_directory_path(failed);
        std::string own;
        if (failed) {
            why = "the system's temporary folder cannot be had: " + failed.message();
            return;
        }
        if (!tzwin32::PrivateTemporaryFolder(system.string(), own, why))
            return;
        parent_ = openOwnFolder(AT_FDCWD, own);
        const tzwin32::ProcessMark self = tzwin32::thisProcess();
        name_ = kCopyFolderPrefix + std::to_string(self.process) + "-" + std::to_string(self.start);
        // A folder of this very process is there where a copy before was
        // cancelled in its midst: it is this copy's as well.
        const int made = parent_ < 0 ? errno : tzwin32::makeFolderAt(parent_, name_, 0700);
        if (made != 0 && made != EEXIST)
            why = "'" + own + "/" + name_ + "': " + std::strerror(made);
        else if ((folder_ = openOwnFolder(parent_, name_)) < 0)
            why = "'" + own + "/" + name_ + "': " + std::strerror(errno);
    }
    ~WorkingFolder() {
        if (folder_ >= 0) {
            if (file_ >= 0)
                tzwin32::removeMadeFileAt(folder_, kWorkingFileName, file_);
            tzwin32::removeEmptyFolderAt(parent_, name_);
            ::close(folder_);
        }
        if (file_ >= 0)
            ::close(file_);
        if (parent_ >= 0)
            ::close(parent_);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    int folder() const { return folder_; }

    // What the kernel wrote in the working file: the file is opened once,
    // and what is read and removed is that file.
    std::string takeText() {
        file_ = ::openat(folder_, kWorkingFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        if (file_ < 0 || ::fstat(file_, &info) != 0 || !S_ISREG(info.st_mode))
            return {};
        std::string text;
        text.reserve(std::size_t(info.st_size));
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(file_, buffer, sizeof buffer);
            if (n > 0)
                text.append(buffer, std::size_t(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
        return text;
    }

  private:
    int parent_ = -1;
    int folder_ = -1;
    int file_ = -1;
    std::string name_;
};

} // namespace

uint64_t FreeMemory() {
    uint64_t free = procKilobytes("/proc/meminfo", "MemAvailable:").value_or(UINT64_MAX);
    // ulimit -v bounds the address space, ulimit -d the data (the heap and
    // every private writable mapping, as Linux counts it since 4.7).
    for (const auto room : {groupRoom(), limitRoom(RLIMIT_AS, "VmSize:"),
                            limitRoom(RLIMIT_DATA, "VmData:")})
        if (room)
            free = std::min(free, *room);
    return free;
}

uint64_t CopyAsDataBytes(const objects::ChannelsCollection& channels, bool withHeader) {
    uint64_t rows = 0, rowBytes = kTimeCell + 2; // the time and the line end
    for (const auto& c : channels.members()) {
        rows = std::max(rows, copiedScans(*c));
        const int32_t columns = std::max(1, vb::CLng(c->property("NumDims")) - 1);
        rowBytes += uint64_t(columns) * (kValueCell + 1);
    }
    // The heading rows: file, name and units, a few hundred bytes a channel.
    const uint64_t heading = withHeader ? 3 * 256 * (uint64_t(channels.Count()) + 1) : 0;
    return rows * rowBytes + heading;
}

std::string CopyTooLarge(uint64_t bytes, uint64_t free) {
    // The text is held about four times over: as read, on the clipboard in
    // UTF-16 and as the clipboard's own copy.
    if (bytes <= free / 4)
        return {};
    return "The selected channels were not copied: as text they would take up to " +
           megabytes(bytes) + ", and the program can hold a copy of at most " +
           megabytes(free / 4) +
           " now (a quarter of the memory free to it). Copy a shorter range or fewer "
           "channels, or save them with File > Save As.";
}

std::string SelectionAsText(Session& session, bool withHeader) {
    auto selected = session.app ? session.app->SelectedChannels : nullptr;
    if (!selected || selected->Count() == 0)
        return {};
    // A copy that could not be held is refused before a byte is written.
    if (const std::string refusal =
            CopyTooLarge(CopyAsDataBytes(*selected, withHeader), FreeMemory());
        !refusal.empty()) {
        session.ui->MessageBox(refusal, Buttons::Ok, titleWarning);
        return {};
    }
    // The text is written in a folder of this copy's own, in the user's
    // folder of the system's temporary folder that nobody else may enter,
    // and only the file written there is removed, through the folder's
    // handle, on every way out. A working file an older release left in the
    // data folder goes too, where it is the user's own.
    removeOlderWorkingFile(session.state.appDataDir);
    std::string why;
    WorkingFolder working(why);
    if (!why.empty()) {
        session.ui->MessageBox("The selected channels were not copied: no working folder could "
                               "be made: " +
                                   why + ".",
                               Buttons::Ok, titleError);
        return {};
    }
    analysis::Analysis writer;
    if (!writer.Create("AsciiOutput")) {
        writer.Delete();
        return {};
    }
    const std::string file = tzwin32::pathThrough(working.folder(), kWorkingFileName);
    bool ran = false;
    {
        objects::ProgressScope progress;
        auto channels = writer.Channels();
        channels->Clear();
        for (const auto& c : selected->members())
            channels->Add(Variant(vb::ObjectRef(c)));
        auto& obj = writer.KeloObject();
        obj.setValue("Output", -1, Variant(file));
        obj.setValue("OutputMetaData", -1, Variant(withHeader));
        obj.setValue("AddTimeChannel", -1, Variant(true));
        obj.setValue("Delimeter", -1, Variant(std::string("\t")));
        try {
            ran = writer.Run();
        } catch (const vb::Error&) {
            ran = false;
        }
    }
    writer.setChannels(nullptr);
    writer.Delete();
    if (!ran)
        return {};
    return working.takeText();
}

void RemoveCopiesOfEndedRuns() {
    for (const std::string& folder : ownTemporaryFolders()) {
        const Descriptor own(openOwnFolder(AT_FDCWD, folder));
        DIR* list = own.get() < 0 ? nullptr : ::fdopendir(::dup(own.get()));
        if (!list)
            continue;
        std::vector<std::string> ended;
        while (const dirent* entry = ::readdir(list)) {
            const std::string name = entry->d_name;
            long long process = 0;
            unsigned long long start = 0;
            char rest = 0;
            if (name.rfind(kCopyFolderPrefix, 0) == 0 &&
                std::sscanf(name.c_str() + kCopyFolderPrefix.size(), "%lld-%llu%c", &process,
                            &start, &rest) == 2 &&
                process > 0 && tzwin32::processStart(process) != start)
                ended.push_back(name);
        }
        ::closedir(list);
        for (const std::string& name : ended)
            if (const Descriptor copy(openOwnFolder(own.get(), name)); copy.get() >= 0)
                // Its working file, and the temporary and hold of a write
                // killed in it, then the folder, while its name still names it.
                (void)tzwin32::removeHeldTemporary(own.get(), name, copy.get());
    }
}

void CopyChannelsAsData(Session& session, bool withHeader, bool createGrid) {
    if (!session.app || !session.app->SelectedChannels)
        return;
    auto& selected = *session.app->SelectedChannels;
    ChannelSelectionInfo info;
    if (!CheckChannelSelection(selected, info, *session.ui))
        return;
    const int kinds = int(info.HasSequential) + int(info.HasHistogram) + int(info.HasMessage);
    if (kinds > 1) {
        session.ui->MessageBox("Cannot mix sequential and histogram channels", Buttons::Ok, "");
        return;
    }
    if (info.Incompatible) {
        session.ui->MessageBox("Only one histogram at a time can be copied!", Buttons::Ok, "");
        return;
    }
    std::string text;
    if (info.HasHistogram) {
        auto channel = selected.Item(Variant(int32_t(1)));
        channel->setHistogramReadMode("ALL_CYCLES");
        text = channel->HistogramString();
    } else {
        text = SelectionAsText(session, withHeader);
        if (text.empty())
            return;
    }
    session.ui->SetClipboardText(text);
    if (!createGrid || !session.app->TextWins)
        return;
    plots::ShowGridWindow(*session.app->TextWins, text, "Copy As Data",
                          !info.HasHistogram && withHeader ? 3 : 0, 1);
}

CopyAsDataConnection::CopyAsDataConnection(Session& session) {
    plots::setCopyAsDataHandler([&session](bool withHeader, bool createGrid) {
        CopyChannelsAsData(session, withHeader, createGrid);
    });
}

CopyAsDataConnection::~CopyAsDataConnection() {
    plots::setCopyAsDataHandler(nullptr);
}

} // namespace shell::modMain
