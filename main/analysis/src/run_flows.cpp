#include "analysis/run_flows.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "analysis/analysis_services.h"
#include "analysis/binders.h"
#include "analysis/type_registry.h"
#include "objects/kelo_api.h"
#include "objects/object_context.h"
#include "objects/output_run.h"
#include "objects/write_targets.h"
#include "tzwin32/entries.h"
#include "tzwin32/replacing_file.h"

namespace analysis {

namespace fs = std::filesystem;
using namespace objects::modKELOapi;

namespace {

bool workspaceFlag(const char* name) {
    return vb::CBool(GetPropLong(objects::context().workspace, name, "", -1, 0));
}

// Messages of a run name the user's result, not the running file.
struct ResultNamed {
    ResultNamed(AnalysisServices& s, const fs::path& running, const std::string& file) : s(s) {
        s.showFileAs(running.string(), file);
    }
    ~ResultNamed() { s.showFileAs({}, {}); }
    AnalysisServices& s;
};

} // namespace

bool RunWritingOwnFiles(const std::function<bool()>& work, std::vector<std::string>* dropped) {
    objects::OutputRun run;
    const bool whole = run.finish(work());
    if (dropped)
        dropped->insert(dropped->end(), run.dropped().begin(), run.dropped().end());
    return whole;
}

std::string NextFreeOutputName(const std::string& stem) {
    return requireServices().nextFreeOutputName(stem);
}

std::string StripRunSuffix(const std::string& name) {
    const auto at = name.find(".RN_");
    return at == std::string::npos ? name : name.substr(0, at);
}

int32_t PlotFileChannels(const std::string& file, int32_t limit) {
    auto list = std::make_shared<objects::ChannelsCollection>();
    if (!list->Init())
        return 0;
    list->AddFile(file);
    const int32_t n = list->Count();
    for (int32_t i = 1; i <= std::min(n, limit); ++i)
        if (AnalysisServices* s = services())
            s->preferredPlot(list->Item(vb::Variant(i)));
    list->Clear();
    list->Delete();
    return n;
}

bool RunCurvePlot(objects::keloObject& obj, const std::string& mode, const std::string& stem,
                  const std::function<void()>& store) {
    AnalysisServices& s = requireServices();
    obj.setValue("AnalysisMode", -1, vb::Variant(mode));
    const std::string file = s.nextFreeOutputName(stem);
    obj.setValue("Output", -1, vb::Variant(file));
    if (store)
        store();
    bool ran = false;
    {
        ProgressShown progress;
        ran = RunWritingOwnFiles([&obj] { return obj.CallSub("keloObjectRunEngine"); });
    }
    if (!ran)
        return false;
    if (PlotFileChannels(file, 1) == 0) {
        s.messageBox("The curve file " + file + " holds no channel to plot");
        return false;
    }
    return true;
}

bool RunAnalysis(Analysis& analysis) {
    AnalysisServices& s = requireServices();
    objects::keloObject& obj = analysis.KeloObject();
    auto selection = s.selectedChannels();
    if (!selection || selection->Count() == 0) {
        s.messageBox("You need some channels");
        return false;
    }
    if (!ImportSelectedChannels(obj))
        return false;
    std::string file;
    const bool chosen = !workspaceFlag("AutomaticOutputNames");
    if (!chosen) {
        file = NextFreeOutputName(obj.ObjectType());
    } else {
        file = s.chooseResultFile("Save Analysis Result", "Kavro Information File (*.QUF)|*.QUF",
                                  s.saveChannelsDir());
        // Its own channels' file is refused before the question to replace it.
        if (file.empty() || RefuseResultInUse(analysis, {file}) ||
            (fs::exists(file) && !s.confirmReplace(file)))
            return false;
    }
    ProgressShown progress;
    bool placed = false;
    if (!RunIntoResult(analysis, file, placed))
        return false;
    if (placed) {
        objects::FileReplaced(file);
        AddResultFile(file);
    }
    if (chosen)
        s.setSaveChannelsDir(fs::path(file).parent_path().string());
    return true;
}

std::vector<std::string> ResultFiles(Analysis& analysis) {
    const KeloHandle object = analysis.KeloObject().Handle();
    std::vector<std::string> files;
    if (HasProperty(object, "OutputNames")) {
        const int32_t n = GetPropSize(object, "OutputNames", "", -1);
        for (int32_t i = 0; i < n; ++i)
            files.push_back(GetPropString(object, "OutputNames", "", i, ""));
    } else if (HasProperty(object, "Output")) {
        files.push_back(GetPropString(object, "Output", "", -1, ""));
    }
    std::erase(files, std::string());
    return files;
}

bool RefuseResultInUse(Analysis& analysis, const std::vector<std::string>& files) {
    const auto inputs = objects::FilesOfChannels(analysis.KeloObject().Handle());
    for (const std::string& file : files)
        if (objects::RefuseOwnInput(file, inputs,
                                    "the channels of the " + analysis.ObjectName + " analysis")) {
            objects::runs::noteUnwritten(file);
            return true;
        }
    return false;
}

bool RunIntoResult(Analysis& analysis, const std::string& file, bool& placed) {
    AnalysisServices& s = requireServices();
    objects::keloObject& obj = analysis.KeloObject();
    placed = false;
    // A link is followed: the file it names takes the result, the link stays.
    const fs::path target = tzwin32::replacedFile(file);
    // The result is held from the start, as every write holds its file:
    // another copy of the program, or a script, that writes it meanwhile is
    // refused, and a write already going on refuses this run before the
    // engine starts. The run writes the result under its own name (the
    // translator is chosen by its extension) in a hidden folder of the user's
    // own beside it, which the next start removes if the program is killed
    // before the file is in place; every step acts in the folders held,
    // whatever is renamed beside them meanwhile.
    tzwin32::ReplacingFile held(target, tzwin32::ReplacingFile::InAFolderOfItsOwn{});
    if (!held.ok()) {
        s.messageBox("Cannot write the result to " + file + ": " + held.reason());
        objects::runs::noteUnwritten(file);
        return false;
    }
    const fs::path running = held.temporary();
    s.takeCancelled(); // a cancel of an earlier operation is no concern of this run
    ResultNamed named(s, running, file);
    SetPropString(obj.Handle(), "Output", "", -1, running.string());
    SetPropBool(obj.Handle(), "Append", "", -1, vb::Variant(false));
    // The kernel lets go of the file it wrote before it is renamed.
    const bool ran =
        RunWritingOwnFiles([&analysis] { return analysis.CallSub("keloObjectRunEngine"); });
    SetPropString(obj.Handle(), "Output", "", -1, file);
    if (!ran) {
        tzwin32::removeFile(running);
        if (s.takeCancelled())
            s.showStatus(analysis.ObjectName + " cancelled: no result written");
        s.resultNotWritten(file);
        // The run fails for it whatever stopped the engine (its own scratch
        // file as much as the result's disk), as for any file not written.
        objects::runs::noteUnwritten(file);
        return false;
    }
    if (!fs::exists(running))
        return true;
    // The rename alone replaces an older result, whole: at no moment is there
    // no file under its name. The result keeps who may read and write the
    // file it replaces, where its disk holds that.
    if (const int failure = held.putFinishedInPlace(running)) {
        tzwin32::removeFile(running);
        // Files the format writes beside the result (an MDAS ID file) that
        // took their names before the result failed are the new ones now:
        // the user hears that the old result no longer goes with them.
        std::string beside;
        for (const std::string& name : held.placedBeside())
            beside += (beside.empty() ? "'" : " and '") + (target.parent_path() / name).string() + "'";
        const bool one = held.placedBeside().size() == 1;
        if (!beside.empty())
            beside = ". The file" + std::string(one ? "" : "s") + " written beside it, " + beside +
                     (one ? ", was" : ", were") + " already put in place: the old " + file +
                     " no longer goes with " + (one ? "it" : "them") +
                     ", and it is refused when read until it is written again";
        s.messageBox("Cannot write the result to " + file + ": " +
                     tzwin32::describeWriteFailure(failure, file) + beside);
        objects::runs::noteUnwritten(file);
        return false;
    }
    placed = true;
    // A result written whole at a second try is written.
    objects::runs::noteWritten(file);
    return true;
}

void AddResultFile(const std::string& file) {
    AnalysisServices& s = requireServices();
    const bool output = workspaceFlag("UseOutputList");
    auto list = output ? s.outputChannelsList() : s.channelsList();
    if (!list)
        return;
    // A result the list showed already was read anew in it when it was replaced.
    if (!objects::NamesOneOf(file, objects::FilesOfChannels(*list)))
        list->AddFile(file);
    s.updateChannelList(output ? 1 : 0);
}

void RunTableAnalysis(objects::keloObject& obj, bool byRows, bool toClipboard,
                      const std::string& caption) {
    AnalysisServices& s = requireServices();
    ProgressShown progress;
    auto selection = s.selectedChannels();
    if (!selection || selection->Count() == 0) {
        s.messageBox("You need some channels");
        return;
    }
    ImportSelectedChannels(obj);
    if (obj.Handle() == 0 || !obj.CallSub("keloObjectRunEngine"))
        return;
    const std::string text = GetPropString(obj.Handle(), "TableString", "", -1, "");
    if (toClipboard)
        s.copyToClipboard(text);
    if (!caption.empty())
        s.showTable(text, byRows, caption);
}

std::shared_ptr<objects::keloObject> NewAnalysisObject(const std::string& type) {
    auto obj = std::make_shared<objects::keloObject>();
    const fs::path config = fs::path(requireServices().usersDir()) / (type + ".cfg");
    if (obj->Load(config.string()))
        return obj;
    if (obj->Create("Analysis::" + type))
        return obj;
    requireServices().messageBox("Cannot create " + type + " object");
    return obj;
}

void RunMetaDataTable(bool byRows, bool toClipboard, const std::string& caption) {
    ProgressShown progress;
    auto obj = NewAnalysisObject("MetaData");
    // Without an object there is nothing to run and nothing to show.
    if (obj->Handle() == 0)
        return;
    SetPropBool(obj->Handle(), "ByRows", "", -1, vb::Variant(byRows));
    RunTableAnalysis(*obj, byRows, toClipboard, caption);
    ReleaseObject(obj);
}

bool IniText::WriteIniText(const std::string& path) const {
    std::string reason;
    if (tzwin32::replaceFileSafely(path, text_ + "\r\n", &reason))
        return true;
    if (auto* s = services())
        s->messageBox("Cannot write " + path + ": " + reason);
    return false;
}

namespace {
// The unit a data-mode text names; the test-control program puts the real one in.
const char* const kNodeName = "192.168.0.100";
} // namespace

bool WriteDataModeText(Analysis& analysis, DataModeTarget target, const std::string& path) {
    const std::string type = analysis.ObjectName;
    const std::string code = DataModeCode(type);
    if (code.empty()) {
        if (auto* s = services())
            s->messageBox(type + " has no data-mode export");
        return false;
    }
    objects::keloObject& obj = analysis.KeloObject();
    IniText ini;
    ini.BeginIniText();
    ini.AddIniSection("DataItem");
    ini.AddIniKey("Prefix", code);
    ini.AddIniKey("NodeName", kNodeName);
    ini.AddIniKey("ID", "new_" + code);
    ini.AddIniKey("InputChs ", "1");
    // The test-control program puts the unit's real input in.
    ini.AddIniKey("InputCh_1", "twanger");
    bool numbered = false;
    if (type != "Calculator") {
        ini.AddIniKey("Connector", "N / a");
        ini.AddIniKey("TrigCond", vb::CStr(obj.StrValue("TriggerType", -1)));
        ini.AddIniKey("TrigChan", "");
        if (type == "PeakValley") {
            ini.AddIniKey("Hyst", vb::CStr(obj.StrValue("Hysteresis", -1)));
        } else if (type == "TimeHistory" || type == "BurstHistory") {
            ini.AddIniKey("ObjectID", "0");
            numbered = true;
        }
    }
    // The Ostrel program numbers every item it is given.
    if (target == DataModeTarget::Ostrel && !numbered)
        ini.AddIniKey("ObjectID", "0");
    if (auto* s = services())
        s->messageBox(ini.text());
    return ini.WriteIniText(path);
}

} // namespace analysis
