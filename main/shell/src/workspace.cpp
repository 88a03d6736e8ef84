#include "shell/workspace.h"
#include "shell/workspace_ranges.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "monitors/live/rt_plot.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "plots/plots_collection.h"
#include "scripting/user_forms.h"
#include "tzwin32/entries.h"
#include "tzwin32/file_kind.h"
#include "tzwin32/held_folder.h"
#include "tzwin32/liveness.h"
#include "vbrt/error.h"

namespace shell {

namespace fs = std::filesystem;
using namespace objects::modKELOapi;

namespace {

// Gives a collection the workspace's list `prop`, creating the list when
// the workspace has none; the collection borrows it from the workspace.
void wireList(objects::ChannelsCollection& collection, KeloHandle ws, const std::string& prop,
              KeloHandle root) {
    KeloHandle h = GetPropObject(ws, prop, "", -1, 0);
    if (h == 0) {
        KeloHandle own = NewObject(root, "KELO::ChannelsList");
        keloObjectSetObject(ws, prop.c_str(), nullptr, -1, own);
        DeleteObject(own);
        h = GetPropObject(ws, prop, "", -1, 0);
    }
    collection.Clear();
    if (h != 0)
        collection.Init(vb::Variant(int32_t(h)));
}

// With exactly one local address the unit connections can only use that
// one, so the test-control settings take it.
void setLocalIP(const LocalIPs& addresses, KeloHandle testControl) {
    if (addresses.LocalIPCount() == 1)
        SetPropString(testControl, "LocalIP", "", -1, addresses.LocalIPByIndex(1));
}

// Takes out of the workspace's channel lists every channel whose data file
// is gone, so the lists show only what can be read; copies of the channels
// taken out go to `held`, in list order. Each file is looked for once, however
// many channels it has: on a slow share every look costs. `lookFor` is asked
// before each look; when it answers false, the files not yet looked for are
// skipped: their channels are held back as those of a missing file, and
// `skipped` names them.
void holdBackChannelsOfMissingFiles(KeloHandle ws, KeloHandle root,
                                    std::vector<HeldBackChannel>& held,
                                    const Workspace::LookForFile& lookFor,
                                    std::vector<std::string>& skipped) {
    struct Listed {
        KeloHandle list;
        const char* prop;
        std::vector<std::pair<KeloHandle, std::string>> channels; // with their files
    };
    std::vector<Listed> lists;
    std::vector<std::string> files;
    for (const char* prop : {"ChannelsList", "OutputChannelsList"}) {
        const KeloHandle list = GetPropObject(ws, prop, "", -1, 0);
        if (list == 0)
            continue;
        Listed listed{list, prop, {}};
        const int32_t n = GetPropSize(list, "Channels", "", -1);
        for (int32_t i = 0; i < n; ++i) {
            const KeloHandle channel = GetPropObject(list, "Channels", "", i, 0);
            std::string path = channel == 0 ? "" : GetPropString(channel, "FilePath", "", -1, "");
            if (!path.empty() && std::find(files.begin(), files.end(), path) == files.end())
                files.push_back(path);
            listed.channels.emplace_back(channel, std::move(path));
        }
        lists.push_back(std::move(listed));
    }
    std::set<std::string> gone;
    bool skipping = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        skipping = skipping || (lookFor && !lookFor(files[i], int32_t(i), int32_t(files.size())));
        std::error_code ec;
        if (skipping)
            skipped.push_back(files[i]);
        if (skipping || !fs::exists(files[i], ec))
            gone.insert(files[i]);
    }
    for (const Listed& listed : lists) {
        std::vector<int32_t> missing;
        for (std::size_t i = 0; i < listed.channels.size(); ++i) {
            const auto& [channel, path] = listed.channels[i];
            if (!gone.count(path))
                continue;
            missing.push_back(int32_t(i));
            if (const KeloHandle copy = keloObjectClone(root, channel); copy != 0)
                held.push_back({listed.prop, int32_t(i), copy, path});
        }
        // From the end, so the indices still to remove stay valid.
        for (auto i = missing.rbegin(); i != missing.rend(); ++i)
            keloObjectCollapseCollection(listed.list, "Channels", nullptr, *i);
    }
}

// Puts the held-back channels of `prop` back into the list of a workspace
// about to be saved, each where it was loaded; a file whose channels the
// list holds again (the user opened it anew) is not put back twice.
void putBackHeldChannels(KeloHandle ws, const char* prop, const std::vector<HeldBackChannel>& held,
                         KeloHandle root) {
    const KeloHandle list = GetPropObject(ws, prop, "", -1, 0);
    if (list == 0)
        return;
    std::vector<std::string> listed;
    const int32_t n = GetPropSize(list, "Channels", "", -1);
    for (int32_t i = 0; i < n; ++i)
        listed.push_back(
            GetPropString(GetPropObject(list, "Channels", "", i, 0), "FilePath", "", -1, ""));
    for (const HeldBackChannel& h : held) {
        if (h.list != prop || std::find(listed.begin(), listed.end(), h.file) != listed.end())
            continue;
        // A copy of its own: the saved workspace goes when it is written.
        const KeloHandle copy = keloObjectClone(root, h.channel);
        if (copy == 0)
            continue;
        const int32_t at = std::min(h.position, GetPropSize(list, "Channels", "", -1));
        keloObjectExpandCollection(list, "Channels", nullptr, at);
        keloObjectSetObject(list, "Channels", nullptr, at, copy);
        DeleteObject(copy);
    }
}

struct RescuedFile {
    KeloHandle object = 0; // owned; 0 when nothing could be read
    std::vector<std::string> ignored;
    std::string reason;
};

// What the kernel can read of an object file of `className`, entry by entry.
RescuedFile rescueFile(KeloHandle root, const std::string& file, const std::string& className) {
    RescuedFile result;
    const KeloHandle rescue = NewObject(root, "KELO::ObjectFileRescue");
    if (rescue == 0) {
        result.reason = "the kernel cannot read damaged files";
        return result;
    }
    SetPropString(rescue, "Source", "", -1, file);
    SetPropString(rescue, "Class", "", -1, className);
    if (keloObjectCallSub(rescue, "Rescue") == 1) {
        // A file of which nothing could be read leaves "Object" empty: no
        // failure to tell, the reason says why.
        KeloHandle read = 0;
        {
            KernelFailuresKept kept;
            read = GetPropObject(rescue, "Object", "", -1, 0);
        }
        // The rescue owns what it read; the caller gets a copy of its own.
        if (read != 0)
            result.object = keloObjectClone(root, read);
        const int32_t n = GetPropSize(rescue, "Ignored", "", -1);
        for (int32_t i = 0; i < n; ++i)
            result.ignored.push_back(GetPropString(rescue, "Ignored", "", i, ""));
        result.reason = GetPropString(rescue, "Reason", "", -1, "");
    }
    DeleteObject(rescue);
    return result;
}

// Copies `file` to the first free name of `file` + suffix (then suffix2,
// suffix3, ...) so no earlier copy is lost; the copy's name, or "" when it
// cannot be made.
std::string keepBeside(const std::string& file, const std::string& suffix) {
    const tzwin32::HeldFolder place(file);
    const int source = place.ok() ? ::openat(place.folder(), place.name().c_str(),
                                             O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                                  : -1;
    struct stat info {};
    if (source < 0 || ::fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (source >= 0)
            ::close(source);
        return "";
    }
    std::string kept;
    for (int n = 1; n < 1000 && kept.empty(); ++n) {
        const std::string name = place.name() + suffix + (n == 1 ? "" : std::to_string(n));
        const int copy = tzwin32::makeFileAt(place.folder(), name, O_WRONLY, info.st_mode & 0777);
        if (copy == -EEXIST)
            continue;
        if (copy < 0)
            break;
        char buffer[65536];
        bool whole = true;
        for (ssize_t got; whole && (got = ::read(source, buffer, sizeof buffer)) != 0;)
            whole = got > 0 && ::write(copy, buffer, std::size_t(got)) == got;
        whole = ::fsync(copy) == 0 && whole;
        // A copy a full disk cut short is no copy: only the file made here goes.
        if (!whole)
            tzwin32::removeMadeFileAt(place.folder(), name, copy);
        else
            kept = (place.file().parent_path() / name).string();
        ::close(copy);
        if (!whole)
            break;
    }
    ::close(source);
    return kept;
}

// Why `file` cannot be read whole, "" when it can; `bytes` gets what was
// read. `probe` is the error of the existence test, which a closed folder on
// the way gives. A share that fails its reads (EIO, or ENOTCONN when it is
// gone) answers here: left to the kernel, it would look like a damaged file.
std::string readWhole(const std::string& file, const std::error_code& probe, std::string& bytes) {
    bytes.clear();
    if (probe)
        return probe.message();
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    // What another machine saved meanwhile, not what a share mounted to
    // keep what it read (sshfs's kernel_cache) kept of the file before.
    struct stat asked {};
    (void)tzwin32::statusNow(fd, asked);
    char buffer[65536];
    std::string why;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, std::size_t(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            why = std::strerror(errno);
            break;
        }
    }
    ::close(fd);
    return why;
}

// What `file` holds now, as a hash; none where there is no file. A file
// that cannot be read counts as changed: it is not saved over.
std::optional<std::uint64_t> contentNow(const std::string& file, bool& readable) {
    readable = true;
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 && errno == ENOENT)
        return std::nullopt;
    std::string bytes;
    if (!readWhole(file, {}, bytes).empty())
        readable = false;
    return tzwin32::contentHash(bytes);
}

