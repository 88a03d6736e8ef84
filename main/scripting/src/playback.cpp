/*
 * Plays or views a saved document, picking the route from its upper-cased file type. Analyses and
 * plots are loaded first, then have their stored channels replaced if the caller asks for it, and
 * only then run or show; scripts and workspaces go straight to the scripting services. An analysis
 * is held in one shared slot while it plays and ends in RunAnalysisAndPlot, which deletes it
 * whether or not the run succeeds. The services must be installed before a document is played,
 * because requireServices raises an error without them.
 */
#include "scripting/playback.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "analysis/analysis_collection.h"
#include "analysis/run_flows.h"
#include "plots/plots_collection.h"
#include "scripting/scripting_services.h"
#include "services/ui_services.h"
#include "tzwin32/user_only.h"
#include "vbrt/conversions.h"

namespace scripting::modPlayback {

namespace fs = std::filesystem;

namespace {

// The analysis being played, for the length of one playback.
std::shared_ptr<analysis::Analysis>& playbackAnalysis() {
    // There is a single slot for the whole program, so loading another analysis replaces the one
    // held here.
    static std::shared_ptr<analysis::Analysis> playing;
    return playing;
}

// Empties the slot when the enclosing function leaves, early returns included. It is declared
// ahead of the local pointer to the analysis, so that pointer is released first and the slot last.
struct ForgetPlaybackAnalysis {
    ~ForgetPlaybackAnalysis() { playbackAnalysis().reset(); }
};

// The error-code overload reports a failed lookup as false instead of throwing. A folder is not a
// regular file, so it fails too.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// The cast to unsigned char matters: toupper is undefined for negative values, which bytes above
// 127 become where char is signed.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// Must be checked before applyMode, which takes every value other than 1 as mode 2.
bool validMode(int16_t mode) {
    return mode >= 0 && mode <= 2;
}

// Modes 1 and 2 put channels of the selection in place of the stored ones.
bool applyMode(int16_t mode, objects::ChannelsCollection& channels) {
    return mode == 1 ? MapChannelsByName(channels) : UseSelectedChannels(channels);
}

// The caller gets its own reference besides the slot's, so the analysis stays alive for it even if
// the slot is refilled meanwhile.
std::shared_ptr<analysis::Analysis> loadAnalysis(const std::string& path) {
    auto& playing = playbackAnalysis();
    playing = std::make_shared<analysis::Analysis>();
    playing->Load(path);
    return playing;
}

} // namespace

std::string DocumentType(const std::string& path) {
    return upper(shell::SplitPath(path).Ext);
}

// The channel mode reaches analyses and plots only. A channel list ("CHL") or an unknown type
// gives false.
bool PlayDocument(const std::string& path, int16_t channelMode) {
    if (!fileExists(path))
        return false;
    const std::string type = DocumentType(path);
    if (type == "BAS")
        return requireServices().runScript(path);
    if (type == "ANA")
        return PlayAnalysisFile(path, channelMode);
    if (type == "PLT")
        return PlayPlotFile(path, channelMode);
    if (type == "WRK") {
        // The load reports no result, so true means only that it was requested.
        requireServices().loadWorkspace(path);
        return true;
    }
    return false;
}

bool PlayAnalysisFile(const std::string& path, int16_t channelMode) {
    ForgetPlaybackAnalysis forget;
    if (!fileExists(path) || !validMode(channelMode))
        return false;
    // Tested before loading, so a missing selection leaves nothing to undo.
    if (channelMode != 0 && !CheckChannelsSelected())
        return false;
    auto played = loadAnalysis(path);
    if (channelMode != 0) {
        auto channels = played->Channels();
        if (!channels || !applyMode(channelMode, *channels)) {
            // RunAnalysisAndPlot is not reached on this path, so its Delete has to be done here.
            played->Delete();
            return false;
        }
    }
    return RunAnalysisAndPlot(*played);
}

bool PlayPlotFile(const std::string& path, int16_t channelMode) {
    if (!fileExists(path) || !validMode(channelMode))
        return false;
    if (channelMode != 0 && !CheckChannelsSelected())
        return false;
    auto& plots = requireServices().plots();
    auto plot = plots.Load(vb::Variant(path));
    if (!plot)
        return false;
    if (channelMode != 0) {
        auto channels = plot->Channels();
        if (!channels || !applyMode(channelMode, *channels)) {
            // A plot that will not be shown does not stay behind unseen.
            plots.Remove(vb::Variant(plot->Key));
            return false;
        }
    }
    plot->Show();
    return true;
}

bool RunAnalysisAndPlot(analysis::Analysis& played) {
    auto& services = requireServices();
    services.openProgress();
    // The output name has to be set before Run, and the same name then serves the result file and
    // the plot.
    const std::string output = analysis::NextFreeOutputName(played.AnalysisType());
    played.setOutput(output);
    bool result = false;
    if (played.Run()) {
        // A run can succeed without leaving a file; then no result file is added, but PlotResults
        // is still called and the result is still true.
        if (fileExists(output))
            analysis::AddResultFile(output);
        played.PlotResults(output);
        result = true;
    }
    played.Delete();
    services.endProgress();
    return result;
}

bool CheckChannelsSelected() {
    auto& services = requireServices();
    auto selected = services.selectedChannels();
    if (selected && selected->Count() > 0)
        return true;
    services.messageBox("No channels selected!");
    return false;
}

// An empty selection is refused before Clear, so on failure the target keeps its stored channels.
bool UseSelectedChannels(objects::ChannelsCollection& target) {
    auto selected = requireServices().selectedChannels();
    if (!selected || selected->Count() == 0)
        return false;
    target.Clear();
    for (const auto& channel : selected->members())
        target.Add(vb::Variant(vb::ObjectRef(channel)));
    return true;
}

// Run suffixes are stripped from both names and case is ignored, so a channel stored from one run
// matches its namesake in another.
bool ChannelNamesMatch(const std::string& name1, const std::string& name2) {
    return upper(analysis::StripRunSuffix(name1)) == upper(analysis::StripRunSuffix(name2));
}

bool MapChannelsByName(objects::ChannelsCollection& target) {
    auto selected = requireServices().selectedChannels();
    if (!selected || selected->Count() == 0)
        return false;
    // Collection positions count from 1. This one channel decides both the file and the run; the
    // rest of the selection has no influence.
    const auto first = selected->Item(vb::Variant(int32_t(1)));
    const std::string file = first->text("FilePath");
    const int32_t run = vb::CLng(first->property("RunNum"));

    // The names are copied out now because the target is cleared before the matching starts.
    std::vector<std::string> names;
    for (const auto& channel : target.members())
        names.push_back(channel->text("ChanName"));

    objects::ChannelsCollection whole;
    whole.Init();
    whole.AddFile(file);
    // The run's channels follow each other in the file: from the first of
    // the run to the one before the first of a later run.
    const auto channels = whole.members();
    // With both at the size, a run that is not found gives an empty range. For run numbers 1, 1,
    // 2, 2, 2, 3 and run 2, begin becomes 2 and end 5, so positions 2 to 4 are searched. This
    // relies on run numbers not decreasing through the file.
    std::size_t begin = channels.size(), end = channels.size();
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const int32_t runOf = vb::CLng(channels[i]->property("RunNum"));
        if (begin == channels.size() && runOf == run)
            begin = i;
        if (runOf > run) {
            end = i;
            break;
        }
    }