// The first free name beside `file` for a workspace that may not be saved
// over it: "<stem>.beside<ext>", then "beside2", ...; "" when none is free.
std::string besideName(const std::string& file) {
    const fs::path path(file);
    for (int n = 1; n < 1000; ++n) {
        fs::path name =
            path.parent_path() / (path.stem().string() + ".beside" +
                                  (n == 1 ? "" : std::to_string(n)) + path.extension().string());
        struct stat info {};
        if (::lstat(name.c_str(), &info) != 0 && errno == ENOENT)
            return name.string();
    }
    return "";
}

// The first lines of `notes`, each on a line of its own, and how many more.
std::string listedNotes(const std::vector<std::string>& notes) {
    std::string text;
    const std::size_t shown = std::min<std::size_t>(notes.size(), 15);
    for (std::size_t i = 0; i < shown; ++i)
        text += "\n" + notes[i];
    if (notes.size() > shown)
        text += "\n(and " + std::to_string(notes.size() - shown) + " more)";
    return text;
}

bool flag(KeloHandle ws, const std::string& prop) {
    vb::Variant v = GetPropBool(ws, prop, "", -1, false);
    return v.type() == vb::VarType::Boolean && v.get<bool>();
}

} // namespace

void Workspace::wireChannelLists(KeloHandle ws) {
    ForgetHeldBackChannels();
    std::vector<std::string> skipped;
    holdBackChannelsOfMissingFiles(ws, app_.state().rootHandle, heldBack_, onLookForFile, skipped);
    std::vector<std::string> gone;
    for (const HeldBackChannel& h : heldBack_)
        if (std::find(gone.begin(), gone.end(), h.file) == gone.end() &&
            std::find(skipped.begin(), skipped.end(), h.file) == skipped.end())
            gone.push_back(h.file);
    if (!skipped.empty()) {
        std::string text = "The start did not look for these data files, as asked; their "
                           "channels are left out of the channel lists for now and are looked "
                           "for again at the next start:";
        for (const auto& file : skipped)
            text += "\n" + file;
        ui_.MessageBox(text, Buttons::Ok, titleWarning);
    }
    if (!gone.empty()) {
        std::string text = gone.size() == 1
                               ? "This data file cannot be found; its channels are left out of "
                                 "the channel lists for now and come back when it is there again:"
                               : "These data files cannot be found; their channels are left out "
                                 "of the channel lists for now and come back when they are there "
                                 "again:";
        for (const auto& file : gone)
            text += "\n" + file;
        ui_.MessageBox(text, Buttons::Ok, titleWarning);
    }
    // Emptying the collections to wrap the restored lists is no edit of the user's.
    wiringLists_ = true;
    wireList(*app_.ChannelsList, ws, "ChannelsList", app_.state().rootHandle);
    wireList(*app_.OutputChannelsList, ws, "OutputChannelsList", app_.state().rootHandle);
    wiringLists_ = false;
}

void Workspace::ChannelListEdited(const std::string& list, const std::string& file) {
    if (!wiringLists_)
        ForgetHeldBackChannels(list, file);
}

void Workspace::ForgetHeldBackChannels(const std::string& list, const std::string& file) {
    auto forget = [&list, &file](const HeldBackChannel& h) {
        if ((!list.empty() && h.list != list) || (!file.empty() && h.file != file))
            return false;
        DeleteObject(h.channel);
        return true;
    };
    heldBack_.erase(std::remove_if(heldBack_.begin(), heldBack_.end(), forget), heldBack_.end());
}

bool Workspace::wireTestControl(KeloHandle ws) {
    KeloHandle h = GetPropObject(ws, "TestControl", "", -1, 0);
    if (!TestControlObject)
        TestControlObject = std::make_shared<objects::keloObject>();
    if (h == 0) {
        KeloHandle own = NewObject(app_.state().rootHandle, "KELO::TestControl");
        if (own == 0) {
            ui_.MessageBox("Cannot create TestControl object", Buttons::Ok, titleDefault);
            return false;
        }
        keloObjectSetObject(ws, "TestControl", nullptr, -1, own);
        DeleteObject(own);
        h = GetPropObject(ws, "TestControl", "", -1, 0);
    }
    TestControlObject->setHandle(h);
    return true;
}