    target.Clear();
    // The target keeps the order of its stored names, and the first match in the run wins. A name
    // without a match is dropped, so the target may end up shorter, or even empty, with the result
    // still true.
    for (const std::string& name : names)
        for (std::size_t i = begin; i < end; ++i)
            if (ChannelNamesMatch(channels[i]->text("ChanName"), name)) {
                target.Add(vb::Variant(vb::ObjectRef(channels[i])));
                break;
            }
    whole.Clear();
    whole.Delete();
    return true;
}

// Here the caller supplies the channels, so neither the selection nor a channel mode is consulted.
// Analyses and plots need at least one channel, scripts need none, and workspaces are not played.
bool PlayPostRunDocument(const std::string& path, objects::ChannelsCollection& channels) {
    if (!fileExists(path))
        return false;
    auto& services = requireServices();
    const std::string type = DocumentType(path);
    if (type == "BAS") {
        // Set before the script starts, so that it can read the argument from its first line on.
        services.setScriptArguments({"POSTRUN"});
        // The document plays as the user, unattended: a module it loads is
        // held to the document's own rule, so that no code another account
        // can change runs with it.
        return services.runScriptHeldTo(
            path, [](const std::string& module) { return tzwin32::UserOnlyFileProblem(module); });
    }
    if (type == "ANA") {
        if (channels.Count() == 0)
            return false;
        ForgetPlaybackAnalysis forget;
        auto played = loadAnalysis(path);
        // Without a channel collection there is nothing to replace, and the analysis runs as
        // loaded.
        if (auto stored = played->Channels()) {
            stored->Clear();
            stored->AddList(channels);
        }
        return RunAnalysisAndPlot(*played);
    }
    if (type == "PLT") {
        if (channels.Count() == 0)
            return false;
        auto plot = services.plots().Load(vb::Variant(path));
        if (!plot)
            return false;
        if (auto stored = plot->Channels()) {
            stored->Clear();
            stored->AddList(channels);
        }
        plot->Show();
        return true;
    }
    return false;
}

// The channel mode is accepted but ignored. Scripts and plots are shown as raw text, an analysis
// through its own dialog.
bool ViewDocument(const std::string& path, int16_t) {
    if (!fileExists(path))
        return false;
    auto& services = requireServices();
    const std::string type = DocumentType(path);
    if (type == "BAS" || type == "PLT") {
        // Binary mode keeps the line ends exactly as they are in the file.
        std::ifstream in(path, std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!services.showText(fs::path(path).filename().string(), text)) {
            // A run without the main window has no text window to show it in.
            services.messageBox(path + " cannot be shown: this run has no windows.");
            return false;
        }
        return true;
    }
    if (type == "ANA") {
        auto& analyses = services.analyses();
        // AddDialogFromFile's outcome is judged by the count: unless it has changed and there is a
        // current analysis, no dialog is shown.
        const int32_t before = analyses.Count();
        analyses.AddDialogFromFile(path);
        auto current = analysis::CurrentAnalysis();
        if (analyses.Count() == before || !current) {
            services.messageBox("The dialog of the analysis in " + path +
                                " is not part of this build yet.");
            return false;
        }
        current->ShowDialog(1);
        return true;
    }
    return false;
}

} // namespace scripting::modPlayback