void Workspace::LoadWorkspace(const std::string& file) {
    ShellState& state = app_.state();
    auto& ws = *app_.workspace;
    // Rebuilt at every load, even one that fails, so the list is current.
    app_.localIPs.EnumerateLocalIPs();
    if (state.initialStartup) {
        restoreAtStartup(file);
        objects::context().workspace = ws.Handle();
        wireChannelLists(ws.Handle());
        if (wireTestControl(ws.Handle()))
            setLocalIP(app_.localIPs, TestControlObject->Handle());
        restoreUserIcons(ws.Handle());
        restoreAnalysisDialogs(ws.Handle());
        restorePlots(ws.Handle());
        return;
    }
    // A later load: restore first, so a file that cannot be read changes nothing.
    KeloHandle restored = RestoreObject(state.rootHandle, file);
    if (restored == 0)
        return;
    rememberRead(file);
    if (const auto notes = ResetNumbersOutOfRange(restored); !notes.empty()) {
        std::string text = "The workspace file " + file +
                           " holds values the program cannot take; their defaults are used:";
        ui_.MessageBox(text + listedNotes(notes), Buttons::Ok, titleWarning);
    }
    // The open analyses keep their dialog state in the old workspace's defaults.
    if (app_.Analyses)
        app_.Analyses->Clear();
    if (app_.TextWins)
        app_.TextWins->Clear();
    // Plots and tables hold copies of channels: they close before the lists empty.
    if (app_.Tables)
        app_.Tables->Clear();
    if (app_.UserIcons)
        app_.UserIcons->Clear();
    if (app_.UserForms)
        app_.UserForms->Clear();
    if (app_.Plots)
        app_.Plots->Clear();
    if (app_.RTPlots)
        app_.RTPlots->Clear();
    app_.ChannelsList->Clear();
    app_.OutputChannelsList->Clear();
    KeloHandle old = ws.Handle();
    bool ownedOld = ws.owned();
    ws.adoptOwned(restored);
    if (ownedOld && old != 0)
        DeleteObject(old);
    ForgetHeldBackChannels();
    objects::context().workspace = restored;
    if (!wireTestControl(restored))
        return;
    setLocalIP(app_.localIPs, TestControlObject->Handle());
    wireChannelLists(restored);
    SetPropBool(restored, "SaveDialogs", "", -1, vb::Variant(true));
    restoreUserIcons(restored);
    restoreAnalysisDialogs(restored);
    restorePlots(restored);
}

void Workspace::restoreAtStartup(const std::string& file) {
    auto& ws = *app_.workspace;
    std::error_code ec;
    if (!fs::exists(file, ec) && !ec) {
        readFile_ = file;
        readHash_.reset();
        ws.Create("User");
        return;
    }
    // A folder, pipe or device under the workspace's name is neither read (a
    // pipe would hold the start for good) nor copied aside as damaged.
    if (const std::string why = tzwin32::whyNotAFile(file); !why.empty()) {
        ws.Create("User");
        ui_.MessageBox("The workspace file " + file + " cannot be read: " + why +
                           ".\nTazmero starts with a new workspace.",
                       Buttons::Ok, titleWarning);
        return;
    }
    // A file the user may not read (mode 000, a folder on the way closed) or
    // a share could not read is no damaged file: it stays as it is, and this
    // run does not save over it.
    std::string bytes;
    if (const std::string why = readWhole(file, ec, bytes); !why.empty()) {
        startWithoutReading(file, why);
        return;
    }
    readFile_ = file;
    readHash_ = tzwin32::contentHash(bytes);
    // A sound file the quick way; only a damaged one is read entry by entry.
    RescuedFile read;
    // A file the quick way cannot read is read again below and told in the
    // program's words: the kernel's own line is kept off the console.
    bool loaded = false;
    {
        KernelFailuresKept kept;
        loaded = ws.Load(file);
    }
    if (loaded) {
        read.object = ws.Handle();
    } else {
        // The kernel reads the file again: a share that failed that read, or
        // a file changed meanwhile, is no damage of the bytes read above.
        std::string again;
        const std::string why = readWhole(file, {}, again);
        if (!why.empty() || again != bytes) {
            startWithoutReading(file, why.empty() ? "it changed while it was read" : why);
            return;
        }
        read = rescueFile(app_.state().rootHandle, file, "KELO::User");
        if (read.object != 0)
            ws.adoptOwned(read.object);
        else
            ws.Create("User");
    }
    if (read.object != 0) {
        for (std::string& note : ResetNumbersOutOfRange(ws.Handle()))
            read.ignored.push_back(std::move(note));
        if (read.ignored.empty())
            return;
    }
    // The save at exit replaces the file: the damaged one is kept beside it,
    // so what could not be read can still be looked at or mended.
    const std::string kept = keepBeside(file, ".damaged");
    std::string text;
    if (read.object != 0) {
        text = "The workspace file " + file +
               " is damaged. Tazmero keeps what it could read; these entries were left out:";
        text += listedNotes(read.ignored);
    } else {
        text = "The workspace file could not be read: " + read.reason +
               "\nTazmero starts with a new workspace.";
    }
    text += kept.empty() ? "\nThe damaged file could not be copied; it is replaced when the "
                           "workspace is saved."
                         : "\nThe damaged file is kept as " + kept + ".";
    ui_.MessageBox(text, Buttons::Ok, titleWarning);
}

void Workspace::startWithoutReading(const std::string& file, const std::string& why) {
    app_.workspace->Create("User");
    notToBeReplaced_ = file;
    notReplacedBecause_ = why;
    ui_.MessageBox("The workspace file " + file + " cannot be read: " + why +
                       ".\nTazmero starts with the default settings and leaves the file as "
                       "it is: your settings of this session are not saved over it.",
                   Buttons::Ok, titleWarning);
}

void Workspace::restoreAnalysisDialogs(KeloHandle ws) {
    if (app_.Analyses)
        app_.Analyses->RestoreDialogs(flag(ws, "SaveDialogs"), app_.state().command.quietMode);
}

void Workspace::restoreUserIcons(KeloHandle ws) {
    // A quiet run shows no shortcuts and leaves the stored ones for the next
    // session, as it does with the plots.
    if (app_.state().command.quietMode || !app_.UserIcons)
        return;
    reopenStored(ws, "UserIcons", [this](KeloHandle copy) {
        if (auto icon = app_.UserIcons->Load(int32_t(copy)))
            icon->Show();
    });
}

void Workspace::restorePlots(KeloHandle ws) {
    // A quiet run shows no plots and leaves the stored ones for the next
    // session: a batch script must not lose the user's plots.
    if (app_.state().command.quietMode)
        return;
    if (!flag(ws, "SavePlots") || !app_.Plots) {
        keloObjectClear(ws, "Plots", nullptr, -1);
        return;
    }
    reopenStored(ws, "Plots", [this](KeloHandle copy) {
        if (auto plot = app_.Plots->Load(vb::Variant(int32_t(copy))))
            plot->Show();
    });
}

void Workspace::reopenStored(KeloHandle ws, const char* list,
                             const std::function<void(KeloHandle)>& reopen) {
    const int32_t n = GetPropSize(ws, list, "", -1);
    for (int32_t i = 0; i < n; ++i) {
        const KeloHandle stored = GetPropObject(ws, list, "", i, 0);
        if (stored == 0)
            continue;
        // The program's windows are its own: the workspace keeps only what
        // the last save put there.
        const KeloHandle copy = keloObjectClone(app_.state().rootHandle, stored);
        if (copy == 0)
            continue;
        try {
            reopen(copy);
        } catch (const vb::Error&) {
            // One window that cannot be shown does not keep the others closed.
        }
    }
    keloObjectClear(ws, list, nullptr, -1);
}

void Workspace::ReadFolders() {
    ShellState& s = app_.state();
    KeloHandle ws = app_.workspace->Handle();
    auto folder = [&](const char* prop, const std::string& fallback) {
        std::string v = GetPropString(ws, prop, "", -1, "NONE");
        return v == "NONE" ? fallback : v;
    };
    s.inputChannelsDir = folder("InputChannelsDir", s.examplesDir);
    s.saveChannelsDir = folder("SaveChannelsDir", s.outputFilesDir);
    s.xmlDir = folder("XMLDir", s.installDir);
    s.scriptsDir = folder("ScriptsDir", s.vbScriptsDir);
    s.vbideDir = folder("VBIDEDir", s.vbScriptsDir);
    s.replaceCurrent = flag(ws, "ReplaceCurrent");
}

void Workspace::rememberRead(const std::string& file) {
    bool readable = true;
    readFile_ = file;
    readHash_ = contentNow(file, readable);
    if (!readable)
        readFile_.clear();
}

bool Workspace::SaveWorkspace(const std::string& file, const std::string& notOver) {
    ShellState& s = app_.state();
    KeloHandle ws = app_.workspace->Handle();
    if (ws == 0)
        return false;
    if (!notToBeReplaced_.empty() && file == notToBeReplaced_) {
        ui_.MessageBox("The workspace was not saved: " + file +
                           " could not be read at the start (" + notReplacedBecause_ +
                           "), so it is kept as it is.",
                       Buttons::Ok, titleWarning);
        return false;
    }
    // Where the home is seen by other machines whose lock this copy cannot
    // see, or another copy keeps the workspace now, a save in the file's
    // place would lose what that copy saved.
    std::string why = notOver;
    if (why.empty() && file == readFile_) {
        bool readable = true;
        const auto now = contentNow(file, readable);
        if (!readable)
            why = file + " cannot be read now, so whether another copy of Tazmero saved it "
                         "after this copy read it cannot be told";
        else if (now != readHash_)
            why = "another copy of Tazmero saved " + file + " after this copy read it";
    }
    std::string target = file;
    if (!why.empty()) {
        // Every later save of this run goes to the same file beside.
        const auto earlier = savedBeside_.find(file);
        target = earlier != savedBeside_.end() ? earlier->second : besideName(file);
        if (target.empty()) {
            ui_.MessageBox("The workspace was not saved: " + why +
                               ", and no free name was found beside it.",
                           Buttons::Ok, titleError);
            return false;
        }
    }
    if (onSave)
        onSave();
    if (app_.Analyses)
        app_.Analyses->SaveDialogStates();
    SetPropString(ws, "InputChannelsDir", "", -1, s.inputChannelsDir);
    SetPropString(ws, "SaveChannelsDir", "", -1, s.saveChannelsDir);
    SetPropBool(ws, "ReplaceCurrent", "", -1, vb::Variant(s.replaceCurrent));
    SetPropString(ws, "XMLDir", "", -1, s.xmlDir);
    SetPropString(ws, "ScriptsDir", "", -1, s.scriptsDir);
    SetPropString(ws, "VBIDEDir", "", -1, s.vbideDir);
    // The open plots go into the file only: the list is emptied again below.
    // A quiet run keeps the stored ones as they were loaded.
    const bool quiet = s.command.quietMode;
    if (!quiet)
        keloObjectClear(ws, "Plots", nullptr, -1);
    if (!quiet && flag(ws, "SavePlots") && app_.Plots) {
        int32_t index = 0;
        for (const auto& plot : app_.Plots->members()) {
            plot->SavePosition();
            keloObjectSetObject(ws, "Plots", nullptr, index++, KeloHandle(plot->Handle()));
        }
    }
    // The shortcuts likewise; a quiet run keeps the stored ones.
    if (!quiet && app_.UserIcons) {
        app_.UserIcons->SavePositions();
        keloObjectClear(ws, "UserIcons", nullptr, -1);
        int32_t index = 0;
        for (const auto& icon : app_.UserIcons->members())
            keloObjectSetObject(ws, "UserIcons", nullptr, index++, KeloHandle(icon->Handle()));
    }

    // A list the user chose not to keep is saved empty, and one kept holds
    // again the channels left out at the load; the running lists are not
    // touched, so such a save is of a clone.
    KeloHandle toSave = ws, copy = 0;
    bool keepMain = flag(ws, "SaveChannelsList");
    bool keepOutput = flag(ws, "SaveOutputChannelsList");
    if (!keepMain || !keepOutput || !heldBack_.empty()) {
        copy = keloObjectClone(s.rootHandle, ws);
        if (copy == 0) {
            ui_.MessageBox("The workspace could not be saved to " + file + ".", Buttons::Ok,
                           titleError);
            return false;
        }
        for (auto [keep, prop] :
             {std::pair{keepMain, "ChannelsList"}, std::pair{keepOutput, "OutputChannelsList"}}) {
            if (keep) {
                putBackHeldChannels(copy, prop, heldBack_, s.rootHandle);
            } else if (KeloHandle list = GetPropObject(copy, prop, "", -1, 0); list != 0) {
                keloObjectClear(list, "Channels", nullptr, -1);
            }
        }
        toSave = copy;
    }
    std::string reason;
    const bool saved = SaveObjectReplacing(toSave, target, &reason);
    if (copy != 0)
        DeleteObject(copy);
    if (!quiet) {
        keloObjectClear(ws, "Plots", nullptr, -1);
        keloObjectClear(ws, "UserIcons", nullptr, -1);
    }
    if (!saved) {
        ui_.MessageBox("The workspace could not be saved to " + target +
                           (reason.empty() ? "." : ": " + reason + "."),
                       Buttons::Ok, titleError);
        return false;
    }
    if (target != file) {
        savedBeside_[file] = target;
        ui_.MessageBox("The workspace was saved as " + target + ", beside " + file +
                           ", which is left as it is: " + why + ".",
                       Buttons::Ok, titleWarning);
        return true;
    }
    if (file == readFile_ || readFile_.empty())
        rememberRead(file);
    return true;
}

void Workspace::Close() {
    ForgetHeldBackChannels();
    if (TestControlObject)
        TestControlObject->setHandle(0);
    TestControlObject.reset();
    if (app_.workspace && app_.workspace->Handle() != 0 && app_.workspace->owned())
        app_.workspace->Delete();
    objects::context().workspace = 0;
}

} // namespace shell
